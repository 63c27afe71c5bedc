#pragma once

#include <filesystem>
#include <functional>

#include "app/shell/app_scenes.h"
#include "app/shell/launch_request.h"
#include "app/shell/recent_items.h"

namespace brindleaf {

// What the shell opens by intent without naming any window's request: launches, recent items and
// the menu's New and Open items, each through the `openWindow` it is given. The window opener
// (requests/window_opener.h), which builds the requests, installs them when the library is loaded.
struct WindowIntents {
    using Path = std::filesystem::path;

    // False when the request names nothing to open.
    std::function<bool(const OpenWindowAction& openWindow, const LaunchRequest& request)> openLaunch =
        [](const OpenWindowAction&, const LaunchRequest&) { return false; };
    std::function<void(const OpenWindowAction& openWindow, const RecentItem& item)> openRecent =
        [](const OpenWindowAction&, const RecentItem&) {};
    std::function<void(const OpenWindowAction& openWindow)> newFileComparison = [](const OpenWindowAction&) {};
    std::function<void(const OpenWindowAction& openWindow)> newTextComparison = [](const OpenWindowAction&) {};
    std::function<void(const OpenWindowAction& openWindow)> newFolderComparison = [](const OpenWindowAction&) {};
    std::function<void(const OpenWindowAction& openWindow)> newMerge = [](const OpenWindowAction&) {};
    std::function<void(const OpenWindowAction& openWindow, const Path& patch)> openPatch = [](const OpenWindowAction&,
                                                                                              const Path&) {};
    std::function<void(const OpenWindowAction& openWindow, const Path& folder)> showGitChanges =
        [](const OpenWindowAction&, const Path&) {};

    static WindowIntents& shared();
};

// Opens a launch request with `openWindow` through the shared intents; false when it names nothing.
using LaunchOpener = std::function<bool(const LaunchRequest& request)>;
LaunchOpener launchOpener(OpenWindowAction openWindow);

}  // namespace brindleaf
