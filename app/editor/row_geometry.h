#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace brindleaf {

// The vertical position and height of every aligned row of the two panes, in the text views'
// coordinates. Uniform geometries (every row one line tall) are pure arithmetic; otherwise the
// row tops are prefix sums, so y lookups are constant time and row lookups a binary search.
struct RowGeometry {
    double lineHeight = 0;
    double top = 0;  // y of row 0
    std::int64_t rowCount = 0;
    // Absent when every row is `lineHeight` tall; else rowCount + 1 prefix sums of the heights.
    std::optional<std::vector<double>> offsets;

    static RowGeometry uniform(double lineHeight, double top, std::int64_t rowCount) {
        return RowGeometry{.lineHeight = lineHeight, .top = top, .rowCount = rowCount, .offsets = std::nullopt};
    }
    static RowGeometry fromHeights(const std::vector<double>& heights, double lineHeight, double top);

    // Rows past the end continue at `lineHeight` spacing; negative rows extend upward.
    double y(std::int64_t row) const noexcept;
    double heightOfFirstRows(std::int64_t n) const noexcept { return y(n) - top; }
    double height(std::int64_t row) const noexcept { return y(row + 1) - y(row); }
    // The row at `y`; may be negative or not below rowCount. Among rows at the same y (hidden rows
    // of a fold) the last one wins.
    std::int64_t row(double y) const noexcept;

    bool operator==(const RowGeometry&) const = default;
};

}  // namespace brindleaf
