/*
 * Checks PaneLineLayout by running it beside a reference and comparing the two. One reference is
 * the pane's own document layout, which gets the same text, placement and wrap width through the
 * fixture's load() before geometry, hits, carets and pixels are compared. The other is a second
 * PaneLineLayout built over the edited text, which shows whether a layout that lived through the
 * edits kept stale state. Further tests read the running counters laidOutLength() and
 * measuredLength() before and after a step, so they check how much work it cost as well as its
 * result. A layout follows its PaneText by itself: the tests edit the text and then query the
 * layout without telling it.
 */
#include "app/editor/pane_line_layout.h"

#include <thread>

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "app/editor/diff_text_view.h"
#include "app/editor/editor_pane.h"
#include "app/editor/editor_test_support.h"
#include "app/editor/pane_text_layout.h"

namespace brindleaf {
namespace {

using testing::EditorTest;

// Offsets of shown windows are multiples of this, so the tests place edits and carets just before,
// on and just after its multiples.
constexpr int kChunk = PaneLineLayout::longLineChunk;

// ASCII words, so every unit is one column.
std::u16string asciiLine(int length) {
    // Seven words make 24 units, and the last word is cut to give the exact length: asciiLine(10)
    // builds "value x1 x1 " and keeps "value x1 x".
    std::u16string line;
    for (int i = 0; static_cast<int>(line.size()) < length; ++i) line += i % 7 == 0 ? u"value " : u"x1 ";
    line.resize(static_cast<std::size_t>(length));
    return line;
}

// Tokens of every kind over the text, one word in three.
SyntaxTokens everyThirdWord(std::u16string_view text) {
    SyntaxTokens tokens;
    std::size_t word = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = at;
        while (end < text.size() && text[end] != u' ' && text[end] != u'\n' && text[end] != u'\t') ++end;
        // Adjacent separators give an empty word, which is neither counted nor marked. The counter
        // has already moved on when the kind is picked, so the first word takes kind 1, the fourth
        // kind 4, and so on, wrapping round at the number of kinds.
        if (end > at && word++ % 3 == 0)
            tokens.append(TextRange{at, end}, kAllSyntaxTokenKinds[word % kAllSyntaxTokenKinds.size()]);
        // Steps over the separator. After the last word this may be one past the text's size,
        // which ends the loop as well.
        at = end + 1;
    }
    return tokens;
}

struct Text {
    const char* name;
    std::u16string text;
};

// Tabs, wide characters, stand-ins, pairs and marks, empty lines, a long line among short ones.
std::vector<Text> texts() {
    // Must stay longer than 40'002 units, since the lines below write at fixed positions up to
    // there.
    std::u16string longLine = asciiLine(3 * PaneLineLayout::longLineLength);
    longLine[9'000] = u'\t';
    longLine[30'001] = u'\r';
    // Two units replace two, so the length and the positions after them stay as they were. The
    // columns may still differ, because these characters are wide.
    longLine.replace(40'000, 2, u"\u4E2D\u6587");
    return {
        {"plain", u"first line\nsecond line, longer than the first\n\nlast"},
        {"tabs and wide text", u"a\tb\t\tc\n\u4E2D\u6587\tx \u00E9t\u00E9\n\tindented\twords here"},
        {"stand-ins", u"cr\rhere\nls\u2028x\u000Cff\vvt\nnel\u0085 \uFDD0 ps\u2029end\n"},
        {"pairs and marks", u"x\U0001F600y e\u0301\u0301 z\n\U0001F469\u200D\U0001F4BB and more\n"},
        {"a long line", u"short\n" + longLine + u"\nafter it\n\tend"},
    };
}

// How the lines are placed: plain, spaced, folded, wrapped.
struct Variant {
    // A default-made variant has no placement and no wrapping, which is what load() uses when it
    // is given just a text.
    const char* name;
    PanePlacement placement;
    bool wraps = false;
};

// The drawing test picks entries 0, 2 and 4 (plain, folded, wrapped) by index, so a new variant
// belongs at the end or those indices must change too.
std::vector<Variant> variants() {
    PanePlacement spaced;
    spaced.topOffset = 7;
    spaced.spacingBefore = LineSpacing(6);
    spaced.spacingBefore.append(1, 19);
    spaced.spacingBefore.append(3, 40.5);
    PanePlacement folded;
    // Four entries against texts of three or four lines, so for some texts the list runs past the
    // last line.
    folded.visibility = {LineVisibility::visible, LineVisibility::foldMarker, LineVisibility::hidden,
                         LineVisibility::visible};
    folded.spacingBefore = LineSpacing(4);
    folded.spacingBefore.append(3, 16);
    PanePlacement hiddenHead;
    // Two entries are fewer than the lines of each text, so both layouts also have to agree on
    // lines that the list doesn't mention.
    hiddenHead.visibility = {LineVisibility::hidden, LineVisibility::hidden};
    return {
        {"plain", {}},         {"spaced", spaced},
        {"folded", folded},    {"hidden head", hiddenHead},
        {"wrapped", {}, true}, {"wrapped and spaced", spaced, true},
    };
}

// Holds the reference and the layout under test side by side: a real editor with its left pane,
// and a PaneLineLayout over a separate PaneText. Tests that need no reference pane use just
// style() and the metrics.
class PaneLineLayoutTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        m_controller = std::make_unique<CompareEditorController>();
        // The view needs a real size, because load() takes the wrap width from the pane and the
        // geometry test compares carets with the text view's.
        m_controller->containerView()->resize(900, 400);
        m_controller->containerView()->show();
    }

    EditorPane& pane() { return m_controller->leftPane(); }
    // The reference: the layout installed on the pane's document. It lives as long as the pane
    // does, so whatever a test sets on it carries over to the next text unless load() or the test
    // sets it again.
    PaneTextLayout& old() { return *pane().textLayout(); }
    QTextBlock block(int line) { return pane().document()->findBlockByNumber(line); }
    const EditorMetrics& metrics() { return pane().metrics(); }

    // Takes the values from the pane's own metrics, so a difference in results can't come from a
    // different font, line height, inset or tab stop.
    void style(PaneLineLayout& layout, bool wraps) {
        layout.setStyle(metrics().font, metrics().lineHeight, metrics().insets,
                        wraps ? metrics().wrappingParagraphStyle : metrics().paragraphStyle, metrics().characterWidth);
    }

    // The text in the old pane and in `m_text`, laid out alike.
    void load(const std::u16string& text, const Variant& variant = {}) {
        m_controller->setDocument(PaneDocument::makeText(text), PaneSide::left);
        ASSERT_TRUE(testing::waitForDocuments(*m_controller));
        // Lets events queued by the loading run first, so that they don't disturb the wrapping and
        // placement set next.
        QCoreApplication::processEvents();
        // Comes before the wrap width is read from the old layout further down, since that width
        // depends on whether the pane wraps.
        pane().setWrapsLines(variant.wraps);
        old().setPlacement(variant.placement);
        // Clears a caret that an earlier text may have left in the old layout.
        old().setLongLineCaret(std::nullopt);
        // The previous layout goes before its text is replaced, so it doesn't have to follow a
        // change from one sample to another.
        m_layout.reset();
        m_text.setText(SharedText(text));
        m_layout = std::make_unique<PaneLineLayout>(m_text);
        style(*m_layout, variant.wraps);
        m_layout->setWrapWidth(old().wrapWidth());
        m_layout->setPlacement(variant.placement);
        // The document size is copied and not worked out here, so that documentSize() starts from
        // the same given size in both layouts.
        m_layout->setDocumentSize(old().givenDocumentSize());
    }

    PaneLineLayout& layout() { return *m_layout; }

    std::unique_ptr<CompareEditorController> m_controller;
    // Declared before m_layout, which refers to it: members are destroyed in reverse order, so the
    // layout goes first.
    PaneText m_text;
    std::unique_ptr<PaneLineLayout> m_layout;
};

// For tests that draw to cause layout work and don't compare the pixels. Palette, selection and
// colours keep their defaults.
PaneLineLayout::DrawContext drawing(const QRectF& clip, std::optional<int> caret) {
    PaneLineLayout::DrawContext context;
    context.clip = clip;
    context.caret = caret;
    return context;
}

// Positions to probe: every one in short lines, a spread through long ones.
std::vector<int> probes(const PaneText& text) {
    // The line's end is added by hand because the loop stops before it. An empty line therefore
    // gives one position, and a line from 10 to 13 gives 10, 11, 12 and 13.
    std::vector<int> positions;
    for (int line = 0; line < text.lineCount(); ++line) {
        const int step = text.lineLength(line) > PaneLineLayout::longLineLength ? 997 : 1;
        for (int at = text.lineStart(line); at < text.lineEnd(line); at += step) positions.push_back(at);
        positions.push_back(text.lineEnd(line));
    }
    return positions;
}

// Runs each text in each variant through both layouts and compares from the outside in: line tops
// and heights, then hits, then carets, and last the fragments inside a line.
TEST_F(PaneLineLayoutTest, GeometryHitsAndCaretsAreThoseOfTheDocumentLayout) {
    for (const Text& text : texts()) {
        for (const Variant& variant : variants()) {
            SCOPED_TRACE(std::string(text.name) + ", " + variant.name);
            load(text.text, variant);
            const int lines = m_text.lineCount();
            ASSERT_EQ(lines, pane().document()->blockCount());
            EXPECT_EQ(layout().fragmentCounts(), old().fragmentCounts());
            // Goes one past the last line on purpose, so that both layouts must also agree on what
            // they return for the line after the end.
            for (int line = 0; line <= lines; ++line) {
                EXPECT_DOUBLE_EQ(layout().lineTop(line), old().lineTop(line)) << line;
                EXPECT_DOUBLE_EQ(layout().lineSpan(line), old().lineSpan(line)) << line;
            }
            EXPECT_DOUBLE_EQ(layout().naturalHeight(), old().naturalHeight());
            EXPECT_EQ(layout().documentSize(), old().documentSize());
            const double height = metrics().lineHeight;
            // Three samples per line height, starting above the text and ending below it, so the
            // clamping at both ends is compared too.
            for (double y = -10; y < old().naturalHeight() + 20; y += height / 3)
                EXPECT_EQ(layout().lineAt(y), old().lineAt(y)) << y;

            // Points over every line, before, inside and beyond its text, far into a long line too.
            const double width = metrics().characterWidth;
            std::vector<double> xs = {-5, 0, 3.9, 2000};
            // Steps of 0.71 of a character drift across the columns, so the points fall in left
            // and right halves alike: 0, 0.71, 1.42, 2.13 and so on, up to about column 42.
            for (int column = 0; column < 60; ++column) xs.push_back(metrics().insets.width() + column * width * 0.71);
            for (const int column : {12'000, 30'001, 40'001, 59'999, 60'000})
                xs.push_back(metrics().insets.width() + (column + 0.3) * width);
            for (int line = 0; line < lines; ++line) {
                const double top = layout().lineTop(line);
                // Half a pixel above the top and half a pixel above the bottom edge catch a line
                // chosen wrongly at a border. With spacing or hidden lines these points fall in
                // gaps or on a neighbour.
                for (const double dy : {-0.5, 0.5, height / 2, layout().lineSpan(line) - 0.5}) {
                    for (const double x : xs) {
                        const QPointF point(x, top + dy);
                        EXPECT_EQ(layout().hitTest(point, Qt::FuzzyHit), old().hitTest(point, Qt::FuzzyHit))
                            << point.x() << "," << point.y();
                        EXPECT_EQ(layout().hitTest(point, Qt::ExactHit), old().hitTest(point, Qt::ExactHit))
                            << point.x() << "," << point.y();
                    }
                }
            }

            // Carets where the text view puts them: its own rectangle in short lines, the layout's in
            // long ones.
            DiffTextView* view = pane().textView();
            // The view's cursorRect() is relative to its viewport, while the layout answers in
            // document coordinates. The scroll offset is the difference.
            const QPoint scrolled(static_cast<int>(pane().horizontalOffset()),
                                  static_cast<int>(pane().verticalOffset()));
            for (const int position : probes(m_text)) {
                const QRectF caret = layout().cursorRect(position);
                // Has a value for long lines alone, so it also decides which of the two references
                // applies to this position.
                if (const std::optional<QRectF> inLong = old().longLineCursorRect(position)) {
                    EXPECT_DOUBLE_EQ(caret.left(), inLong->left()) << position;
                    EXPECT_DOUBLE_EQ(caret.top(), inLong->top()) << position;
                    EXPECT_DOUBLE_EQ(caret.height(), inLong->height()) << position;
                    continue;
                }
                QTextCursor cursor(pane().document());
                cursor.setPosition(position);
                // The view gives whole pixels, so the layout's rectangle is rounded before the
                // comparison.
                EXPECT_EQ(caret.toRect(), view->cursorRect(cursor).translated(scrolled)) << position;
            }

            // Fragments of short lines as the document's line layouts break them.
            for (int line = 0; line < lines; ++line) {
                // A long line has no single text layout and is never broken, even when the variant
                // wraps: its one fragment is number 0.
                if (old().isLongLine(block(line))) {
                    EXPECT_EQ(layout().lineLayout(line), nullptr);
                    EXPECT_EQ(layout().fragmentOf(m_text.lineStart(line) + 5), 0);
                    continue;
                }
                const QTextLayout* reference = old().shownLayout(block(line), QRectF()).layout;
                const QTextLayout* own = layout().lineLayout(line);
                ASSERT_NE(own, nullptr);
                EXPECT_EQ(own->text().toStdU16String(), block(line).text().toStdU16String());
                EXPECT_EQ(own->position(), reference->position());
                const int start = m_text.lineStart(line);
                // A long wrapped line is probed at a spread of its positions and fragments.
                const int step = m_text.lineLength(line) > 1'000 ? 97 : 1;
                // The layout takes positions in the whole text, QTextLayout positions in the line,
                // hence the subtraction of the line's start here and its addition below.
                for (int at = start; at <= m_text.lineEnd(line); at += step)
                    EXPECT_EQ(layout().fragmentOf(at), reference->lineForTextPosition(at - start).lineNumber()) << at;
                for (int fragment = 0; fragment < reference->lineCount(); fragment += step) {
                    const QTextLine textLine = reference->lineAt(fragment);
                    EXPECT_EQ(
                        layout().fragmentRange(line, fragment),
                        std::pair(start + textLine.textStart(), start + textLine.textStart() + textLine.textLength()));
                    for (const double x : xs) {
                        // xToCursor() wants x relative to the text layout, while positionAt()
                        // takes it in document coordinates, so the layout's own left position is
                        // taken off.
                        const int expected = start + textLine.xToCursor(x - reference->position().x(),
                                                                        QTextLine::CursorBetweenCharacters);
                        EXPECT_EQ(layout().positionAt(line, fragment, x), expected)
                            << line << " " << fragment << " " << x;
                    }
                }
            }
        }
    }
}

// Draws the same look through both layouts into two images of equal size and counts the pixels
// that differ. Both draw through the same kind of painter and palette, so exact equality can be
// asked for.
TEST_F(PaneLineLayoutTest, DrawingGivesTheDocumentLayoutsPixels) {
    struct Look {
        const char* name;
        bool tokens;
        bool highlighted;
        int selectionFrom;  // from the start of line 1 (negative: none)
        int selectionTo;
        int caret;  // from the start of line 1 (negative: none)
        int leftColumn = 0;
    };
    // The offsets suit the long sample. For shorter texts they are cut to the text's size when
    // used, so 60'100 there simply means up to the end.
    const std::vector<Look> looks = {
        {"plain text", false, false, -1, -1, -1},
        {"tokens, a caret", true, false, -1, -1, 3},
        {"a selection over line feeds", false, false, 2, 60'100, 60'100},
        {"tokens under a selection", true, false, 1, 4, 4},
        {"tokens on the changed words' highlight", true, true, -1, -1, -1},
        {"far along a long line", true, false, 29'990, 30'040, 30'003, 29'980},
    };
    const QPalette palette = pane().textView()->palette();
    for (const Text& text : texts()) {
        for (const Variant& variant : {variants()[0], variants()[2], variants()[4]}) {
            load(text.text, variant);
            const SyntaxTokens tokens = everyThirdWord(text.text);
            for (const Look& look : looks) {
                SCOPED_TRACE(std::string(text.name) + ", " + variant.name + ", " + look.name);
                const int base = m_text.lineStart(1);
                const int size = m_text.size();
                old().setSyntaxTokens(look.tokens ? &tokens : nullptr);
                layout().setSyntaxTokens(look.tokens ? &tokens : nullptr);
                // The height stops at 300 pixels to keep the images small. The left edge moves
                // with leftColumn, which brings the far part of a long line into view.
                const QRectF clip(look.leftColumn * metrics().characterWidth, 0, 640,
                                  std::min(old().naturalHeight() + 4, 300.0));
                const auto render = [&](const std::function<void(QPainter&)>& draw) {
                    QImage image(clip.size().toSize(), QImage::Format_ARGB32_Premultiplied);
                    image.fill(Qt::white);
                    QPainter painter(&image);
                    // Moves the clip's top left corner to the image's origin, so that both layouts
                    // can draw in document coordinates.
                    painter.translate(-clip.topLeft());
                    draw(painter);
                    return image;
                };
                // Both get the same spans: a draw forgets them.
                const auto spans = [&] {
                    return std::vector<std::pair<int, int>>{{0, 3}, {base, base + 9}, {size - 6, size}};
                };
                const QColor highlight(40, 40, 200);
                const QImage expected = render([&](QPainter& painter) {
                    if (look.highlighted) old().setHighlightedSpans(spans(), highlight);
                    QAbstractTextDocumentLayout::PaintContext context;
                    context.clip = clip;
                    context.palette = palette;
                    // Qt's paint context uses -1 for no caret, where the new layout's context
                    // leaves the optional empty.
                    context.cursorPosition = look.caret < 0 ? -1 : std::min(base + look.caret, size);
                    if (look.selectionFrom >= 0) {
                        QAbstractTextDocumentLayout::Selection selection;
                        selection.cursor = QTextCursor(pane().document());
                        selection.cursor.setPosition(std::min(base + look.selectionFrom, size));
                        // Moving with KeepAnchor leaves the anchor at the first position, and this
                        // is what turns the cursor into a selection.
                        selection.cursor.setPosition(std::min(base + look.selectionTo, size), QTextCursor::KeepAnchor);
                        selection.format.setBackground(palette.brush(QPalette::Active, QPalette::Highlight));
                        selection.format.setForeground(palette.brush(QPalette::Active, QPalette::HighlightedText));
                        context.selections.append(selection);
                    }
                    old().draw(&painter, context);
                });
                const QImage drawn = render([&](QPainter& painter) {
                    if (look.highlighted) layout().setHighlightedSpans(spans(), highlight);
                    PaneLineLayout::DrawContext context;
                    context.clip = clip;
                    context.palette = palette;
                    if (look.selectionFrom >= 0)
                        context.selection = PaneSelection{std::min(base + look.selectionFrom, size),
                                                          std::min(base + look.selectionTo, size)};
                    context.selectionBackground = palette.color(QPalette::Active, QPalette::Highlight);
                    context.selectionForeground = palette.color(QPalette::Active, QPalette::HighlightedText);
                    if (look.caret >= 0) context.caret = std::min(base + look.caret, size);
                    layout().draw(painter, context);
                });
                // A count is compared and not the images themselves, because the number tells a
                // stray pixel from a shifted line when the test fails.
                int differing = 0;
                for (int y = 0; y < drawn.height(); ++y)
                    for (int x = 0; x < drawn.width(); ++x) differing += drawn.pixel(x, y) != expected.pixel(x, y);
                EXPECT_EQ(differing, 0);
                // Something was drawn at all.
                if (look.leftColumn == 0) {
                    // Compared with an empty image, since two layouts that both draw nothing would
                    // otherwise pass. Looks scrolled far to the right are left out: short texts
                    // have nothing there.
                    EXPECT_NE(drawn, render([](QPainter&) {}));
                }
                // The tokens set above are local to this pass while the pane's layout lives on, so
                // it gets the pane's own tokens back before they go.
                old().setSyntaxTokens(&pane().syntaxTokens());
            }
        }
    }
}

// Compares the windows that stand for a long line, not just the carets: which part of the text is
// laid out, where it starts and where it is placed. The units mix one-column, wide, tab and
// two-unit characters, since each maps units to columns differently.
TEST_F(PaneLineLayoutTest, ALongLinesWindowsColumnsAndEdgesAreThoseOfTheDocumentLayout) {
    const std::vector<std::pair<const char*, std::u16string>> units = {
        {"ascii", u"int value = 42; "},
        {"tabs", u"\tab"},
        {"wide", u"\u4E2D\u6587 "},
        {"surrogate pairs", u"\U0001F600x"},
        {"mixed", u"a\t\u00E9\U0001F600\t\u4E2D"},
    };
    const double inset = metrics().insets.width();
    for (const auto& [name, unit] : units) {
        SCOPED_TRACE(name);
        std::u16string longLine;
        while (longLine.size() < 100'000) longLine += unit;
        // Stand-ins far along the line, between whole characters.
        std::size_t standIns = 50'000;
        while (QChar::isLowSurrogate(longLine[standIns])) ++standIns;
        longLine.insert(standIns, u"\r\u2028");
        load(u"short\n" + longLine + u"\nafter");
        ASSERT_TRUE(layout().isLongLine(1));
        EXPECT_FALSE(layout().isLongLine(0));
        EXPECT_EQ(layout().lineColumns(1), old().lineColumns(block(1)));
        // The caret at the line's end gives its full width, from which the views are placed: at
        // the start, inside, near the end and wholly past it.
        const double end = old().longLineCursorRect(m_text.lineEnd(1))->left();
        for (const double x : {0.0, end / 7, end / 2, end - 50, end + 500}) {
            for (const double span : {100.0, 800.0, 100'000.0}) {
                SCOPED_TRACE(std::to_string(x) + " " + std::to_string(span));
                // The widest span asks for far more than a view shows, to reach the upper limit on
                // a window's length that is checked below.
                const QRectF rect(inset + x, 0, span, 100);
                const auto [window, offset] = layout().shownLayout(1, rect);
                const auto [reference, referenceOffset] = old().shownLayout(block(1), rect);
                EXPECT_EQ(offset, referenceOffset);
                // A window starts on a chunk's edge and holds at most 16 chunks, however wide the
                // rectangle is.
                EXPECT_EQ(offset % kChunk, 0);
                EXPECT_LE(window->text().size(), 16 * kChunk);
                EXPECT_EQ(window->text(), reference->text());
                EXPECT_EQ(window->position(), reference->position());
                EXPECT_EQ(window->lineAt(0).x(), reference->lineAt(0).x());
            }
        }
        // At and around the chunks' edges, where a window may part a surrogate pair.
        const int start = m_text.lineStart(1);
        const double y = layout().lineTop(1) + metrics().lineHeight / 2;
        for (int edge = kChunk; edge < 8 * kChunk; edge += kChunk) {
            for (const int position : {start + edge - 1, start + edge, start + edge + 1}) {
                const QRectF caret = layout().cursorRect(position);
                EXPECT_EQ(caret, *old().longLineCursorRect(position)) << position;
                // Points on both sides of the caret, so the nearest position is sought from the
                // left and from the right of the edge.
                for (const double dx : {-0.5, 0.5, 2.5}) {
                    const QPointF point(caret.left() + dx, y);
                    const int hit = layout().hitTest(point);
                    EXPECT_EQ(hit, old().hitTest(point, Qt::FuzzyHit)) << position << " " << dx;
                    EXPECT_FALSE(QChar::isLowSurrogate(m_text.at(hit)) && QChar::isHighSurrogate(m_text.at(hit - 1)))
                        << hit;
                }
            }
        }
    }
}

TEST_F(PaneLineLayoutTest, EditsKeepEveryLineAsAFreshLayoutHasIt) {
    // Each edit is applied where it says, then every line's geometry, carets, hits and shown text
    // are compared with a layout made anew over the edited text.
    struct Edit {
        const char* name;
        // Negative stands for the text's end at the time of the edit.
        int at;
        // Negative removes everything from the edit's position on.
        int removed;
        std::u16string added;
    };
    // The edits build on one another, so their order matters: the first turns "short" into
    // "shoxrt", and later positions count in the text as already changed. One edit makes a line
    // long, and the next cuts it at 5'000 so that what remains is short again. This takes the
    // layout through both changes of kind.
    const std::vector<Edit> edits = {
        {"typing in a line", 3, 0, u"x"},
        {"a new line", 8, 0, u"\n"},
        {"lines pasted", 20, 0, u"one\ntwo words\n\tthree\n"},
        {"lines joined", 5, 14, u""},
        {"a word that wraps", 40, 0, u" longer words that wrap the line over several fragments"},
        {"a tab and stand-ins", 2, 1, u"\t\r\u2028"},
        {"everything after line one", 12, -1, u"tail"},
        {"a line grown long", 2, 0, asciiLine(PaneLineLayout::longLineLength + 100)},
        {"the long line parted", 5'000, 0, u"\n"},
        {"the text's end", -1, 0, u"\nend"},
    };
    std::u16string base;
    for (int line = 0; line < 40; ++line)
        base += line % 4 == 0 ? u"short\n" : u"a line of\twords, \u4E2D\u6587 and more\n";
    for (const bool wraps : {false, true}) {
        SCOPED_TRACE(wraps ? "wrapped" : "not wrapped");
        std::u16string text = base;
        PaneText edited;
        edited.setText(SharedText(text));
        // Made once and kept through the whole list of edits, whereas the layout it is compared
        // with is built anew after each.
        PaneLineLayout following(edited);
        style(following, wraps);
        following.setWrapWidth(wraps ? std::optional(180.0) : std::nullopt);
        QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
        for (const Edit& edit : edits) {
            SCOPED_TRACE(edit.name);
            // Every line measured and drawn before the edit, so that stale layouts would show.
            following.fragmentCounts();
            // Asking for a caret makes the layout lay out that line, including lines that drawing
            // would skip.
            for (int line = 0; line < edited.lineCount(); ++line) following.cursorRect(edited.lineEnd(line));
            {
                QPainter painter(&image);
                following.draw(painter, drawing(QRectF(0, 0, 600, 4000), std::nullopt));
            }
            const int at = edit.at < 0 ? static_cast<int>(text.size()) : edit.at;
            const int removed = edit.removed < 0 ? static_cast<int>(text.size()) - at : edit.removed;
            edited.replace(at, removed, edit.added);
            text.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(removed), edit.added);
            // Checks the text before the layout, so that a wrong replacement isn't taken for a
            // layout error.
            ASSERT_TRUE(edited.str() == text);

            PaneText freshText;
            freshText.setText(SharedText(text));
            PaneLineLayout fresh(freshText);
            style(fresh, wraps);
            fresh.setWrapWidth(following.wrapWidth());
            EXPECT_EQ(following.fragmentCounts(), fresh.fragmentCounts());
            EXPECT_DOUBLE_EQ(following.naturalHeight(), fresh.naturalHeight());
            for (int line = 0; line < edited.lineCount(); ++line) {
                EXPECT_DOUBLE_EQ(following.lineTop(line), fresh.lineTop(line)) << line;
                const QRectF rect(0, fresh.lineTop(line), 600, 10);
                EXPECT_EQ(following.shownLayout(line, rect).layout->text(),
                          fresh.shownLayout(line, rect).layout->text())
                    << line;
                if (following.isLongLine(line)) {
                    EXPECT_EQ(following.lineColumns(line), fresh.lineColumns(line)) << line;
                }
            }
            for (const int position : probes(edited)) {
                EXPECT_EQ(following.cursorRect(position), fresh.cursorRect(position)) << position;
                EXPECT_EQ(following.fragmentOf(position), fresh.fragmentOf(position)) << position;
                // Half a pixel off the caret's middle keeps the point from falling exactly on the
                // border between two positions.
                const QPointF point = fresh.cursorRect(position).center() + QPointF(0.5, 0);
                EXPECT_EQ(following.hitTest(point), fresh.hitTest(point)) << position;
            }
        }
    }
}

// Keeps the edits inside one line that is far longer than a window, so the layout has to mend its
// stored columns around the edit and not drop the line as a whole.
TEST_F(PaneLineLayoutTest, EditsInsideALongLineKeepItsColumnsAndCaretAsAFreshLayoutHasThem) {
    struct Edit {
        const char* name;
        // Negative stands for the line's end, which moves as the edits add and remove text.
        int at;
        int removed;
        std::u16string added;
    };
    // Positions given in chunks aim at their edges: a pair put in at 2 * kChunk - 1 has its first
    // half as the last unit before the edge and its second half as the first unit after it. The
    // removal takes three chunks' worth, starting ten units before an edge.
    const std::vector<Edit> edits = {
        {"typing mid-line", 150'000, 0, u"x"},
        {"a tab before tabs", 3, 0, u"\t"},
        {"wide text", 7 * kChunk + 5, 0, u"\u4E2D\u6587"},
        {"a pair across a chunk's edge", 2 * kChunk - 1, 0, u"\U0001F600"},
        {"removal across chunks", kChunk - 10, 3 * kChunk, u""},
        {"a long paste", 20, 0, std::u16string(5 * kChunk, u'y')},
        {"the line's end", -1, 0, u"end"},
    };
    std::u16string text;
    for (int i = 0; text.size() < 200'000; ++i) text += i % 5 == 0 ? u"a\tb\u00E9 " : u"word ";
    text += u"\nnext line";
    const int lineLength = static_cast<int>(text.find(u'\n'));
    PaneText edited;
    edited.setText(SharedText(text));
    PaneLineLayout following(edited);
    style(following, false);
    const double stop = metrics().paragraphStyle.tabStopDistance();
    int length = lineLength;
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        // Shows the place and reads the columns before the edit, so that there is a window and a
        // measure which the edit can make stale.
        const QRectF shown(following.cursorRect(edit.at < 0 ? length : edit.at).left() - 300, 0, 600, 100);
        following.shownLayout(0, shown);
        following.lineColumns(0);
        const int at = edit.at < 0 ? length : edit.at;
        edited.replace(at, edit.removed, edit.added);
        text.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(edit.removed), edit.added);
        // The line's length is kept by hand: five chunks pasted add their units, and a removal
        // takes its own off.
        length += static_cast<int>(edit.added.size()) - edit.removed;

        PaneText freshText;
        freshText.setText(SharedText(text));
        PaneLineLayout fresh(freshText);
        style(fresh, false);
        EXPECT_EQ(following.lineColumns(0), fresh.lineColumns(0));
        // Qt places a window's tabs from the window's own start, and the two lines' windows may
        // start at other units, so a caret after a tab may stand up to a stop apart.
        for (int position = 0; position <= length; position += 9'973)
            EXPECT_NEAR(following.cursorRect(position).left(), fresh.cursorRect(position).left(), stop) << position;
        // The line feed stands at length, so length + 5 is four units into the next line. Being
        // short, that line must match exactly.
        EXPECT_EQ(following.cursorRect(length + 5), fresh.cursorRect(length + 5));
        // What is drawn of the edited place is the text there.
        const QRectF place(following.cursorRect(at).left(), 0, 100, 10);
        const auto [window, offset] = following.shownLayout(0, place);
        EXPECT_EQ(window->text().toStdU16String().substr(0, 1), text.substr(static_cast<std::size_t>(offset), 1));
        // The window has to begin at or before the edit and reach past it. At the line's end there
        // may be no unit after the edit, hence the smaller of the two bounds.
        EXPECT_LE(offset, at);
        EXPECT_GE(offset + window->text().size(), std::min(length, at + 1));
    }
}

TEST_F(PaneLineLayoutTest, AnEditInAVeryLongLineLaysOutNoMoreThanItsWindows) {
    std::u16string text;
    for (int i = 0; text.size() < 5'000'000; ++i) text += i % 9 == 0 ? u"int value\t= 42; " : u"x = y; ";
    text += u"\nshort";
    PaneText pane;
    pane.setText(SharedText(std::move(text)));
    PaneLineLayout layout(pane);
    style(layout, false);
    ASSERT_TRUE(layout.isLongLine(0));
    // Far more than a view shows, far less than the line.
    const std::int64_t bound = 2 * 16 * kChunk;
    QImage image(800, 300, QImage::Format_ARGB32_Premultiplied);
    // The line is measured once, on first use.
    EXPECT_GT(layout.lineColumns(0), 5'000'000);
    // Equal to the length and no more: one pass over the line gives its columns, and the passes
    // below are counted from here.
    EXPECT_EQ(layout.measuredLength(), pane.lineLength(0));
    for (const int at : {10, 2'500'000, 4'999'000}) {
        SCOPED_TRACE(at);
        // The counters only grow, so the cost of a step is the difference between two readings.
        // This one is taken before the first draw, which puts the windows before and after the
        // edit under the same bound.
        const std::int64_t before = layout.laidOutLength();
        const std::int64_t measured = layout.measuredLength();
        const QRectF caret = layout.cursorRect(at);
        const QRectF view(caret.left() - 400, 0, 800, 300);
        {
            QPainter painter(&image);
            painter.translate(-view.topLeft());
            layout.draw(painter, drawing(view, at));
        }
        // One unit becomes two, so the position after the new text is at + 2, where the caret is
        // asked for next.
        pane.replace(at, 1, u"zz");
        layout.cursorRect(at + 2);
        layout.hitTest(QPointF(caret.left() + 20, caret.center().y()));
        layout.positionAt(0, 0, caret.left() + 50);
        {
            QPainter painter(&image);
            painter.translate(-view.topLeft());
            layout.draw(painter, drawing(view, at + 2));
        }
        EXPECT_LT(layout.laidOutLength() - before, bound);
        // An edit may cause up to two chunks to be read again, plus the two units it put in.
        // Without that limit each key press would cost a pass over millions of units.
        EXPECT_LE(layout.measuredLength() - measured, 2 * kChunk + 2);
        EXPECT_EQ(layout.shownLayout(0, view).layout->text().toStdU16String(),
                  pane.view().substr(static_cast<std::size_t>(layout.shownLayout(0, view).offset),
                                     static_cast<std::size_t>(layout.shownLayout(0, view).layout->text().size())));
    }
}

// Draws everything, edits, and draws everything again. Lines still kept add nothing to the
// counter, so the difference is exactly the text laid out because of the edit.
TEST_F(PaneLineLayoutTest, AnEditLaysOutAgainOnlyTheLinesItTouched) {
    struct Edit {
        const char* name;
        int line;
        int column;
        int removed;
        std::u16string added;
    };
    const std::vector<Edit> edits = {
        {"typing", 5, 3, 0, u"x"},
        {"a new line", 7, 2, 0, u"\n"},
        {"lines pasted", 3, 0, 0, u"one\ntwo\n"},
        {"lines joined", 10, 4, 9, u""},
        {"a line replaced", 2, 0, 8, u"other"},
    };
    std::u16string text;
    for (int line = 0; line < 30; ++line)
        text += u"line " + std::u16string(static_cast<std::size_t>(line % 7), u'w') + u"\n";
    PaneText pane;
    pane.setText(SharedText(text));
    PaneLineLayout layout(pane);
    style(layout, false);
    QImage image(600, 800, QImage::Format_ARGB32_Premultiplied);
    const auto drawAll = [&] {
        QPainter painter(&image);
        layout.draw(painter, drawing(QRectF(0, 0, 600, 800), std::nullopt));
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        drawAll();
        const std::int64_t before = layout.laidOutLength();
        const PaneText::Change change = pane.replace(pane.lineStart(edit.line) + edit.column, edit.removed, edit.added);
        drawAll();
        std::int64_t touched = 0;
        for (int line = change.firstLine; line <= change.firstLine + change.addedBreaks; ++line)
            touched += pane.lineLength(line);
        EXPECT_EQ(layout.laidOutLength() - before, touched);
    }
}

TEST_F(PaneLineLayoutTest, LayoutsLeastRecentlyUsedAreLetGoPastALimit) {
    std::u16string text;
    for (int line = 0; line < 6'000; ++line)
        text += u"line " + std::u16string(static_cast<std::size_t>(line % 5), u'x') + u"\n";
    PaneText pane;
    pane.setText(SharedText(text));
    PaneLineLayout layout(pane);
    style(layout, false);
    // Asks for a caret and returns how many units had to be laid out for it: 0 means the line's
    // layout was still kept. Asking also counts as a use, so the order of these calls is part of
    // the test.
    const auto cost = [&](int line) {
        const std::int64_t before = layout.laidOutLength();
        layout.cursorRect(pane.lineStart(line));
        return layout.laidOutLength() - before;
    };
    EXPECT_GT(cost(0), 0);
    for (int line = 1; line < 5'000; ++line) {
        cost(line);
        if (line % 100 == 0) {
            EXPECT_EQ(cost(0), 0) << line;
        }
    }
    // Kept while used, let go when others were used since.
    EXPECT_EQ(cost(0), 0);
    EXPECT_EQ(cost(4'999), 0);
    EXPECT_GT(cost(1), 0);
    EXPECT_GT(cost(500), 0);
}

// Measures the long lines on a worker, hands the result to a layout and checks two things: the
// columns and carets equal those of a layout that measured for itself, and the units read show
// which measures were accepted.
TEST_F(PaneLineLayoutTest, LongLinesMeasuredAheadOnAnotherThreadNeedNoPassWhenShown) {
    std::u16string longLine;
    for (int i = 0; longLine.size() < 100'000; ++i) longLine += i % 3 == 0 ? u"a\tb\u00E9\U0001F600 " : u"\u4E2D word ";
    const std::u16string text = u"short\n" + longLine + u"\nmiddle\n" + longLine.substr(0, 60'000) + u"\tend";
    struct Case {
        const char* name;
        double tabStopChange;
        bool editedSince;
    };
    const std::vector<Case> cases = {
        {"the layout's style", 0, false},
        {"other tab stops", metrics().characterWidth, false},
        {"a text edited since", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaneText pane;
        pane.setText(SharedText(text));
        QTextOption option = metrics().paragraphStyle;
        option.setTabStopDistance(option.tabStopDistance() + c.tabStopChange);
        PaneLineLayout::Measures measures;
        std::thread worker([&] {
            measures =
                PaneLineLayout::measureLongLines(text, pane.lines(), metrics().font, option, metrics().characterWidth);
        });
        // Joined before the measures are read or the text is edited, because the worker reads the
        // text's lines and writes the result through references.
        worker.join();
        if (c.editedSince) pane.replace(pane.lineStart(1) + 500, 0, u"\t");
        PaneLineLayout layout(pane);
        style(layout, false);
        // Follows style(), since whether a measure fits depends on the font and tab stops the
        // layout has by then.
        layout.adoptMeasures(std::move(measures));
        PaneText freshText;
        freshText.setText(pane.shared());
        PaneLineLayout fresh(freshText);
        style(fresh, false);
        for (const int line : {1, 3}) {
            EXPECT_EQ(layout.lineColumns(line), fresh.lineColumns(line)) << line;
            for (int at = pane.lineStart(line); at <= pane.lineEnd(line); at += 4'999)
                EXPECT_EQ(layout.cursorRect(at), fresh.cursorRect(at)) << at;
        }
        // Only what was measured in another style, or before an edit, is read again.
        const std::int64_t read = c.tabStopChange != 0 ? pane.lineLength(1) + pane.lineLength(3)
                                  : c.editedSince      ? pane.lineLength(1)
                                                       : 0;
        EXPECT_EQ(layout.measuredLength(), read);
    }
}

// Notes carets without a composition, sets one and compares against the shift it should cause, for
// a short line and for a line shown through a window.
TEST_F(PaneLineLayoutTest, APreeditIsShownInsideItsLineWithoutMovingPositions) {
    const std::u16string longLine = asciiLine(100'000);
    struct Case {
        const char* name;
        std::u16string text;
        int position;
    };
    // Position 9 is before the "c" of "cd": six units for the first line and its line feed, then
    // "ab" and a space. The long case counts 50'000 units from the same start.
    const std::vector<Case> cases = {
        {"a short line", u"first\nab cd ef\nlast", 9},
        {"a long line", u"first\n" + longLine + u"\nlast", 6 + 50'000},
    };
    const QString composing = QStringLiteral("\u65E5\u672C");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaneText text;
        text.setText(SharedText(c.text));
        PaneLineLayout layout(text);
        style(layout, false);
        const QRectF at = layout.cursorRect(c.position);
        const QRectF next = layout.cursorRect(c.position + 1);
        const QRectF before = layout.cursorRect(c.position - 1);
        const QRectF view(at.left() - 200, 0, 400, 200);
        const auto shownText = [&] {
            const auto [window, offset] = layout.shownLayout(1, view);
            // The composition's place counts from the window's start, so the window's offset is
            // added to get its place in the line, which is the same whichever window is shown.
            return std::pair(window->preeditAreaText(), window->preeditAreaPosition() + offset);
        };

        // A caret of 1 stands between the two composed characters, so the caret at the
        // composition's position should move right by the first one's width.
        layout.setPreedit(
            PaneLineLayout::Preedit{.position = c.position, .text = composing, .formats = {}, .caret = 1});
        EXPECT_EQ(shownText(), std::pair(composing, c.position - text.lineStart(1)));
        const double wide = QFontMetricsF(metrics().font).horizontalAdvance(composing);
        const double first = QFontMetricsF(metrics().font).horizontalAdvance(composing.left(1));
        // The caret stands inside the composition; the text after it moves right, keeping its
        // positions.
        EXPECT_NEAR(layout.cursorRect(c.position).left(), at.left() + first, 0.5);
        EXPECT_NEAR(layout.cursorRect(c.position + 1).left(), next.left() + wide, 0.5);
        // Text after the composition is drawn further right by its full width but answers with its
        // old position, as the composed characters aren't part of the text.
        EXPECT_EQ(layout.hitTest(QPointF(next.left() + wide + 0.3, next.center().y())), c.position + 1);
        // Less than half a character left of the composition is nearer to its start than to the
        // position before it.
        EXPECT_EQ(layout.hitTest(QPointF(at.left() - 0.3 * metrics().characterWidth, at.center().y())), c.position);
        EXPECT_EQ(layout.cursorRect(c.position - 1), before);

        // An edit before it moves it along, as it moves the caret.
        text.replace(text.lineStart(1), 0, u"ab");
        EXPECT_EQ(shownText(), std::pair(composing, c.position + 2 - text.lineStart(1)));
        // Takes the two units out again, which checks the move in the other direction and brings
        // back the text that the first carets were measured in.
        text.replace(text.lineStart(1), 2, u"");
        EXPECT_EQ(shownText(), std::pair(composing, c.position - text.lineStart(1)));

        // Without a composition the caret after it must return to exactly where it stood at the
        // start, with no shift left in the layout.
        layout.setPreedit(std::nullopt);
        EXPECT_EQ(shownText().first, QString());
        EXPECT_EQ(layout.cursorRect(c.position + 1), next);
    }
}

}  // namespace
}  // namespace brindleaf
