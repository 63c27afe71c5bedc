/*
 * Renders the two-pane editor into images and checks their colours pixel by pixel, and limits how
 * much may be drawn by counting it. The fixture shows a small comparison in a controller and keeps
 * one picture of it; tests turn rows, gutter bands and overview marks into points of that picture
 * and compare them with the palette. The palette's own tests need no controller and paint
 * directly. Drawing cost is measured on a device that adds up path elements and produces no
 * pixels. The picture is a snapshot, so a test that changes the look must render again before
 * reading colours.
 */
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include "app/editor/diff_gutter_view.h"
#include "app/editor/diff_overview_view.h"
#include "app/editor/editor_pane.h"
#include "app/editor/editor_test_support.h"
#include "app/editor/pane_text_layout.h"
#include "app/ui/diff_palette.h"
#include "core/diff/inline_differ.h"
#include "core/text/text_lines.h"

namespace brindleaf {
namespace {

using DiffPalette::Colour;
using testing::EditorTest;

// Compares red, green and blue separately and leaves alpha out. The tolerance is inclusive: with
// the default of 3, a red of 100 matches 103 but not 104.
bool near(QColor a, QColor b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Mixes each channel as top * alpha + bottom * (1 - alpha) and returns an opaque colour. A channel
// of 0.2 laid with alpha 0.85 over 1.0 comes to 0.17 + 0.15 = 0.32.
QColor over(QColor top, double alpha, QColor bottom) {
    return QColor::fromRgbF(top.redF() * alpha + bottom.redF() * (1 - alpha),
                            top.greenF() * alpha + bottom.greenF() * (1 - alpha),
                            top.blueF() * alpha + bottom.blueF() * (1 - alpha));
}

// A device that keeps count of the path elements, polygon points and lines drawn on it: what a
// repaint costs, without timing it.
class CountingEngine : public QPaintEngine {
public:
    // Claiming all features makes QPainter pass drawing on instead of emulating what the engine
    // lacks, so the count follows what the drawing code asked for.
    CountingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // The clip arrives here with the rest of the state and is ignored, so geometry outside the
    // clip counts too. Drawing code lowers the count only by not issuing that geometry.
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath& path) override { elements += path.elementCount(); }
    void drawPolygon(const QPointF*, int count, PolygonDrawMode) override { elements += count; }
    // A line counts as its two end points, in step with polygon points. The cast comes before the
    // sum is taken, so doubling a large count cannot overflow an int.
    void drawLines(const QLineF*, int count) override { elements += 2 * static_cast<std::int64_t>(count); }
    Type type() const override { return QPaintEngine::User; }

    // Runs on from one painter to the next, since begin() does not reset it; a separate
    // measurement needs a fresh device.
    std::int64_t elements = 0;
};

// Has a size but no pixels behind it: a painter opened on it draws into the counting engine, whose
// total is read afterwards through elements().
class CountingDevice : public QPaintDevice {
public:
    explicit CountingDevice(QSize size) : m_size(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    std::int64_t elements() const { return m_engine.elements; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth: return m_size.width();
            case PdmHeight: return m_size.height();
            // Millimetres at 96 dots per inch, with 25.4 / 96 written as 254 / 960 to stay in
            // integers. A width of 960 gives 254; 60 gives 15, the fraction dropped.
            case PdmWidthMM: return m_size.width() * 254 / 960;
            case PdmHeightMM: return m_size.height() * 254 / 960;
            case PdmDepth: return 32;
            case PdmNumColors: return 0x7fffffff;
            case PdmDevicePixelRatio: return 1;
            // Qt reads this metric as a fixed-point number, so a ratio of 1 is the scale factor
            // itself.
            case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
            default: return 96;  // the resolutions
        }
    }

private:
    QSize m_size;
    // Mutable because paintEngine() is const, yet must hand out a pointer through which the count
    // grows.
    mutable CountingEngine m_engine;
};

// Shows one comparison holding a change, a deletion and an insertion. The helpers turn document
// positions into pixels of m_image using the current scroll value, so the picture must have been
// taken at that same scroll position.
class EditorPaintingTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        m_controller = std::make_unique<CompareEditorController>();
        QWidget* view = m_controller->containerView();
        // The picture takes the view's size, so this fixes it at 900 by 500, enough for the eight
        // rows to show without scrolling.
        view->resize(900, 500);
        view->show();
        // Rows: 0 equal, 1 changed, 2 equal, 3..5 deleted on the left, 6 equal, 7 inserted on the right.
        const std::u16string left = u"same\nvalue = AAAAAAAAAAAA;\nsame two\ngone 1\ngone 2\ngone 3\nend\n";
        const std::u16string right = u"same\nvalue = BBBBBBBBBBBB;\nsame two\nend\nnew line\n";
        // The inline differ looks inside changed lines, so it needs the split lines beside the
        // line diff. Both must come from the same two texts, or its line numbers would not fit.
        const auto leftLines = TextLines::split(left);
        const auto rightLines = TextLines::split(right);
        const LineDiffResult diff = LineDiffer::diff(left, right, DiffOptions{});
        m_controller->setDocument(PaneDocument::makeText(left), PaneSide::left);
        m_controller->setDocument(PaneDocument::makeText(right), PaneSide::right);
        m_controller->showComparison(DiffLayout(diff),
                                     InlineDiffer::changes(diff, leftLines.lines, rightLines.lines, DiffOptions{}), {},
                                     std::nullopt);
        m_image = render();
    }

