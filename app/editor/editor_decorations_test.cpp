/*
 * Draws a pane into an image and checks its decorations by looking at pixels. Each test sets up a
 * comparison through the controller, takes positions from the pane's own text layout, renders the
 * viewport, and compares colours at those positions with the palette's colours blended over the
 * background. Search matches are checked plain, current, folded away and across a wrapped line;
 * whitespace markers are checked by where their ink falls. Since the positions are document
 * coordinates used directly as image pixels, the view must stay unscrolled.
 */
#include <QImage>
#include <QScrollBar>
#include <QTextLayout>

#include "app/editor/editor_pane.h"
#include "app/editor/editor_test_support.h"
#include "app/editor/pane_text_layout.h"
#include "app/ui/diff_palette.h"

namespace brindleaf {
namespace {

using DiffPalette::Colour;
using testing::EditorTest;

// Compares each channel on its own, with the tolerance included, to absorb rounding in blending;
// 100 and 103 match by default, 100 and 104 do not. Alpha is ignored.
bool near(QColor a, QColor b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The opaque colour seen when a translucent one is painted on a background: black at half alpha
// over white gives a middle grey. The decoration colours may be translucent, so they cannot be
// compared with pixels directly.
QColor over(QColor top, QColor bottom) {
    const double alpha = top.alphaF();
    return QColor::fromRgbF(top.redF() * alpha + bottom.redF() * (1 - alpha),
                            top.greenF() * alpha + bottom.greenF() * (1 - alpha),
                            top.blueF() * alpha + bottom.blueF() * (1 - alpha));
}

class EditorDecorationsTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        m_controller = std::make_unique<CompareEditorController>();
        m_controller->containerView()->resize(900, 500);
        m_controller->containerView()->show();
    }

    EditorPane& pane() { return m_controller->leftPane(); }

    void compare(const std::u16string& left, const std::u16string& right) {
        m_controller->setDocument(PaneDocument::makeText(left), PaneSide::left);
        m_controller->setDocument(PaneDocument::makeText(right), PaneSide::right);
        m_controller->showComparison(testing::compareLayout(left, right), {}, {}, std::nullopt);
    }

    // The left pane's viewport as drawn now, in document coordinates (not scrolled here).
    QImage render() {
        QWidget* viewport = pane().textView()->viewport();
        // One image pixel per logical pixel, whatever the screen's scale, so layout coordinates
        // can be used as pixel positions.
        QImage image(viewport->size(), QImage::Format_ARGB32);
        viewport->render(&image);
        return image;
    }

    // Where character `column` of line `line` starts, and its fragment's top.
    QPointF characterAt(int line, int column) {
        // Adds the column to the line's start to get an offset in the whole text, which is what
        // the layout expects.
        return pane().textLayout()->cursorRect(pane().paneText().lineStart(line) + column).topLeft();
    }

    QColor base() { return pane().textView()->palette().color(QPalette::Base); }
    QColor palette(Colour colour) { return DiffPalette::color(colour, *pane().textView()); }

    // The ink pixels (differing from the background) of `image` inside `area`.
    std::vector<QPoint> ink(const QImage& image, const QRectF& area) {
        std::vector<QPoint> found;
        for (int y = static_cast<int>(area.top()); y < static_cast<int>(area.bottom()); ++y)
            for (int x = static_cast<int>(area.left()); x < static_cast<int>(area.right()); ++x)
                if (!near(image.pixelColor(x, y), base(), 8)) found.emplace_back(x, y);
        return found;
    }

