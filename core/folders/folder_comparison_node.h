#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/pane_side.h"
#include "core/diff/diff_options.h"
#include "core/folders/boxed.h"
#include "core/folders/folder_comparison_status.h"
#include "core/folders/folder_item.h"

namespace brindleaf {

// One compared relative path with both sides, its status and, for folders, its children. A wide
// comparison holds one per entry, so what few nodes have is held apart (`Boxed`) and the name is
// read from the relative path.
struct FolderComparisonNode {
    std::string relativePath;  // names below the roots joined with "/"; the node's identity
    std::optional<FolderItem> left;
    std::optional<FolderItem> right;
    FolderComparisonStatus status;
    Boxed<std::vector<FolderComparisonNode>> children;
    // The right side's own relative path when its names differ from `relativePath`: a name on the
    // right that was paired with a canonically equivalent (NFC/NFD) name on the left, here or
    // above. Absent when the right path is `relativePath`. Use `path(on:)` to build locations.
    Boxed<std::string> rightRelativePath;

    // The entry's own name (the last component of `relativePath`).
    std::string_view name() const noexcept {
        const std::size_t slash = relativePath.rfind('/');
        return slash == std::string::npos ? std::string_view(relativePath)
                                          : std::string_view(relativePath).substr(slash + 1);
    }
    bool isFolder() const noexcept { return children.has_value(); }
    // Both sides present and both regular files.
    bool isFilePair() const noexcept;
    // Both sides carry tag lists and the lists differ as sets.
    bool tagsDiffer() const;
    // The relative path of this entry on one side, for joining with that side's root.
    const std::string& path(PaneSide side) const noexcept {
        return side == PaneSide::right && rightRelativePath ? *rightRelativePath : relativePath;
    }
    // The status as the rows show it: for a kind mismatch the two kinds, "File vs. folder",
    // "File vs. link", "Folder vs. link" (a link to a file is no folder).
    std::string statusTitle() const;
    // Where a side's kind stands in the words of a kind mismatch: file 0, folder 1, link 2,
    // anything else (or nothing) 3.
    static int kindRank(const std::optional<FolderItem>& item) noexcept;
    // The entry's own name on one side, with that side's bytes (`name()` is the left's spelling).
    std::string_view ownName(PaneSide side) const noexcept;
    const std::optional<FolderItem>& item(PaneSide side) const noexcept {
        return side == PaneSide::left ? left : right;
    }
    FolderComparisonNode replacingChildren(std::optional<std::vector<FolderComparisonNode>> newChildren) const;

    bool operator==(const FolderComparisonNode&) const = default;
};

}  // namespace brindleaf