    QImage render() {
        QWidget* view = m_controller->containerView();
        QImage image(view->size(), QImage::Format_ARGB32);
        view->render(&image);
        return image;
    }

    // The colour in a pane at document point (x, y).
    QColor paneColor(PaneSide side, double x, double y) {
        // Subtracting the scroll value turns a document y into a viewport y: 400 scrolled by 150
        // is read at 250. x is not corrected, so the pane must be at its left edge. The point is
        // then mapped to the container, which is what m_image shows.
        PaneTextView* text = m_controller->pane(side).textView();
        const QPoint at = text->viewport()->mapTo(
            m_controller->containerView(),
            QPoint(static_cast<int>(x), static_cast<int>(y) - text->verticalScrollBar()->value()));
        return m_image.pixelColor(at);
    }
    double rowMiddle(std::int64_t row) {
        return m_controller->geometry().y(row) + m_controller->geometry().height(row) / 2;
    }
    // Resolved against the left text view, so the expected colour follows that widget's appearance
    // at the time of the call.
    QColor palette(Colour colour) { return DiffPalette::color(colour, *m_controller->leftPane().textView()); }

    std::unique_ptr<CompareEditorController> m_controller;
    QImage m_image;
};

// Fills are sampled in the middle of a row, at an x that no glyph reaches. Row 4 is the middle one
// of the three deleted rows, so on the right it is a spacer.
TEST_F(EditorPaintingTest, RowsAreFilledByKindAndSpacersAreHatchedOnTheOtherSide) {
    const double x = 300;  // right of every text
    struct Case {
        const char* name;
        PaneSide side;
        std::int64_t row;
        Colour colour;
    };
    const Case cases[] = {
        {"changed, left", PaneSide::left, 1, Colour::changedFill},
        {"changed, right", PaneSide::right, 1, Colour::changedFill},
        {"deleted", PaneSide::left, 4, Colour::deletedFill},
        {"inserted", PaneSide::right, 7, Colour::insertedFill},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(near(paneColor(c.side, x, rowMiddle(c.row)), palette(c.colour)));
    }
    // Spacer rows: the spacer fill, crossed by hatching in the kind's accent somewhere along the row.
    bool hatched = false;
    // One pixel could fall between two strokes, so 14 neighbours are read and a single one off the
    // plain fill is enough. None may show the deleted fill, which belongs to the left side.
    for (int dx = 0; dx < 14; ++dx) {
        const QColor pixel = paneColor(PaneSide::right, x + dx, rowMiddle(4));
        EXPECT_FALSE(near(pixel, palette(Colour::deletedFill), 1));
        if (!near(pixel, palette(Colour::spacerFill), 2)) hatched = true;
    }
    EXPECT_TRUE(hatched);
    EXPECT_TRUE(near(paneColor(PaneSide::left, x, rowMiddle(0)),
                     m_controller->leftPane().textView()->palette().color(QPalette::Base)));
}