    std::unique_ptr<CompareEditorController> m_controller;
};

TEST_F(EditorDecorationsTest, SearchMatchesAreFilledAndTheCurrentOneStandsOut) {
    std::u16string text;
    for (int i = 0; i < 12; ++i) text += u"match here\n";
    // The extra line on the right makes the one difference; the twelve equal lines before it are
    // what can be folded later.
    compare(text, text + u"extra\n");
    // Lines 0 and 1 carry a match each; the second is current.
    m_controller->setSearchMatches({TextRange{0, 5}, TextRange{11, 16}, TextRange{55, 60}}, {},
                                   std::pair{PaneSide::left, TextRange{11, 16}});
    EXPECT_EQ(pane().currentSearchMatch(), (TextRange{11, 16}));
    EXPECT_FALSE(m_controller->rightPane().currentSearchMatch().has_value());
    QImage image = render();
    const auto probe = [&](int line) {
        // Above the glyphs, in the middle of the match.
        const QPointF at = characterAt(line, 2) + QPointF(0, 1.5);
        return image.pixelColor(at.toPoint());
    };
    EXPECT_TRUE(near(probe(0), over(palette(Colour::searchMatch), base())));
    EXPECT_TRUE(near(probe(1), over(palette(Colour::currentSearchMatch), base())));
    EXPECT_TRUE(near(probe(2), base()));
    EXPECT_TRUE(near(probe(5), over(palette(Colour::searchMatch), base())));

    // Folded away, the match on line 5 is not drawn (the fold marker stands there instead).
    m_controller->setShowsOnlyDifferences(true);
    ASSERT_EQ(m_controller->folds().size(), 1u);
    ASSERT_TRUE(m_controller->folds().front().leftLines.contains(5));
    image = render();
    const QColor match = over(palette(Colour::searchMatch), base());
    // Scans the strip where text would stand on each folded line, not just one point, so a
    // leftover piece of fill is found wherever it lies. The tolerance of 2 keeps other colours
    // from passing as the match colour.
    for (int line = 0; line < 12; ++line) {
        if (!m_controller->folds().front().leftLines.contains(line)) continue;
        const double top = pane().textLayout()->lineTop(line);
        for (int y = static_cast<int>(top); y < static_cast<int>(top + pane().textLayout()->lineSpan(line)); ++y)
            for (int x = 0; x < 80; ++x) ASSERT_FALSE(near(image.pixelColor(x, y), match, 2)) << line;
    }
}

TEST_F(EditorDecorationsTest, AMatchOverAWrappedLineIsDrawnOnEachFragment) {
    std::u16string line;
    // Two hundred characters, too wide for half of a 900 pixel window; the line count below
    // confirms that the text really wrapped.
    for (int i = 0; i < 40; ++i) line += u"word ";
    compare(line + u"\n", line + u"\n");
    m_controller->setWrapsLines(true);
    const QTextLayout* layout = pane().textLayout()->lineLayout(0);
    ASSERT_NE(layout, nullptr);
    ASSERT_GE(layout->lineCount(), 2);
    const QTextLine first = layout->lineAt(0);
    // The offset of the first character on the second row. The match runs from three before it to
    // three after it, so it needs a fill on both rows.
    const int boundary = first.textStart() + first.textLength();
    m_controller->setSearchMatches(
        {TextRange{static_cast<std::size_t>(boundary - 3), static_cast<std::size_t>(boundary + 3)}}, {}, std::nullopt);
    const QImage image = render();
    const QColor match = over(palette(Colour::searchMatch), base());
    // Probes two characters before the break and one after it. Two pixels to the right lands
    // inside the character's cell, and 1.5 down stays above the glyphs.
    EXPECT_TRUE(near(image.pixelColor((characterAt(0, boundary - 2) + QPointF(2, 1.5)).toPoint()), match));
    EXPECT_TRUE(near(image.pixelColor((characterAt(0, boundary + 1) + QPointF(2, 1.5)).toPoint()), match));
}

TEST_F(EditorDecorationsTest, WhitespaceMarkersSitAtTheirCharacters) {
    // Columns: a 0, tab 1, b 2, space 3, c 4, no-break space 5, d 6, line end 7. The cells below
    // use these numbers.
    const std::u16string text = u"a\tb c\u00A0d\nnext\n";
    compare(text, text);
    const double width = m_controller->metrics().characterWidth;
    const double lineHeight = m_controller->metrics().lineHeight;
    const auto cell = [&](int column, double cellWidth) {
        const QPointF at = characterAt(0, column);
        return QRectF(at.x(), at.y(), cellWidth, lineHeight);
    };
    // A tab's width depends on where it starts, so it is measured up to the next character instead
    // of taken from the metrics.
    const QRectF tab = cell(1, characterAt(0, 2).x() - characterAt(0, 1).x());
    const QRectF space = cell(3, width);
    const QRectF noBreak = cell(5, width);
    const QRectF lineEnd = cell(7, width * 2);
    const QImage plain = render();
    // Without markers these cells must be blank; otherwise ink found after switching them on would
    // prove nothing.
    for (const QRectF& area : {tab, space, noBreak, lineEnd}) EXPECT_TRUE(ink(plain, area).empty());

    m_controller->setShowsInvisibles(true);
    m_controller->setReadOnly(true, PaneSide::left);  // markers show on a read-only side too
    const QImage marked = render();
    for (const QRectF& area : {tab, space, noBreak, lineEnd}) EXPECT_FALSE(ink(marked, area).empty());
    // The arrow starts at the tab; the dot and the degree sign are centred in their cells.
    const auto inkTab = ink(marked, tab);
    ASSERT_FALSE(inkTab.empty());
    // The leftmost ink pixel, which is where the arrow begins.
    const int left =
        std::min_element(inkTab.begin(), inkTab.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); })->x();
    EXPECT_LE(left - tab.left(), 2);
    for (const QRectF& area : {space, noBreak}) {
        const auto points = ink(marked, area);
        ASSERT_FALSE(points.empty());
        double sum = 0;
        // Adds half a pixel because pixel x covers x to x + 1: ink at 10 and 11 averages 11.0, the
        // true middle. The mean is then compared with the cell's centre.
        for (QPoint p : points) sum += p.x() + 0.5;
        EXPECT_NEAR(sum / static_cast<double>(points.size()), area.center().x(), 1.5);
    }

    // An empty or binary side shows none.
    m_controller->setDocument(PaneDocument::makeEmpty(), PaneSide::left);
    // The setting is still on here, so the blank area comes from the empty document and not from
    // hidden markers.
    EXPECT_TRUE(ink(render(), QRectF(0, 0, 200, 60)).empty());
}

}  // namespace
}  // namespace brindleaf
