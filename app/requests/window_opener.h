#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QList>
#include <QUrl>

#include "app/shell/app_scenes.h"
#include "app/shell/launch_request.h"
#include "app/shell/recent_items.h"
#include "app/shell/window_intents.h"

namespace brindleaf {

// Named only: a user of an operation includes its request's header.
struct ComparisonRequest;
struct FolderRequest;
struct MergeRequest;
struct SavedSession;
class WindowManager;

// Opens windows by intent (these two files, this folder pair, this merge) without knowing the
// scenes: ten replaceable operations, plus the routing by content and the opening of recent items,
// saved sessions and launch requests on top of them. Main thread.
struct WindowOpener {
    using OptionalPath = std::optional<std::filesystem::path>;

    std::function<void(OptionalPath left, OptionalPath right)> openFiles = [](OptionalPath, OptionalPath) {};
    std::function<void(OptionalPath left, OptionalPath right)> openFolders = [](OptionalPath, OptionalPath) {};
    std::function<void(const ComparisonRequest&)> openComparison = [](const ComparisonRequest&) {};
    std::function<void(const MergeRequest&)> openMerge = [](const MergeRequest&) {};
    std::function<void(OptionalPath left, OptionalPath right)> openImages = [](OptionalPath, OptionalPath) {};
    std::function<void(OptionalPath left, OptionalPath right)> openTables = [](OptionalPath, OptionalPath) {};
    std::function<void(const std::filesystem::path& left, const std::filesystem::path& right)> openHex =
        [](const std::filesystem::path&, const std::filesystem::path&) {};
    std::function<void(const FolderRequest&)> openFolderRequest = [](const FolderRequest&) {};
    std::function<void(const std::filesystem::path& file)> openHistory = [](const std::filesystem::path&) {};
    std::function<void(OptionalPath patch)> openPatch = [](OptionalPath) {};

    // An opener whose operations build fresh requests and open their scenes with `openWindow`;
    // `openFolders` first offers a single folder to a folder window that waits for one.
    static WindowOpener fromOpenWindow(OpenWindowAction openWindow);
    // The opener of the manager's windows.
    static WindowOpener of(WindowManager& windows);
    // The shell's intents (the menu's New and Open items, recent items, launches) through
    // `fromOpenWindow`; installed once the library is loaded.
    static void installIntents(WindowIntents& intents);

    // Text, image or table comparison, by content: images when every present file is an image,
    // else tables when every present file is a table, else bytes when both sides are given and
    // one is too large for the text window, else text. Sides are passed on unchanged.
    void openFilesByKind(const OptionalPath& left, const OptionalPath& right) const;
    // Whether `openFilesByKind` would open a text comparison.
    static bool opensAsText(const OptionalPath& left, const OptionalPath& right);

    void open(const RecentItem& item) const;
    void open(const SavedSession& session) const;
    // False when there was nothing to open.
    bool open(const LaunchRequest& request) const;
    // Opens launch requests with this opener, as the router holds one.
    LaunchOpener launchOpener() const;
};

// Sorts dropped or launched items into files and folders.
namespace DroppedItems {

struct Split {
    std::vector<std::filesystem::path> files;
    std::vector<std::filesystem::path> folders;
};

// Only file URLs are kept, standardised, in their order.
Split split(const QList<QUrl>& urls);
Split split(const std::vector<std::filesystem::path>& paths);
// An existing folder, or a name an archive has (archives open as folders).
bool isFolderLike(const std::filesystem::path& path);

}  // namespace DroppedItems

}  // namespace brindleaf
