#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/shell/single_instance.h"

namespace brindleaf {

class AppDefaults;
class LaunchTicket;

// What the windowed application opens at launch and for launches handed over to it. Main thread.
namespace AppLaunch {

// The option the desktop entry's "Compare with Brindleaf" action passes before its items.
inline constexpr std::string_view kCompareItemsOption = "--compare-items";

// The first windows of this process: the home window, which takes the launch request itself. Until
// there is a home window, the application's own opener stands in for it and opens the request.
void openInitialWindows();

// A launch of another process handed over to this one.
void handleHandOver(const SingleInstance::Message& message, std::shared_ptr<LaunchTicket> ticket);

// Shows the settings store's notices (an unreadable file set aside, settings that can't be saved)
// in an alert over the active window: the one waiting now, after the events of the moment, and each
// one raised later.
void showSettingsNotices(AppDefaults& defaults);

}  // namespace AppLaunch

}  // namespace brindleaf
