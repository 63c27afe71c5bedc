/*
 * Checks both directions of the row geometry, row to y and y to row, in its uniform and prefix-sum
 * forms. Fixed tables cover the edges above and below the rows, and a last test compares the
 * binary search with a plain scan over 200 rows.
 */
#include "app/editor/row_geometry.h"

#include <gtest/gtest.h>

namespace brindleaf {
namespace {

struct YCase {
    const char* name;
    std::int64_t row;
    double y;
};

TEST(RowGeometry, UniformPositionsAreArithmeticInBothDirections) {
    const RowGeometry geometry = RowGeometry::uniform(15, 6, 10);
    const YCase cases[] = {
        {"first", 0, 6}, {"inside", 3, 51}, {"end", 10, 156}, {"past end", 12, 186}, {"above", -2, -24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(geometry.y(c.row), c.y);
        EXPECT_EQ(geometry.row(c.y), c.row);
        // Still inside the row, which is 15 tall: row 3 runs from 51 to just under 66.
        EXPECT_EQ(geometry.row(c.y + 14.9), c.row);
    }
    EXPECT_EQ(geometry.row(5.9), -1);
    EXPECT_FALSE(geometry.offsets.has_value());
}

TEST(RowGeometry, HeightsEqualToTheLineHeightGiveNoOffsets) {
    EXPECT_FALSE(RowGeometry::fromHeights({15, 15, 15}, 15, 6).offsets.has_value());
    EXPECT_TRUE(RowGeometry::fromHeights({15, 0, 15}, 15, 6).offsets.has_value());
    EXPECT_EQ(RowGeometry::fromHeights({}, 15, 6), RowGeometry::uniform(15, 6, 0));
}

TEST(RowGeometry, PrefixSumsPlaceRowsAndContinueInLineHeights) {
    // Rows: 10, 0 (hidden), 0 (hidden), 30 (wrapped), 10.
    const RowGeometry geometry = RowGeometry::fromHeights({10, 0, 0, 30, 10}, 10, 6);
    // The sums are 0, 10, 10, 10, 40 and 50; row 7 is two line heights past the end, 6 + 50 + 20.
    const YCase positions[] = {{"row 0 is top", 0, 6}, {"hidden", 1, 16}, {"hidden too", 2, 16},
                               {"wrapped", 3, 16},     {"last", 4, 46},   {"end is top + total", 5, 56},
                               {"past end", 7, 76},    {"above", -1, -4}};
    for (const auto& c : positions) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(geometry.y(c.row), c.y);
    }
    EXPECT_DOUBLE_EQ(geometry.height(3), 30);
    EXPECT_DOUBLE_EQ(geometry.height(1), 0);
    EXPECT_DOUBLE_EQ(geometry.heightOfFirstRows(4), 40);

    const YCase lookups[] = {{"on row 0", 0, 6},
                             {"last of the rows at one y wins", 3, 16},
                             {"inside the wrapped row", 3, 45.9},
                             {"last row", 4, 46},
                             {"just past the total", 5, 56},
                             {"further past", 6, 66},
                             {"above the top", -1, 5},
                             {"well above", -2, -5}};
    for (const auto& c : lookups) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(geometry.row(c.y), c.row);
    }
}

TEST(RowGeometry, RowLookupMatchesALinearScan) {
    std::vector<double> heights;
    // Every seventh row, row 0 included, has no height, so the search also meets rows that share a
    // y.
    for (int i = 0; i < 200; ++i) heights.push_back(i % 7 == 0 ? 0 : (i % 5 == 0 ? 36 : 12));
    const RowGeometry geometry = RowGeometry::fromHeights(heights, 12, 6);
    // Steps of 1.5 divide both 12 and 36, so each row top is hit exactly, where an off-by-one
    // would show.
    for (double y = 6; y < geometry.y(200); y += 1.5) {
        std::int64_t expected = 0;
        // Later rows overwrite earlier ones, so the last row at a shared y wins here too.
        for (std::int64_t r = 0; r < 200; ++r)
            if (geometry.y(r) <= y) expected = r;
        SCOPED_TRACE(y);
        EXPECT_EQ(geometry.row(y), expected);
    }
}

}  // namespace
}  // namespace brindleaf
