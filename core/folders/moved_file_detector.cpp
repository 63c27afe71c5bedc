#include "core/folders/moved_file_detector.h"

#include <algorithm>
#include <unordered_map>

#include "core/base/cancellation.h"
#include "core/base/error.h"
#include "core/base/paths.h"
#include "core/folders/file_content_comparer.h"

namespace brindleaf::MovedFileDetector {

namespace {

struct Candidate {
    const FolderComparisonNode* node;
    std::string name;  // last component of the relative path
};

void collect(const std::vector<FolderComparisonNode>& nodes, std::vector<Candidate>& left,
             std::vector<Candidate>& right) {
    for (const FolderComparisonNode& node : nodes) {
        FolderComparisonStatus::Type status = node.status.type;
        if (status == FolderComparisonStatus::identical || status == FolderComparisonStatus::kindMismatch ||
            status == FolderComparisonStatus::unreadable) {
            continue;
        }
        if (node.children) {
            collect(*node.children, left, right);
            continue;
        }
        if (status == FolderComparisonStatus::leftOnly && node.left && node.left->isFile() && node.left->size != 0) {
            left.push_back({&node, paths::lastPathComponent(node.relativePath)});
        } else if (status == FolderComparisonStatus::rightOnly && node.right && node.right->isFile() &&
                   node.right->size != 0) {
            right.push_back({&node, paths::lastPathComponent(node.path(PaneSide::right))});
        }
    }
}

bool sameContents(const std::filesystem::path& a, const std::filesystem::path& b) {
    try {
        return FileContentComparer::contentsEqual(a, b, FileContentComparer::kChunkSize);
    } catch (const Error&) {
        return false;
    }
}

}  // namespace

std::vector<MovedFile> detect(const std::vector<FolderComparisonNode>& nodes, const std::filesystem::path& leftRoot,
                              const std::filesystem::path& rightRoot) {
    std::vector<Candidate> left;
    std::vector<Candidate> right;
    collect(nodes, left, right);
    std::vector<MovedFile> moved;
    if (left.empty() || right.empty()) return moved;

    std::unordered_map<std::uint64_t, std::vector<std::size_t>> rightBySize;
    for (std::size_t i = 0; i < right.size(); ++i) rightBySize[right[i].node->right->size].push_back(i);
    std::vector<bool> paired(right.size(), false);

    for (const Candidate& entry : left) {
        auto sameSize = rightBySize.find(entry.node->left->size);
        if (sameSize == rightBySize.end()) continue;
        std::vector<std::size_t> candidates;
        for (std::size_t position : sameSize->second) {
            if (!paired[position]) candidates.push_back(position);
        }
        std::stable_partition(candidates.begin(), candidates.end(),
                              [&](std::size_t position) { return right[position].name == entry.name; });
        if (candidates.size() > kMaximumCandidates) candidates.resize(kMaximumCandidates);
        for (std::size_t position : candidates) {
            checkCancellation();
            const FolderComparisonNode& candidate = *right[position].node;
            if (!sameContents(leftRoot / entry.node->relativePath, rightRoot / candidate.path(PaneSide::right))) {
                continue;
            }
            paired[position] = true;
            moved.push_back({entry.node->relativePath, candidate.relativePath, *entry.node->left, *candidate.right});
            break;
        }
    }
    return moved;
}

}  // namespace brindleaf::MovedFileDetector
