/*
 * Checks the steps that turn a diff layout into aligned panes, on small layouts built by hand. The
 * later tests chain the steps in the order they depend on one another: folds give the row
 * visibility, the visibility and any fragment counts give one geometry for both sides, and that
 * geometry gives each side its own placement. Expected positions follow from a line height of 10
 * and a top of 6, so they can be checked by adding up rows.
 */
#include "app/editor/row_alignment.h"

#include <gtest/gtest.h>

namespace brindleaf {
namespace {

// Ranges are half-open, and a side whose two ends are equal has no lines in the block, so its rows
// there are spacers.
DiffBlock block(DiffBlockKind kind, std::int64_t l0, std::int64_t l1, std::int64_t r0, std::int64_t r1) {
    return DiffBlock{.kind = kind, .left = {l0, l1}, .right = {r0, r1}};
}

// A layout of `rows` equal rows with one changed block of `changed` lines at `at`.
DiffLayout oneDifference(std::int64_t rows, std::int64_t at, std::int64_t changed) {
    std::vector<DiffBlock> blocks;
    // An equal block is added only where it has rows, so a difference at row 0 or at the end
    // leaves no empty block. For 30, 10 and 2 the blocks are 0..<10, 10..<12 and 12..<30.
    if (at > 0) blocks.push_back(block(DiffBlockKind::equal, 0, at, 0, at));
    blocks.push_back(block(DiffBlockKind::changed, at, at + changed, at, at + changed));
    if (at + changed < rows) blocks.push_back(block(DiffBlockKind::equal, at + changed, rows, at + changed, rows));
    return DiffLayout(LineDiffResult(blocks, rows, rows, /*isApproximate=*/false));
}

std::vector<IndexRange> foldRows(const std::vector<Fold>& folds) {
    std::vector<IndexRange> rows;
    for (const auto& fold : folds) rows.push_back(fold.rows);
    return rows;
}

TEST(RowAlignment, FoldsKeepTheContextAroundEveryDifference) {
    struct Case {
        const char* name;
        DiffLayout layout;
        std::int64_t context;
        std::vector<IndexRange> folded;
    };
    // With context 3, changed rows 10..<12 keep 7..<15, which leaves 0..<7 and 15..<30 to fold. A
    // change at row 5 keeps 2..<9, and the 2 rows before that are under the minimum of 3.
    // Identical texts have no difference to keep context around, so there the minimum alone
    // decides.
    const Case cases[] = {
        {"context 3 around rows 10..<12 of 30", oneDifference(30, 10, 2), 3, {{0, 7}, {15, 30}}},
        {"a leading run of 2 stays", oneDifference(30, 5, 1), 3, {{9, 30}}},
        {"context 0 keeps only the difference", oneDifference(30, 10, 2), 0, {{0, 10}, {12, 30}}},
        {"a negative context acts as 0", oneDifference(30, 10, 2), -4, {{0, 10}, {12, 30}}},
        {"identical texts fold whole", RowAlignment::lineByLineLayout(5, 5), 3, {{0, 5}}},
        {"two identical rows stay", RowAlignment::lineByLineLayout(2, 2), 3, {}},
        {"exactly three rows fold", RowAlignment::lineByLineLayout(3, 3), 3, {{0, 3}}},
        {"a context covering everything", oneDifference(10, 4, 1), 10, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(foldRows(RowAlignment::computeFolds(c.layout, c.context, {})), c.folded);
    }
}

TEST(RowAlignment, FoldLinesSkipSpacersAndOpenedFoldsStayOpen) {
    // Left has 8 lines the right lacks, then 5 shared lines.
    const DiffLayout layout(
        LineDiffResult({block(DiffBlockKind::equal, 0, 5, 0, 5), block(DiffBlockKind::deleted, 5, 13, 5, 5),
                        block(DiffBlockKind::equal, 13, 18, 5, 10)},
                       18, 10, /*isApproximate=*/false));
    // With context 0 only the deletion's rows stay; the runs around it fold with their own lines.
    auto folds = RowAlignment::computeFolds(layout, 0, {});
    ASSERT_EQ(folds.size(), 2u);
    EXPECT_EQ(folds[0], (Fold{.rows = {0, 5}, .leftLines = {0, 5}, .rightLines = {0, 5}}));
    EXPECT_EQ(folds[1], (Fold{.rows = {13, 18}, .leftLines = {13, 18}, .rightLines = {5, 10}}));

    const DiffLayout leftOnly(
        LineDiffResult({block(DiffBlockKind::deleted, 0, 6, 0, 0), block(DiffBlockKind::equal, 6, 12, 0, 6)}, 12, 6,
                       /*isApproximate=*/false));
    // A run of only spacer rows on the right has no right lines.
    const DiffLayout noRight = RowAlignment::lineByLineLayout(6, 0);
    // All 6 rows form one equal block, so the whole run folds despite the context of 3.
    folds = RowAlignment::computeFolds(noRight, 3, {});
    ASSERT_EQ(folds.size(), 1u);
    EXPECT_EQ(folds[0].rightLines, (IndexRange{0, 0}));
    EXPECT_EQ(folds[0].key(), (Fold::Key{.left = 0, .right = 0}));

    // A fold is opened by its key, not by its position in the list, so the same call with this key
    // in the set gives no fold.
    const std::unordered_set<Fold::Key> opened = {folds[0].key()};
    EXPECT_TRUE(RowAlignment::computeFolds(noRight, 3, opened).empty());
    EXPECT_EQ(RowAlignment::computeFolds(leftOnly, 0, {}).size(), 1u);
}

TEST(RowAlignment, VisibilityMarksTheFirstRowOfEachFold) {
    const std::vector<Fold> folds = {Fold{.rows = {1, 4}, .leftLines = {}, .rightLines = {}},
                                     Fold{.rows = {6, 9}, .leftLines = {}, .rightLines = {}}};
    using V = LineVisibility;
    EXPECT_EQ(RowAlignment::rowVisibility(10, folds),
              (std::vector<V>{V::visible, V::foldMarker, V::hidden, V::hidden, V::visible, V::visible, V::foldMarker,
                              V::hidden, V::hidden, V::visible}));
    const DiffLayout layout = RowAlignment::lineByLineLayout(3, 3);
    EXPECT_TRUE(RowAlignment::lineVisibility(layout.left(), RowAlignment::rowVisibility(3, {}), false).empty());
}

TEST(RowAlignment, SpacerRowsBecomeSpaceAboveTheNextLineOfTheSide) {
    // Rows: 0 equal, 1-2 inserted on the right (left spacers), 3 equal, 4 deleted on the left.
    const DiffLayout layout(
        LineDiffResult({block(DiffBlockKind::inserted, 0, 0, 0, 2), block(DiffBlockKind::equal, 0, 2, 2, 4),
                        block(DiffBlockKind::deleted, 2, 3, 4, 4)},
                       3, 4, /*isApproximate=*/false));
    const double h = 10;
    const double t = 6;
    const auto rows = RowAlignment::rowVisibility(layout.rowCount(), {});
    const RowGeometry geometry = RowAlignment::geometry(layout, rows, false, false, {}, h, t);
    // Two inserted, two equal and one deleted row make 5. Equality also requires the offsets to be
    // absent, as every row is one line tall.
    EXPECT_EQ(geometry, RowGeometry::uniform(h, t, 5));

    const PanePlacement left = RowAlignment::placement(layout.left(), geometry, rows, {}, std::nullopt, h, t);
    EXPECT_DOUBLE_EQ(left.topOffset, 20);  // two spacer rows before the left's first line
    EXPECT_EQ(left.spacingBefore, (std::vector<double>{0, 0, 0}));
    const PanePlacement right = RowAlignment::placement(layout.right(), geometry, rows, {}, std::nullopt, h, t);
    EXPECT_DOUBLE_EQ(right.topOffset, 0);
    // The right's spacer row after its last line gives no space at all.
    EXPECT_EQ(right.spacingBefore, (std::vector<double>{0, 0, 0, 0}));

    // A spacer run in the middle: left lines 0..<3, right lines 0..<1 then 2 inserted then 1..<3.
    const DiffLayout middle(
        LineDiffResult({block(DiffBlockKind::equal, 0, 1, 0, 1), block(DiffBlockKind::inserted, 1, 1, 1, 3),
                        block(DiffBlockKind::equal, 1, 3, 3, 5)},
                       3, 5, /*isApproximate=*/false));
    const auto middleRows = RowAlignment::rowVisibility(middle.rowCount(), {});
    const RowGeometry uniform = RowAlignment::geometry(middle, middleRows, false, false, {}, h, t);
    const PanePlacement spaced = RowAlignment::placement(middle.left(), uniform, middleRows, {}, std::nullopt, h, t);
    EXPECT_DOUBLE_EQ(spaced.topOffset, 0);
    EXPECT_EQ(spaced.spacingBefore, (std::vector<double>{0, 20, 0}));
}

TEST(RowAlignment, WrappedLinesMakeTheirRowTallOnBothSides) {
    // Left 10 lines, right 4: line-by-line rows; left line 2 wraps into 3 fragments.
    const DiffLayout layout = RowAlignment::lineByLineLayout(10, 4);
    EXPECT_EQ(layout.rowCount(), 10);
    for (std::int64_t row = 4; row < 10; ++row) EXPECT_FALSE(layout.right().line(row).has_value());
    RowAlignment::FragmentCounts fragments;
    fragments[0] = std::vector<std::int32_t>{1, 1, 3, 1, 1, 1, 1, 1, 1, 1};
    fragments[1] = std::vector<std::int32_t>{1, 1, 1, 1};
    const auto rows = RowAlignment::rowVisibility(10, {});
    const RowGeometry geometry = RowAlignment::geometry(layout, rows, false, true, fragments, 10, 6);
    // A row is as tall as its side with more fragments: 3 on the left against 1 on the right gives
    // 3 * 10.
    EXPECT_DOUBLE_EQ(geometry.height(2), 30);
    EXPECT_DOUBLE_EQ(geometry.y(3), 6 + 50);
    const PanePlacement right = RowAlignment::placement(layout.right(), geometry, rows, {}, fragments[1], 10, 6);
    // The right's line 3 follows its short line 2 after the wrapped row's extra height.
    EXPECT_EQ(right.spacingBefore, (std::vector<double>{0, 0, 0, 20}));
    const PanePlacement left = RowAlignment::placement(layout.left(), geometry, rows, {}, fragments[0], 10, 6);
    // The wrapped line fills its row itself, so the left needs no space anywhere.
    EXPECT_EQ(left.spacingBefore, std::vector<double>(10, 0));
}

TEST(RowAlignment, FoldedRowsTakeNoSpaceAndMarkersOneLine) {
    const DiffLayout layout = oneDifference(30, 10, 2);
    const auto folds = RowAlignment::computeFolds(layout, 3, {});
    const auto rows = RowAlignment::rowVisibility(layout.rowCount(), folds);
    // The folds are rows 0..<7 and 15..<30; each is 10 tall in total, with the 8 rows between them
    // at full height.
    const RowGeometry geometry = RowAlignment::geometry(layout, rows, true, false, {}, 10, 6);
    EXPECT_DOUBLE_EQ(geometry.y(0), 6);
    EXPECT_DOUBLE_EQ(geometry.y(7), 16);  // marker row 0, then rows 1..<7 hidden
    EXPECT_DOUBLE_EQ(geometry.y(15), 16 + 80);
    EXPECT_DOUBLE_EQ(geometry.y(30), 16 + 80 + 10);
    // Rows 1 to 7 all start at y 16, and the lookup passes the hidden ones to give the visible row
    // 7.
    EXPECT_EQ(geometry.row(16), 7);
    const auto lines = RowAlignment::lineVisibility(layout.left(), rows, true);
    const PanePlacement left = RowAlignment::placement(layout.left(), geometry, rows, lines, std::nullopt, 10, 6);
    // Hidden rows have no height, so a jump over them must not turn into space above the next
    // visible line.
    for (std::int64_t line = 1; line < 30; ++line) {
        SCOPED_TRACE(line);
        EXPECT_DOUBLE_EQ(left.spacingBefore[line], 0);
    }
    // Rows and left lines have the same numbers in this layout, so the lines take over the
    // visibility of their rows.
    EXPECT_EQ(left.visibility[0], LineVisibility::foldMarker);
    EXPECT_EQ(left.visibility[6], LineVisibility::hidden);
    EXPECT_EQ(left.visibility[7], LineVisibility::visible);
}

}  // namespace
}  // namespace brindleaf
