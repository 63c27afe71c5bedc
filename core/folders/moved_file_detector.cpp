#include "core/folders/moved_file_detector.h"

#include <algorithm>
#include <map>
#include <string_view>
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

// Right positions in list order from which paired ones are removed; finding the next unpaired one
// skips removed runs with path halving.
class UnpairedList {
public:
    std::size_t add(std::size_t position) {
        m_positions.push_back(position);
        return m_positions.size() - 1;
    }
    void seal() {
        m_next.resize(m_positions.size() + 1);
        for (std::size_t i = 0; i < m_next.size(); ++i) m_next[i] = i;
    }
    void remove(std::size_t index) { m_next[index] = index + 1; }
    // Appends unpaired positions accepted by `wanted`, in order, until `out` holds `limit`.
    template <class Wanted>
    void take(std::vector<std::size_t>& out, std::size_t limit, Wanted&& wanted) {
        for (std::size_t i = next(0); i < m_positions.size() && out.size() < limit; i = next(i + 1)) {
            if (wanted(m_positions[i])) out.push_back(m_positions[i]);
        }
    }

private:
    std::size_t next(std::size_t index) {
        while (m_next[index] != index) {
            m_next[index] = m_next[m_next[index]];
            index = m_next[index];
        }
        return index;
    }

    std::vector<std::size_t> m_positions;
    std::vector<std::size_t> m_next;  // one past the end is always unpaired
};

}  // namespace

std::vector<MovedFile> detect(const std::vector<FolderComparisonNode>& nodes, const std::filesystem::path& leftRoot,
                              const std::filesystem::path& rightRoot) {
    std::vector<Candidate> left;
    std::vector<Candidate> right;
    collect(nodes, left, right);
    std::vector<MovedFile> moved;
    if (left.empty() || right.empty()) return moved;

    // Right positions by size and by size and name, in list order. Each left file looks at no more
    // than its first 64 unpaired candidates, so paired positions are skipped in near-constant time
    // rather than by going through every file of the same size again.
    std::unordered_map<std::uint64_t, UnpairedList> bySize;
    std::map<std::pair<std::uint64_t, std::string_view>, UnpairedList> bySizeAndName;
    std::vector<std::size_t> indexBySize(right.size());
    std::vector<std::size_t> indexBySizeAndName(right.size());
    for (std::size_t i = 0; i < right.size(); ++i) {
        std::uint64_t size = right[i].node->right->size;
        indexBySize[i] = bySize[size].add(i);
        indexBySizeAndName[i] = bySizeAndName[{size, right[i].name}].add(i);
    }
    for (auto& [size, list] : bySize) list.seal();
    for (auto& [key, list] : bySizeAndName) list.seal();

    std::vector<std::size_t> candidates;
    candidates.reserve(kMaximumCandidates);
    for (const Candidate& entry : left) {
        std::uint64_t size = entry.node->left->size;
        auto sameSize = bySize.find(size);
        if (sameSize == bySize.end()) continue;
        candidates.clear();
        // Same-named candidates first, then the others, each group in list order.
        auto sameName = bySizeAndName.find({size, entry.name});
        if (sameName != bySizeAndName.end()) sameName->second.take(candidates, kMaximumCandidates, [](std::size_t) {
            return true;
        });
        sameSize->second.take(candidates, kMaximumCandidates,
                              [&](std::size_t position) { return right[position].name != entry.name; });
        for (std::size_t position : candidates) {
            checkCancellation();
            const FolderComparisonNode& candidate = *right[position].node;
            if (!sameContents(leftRoot / entry.node->relativePath, rightRoot / candidate.path(PaneSide::right))) {
                continue;
            }
            sameSize->second.remove(indexBySize[position]);
            bySizeAndName.find({size, right[position].name})->second.remove(indexBySizeAndName[position]);
            moved.push_back({entry.node->relativePath, candidate.relativePath, *entry.node->left, *candidate.right});
            break;
        }
    }
    return moved;
}

}  // namespace brindleaf::MovedFileDetector
