#include "core/folders/folder_comparison_node.h"

#include <set>

namespace brindleaf {

bool FolderComparisonNode::isFilePair() const noexcept {
    return left && right && left->isFile() && right->isFile();
}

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

}  // namespace brindleaf
