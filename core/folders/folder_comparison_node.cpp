/*
 * Derives what can be told about a compared entry from its two optional sides: tag differences,
 * the wording of a kind mismatch and each side's spelling of the name. No method changes the node.
 */
#include "core/folders/folder_comparison_node.h"

#include <set>
#include <utility>

namespace brindleaf {

bool FolderComparisonNode::isFilePair() const noexcept {
    return left && right && left->isFile() && right->isFile();
}

// A missing side or tag list counts as no difference, but an empty list takes part. Sets drop
// order and repeats.
bool FolderComparisonNode::tagsDiffer() const {
    if (!left || !right || !left->tags || !right->tags) return false;
    std::set<std::string> a(left->tags->begin(), left->tags->end());
    std::set<std::string> b(right->tags->begin(), right->tags->end());
    return a != b;
}

FolderComparisonNode FolderComparisonNode::replacingChildren(
    std::optional<std::vector<FolderComparisonNode>> newChildren) const {
    FolderComparisonNode copy = *this;
    copy.children = std::move(newChildren);
    return copy;
}

int FolderComparisonNode::kindRank(const std::optional<FolderItem>& item) noexcept {
    if (!item) return 3;
    switch (item->kind.type) {
        case FolderItem::Kind::file: return 0;
        case FolderItem::Kind::folder: return 1;
        case FolderItem::Kind::symlink: return 2;
        case FolderItem::Kind::other: return 3;
    }
    return 3;
}

// The lower rank comes first whichever side holds it: folder (1) against file (0) is swapped and
// gives "File vs. folder". Equal ranks fall back to the general title.
std::string FolderComparisonNode::statusTitle() const {
    if (status.type != FolderComparisonStatus::kindMismatch) return std::string(status.title());
    static constexpr std::string_view kWords[] = {"file", "folder", "link", "other item"};
    int first = kindRank(left);
    int second = kindRank(right);
    if (first == second) return std::string(status.title());
    if (first > second) std::swap(first, second);
    std::string title(kWords[first]);
    title[0] = static_cast<char>(title[0] - 'a' + 'A');
    return title + " vs. " + std::string(kWords[second]);
}

// The view points into this node's strings, so it must not outlive them.
std::string_view FolderComparisonNode::ownName(PaneSide side) const noexcept {
    if (side == PaneSide::left || !rightRelativePath) return name();
    const std::string_view path = *rightRelativePath;
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace brindleaf