TEST_F(EditorPaintingTest, ChangedWordsAreEmphasised) {
    EditorPane& pane = m_controller->leftPane();
    const double characterWidth = m_controller->metrics().characterWidth;
    // Text starts after the inset. "value = " takes columns 0 to 7 and the twelve letters columns
    // 8 to 19, so column 14 lies well inside the changed word.
    const double wordMiddle = pane.textLayout()->insets().width() + characterWidth * 14;
    const double top = m_controller->geometry().y(1);
    // Sampling 1.5 below the row's top catches the background above the glyphs instead of their
    // ink.
    EXPECT_TRUE(near(paneColor(PaneSide::left, wordMiddle, top + 1.5), palette(Colour::changedEmphasis)));
    // "value = " is unchanged: only the row's fill there.
    EXPECT_TRUE(near(paneColor(PaneSide::left, pane.textLayout()->insets().width() + characterWidth * 6.5, top + 1.5),
                     palette(Colour::changedFill)));
}

TEST_F(EditorPaintingTest, TheGutterDrawsBandsAndArrowsAndTheOverviewMarksAtTheirHeights) {
    DiffGutterView& gutter = *m_controller->gutter();
    const auto regions = gutter.visibleRegions();
    // Fatal on a mismatch, because regions[0] and regions[1] are read below. The three are the
    // changed row 1, the deleted rows 3 to 5 and the inserted row 7.
    ASSERT_EQ(regions.size(), 3u);
    // The gutter's rectangles are in its own coordinates; this offset moves them into the
    // container's picture.
    const QPoint gutterOrigin = gutter.mapTo(m_controller->containerView(), QPoint(0, 0));
    for (const auto& region : regions) {
        SCOPED_TRACE(region.differenceIndex);
        const QRectF band = gutter.band(region);
        const QPointF between(24, band.bottom() - 3);
        EXPECT_TRUE(near(m_image.pixelColor(gutterOrigin + between.toPoint()),
                         DiffPalette::color(DiffPalette::fill(region.block.kind), gutter)));
        // An arrow's centre is drawn in the kind's accent, and a press there asks for a copy.
        const QRectF square = gutter.arrowSquare(region, TransferDirection::leftToRight);
        EXPECT_TRUE(near(m_image.pixelColor(gutterOrigin + square.center().toPoint()),
                         DiffPalette::color(DiffPalette::accent(region.block.kind), gutter), 40));
        // Has to be fatal: the next line dereferences the result.
        ASSERT_TRUE(gutter.button(square.center()).has_value());
        EXPECT_EQ(gutter.button(square.center())->direction, TransferDirection::leftToRight);
    }
    EXPECT_EQ(DiffGutterView::describe(regions[1]), QStringLiteral("Difference 2: only on the left, lines 4 to 6"));
    EXPECT_EQ(DiffGutterView::describe(regions[0]), QStringLiteral("Difference 1: changed, left line 2, right line 2"));

    DiffOverviewView& overview = *m_controller->overview();
    const QPoint overviewOrigin = overview.mapTo(m_controller->containerView(), QPoint(0, 0));
    const QColor background = DiffPalette::color(Colour::gutterBackground, overview);
    for (const auto& region : regions) {
        SCOPED_TRACE(region.differenceIndex);
        const QRectF mark = overview.markRect(region);
        // The track is measured from the start of the content, so the geometry's top is taken off
        // the row's position before scaling.
        const double expectedTop =
            overview.trackY(m_controller->geometry().y(region.rows.lowerBound) - m_controller->geometry().top);
        EXPECT_NEAR(mark.top(), expectedTop, 0.01);
        const QColor accent = DiffPalette::color(DiffPalette::accent(region.block.kind), overview);
        // The viewport rectangle lies over every mark here (all is visible): allow for its tint.
        EXPECT_TRUE(
            near(m_image.pixelColor(overviewOrigin + mark.center().toPoint()), over(accent, 0.85, background), 16));
    }
    EXPECT_EQ(overview.accessibleValue(), QStringLiteral("3 differences. Showing 0 to 100 percent of the files."));
}

