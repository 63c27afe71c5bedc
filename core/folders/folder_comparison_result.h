#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/pane_side.h"
#include "core/diff/diff_options.h"
#include "core/folders/folder_comparison_node.h"
#include "core/folders/folder_item.h"

namespace brindleaf {

// The counts of a run. `moved` enters neither sum: moved files are still counted as left only
// and right only.
struct FolderComparisonSummary {
    long identical = 0;
    long different = 0;
    long leftOnly = 0;
    long rightOnly = 0;
    long mismatched = 0;
    long unreadable = 0;
    long moved = 0;

    long differences() const noexcept { return different + leftOnly + rightOnly + mismatched + unreadable; }
    long total() const noexcept { return differences() + identical; }

    bool operator==(const FolderComparisonSummary&) const = default;
};

// A file present only on the left and, with identical contents, only on the right elsewhere.
struct MovedFile {
    std::string leftPath;
    std::string rightPath;
    FolderItem left;
    FolderItem right;

    const std::string& path(PaneSide side) const noexcept { return side == PaneSide::left ? leftPath : rightPath; }
    const FolderItem& item(PaneSide side) const noexcept { return side == PaneSide::left ? left : right; }

    bool operator==(const MovedFile&) const = default;
};

// The answer of one run.
struct FolderComparisonResult {
    std::filesystem::path left;   // the left root as passed to the comparer
    std::filesystem::path right;  // the right root as passed to the comparer
    std::vector<FolderComparisonNode> nodes;
    FolderComparisonSummary summary;
    std::vector<MovedFile> movedFiles;

    // The first moved file whose path on `side` is exactly `relativePath`, or null.
    const MovedFile* move(const std::string& relativePath, PaneSide side) const noexcept;

    bool operator==(const FolderComparisonResult&) const = default;
};

}  // namespace brindleaf
