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

// The first windows of this process. A launch that names items opens only their window: no home
// window and no welcome (which belongs to the home window and waits for it), so a launcher that
// waits for the window (git difftool) gets exactly the window it asked for. The home window opens
// only when nothing did (a kind not built yet, nothing usable named). Any other launch opens the
// home window, which takes the launch request itself. Until there is a home window, the
// application's own opener stands in for it and opens the request.
void openInitialWindows(WindowManager& windows);
void openInitialWindows();

// A launch of another process handed over to this one.
void handleHandOver(const SingleInstance::Message& message, std::shared_ptr<LaunchTicket> ticket);

// Shows the settings store's notices (an unreadable file set aside, settings that can't be saved)
// in an alert over the front window, or over the sheet in front of it: the one waiting now with the
// first window, before it takes any input, and each one raised later once no key has been pressed
// for `quietMilliseconds`, so that a notice never comes up while the user is typing.
inline constexpr int kNoticeQuietMilliseconds = 1500;
void showSettingsNotices(AppDefaults& defaults, int quietMilliseconds = kNoticeQuietMilliseconds);

}  // namespace AppLaunch

}  // namespace brindleaf
