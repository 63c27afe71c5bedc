#pragma once

#include "core/base/hash_combine.h"

#include <cstdint>
#include <vector>

#include "core/diff/diff_block.h"

namespace brindleaf {

// Counts of a line comparison. Lines of changed blocks count in neither line counter.
struct DiffStatistics {
    std::int64_t differenceCount = 0;
    std::int64_t insertedLines = 0;
    std::int64_t deletedLines = 0;
    std::int64_t changedBlocks = 0;

    bool operator==(const DiffStatistics&) const = default;
};

// The result of a line comparison: every block in text order, the non-equal ones, the line counts
// and whether the work limit made some regions coarse.
class LineDiffResult {
public:
    LineDiffResult() = default;
    LineDiffResult(std::vector<DiffBlock> blocks, std::int64_t leftLineCount, std::int64_t rightLineCount,
                   bool isApproximate);

    const std::vector<DiffBlock>& blocks() const noexcept { return m_blocks; }
    // A difference is referred to by its index in this list.
    const std::vector<DiffBlock>& differences() const noexcept { return m_differences; }
    std::int64_t leftLineCount() const noexcept { return m_leftLineCount; }
    std::int64_t rightLineCount() const noexcept { return m_rightLineCount; }
    bool isApproximate() const noexcept { return m_isApproximate; }
    const DiffStatistics& statistics() const noexcept { return m_statistics; }
    bool isIdentical() const noexcept { return m_differences.empty(); }

    bool operator==(const LineDiffResult&) const = default;

private:
    std::vector<DiffBlock> m_blocks;
    std::vector<DiffBlock> m_differences;
    std::int64_t m_leftLineCount = 0;
    std::int64_t m_rightLineCount = 0;
    bool m_isApproximate = false;
    DiffStatistics m_statistics;
};

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::DiffStatistics> {
    std::size_t operator()(const brindleaf::DiffStatistics& s) const noexcept {
        std::size_t seed = std::hash<std::int64_t>{}(s.differenceCount);
        brindleaf::hashCombine(seed, std::hash<std::int64_t>{}(s.insertedLines));
        brindleaf::hashCombine(seed, std::hash<std::int64_t>{}(s.deletedLines));
        brindleaf::hashCombine(seed, std::hash<std::int64_t>{}(s.changedBlocks));
        return seed;
    }
};
