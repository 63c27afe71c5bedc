/*
 * Drives two editor panes through one compare controller and checks that their lines share row
 * positions, scroll offsets, zoom and wrapping, then checks the widgets that lay the panes out. A
 * typical test generates two texts, loads both sides, shows their layout, waits until the
 * documents are built and compares each pane's text layout with the controller's row geometry. The
 * order matters: loading a side drops the current layout, so the documents go in before the
 * comparison. Rows and lines both count from zero, but they part ways wherever one side has a
 * spacer.
 */
#include "app/editor/compare_editor_controller.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "app/editor/compare_container_view.h"
#include "app/editor/editor_pane.h"
#include "app/editor/editor_test_support.h"
#include "app/editor/pane_container_view.h"
#include "app/editor/pane_text_layout.h"
#include "app/editor/pane_text_view.h"
#include "app/editor/row_alignment.h"
#include "app/editor/row_geometry.h"

namespace brindleaf {
namespace {

using testing::EditorTest;
using testing::RecordingEditorDelegate;

std::u16string numberedLine(std::u16string_view prefix, int i) {
    std::u16string line(prefix);
    for (char c : std::to_string(i)) line.push_back(static_cast<char16_t>(c));
    line.push_back(u'\n');
    return line;
}

// Two long texts whose differences make spacer rows on both sides: the right lacks three lines
// every 997, has two extra lines every 701 and a changed line every 1,301.
std::pair<std::u16string, std::u16string> longTexts(int lines) {
    std::u16string left;
    std::u16string right;
    for (int i = 0; i < lines; ++i) {
        left += numberedLine(u"line ", i);
        if (i % 997 < 3 && i > 10) continue;
        // The extras go in before line i. As 0 % 701 is 0, the right text opens with two extra
        // lines, and the two sides are out of step from the first row on.
        if (i % 701 == 0) right += numberedLine(u"extra a ", i) + numberedLine(u"extra b ", i);
        right += i % 1301 == 5 ? numberedLine(u"changed ", i) : numberedLine(u"line ", i);
    }
    return {left, right};
}

// Gives each test a fresh controller in a shown container, a recording delegate and helpers that
// load texts and check rows. GoogleTest builds a new fixture object per test, so no zoom, fold or
// scroll state carries over.
class CompareEditorControllerTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        m_controller = std::make_unique<CompareEditorController>();
        m_controller->setDelegate(&m_delegate);
        m_delegate.follow(*m_controller);
        // A fixed size and a shown container give the panes real viewports; scroll ranges,
        // wrapping and caret rectangles all depend on them.
        m_controller->containerView()->resize(900, 600);
        m_controller->containerView()->show();
    }

    // Loads both texts and shows their comparison. It waits at the end because long documents may
    // still be in the making when showComparison returns. The ASSERT returns from this helper
    // only, not from the calling test.
    void compare(std::u16string left, std::u16string right) {
        m_controller->setDocument(PaneDocument::makeText(left), PaneSide::left);
        m_controller->setDocument(PaneDocument::makeText(right), PaneSide::right);
        m_controller->showComparison(testing::compareLayout(left, right), {}, {}, std::nullopt);
        ASSERT_TRUE(testing::waitForDocuments(*m_controller));
    }

    // Every line of both sides in rows `from ..< to` stands at its row's y, in the layout and
    // where the text view puts its caret.
    void expectLinesAtTheirRows(std::int64_t from, std::int64_t to) {
        const DiffLayout& layout = *m_controller->layout();
        const RowGeometry& geometry = m_controller->geometry();
        for (PaneSide side : PaneSides::allCases) {
            EditorPane& pane = m_controller->pane(side);
            // The range is clamped to the layout, so callers may pass a start below zero or an end
            // past the last row, as the checks around differences do.
            for (std::int64_t row = std::max<std::int64_t>(from, 0); row < std::min(to, layout.rowCount()); ++row) {
                const auto line = layout.map(side).line(row);
                // A spacer row has no line on this side, and a row hidden in a fold has no height,
                // so neither has a position to compare.
                if (!line || geometry.height(row) == 0) continue;
                SCOPED_TRACE(::testing::Message() << PaneSides::rawValue(side) << " row " << row);
                ASSERT_DOUBLE_EQ(pane.textLayout()->lineTop(static_cast<int>(*line)), geometry.y(row));
                // Checking the caret needs a selection, so this helper moves the caret in both
                // panes; a test that looks at caret positions must not rely on them afterwards.
                pane.textView()->setSelection(PaneSelection::caret(pane.paneText().lineStart(static_cast<int>(*line))));
                const double onScreen = pane.textView()->cursorRect().top();
                // cursorRect is relative to the viewport; adding the scroll offset turns it into a
                // document position that can be compared with the row's y.
                ASSERT_DOUBLE_EQ(onScreen + pane.verticalOffset(), geometry.y(row));
            }
        }
    }

