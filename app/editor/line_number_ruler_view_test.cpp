/*
 * Checks the ruler in two ways: by the label it answers for a row, and by the pixels it draws into
 * an image. The fixture owns a controller with a shown container, compare loads both panes and
 * shows their layout, and the tests then read labels or render one side's ruler. Expected pixel
 * places come from the controller's row geometry, so fonts and line heights aren't fixed in the
 * tests. The cases cover spacers, folds, wrapped lines, text typed after a comparison, width
 * changes and a ruler without a pane.
 */
#include "app/editor/line_number_ruler_view.h"

#include <QImage>
#include <QScrollBar>

#include "app/editor/editor_pane.h"
#include "app/editor/editor_test_support.h"
#include "app/ui/diff_palette.h"

namespace brindleaf {
namespace {

using DiffPalette::Colour;
using testing::EditorTest;

// Compares each colour channel by itself and ignores alpha; the default tolerance lets a channel
// differ by up to 2.
bool near(QColor a, QColor b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Each line ends in a line break, the last one too, so text appended afterwards starts a line of
// its own.
std::u16string numberedLines(int count) {
    std::u16string text;
    for (int i = 1; i <= count; ++i) {
        for (char c : "line " + std::to_string(i)) text.push_back(static_cast<char16_t>(c));
        text.push_back(u'\n');
    }
    return text;
}

TEST(LineNumberRulerViewThickness, FollowsTheDigitsOfTheLineCount) {
    struct Case {
        std::int64_t lines;
        int thickness;
    };
    // Up to 99 lines the width is that of two digits: 2 * 7 * 0.85 + 18 = 29.9, so 30. The steps
    // come at 100 and 1000, where 35.85 and 41.8 round up to 36 and 42.
    for (const Case& c : {Case{0, 30}, Case{1, 30}, Case{9, 30}, Case{99, 30}, Case{100, 36}, Case{999, 36},
                          Case{1000, 42}, Case{9999, 42}}) {
        SCOPED_TRACE(c.lines);
        EXPECT_EQ(LineNumberRulerView::thickness(c.lines, 7), c.thickness);
    }
}

class LineNumberRulerViewTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        m_controller = std::make_unique<CompareEditorController>();
        m_controller->containerView()->resize(900, 500);
        m_controller->containerView()->show();
    }

    void compare(const std::u16string& left, const std::u16string& right) {
        // Both documents go in before the layout made from the same two strings is shown, so that
        // its row maps fit the lines the panes hold.
        m_controller->setDocument(PaneDocument::makeText(left), PaneSide::left);
        m_controller->setDocument(PaneDocument::makeText(right), PaneSide::right);
        m_controller->showComparison(testing::compareLayout(left, right), {}, {}, std::nullopt);
    }

    LineNumberRulerView& ruler(PaneSide side) { return *m_controller->pane(side).ruler(); }

    std::vector<std::optional<QString>> labels(PaneSide side, std::int64_t rows) {
        std::vector<std::optional<QString>> result;
        for (std::int64_t row = 0; row < rows; ++row) result.push_back(ruler(side).label(row));
        return result;
    }

    QImage render(PaneSide side) {
        QImage image(ruler(side).size(), QImage::Format_ARGB32);
        ruler(side).render(&image);
        return image;
    }

    // Whether the number area of the ruler (left of the change bar) has ink between y0 and y1.
    static bool hasInk(const QImage& image, double y0, double y1, QColor background) {
        // The last 6 pixel columns are left out: the bar begins 4 pixels from the right edge and
        // the separator lies on the edge itself, and neither should count as a number.
        for (int y = static_cast<int>(y0); y < static_cast<int>(y1) && y < image.height(); ++y)
            for (int x = 0; x < image.width() - 6; ++x)
                if (!near(image.pixelColor(x, y), background)) return true;
        return false;
    }

    std::unique_ptr<CompareEditorController> m_controller;
};

TEST_F(LineNumberRulerViewTest, SpacerRowsAreBlankAndChangedLinesCarryABar) {
    // Three left lines changed against one right line: rows 1..3 hold the change.
    compare(u"same\nold a\nold b\nold c\nend\n", u"same\nnew\nend\n");
    using Labels = std::vector<std::optional<QString>>;
    EXPECT_EQ(labels(PaneSide::left, 6), (Labels{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                                 QStringLiteral("4"), QStringLiteral("5"), std::nullopt}));
    // Rows 2 and 3 are spacers beside "old b" and "old c", so "end" in row 4 is the third line on
    // the right. Row 5 lies past the last line on both sides.
    EXPECT_EQ(labels(PaneSide::right, 6), (Labels{QStringLiteral("1"), QStringLiteral("2"), std::nullopt, std::nullopt,
                                                  QStringLiteral("3"), std::nullopt}));

    const RowGeometry& geometry = m_controller->geometry();
    const auto middle = [&](std::int64_t row) { return static_cast<int>(geometry.y(row) + geometry.height(row) / 2); };
    const QColor accent = DiffPalette::color(Colour::changedAccent, ruler(PaneSide::left));
    const QColor background = DiffPalette::color(Colour::gutterBackground, ruler(PaneSide::left));
    const QImage left = render(PaneSide::left);
    const QImage right = render(PaneSide::right);
    // The bar covers the pixels from width - 4 up to width - 1, so this column lies inside it.
    const int bar = left.width() - 3;
    for (std::int64_t row : {1, 2, 3}) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(near(left.pixelColor(bar, middle(row)), accent));
        EXPECT_TRUE(near(right.pixelColor(bar, middle(row)), row == 1 ? accent : background));
        EXPECT_EQ(hasInk(right, geometry.y(row), geometry.y(row + 1), background), row == 1);
        EXPECT_TRUE(hasInk(left, geometry.y(row), geometry.y(row + 1), background));
    }
    EXPECT_TRUE(near(left.pixelColor(bar, middle(0)), background));
}

