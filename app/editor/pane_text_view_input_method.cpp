// Input methods: the composition shown at the caret, and what they may read of the text around it.

#include "app/editor/pane_text_view.h"

#include <algorithm>

#include <QInputMethodEvent>
#include <QTextCharFormat>

#include "app/editor/utf16_units.h"

namespace brindleaf {

namespace {

// How far around the caret of a long line an input method reads its text: the reach Qt gives the
// text before and after the caret by default.
constexpr int kInputMethodReach = 1'024;

}  // namespace

// MARK: - Input methods

void PaneTextView::inputMethodEvent(QInputMethodEvent* event) {
    if (m_readOnly || !m_text || !m_layout) {
        event->ignore();
        return;
    }
    // A composition that was cleared counts as input too, since the empty text differs from the
    // one shown.
    const bool gettingInput =
        !event->commitString().isEmpty() || event->preeditString() != m_preedit || event->replacementLength() > 0;
    // An event with attributes alone goes on, as it may only ask for a selection.
    if (!gettingInput && event->attributes().isEmpty()) {
        event->ignore();
        return;
    }
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        // What the input method replaces is counted from the caret, after the selection is gone.
        const int from = m_selection.start();
        // The upper limit is the size the text will have without the selection. With units 2 and 3
        // of "abcdef" selected and a start of -1, the place is 1 and the limit 4.
        const int at = std::clamp(from + event->replacementStart(), 0, m_text->size() - (m_selection.end() - from));
        std::vector<Edit> edits;
        // The order matters: apply takes the second edit's position in the text that the first has
        // already shortened. Both end up in one undo step.
        if (!m_selection.isEmpty()) edits.push_back(Edit{from, m_selection.end() - from, {}});
        const std::u16string commit = Utf16Units::toU16(event->commitString());
        edits.push_back(Edit{at, event->replacementLength(), commit});
        const bool plain = m_selection.isEmpty() && event->replacementLength() == 0;
        apply(plain ? PaneEditStep::Kind::typing : PaneEditStep::Kind::other, std::move(edits),
              PaneSelection::caret(at + static_cast<int>(commit.size())));
    } else if (gettingInput && !m_selection.isEmpty()) {
        // A composition that starts over a selection removes it at once, as an undo step of its
        // own, before anything is committed.
        removeSelection();
    }
    QList<QTextLayout::FormatRange> formats;
    // Without a Cursor attribute the caret stands at the end of the composition.
    int preeditCaret = static_cast<int>(event->preeditString().size());
    m_hidesCaretForPreedit = false;
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Selection) {
            // The start is counted from the line holding the caret, and this runs after a commit
            // has moved the caret, so that line is the one after the edit.
            const int lineStart = m_text->lineStart(m_text->lineOf(m_selection.position));
            moveSelection(PaneSelection{lineStart + attribute.start, lineStart + attribute.start + attribute.length});
        } else if (attribute.type == QInputMethodEvent::Cursor) {
            preeditCaret = attribute.start;
            m_hidesCaretForPreedit = attribute.length == 0;
        } else if (attribute.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = attribute.value.value<QTextFormat>().toCharFormat();
            if (format.isValid()) formats.append(QTextLayout::FormatRange{attribute.start, attribute.length, format});
        }
    }
    m_preedit = event->preeditString();
    if (!m_preedit.isEmpty())
        m_layout->setPreedit(PaneTextLayout::Preedit{m_selection.position, m_preedit, formats, preeditCaret});
    else
        m_layout->setPreedit(std::nullopt);
    // A Cursor attribute of length 0 may come with an empty composition; without this line the
    // normal caret would stay hidden.
    if (m_preedit.isEmpty()) m_hidesCaretForPreedit = false;
    event->accept();
    viewport()->update();
    restartBlink();
    revealCursor();
    // Tells the input method to ask again. It comes last because scrolling to the caret changes
    // the rectangle it will be given.
    updateMicroFocus();
}

QVariant PaneTextView::inputMethodQuery(Qt::InputMethodQuery query) const {
    // These answers need no text, so they come before the check for one.
    switch (query) {
        case Qt::ImEnabled: return isEnabled() && !m_readOnly;
        case Qt::ImReadOnly: return m_readOnly;
        case Qt::ImHints:
        case Qt::ImInputItemClipRectangle: return QWidget::inputMethodQuery(query);
        default: break;
    }
    if (!m_text || !m_layout) return QWidget::inputMethodQuery(query);
    const int position = m_selection.position;
    const int line = m_text->lineOf(position);
    const int lineStart = m_text->lineStart(line);
    // A long line gives the text around the caret, as the query allows; a short one all of it.
    const bool bounded = m_layout->isLongLine(line);
    // Keeps a cut from splitting a surrogate pair by moving it back one unit. The text then
    // reaches one unit further before the caret, or stops one unit short after it.
    const auto edge = [&](int at) {
        if (at > 0 && at < m_text->size() && Utf16Units::isLowSurrogate(m_text->at(at)) &&
            Utf16Units::isHighSurrogate(m_text->at(at - 1)))
            return at - 1;
        return at;
    };
    const int from = bounded ? edge(std::max(position - kInputMethodReach, lineStart)) : lineStart;
    const int to =
        bounded ? edge(std::min(position + kInputMethodReach, m_text->lineEnd(line))) : m_text->lineEnd(line);
    switch (query) {
        case Qt::ImCursorRectangle: return QRectF(cursorRect(position));
        case Qt::ImAnchorRectangle: return QRectF(cursorRect(m_selection.anchor));
        case Qt::ImFont: return font();
        // Counted from the start of the surrounding text, not always of the line: in a long line
        // with the caret at 2,499,987 the text starts at 2,498,963 and the answer is 1,024.
        case Qt::ImCursorPosition: return position - from;
        // The anchor may lie in another line or beyond the reach, and is then reported at the
        // nearer end of the surrounding text.
        case Qt::ImAnchorPosition: return std::clamp(m_selection.anchor, from, to) - from;
        case Qt::ImAbsolutePosition: return position;
        case Qt::ImSurroundingText: return Utf16Units::toQString(m_text->slice(from, to));
        case Qt::ImCurrentSelection: return selectedPlainText();
        // An invalid value means that there is no limit.
        case Qt::ImMaximumTextLength: return QVariant();
        case Qt::ImTextBeforeCursor:
            // Bounded by the text and not by the line, so this and the text after the caret can
            // run across line ends, even where the surrounding text is a single short line.
            return Utf16Units::toQString(m_text->slice(edge(std::max(position - kInputMethodReach, 0)), position));
        case Qt::ImTextAfterCursor:
            return Utf16Units::toQString(
                m_text->slice(position, edge(std::min(position + kInputMethodReach, m_text->size()))));
        default: return QWidget::inputMethodQuery(query);
    }
}

}  // namespace brindleaf
