#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/single_instance.h"

class QWidget;

namespace brindleaf {

class AppDefaults;
class LaunchTicket;
class WindowManager;

// What the windowed application opens at launch and for launches handed over to it. Main thread.
namespace AppLaunch {

// The option the desktop entry's "Compare with Brindleaf" action passes before its items.
inline constexpr std::string_view kCompareItemsOption = "--compare-items";

// The first windows of this process. A launch that names items opens their window first, with no
// home window at all, and then the welcome over it when it is due; the home window opens only when
// nothing did (a kind not built yet, nothing usable named). Any other launch opens the home window,
// which takes the launch request itself. Until there is a home window, the application's own
// opener stands in for it and opens the request.
void openInitialWindows(WindowManager& windows);
void openInitialWindows();

// What shows the first-run welcome over a window a launch opened, when it is due; set by the home
// window's kind, which owns the welcome. None: no welcome.
void setWelcomePresenter(std::function<void(QWidget* window)> presenter);

// A launch of another process handed over to this one.
void handleHandOver(const SingleInstance::Message& message, std::shared_ptr<LaunchTicket> ticket);

// Shows the settings store's notices (an unreadable file set aside, settings that can't be saved)
// in an alert over the active window: the one waiting now, after the events of the moment, and each
// one raised later.
void showSettingsNotices(AppDefaults& defaults);

}  // namespace AppLaunch

}  // namespace brindleaf
