#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/diff/diff_options.h"
#include "core/folders/folder_comparison_options.h"
#include "core/folders/folder_comparison_progress.h"
#include "core/folders/folder_comparison_result.h"
#include "core/folders/folder_item.h"

namespace brindleaf {

// One listed entry: its location (the resolved one for a followed link) and its item.
struct FolderEntry {
    std::filesystem::path location;
    FolderItem item;
    // The error number when the entry's attributes could not be read (0 when they were): such an
    // item is kind `other` with no size and no date, which says nothing of what it holds.
    int attributesError = 0;
    bool operator==(const FolderEntry&) const = default;
};

// The entries of one folder with their names (the listed name, also for a followed link), in the
// order of the names' bytes, so that two listings pair up in one pass.
using FolderListing = std::vector<std::pair<std::string, FolderEntry>>;

// The one entry to folder comparison: walks two trees side by side, concurrently.
namespace FolderComparer {

struct ListingError {
    std::string message;
    bool operator==(const ListingError&) const = default;
};

// Paths of the folders on the way down, with links resolved; used only when links are followed.
using AncestorSet = std::set<std::string>;

// Whether a comparison by contents looks for moved files; a caller that never shows them skips the
// work.
enum class MoveDetection { detect, skip };

// How much a comparison tells of entries on one side only. Their statuses and the counts never
// depend on their attributes, so a caller that needs no more (the exit status of a quiet run) can
// leave them unread: such an entry's item then has the kind the folder listing tells (a file, a
// link with no destination, or `other`), size 0 and no date. Folders are always described and
// walked, and everything is described when exclusion rules are in force, since rules look at items.
// `summaryOnly`, for a caller that needs no more than the summary, goes further: in a folder found
// on both sides, an entry that is not a folder gets no node and is only counted, and the nodes of a
// level come in no particular order. `differencesOnly`, for a caller that shows differences only,
// describes everything as `full` does, but an entry found identical (a folder with all it holds
// too) gets no node and is only counted; the other nodes keep their order and their statuses.
enum class ItemDetail { full, statusesOnly, summaryOnly, differencesOnly };

// Compares two folders. The result's roots are `left` and `right` as given. Throws
// FolderComparisonError (a root is not a folder or cannot be listed), CancellationError, or what the
// text comparison throws. Never returns a partial result. Runs the children of each folder on the
// shared task pool; cancellation follows the calling thread's stop token.
FolderComparisonResult compare(const std::filesystem::path& left, const std::filesystem::path& right,
                               const FolderComparisonOptions& options, FolderComparisonProgress& progress,
                               MoveDetection moves = MoveDetection::detect, ItemDetail detail = ItemDetail::full);

// Lists one folder: excluded names are dropped before anything else is read; links are followed
// when the options say so (not into a folder of `ancestors`). Throws nothing but CancellationError,
// and that only when cancelled while a wide folder is described on the task pool.
std::variant<FolderListing, ListingError> list(const std::filesystem::path& folder,
                                               const FolderComparisonOptions& options, const AncestorSet& ancestors);

// Describes one location without following a final link; tags are read for regular files only
// and only when asked. Never fails: unreadable attributes give kind `other`, size 0, no date.
FolderItem item(const std::filesystem::path& location, bool readingTags);

// Judges two present entries neither of which is a folder: identical, different, kindMismatch or
// unreadable. Throws only CancellationError and what the text comparison throws.
FolderComparisonStatus compareFiles(const FolderEntry& left, const FolderEntry& right,
                                    const FolderComparisonOptions& options);

// The two locations of a pair of files, made only when the files are read.
using FileLocations = std::function<std::pair<std::filesystem::path, std::filesystem::path>()>;
FolderComparisonStatus compareFiles(const FolderItem& left, const FolderItem& right, const FileLocations& locations,
                                    const FolderComparisonOptions& options);

// True when both files load as text in the same encoding, their lines compare equal under
// `options`, and they use the same line endings unless `ignoreLineEndings` is set or the options
// drop trailing whitespace.
bool textsMatch(const std::filesystem::path& left, const std::filesystem::path& right, const DiffOptions& options,
                bool ignoreLineEndings);

// Tag names of a file from the `user.xdg.tags` attribute; empty when there are none or on failure.
std::vector<std::string> readTags(const std::filesystem::path& location);

}  // namespace FolderComparer

}  // namespace brindleaf
