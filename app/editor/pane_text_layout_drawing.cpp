// Drawing the visible lines: token colours, ink and highlights, the selection and the caret.

#include "app/editor/pane_text_layout.h"

#include <algorithm>

#include <QPainter>

#include "app/editor/pane_text_layout_long_line.h"
#include "app/editor/syntax_theme.h"

namespace brindleaf {

namespace {

// The least contrast a token colour keeps on the changed words' highlight; below it the token is
// drawn in the text colour there.
constexpr double kReadableContrast = 3.0;

// Formats of a layout's text (positions without the preedit) moved to the layout's positions, where
// the preedit of `length` units stands at `preedit`.
void makeRoomForPreedit(QList<QTextLayout::FormatRange>& ranges, int preedit, int length) {
    if (preedit < 0) return;
    for (QTextLayout::FormatRange& range : ranges) {
        if (range.start >= preedit) {
            range.start += length;
        } else if (range.start + range.length > preedit) {
            range.length += length;
        }
    }
}

}  // namespace

void PaneTextLayout::addInkFormats(QList<QTextLayout::FormatRange>& ranges, int start, int length) const {
    const int end = start + length;
    auto span = std::lower_bound(m_inked.begin(), m_inked.end(), start,
                                 [](const std::pair<int, int>& s, int position) { return s.second <= position; });
    for (; span != m_inked.end() && span->first < end; ++span) {
        const int from = std::max(span->first, start), to = std::min(span->second, end);
        if (from >= to) continue;
        QTextLayout::FormatRange range;
        range.start = from - start;
        range.length = to - from;
        range.format.setForeground(m_ink);
        ranges.append(range);
    }
}

void PaneTextLayout::draw(QPainter& painter, const DrawContext& context) {
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(QPointF(0, 0), documentSize());
    const int count = lineCount();
    painter.save();
    painter.setPen(context.palette.color(QPalette::Text));
    QTextCharFormat selected;
    selected.setBackground(context.selectionBackground);
    selected.setForeground(context.selectionForeground);
    for (int line = lineAt(clip.top()); line < count; ++line) {
        if (regionTop(line) > clip.bottom()) break;
        // A fold marker's own text is not drawn: the marker stands over it.
        if (visibility(line) != LineVisibility::visible) continue;
        const bool isLong = isLongLine(line);
        const ShownLayout shown = shownLayout(line, clip);
        auto* layout = const_cast<QTextLayout*>(shown.layout);
        const int lineStart = m_text->lineStart(line);
        const int lineEnd = m_text->lineEnd(line);
        const int start = lineStart + shown.offset;
        const int length = isLong ? static_cast<int>(layout->text().size()) : lineEnd - lineStart;
        // The line's end, and its line feed, belong to the layout that reaches it.
        const int extent = start + length == lineEnd ? length + 1 : length;
        const int preedit = preeditIn(start, start + length);
        const int preeditLength = preedit >= 0 ? static_cast<int>(m_preedit->text.size()) : 0;
        QList<QTextLayout::FormatRange> ranges;
        if (isLong) {
            // Token colours become the window's own formats: drawn as selections, every token would
            // draw the whole window again.
            QList<QTextLayout::FormatRange> colours;
            addTokenFormats(colours, start, length, context.palette);
            addInkFormats(colours, start, length);
            makeRoomForPreedit(colours, preedit, preeditLength);
            if (preedit >= 0) {
                for (QTextLayout::FormatRange range : m_preedit->formats) {
                    range.start += preedit;
                    colours.append(range);
                }
            }
            if (colours != layout->formats()) {
                const QTextLine textLine = layout->lineAt(0);
                const double indent = textLine.isValid() ? textLine.x() : 0;
                layout->setFormats(colours);
                layOutWindow(*layout, indent);
            }
        } else {
            // Token colours go first, so the selection drawn after them keeps its own colours.
            addTokenFormats(ranges, start, extent, context.palette);
            addInkFormats(ranges, start, extent);
        }
        const int from = std::max(context.selection.start() - start, 0);
        const int to = std::min(context.selection.end() - start, extent);
        if (to > from) ranges.append(QTextLayout::FormatRange{from, to - from, selected});
        makeRoomForPreedit(ranges, preedit, preeditLength);
        // Qt places a selection in fixed point from where the layout stands, which overflows some
        // 16 million points along a line (its text it moves back itself): a long line's window is
        // drawn from its own origin, the painter moved there instead.
        const QPointF origin = isLong ? QPointF(std::floor(layout->position().x()), 0) : QPointF();
        painter.translate(origin);
        layout->draw(&painter, -origin, ranges, clip.translated(-origin));
        if (context.caret && *context.caret >= start && *context.caret <= start + length) {
            int index = toLayout(*context.caret, start, preedit);
            if (preedit >= 0 && index == preedit) index += m_preedit->caret;
            layout->drawCursor(&painter, -origin, index, context.caretWidth);
        }
        painter.translate(-origin);
    }
    painter.restore();
    m_highlighted.clear();
    m_inked.clear();
}

void PaneTextLayout::addTokenFormats(QList<QTextLayout::FormatRange>& ranges, int lineStart, int lineLength,
                                     const QPalette& palette) const {
    if (!m_tokens || m_tokens->isEmpty()) return;
    const SyntaxTokens& tokens = *m_tokens;
    const int lineEnd = lineStart + lineLength;
    const DiffPalette::Appearance look = DiffPalette::appearance(palette);
    for (std::size_t i = tokens.firstIndex(lineStart); i < tokens.count() && tokens.starts[i] < lineEnd; ++i) {
        const int start = std::max<int>(tokens.starts[i], lineStart);
        const int end = std::min<int>(tokens.ends[i], lineEnd);
        if (end <= start) continue;
        const QColor colour = SyntaxTheme::color(tokens.kinds[i], look);
        const auto add = [&](int from, int to, const QColor& ink) {
            QTextLayout::FormatRange range;
            range.start = from - lineStart;
            range.length = to - from;
            range.format.setForeground(ink);
            ranges.append(range);
        };
        if (m_highlighted.empty() || DiffPalette::contrast(colour, m_highlight) >= kReadableContrast) {
            add(start, end, colour);
            continue;
        }
        // The token's parts on the highlight take the text colour. The parts never overlap: of two
        // overlapping colours, a layout keeps the first and a window's formats the last.
        int at = start;
        auto span = std::lower_bound(m_highlighted.begin(), m_highlighted.end(), start,
                                     [](const std::pair<int, int>& s, int position) { return s.second <= position; });
        for (; span != m_highlighted.end() && span->first < end; ++span) {
            const int from = std::max(span->first, at), to = std::min(span->second, end);
            if (from >= to) continue;
            if (at < from) add(at, from, colour);
            add(from, to, palette.color(QPalette::Text));
            at = to;
        }
        if (at < end) add(at, end, colour);
    }
}

}  // namespace brindleaf
