#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/pane_side.h"
#include "core/diff/line_diff_result.h"

namespace brindleaf {

// The row grid of a side-by-side view: every line of either side owns one row, and spacer rows
// keep the sides level where a block has fewer lines on one side.
class DiffLayout {
public:
    struct Region {
        std::int64_t differenceIndex = 0;  // index in LineDiffResult::differences
        DiffBlock block;
        IndexRange rows;
        // The rows where that side's lines of the block stand (empty for the empty side).
        IndexRange lineRows(PaneSide side) const noexcept;
        // What assistive technology reads for it: "Difference 2: only on the left, lines 4 to 6".
        std::string description() const;
        bool operator==(const Region&) const = default;
    };

    struct SideMap {
        std::int64_t lineCount = 0;
        std::map<std::int32_t, std::int32_t> spacersBefore;  // line index (may equal lineCount) -> spacer rows
        std::vector<std::int32_t> rowForLine;                // lineCount entries
        std::vector<std::int32_t> lineForRow;                // rowCount entries, -1 for a spacer row
        std::optional<std::int64_t> line(std::int64_t row) const noexcept;
        std::optional<std::int64_t> row(std::int64_t line) const noexcept;
        bool operator==(const SideMap&) const = default;
    };

    DiffLayout() = default;
    // Block lines outside the result's line counts are laid out as spacer rows rather than trusted.
    // Throws std::length_error when the grid would not fit 32-bit rows.
    explicit DiffLayout(const LineDiffResult& diff);

    std::int64_t rowCount() const noexcept { return m_rowCount; }
    const std::vector<Region>& regions() const noexcept { return m_regions; }
    const SideMap& left() const noexcept { return m_left; }
    const SideMap& right() const noexcept { return m_right; }
    const SideMap& map(PaneSide side) const noexcept { return side == PaneSide::left ? m_left : m_right; }

    // The first region whose rows end after `row`; the number of regions when there is none.
    std::size_t firstRegionIndex(std::int64_t row) const noexcept;
    const Region* region(std::int64_t row) const noexcept;

    bool operator==(const DiffLayout&) const = default;

private:
    std::int64_t m_rowCount = 0;
    std::vector<Region> m_regions;
    SideMap m_left;
    SideMap m_right;
};

}  // namespace brindleaf
