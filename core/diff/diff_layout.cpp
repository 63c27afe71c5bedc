/*
 * Lays out a block list as one grid of rows shared by both panes, so that matching text stands
 * level. The constructor goes over the blocks twice: the first pass adds up their heights and
 * rejects an oversized grid before the tables are allocated, the second fills the line-to-row and
 * row-to-line tables of both sides and records a region for each block that is not equal. Lookups
 * then only read those tables, and the region search depends on regions having been appended in
 * ascending row order.
 */
#include "core/diff/diff_layout.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace brindleaf {

namespace {

std::string lineRange(const IndexRange& range) {
    if (range.count() == 1) return "line " + std::to_string(range.lowerBound + 1);
    return "lines " + std::to_string(range.lowerBound + 1) + " to " + std::to_string(range.upperBound);
}

}  // namespace

std::string DiffLayout::Region::description() const {
    std::string part;
    switch (block.kind) {
        case DiffBlockKind::inserted: part = "added on the right, " + lineRange(block.right); break;
        case DiffBlockKind::deleted: part = "only on the left, " + lineRange(block.left); break;
        case DiffBlockKind::changed:
            part = "changed, left " + lineRange(block.left) + ", right " + lineRange(block.right);
            break;
        // The constructor records no region for an equal block, so this case only serves regions
        // built by hand.
        case DiffBlockKind::equal: part = "unchanged"; break;
    }
    return "Difference " + std::to_string(differenceIndex + 1) + ": " + part;
}

// Lines stand at the top of a region with spacers below them: a block with left lines {6, 8} in
// rows {9, 14} gives {9, 11}. The count is capped so the result stays within the region's rows.
IndexRange DiffLayout::Region::lineRows(PaneSide side) const noexcept {
    const std::int64_t lines = std::max<std::int64_t>(0, block.lines(side).count());
    return {rows.lowerBound, rows.lowerBound + std::min(lines, rows.count())};
}

std::optional<std::int64_t> DiffLayout::SideMap::line(std::int64_t row) const noexcept {
    if (row < 0 || row >= static_cast<std::int64_t>(lineForRow.size())) return std::nullopt;
    const std::int32_t line = lineForRow[static_cast<std::size_t>(row)];
    if (line < 0) return std::nullopt;
    return line;
}

std::optional<std::int64_t> DiffLayout::SideMap::row(std::int64_t line) const noexcept {
    // lineCount and rowForLine are separate public fields, so both limits are checked before
    // indexing.
    if (line < 0 || line >= lineCount || line >= static_cast<std::int64_t>(rowForLine.size())) return std::nullopt;
    return rowForLine[static_cast<std::size_t>(line)];
}

DiffLayout::DiffLayout(const LineDiffResult& diff) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::int64_t leftCount = std::max<std::int64_t>(0, diff.leftLineCount());
    const std::int64_t rightCount = std::max<std::int64_t>(0, diff.rightLineCount());
    std::int64_t rows = 0;
    for (const DiffBlock& block : diff.blocks()) {
        rows += std::max({std::int64_t{0}, block.left.count(), block.right.count()});
        // Testing after each block ends the sum at the first one that passes the limit, before any
        // memory is reserved for rows.
        if (rows > kMax) throw std::length_error("the comparison has too many rows to lay out");
    }
    // The row total does not bound these counts, since the blocks may cover fewer lines than the
    // result declares.
    if (leftCount > kMax || rightCount > kMax) throw std::length_error("the comparison has too many lines to lay out");

    m_left.lineCount = leftCount;
    m_right.lineCount = rightCount;
    m_left.rowForLine.assign(static_cast<std::size_t>(leftCount), 0);
    m_right.rowForLine.assign(static_cast<std::size_t>(rightCount), 0);
    m_left.lineForRow.reserve(static_cast<std::size_t>(rows));
    m_right.lineForRow.reserve(static_cast<std::size_t>(rows));

    std::int64_t row = 0;
    std::int64_t counter = 0;
    // Appends exactly `height` entries to lineForRow, lines first and spacers after, which keeps
    // an entry's index equal to its grid row. `row` is captured by reference, so it may advance
    // only once both sides are placed.
    auto placeSide = [&row](SideMap& map, IndexRange range, std::int64_t height) {
        const std::int64_t count = std::max<std::int64_t>(0, range.count());
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t line = range.lowerBound + i;
            if (line >= 0 && line < map.lineCount) {
                map.rowForLine[static_cast<std::size_t>(line)] = static_cast<std::int32_t>(row + i);
                map.lineForRow.push_back(static_cast<std::int32_t>(line));
            } else {
                // A line outside the count still takes up its row, which keeps later blocks level
                // with the other side.
                map.lineForRow.push_back(-1);
            }
        }
        if (count < height) {
            const auto key = static_cast<std::int32_t>(std::clamp<std::int64_t>(range.upperBound, 0, map.lineCount));
            // Adds rather than assigns because neighbouring blocks can share a key: left ranges
            // {4, 5} and {5, 5} both end at 5.
            map.spacersBefore[key] += static_cast<std::int32_t>(height - count);
            map.lineForRow.insert(map.lineForRow.end(), static_cast<std::size_t>(height - count), -1);
        }
    };
    for (const DiffBlock& block : diff.blocks()) {
        const std::int64_t height = std::max({std::int64_t{0}, block.left.count(), block.right.count()});
        placeSide(m_left, block.left, height);
        placeSide(m_right, block.right, height);
        if (block.kind != DiffBlockKind::equal) {
            m_regions.push_back(Region{counter, block, {row, row + height}});
            ++counter;
        }
        row += height;
    }
    m_rowCount = row;
}

// Binary search over disjoint, ascending regions. With rows {5, 8}, {9, 14} and {15, 16}, row 8 is
// not below the end of the first, so the result is 1.
std::size_t DiffLayout::firstRegionIndex(std::int64_t row) const noexcept {
    std::size_t lo = 0, hi = m_regions.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (row < m_regions[mid].rows.upperBound) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

const DiffLayout::Region* DiffLayout::region(std::int64_t row) const noexcept {
    const std::size_t index = firstRegionIndex(row);
    // The region found may start further down, when `row` lies in an equal block. The returned
    // pointer refers into m_regions and lasts no longer than the layout's own list.
    if (index < m_regions.size() && row >= m_regions[index].rows.lowerBound) return &m_regions[index];
    return nullptr;
}

}  // namespace brindleaf