    RecordingEditorDelegate m_delegate;
    // Declared after the delegate and so destroyed before it: the controller holds a pointer to
    // m_delegate, which must outlive it.
    std::unique_ptr<CompareEditorController> m_controller;
};

TEST_F(CompareEditorControllerTest, LongPanesWithSpacersStayAlignedAtEveryScrollPosition) {
    auto [left, right] = longTexts(100'000);
    compare(left, right);
    const DiffLayout& layout = *m_controller->layout();
    // 100,000 lines give about 320 places that differ: 100 gaps, 143 pairs of extras and 77
    // changed lines. A few meet, so the bound is well below that, yet it proves that many spacers
    // are in play.
    ASSERT_GT(layout.regions().size(), 200u);
    EditorPane& leftPane = m_controller->leftPane();
    EditorPane& rightPane = m_controller->rightPane();
    // The right pane's scroll bar drives both panes. The left one stays hidden but must have the
    // same range, or the left pane would stop short near the end.
    QScrollBar* driver = rightPane.textView()->verticalScrollBar();
    EXPECT_FALSE(leftPane.textView()->verticalScrollBar()->isVisible());
    EXPECT_EQ(leftPane.textView()->verticalScrollBar()->maximum(), driver->maximum());
    const int maximum = driver->maximum();
    ASSERT_GT(maximum, 100'000 * m_controller->metrics().lineHeight);
    const double visible = rightPane.visibleHeight();
    // Walks the whole range in 400 parts. The product is taken in long long because maximum * 400
    // passes the int range once a line is about 54 pixels high. Subtracting 0, 1 or 2 in turn
    // varies the alignment; step 400 ends at maximum - 1.
    for (int step = 0; step <= 400; ++step) {
        // Odd offsets too, so the top edge also falls inside rows and spacers.
        const int offset = static_cast<int>(static_cast<long long>(maximum) * step / 400) - (step % 3);
        driver->setValue(std::max(offset, 0));
        SCOPED_TRACE(offset);
        ASSERT_EQ(leftPane.verticalOffset(), rightPane.verticalOffset());
        const RowGeometry& geometry = m_controller->geometry();
        // The end of the range is exclusive, so the + 1 takes in the row that the lower edge cuts
        // through.
        expectLinesAtTheirRows(geometry.row(rightPane.verticalOffset()),
                               geometry.row(rightPane.verticalOffset() + visible) + 1);
    }
    // Scrolling the left pane (the wheel) moves the right one too.
    leftPane.textView()->verticalScrollBar()->setValue(12'345);
    EXPECT_EQ(rightPane.verticalOffset(), 12'345);
}

TEST_F(CompareEditorControllerTest, DocumentsBuiltAfterTheComparisonKeepTheirRowsAndGetTheirWidth) {
    auto [left, right] = longTexts(60'000);
    // One wide line halfway down the left side.
    const std::size_t middle = left.find(u"line 30000\n");
    ASSERT_NE(middle, std::u16string::npos);
    left.insert(middle, std::u16string(600, u'w') + u"\n");
    // From this length on, a document is built in the background, which is the case under test; a
    // shorter text would be ready at once.
    ASSERT_GE(left.size(), EditorPane::kBackgroundBuildLength);
    m_controller->setDocument(PaneDocument::makeText(left), PaneSide::left);
    m_controller->setDocument(PaneDocument::makeText(right), PaneSide::right);
    // Proves that the comparison below arrives while the left document is still unfinished, so its
    // rows have to be applied when the build ends.
    ASSERT_FALSE(m_controller->isDocumentReady(PaneSide::left));
    m_controller->showComparison(testing::compareLayout(left, right), {}, {}, std::nullopt);
    ASSERT_TRUE(testing::waitForDocuments(*m_controller));
    const DiffLayout& layout = *m_controller->layout();
    EditorPane& pane = m_controller->leftPane();
    // The 600 characters of the inserted line set the width of the document. If the width were not
    // updated after the background build, the horizontal scroll bar would have no range to reach
    // the end of that line.
    EXPECT_GE(pane.textLayout()->documentSize().width(), 600 * m_controller->metrics().characterWidth);
    EXPECT_GT(pane.textView()->horizontalScrollBar()->maximum(), 0);
    const std::int64_t row = *layout.map(PaneSide::left).row(30'000);
    // Samples the top, the surroundings of the wide line and the end, 30 rows each, since walking
    // all 60,000 lines with a caret would be slow.
    for (std::int64_t top : {std::int64_t{0}, row - 20, layout.rowCount() - 40}) {
        pane.scroll(m_controller->geometry().y(top), 0);
        expectLinesAtTheirRows(top, top + 30);
    }
}

TEST_F(CompareEditorControllerTest, FoldingHidesAndRevealsExactlyTheUnchangedRuns) {
    auto [left, right] = longTexts(20'000);
    compare(left, right);
    m_controller->setShowsOnlyDifferences(true);
    // Taken as a copy: the counts and folds further down are compared with this first state after
    // the controller has changed its own list.
    const auto folds = m_controller->folds();
    const DiffLayout& layout = *m_controller->layout();
    // The 3 is the number of unchanged rows kept beside a difference, and the empty last argument
    // means that no fold has been opened by hand.
    ASSERT_EQ(folds, RowAlignment::computeFolds(layout, 3, {}));
    ASSERT_GT(folds.size(), 20u);
    const RowGeometry& geometry = m_controller->geometry();
    for (const Fold& fold : folds) {
        for (PaneSide side : PaneSides::allCases) {
            const PaneTextLayout& text = *m_controller->pane(side).textLayout();
            const IndexRange lines = side == PaneSide::left ? fold.leftLines : fold.rightLines;
            for (std::int64_t line = lines.lowerBound; line < lines.upperBound; ++line) {
                // A fold keeps the height of its first row, where the marker is drawn, and all its
                // other rows shrink to zero. The line on that first row therefore spans one line
                // height and the rest span nothing.
                const bool marker = layout.map(side).row(line) == fold.rows.lowerBound;
                SCOPED_TRACE(::testing::Message() << PaneSides::rawValue(side) << " line " << line);
                ASSERT_DOUBLE_EQ(text.lineSpan(static_cast<int>(line)), marker ? geometry.lineHeight : 0);
            }
        }
        EXPECT_DOUBLE_EQ(geometry.height(fold.rows.lowerBound), geometry.lineHeight);
        // With only the marker row left, the row after a fold starts exactly one line height below
        // the fold's start, however many rows it hides.
        EXPECT_DOUBLE_EQ(geometry.y(fold.rows.upperBound), geometry.y(fold.rows.lowerBound) + geometry.lineHeight);
    }
    // The lines kept around every difference stand at their rows.
    for (const auto& region : layout.regions())
        expectLinesAtTheirRows(region.rows.lowerBound - 3, region.rows.upperBound + 3);

    // A click on a marker opens that fold only, and it stays open across a new comparison.
    const Fold opened = folds[1];
    // One pixel below the marker's lower edge belongs to the next row, so nothing may open; one
    // pixel inside its upper edge, on the next line, does open it.
    EXPECT_FALSE(m_controller->expandFold(geometry.y(opened.rows.lowerBound) + geometry.lineHeight + 1));
    EXPECT_TRUE(m_controller->expandFold(m_controller->geometry().y(opened.rows.lowerBound) + 1));
    auto remaining = m_controller->folds();
    ASSERT_EQ(remaining.size(), folds.size() - 1);
    EXPECT_EQ(std::find(remaining.begin(), remaining.end(), opened), remaining.end());
    // The rows of the opened fold have their height again, so the helper no longer skips them and
    // checks each one.
    expectLinesAtTheirRows(opened.rows.lowerBound, opened.rows.upperBound);
    // The same texts are compared anew. The opened fold has to be carried over, or the count would
    // go back to folds.size().
    m_controller->showComparison(testing::compareLayout(left, right), {}, {}, std::nullopt);
    EXPECT_EQ(m_controller->folds().size(), folds.size() - 1);

    // Going to a folded line opens its fold; a new context closes every fold again.
    const Fold target = remaining.back();
    // The second line of the fold is used because the first one shares the marker's row and has a
    // height even while folded.
    m_controller->goToLine(target.leftLines.lowerBound + 1, PaneSide::left);
    EXPECT_EQ(m_controller->folds().size(), folds.size() - 2);
    EXPECT_TRUE(m_controller->isRowFullyVisible(target.rows.lowerBound + 1, PaneSide::left));
    m_controller->setFoldContext(2);
    // Equality with a fresh computation shows that both folds opened above are closed again, not
    // only that the context changed.
    EXPECT_EQ(m_controller->folds(), RowAlignment::computeFolds(layout, 2, {}));
    m_controller->setShowsOnlyDifferences(false);
    EXPECT_TRUE(m_controller->folds().empty());
    // Without folds or wrapping the rows are all of one height, and the geometry keeps no table of
    // offsets.
    EXPECT_FALSE(m_controller->geometry().offsets.has_value());
}

TEST_F(CompareEditorControllerTest, WrappingIsRefusedBeyondThirtyThousandLineStarts) {
    struct Case {
        const char* name;
        int leftFeeds;
        bool wanted;
        bool wraps;
        bool limited;
    };
    // A text with n line feeds and no final line has n + 1 line starts... unless it ends with one.
    const Case cases[] = {
        {"30,000 starts wrap", 29'999, true, true, false},
        {"30,001 starts do not", 30'000, true, false, true},
        {"not wanted is never limited", 40'000, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from unwrapped panes, so that the result comes from this case's request
        // and not from the one before.
        m_controller->setWrapsLines(false);
        // The feeds plus the x after them give leftFeeds + 1 line starts: 29,999 feeds make 30,000
        // starts, the last count that wraps, and 30,000 feeds make 30,001.
        m_controller->setDocument(PaneDocument::makeText(std::u16string(c.leftFeeds, u'\n') + u"x"), PaneSide::left);
        m_controller->setDocument(PaneDocument::makeText(std::u16string(9, u'\n')), PaneSide::right);
        m_controller->setWrapsLines(c.wanted);
        EXPECT_EQ(m_controller->leftPane().wrapsLines(), c.wraps);
        // The right side has only ten line starts, but it must follow the left: if one pane
        // wrapped alone, the rows could not stay level.
        EXPECT_EQ(m_controller->rightPane().wrapsLines(), c.wraps);
        EXPECT_EQ(m_controller->isWrappingLimited(), c.limited);
    }
}

TEST_F(CompareEditorControllerTest, WithoutALayoutWrappedLinesStillLineUp) {
    const std::u16string longLine(400, u'w');
    std::u16string left;
    for (int i = 0; i < 10; ++i) left += i == 2 ? longLine + u"\n" : numberedLine(u"l", i);
    m_controller->setDocument(PaneDocument::makeText(left), PaneSide::left);
    m_controller->setDocument(PaneDocument::makeText(u"a\nb\nc\nd\n"), PaneSide::right);
    // Without a layout and without wrapping there are no shared rows at all; wrapping is what
    // makes the controller pair the lines by number.
    EXPECT_EQ(m_controller->geometry().rowCount, 0);
    m_controller->setWrapsLines(true);
    const RowGeometry& geometry = m_controller->geometry();
    // The longer side decides: ten lines on the left against four on the right. The empty line
    // after the last feed is not counted.
    EXPECT_EQ(geometry.rowCount, 10);
    const double h = geometry.lineHeight;
    EXPECT_GT(geometry.height(2), h);
    // A wrapped row is a whole number of line heights tall, so the remainder is zero.
    EXPECT_DOUBLE_EQ(std::fmod(geometry.height(2), h), 0);
    EXPECT_DOUBLE_EQ(m_controller->rightPane().textLayout()->lineTop(3), geometry.y(3));
    EXPECT_DOUBLE_EQ(m_controller->leftPane().textLayout()->lineTop(3), geometry.y(3));
}

TEST_F(CompareEditorControllerTest, EveryResizeOfWrappedPanesWaitsForTheDebounce) {
    m_controller->setDocument(PaneDocument::makeText(std::u16string(300, u'x') + u"\nshort\n"), PaneSide::left);
    m_controller->setDocument(PaneDocument::makeText(u"a\nb\n"), PaneSide::right);
    m_controller->setWrapsLines(true);
    const double tall = m_controller->geometry().height(0);
    m_controller->containerView()->resize(1800, 600);
    // Delivers the resize to the panes, which starts the delay; the events are processed once, so
    // the delay is still running at the checks below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_controller->isRewrapPending());
    // Until the delay has run out the old heights stay in use, although the panes are already
    // wider.
    EXPECT_DOUBLE_EQ(m_controller->geometry().height(0), tall);
    m_controller->containerView()->resize(1700, 600);
    QCoreApplication::processEvents();
    EXPECT_TRUE(testing::processEventsUntil([&] { return !m_controller->isRewrapPending(); }));
    // At 1700 the 300 characters need fewer visual lines than at 900, so the row must have become
    // lower.
    EXPECT_LT(m_controller->geometry().height(0), tall);
    EXPECT_DOUBLE_EQ(m_controller->leftPane().textLayout()->lineTop(1), m_controller->geometry().y(1));
}

// The line at the top of the panes, found through the rows.
std::int64_t topLine(const CompareEditorController& controller) {
    const EditorPane& pane = controller.leftPane();
    const std::int64_t row = controller.geometry().row(pane.verticalOffset());
    // Gives -1 when the top row is a spacer on the left. The controller must have a layout, since
    // it is dereferenced unchecked.
    return controller.layout()->map(PaneSide::left).line(row).value_or(-1);
}

// Every third line is long enough to wrap, so each re-wrap changes the heights of the rows above.
std::pair<std::u16string, std::u16string> wrappingTexts(int lines) {
    std::u16string left;
    std::u16string right;
    for (int i = 0; i < lines; ++i) {
        std::u16string line = numberedLine(u"line ", i);
        // The lengths run from 260 to 500 characters in steps of 40, so lines break at different
        // widths and a resize changes row heights unevenly.
        if (i % 3 == 0) line.insert(0, std::u16string(260 + i % 7 * 40, u'w') + u" ");
        left += line;
        // At i = 507 both rules apply: a wrapped line on the left stands opposite a short changed
        // line on the right.
        right += i % 500 == 7 ? numberedLine(u"changed ", i) : line;
    }
    return {left, right};
}

TEST_F(CompareEditorControllerTest, WrappingAndResizingKeepTheTopLine) {
    auto [left, right] = wrappingTexts(3000);
    compare(left, right);
    EditorPane& leftPane = m_controller->leftPane();
    const std::int64_t line = 2345;
    const std::int64_t row = *m_controller->layout()->map(PaneSide::left).row(line);
    leftPane.scroll(m_controller->geometry().y(row) + 3, 0);
    ASSERT_EQ(topLine(*m_controller), line);

    m_controller->setWrapsLines(true);
    ASSERT_TRUE(leftPane.wrapsLines());
    EXPECT_EQ(topLine(*m_controller), line) << "wrapping on";
    // The widths shrink, grow and shrink again, so the rows above the top line get both taller and
    // lower while the line itself must stay put.
    for (int width : {700, 1300, 560}) {
        m_controller->containerView()->resize(width, 600);
        QCoreApplication::processEvents();
        // The offset is corrected together with the re-wrap, so the top line can only be judged
        // after the delay.
        ASSERT_TRUE(testing::processEventsUntil([&] { return !m_controller->isRewrapPending(); }));
        EXPECT_EQ(topLine(*m_controller), line) << "width " << width;
    }
    EXPECT_EQ(m_controller->rightPane().verticalOffset(), leftPane.verticalOffset());
    const RowGeometry& geometry = m_controller->geometry();
    expectLinesAtTheirRows(geometry.row(leftPane.verticalOffset()), geometry.row(leftPane.verticalOffset()) + 30);
    m_controller->setWrapsLines(false);
    EXPECT_EQ(topLine(*m_controller), line) << "wrapping off";
}

// QTextEdit zooms a read-only text view on Ctrl + wheel by itself; both panes zoom together
// instead, whichever the wheel turns over, and their rows stay level.
TEST_F(CompareEditorControllerTest, CtrlWheelZoomsBothPanesAlike) {
    auto [left, right] = longTexts(3000);
    compare(left, right);
    m_controller->setReadOnly(true, PaneSide::right);
    EditorPane& leftPane = m_controller->leftPane();
    EditorPane& rightPane = m_controller->rightPane();
    const std::int64_t line = 1200;
    leftPane.scroll(m_controller->geometry().y(*m_controller->layout()->map(PaneSide::left).row(line)), 0);
    const double size = m_controller->metrics().font.pointSizeF();
    const double lineHeight = m_controller->metrics().lineHeight;

    auto turn = [&](EditorPane& pane, int delta) {
        QWidget* viewport = pane.textView()->viewport();
        const QPointF at(100, 100);
        // The wheel is given as an angle, 120 per step, with no pixel delta. sendEvent delivers it
        // at once, so the checks can follow directly.
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    };
    struct Case {
        const char* name;
        PaneSide over;
        int delta;
        double points;
    };
    // The cases run in order on one controller, and points is the running total: 240 gives 2, a
    // first 60 is kept as half a step, the second 60 completes it to 3, and -120 goes back to 2.
    // The last one asks for 40 steps down and stops where the font reaches 9 points, hence 9 -
    // size.
    const Case cases[] = {
        {"two steps over the locked pane", PaneSide::right, 240, 2},
        {"half a step does nothing yet", PaneSide::right, 60, 2},
        {"the other half makes the step", PaneSide::right, 60, 3},
        {"back over the editable pane", PaneSide::left, -120, 2},
        {"never below the smallest size", PaneSide::left, -120 * 40, 9 - size},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        turn(m_controller->pane(c.over), c.delta);
        EXPECT_DOUBLE_EQ(m_controller->zoomPoints(), c.points);
        EXPECT_DOUBLE_EQ(m_controller->metrics().font.pointSizeF(), size + c.points);
        for (EditorPane* pane : {&leftPane, &rightPane}) {
            EXPECT_DOUBLE_EQ(pane->textView()->font().pointSizeF(), size + c.points);
            EXPECT_DOUBLE_EQ(pane->textLayout()->font().pointSizeF(), size + c.points);
        }
        EXPECT_EQ(m_controller->geometry().lineHeight, m_controller->metrics().lineHeight);
        EXPECT_EQ(leftPane.verticalOffset(), rightPane.verticalOffset());
        // Zooming changes every row's y, so the offset has to be moved along to keep the same line
        // at the top.
        EXPECT_EQ(topLine(*m_controller), line);
        const RowGeometry& geometry = m_controller->geometry();
        expectLinesAtTheirRows(geometry.row(leftPane.verticalOffset()),
                               geometry.row(leftPane.verticalOffset() + leftPane.visibleHeight()) + 1);
    }
    EXPECT_LT(m_controller->metrics().lineHeight, lineHeight);
    // A wheel without Ctrl scrolls both panes and zooms nothing.
    QWidget* viewport = rightPane.textView()->viewport();
    QWheelEvent plain(QPointF(100, 100), viewport->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    const double before = leftPane.verticalOffset();
    QApplication::sendEvent(viewport, &plain);
    EXPECT_DOUBLE_EQ(m_controller->zoomPoints(), 9 - size);
    // A negative delta turns the wheel towards the user, which scrolls down, and the left pane has
    // to follow the right one.
    EXPECT_GT(leftPane.verticalOffset(), before);
}

TEST_F(CompareEditorControllerTest, HorizontalOffsetsFollowOnlyWhenAsked) {
    std::u16string wide(2000, u'x');
    compare(wide + u"\n", wide + u"y\n");
    EditorPane& left = m_controller->leftPane();
    EditorPane& right = m_controller->rightPane();
    right.textView()->horizontalScrollBar()->setValue(300);
    EXPECT_EQ(left.horizontalOffset(), 300);
    m_controller->setSyncsHorizontalScrolling(false);
    right.textView()->horizontalScrollBar()->setValue(100);
    EXPECT_EQ(left.horizontalOffset(), 300);
    // Switching the coupling back on brings the panes together at once, and the left pane's offset
    // wins: the right one goes from 100 to 300.
    m_controller->setSyncsHorizontalScrolling(true);
    EXPECT_EQ(right.horizontalOffset(), 300);
}

TEST_F(CompareEditorControllerTest, EditsOutdateTheComparison) {
    compare(u"a\nb\nc\n", u"a\nB\nc\n");
    EXPECT_TRUE(m_controller->canTransferChanges());
    EXPECT_EQ(m_controller->differenceIndex(1, PaneSide::left), 0);
    m_controller->setReadOnly(true, PaneSide::right);
    // Only the receiving side has to be editable, so a locked right pane still serves as the
    // source.
    EXPECT_FALSE(m_controller->canTransfer(TransferDirection::leftToRight));
    EXPECT_TRUE(m_controller->canTransfer(TransferDirection::rightToLeft));
    m_controller->setReadOnly(false, PaneSide::right);

    // Inserting a letter makes the layout describe a text that no longer exists, so transfers and
    // line lookups must stop until a new comparison is shown.
    m_controller->leftPane().paneText().replace(0, 0, u"z");
    EXPECT_TRUE(m_controller->isDiffOutdated());
    EXPECT_FALSE(m_controller->canTransferChanges());
    EXPECT_FALSE(m_controller->differenceIndex(1, PaneSide::left).has_value());
    EXPECT_EQ(m_delegate.textChanges.back(), PaneSide::left);

    // Loading a side drops the layout and the current difference, and reports no text change.
    const std::size_t changes = m_delegate.textChanges.size();
    // The layout is computed from the left text as edited, "za" in its first line. The final 0
    // makes the first difference current, so that there is something for the load to clear.
    m_controller->showComparison(testing::compareLayout(u"za\nb\nc\n", u"a\nB\nc\n"), {}, {}, 0);
    m_controller->setDocument(PaneDocument::makeText(u"new\n"), PaneSide::right);
    EXPECT_FALSE(m_controller->layout().has_value());
    EXPECT_FALSE(m_controller->currentDifference().has_value());
    EXPECT_EQ(m_delegate.textChanges.size(), changes);
    EXPECT_EQ(m_controller->geometry().rowCount, 0);
}

TEST_F(CompareEditorControllerTest, ProgrammaticCaretMovesAreNotTheUsers) {
    compare(u"a\nb\nc\nd\n", u"a\nb\nC\nd\n");
    // Leaves out what was recorded during loading, because the list below is compared exactly.
    m_delegate.cursorMoves.clear();
    m_controller->goToLine(2, PaneSide::left);
    m_controller->reveal(0, PaneSide::right);
    m_controller->goToLine(-5, PaneSide::left);
    m_controller->goToLine(99, PaneSide::left);
    using Move = RecordingEditorDelegate::CursorMove;
    EXPECT_EQ(m_delegate.cursorMoves, (std::vector<Move>{{2, 0, PaneSide::left, false},
                                                         {2, 0, PaneSide::right, false},
                                                         {0, 0, PaneSide::left, false},
                                                         {3, 0, PaneSide::left, false}}));
    m_controller->reveal(1, PaneSide::left);  // no such difference
    EXPECT_EQ(m_delegate.cursorMoves.size(), 4u);
}

TEST_F(CompareEditorControllerTest, RevealPutsTheDifferenceAtAThirdAndStaysInTheDocument) {
    auto [left, right] = longTexts(5'000);
    compare(left, right);
    EditorPane& pane = m_controller->leftPane();
    const auto& regions = m_controller->layout()->regions();
    const std::size_t middle = regions.size() / 2;
    m_controller->reveal(static_cast<std::int64_t>(middle), std::nullopt);
    const double top = m_controller->geometry().y(regions[middle].rows.lowerBound);
    // The difference starts 30 percent down the visible height. The tolerance of 1 allows for
    // scroll bars holding whole pixels.
    EXPECT_NEAR(pane.verticalOffset(), top - 0.3 * pane.visibleHeight(), 1);
    const double before = pane.verticalOffset();
    // The difference is already in view, so revealing it again must not make the pane jump.
    m_controller->reveal(static_cast<std::int64_t>(middle), PaneSide::left);
    EXPECT_EQ(pane.verticalOffset(), before);
    m_controller->reveal(static_cast<std::int64_t>(regions.size() - 1), std::nullopt);
    EXPECT_LE(pane.verticalOffset(), pane.textLayout()->documentSize().height() - pane.visibleHeight());
}

TEST(CompareContainerView, SplitsTheWidthAsTheStoredRatioSays) {
    testing::application();
    struct Case {
        const char* name;
        int width;
        double ratio;
        int leftWidth;
        int rightX;
        int rightWidth;
        int overviewX;
    };
    // The gutter takes 48 pixels and the overview 16, and the panes share the rest. For 1000 that
    // is 936, or 468 each, with the right pane at 468 + 48 = 516. For 1001 it is 937, and the odd
    // pixel goes left. Below 64 nothing is left for the panes, and the overview's x stops at 0.
    const Case cases[] = {
        {"even split", 1000, 0.5, 468, 516, 468, 984},
        {"a half share goes left", 1001, 0.5, 469, 517, 468, 985},
        {"too narrow for text", 64, 0.5, 0, 48, 0, 48},
        {"narrower than the overview", 10, 0.5, 0, 48, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget left, gutter, right, overview;
        CompareContainerView view(&left, &gutter, &right, &overview);
        view.setSplitRatio(c.ratio);
        view.resize(c.width, 300);
        view.layoutChildren();
        EXPECT_EQ(left.geometry(), QRect(0, 0, c.leftWidth, 300));
        EXPECT_EQ(gutter.geometry(), QRect(c.leftWidth, 0, 48, 300));
        EXPECT_EQ(right.geometry(), QRect(c.rightX, 0, c.rightWidth, 300));
        EXPECT_EQ(overview.geometry(), QRect(c.overviewX, 0, 16, 300));
        // The children live on the stack, and a QWidget deletes its children when it is destroyed.
        // As view was declared last it goes first, so the children must be released before that.
        left.setParent(nullptr);
        gutter.setParent(nullptr);
        right.setParent(nullptr);
        overview.setParent(nullptr);
    }
}

TEST(CompareContainerView, AStoredRatioOutsideTheSplittersRangeIsBroughtIntoIt) {
    testing::application();
    testing::TemporaryFolder folder;
    AppDefaults defaults(folder / "settings.json");
    struct Case {
        const char* name;
        nlohmann::json stored;
        double ratio;
    };
    // Null, text, zero and negative values count as no ratio and give 0.5. Positive numbers are
    // limited to 0.15 to 0.85, so 0.05 becomes 0.15 and the integer 7 becomes 0.85.
    const Case cases[] = {{"none", nullptr, 0.5},      {"zero", 0, 0.5},          {"negative", -0.4, 0.5},
                          {"inside", 0.3, 0.3},        {"too small", 0.05, 0.15}, {"one or more", 1.0, 0.85},
                          {"a whole number", 7, 0.85}, {"text", "wide", 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setValue(CompareContainerView::kSplitRatioKey, c.stored);
        EXPECT_DOUBLE_EQ(CompareContainerView::storedSplitRatio(defaults), c.ratio);
    }
}

TEST(PaneContainerView, TheScrollViewStartsBelowTheHeaderStripEvenWithoutAHeader) {
    testing::application();
    auto* scroll = new QWidget;
    PaneContainerView container(scroll);
    container.resize(300, 200);
    container.layoutChildren();
    // The header strip takes 46 of the 200 pixels whether or not there is a header, so the scroll
    // view does not jump when one is set.
    EXPECT_EQ(scroll->geometry(), QRect(0, 46, 300, 154));
    // Hidden before there is a placeholder at all: the state has to be remembered and applied to
    // the view set afterwards.
    container.setPlaceholderVisible(false);
    auto* placeholder = new QWidget;
    container.setPlaceholderView(placeholder);
    EXPECT_TRUE(placeholder->isHidden());
    EXPECT_EQ(placeholder->geometry(), scroll->geometry());
    auto* header = new QWidget;
    container.setHeaderView(header);
    // No layoutChildren call since the header was set, so setting it must also place it.
    EXPECT_EQ(header->geometry(), QRect(0, 0, 300, 46));
}

TEST_F(CompareEditorControllerTest, AFoldMarkerFarAlongALongLineIsLabelledAsNearItsStart) {
    // Scrolled millions of points along a line, beyond Qt's fixed point, as near its start.
    std::u16string tail;
    // Twenty equal lines after the only difference are more than the kept context, so a fold
    // appears.
    for (int i = 0; i < 20; ++i) tail += numberedLine(u"same ", i);
    std::u16string line;
    while (line.size() < 5'300'000) line += u"int value = 42; ";
    compare(line + u"a\n" + tail, line + u"b\n" + tail);
    m_controller->setShowsOnlyDifferences(true);
    ASSERT_FALSE(m_controller->folds().empty());
    PaneTextView* view = m_controller->leftPane().textView();
    const Fold& fold = m_controller->folds().front();
    const RowGeometry& geometry = m_controller->geometry();
    // Pixels of the marker's band that differ from its fill at the band's right end: the label's.
    const auto labelled = [&](int offset) {
        // Scrolls, lets the view settle and paints it into an image. The counted pixels depend on
        // the right end of the band being plain fill, so the label must not reach that far.
        view->horizontalScrollBar()->setValue(offset);
        QCoreApplication::processEvents();
        QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        view->viewport()->render(&image);
        // Turns the marker's document position into viewport pixels; the two rows skipped at each
        // edge keep the band's border out of the count.
        const int top = static_cast<int>(geometry.y(fold.rows.lowerBound)) - view->verticalScrollBar()->value();
        const int bottom = top + static_cast<int>(geometry.height(fold.rows.lowerBound));
        int count = 0;
        for (int y = top + 2; y < bottom - 2; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != image.pixel(image.width() - 1, y)) ++count;
        return count;
    };
    const int nearStart = labelled(0);
    // Without this check, a label that is never painted would pass below, as zero equals zero.
    ASSERT_GT(nearStart, 0);
    // Qt's text positions are 26.6 fixed point and end at 2^31 / 64, about 33.5 million. Of the
    // two offsets tried next, 20 million lies below that and 40 million above it.
    ASSERT_GT(view->horizontalScrollBar()->maximum(), 40'000'000);
    for (const int offset : {20'000'000, 40'000'000}) EXPECT_EQ(labelled(offset), nearStart) << offset;
}

}  // namespace
}  // namespace brindleaf
