/*
 * Converts between aligned rows and their y positions. The builder keeps the prefix sums only when
 * some row differs from the line height, and both lookups branch on whether they exist.
 */
#include "app/editor/row_geometry.h"

#include <cmath>

namespace brindleaf {

RowGeometry RowGeometry::fromHeights(const std::vector<double>& heights, double lineHeight, double top) {
    RowGeometry geometry = uniform(lineHeight, top, static_cast<std::int64_t>(heights.size()));
    bool isUniform = true;
    for (double height : heights) {
        if (height != lineHeight) {
            isUniform = false;
            break;
        }
    }
    if (isUniform) return geometry;
    std::vector<double> offsets;
    offsets.reserve(heights.size() + 1);
    double sum = 0;
    offsets.push_back(0);
    for (double height : heights) {
        sum += height;
        offsets.push_back(sum);
    }
    geometry.offsets = std::move(offsets);
    return geometry;
}

double RowGeometry::y(std::int64_t row) const noexcept {
    if (!offsets || row < 1) return top + lineHeight * static_cast<double>(row);
    if (row > rowCount) return top + (*offsets)[rowCount] + lineHeight * static_cast<double>(row - rowCount);
    return top + (*offsets)[row];
}

std::int64_t RowGeometry::row(double y) const noexcept {
    const double d = y - top;
    if (!offsets || d < 0) {
        // Avoids a division by zero.
        if (lineHeight <= 0) return 0;
        // Rounding down rather than toward zero puts a y just above the top in row -1, not 0.
        return static_cast<std::int64_t>(std::floor(d / lineHeight));
    }
    const auto& sums = *offsets;
    const double total = sums[rowCount];
    if (d >= total) {
        if (lineHeight <= 0) return rowCount;
        return rowCount + static_cast<std::int64_t>(std::floor((d - total) / lineHeight));
    }
    std::int64_t low = 0;
    std::int64_t high = rowCount;
    while (low < high) {
        // sums[low] <= d holds throughout. Rounding up is needed because low can be set to mid:
        // with low 3 and high 4, a mid of 3 would repeat forever.
        const std::int64_t mid = (low + high + 1) / 2;
        if (sums[mid] <= d) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return std::min(low, rowCount - 1);
}

}  // namespace brindleaf
