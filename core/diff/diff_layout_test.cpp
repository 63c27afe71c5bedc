/*
 * Feeds hand-written block lists to the layout and checks the row count, the tables of both sides,
 * the regions and the lookups that come out. One mixed list carries most of the arithmetic, and
 * smaller ones cover empty input, equal blocks of uneven height and ranges past the line counts.
 * The description test builds its regions directly, since the text depends only on the difference
 * index and the block.
 */
#include "core/diff/diff_layout.h"

#include <gtest/gtest.h>

namespace brindleaf {
namespace {

using K = DiffBlockKind;

TEST(DiffLayoutTest, EmptyAndIdentical) {
    DiffLayout empty{LineDiffResult()};
    EXPECT_EQ(empty.rowCount(), 0);
    EXPECT_TRUE(empty.regions().empty());
    EXPECT_EQ(empty.firstRegionIndex(0), 0u);
    EXPECT_EQ(empty.region(0), nullptr);
    EXPECT_EQ(empty.left().line(0), std::nullopt);
    EXPECT_EQ(empty.right().row(0), std::nullopt);

    DiffLayout same{LineDiffResult({{K::equal, {0, 4}, {0, 4}}}, 4, 4, false)};
    EXPECT_EQ(same.rowCount(), 4);
    EXPECT_TRUE(same.left().spacersBefore.empty());
    // Without spacers a line's row equals its index, so the two tables hold the same numbers.
    EXPECT_EQ(same.left().rowForLine, same.left().lineForRow);
    EXPECT_EQ(same.right().rowForLine, (std::vector<std::int32_t>{0, 1, 2, 3}));
}

TEST(DiffLayoutTest, SpacersRegionsAndLookups) {
    // 5 equal lines, 3 inserted, 1 equal, a change of 2 against 5, 1 equal, a deletion at the end.
    const LineDiffResult diff({{K::equal, {0, 5}, {0, 5}},
                               {K::inserted, {5, 5}, {5, 8}},
                               {K::equal, {5, 6}, {8, 9}},
                               {K::changed, {6, 8}, {9, 14}},
                               {K::equal, {8, 9}, {14, 15}},
                               {K::deleted, {9, 10}, {15, 15}}},
                              10, 15, false);
    // The grid becomes rows 0 to 4 equal, 5 to 7 inserted, 8 equal, 9 to 13 changed, 14 equal and
    // 15 deleted. The expectations below are read off these rows.
    const DiffLayout layout(diff);
    // Each addend is the height of one block, the larger of its two sides, so the change of 2
    // against 5 counts as 5.
    EXPECT_EQ(layout.rowCount(), 5 + 3 + 1 + 5 + 1 + 1);
    ASSERT_EQ(layout.regions().size(), 3u);
    EXPECT_EQ(layout.regions()[0].rows, (IndexRange{5, 8}));
    EXPECT_EQ(layout.regions()[2].differenceIndex, 2);
    EXPECT_EQ(layout.left().spacersBefore, (std::map<std::int32_t, std::int32_t>{{5, 3}, {8, 3}}));
    // Key 15 equals the right line count: the spacer for the final deletion comes after the last
    // line.
    EXPECT_EQ(layout.right().spacersBefore, (std::map<std::int32_t, std::int32_t>{{15, 1}}));
    for (std::int64_t row : {5, 6, 7}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(layout.left().line(row), std::nullopt);
        // The right side has no spacer before row 15, so up to there line and row agree.
        EXPECT_EQ(layout.right().line(row), row);
    }
    const DiffLayout::Region& changed = layout.regions()[1];
    EXPECT_EQ(changed.rows, (IndexRange{9, 14}));
    EXPECT_EQ(changed.lineRows(PaneSide::left), (IndexRange{9, 11}));
    EXPECT_EQ(changed.lineRows(PaneSide::right), (IndexRange{9, 14}));
    // An insertion has no left lines, which gives an empty range at the region's first row.
    EXPECT_EQ(layout.regions()[0].lineRows(PaneSide::left), (IndexRange{5, 5}));
    EXPECT_EQ(layout.left().row(6), 9);
    // Valid left lines are 0 to 9, so 10 is the first index past the end.
    EXPECT_EQ(layout.left().row(10), std::nullopt);
    EXPECT_EQ(layout.left().row(-1), std::nullopt);
    // The two left lines of the change fill rows 9 and 10, making row 11 a spacer.
    EXPECT_EQ(layout.left().line(11), std::nullopt);

    struct Lookup {
        std::int64_t row;
        std::size_t first;
        // Compared by address, so a match proves that the lookup returns the layout's own element
        // and not an equal copy.
        const DiffLayout::Region* region;
    };
    // Rows 0 and 8 lie outside the regions: there the index names the next region while the
    // pointer is null. Row 16 is past the grid, so the index equals the number of regions.
    const std::vector<Lookup> lookups = {
        {-1, 0, nullptr},
        {0, 0, nullptr},
        {5, 0, &layout.regions()[0]},
        {7, 0, &layout.regions()[0]},
        {8, 1, nullptr},
        {13, 1, &layout.regions()[1]},
        {15, 2, &layout.regions()[2]},
        {16, 3, nullptr},
    };
    for (const Lookup& l : lookups) {
        EXPECT_EQ(layout.firstRegionIndex(l.row), l.first) << l.row;
        EXPECT_EQ(layout.region(l.row), l.region) << l.row;
    }
}

TEST(DiffLayoutTest, UnevenEqualBlocksGetSpacersButNoRegion) {
    // The second block is equal yet has one left line against none on the right. Spacers follow
    // from the heights alone, regions from the kind.
    const DiffLayout layout(LineDiffResult({{K::equal, {0, 1}, {0, 1}}, {K::equal, {1, 2}, {1, 1}}}, 2, 1, false));
    EXPECT_EQ(layout.rowCount(), 2);
    EXPECT_TRUE(layout.regions().empty());
    EXPECT_EQ(layout.right().spacersBefore, (std::map<std::int32_t, std::int32_t>{{1, 1}}));
}

TEST(DiffLayoutTest, MalformedResultsDoNotCrash) {
    // Blocks that reach past the line counts (a stale result) lay out the missing lines as spacers.
    const DiffLayout layout(LineDiffResult({{K::changed, {0, 3}, {2, 6}}}, 1, 2, false));
    // The left range has three lines and the right has four, so the height is 4 whatever the line
    // counts say.
    EXPECT_EQ(layout.rowCount(), 4);
    EXPECT_EQ(layout.left().row(0), 0);
    EXPECT_EQ(layout.left().line(1), std::nullopt);
    EXPECT_EQ(layout.right().line(0), std::nullopt);
    // One real line, two lines past the count and one spacer make up the four entries.
    EXPECT_EQ(layout.left().lineForRow.size(), 4u);
}

TEST(DiffLayoutTest, RegionDescriptions) {
    struct Case {
        DiffLayout::Region region;
        std::string description;
    };
    // The rows stay empty because the description does not read them.
    const Case cases[] = {
        {{.differenceIndex = 0, .block = {K::inserted, {3, 3}, {3, 4}}, .rows = {}},
         "Difference 1: added on the right, line 4"},
        {{.differenceIndex = 1, .block = {K::deleted, {3, 6}, {4, 4}}, .rows = {}},
         "Difference 2: only on the left, lines 4 to 6"},
        {{.differenceIndex = 2, .block = {K::changed, {1, 2}, {1, 3}}, .rows = {}},
         "Difference 3: changed, left line 2, right lines 2 to 3"},
        {{.differenceIndex = 3, .block = {K::equal, {0, 1}, {0, 1}}, .rows = {}}, "Difference 4: unchanged"},
    };
    for (const Case& test : cases) EXPECT_EQ(test.region.description(), test.description);
}

}  // namespace
}  // namespace brindleaf
