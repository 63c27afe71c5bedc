#pragma once

// The line-by-line merge of one text conflict of a folder merge (private to the writer).

#include <string>

#include "core/folder_merge/folder_merge_model.h"

namespace brindleaf::foldermerge {

struct MergedText {
    std::string bytes;
    bool hasConflicts = false;
    // The left file's encoding cannot hold the merged text, so it is encoded as UTF-8.
    bool savedAsUTF8 = false;
};

// Merges the item's three versions (an absent base counts as empty) and encodes the result in
// the left file's encoding and line ending, or UTF-8 when the text doesn't fit that encoding.
// Throws the loader's errors, an error for a version that isn't text, and CancellationError.
MergedText mergeText(const FolderMergeItem& item);

}  // namespace brindleaf::foldermerge

#include <string_view>

namespace brindleaf::foldermerge {

// Whether the first bytes of a file read as text rather than binary.
bool looksLikeText(std::string_view prefix);

}  // namespace brindleaf::foldermerge