// Checks in turn the colour chosen for an appearance and its fallback, the appearance deduced from
// a palette, and the painting of small spacers.
TEST(DiffPalette, VariantsFollowTheAppearance) {
    using DiffPalette::Appearance;
    EXPECT_EQ(DiffPalette::color(Colour::insertedFill, Appearance::light), QColor::fromRgbF(0.86, 0.96, 0.87));
    EXPECT_EQ(DiffPalette::color(Colour::insertedFill, Appearance::dark), QColor::fromRgbF(0.12, 0.26, 0.15));
    EXPECT_EQ(DiffPalette::color(Colour::insertedFill, Appearance::highContrastDark),
              QColor::fromRgbF(0.10, 0.40, 0.18));
    // Without high-contrast variants, the plain ones.
    EXPECT_EQ(DiffPalette::color(Colour::spacerFill, Appearance::highContrastDark),
              DiffPalette::color(Colour::spacerFill, Appearance::dark));
    EXPECT_EQ(DiffPalette::color(Colour::searchMatch, Appearance::highContrastLight),
              DiffPalette::color(Colour::searchMatch, Appearance::light));
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(220, 220, 220));
    // Base and text decide together: greys of 30 and 220 give plain dark, while pure black under
    // pure white gives high contrast.
    EXPECT_EQ(DiffPalette::appearance(dark), Appearance::dark);
    dark.setColor(QPalette::Base, Qt::black);
    dark.setColor(QPalette::Text, Qt::white);
    EXPECT_EQ(DiffPalette::appearance(dark), Appearance::highContrastDark);
    QPalette light;
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, QColor(40, 40, 40));
    EXPECT_EQ(DiffPalette::appearance(light), Appearance::light);

    // An empty rectangle draws nothing, not even the fill.
    testing::application();
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // With a height of 0 the white must survive at (5, 5). The next rectangle covers rows 10 to 19
    // for an equal block, which gets the plain fill without hatching: the 20 pixels of row 15 must
    // match it.
    DiffPalette::drawSpacer(painter, QRectF(0, 0, 20, 0), DiffBlockKind::deleted, Appearance::light);
    DiffPalette::drawSpacer(painter, QRectF(0, 10, 20, 10), DiffBlockKind::equal, Appearance::light);
    painter.end();
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
    for (int x = 0; x < 20; ++x)
        EXPECT_TRUE(near(image.pixelColor(x, 15), DiffPalette::color(Colour::spacerFill, Appearance::light), 1));
}

TEST(DiffPalette, ATallSpacerIsHatchedOnlyWhereItShowsAndAsWhenDrawnWhole) {
    using DiffPalette::Appearance;
    testing::application();
    // Millions of pixels tall, as the spacer of an empty file against a long one, over a small view.
    const QRectF tall(0, -4'000'000, 60, 8'000'000);
    CountingDevice device(QSize(60, 40));
    {
        QPainter painter(&device);
        DiffPalette::drawSpacer(painter, tall, DiffBlockKind::inserted, Appearance::light);
    }
    // The rectangle is eight million pixels tall and the view shows 40 of them, so a count this
    // low means the hatching was limited to the visible part.
    EXPECT_LT(device.elements(), 200);

    // Drawn over the view, it looks as the part of it that the view shows; hatching joins across
    // the cut wherever the spacer starts.
    const auto draw = [](const QRectF& rect, const QRectF& clip) {
        QImage image(60, 40, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // A null rectangle stands for no clip.
        if (!clip.isNull()) painter.setClipRect(clip);
        DiffPalette::drawSpacer(painter, rect, DiffBlockKind::deleted, Appearance::light);
        return image;
    };
    const QImage whole = draw(QRectF(0, 0, 60, 40), QRectF());
    // Both cover the whole 60 by 40 view but start at different points, and the second ends
    // exactly on the bottom edge: -2000 + 2040 = 40. Hatching anchored to a rectangle's own corner
    // could shift against the reference.
    const QRectF shown[] = {QRectF(0, -3000, 60, 6000), QRectF(-5000, -2000, 9000, 2040)};
    for (const QRectF& rect : shown) {
        for (const QRectF& clip : {QRectF(), QRectF(10, 5, 30, 20)}) {
            const QImage part = draw(rect, clip);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 60; ++x) {
                    // Tests the pixel's centre, because QRectF::contains() accepts points on the
                    // edge. The clip spans x 10 to 40: pixel 39 is inside at 39.5 and pixel 40
                    // outside at 40.5, whereas its corner at 40 would pass.
                    const bool inside = clip.isNull() || clip.contains(x + 0.5, y + 0.5);
                    ASSERT_TRUE(near(part.pixelColor(x, y), inside ? whole.pixelColor(x, y) : QColor(Qt::white), 2))
                        << x << "," << y;
                }
        }
    }
}

