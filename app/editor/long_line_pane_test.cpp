/*
 * Tests a pane whose lines are far too long to be laid out whole, so that the layout shapes only
 * windows of them around what is shown. The fixture loads text into the left pane, waits for the
 * document and paints once; tests then scroll, type or move the caret and paint again where
 * windows must be refreshed. Results are held against an independent measure: columns times the
 * character width, the column count of TextMeasuring, the same text loaded afresh, or a short line
 * with the same characters. Offsets count UTF-16 units, so the position within a window is the
 * line position less the window's offset.
 */
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextLayout>

#include "app/editor/editor_pane.h"
#include "app/editor/editor_test_support.h"
#include "app/editor/pane_text_layout.h"
#include "app/editor/pane_text_view.h"
#include "app/editor/text_measures.h"
#include "core/text/syntax_language.h"

namespace brindleaf {
namespace {

using testing::EditorTest;
using testing::processEventsUntil;

constexpr int kLong = 300'000;

// ASCII words, so every unit is one column.
std::u16string asciiLine(int length) {
    // The words repeat in a fixed pattern and resize cuts the overshoot, so the same length gives
    // the same text again. The undo test relies on this when it builds the original line a second
    // time.
    std::u16string line;
    for (int i = 0; static_cast<int>(line.size()) < length; ++i) line += i % 7 == 0 ? u"value " : u"x1 ";
    line.resize(static_cast<std::size_t>(length));
    return line;
}

// A pane showing lines far longer than a layout is made for.
class LongLinePaneTest : public EditorTest {
protected:
    // The fixed container size keeps the viewport far narrower than the long lines, so the view
    // has to scroll to reach most of their text.
    void SetUp() override {
        EditorTest::SetUp();
        m_controller = std::make_unique<CompareEditorController>();
        m_controller->containerView()->resize(900, 400);
        m_controller->containerView()->show();
    }

    EditorPane& pane() { return m_controller->leftPane(); }
    PaneTextLayout& layout() { return *pane().textLayout(); }
    int lineStart(int number) { return pane().paneText().lineStart(number); }
    // Where the caret at `position` is drawn (content coordinates).
    QRectF caretAt(int position) { return layout().cursorRect(position); }
    int caret() { return pane().textView()->selection().position; }
    void placeCaret(int position) { pane().textView()->setSelection(PaneSelection::caret(position)); }
    double characterWidth() { return pane().metrics().characterWidth; }
    double inset() { return pane().metrics().insets.width(); }

