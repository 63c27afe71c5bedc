/*
 * Derives the list of differences and the statistics from the blocks once, in the constructor, so
 * that later reads need no pass over them.
 */
#include "core/diff/line_diff_result.h"

namespace brindleaf {

LineDiffResult::LineDiffResult(std::vector<DiffBlock> blocks, std::int64_t leftLineCount, std::int64_t rightLineCount,
                               bool isApproximate)
    : m_blocks(std::move(blocks)),
      m_leftLineCount(leftLineCount),
      m_rightLineCount(rightLineCount),
      m_isApproximate(isApproximate) {
    for (const DiffBlock& block : m_blocks) {
        if (block.kind == DiffBlockKind::equal) continue;
        m_differences.push_back(block);
        switch (block.kind) {
            case DiffBlockKind::inserted: m_statistics.insertedLines += block.right.count(); break;
            case DiffBlockKind::deleted: m_statistics.deletedLines += block.left.count(); break;
            // Counts the block, not its lines: 3 left lines changed into 5 add 1 here and nothing
            // to the inserted or deleted lines.
            case DiffBlockKind::changed: m_statistics.changedBlocks += 1; break;
            case DiffBlockKind::equal: break;
        }
    }
    m_statistics.differenceCount = static_cast<std::int64_t>(m_differences.size());
}

}  // namespace brindleaf
