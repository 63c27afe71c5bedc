/*
 * Checks the pane's text layout by building the same lines a second, simpler way and comparing
 * geometry, hits, carets, text and pixels. The fixture's `load` fills one text and makes both
 * sides from it: the layout under test and a `Reference` of plain `QTextLayout`s. Several tests
 * instead edit a text under a live layout and compare it with a fresh one made over the result.
 * How much work was done is read from two running counters, units laid out and units measured, as
 * differences around a step. Fonts and styles come from a real editor pane.
 */
#include "app/editor/pane_text_layout.h"
#include "app/editor/text_measures.h"

#include <cmath>
#include <functional>
#include <thread>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include "app/editor/editor_pane.h"
#include "app/editor/editor_test_support.h"
#include "app/editor/placeholder_characters.h"
#include "app/editor/syntax_theme.h"
#include "app/ui/diff_palette.h"

namespace brindleaf {
namespace {

using testing::EditorTest;

constexpr int kChunk = PaneTextLayout::longLineChunk;
// Narrow enough that the texts' lines wrap into several fragments.
constexpr double kWrapWidth = 170;

// ASCII words, so every unit is one column.
std::u16string asciiLine(int length) {
    std::u16string line;
    // The last word may run past the length and is cut off below: for 8 units, the 6 of `value `
    // and the 3 of `x1 ` make 9, cut to 8.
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
        // The count goes up before the kind is picked: words 0, 3 and 6 get kinds 1, 4 and 7,
        // counted round the list. A separator right after another leaves `end` at `at`, so it
        // neither makes a token nor counts as a word.
        if (end > at && word++ % 3 == 0)
            tokens.append(TextRange{at, end}, kAllSyntaxTokenKinds[word % kAllSyntaxTokenKinds.size()]);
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
    // The line must hold at least 40,002 units for these replacements; each puts as many units in
    // as it takes out, so the length stays three times the limit.
    std::u16string longLine = asciiLine(3 * PaneTextLayout::longLineLength);
    longLine[9'000] = u'\t';
    longLine[30'001] = u'\r';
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
    const char* name;
    PanePlacement placement;
    bool wraps = false;
};

std::vector<Variant> variants() {
    PanePlacement spaced;
    spaced.topOffset = 7;
    spaced.spacingBefore = LineSpacing(6);
    spaced.spacingBefore.append(1, 19);
    spaced.spacingBefore.append(3, 40.5);
    PanePlacement folded;
    folded.visibility = {LineVisibility::visible, LineVisibility::foldMarker, LineVisibility::hidden,
                         LineVisibility::visible};
    folded.spacingBefore = LineSpacing(4);
    folded.spacingBefore.append(3, 16);
    PanePlacement hiddenHead;
    hiddenHead.visibility = {LineVisibility::hidden, LineVisibility::hidden};
    // The order is relied on: the drawing test picks its variants by index, 0 for plain, 2 for
    // folded and 4 for wrapped.
    return {
        {"plain", {}},         {"spaced", spaced},
        {"folded", folded},    {"hidden head", hiddenHead},
        {"wrapped", {}, true}, {"wrapped and spaced", spaced, true},
    };
}

// A line's text as a layout is given it: the stand-ins in place of line-breaking characters.
QString shownText(std::u16string_view line) {
    QString text = QString::fromStdU16String(std::u16string(line));
    for (QChar& unit : text)
        if (const auto standIn = PlaceholderCharacters::placeholder(unit.unicode())) unit = QChar(*standIn);
    return text;
}

// What the pane's layout must agree with: every line, long ones too, a plain text layout of its
// whole text in the pane's font and paragraph style, wrapped at the same width, its fragments one
// line height apart, standing where the placement puts the line.
class Reference {
public:
    // Lays out the lines first and places them after: how tall a wrapped line stands depends on
    // its fragment count, which is known only once it is laid out, and each top depends on the
    // lines above. The text and metrics are held by reference, so both must outlive this object.
    Reference(const PaneText& text, const EditorMetrics& metrics, const Variant& variant)
        : m_text(text), m_metrics(metrics), m_wraps(variant.wraps) {
        std::vector<std::int32_t> fragments;
        for (int line = 0; line < text.lineCount(); ++line) {
            auto layout = std::make_unique<QTextLayout>(shownText(text.line(line)), metrics.font);
            layout->setTextOption(m_wraps ? metrics.wrappingParagraphStyle : metrics.paragraphStyle);
            layout->setCacheEnabled(true);
            layout->beginLayout();
            for (double y = 0;; y += metrics.lineHeight) {
                QTextLine textLine = layout->createLine();
                if (!textLine.isValid()) break;
                // Far wider than the longest lines loaded here, so an unwrapped line stays one
                // fragment.
                textLine.setLineWidth(m_wraps ? kWrapWidth : 4'000'000);
                textLine.setPosition(QPointF(0, y));
            }
            layout->endLayout();
            // An unwrapped line counts as one fragment, and a wrapped one as at least one, even if
            // its layout came out empty.
            fragments.push_back(m_wraps ? std::max(1, layout->lineCount()) : 1);
            m_layouts.push_back(std::move(layout));
        }
        m_placement = testing::placementReference(variant.placement, text.lineCount(), metrics.lineHeight,
                                                  metrics.insets, fragments);
        for (int line = 0; line < text.lineCount(); ++line)
            m_layouts[static_cast<std::size_t>(line)]->setPosition(
                QPointF(metrics.insets.width(), m_placement.lineTop(line)));
    }

    const testing::PlacementReference& placement() const { return m_placement; }
    const QTextLayout& layout(int line) const { return *m_layouts[static_cast<std::size_t>(line)]; }
    // Wrapping rules it out: a wrapped line of any length is laid out whole, in fragments.
    bool isLong(int line) const { return !m_wraps && m_text.lineLength(line) > PaneTextLayout::longLineLength; }
    std::vector<std::int32_t> fragmentCounts() const {
        std::vector<std::int32_t> counts;
        for (const auto& layout : m_layouts) counts.push_back(m_wraps ? std::max(1, layout->lineCount()) : 1);
        return counts;
    }
    bool visible(int line) const {
        const auto& shown = m_placement.placement.visibility;
        return line >= static_cast<int>(shown.size()) ||
               shown[static_cast<std::size_t>(line)] == LineVisibility::visible;
    }

    // As a text edit answers a point: the line at its y, the fragment at its y (a fold marker's
    // first), the place nearest its x; exactly, only a point on the text itself. A folded long line
    // is never laid out: its start answers. A long line is as wide as its columns, or its text.
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy, std::int64_t longColumns) const {
        const int line = m_placement.lineAt(point.y());
        const int start = m_text.lineStart(line);
        if (isLong(line) && !visible(line)) return start;
        const QTextLayout& shown = layout(line);
        const QPointF local = point - shown.position();
        const bool exact = accuracy == Qt::ExactHit;
        // An exact hit is refused in the spacing above the line, below its span and left of its
        // text; a point right of the text is refused further down, once the fragment's width is
        // known.
        if (exact && (local.y() < 0 || local.y() >= m_placement.spans[static_cast<std::size_t>(line)] || local.x() < 0))
            return -1;
        // A fuzzy point in the spacing above gives a negative quotient and takes the first
        // fragment; one below the last takes the last. With a line height of 20, y 45 falls in
        // fragment 2 if the line has three.
        int fragment =
            std::clamp(static_cast<int>(std::floor(local.y() / m_metrics.lineHeight)), 0, shown.lineCount() - 1);
        if (!visible(line)) fragment = 0;
        const QTextLine textLine = shown.lineAt(fragment);
        // Columns and natural width can disagree where glyphs are not as wide as their columns, so
        // the larger is taken, as the layout under test does. `longColumns` counts for long lines
        // alone; callers pass 0 for the rest.
        const double width = isLong(line) ? std::max(static_cast<double>(longColumns) * m_metrics.characterWidth,
                                                     textLine.naturalTextWidth())
                                          : textLine.naturalTextWidth();
        if (exact && local.x() > width) return -1;
        // The nearest boundary between two characters, not the character under the point: a point
        // in its right half gives the position after it.
        return start + textLine.xToCursor(local.x(), QTextLine::CursorBetweenCharacters);
    }
    // The caret's rectangle: on the fragment holding the position, as tall as its text (a long
    // line's one line height).
    QRectF cursorRect(int position) const {
        const int line = m_text.lineOf(position);
        const QTextLayout& shown = layout(line);
        const int index = position - m_text.lineStart(line);
        const QTextLine textLine = shown.lineForTextPosition(index);
        return QRectF(shown.position().x() + textLine.cursorToX(index), shown.position().y() + textLine.y(), 1,
                      isLong(line) ? m_metrics.lineHeight : textLine.height());
    }

private:
    const PaneText& m_text;
    const EditorMetrics& m_metrics;
    bool m_wraps;
    std::vector<std::unique_ptr<QTextLayout>> m_layouts;
    testing::PlacementReference m_placement;
};

class PaneTextLayoutTest : public EditorTest {
protected:
    // The controller supplies a real pane, whose font, insets and paragraph styles the tests use;
    // the layouts under test are separate objects, not the pane's own.
    void SetUp() override {
        EditorTest::SetUp();
        m_controller = std::make_unique<CompareEditorController>();
        m_controller->containerView()->resize(900, 400);
        m_controller->containerView()->show();
    }

    EditorPane& pane() { return m_controller->leftPane(); }
    const EditorMetrics& metrics() { return pane().metrics(); }

    void style(PaneTextLayout& layout, bool wraps) {
        // The same five values the reference reads from the metrics, so that a difference between
        // the two sides is the layout's and not the style's.
        layout.setStyle(metrics().font, metrics().lineHeight, metrics().insets,
                        wraps ? metrics().wrappingParagraphStyle : metrics().paragraphStyle, metrics().characterWidth);
    }

    // The text in `m_text`, laid out by the pane's layout and by the reference alike.
    void load(const std::u16string& text, const Variant& variant = {}) {
        // Both read `m_text`, and the layout follows its edits, so they go before the text
        // changes. The new layout then gets style, width and placement, and the reference comes
        // last, from the text as set.
        m_layout.reset();
        m_reference.reset();
        m_text.setText(SharedText(text));
        m_layout = std::make_unique<PaneTextLayout>(m_text);
        style(*m_layout, variant.wraps);
        m_layout->setWrapWidth(variant.wraps ? std::optional(kWrapWidth) : std::nullopt);
        m_layout->setPlacement(variant.placement);
        m_reference = std::make_unique<Reference>(m_text, metrics(), variant);
    }

    PaneTextLayout& layout() { return *m_layout; }
    const Reference& reference() { return *m_reference; }

    // The order of these members matters: they are destroyed from the last up, so the reference
    // and the layout go before the text they read, and the controller, whose metrics the reference
    // holds, goes last.
    std::unique_ptr<CompareEditorController> m_controller;
    PaneText m_text;
    std::unique_ptr<PaneTextLayout> m_layout;
    std::unique_ptr<Reference> m_reference;
};

PaneTextLayout::DrawContext drawing(const QRectF& clip, std::optional<int> caret) {
    PaneTextLayout::DrawContext context;
    context.clip = clip;
    context.caret = caret;
    return context;
}

// Positions to probe: every one in short lines, a spread through long ones.
std::vector<int> probes(const PaneText& text) {
    std::vector<int> positions;
    for (int line = 0; line < text.lineCount(); ++line) {
        // The step makes a line of 100,000 units cost about 100 probes instead of 100,000; the
        // line's end is added apart, as the step would mostly pass over it.
        const int step = text.lineLength(line) > PaneTextLayout::longLineLength ? 997 : 1;
        for (int at = text.lineStart(line); at < text.lineEnd(line); at += step) positions.push_back(at);
        positions.push_back(text.lineEnd(line));
    }
    return positions;
}

std::int64_t columnsOf(const PaneText& text, int line, int tabWidth) {
    // Counted by the text measuring code, so the layout's column sums are checked against a count
    // made elsewhere; the line feed is outside the range.
    return TextMeasuring::widestLineColumns(text.view(), IndexRange{text.lineStart(line), text.lineEnd(line)},
                                            tabWidth);
}

TEST_F(PaneTextLayoutTest, GeometryHitsAndCaretsAreThoseOfPlainTextLayouts) {
    // Every text is taken through every variant, with a new layout and reference each time, since
    // the body ends by setting a document size that would stay.
    for (const Text& text : texts()) {
        for (const Variant& variant : variants()) {
            SCOPED_TRACE(std::string(text.name) + ", " + variant.name);
            load(text.text, variant);
            const int lines = m_text.lineCount();
            const testing::PlacementReference& placed = reference().placement();
            EXPECT_EQ(layout().fragmentCounts(), reference().fragmentCounts());
            // Lines as long as a sentence wrap into several fragments.
            if (variant.wraps && text.text.find(u"second line, longer") != std::u16string::npos) {
                // Guards the cases themselves: with a width too large to wrap anything, the
                // comparison above would agree on one fragment a line and prove nothing.
                EXPECT_GT(layout().fragmentCounts()[1], 2);
            }
            // A line after the last stands where the text ends, after its own spacing.
            for (int line = 0; line <= lines; ++line)
                EXPECT_DOUBLE_EQ(layout().lineTop(line), placed.lineTop(line)) << line;
            for (int line = 0; line < lines; ++line)
                EXPECT_DOUBLE_EQ(layout().lineSpan(line), placed.spans[static_cast<std::size_t>(line)]) << line;
            EXPECT_DOUBLE_EQ(layout().naturalHeight(), placed.naturalHeight());
            // Until a size is set the width is the two insets alone, however wide the lines are.
            EXPECT_EQ(layout().documentSize(), QSizeF(2 * metrics().insets.width(), placed.naturalHeight()));
            const double height = metrics().lineHeight;
            // Three points to a line height, from above the text to below it, so that edges
            // between lines and spacing are met from both sides.
            for (double y = -10; y < placed.naturalHeight() + 20; y += height / 3)
                EXPECT_EQ(layout().lineAt(y), placed.lineAt(y)) << y;

            // Points over every line, before, inside and beyond its text, far into a long line too.
            const double width = metrics().characterWidth;
            std::vector<double> xs = {-5, 0, 3.9, 2000};
            // Steps of 0.71 of a character land at a different place in one character after
            // another (0, 0.71, 1.42, 2.13), so both halves are hit, up to about 42 characters
            // along.
            for (int column = 0; column < 60; ++column) xs.push_back(metrics().insets.width() + column * width * 0.71);
            // Three tenths into a character lie nearer its left edge, clear of the middle where
            // the answer turns over.
            for (const int column : {12'000, 30'001, 40'001, 59'999, 60'000})
                xs.push_back(metrics().insets.width() + (column + 0.3) * width);
            for (int line = 0; line < lines; ++line) {
                const std::int64_t columns = reference().isLong(line) ? columnsOf(m_text, line, metrics().tabWidth) : 0;
                const double top = layout().lineTop(line);
                // Just above the line, just inside its top, half a line down and just inside its
                // bottom; the first lies in the spacing or the line before.
                for (const double dy : {-0.5, 0.5, height / 2, layout().lineSpan(line) - 0.5}) {
                    for (const double x : xs) {
                        const QPointF point(x, top + dy);
                        EXPECT_EQ(layout().hitTest(point, Qt::FuzzyHit),
                                  reference().hitTest(point, Qt::FuzzyHit, columns))
                            << point.x() << "," << point.y();
                        EXPECT_EQ(layout().hitTest(point, Qt::ExactHit),
                                  reference().hitTest(point, Qt::ExactHit, columns))
                            << point.x() << "," << point.y();
                    }
                }
            }

            for (const int position : probes(m_text))
                EXPECT_EQ(layout().cursorRect(position), reference().cursorRect(position)) << position;

            // Fragments, and where a caret moving up or down lands in them.
            for (int line = 0; line < lines; ++line) {
                const QTextLayout& expected = reference().layout(line);
                const int start = m_text.lineStart(line);
                if (reference().isLong(line)) {
                    // No whole layout is given out for a long line: it is one fragment, and its
                    // positions are asked for through the calls that take a line and an x.
                    EXPECT_EQ(layout().lineLayout(line), nullptr);
                    EXPECT_EQ(layout().fragmentOf(start + 5), 0);
                    if (!reference().visible(line)) continue;
                    const QTextLine textLine = expected.lineAt(0);
                    for (const double x : xs)
                        EXPECT_EQ(
                            layout().positionAt(line, 0, x),
                            start + textLine.xToCursor(x - expected.position().x(), QTextLine::CursorBetweenCharacters))
                            << line << " " << x;
                    continue;
                }
                const QTextLayout* own = layout().lineLayout(line);
                ASSERT_NE(own, nullptr);
                EXPECT_EQ(own->text(), expected.text());
                EXPECT_EQ(own->position(), expected.position());
                // A long wrapped line is probed at a spread of its positions and fragments.
                const int step = m_text.lineLength(line) > 1'000 ? 97 : 1;
                for (int at = start; at <= m_text.lineEnd(line); at += step)
                    EXPECT_EQ(layout().fragmentOf(at), expected.lineForTextPosition(at - start).lineNumber()) << at;
                for (int fragment = 0; fragment < expected.lineCount(); fragment += step) {
                    const QTextLine textLine = expected.lineAt(fragment);
                    EXPECT_EQ(
                        layout().fragmentRange(line, fragment),
                        std::pair(start + textLine.textStart(), start + textLine.textStart() + textLine.textLength()));
                    for (const double x : xs) {
                        // The x is given in the pane's coordinates, while the reference's line
                        // counts from its own layout's left edge, so the inset is taken off first.
                        const int landed =
                            start + textLine.xToCursor(x - expected.position().x(), QTextLine::CursorBetweenCharacters);
                        EXPECT_EQ(layout().positionAt(line, fragment, x), landed)
                            << line << " " << fragment << " " << x;
                    }
                }
            }

            // A size given by the pane is the one the view scrolls through.
            layout().setDocumentSize(QSizeF(700, 4'000));
            EXPECT_EQ(layout().documentSize(), QSizeF(700, 4'000));
        }
    }
}

// The formats a line is drawn with, from the start of its layout: token colours (the text colour
// where a token's colour would not stay readable on a highlighted span), then the selection, which
// takes the line's line feed along.
QList<QTextLayout::FormatRange> referenceFormats(int start, int length, const SyntaxTokens* tokens,
                                                 const std::vector<std::pair<int, int>>& highlighted,
                                                 const QColor& highlight, const PaneSelection& selection,
                                                 const QPalette& palette) {
    QList<QTextLayout::FormatRange> ranges;
    const auto add = [&](int from, int to, const QBrush& background, const QBrush& ink) {
        // Callers clip a range by the larger start and the smaller end and need no check of their
        // own: a token outside the line comes out with `to` at or before `from` and is dropped
        // here.
        if (to <= from) return;
        QTextLayout::FormatRange range;
        range.start = from - start;
        range.length = to - from;
        if (background != Qt::NoBrush) range.format.setBackground(background);
        range.format.setForeground(ink);
        ranges.append(range);
    };
    // One past the text, so the line feed takes part: a line of 5 units starting at 10 ends at 16,
    // and a selection that runs on covers unit 15, the line feed.
    const int end = start + length + 1;
    const auto look = DiffPalette::appearance(palette);
    for (std::size_t i = 0; tokens && i < tokens->count(); ++i) {
        const int from = std::max<int>(tokens->starts[i], start);
        const int to = std::min<int>(tokens->ends[i], end);
        const QColor colour = SyntaxTheme::color(tokens->kinds[i], look);
        // A token goes in whole if its colour reads well on the highlight or nothing is
        // highlighted; otherwise it is cut up below.
        if (DiffPalette::contrast(colour, highlight) >= 3 || highlighted.empty()) {
            add(from, to, Qt::NoBrush, colour);
            continue;
        }
        // On a span the text colour, elsewhere the token's: runs of units lit alike.
        const auto lit = [&](int at) {
            return std::any_of(highlighted.begin(), highlighted.end(),
                               [&](const auto& span) { return span.first <= at && at < span.second; });
        };
        // Each pass takes the longest run of units lit alike: a token over units 0 to 5 with units
        // 0 to 2 highlighted gives two ranges, 0 to 2 in the text colour and 3 to 5 in the
        // token's.
        for (int at = from; at < to;) {
            int next = at + 1;
            while (next < to && lit(next) == lit(at)) ++next;
            add(at, next, Qt::NoBrush, lit(at) ? palette.color(QPalette::Text) : colour);
            at = next;
        }
    }
    // Added last, so it is painted over the tokens. An empty selection, or one that misses the
    // line, is dropped by `add`.
    add(std::max(selection.start(), start), std::min(selection.end(), end),
        palette.brush(QPalette::Active, QPalette::Highlight),
        palette.brush(QPalette::Active, QPalette::HighlightedText));
    return ranges;
}

TEST_F(PaneTextLayoutTest, DrawingGivesThePlainLayoutsPixels) {
    struct Look {
        const char* name;
        bool tokens;
        bool highlighted;
        int selectionFrom;  // from the start of line 1 (negative: none)
        int selectionTo;
        int caret;  // from the start of line 1 (negative: none)
        int leftColumn = 0;
    };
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
                layout().setSyntaxTokens(look.tokens ? &tokens : nullptr);
                const QRectF clip(look.leftColumn * metrics().characterWidth, 0, 640,
                                  std::min(reference().placement().naturalHeight() + 4, 300.0));
                // Both sides draw through this, onto the same white and with the same shift, so
                // the area's corner falls on pixel (0, 0) and the images can be compared point by
                // point.
                const auto render = [&](const std::function<void(QPainter&)>& draw) {
                    QImage image(clip.size().toSize(), QImage::Format_ARGB32_Premultiplied);
                    image.fill(Qt::white);
                    QPainter painter(&image);
                    painter.translate(-clip.topLeft());
                    draw(painter);
                    return image;
                };
                const std::vector<std::pair<int, int>> spans = {{0, 3}, {base, base + 9}, {size - 6, size}};
                const QColor highlight(40, 40, 200);
                const PaneSelection selection = look.selectionFrom >= 0
                                                    ? PaneSelection{std::min(base + look.selectionFrom, size),
                                                                    std::min(base + look.selectionTo, size)}
                                                    : PaneSelection{};
                const std::optional<int> caret =
                    look.caret < 0 ? std::nullopt : std::optional(std::min(base + look.caret, size));
                const QImage expected = render([&](QPainter& painter) {
                    // Units that no format covers are drawn with the painter's pen.
                    painter.setPen(palette.color(QPalette::Text));
                    for (int line = 0; line < m_text.lineCount(); ++line) {
                        // A fold marker's own text is not drawn: the marker stands over it.
                        if (!reference().visible(line)) continue;
                        const QTextLayout& shown = reference().layout(line);
                        const int start = m_text.lineStart(line);
                        const QList<QTextLayout::FormatRange> formats =
                            referenceFormats(start, m_text.lineLength(line), look.tokens ? &tokens : nullptr,
                                             look.highlighted ? spans : std::vector<std::pair<int, int>>{}, highlight,
                                             selection, palette);
                        // The formats go in as the draw's own selections and are not set on the
                        // layout, which stays plain for the next look.
                        const_cast<QTextLayout&>(shown).draw(&painter, QPointF(), formats, clip);
                        // The line's end counts as its own, and the next line starts one further
                        // on, past the line feed, so the caret is drawn on one line.
                        if (caret && *caret >= start && *caret <= m_text.lineEnd(line))
                            shown.drawCursor(&painter, QPointF(), *caret - start, 1);
                    }
                });
                const QImage drawn = render([&](QPainter& painter) {
                    // The spans change the ink alone: the reference paints nothing behind them,
                    // and the pixels must still agree.
                    if (look.highlighted) layout().setHighlightedSpans(spans, highlight);
                    PaneTextLayout::DrawContext context;
                    context.clip = clip;
                    context.palette = palette;
                    context.selection = selection;
                    context.selectionBackground = palette.color(QPalette::Active, QPalette::Highlight);
                    context.selectionForeground = palette.color(QPalette::Active, QPalette::HighlightedText);
                    context.caret = caret;
                    layout().draw(painter, context);
                });
                // Counted point by point rather than compared as a whole, so a failure says how
                // much differs.
                int differing = 0;
                for (int y = 0; y < drawn.height(); ++y)
                    for (int x = 0; x < drawn.width(); ++x) differing += drawn.pixel(x, y) != expected.pixel(x, y);
                EXPECT_EQ(differing, 0);
                // Something was drawn at all.
                if (look.leftColumn == 0) {
                    // Two blank images would agree, so the drawing must differ from plain white.
                    // This is asked just at the left edge: 29,980 columns along, the short texts
                    // have nothing to draw.
                    EXPECT_NE(drawn, render([](QPainter&) {}));
                }
            }
        }
    }
}

// Where each unit of a line starts, from the line's start: the sum of the advances before it, a tab
// moving to the next stop. Halves of a pair are one advance, counted at the first.
std::vector<double> advanceSums(std::u16string_view line, const QFont& font, double stop) {
    const QFontMetricsF metrics(font);
    // One entry more than the units, the last being the width of the line. For a pair 20 wide and
    // a unit after it the entries are 0, 20, 20, then the sum with that unit: the low half stands
    // where the pair ends.
    std::vector<double> sums(line.size() + 1, 0);
    double x = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        sums[i] = x;
        const char16_t unit = line[i];
        if (unit == u'\t') {
            // An x at a stop moves on a whole stop: with stops 40 apart, 40 goes to 80 and 70 goes
            // to 80 as well.
            x = (std::floor(x / stop) + 1) * stop;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < line.size() && QChar::isLowSurrogate(line[i + 1])) {
            const QChar pair[] = {QChar(unit), QChar(line[i + 1])};
            x += metrics.horizontalAdvance(QString(pair, 2));
        } else if (!QChar::isLowSurrogate(unit)) {
            x += metrics.horizontalAdvance(shownText(line.substr(i, 1)).front());
        }
    }
    sums.back() = x;
    return sums;
}

// For each kind of text two questions are asked: whether the windows drawn for an area hold the
// right units at the right place, and whether carets and hits near the chunks' edges are those of
// the one chunk they fall in. Expected places come from `advanceSums`, and from Qt's layout of the
// whole line where that is exact.
TEST_F(PaneTextLayoutTest, ALongLinesWindowsColumnsAndEdgesAreThoseOfTheLineItsTextMakes) {
    struct Unit {
        const char* name;
        std::u16string text;
        // Whether Qt's own layout of the whole line keeps every advance and stop exact that far: it
        // works in fixed point, so tab stops hundreds of thousands of points along, and fractional
        // advances of pairs from a fallback font, drift from the sum of the advances.
        bool wholeLineExact;
    };
    const std::vector<Unit> units = {
        {"ascii", u"int value = 42; ", true},
        {"tabs", u"\tab", false},
        {"wide", u"\u4E2D\u6587 ", true},
        {"surrogate pairs", u"\U0001F600x", false},
        {"mixed", u"a\t\u00E9\U0001F600\t\u4E2D", false},
    };
    const double inset = metrics().insets.width();
    const double stop = metrics().paragraphStyle.tabStopDistance();
    for (const Unit& unit : units) {
        SCOPED_TRACE(unit.name);
        std::u16string longLine;
        while (longLine.size() < 100'000) longLine += unit.text;
        // Stand-ins far along the line, between whole characters.
        std::size_t standIns = 50'000;
        while (QChar::isLowSurrogate(longLine[standIns])) ++standIns;
        longLine.insert(standIns, u"\r\u2028");
        load(u"short\n" + longLine + u"\nafter");
        ASSERT_TRUE(layout().isLongLine(1));
        EXPECT_FALSE(layout().isLongLine(0));
        EXPECT_EQ(layout().lineColumns(1), columnsOf(m_text, 1, metrics().tabWidth));
        const int length = m_text.lineLength(1);
        const int start = m_text.lineStart(1);
        const double top = layout().lineTop(1);
        const std::vector<double> sums = advanceSums(longLine, metrics().font, stop);
        const QTextLayout& whole = reference().layout(1);
        const auto wholeX = [&](int index) { return whole.position().x() + whole.lineAt(0).cursorToX(index); };
        // A plain layout of units [from, to) of the line as shown, standing where the sums put its
        // first unit, with the whole line's tab stops: the halves of a pair its edges part take no
        // room, the pair's glyph drawn where its first half is.
        const auto part = [&](int from, int to) {
            QString shown = whole.text().mid(from, to - from);
            if (from > 0 && shown.front().isLowSurrogate()) shown.front() = QChar(0x200B);
            if (to < length && shown.back().isHighSurrogate()) shown.back() = QChar(0x200B);
            auto made = std::make_unique<QTextLayout>(shown, metrics().font);
            made->setTextOption(metrics().paragraphStyle);
            const double x = sums[static_cast<std::size_t>(from)];
            const double origin = std::floor(x / stop) * stop;
            made->setPosition(QPointF(inset + origin, top));
            made->beginLayout();
            QTextLine textLine = made->createLine();
            textLine.setLineWidth(4'000'000);
            textLine.setPosition(QPointF(x - origin, 0));
            made->endLayout();
            return made;
        };
        const double end = inset + sums.back();
        if (unit.wholeLineExact) {
            EXPECT_DOUBLE_EQ(end, wholeX(length));
        }
        for (const double x : {0.0, end / 7, end / 2, end - 50, end + 500}) {
            for (const double span : {100.0, 800.0, 100'000.0}) {
                SCOPED_TRACE(std::to_string(x) + " " + std::to_string(span));
                const QRectF rect(inset + x, 0, span, 100);
                const auto [window, offset] = layout().shownLayout(1, rect);
                const auto size = static_cast<int>(window->text().size());
                // True of a line not edited since it was measured: its chunks start at multiples
                // of `kChunk`. Edits move the starts.
                EXPECT_EQ(offset % kChunk, 0);
                EXPECT_LE(size, 16 * kChunk);
                const std::unique_ptr<QTextLayout> expected = part(offset, offset + size);
                EXPECT_EQ(window->text(), expected->text());
                // It holds the area's left edge (or the line's end), and stands where its text does.
                const double left = std::min(rect.left(), end);
                EXPECT_LE(inset + sums[static_cast<std::size_t>(offset)], left);
                EXPECT_TRUE(offset + size == length || inset + sums[static_cast<std::size_t>(offset + size)] > left);
                EXPECT_EQ(window->position().y(), top);
                for (int at = 0; at <= size; at += 251) {
                    const double shownX = window->position().x() + window->lineAt(0).cursorToX(at);
                    EXPECT_DOUBLE_EQ(shownX, expected->position().x() + expected->lineAt(0).cursorToX(at)) << at;
                    if (unit.wholeLineExact) {
                        EXPECT_DOUBLE_EQ(shownX, wholeX(offset + at)) << at;
                    }
                }
            }
        }
        // At and around the chunks' edges, where a window may part a surrogate pair: the caret and
        // the hit of the chunk the sums put there.
        const double y = top + metrics().lineHeight / 2;
        const auto chunkAt = [&](double x) {
            int chunk = 0;
            while ((chunk + 1) * kChunk < length && inset + sums[static_cast<std::size_t>((chunk + 1) * kChunk)] <= x)
                ++chunk;
            return chunk;
        };
        for (int edge = kChunk; edge < 8 * kChunk; edge += kChunk) {
            // The unit before the edge belongs to one chunk and the two from it on to the next, so
            // the caret is asked for from both.
            for (const int inLine : {edge - 1, edge, edge + 1}) {
                const int position = start + inLine;
                const int chunk = std::min(inLine / kChunk, (length - 1) / kChunk);
                const auto own = part(chunk * kChunk, std::min((chunk + 1) * kChunk, length));
                const QRectF caret = layout().cursorRect(position);
                EXPECT_EQ(caret, QRectF(own->position().x() + own->lineAt(0).cursorToX(inLine - chunk * kChunk), top, 1,
                                        metrics().lineHeight))
                    << position;
                if (unit.wholeLineExact) {
                    EXPECT_EQ(caret, reference().cursorRect(position)) << position;
                }
                for (const double dx : {-0.5, 0.5, 2.5}) {
                    const QPointF point(caret.left() + dx, y);
                    // Chosen by x, not by the caret's position: half a point left of a caret at an
                    // edge lies in the chunk before.
                    const int at = chunkAt(point.x());
                    const auto under = part(at * kChunk, std::min((at + 1) * kChunk, length));
                    int hit = start + at * kChunk +
                              under->lineAt(0).xToCursor(point.x() - under->position().x(),
                                                         QTextLine::CursorBetweenCharacters);
                    // Never between the halves of a pair.
                    if (QChar::isLowSurrogate(m_text.at(hit)) && QChar::isHighSurrogate(m_text.at(hit - 1))) --hit;
                    EXPECT_EQ(layout().hitTest(point), hit) << position << " " << dx;
                    if (unit.wholeLineExact) {
                        // A fuzzy hit does not depend on the columns, so 0 will do.
                        EXPECT_EQ(layout().hitTest(point), reference().hitTest(point, Qt::FuzzyHit, 0))
                            << position << " " << dx;
                    }
                }
            }
        }
    }
}

TEST_F(PaneTextLayoutTest, EditsKeepEveryLineAsAFreshLayoutHasIt) {
    // Each edit is applied where it says, then every line's geometry, carets, hits and shown text
    // are compared with a layout made anew over the edited text.
    struct Edit {
        const char* name;
        // Negative means the text's end; in `removed` below, everything from there on.
        int at;
        int removed;
        std::u16string added;
    };
    // Applied one after another to one text, so each place is counted in what the edits before it
    // left: 5,000 falls in the long line that the edit before it made.
    const std::vector<Edit> edits = {
        {"typing in a line", 3, 0, u"x"},
        {"a new line", 8, 0, u"\n"},
        {"lines pasted", 20, 0, u"one\ntwo words\n\tthree\n"},
        {"lines joined", 5, 14, u""},
        {"a word that wraps", 40, 0, u" longer words that wrap the line over several fragments"},
        {"a tab and stand-ins", 2, 1, u"\t\r\u2028"},
        {"everything after line one", 12, -1, u"tail"},
        {"a line grown long", 2, 0, asciiLine(PaneTextLayout::longLineLength + 100)},
        {"the long line parted", 5'000, 0, u"\n"},
        {"the text's end", -1, 0, u"\nend"},
    };
    std::u16string base;
    // Three lines of four have a tab and wide characters, so edits meet widths that are not one
    // column a unit.
    for (int line = 0; line < 40; ++line)
        base += line % 4 == 0 ? u"short\n" : u"a line of\twords, \u4E2D\u6587 and more\n";
    for (const bool wraps : {false, true}) {
        SCOPED_TRACE(wraps ? "wrapped" : "not wrapped");
        std::u16string text = base;
        PaneText edited;
        edited.setText(SharedText(text));
        // Told nothing of the edits below: they go to the text, and this layout has to follow them
        // from there.
        PaneTextLayout following(edited);
        style(following, wraps);
        following.setWrapWidth(wraps ? std::optional(180.0) : std::nullopt);
        QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
        for (const Edit& edit : edits) {
            SCOPED_TRACE(edit.name);
            // Every line measured and drawn before the edit, so that stale layouts would show.
            following.fragmentCounts();
            for (int line = 0; line < edited.lineCount(); ++line) following.cursorRect(edited.lineEnd(line));
            {
                QPainter painter(&image);
                // The area is ten times as tall as the image, so lines below it are drawn too.
                following.draw(painter, drawing(QRectF(0, 0, 600, 4000), std::nullopt));
            }
            const int at = edit.at < 0 ? static_cast<int>(text.size()) : edit.at;
            const int removed = edit.removed < 0 ? static_cast<int>(text.size()) - at : edit.removed;
            edited.replace(at, removed, edit.added);
            // The same edit on a plain string, which then gives the fresh layout its text; the
            // assertion below stops the test if the two texts part, as nothing after it would mean
            // anything.
            text.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(removed), edit.added);
            ASSERT_TRUE(edited.str() == text);

            PaneText freshText;
            freshText.setText(SharedText(text));
            PaneTextLayout fresh(freshText);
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
                // A caret is 1 wide, so for one at x 100 the point is at 101, a little past the
                // boundary and clear of a rounding tie.
                const QPointF point = fresh.cursorRect(position).center() + QPointF(0.5, 0);
                EXPECT_EQ(following.hitTest(point), fresh.hitTest(point)) << position;
            }
        }
    }
}

TEST_F(PaneTextLayoutTest, EditsInsideALongLineKeepItsColumnsAndCaretAsAFreshLayoutHasThem) {
    struct Edit {
        const char* name;
        int at;
        int removed;
        std::u16string added;
    };
    // As in the test above, each edit works on the result of those before. The pair's halves
    // become units 2 * kChunk - 1 and 2 * kChunk, which a fresh layout keeps in different chunks.
    // The removal takes the edges of several chunks with it, and the paste makes one chunk more
    // than five times the usual size, which the layout has to part again.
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
    PaneTextLayout following(edited);
    style(following, false);
    const double stop = metrics().paragraphStyle.tabStopDistance();
    int length = lineLength;
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        // An area around the place about to be edited, so that the window kept is one the edit
        // makes out of date.
        const QRectF shown(following.cursorRect(edit.at < 0 ? length : edit.at).left() - 300, 0, 600, 100);
        following.shownLayout(0, shown);
        // Brings the line's sums up to date, so that the edit mends them and does not leave the
        // line to be measured from nothing.
        following.lineColumns(0);
        const int at = edit.at < 0 ? length : edit.at;
        edited.replace(at, edit.removed, edit.added);
        text.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(edit.removed), edit.added);
        // `at` was worked out before this: for the edit at the line's end it must be the old
        // length.
        length += static_cast<int>(edit.added.size()) - edit.removed;

        PaneText freshText;
        freshText.setText(SharedText(text));
        PaneTextLayout fresh(freshText);
        style(fresh, false);
        EXPECT_EQ(following.lineColumns(0), fresh.lineColumns(0));
        // Qt places a window's tabs from the window's own start, and the two lines' windows may
        // start at other units, so a caret after a tab may stand up to a stop apart.
        for (int position = 0; position <= length; position += 9'973)
            EXPECT_NEAR(following.cursorRect(position).left(), fresh.cursorRect(position).left(), stop) << position;
        // Five past the end lies on the next line, which an edit above it must not move.
        EXPECT_EQ(following.cursorRect(length + 5), fresh.cursorRect(length + 5));
        // What is drawn of the edited place is the text there.
        const QRectF place(following.cursorRect(at).left(), 0, 100, 10);
        const auto [window, offset] = following.shownLayout(0, place);
        // The first unit shown must be the text's unit at the reported offset; an offset left over
        // from before the edit would be shifted by the change in length.
        EXPECT_EQ(window->text().toStdU16String().substr(0, 1), text.substr(static_cast<std::size_t>(offset), 1));
        EXPECT_LE(offset, at);
        EXPECT_GE(offset + window->text().size(), std::min(length, at + 1));
    }
}

TEST_F(PaneTextLayoutTest, AnEditInAVeryLongLineLaysOutNoMoreThanItsWindows) {
    std::u16string text;
    for (int i = 0; text.size() < 5'000'000; ++i) text += i % 9 == 0 ? u"int value\t= 42; " : u"x = y; ";
    text += u"\nshort";
    PaneText pane;
    pane.setText(SharedText(std::move(text)));
    PaneTextLayout layout(pane);
    style(layout, false);
    ASSERT_TRUE(layout.isLongLine(0));
    // Far more than a view shows, far less than the line.
    const std::int64_t bound = 2 * 16 * kChunk;
    QImage image(800, 300, QImage::Format_ARGB32_Premultiplied);
    // The line is measured once, on first use.
    EXPECT_GT(layout.lineColumns(0), 5'000'000);
    EXPECT_EQ(layout.measuredLength(), pane.lineLength(0));
    for (const int at : {10, 2'500'000, 4'999'000}) {
        SCOPED_TRACE(at);
        const std::int64_t before = layout.laidOutLength();
        const std::int64_t measured = layout.measuredLength();
        const QRectF caret = layout.cursorRect(at);
        const QRectF view(caret.left() - 400, 0, 800, 300);
        {
            QPainter painter(&image);
            painter.translate(-view.topLeft());
            layout.draw(painter, drawing(view, at));
        }
        // One unit becomes two, so the line grows and everything after the place is shifted by
        // one.
        pane.replace(at, 1, u"zz");
        // Caret, hit and position each look up a window; they must share what is kept or make
        // small ones to stay within the bound.
        layout.cursorRect(at + 2);
        layout.hitTest(QPointF(caret.left() + 20, caret.center().y()));
        layout.positionAt(0, 0, caret.left() + 50);
        {
            QPainter painter(&image);
            painter.translate(-view.topLeft());
            layout.draw(painter, drawing(view, at + 2));
        }
        EXPECT_LT(layout.laidOutLength() - before, bound);
        // An edit leaves its own chunk and the one before it to be read, since a pair's advance is
        // counted at its first half; the 2 leaves room for the units typed.
        EXPECT_LE(layout.measuredLength() - measured, 2 * kChunk + 2);
        EXPECT_EQ(layout.shownLayout(0, view).layout->text().toStdU16String(),
                  pane.view().substr(static_cast<std::size_t>(layout.shownLayout(0, view).offset),
                                     static_cast<std::size_t>(layout.shownLayout(0, view).layout->text().size())));
    }
}

TEST_F(PaneTextLayoutTest, AnEditLaysOutAgainOnlyTheLinesItTouched) {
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
    PaneTextLayout layout(pane);
    style(layout, false);
    QImage image(600, 800, QImage::Format_ARGB32_Premultiplied);
    const auto drawAll = [&] {
        QPainter painter(&image);
        layout.draw(painter, drawing(QRectF(0, 0, 600, 800), std::nullopt));
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        // Fills the cache before the count is taken, so that what follows is the edit's cost.
        drawAll();
        const std::int64_t before = layout.laidOutLength();
        const PaneText::Change change = pane.replace(pane.lineStart(edit.line) + edit.column, edit.removed, edit.added);
        drawAll();
        std::int64_t touched = 0;
        // An edit that adds two line breaks touches three lines: pasting `one` and `two` with
        // their line feeds gives those two and the old line, pushed down.
        for (int line = change.firstLine; line <= change.firstLine + change.addedBreaks; ++line)
            touched += pane.lineLength(line);
        // Equal, not just below: more would mean untouched lines made again, less a changed line
        // left as it was.
        EXPECT_EQ(layout.laidOutLength() - before, touched);
    }
}

TEST_F(PaneTextLayoutTest, LayoutsLeastRecentlyUsedAreLetGoPastALimit) {
    std::u16string text;
    for (int line = 0; line < 6'000; ++line)
        text += u"line " + std::u16string(static_cast<std::size_t>(line % 5), u'x') + u"\n";
    PaneText pane;
    pane.setText(SharedText(text));
    PaneTextLayout layout(pane);
    style(layout, false);
    // Tells whether a line's layout was kept: 0 if it was, else the line's length. No line asked
    // about is empty, so the two cannot be confused.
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

TEST_F(PaneTextLayoutTest, LongLinesMeasuredAheadOnAnotherThreadNeedNoPassWhenShown) {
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
        PaneTextLayout::Measures measures;
        // Measuring runs with no layout in being, and the join below comes before the result or
        // the text is touched again.
        std::thread worker([&] {
            measures =
                PaneTextLayout::measureLongLines(text, pane.lines(), metrics().font, option, metrics().characterWidth);
        });
        worker.join();
        if (c.editedSince) pane.replace(pane.lineStart(1) + 500, 0, u"\t");
        PaneTextLayout layout(pane);
        style(layout, false);
        layout.adoptMeasures(std::move(measures));
        PaneText freshText;
        freshText.setText(pane.shared());
        PaneTextLayout fresh(freshText);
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
        // Asked last, after columns and carets of both lines, as measuring happens at first use.
        EXPECT_EQ(layout.measuredLength(), read);
    }
}

TEST_F(PaneTextLayoutTest, APreeditIsShownInsideItsLineWithoutMovingPositions) {
    const std::u16string longLine = asciiLine(100'000);
    struct Case {
        const char* name;
        std::u16string text;
        int position;
    };
    // In the short line the composition stands before `cd`: position 9 is index 3 of the line,
    // which starts at 6. The long line starts at 6 as well.
    const std::vector<Case> cases = {
        {"a short line", u"first\nab cd ef\nlast", 9},
        {"a long line", u"first\n" + longLine + u"\nlast", 6 + 50'000},
    };
    const QString composing = QStringLiteral("\u65E5\u672C");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaneText text;
        text.setText(SharedText(c.text));
        PaneTextLayout layout(text);
        style(layout, false);
        const QRectF at = layout.cursorRect(c.position);
        const QRectF next = layout.cursorRect(c.position + 1);
        const QRectF before = layout.cursorRect(c.position - 1);
        const QRectF view(at.left() - 200, 0, 400, 200);
        // The preedit's place is given from the start of the window, so the window's offset is
        // added to have it from the start of the line.
        const auto shownText = [&] {
            const auto [window, offset] = layout.shownLayout(1, view);
            return std::pair(window->preeditAreaText(), window->preeditAreaPosition() + offset);
        };

        layout.setPreedit(
            PaneTextLayout::Preedit{.position = c.position, .text = composing, .formats = {}, .caret = 1});
        EXPECT_EQ(shownText(), std::pair(composing, c.position - text.lineStart(1)));
        const double wide = QFontMetricsF(metrics().font).horizontalAdvance(composing);
        const double first = QFontMetricsF(metrics().font).horizontalAdvance(composing.left(1));
        // The caret stands inside the composition; the text after it moves right, keeping its
        // positions.
        EXPECT_NEAR(layout.cursorRect(c.position).left(), at.left() + first, 0.5);
        EXPECT_NEAR(layout.cursorRect(c.position + 1).left(), next.left() + wide, 0.5);
        // The point follows the text to where it has moved, past the composed characters, and must
        // give the position it had: composed units do not count.
        EXPECT_EQ(layout.hitTest(QPointF(next.left() + wide + 0.3, next.center().y())), c.position + 1);
        EXPECT_EQ(layout.hitTest(QPointF(at.left() - 0.3 * metrics().characterWidth, at.center().y())), c.position);
        EXPECT_EQ(layout.cursorRect(c.position - 1), before);

        // An edit before it moves it along, as it moves the caret.
        text.replace(text.lineStart(1), 0, u"ab");
        // Two units put in at the line's start move the composition from index 3 to 5 in the short
        // line; taking them out brings it back.
        EXPECT_EQ(shownText(), std::pair(composing, c.position + 2 - text.lineStart(1)));
        text.replace(text.lineStart(1), 2, u"");
        EXPECT_EQ(shownText(), std::pair(composing, c.position - text.lineStart(1)));

        layout.setPreedit(std::nullopt);
        EXPECT_EQ(shownText().first, QString());
        EXPECT_EQ(layout.cursorRect(c.position + 1), next);
    }
}

}  // namespace
}  // namespace brindleaf