    void load(std::u16string text) {
        m_controller->setDocument(PaneDocument::makeText(std::move(text)), PaneSide::left);
        // The document may be built after setDocument returns, so caret, layout and scroll
        // positions are read only once the wait is over and the pending events have run.
        ASSERT_TRUE(testing::waitForDocuments(*m_controller));
        QCoreApplication::processEvents();
        paint();
    }
    // Renders into an image that is thrown away: the aim is to run the painting code, and with it
    // the layout of the windows in view, without waiting for the screen.
    void paint() {
        QWidget* viewport = pane().textView()->viewport();
        QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
        viewport->render(&image);
    }
    // Content coordinates: the viewport's size moved by the scroll offsets, the form in which
    // shownLayout takes its rectangle.
    QRectF visibleRect() {
        const QWidget* viewport = pane().textView()->viewport();
        return QRectF(pane().horizontalOffset(), pane().verticalOffset(), viewport->width(), viewport->height());
    }
    // Events are processed after the key so that scrolling or layout work put off until then is
    // done before a test reads the result.
    void press(Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(pane().textView(), &event);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<CompareEditorController> m_controller;
};

TEST_F(LongLinePaneTest, ALongLineIsLaidOutOnlyAroundWhatIsShown) {
    const std::u16string longLine = asciiLine(kLong);
    load(u"short\n" + longLine + u"\nend");

    EXPECT_EQ(layout().lineLayout(0)->lineCount(), 1);
    // A layout of the whole line would shape every character.
    EXPECT_EQ(layout().lineLayout(1), nullptr);
    EXPECT_TRUE(layout().isLongLine(1));
    EXPECT_FALSE(layout().isLongLine(0));

    // The line is as wide as its columns, so the scroll bar reaches its end.
    EXPECT_DOUBLE_EQ(layout().lineWidth(1), kLong * characterWidth());
    QScrollBar* bar = pane().textView()->horizontalScrollBar();
    // The scroll range ends where the last part of the content fills the viewport, so maximum plus
    // viewport width is the full width that can be reached.
    EXPECT_GE(bar->maximum() + pane().textView()->viewport()->width(), kLong * characterWidth());

    for (const int value : {0, bar->maximum() / 2, bar->maximum()}) {
        SCOPED_TRACE(value);
        bar->setValue(value);
        paint();
        const QRectF shown = visibleRect();
        const auto [window, offset] = layout().shownLayout(1, shown);
        ASSERT_NE(window, nullptr);
        // The window's size is bounded however long the line is, and its start is a multiple of
        // the chunk length.
        EXPECT_LE(window->text().size(), 16 * PaneTextLayout::longLineChunk);
        EXPECT_EQ(offset % PaneTextLayout::longLineChunk, 0);
        EXPECT_EQ(window->text().toStdU16String(),
                  longLine.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(window->text().size())));
        // What is shown of the line lies inside the window.
        const double left = window->position().x() + window->lineAt(0).x();
        const double right = left + window->lineAt(0).naturalTextWidth();
        // At scroll value 0 the view starts left of the text by the inset, so the window need only
        // reach the inset there. At the far end the right side is likewise bounded by the line's
        // own end.
        EXPECT_LE(left, std::max(shown.left(), inset()));
        EXPECT_GE(right, std::min(shown.right(), inset() + kLong * characterWidth()));
    }
    // Nothing laid out all of it.
    EXPECT_LT(layout().laidOutLength(), kLong);
}

TEST_F(LongLinePaneTest, CaretAndHitTestingFollowTheColumnsAcrossWindows) {
    const std::u16string longLine = asciiLine(kLong);
    load(u"short\n" + longLine);
    const int start = lineStart(1);
    const double y = layout().lineTop(1) + layout().lineHeight() / 2;
    // Both ends of the line are included, and three neighbouring columns around 4'096 show that
    // caret places run on without a jump.
    for (const int column : {0, 4'095, 4'096, 4'097, 150'000, kLong - 1, kLong}) {
        SCOPED_TRACE(column);
        const QRectF caret = caretAt(start + column);
        EXPECT_NEAR(caret.left(), inset() + column * characterWidth(), 0.5);
        EXPECT_DOUBLE_EQ(caret.top(), layout().lineTop(1));
        // A quarter of a character right of a caret place is nearer to that place than to the
        // next, so the hit must give the same column. For kLong the point is past the end, and a
        // fuzzy hit falls back to the end.
        const double x = inset() + (column + 0.25) * characterWidth();
        EXPECT_EQ(layout().hitTest(QPointF(x, y), Qt::FuzzyHit), start + column);
    }
    // Past the line's end nothing is hit exactly.
    EXPECT_EQ(layout().hitTest(QPointF(inset() + (kLong + 5) * characterWidth(), y), Qt::ExactHit), -1);
}

TEST_F(LongLinePaneTest, EndAndHomeKeepTheCaretInViewAndTypingReachesTheLine) {
    const std::u16string longLine = asciiLine(kLong);
    load(longLine + u"\nnext");
    pane().textView()->setFocus();
    placeCaret(10);

    press(Qt::Key_End);
    EXPECT_EQ(caret(), kLong);
    // Compares the caret's content coordinates with the horizontal span in view; it reads the
    // caret and the offset anew at each call, so it serves after every key.
    const auto inView = [&] {
        const QRectF drawn = caretAt(caret());
        return drawn.left() >= pane().horizontalOffset() &&
               drawn.right() <= pane().horizontalOffset() + pane().textView()->viewport()->width();
    };
    EXPECT_GT(pane().horizontalOffset(), 0);
    EXPECT_TRUE(inView());

    QKeyEvent typed(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    QApplication::sendEvent(pane().textView(), &typed);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane().text(), longLine + u"z\nnext");
    EXPECT_TRUE(inView());

    // The typed letter left the caret at kLong + 1, so two steps to the left bring it to kLong -
    // 1.
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    EXPECT_EQ(caret(), kLong - 1);
    EXPECT_TRUE(inView());

    press(Qt::Key_Home);
    EXPECT_EQ(caret(), 0);
    EXPECT_TRUE(inView());
    // An offset below the inset means the first character is in view, though the pane need not be
    // scrolled exactly to 0.
    EXPECT_LT(pane().horizontalOffset(), inset());
}

TEST_F(LongLinePaneTest, SelectionCopyAndTheTextOfALongLineStayExact) {
    // Characters shown through stand-ins sit inside the line, beyond the first window.
    std::u16string longLine = asciiLine(kLong);
    // The characters are replaced one for one, so the line keeps its length and the positions used
    // below still hold. Both would break the line if they were handed to a text layout as they
    // are.
    longLine[100'000] = u'\r';
    longLine[100'001] = u'\u2028';
    const std::u16string text = u"a\n" + longLine + u"\nb\n";
    load(text);
    EXPECT_EQ(pane().text(), text);

    const int start = lineStart(1);
    // The selection runs over the replaced characters at 100'000 and 100'001, so the copy must
    // bring back the real ones. It covers 200'000 - 4'000 = 196'000 units.
    pane().textView()->setSelection(PaneSelection{start + 4'000, start + 200'000});
    paint();
    pane().textView()->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdU16String(), longLine.substr(4'000, 196'000));

    // The window drawn there shows the stand-ins, not line breaks.
    const double x = inset() + 100'000 * characterWidth();
    const auto [window, offset] = layout().shownLayout(1, QRectF(x - 100, 0, 200, 1000));
    const QString shown = window->text();
    EXPECT_EQ(shown.at(100'000 - offset), QChar(u'\u240D'));
    EXPECT_EQ(shown.at(100'001 - offset), QChar(u'\u21B5'));

    // Typing and taking it back leaves exactly the loaded text.
    placeCaret(start + 150'000);
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    QApplication::sendEvent(pane().textView(), &typed);
    // Painting between the two keys lays the edited window out once with the extra letter, so that
    // the removal starts from a refreshed state.
    paint();
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(pane().textView(), &erase);
    paint();
    EXPECT_EQ(pane().text(), text);
}

TEST_F(LongLinePaneTest, ColumnsOfALongLineAreThoseOfTheWidestLineMeasure) {
    struct Case {
        const char* name;
        std::u16string unit;
        // Qt lays a window's tabs out from the window's own start, so after glyphs of fractional
        // widths two windows may place a tab differently.
        bool windowsAgree = true;
    };
    // The units cover tabs, whose width depends on the column they start in, characters that are
    // two columns wide, and characters of two UTF-16 units. The mixed case joins them, and there
    // the comparison between windows is left out.
    const std::vector<Case> cases = {
        {"tabs", u"\tab"},
        {"wide", u"\u4E2D\u6587 "},
        {"surrogate pairs", u"\U0001F600x"},
        {"mixed", u"a\t\u00E9\U0001F600\t\u4E2D", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string longLine;
        while (longLine.size() < 100'000) longLine += c.unit;
        load(longLine);
        const std::int64_t columns = TextMeasuring::widestLineColumns(
            longLine, IndexRange{0, static_cast<std::int64_t>(longLine.size())}, pane().metrics().tabWidth);
        EXPECT_EQ(layout().lineColumns(0), columns);
        // The content is one column wider than the line, with the inset on both sides.
        EXPECT_DOUBLE_EQ(pane().contentWidth(), (columns + 1) * characterWidth() + 2 * inset());
        // A window starts where the text before it ends, as a window holding both draws it.
        const int chunk = 5 * PaneTextLayout::longLineChunk;
        const QRectF caret = caretAt(chunk);
        const auto [window, offset] = layout().shownLayout(0, QRectF(caret.left() - 50, 0, 100, 10));
        // The rectangle begins 50 points left of the caret place, so the window starts before it
        // and the place can be measured from inside that window.
        ASSERT_LT(offset, chunk);
        if (c.windowsAgree) {
            EXPECT_NEAR(window->position().x() + window->lineAt(0).cursorToX(chunk - offset), caret.left(), 0.5);
        }
        // A point at a window's edge never hits between the halves of a surrogate pair.
        for (int at = PaneTextLayout::longLineChunk; at < 8 * PaneTextLayout::longLineChunk;
             at += PaneTextLayout::longLineChunk) {
            const QPointF point(caretAt(at).left() + 0.5, layout().lineTop(0) + layout().lineHeight() / 2);
            const int hit = layout().hitTest(point, Qt::FuzzyHit);
            // A hit lies inside a pair when the unit at the hit is a low surrogate and the one
            // before it a high one; a caret there would split the character. The half point added
            // above keeps the point just right of the edge.
            EXPECT_FALSE(QChar::isLowSurrogate(longLine[static_cast<std::size_t>(hit)]) &&
                         QChar::isHighSurrogate(longLine[static_cast<std::size_t>(hit) - 1]))
                << hit;
        }
    }
}

TEST_F(LongLinePaneTest, TextNarrowerThanItsColumnsIsDrawnWithoutGaps) {
    // Counted two columns a unit, drawn one column wide.
    const std::vector<std::pair<const char*, std::u16string>> cases = {
        {"cyrillic", u"\u0436\u0438\u0437\u043D\u044C "},
        {"accented", u"caf\u00E9 na\u00EFve "},
    };
    for (const auto& [name, unit] : cases) {
        SCOPED_TRACE(name);
        std::u16string longLine;
        while (longLine.size() < 100'000) longLine += unit;
        load(longLine);
        // The end is taken from the caret, not from columns times the character width: these lines
        // are drawn narrower than their column count, which would put the end too far right.
        const double end = caretAt(static_cast<int>(longLine.size())).left();
        QScrollBar* bar = pane().textView()->horizontalScrollBar();
        for (int step = 0; step < 20; ++step) {
            // The steps go from the start to 19/20 of the drawn width, so windows are checked
            // along nearly the whole line.
            const int value = static_cast<int>((end - inset()) * step / 20);
            SCOPED_TRACE(value);
            bar->setValue(value);
            paint();
            const QRectF shown = visibleRect();
            const auto [window, offset] = layout().shownLayout(0, shown);
            const double left = window->position().x() + window->lineAt(0).x();
            const double right = left + window->lineAt(0).naturalTextWidth();
            EXPECT_LE(left, std::max(shown.left(), inset()));
            EXPECT_GE(right, std::min(shown.right(), end));
            // Hit-testing finds the character drawn under the point.
            const QPointF point(shown.center().x(), layout().lineTop(0) + layout().lineHeight() / 2);
            const int hit = layout().hitTest(point, Qt::FuzzyHit);
            const double x = window->position().x() + window->lineAt(0).cursorToX(hit - offset);
            // The caret place of the hit may lie to either side of the point, but by no more than
            // one character width. A larger distance would mean that hit testing and drawing
            // disagree.
            EXPECT_NEAR(x, point.x(), characterWidth());
        }
    }
}

TEST_F(LongLinePaneTest, SyntaxColoursOfALongLineAreDrawnInItsWindows) {
    std::u16string longLine;
    while (longLine.size() < 100'000) longLine += u"int value = 42; ";
    load(longLine);
    pane().setSyntaxLanguage(&SyntaxLanguage::cpp());
    // Highlighting finishes later than setSyntaxLanguage, so the test waits until none is pending
    // and then paints, which gives the window its formats.
    ASSERT_TRUE(processEventsUntil([&] { return !pane().isHighlightingPending(); }));
    ASSERT_FALSE(pane().syntaxTokens().isEmpty());
    paint();
    const auto [window, offset] = layout().shownLayout(0, visibleRect());
    EXPECT_EQ(offset, 0);
    EXPECT_FALSE(window->formats().isEmpty());
    // Colouring must not bring back a layout of the whole line.
    EXPECT_EQ(layout().lineLayout(0), nullptr);
}

TEST_F(LongLinePaneTest, EditsInsideALongLineKeepItsColumnsAndCaretAsAFreshLoadHasThem) {
    // Each edit is applied where it says, then the line's columns, width and caret places are
    // compared with those of the edited text loaded anew.
    struct Edit {
        // The text goes through the edits in order, so each position refers to what the earlier
        // edits left. An at of -1 stands for the end of the text at that moment. The surrogate
        // pair goes in at 2 * chunk - 1, which puts its halves on either side of a chunk's edge,
        // and the removal starts 10 units before one edge and takes three chunks' worth.
        const char* name;
        int at;
        int removed;
        std::u16string added;
    };
    const int chunk = PaneTextLayout::longLineChunk;
    const std::vector<Edit> edits = {
        {"typing mid-line", 150'000, 0, u"x"},
        {"a tab before tabs", 3, 0, u"\t"},
        {"wide text", 7 * chunk + 5, 0, u"\u4E2D\u6587"},
        {"a pair across a chunk's edge", 2 * chunk - 1, 0, u"\U0001F600"},
        {"removal across chunks", chunk - 10, 3 * chunk, u""},
        {"a long paste", 20, 0, std::u16string(5 * chunk, u'y')},
        {"the line's end", -1, 0, u"end"},
    };
    std::u16string text;
    for (int i = 0; text.size() < 200'000; ++i) text += i % 5 == 0 ? u"a\tb\u00E9 " : u"word ";
    load(text);
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        const int at = edit.at < 0 ? static_cast<int>(text.size()) : edit.at;
        pane().textView()->replaceAsUser(at, edit.removed, edit.added);
        QCoreApplication::processEvents();
        paint();
        // The same edit is made on the plain string, which is what the pane's text is checked
        // against and what the second pane loads.
        text.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(edit.removed), edit.added);
        ASSERT_TRUE(pane().text() == text);
        const std::int64_t columns = layout().lineColumns(0);
        const double width = layout().lineWidth(0);
        std::vector<double> carets;
        // At 200'000 units this step gives 21 places, from 0 to 199'460. The loop below must use
        // the same step, since it pairs the places by index.
        for (int position = 0; position <= static_cast<int>(text.size()); position += 9'973)
            carets.push_back(caretAt(position).left());

        // The right pane measures the edited text from nothing, while the left one has carried its
        // measurements through the edits. Columns must match exactly, widths within rounding.
        EditorPane& fresh = m_controller->rightPane();
        m_controller->setDocument(PaneDocument::makeText(text), PaneSide::right);
        ASSERT_TRUE(testing::waitForDocuments(*m_controller));
        QCoreApplication::processEvents();
        PaneTextLayout& measured = *fresh.textLayout();
        EXPECT_EQ(columns, measured.lineColumns(0));
        EXPECT_NEAR(width, measured.lineWidth(0), 0.01);
        // Qt places a window's tabs from the window's own start, and the two lines' windows may
        // start at other units, so a caret after a tab may stand up to a stop apart.
        const double stop = pane().metrics().tabWidth * characterWidth();
        std::size_t index = 0;
        for (int position = 0; position <= static_cast<int>(text.size()); position += 9'973, ++index)
            EXPECT_NEAR(carets[index], measured.cursorRect(position).left(), stop) << position;
        // What is drawn of the edited place is the text there.
        const auto [window, offset] = layout().shownLayout(0, QRectF(caretAt(at).left(), 0, 100, 10));
        EXPECT_EQ(window->text().toStdU16String().substr(0, 1), text.substr(static_cast<std::size_t>(offset), 1));
        EXPECT_LE(offset, at);
        // The window must hold the edited place: it starts at or before it and reaches at least
        // one unit past it, or the end of the text if that comes first.
        EXPECT_GE(offset + window->text().size(), std::min<std::size_t>(text.size(), at + 1));
    }
}

TEST_F(LongLinePaneTest, TheCaretBlinksInALongLineAfterTypingWhereItNowStands) {
    load(asciiLine(kLong) + u"\nnext");
    PaneTextView* view = pane().textView();
    // The view needs the focus for its caret to blink, so the window is activated first and the
    // focus is asserted below.
    view->activateWindow();
    view->setFocus();
    placeCaret(1'000);
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    QApplication::sendEvent(view, &typed);
    QCoreApplication::processEvents();
    ASSERT_EQ(caret(), 1'001);
    ASSERT_TRUE(view->hasFocus());

    // The columns where the view differs between its frames over two blinks: the caret's only.
    const QImage first = view->viewport()->grab().toImage();
    // Starting from the image's width and -1 means that without any changed pixel rightmost stays
    // negative, which the assertion after the loop reports as a caret that didn't blink.
    int leftmost = first.width();
    int rightmost = -1;
    QElapsedTimer clock;
    clock.start();
    // cursorFlashTime covers one full cycle of showing and hiding, so two of them hold several
    // changes whatever phase the first frame was taken in.
    while (clock.elapsed() < 2 * QApplication::cursorFlashTime()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QImage frame = view->viewport()->grab().toImage();
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (frame.pixel(x, y) != first.pixel(x, y)) {
                    leftmost = std::min(leftmost, x);
                    rightmost = std::max(rightmost, x);
                }
    }
    ASSERT_GE(rightmost, 0) << "the caret never blinked";
    // The caret's content coordinate less the scroll offset is its place in the grabbed image. A
    // change outside two pixels of it would mean that a caret is drawn somewhere else, for
    // instance where it stood before typing.
    const double x = caretAt(1'001).left() - pane().horizontalOffset();
    EXPECT_GE(leftmost, static_cast<int>(x) - 2);
    EXPECT_LE(rightmost, static_cast<int>(x) + 2);

    // Away from the long line the caret blinks too.
    press(Qt::Key_Down);
    EXPECT_EQ(testing::caretLine(*view), 1);
    const QImage away = view->viewport()->grab().toImage();
    bool changed = false;
    clock.restart();
    // Here one changed pixel is proof enough, so the loop ends at the first difference.
    while (!changed && clock.elapsed() < 2 * QApplication::cursorFlashTime()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        changed = view->viewport()->grab().toImage() != away;
    }
    EXPECT_TRUE(changed);
}

TEST_F(LongLinePaneTest, TypingInALongLineInsertsAtTheCaretAndUndoTakesItBack) {
    std::u16string text = asciiLine(kLong);
    load(text);
    pane().textView()->setFocus();
    placeCaret(kLong / 2);
    for (const char* key : {"a", "b", "\t", "C"}) {
        // The letters share the code Key_A because what gets inserted is the event's text; the tab
        // needs its own key code. The keys follow one another without events being processed
        // between them, so each must find the caret where the one before left it.
        QKeyEvent press(QEvent::KeyPress, key[0] == '\t' ? Qt::Key_Tab : Qt::Key_A, Qt::NoModifier,
                        QString::fromLatin1(key));
        QApplication::sendEvent(pane().textView(), &press);
    }
    QCoreApplication::processEvents();
    text.insert(static_cast<std::size_t>(kLong / 2), u"ab\tC");
    // The eight units around the caret are compared first, as a failure there prints something
    // readable. The full texts are compared inside EXPECT_TRUE, which keeps 300'000 units out of
    // the message.
    EXPECT_EQ(pane().text().substr(kLong / 2 - 2, 8), text.substr(kLong / 2 - 2, 8));
    EXPECT_TRUE(pane().text() == text);
    EXPECT_EQ(caret(), kLong / 2 + 4);
    // The caret is shown where it stands, inside the view.
    const QRectF drawn = caretAt(kLong / 2 + 4);
    EXPECT_GE(drawn.left(), pane().horizontalOffset());
    EXPECT_LE(drawn.right(), pane().horizontalOffset() + pane().textView()->viewport()->width());
    // The four keys may form fewer than four undo steps, so the loop also ends when nothing is
    // left to undo.
    for (int step = 0; step < 4 && m_controller->undoManager().canUndo(); ++step) {
        m_controller->undoManager().undo();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(pane().text() == asciiLine(kLong));
    EXPECT_EQ(layout().lineColumns(0), kLong);
}

TEST_F(LongLinePaneTest, ALongLineMeasuredInTheBackgroundMeasuresAsOnTheMainThread) {
    // Long enough to be measured on a worker.
    std::u16string text;
    // Tabs, wide characters and pairs are mixed, so the columns can't be had from the length
    // alone: a measurement made in parts must carry the column on across them for the tabs to come
    // out right.
    for (int i = 0; text.size() < 400'000; ++i) text += i % 3 == 0 ? u"a\tb\u00E9\U0001F600 " : u"\u4E2D word ";
    load(text + u"\nshort");
    ASSERT_TRUE(layout().isLongLine(0));
    const std::int64_t columns = layout().lineColumns(0);
    const double width = layout().lineWidth(0);
    std::vector<double> carets;
    for (int position = 0; position <= static_cast<int>(text.size()); position += 7'919)
        carets.push_back(caretAt(position).left());
    EXPECT_EQ(columns, TextMeasuring::widestLineColumns(text, IndexRange{0, static_cast<std::int64_t>(text.size())},
                                                        pane().metrics().tabWidth));

    // Other tab stops and back make the layout measure the line itself.
    const EditorMetrics original = pane().metrics();
    // Wider tab stops move what follows the tabs, so the column count has to change; going back
    // must then give the earlier count, width and caret places exactly, not just nearly.
    pane().apply(EditorMetrics(original.font, original.tabWidth + 1));
    EXPECT_NE(layout().lineColumns(0), columns);
    pane().apply(original);
    EXPECT_EQ(layout().lineColumns(0), columns);
    EXPECT_DOUBLE_EQ(layout().lineWidth(0), width);
    std::size_t index = 0;
    for (int position = 0; position <= static_cast<int>(text.size()); position += 7'919, ++index)
        EXPECT_DOUBLE_EQ(caretAt(position).left(), carets[index]) << position;
}

TEST_F(LongLinePaneTest, CaretKeysAndDeletingInALongLineGoAsInAShortLine) {
    // The same clusters in a long line and in a short one, which Qt's own cursor handles: combining
    // marks, pairs, an emoji sequence, flags, ideographs, a tab, other spaces and separators, between
    // plain words; by characters and by words. The word before them is the same in both.
    const std::u16string probe =
        u"ab e\u0301\u0301 x\U0001F600y \U0001F469\u200D\U0001F4BB z\U0001F1EB\U0001F1F7"
        u"\U0001F1E9\U0001F1EA \u4E2D\u6587\t\u00E9q a.b,,c  (x)\u00A0y\u3000z-\"q\\w+=!";
    const std::u16string tail = u" end of the line";
    const std::u16string longLine = asciiLine(kLong) + u" lead " + probe + tail;
    const std::u16string shortLine = u"lead " + probe + tail;
    load(longLine + u"\n" + shortLine);
    ASSERT_TRUE(layout().isLongLine(0));
    ASSERT_FALSE(layout().isLongLine(1));
    PaneTextView* view = pane().textView();
    view->setFocus();
    // " lead " has 6 units in the long line and "lead " has 5 in the short one, so offset 0 is the
    // start of the probe in both.
    const int longStart = kLong + 6;
    const int shortStart = lineStart(1) + 5;

    // Position and anchor are kept relative to the probe's start, which makes the outcomes of the
    // two lines directly comparable. removed is the number of units the key deleted.
    struct Outcome {
        int position;
        int anchor;
        int removed;
        bool operator==(const Outcome&) const = default;
    };
    const auto run = [&](int start, int offset, int selected, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        view->setSelection(PaneSelection{start + offset + selected, start + offset});
        const int before = pane().paneText().size();
        const QString text = key == Qt::Key_Backspace ? QStringLiteral("\b")
                             : key == Qt::Key_Delete  ? QStringLiteral("\x7f")
                                                      : QString();
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(view, &event);
        QCoreApplication::processEvents();
        const PaneSelection after = view->selection();
        const Outcome outcome{after.position - start, after.anchor - start, before - pane().paneText().size()};
        // A deletion is undone at once so that the next run meets the same text. Since the short
        // line follows the long one, shortStart would also be wrong after a removal left in the
        // long line. Keys that only move the caret leave nothing to undo.
        if (outcome.removed != 0) {
            m_controller->undoManager().undo();
            QCoreApplication::processEvents();
        }
        return outcome;
    };
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Key keys[] = {{Qt::Key_Right, Qt::NoModifier},
                        {Qt::Key_Left, Qt::NoModifier},
                        {Qt::Key_Right, Qt::ShiftModifier},
                        {Qt::Key_Left, Qt::ShiftModifier},
                        {Qt::Key_Delete, Qt::NoModifier},
                        {Qt::Key_Backspace, Qt::NoModifier},
                        {Qt::Key_Right, Qt::ControlModifier},
                        {Qt::Key_Left, Qt::ControlModifier},
                        {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier},
                        {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier},
                        {Qt::Key_Delete, Qt::ControlModifier},
                        {Qt::Key_Backspace, Qt::ControlModifier}};
    const int probeLength = static_cast<int>(probe.size());
    // The offsets begin 2 units before the probe and end 2 after it, so moves and deletions also
    // cross its borders. At the far end 3 more units are selected, which still fits in the tail.
    for (int offset = -2; offset <= probeLength + 2; ++offset) {
        for (const int selected : {0, 3}) {
            for (const Key& key : keys) {
                const Outcome inShort = run(shortStart, offset, selected, key.key, key.modifiers);
                const Outcome inLong = run(longStart, offset, selected, key.key, key.modifiers);
                EXPECT_EQ(inLong, inShort)
                    << "key " << key.key << " with " << key.modifiers << " at " << offset << ", " << selected
                    << " selected: long line " << inLong.position << " " << inLong.anchor << " " << inLong.removed
                    << ", short line " << inShort.position << " " << inShort.anchor << " " << inShort.removed;
            }
        }
    }
    // All deletions have been undone, so the text must be the loaded one again.
    EXPECT_TRUE(pane().text() == longLine + u"\n" + shortLine);
}

TEST_F(LongLinePaneTest, AnInputMethodReadsALongLineAroundTheCaretAsInAShortLine) {
    // The same text before and after the caret in a long line and in a short one, whose answers Qt's
    // own text control gives; the long line's are bounded, and its caret stands where it is drawn.
    const std::u16string probe = u"ab e\u0301 x\U0001F600y \u4E2D\u6587\t\u00E9q a.b";
    const std::u16string longLine = asciiLine(kLong) + u" lead " + probe + u" end";
    const std::u16string shortLine = u"lead " + probe + u" end";
    load(longLine + u"\n" + shortLine);
    ASSERT_TRUE(layout().isLongLine(0));
    PaneTextView* view = pane().textView();
    view->setFocus();
    struct Answer {
        QString surrounding;
        int cursor = 0;
        int anchor = 0;
        QString before;
        QString after;
        QRectF caret;
    };
    // The caret is brought into view before asking, because its rectangle is checked against the
    // viewport below.
    const auto ask = [&](int start, int offset, int selected) {
        view->setSelection(PaneSelection{start + offset, start + offset + selected});
        view->revealCursor();
        QCoreApplication::processEvents();
        return Answer{view->inputMethodQuery(Qt::ImSurroundingText).toString(),
                      view->inputMethodQuery(Qt::ImCursorPosition).toInt(),
                      view->inputMethodQuery(Qt::ImAnchorPosition).toInt(),
                      view->inputMethodQuery(Qt::ImTextBeforeCursor).toString(),
                      view->inputMethodQuery(Qt::ImTextAfterCursor).toString(),
                      view->inputMethodQuery(Qt::ImCursorRectangle).toRectF()};
    };
    // Skipping the space in front of "lead" makes both starts fall on the same word, so equal
    // offsets have equal text after them up to the end of the line.
    const int longStart = kLong + 1;
    const int shortStart = lineStart(1);
    // From inside the word before the probe to the line's end.
    for (int offset = 2; offset <= static_cast<int>(probe.size()) + 4; ++offset) {
        // The second choice puts one end of the selection 2 units before offset; at the smallest
        // offset, 2, that is just the start of the word.
        for (const int selected : {0, -2}) {
            const Answer inShort = ask(shortStart, offset, selected);
            const Answer inLong = ask(longStart, offset, selected);
            const std::string at = "at " + std::to_string(offset) + ", " + std::to_string(selected) + " selected";
            EXPECT_LE(inLong.surrounding.size(), 4'096) << at;
            EXPECT_EQ(inLong.surrounding.mid(inLong.cursor), inShort.surrounding.mid(inShort.cursor)) << at;
            // The long line has much more text before the caret than the short one, so its answer
            // can only be required to end with the short line's.
            EXPECT_TRUE(inLong.surrounding.left(inLong.cursor).endsWith(inShort.surrounding.left(inShort.cursor)))
                << at;
            // The surrounding text of the long line starts somewhere inside it, so cursor and
            // anchor are compared by their distance, not by their values.
            EXPECT_EQ(inLong.anchor - inLong.cursor, inShort.anchor - inShort.cursor) << at;
            // The short line is the last, the long one runs on into it.
            EXPECT_EQ(inLong.after, (inShort.surrounding.mid(inShort.cursor) + u'\n' + inShort.surrounding).left(1'024))
                << at;
            EXPECT_LE(inLong.before.size(), 4'096) << at;
            EXPECT_TRUE(inLong.before.endsWith(inShort.surrounding.left(inShort.cursor))) << at;
            // Before a short line's caret too the text is read back only so far, into the line before.
            const QString before =
                QString::fromStdU16String(longLine) + u'\n' + inShort.surrounding.left(inShort.cursor);
            EXPECT_LE(inShort.before.size(), 4'096) << at;
            EXPECT_TRUE(before.endsWith(inShort.before)) << at;
            // More than cursor + 1 units means that the answer goes back past the line break into
            // the line before.
            EXPECT_GT(inShort.before.size(), inShort.cursor + 1) << at;
            // Where the line's windows draw the caret, in the view's coordinates, as for a short line.
            const QRectF drawn = caretAt(caret()).translated(-pane().horizontalOffset(), -pane().verticalOffset());
            EXPECT_NEAR(inLong.caret.left(), drawn.left(), 1) << at;
            EXPECT_EQ(inLong.caret.top(), drawn.top()) << at;
            EXPECT_EQ(inLong.caret.height(), inShort.caret.height()) << at;
            EXPECT_GE(inLong.caret.left(), 0) << at;
            EXPECT_LE(inLong.caret.right(), view->viewport()->width()) << at;
        }
    }
}

TEST_F(LongLinePaneTest, SelectionsAndMarkersInALongLineAreDrawnAsNearItsStart) {
    // Far along a line its windows stand millions of points from the left, beyond Qt's fixed point.
    std::u16string longLine;
    while (longLine.size() < 5'300'000) longLine += u"int value = 42; ";
    load(longLine);
    ASSERT_TRUE(layout().isLongLine(0));
    PaneTextView* view = pane().textView();
    view->setFocus();
    struct Drawn {
        int selected = 0;  // pixels in the selection's colour
        int markers = 0;   // pixels that showing white space changes
    };
    // Draws the view twice around one selection, without and with white space shown, so that the
    // differing pixels are those of the markers. Showing it is switched off again so that the next
    // place starts from the same state.
    const auto draw = [&](int start) {
        view->setSelection(PaneSelection{start, start + 6});
        view->revealCursor();
        QCoreApplication::processEvents();
        QWidget* viewport = view->viewport();
        const auto render = [&] {
            QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
            viewport->render(&image);
            return image;
        };
        const QImage plain = render();
        m_controller->setShowsInvisibles(true);
        const QImage marked = render();
        m_controller->setShowsInvisibles(false);
        const QRgb highlight = view->palette().color(QPalette::Active, QPalette::Highlight).rgba();
        Drawn drawn;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                // Only pixels in the exact highlight colour count, so those blended with a glyph
                // are left out.
                if (plain.pixel(x, y) == highlight) ++drawn.selected;
                if (plain.pixel(x, y) != marked.pixel(x, y)) ++drawn.markers;
            }
        }
        return drawn;
    };
    // The text repeats every 16 units, so each place shows the same text as the first.
    const Drawn nearStart = draw(50'000);
    ASSERT_GT(nearStart.selected, 0);
    ASSERT_GT(nearStart.markers, 0);
    for (const int start : {2'000'000, 4'000'000, 5'200'000}) {
        const Drawn far = draw(start);
        // Two line heights of pixels allow the selection's edges to be off by about one pixel
        // column each, as rounding may differ that far along the line.
        EXPECT_NEAR(far.selected, nearStart.selected, 2 * pane().metrics().lineHeight) << start;
        // The markers are held to more than half the count near the start, since their edges may
        // be smoothed differently; markers that are missing or misplaced outside the view would
        // fall below it.
        EXPECT_GT(far.markers, nearStart.markers / 2) << start;
    }
}

}  // namespace
}  // namespace brindleaf