TEST_F(LineNumberRulerViewTest, FoldsShowAnEllipsisAndHiddenRowsNothing) {
    const std::u16string left = numberedLines(20);
    std::u16string right = left;
    right.insert(right.find(u"line 20"), u"added\n");
    compare(left, right);
    m_controller->setShowsOnlyDifferences(true);
    ASSERT_EQ(m_controller->folds().size(), 1u);
    const Fold& fold = m_controller->folds().front();
    EXPECT_EQ(ruler(PaneSide::left).label(fold.rows.lowerBound), QStringLiteral("\u22EF"));
    EXPECT_EQ(ruler(PaneSide::left).label(fold.rows.lowerBound + 1), std::nullopt);
    // The first row after the fold shows the next left line; upperBound is that line's index from
    // zero, hence the 1 added for its number.
    EXPECT_EQ(ruler(PaneSide::left).label(fold.rows.upperBound), QString::number(fold.leftLines.upperBound + 1));

    const RowGeometry& geometry = m_controller->geometry();
    const QColor background = DiffPalette::color(Colour::gutterBackground, ruler(PaneSide::left));
    const QImage image = render(PaneSide::left);
    EXPECT_TRUE(hasInk(image, geometry.y(fold.rows.lowerBound), geometry.y(fold.rows.lowerBound + 1), background));
}

TEST_F(LineNumberRulerViewTest, AWrappedLineIsNumberedOnItsFirstFragmentOnly) {
    // Sixty words of five units make 300 characters, enough to wrap into the three or more
    // fragments asserted below.
    std::u16string longLine;
    for (int i = 0; i < 60; ++i) longLine += u"word ";
    const std::u16string text = u"short\n" + longLine + u"\nafter\n";
    compare(text, text);
    m_controller->setWrapsLines(true);
    const RowGeometry& geometry = m_controller->geometry();
    const double lineHeight = m_controller->metrics().lineHeight;
    ASSERT_GE(geometry.height(1), 3 * lineHeight);
    const QColor background = DiffPalette::color(Colour::gutterBackground, ruler(PaneSide::left));
    const QImage image = render(PaneSide::left);
    EXPECT_TRUE(hasInk(image, geometry.y(1), geometry.y(1) + lineHeight, background));
    EXPECT_FALSE(hasInk(image, geometry.y(1) + lineHeight, geometry.y(2), background));
    EXPECT_TRUE(hasInk(image, geometry.y(2), geometry.y(2) + lineHeight, background));
    EXPECT_EQ(ruler(PaneSide::left).label(2), QStringLiteral("3"));
}

TEST_F(LineNumberRulerViewTest, RowsPastTheLayoutContinueFromItsLineCount) {
    compare(u"a\nb\n", u"a\nb\n");
    // Lines typed after the comparison are numbered on.
    EditorPane& pane = m_controller->leftPane();
    // No new comparison is shown after this edit, so the side map still describes the two old
    // lines and the new ones lie past its rows.
    pane.textView()->replaceAsUser(pane.paneText().size(), 0, u"c\nd\n");
    const auto& map = *pane.sideMap();
    const auto mapped = static_cast<std::int64_t>(map.lineForRow.size());
    EXPECT_EQ(ruler(PaneSide::left).label(mapped), QString::number(map.lineCount + 1));
    EXPECT_EQ(ruler(PaneSide::left).label(mapped + 1), QString::number(map.lineCount + 2));
    // Two lines were typed, so the third row past the map has no line behind it.
    EXPECT_EQ(ruler(PaneSide::left).label(mapped + 2), std::nullopt);
}

TEST_F(LineNumberRulerViewTest, TheRulerWidensWithTheHundredthLineAndNarrowsAgain) {
    EditorPane& pane = m_controller->leftPane();
    const double width = m_controller->metrics().characterWidth;
    m_controller->setDocument(PaneDocument::makeText(numberedLines(99)), PaneSide::left);
    const int narrow = ruler(PaneSide::left).requiredThickness();
    EXPECT_EQ(narrow, LineNumberRulerView::thickness(99, width));
    EXPECT_EQ(pane.textView()->viewport()->x(), narrow);
    pane.textView()->replaceAsUser(pane.paneText().size(), 0, u"x\n");
    EXPECT_EQ(ruler(PaneSide::left).requiredThickness(), LineNumberRulerView::thickness(100, width));
    EXPECT_GT(ruler(PaneSide::left).requiredThickness(), narrow);
    EXPECT_EQ(pane.textView()->viewport()->x(), ruler(PaneSide::left).requiredThickness());
    pane.textView()->undo();
    EXPECT_EQ(ruler(PaneSide::left).requiredThickness(), narrow);
}

TEST_F(LineNumberRulerViewTest, WithoutAPaneOnlyTheBackgroundIsDrawn) {
    compare(u"a\nb\n", u"a\nc\n");
    // Without a pane, painting stops after the background fill, so the bar beside the changed line
    // and the separator are missing too.
    ruler(PaneSide::left).setPane(nullptr);
    const QImage image = render(PaneSide::left);
    const QColor background = DiffPalette::color(Colour::gutterBackground, ruler(PaneSide::left));
    // Every third pixel row is sampled, but across the full width, so a bar or separator would be
    // caught.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); ++x) ASSERT_TRUE(near(image.pixelColor(x, y), background)) << x << "," << y;
    EXPECT_EQ(ruler(PaneSide::left).label(0), std::nullopt);
}

}  // namespace
}  // namespace brindleaf
