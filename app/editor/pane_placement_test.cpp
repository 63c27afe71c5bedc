/*
 * Checks the sparse spacing against a full list of the same values, then lays out generated texts
 * under several placements and compares line tops, spans, total height and hit lines with a
 * reference from the test support. Each case becomes a text and a placement. The layout gets its
 * style and wrap width before the placement, and its own fragment counts feed the reference, so
 * the tests check where wrapped lines stand, not where they break.
 */
#include "app/editor/pane_placement.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include <QTextOption>

#include "app/editor/editor_test_support.h"
#include "app/editor/pane_text_layout.h"
#include "app/text/pane_text.h"

namespace brindleaf {
namespace {

using testing::EditorTest;

TEST(LineSpacing, KeepsOnlyTheLinesWithSpaceAndReadsZeroElsewhere) {
    LineSpacing spacing(6);
    spacing.append(0, 0);
    spacing.append(2, 12.5);
    spacing.append(3, 0);
    spacing.append(5, 4);
    spacing.append(6, 9);  // beyond the lines: not kept
    EXPECT_EQ(spacing.size(), 6);
    EXPECT_EQ(spacing.entries(), (std::vector<LineSpacing::Entry>{{2, 12.5}, {5, 4}}));
    const std::vector<double> dense{0, 0, 12.5, 0, 0, 4};
    // Starts one line before the list and runs past its end, where the answer has to be 0 and not
    // a failure.
    for (std::int64_t line = -1; line <= 7; ++line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(spacing[line], line >= 0 && line < 6 ? dense[static_cast<std::size_t>(line)] : 0);
    }
    EXPECT_EQ(spacing, dense);
    // A list of another length, or with another space anywhere, is not the same spacing.
    EXPECT_FALSE(spacing == (std::vector<double>{0, 0, 12.5, 0, 0, 4, 0}));
    EXPECT_FALSE(spacing == (std::vector<double>{0, 0, 12.5, 0, 1, 4}));
    EXPECT_FALSE(spacing == (std::vector<double>{0, 0, 12.5, 0, 0, 3}));
    EXPECT_EQ(LineSpacing(3), (std::vector<double>{0, 0, 0}));
    // Neither has entries, so the line counts alone tell them apart.
    EXPECT_NE(LineSpacing(3), LineSpacing(4));
}

struct PlacementCase {
    const char* name;
    int lines;
    double topOffset;
    // Pairs of line and space, in increasing line order: `append` drops a line that comes after a
    // larger one.
    std::vector<std::pair<int, double>> spaces;
    // Runs of [first, end) lines folded: the first is the marker, the others hidden.
    std::vector<std::pair<int, int>> folds;
    bool wraps = false;
};

void PrintTo(const PlacementCase& given, std::ostream* out) {
    *out << given.name;
}

class PanePlacementLayoutTest : public EditorTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PanePlacementLayoutTest, LinesStandWhereTheirSpacingAndVisibilityPutThem) {
    const PlacementCase& given = GetParam();
    constexpr double h = 10;
    const QSizeF insets(4, 6);
    QString text;
    for (int line = 0; line < given.lines; ++line) {
        // The feed goes before each line but the first, so the text ends without an extra empty
        // line and has exactly `lines` lines.
        if (line > 0) text += QLatin1Char('\n');
        // Some lines long enough to wrap into several fragments.
        text += line % 5 == 2 ? QStringLiteral("wwwwwwwww ").repeated(9) : QString(3, QLatin1Char('a' + line % 26));
    }
    PaneText document;
    document.setText(SharedText(text.toStdU16String()));
    auto layout = std::make_unique<PaneTextLayout>(document);
    QTextOption option;
    option.setWrapMode(given.wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout->setStyle(QFont(), h, insets, option, 8);
    if (given.wraps) layout->setWrapWidth(120);

    PanePlacement placement;
    placement.topOffset = given.topOffset;
    // The line count has to be set before the spaces go in, because `append` ignores lines at or
    // beyond it.
    placement.spacingBefore = LineSpacing(given.lines);
    for (const auto& [line, space] : given.spaces) placement.spacingBefore.append(line, space);
    // Without folds the visibility list stays empty, which also covers the rule that lines beyond
    // the list are visible.
    if (!given.folds.empty()) {
        placement.visibility.assign(static_cast<std::size_t>(given.lines), LineVisibility::visible);
        for (const auto& [first, end] : given.folds)
            for (int line = first; line < end; ++line)
                placement.visibility[static_cast<std::size_t>(line)] =
                    line == first ? LineVisibility::foldMarker : LineVisibility::hidden;
    }
    layout->setPlacement(placement);

    const std::vector<std::int32_t> fragments = layout->fragmentCounts();
    if (given.wraps) {
        // Guards the case itself: if no line broke into several fragments, the wrapped placement
        // would test nothing more than the plain one.
        EXPECT_GT(*std::max_element(fragments.begin(), fragments.end()), 1);
    }
    const testing::PlacementReference expected =
        testing::placementReference(placement, given.lines, h, insets, fragments);
    for (int line = 0; line < given.lines; ++line) {
        SCOPED_TRACE(line);
        EXPECT_DOUBLE_EQ(layout->lineTop(line), expected.lineTop(line));
        EXPECT_DOUBLE_EQ(layout->lineSpan(line), expected.spans[static_cast<std::size_t>(line)]);
    }
    EXPECT_DOUBLE_EQ(layout->naturalHeight(), expected.regionTops.back() + insets.height());

    std::vector<double> probes{-50, 0, expected.regionTops.back() + 100};
    // Runs one past the last line, so the end of the last region is probed too. The quarter steps
    // on both sides of an edge show which line owns it.
    for (int line = 0; line <= given.lines; ++line) {
        const double top = expected.regionTops[static_cast<std::size_t>(line)];
        for (double offset : {-0.25, 0.0, 0.25, h / 2, h - 0.25}) probes.push_back(top + offset);
    }
    for (double y : probes) {
        SCOPED_TRACE(y);
        EXPECT_EQ(layout->lineAt(y), expected.lineAt(y));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Placements, PanePlacementLayoutTest,
    ::testing::Values(
        PlacementCase{.name = "Plain", .lines = 12, .topOffset = 0, .spaces = {}, .folds = {}},
        PlacementCase{.name = "SpacedLines",
                      .lines = 40,
                      .topOffset = 30,
                      .spaces = {{1, 20}, {7, 10}, {8, 5.5}, {39, 40}},
                      .folds = {}},
        PlacementCase{.name = "SpaceOnTheFirstLineIsNotUsed",
                      .lines = 6,
                      .topOffset = 0,
                      .spaces = {{0, 50}, {3, 7}},
                      .folds = {}},
        PlacementCase{.name = "FoldsAndSpacing",
                      .lines = 60,
                      .topOffset = 10,
                      .spaces = {{4, 20}, {12, 30}, {30, 10}, {31, 10}, {58, 20}},
                      .folds = {{0, 5}, {10, 20}, {40, 60}}},
        PlacementCase{
            .name = "FoldedHead", .lines = 20, .topOffset = 0, .spaces = {{2, 20}, {9, 10}}, .folds = {{0, 8}}},
        PlacementCase{.name = "WrappedLinesAndSpacing",
                      .lines = 30,
                      .topOffset = 20,
                      .spaces = {{3, 10}, {4, 10}, {17, 30}},
                      .folds = {{20, 26}},
                      .wraps = true}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brindleaf
