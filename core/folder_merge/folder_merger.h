#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "core/folder_merge/folder_merge_model.h"
#include "core/folders/folder_comparison_options.h"
#include "core/sync/sync_progress.h"

namespace brindleaf {

// The three-way merge of whole folders: an analysis that reads the three trees, and the writing
// of the merged tree into a new folder.
namespace FolderMerger {

// The default excluded names, no rules, links not followed.
FolderComparisonOptions defaultOptions();

// Pairs the files of the three trees by relative path and decides each path. Throws
// FolderComparisonError when a folder cannot be listed, the error of a failed content comparison,
// and CancellationError.
FolderMergePlan analyze(const std::filesystem::path& base, const std::filesystem::path& left,
                        const std::filesystem::path& right, const FolderComparisonOptions& options = defaultOptions());

// Writes the merged tree into `resultFolder`, which must be new or empty and outside the three
// inputs (FolderMergeError otherwise; nothing is written then). Problems with single items go
// into the report. Stops before the next item when the running work is cancelled.
FolderMergeReport write(const FolderMergePlan& plan, const std::map<std::string, FolderMergeResolution>& resolutions,
                        const std::filesystem::path& resultFolder, SyncProgress* progress = nullptr);

// "notes.txt" with " (right)" gives "notes (right).txt"; a counter above 1 is added after the
// suffix ("notes (right) 2.txt").
std::string siblingName(const std::string& name, const std::string& suffix, int counter = 1);

}  // namespace FolderMerger

}  // namespace brindleaf
