// Between points and text positions: hit testing, caret rectangles and wrapped fragments.

#include "app/editor/pane_text_layout.h"

#include <algorithm>
#include <cmath>

#include "app/editor/pane_text_layout_long_line.h"

namespace brindleaf {

// Finds the window of the long line that covers the point's x, lets Qt turn that x into an index
// within the window, then maps the index back to a text position. An exact hit is refused outside
// the line's height, left of its text or beyond its width; the first check comes before
// `longLine`, so a plain miss needs no summary of the line.
int PaneTextLayout::hitTestLongLine(int lineNumber, const QPointF& point, Qt::HitTestAccuracy accuracy) const {
    const QPointF local = point - QPointF(m_insets.width(), lineTop(lineNumber));
    if (accuracy == Qt::ExactHit && (local.y() < 0 || local.y() >= m_lineHeight || local.x() < 0)) return -1;
    const LongLine& line = longLine(lineNumber);
    if (accuracy == Qt::ExactHit && local.x() > longLineWidth(lineNumber)) return -1;
    // Owns a window built just for this call, while `window` is a bare pointer that may point into
    // it, so it has to live until the last use of `window`.
    std::unique_ptr<QTextLayout> made;
    const auto [window, offset] = windowAt(lineNumber, line.chunkAt(local.x()), made);
    const int from = m_text->lineStart(lineNumber) + offset;
    const int preedit = preeditIn(from, from + static_cast<int>(window->text().size()));
    const QTextLine textLine = window->lineAt(0);
    // The window's position is in content coordinates and can lie far into the line, so the
    // content x is used here, not `local`, which is measured from the line's start.
    const int inWindow = textLine.xToCursor(point.x() - window->position().x(), QTextLine::CursorBetweenCharacters);
    const int position = fromLayout(inWindow, from, preedit);
    // Never between the halves of a pair parted by a window's edge.
    if (position > m_text->lineStart(lineNumber) && QChar::isLowSurrogate(m_text->at(position)) &&
        QChar::isHighSurrogate(m_text->at(position - 1)))
        return position - 1;
    return position;
}

int PaneTextLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const {
    const int line = lineAt(point.y());
    const bool visible = visibility(line) == LineVisibility::visible;
    if (isLongLine(line)) {
        // A folded long line is never laid out: its start stands for it.
        return visible ? hitTestLongLine(line, point, accuracy) : m_text->lineStart(line);
    }
    const QTextLayout& layout = placedLayout(line);
    const int from = m_text->lineStart(line);
    if (layout.lineCount() == 0) return from;
    const QPointF local = point - layout.position();
    if (accuracy == Qt::ExactHit && (local.y() < 0 || local.y() >= lineSpan(line) || local.x() < 0)) return -1;
    // With a line height of 16, a local y of 35 gives fragment 2, the third. The clamp serves
    // fuzzy hits above the first fragment or below the last.
    int index = static_cast<int>(std::floor(local.y() / m_lineHeight));
    index = std::clamp(index, 0, layout.lineCount() - 1);
    // A fold marker is one line tall however many fragments its text wraps into, so only the first
    // can be meant.
    if (!visible) index = 0;
    const QTextLine textLine = layout.lineAt(index);
    // Measured against this fragment's own text, so a point to the right of a short last fragment
    // is an exact miss even when the fragments above reach further.
    if (accuracy == Qt::ExactHit && local.x() > textLine.naturalTextWidth()) return -1;
    const int hit = textLine.xToCursor(local.x(), QTextLine::CursorBetweenCharacters);
    return fromLayout(hit, from, preeditIn(from, m_text->lineEnd(line)));
}

// Clamps the position to the text, then answers in content coordinates from the layout holding it.
QRectF PaneTextLayout::cursorRect(int position, int width) const {
    position = std::clamp(position, 0, m_text->size());
    const int line = m_text->lineOf(position);
    const int lineStart = m_text->lineStart(line);
    if (isLongLine(line)) {
        std::unique_ptr<QTextLayout> made;
        const int inLine = position - lineStart;
        const auto [window, offset] = windowAt(line, longLine(line).chunkOf(inLine), made);
        const int from = lineStart + offset;
        const int preedit = preeditIn(from, from + static_cast<int>(window->text().size()));
        int index = toLayout(position, from, preedit);
        // At the composition the caret goes where the input method wants it: a preedit at index 5
        // with its caret at 2 puts it at 7.
        if (preedit >= 0 && index == preedit) index += m_preedit->caret;
        const double x = window->position().x() + window->lineAt(0).cursorToX(index);
        return QRectF(x, window->position().y(), width, m_lineHeight);
    }
    // As a text edit places its caret: on the fragment holding the position, as tall as its text.
    const QTextLayout& layout = placedLayout(line);
    const int preedit = preeditIn(lineStart, m_text->lineEnd(line));
    int index = toLayout(position, lineStart, preedit);
    if (preedit >= 0 && index == preedit) index += m_preedit->caret;
    const QTextLine textLine = layout.lineForTextPosition(index);
    // Without a fragment for the index, the caret stands at the layout's corner, one line height
    // tall.
    if (!textLine.isValid()) return QRectF(layout.position(), QSizeF(width, m_lineHeight));
    const QPointF at = layout.position();
    return QRectF(at.x() + textLine.cursorToX(index), at.y() + textLine.y(), width, textLine.height());
}

int PaneTextLayout::fragmentOf(int position) const {
    position = std::clamp(position, 0, m_text->size());
    const int line = m_text->lineOf(position);
    // Answered before any layout is made: unwrapped and long lines have a single fragment.
    if (!m_wrapWidth || isLongLine(line)) return 0;
    const int lineStart = m_text->lineStart(line);
    const QTextLayout& layout = layoutOf(line);
    const QTextLine textLine =
        layout.lineForTextPosition(toLayout(position, lineStart, preeditIn(lineStart, m_text->lineEnd(line))));
    return textLine.isValid() ? textLine.lineNumber() : 0;
}

// Out-of-range lines and fragments are clamped to the nearest one, which takes at least one line
// in the text.
std::pair<int, int> PaneTextLayout::fragmentRange(int line, int fragment) const {
    line = std::clamp(line, 0, lineCount() - 1);
    const int lineStart = m_text->lineStart(line);
    const int lineEnd = m_text->lineEnd(line);
    if (!m_wrapWidth || isLongLine(line)) return {lineStart, lineEnd};
    const QTextLayout& layout = layoutOf(line);
    if (layout.lineCount() == 0) return {lineStart, lineEnd};
    const QTextLine textLine = layout.lineAt(std::clamp(fragment, 0, layout.lineCount() - 1));
    const int preedit = preeditIn(lineStart, lineEnd);
    // Qt counts the preedit's units in a fragment's start and length, so both ends are mapped back
    // to text positions. With no preedit, a line starting at 100 and a fragment of 38 units from
    // 40 give [140, 178).
    return {fromLayout(textLine.textStart(), lineStart, preedit),
            fromLayout(textLine.textStart() + textLine.textLength(), lineStart, preedit)};
}

int PaneTextLayout::positionAt(int line, int fragment, double x) const {
    line = std::clamp(line, 0, lineCount() - 1);
    if (isLongLine(line)) {
        if (visibility(line) != LineVisibility::visible) return m_text->lineStart(line);
        // A long line has one fragment, so `fragment` plays no part; the y is merely the middle of
        // the line.
        return hitTestLongLine(line, QPointF(x, lineTop(line) + m_lineHeight / 2), Qt::FuzzyHit);
    }
    const QTextLayout& layout = placedLayout(line);
    const int lineStart = m_text->lineStart(line);
    if (layout.lineCount() == 0) return lineStart;
    const QTextLine textLine = layout.lineAt(std::clamp(fragment, 0, layout.lineCount() - 1));
    const int hit = textLine.xToCursor(x - layout.position().x(), QTextLine::CursorBetweenCharacters);
    return fromLayout(hit, lineStart, preeditIn(lineStart, m_text->lineEnd(line)));
}

}  // namespace brindleaf