TEST_F(EditorPaintingTest, AnEmptyPaneAgainstALongFileDrawsOnlyItsExposedRows) {
    // One spacer as tall as the other side's 50,000 lines.
    std::u16string longText;
    for (int line = 0; line < 50'000; ++line) longText += u"line " + QString::number(line).toStdU16String() + u"\n";
    CompareEditorController controller;
    QWidget* view = controller.containerView();
    view->resize(900, 500);
    view->show();
    controller.setDocument(PaneDocument::makeText(u""), PaneSide::left);
    controller.setDocument(PaneDocument::makeText(longText), PaneSide::right);
    controller.showComparison(DiffLayout(LineDiffer::diff(u"", longText, DiffOptions{})), {}, {}, std::nullopt);
    // A long text may still be in background measuring, so painting is judged only after that has
    // ended.
    ASSERT_TRUE(testing::waitForDocuments(controller));
    PaneTextView* empty = controller.pane(PaneSide::left).textView();
    // Guards the test itself: if the content were not far taller than the viewport, low counts
    // would prove nothing.
    ASSERT_GT(controller.geometry().y(50'000), 100 * empty->viewport()->height());

    // Once at the top and once 400,000 pixels down, so that the part of the spacer above the view
    // is shown to add no cost.
    for (const int scrolled : {0, 400'000}) {
        SCOPED_TRACE(scrolled);
        empty->verticalScrollBar()->setValue(scrolled);
        // A whole repaint, and one of a few pixels as the blinking caret asks for.
        for (const QRect exposed : {empty->viewport()->rect(), QRect(4, 10, 2, 18)}) {
            CountingDevice device(empty->viewport()->size());
            // The region limits painting to the exposed part, as a partial update on screen would.
            empty->viewport()->render(&device, QPoint(), QRegion(exposed));
            EXPECT_LT(device.elements(), 2000);
        }
        // Drawing nothing would also give a low count, so the hatching must be found in real
        // pixels too.
        QImage image(empty->viewport()->size(), QImage::Format_ARGB32);
        empty->viewport()->render(&image);
        bool hatched = false;
        for (int x = 300; x < 314; ++x)
            if (!near(image.pixelColor(x, 50), palette(Colour::spacerFill), 2)) hatched = true;
        EXPECT_TRUE(hatched);
    }
}

TEST_F(EditorPaintingTest, ColoursFollowAPaletteChangeOnTheNextPaint) {
    const QColor lightFill = paneColor(PaneSide::left, 300, rowMiddle(1));
    QPalette dark = m_controller->containerView()->palette();
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(220, 220, 220));
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    // Set on the container alone; its child widgets inherit the palette from it.
    m_controller->containerView()->setPalette(dark);
    // Without a new picture, paneColor() would read the old colours again.
    m_image = render();
    const QColor darkFill = paneColor(PaneSide::left, 300, rowMiddle(1));
    EXPECT_FALSE(near(lightFill, darkFill));
    EXPECT_TRUE(near(darkFill, DiffPalette::color(Colour::changedFill, DiffPalette::Appearance::dark)));
}

}  // namespace
}  // namespace brindleaf
