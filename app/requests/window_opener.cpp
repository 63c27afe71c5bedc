/*
 * Decides which window a set of paths opens in and sends it the matching request. fromOpenWindow
 * fills an opener's callbacks, which build or pass on a request to the window action;
 * openFilesByKind and the open overloads for recent items, saved sessions and launches choose
 * among those callbacks. A launch first has its items sorted into folders and files by
 * DroppedItems::split. installIntents hooks the shell up to the same windows, with the window
 * action supplied on each call.
 */
#include "app/requests/window_opener.h"

#include <sys/stat.h>

#include <algorithm>

#include "app/requests/comparison_request.h"
#include "app/requests/folder_request.h"
#include "app/requests/git_requests.h"
#include "app/requests/merge_request.h"
#include "app/requests/pair_requests.h"
#include "app/requests/patch_request.h"
#include "app/shell/saved_sessions.h"
#include "app/shell/session_registries.h"
#include "app/shell/window_manager.h"
#include "core/base/paths.h"
#include "core/base/unicode.h"
#include "core/folders/archive_extractor.h"
#include "core/media/image_comparer.h"
#include "core/media/table_file.h"
#include "core/patches/patch.h"
#include "core/text/text_file_loader.h"

namespace brindleaf {

namespace {

using Path = std::filesystem::path;
using OptionalPath = WindowOpener::OptionalPath;

// Left comes first, but a lone right path lands at index 0, so the list serves to test kinds while
// the callers pass the original sides on.
std::vector<Path> present(const OptionalPath& left, const OptionalPath& right) {
    std::vector<Path> paths;
    if (left) paths.push_back(*left);
    if (right) paths.push_back(*right);
    return paths;
}

// An empty path is an absent side; any other is taken as written.
OptionalPath urlOf(const std::vector<std::string>& paths, std::size_t index) {
    if (index >= paths.size() || paths[index].empty()) return std::nullopt;
    return Path(paths[index]);
}

// A pair the text window would refuse for its size is only worth showing byte by byte.
bool tooLargeForText(const OptionalPath& left, const OptionalPath& right) {
    // A true result promises both sides, and callers dereference them on the strength of it.
    if (!left || !right) return false;
    const auto larger = [](const Path& path) {
        struct stat info {};
        // A path that stat cannot read counts as not too large, and so does a file of exactly the
        // limit.
        return ::stat(path.c_str(), &info) == 0 &&
               static_cast<std::uint64_t>(info.st_size) > TextFileLoader::defaultSizeLimit;
    };
    return larger(*left) || larger(*right);
}

OptionalPath fromText(const std::string& path) {
    if (path.empty()) return std::nullopt;
    return Path(path);
}

}  // namespace

WindowOpener WindowOpener::fromOpenWindow(OpenWindowAction openWindow) {
    WindowOpener opener;
    opener.openFiles = [openWindow](OptionalPath left, OptionalPath right) {
        // However the pair came (a recent item, a drop on the folder window), the text window would
        // only refuse it.
        if (tooLargeForText(left, right)) {
            openWindow(Scenes::hex, HexRequest{.left = *left, .right = *right});
            return;
        }
        openWindow(Scenes::comparison, ComparisonRequest{.left = std::move(left), .right = std::move(right)});
    };
    opener.openFolders = [openWindow](OptionalPath left, OptionalPath right) {
        // A true answer ends the call without a new window. The offer has to come first, as the
        // next line moves the paths away.
        if (FolderSessionRegistry::shared().offer(left, right)) return;
        openWindow(Scenes::folders, FolderRequest{.left = std::move(left), .right = std::move(right)});
    };
    opener.openComparison = [openWindow](const ComparisonRequest& request) { openWindow(Scenes::comparison, request); };
    opener.openMerge = [openWindow](const MergeRequest& request) { openWindow(Scenes::merge, request); };
    opener.openImages = [openWindow](OptionalPath left, OptionalPath right) {
        openWindow(Scenes::images, ImageRequest{.left = std::move(left), .right = std::move(right)});
    };
    opener.openTables = [openWindow](OptionalPath left, OptionalPath right) {
        openWindow(Scenes::tables, TableRequest{.left = std::move(left), .right = std::move(right)});
    };
    opener.openHex = [openWindow](const Path& left, const Path& right) {
        openWindow(Scenes::hex, HexRequest{.left = left, .right = right});
    };
    // Skips the registry's offer, which is given just two paths and so could not carry the
    // request's filter.
    opener.openFolderRequest = [openWindow](const FolderRequest& request) { openWindow(Scenes::folders, request); };
    opener.openHistory = [openWindow](const Path& file) {
        openWindow(Scenes::history, FileHistoryRequest{.file = file});
    };
    opener.openPatch = [openWindow](OptionalPath patch) {
        openWindow(Scenes::patch, PatchRequest{.patch = std::move(patch)});
    };
    return opener;
}

WindowOpener WindowOpener::of(WindowManager& windows) {
    return fromOpenWindow(windows.openWindowAction());
}

void WindowOpener::installIntents(WindowIntents& intents) {
    intents.openLaunch = [](const OpenWindowAction& openWindow, const LaunchRequest& request) {
        return fromOpenWindow(openWindow).open(request);
    };
    intents.openRecent = [](const OpenWindowAction& openWindow, const RecentItem& item) {
        fromOpenWindow(openWindow).open(item);
    };
    intents.newFileComparison = [](const OpenWindowAction& openWindow) {
        // Built inside the handler so that each use draws a fresh identifier; one request kept and
        // reused would compare equal to itself and ask for the same window again.
        openWindow(Scenes::comparison, ComparisonRequest{});
    };
    intents.newTextComparison = [](const OpenWindowAction& openWindow) {
        openWindow(Scenes::comparison, ComparisonRequest{.isTextComparison = true});
    };
    intents.newFolderComparison = [](const OpenWindowAction& openWindow) {
        openWindow(Scenes::folders, FolderRequest{});
    };
    intents.newMerge = [](const OpenWindowAction& openWindow) { openWindow(Scenes::merge, MergeRequest{}); };
    intents.openPatch = [](const OpenWindowAction& openWindow, const Path& patch) {
        openWindow(Scenes::patch, PatchRequest{.patch = patch});
    };
    intents.showGitChanges = [](const OpenWindowAction& openWindow, const Path& folder) {
        openWindow(Scenes::git, GitRequest{.folder = folder});
    };
}

namespace {

// The shell's items open through this opener from the moment the library is loaded, in the
// application and in every test alike.
[[maybe_unused]] const bool kIntentsInstalled = (WindowOpener::installIntents(WindowIntents::shared()), true);

}  // namespace

LaunchOpener WindowOpener::launchOpener() const {
    return [opener = *this](const LaunchRequest& request) { return opener.open(request); };
}

// Answers true just where openFilesByKind calls openFiles, by the same tests in the same order; a
// change to one belongs in the other too.
bool WindowOpener::opensAsText(const OptionalPath& left, const OptionalPath& right) {
    std::vector<Path> paths = present(left, right);
    if (paths.empty()) return true;
    if (std::all_of(paths.begin(), paths.end(), [](const Path& path) { return ImageComparer::isImage(path); }))
        return false;
    if (std::all_of(paths.begin(), paths.end(), TableFile::isTable)) return false;
    return !tooLargeForText(left, right);
}

// Kind goes before size, so two huge images still open as images. Every present path must match:
// an image beside a file that is neither image nor table fails both kind tests and opens as text,
// or as bytes when either is over the size limit.
void WindowOpener::openFilesByKind(const OptionalPath& left, const OptionalPath& right) const {
    std::vector<Path> paths = present(left, right);
    // Has to come first, because all_of holds for an empty list and would send two absent sides to
    // the image window.
    if (paths.empty()) {
        openFiles(left, right);
    } else if (std::all_of(paths.begin(), paths.end(), [](const Path& path) { return ImageComparer::isImage(path); })) {
        openImages(left, right);
    } else if (std::all_of(paths.begin(), paths.end(), TableFile::isTable)) {
        openTables(left, right);
    } else if (tooLargeForText(left, right)) {
        openHex(*left, *right);
    } else {
        openFiles(left, right);
    }
}

void WindowOpener::open(const RecentItem& item) const {
    const std::vector<std::string>& paths = item.paths;
    // An index past the end gives an absent side, so a files item with one path opens with its
    // right side empty.
    OptionalPath first = urlOf(paths, 0), second = urlOf(paths, 1);
    switch (item.kind) {
        case RecentItem::Kind::files: openFiles(first, second); break;
        case RecentItem::Kind::images: openImages(first, second); break;
        case RecentItem::Kind::tables: openTables(first, second); break;
        case RecentItem::Kind::folders: openFolders(first, second); break;
        case RecentItem::Kind::merge:
            // Only an item with exactly four paths opens. An output stored as empty text still
            // counts as the fourth, so base, left, right and an empty string open a merge with
            // output absent.
            if (paths.size() == 4)
                openMerge(
                    MergeRequest{.base = first, .left = second, .right = urlOf(paths, 2), .output = urlOf(paths, 3)});
            break;
        case RecentItem::Kind::resolve: openMerge(MergeRequest{.conflictedFile = first}); break;
        case RecentItem::Kind::patch: openPatch(first); break;
    }
}

// Takes the callbacks that accept a whole request, because openFolders and openFiles have no room
// for the session's filter or diff options.
void WindowOpener::open(const SavedSession& session) const {
    switch (session.kind) {
        case SavedSession::Kind::folders:
            openFolderRequest(FolderRequest{
                .left = fromText(session.left), .right = fromText(session.right), .filter = session.folderFilter});
            break;
        case SavedSession::Kind::files:
            openComparison(ComparisonRequest{
                .left = fromText(session.left), .right = fromText(session.right), .options = session.diffOptions});
            break;
    }
}

// Returns false when there was nothing to open, which happens for an item list that splits into no
// folders and no files.
bool WindowOpener::open(const LaunchRequest& request) const {
    if (const auto* merge = std::get_if<LaunchRequest::Merge>(&request.value)) {
        openMerge(
            MergeRequest{.base = merge->base, .left = merge->left, .right = merge->right, .output = merge->output});
        return true;
    }
    if (const auto* resolve = std::get_if<LaunchRequest::Resolve>(&request.value)) {
        openMerge(MergeRequest{.conflictedFile = resolve->file});
        return true;
    }
    const auto& items = std::get<LaunchRequest::Items>(request.value);
    DroppedItems::Split split = DroppedItems::split(items.urls);
    // Folders win over files: of one folder and two files, the folder opens alone on the left and
    // the files are left out. A third folder is ignored too.
    if (!split.folders.empty()) {
        openFolders(split.folders[0], split.folders.size() > 1 ? OptionalPath(split.folders[1]) : std::nullopt);
        return true;
    }
    // A patch opens as one when it comes alone; two patch files go on to be compared as files.
    if (split.files.size() == 1 && Patch::isPatchFile(split.files[0])) {
        openPatch(split.files[0]);
        return true;
    }
    if (split.files.empty()) return false;
    openFilesByKind(split.files[0], split.files.size() > 1 ? OptionalPath(split.files[1]) : std::nullopt);
    return true;
}

namespace DroppedItems {

Split split(const std::vector<Path>& paths) {
    Split result;
    for (const Path& path : paths) {
        // Standardized before the test, so the path that is sorted is the one handed on. Each list
        // keeps the input order, which decides left and right.
        Path standardized = paths::standardized(path);
        (isFolderLike(standardized) ? result.folders : result.files).push_back(std::move(standardized));
    }
    return result;
}

Split split(const QList<QUrl>& urls) {
    std::vector<Path> paths;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        // The percent-encoded form keeps every byte of a name that is not UTF-8.
        QByteArray local = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        paths.emplace_back(std::string(local.constData(), static_cast<std::size_t>(local.size())));
    }
    return split(paths);
}

// stat follows symbolic links, so a link to a folder counts as one. An archive counts as well,
// since the folder window compares archives too; a path stat cannot read still gets that second
// test.
bool isFolderLike(const Path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
    return ArchiveExtractor::kind(path).has_value();
}

}  // namespace DroppedItems

}  // namespace brindleaf
