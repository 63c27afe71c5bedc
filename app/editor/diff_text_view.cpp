#include "app/editor/diff_text_view.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QUndoStack>
#include <QWheelEvent>

#include "app/editor/compare_editor_controller.h"
#include "app/editor/context_menu_undo.h"
#include "app/editor/editor_pane.h"
#include "app/editor/line_number_ruler_view.h"
#include "app/editor/pane_text_layout.h"
#include "app/editor/placeholder_characters.h"

namespace brindleaf {

namespace {

// How far around the caret of a long line an input method reads its text: the reach Qt gives the
// text before and after the caret by default.
constexpr int kInputMethodReach = 1'024;

}  // namespace

DiffTextView::DiffTextView(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setAutoFormatting(QTextEdit::AutoNone);
    setTabChangesFocus(false);
    setAcceptDrops(true);
    // The application's find commands reach the focused text view that uses the find bar.
    setProperty("usesFindBar", true);
    for (QObject* child : children()) {
        if (child->inherits("QWidgetTextControl")) {
            m_control = child;
            child->installEventFilter(this);
            break;
        }
    }
    connect(this, &QTextEdit::cursorPositionChanged, this, &DiffTextView::followLongLineCaret);
}

bool DiffTextView::isCaretBlink() const {
    // The control's other timers run only while a button is held (to start a drag) or just after a
    // double click (to catch a third click).
    if (QApplication::mouseButtons() != Qt::NoButton) return false;
    return !m_doubleClick.isValid() || m_doubleClick.elapsed() > QApplication::doubleClickInterval() + 250;
}

bool DiffTextView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_control && event->type() == QEvent::Timer && isCaretBlink()) {
        const auto* layout = qobject_cast<const PaneTextLayout*>(document()->documentLayout());
        if (layout && layout->isLongLine(textCursor().block())) {
            m_blinksLongLine = true;
            blinkLongLineCaret(!m_longLineCaretShown);
            return true;
        }
        if (m_blinksLongLine) stopLongLineBlink();
    }
    return QTextEdit::eventFilter(watched, event);
}

void DiffTextView::blinkLongLineCaret(bool shown) {
    auto* layout = qobject_cast<PaneTextLayout*>(document()->documentLayout());
    if (!layout) return;
    // As the control does: no blinking over a selection where the style says so.
    if (textCursor().hasSelection() && !style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, nullptr, this))
        shown = false;
    m_longLineCaretShown = shown;
    const int position = textCursor().position();
    layout->setLongLineCaret(shown ? position : -1);
    if (const std::optional<QRectF> caret = layout->longLineCursorRect(position)) {
        const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
        viewport()->update(caret->translated(-offset).toAlignedRect().adjusted(-2, 0, 2, 0));
    }
}

void DiffTextView::stopLongLineBlink() {
    m_blinksLongLine = false;
    if (auto* layout = qobject_cast<PaneTextLayout*>(document()->documentLayout()))
        layout->setLongLineCaret(std::nullopt);
    viewport()->update();
}

void DiffTextView::followLongLineCaret() {
    if (!m_blinksLongLine) return;
    const auto* layout = qobject_cast<const PaneTextLayout*>(document()->documentLayout());
    if (layout && layout->isLongLine(textCursor().block())) {
        // A caret that moved shows at once.
        viewport()->update();
        blinkLongLineCaret(true);
    } else {
        stopLongLineBlink();
    }
}

void DiffTextView::setRulerThickness(int thickness) {
    if (thickness == m_rulerThickness) return;
    m_rulerThickness = thickness;
    setViewportMargins(thickness, 0, 0, 0);
    placeRuler();
    // The text is narrower or wider now, as after a resize.
    emit resized();
}

void DiffTextView::placeRuler() {
    const QRect area = contentsRect();
    for (auto* ruler : findChildren<LineNumberRulerView*>(Qt::FindDirectChildrenOnly))
        ruler->setGeometry(area.left(), area.top(), m_rulerThickness, viewport()->height());
}

void DiffTextView::revealCursor() {
    const int offset = horizontalScrollBar()->value();
    ensureCursorVisible();
    keepLongLineCursorInView(offset);
}

void DiffTextView::keepLongLineCursorInView(int offset) {
    const auto* layout = qobject_cast<const PaneTextLayout*>(document()->documentLayout());
    if (!layout) return;
    const std::optional<QRectF> caret = layout->longLineCursorRect(textCursor().position());
    if (!caret) return;
    const int left = static_cast<int>(std::floor(caret->left()));
    const int right = static_cast<int>(std::ceil(caret->right()));
    if (left < offset)
        offset = left - static_cast<int>(caret->width());
    else if (right > offset + viewport()->width())
        offset = right - viewport()->width();
    horizontalScrollBar()->setValue(offset);
}

QVariant DiffTextView::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (const std::optional<QVariant> answer = longLineInputMethodQuery(query)) return *answer;
    return QTextEdit::inputMethodQuery(query);
}

std::optional<QVariant> DiffTextView::longLineInputMethodQuery(Qt::InputMethodQuery query) const {
    // Qt's text control answers with a copy of all of the caret's line and measures the caret
    // through the line's own layout, which it never laid out (so it puts the caret at the line's
    // start) and, after an edit, by analysing all of its text again. In a long line the input
    // method gets the text around the caret instead, as the query allows, and the caret's place
    // from the line's windows.
    const auto* layout = qobject_cast<const PaneTextLayout*>(document()->documentLayout());
    const QTextCursor cursor = textCursor();
    if (!layout || !layout->isLongLine(cursor.block())) return std::nullopt;
    const QTextBlock block = cursor.block();
    const int position = cursor.position();
    const int blockEnd = block.position() + block.length() - 1;
    const QTextDocument* text = document();
    // Never between the halves of a pair.
    const auto edge = [&](int at) {
        if (at > 0 && text->characterAt(at).isLowSurrogate() && text->characterAt(at - 1).isHighSurrogate())
            return at - 1;
        return at;
    };
    const int from = edge(std::max(position - kInputMethodReach, block.position()));
    const int to = edge(std::min(position + kInputMethodReach, blockEnd));
    // The document's units, with a line feed between lines as Qt's control joins them.
    const auto units = [&](int first, int end) {
        QString part;
        part.reserve(end - first);
        for (int at = first; at < end; ++at) {
            const QChar unit = text->characterAt(at);
            part.append(unit == QChar::ParagraphSeparator ? QChar(u'\n') : unit);
        }
        return part;
    };
    const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    switch (query) {
        case Qt::ImCursorRectangle:
        case Qt::ImAnchorRectangle: {
            const int at = query == Qt::ImCursorRectangle ? position : cursor.anchor();
            const std::optional<QRectF> caret = layout->longLineCursorRect(at);
            if (!caret) return std::nullopt;
            return QVariant(caret->translated(-offset));
        }
        case Qt::ImSurroundingText: return QVariant(units(from, to));
        case Qt::ImCursorPosition: return QVariant(position - from);
        case Qt::ImAnchorPosition: return QVariant(std::clamp(cursor.anchor(), from, to) - from);
        // As far as the reach goes, into the lines around when the caret is near its line's edge.
        case Qt::ImTextBeforeCursor: return QVariant(units(edge(std::max(position - kInputMethodReach, 0)), position));
        case Qt::ImTextAfterCursor:
            return QVariant(units(position, edge(std::min(position + kInputMethodReach, text->characterCount() - 1))));
        default: return std::nullopt;
    }
}

QList<QUrl> DiffTextView::droppedFileURLs(const QMimeData* data) {
    QList<QUrl> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files.append(url);
    return files;
}

void DiffTextView::paintEvent(QPaintEvent* event) {
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRectF area = QRectF(event->rect()).translated(offset);
    if (m_pane) {
        QPainter painter(viewport());
        painter.translate(-offset);
        m_pane->drawDecorations(painter, area);
    }
    QTextEdit::paintEvent(event);
    if (m_pane) {
        QPainter painter(viewport());
        painter.translate(-offset);
        m_pane->drawInvisibles(painter, area);
    }
}

void DiffTextView::mousePressEvent(QMouseEvent* event) {
    // Qt delivers the second click of a double click separately, so every press is a single click.
    if (event->button() == Qt::LeftButton && m_pane && m_pane->controller()) {
        const double y = event->position().y() + verticalScrollBar()->value();
        if (m_pane->controller()->expandFold(y)) {
            event->accept();
            return;
        }
    }
    const int offset = horizontalScrollBar()->value();
    QTextEdit::mousePressEvent(event);
    keepLongLineCursorInView(offset);
}

void DiffTextView::mouseMoveEvent(QMouseEvent* event) {
    const int offset = horizontalScrollBar()->value();
    QTextEdit::mouseMoveEvent(event);
    if (event->buttons() != Qt::NoButton) keepLongLineCursorInView(offset);
}

void DiffTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    m_doubleClick.start();
    QTextEdit::mouseDoubleClickEvent(event);
}

void DiffTextView::wheelEvent(QWheelEvent* event) {
    // QTextEdit would zoom a read-only pane alone, out of line with the rows of the other pane.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        m_zoomDelta = 0;
        QTextEdit::wheelEvent(event);
        return;
    }
    event->accept();
    CompareEditorController* controller = m_pane ? m_pane->controller() : nullptr;
    if (!controller) return;
    m_zoomDelta += event->angleDelta().y();
    const int steps = m_zoomDelta / QWheelEvent::DefaultDeltasPerStep;
    m_zoomDelta -= steps * QWheelEvent::DefaultDeltasPerStep;
    if (steps != 0) controller->zoom(steps);
}

void DiffTextView::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    if (m_pane) m_pane->textViewDidBecomeFirstResponder();
}

void DiffTextView::focusOutEvent(QFocusEvent* event) {
    if (m_blinksLongLine) stopLongLineBlink();
    QTextEdit::focusOutEvent(event);
}

void DiffTextView::keyPressEvent(QKeyEvent* event) {
    CompareEditorController* controller = m_pane ? m_pane->controller() : nullptr;
    if (controller && event->matches(QKeySequence::Undo)) {
        controller->undoManager().undo();
        event->accept();
        return;
    }
    if (controller && event->matches(QKeySequence::Redo)) {
        controller->undoManager().redo();
        event->accept();
        return;
    }
    // Alt with a letter is a menu's mnemonic or nothing, never typing.
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if ((modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier) && !event->text().isEmpty()) {
        event->ignore();
        return;
    }
    if (!event->text().isEmpty() && !isReadOnly()) {
        QTextCursor cursor = textCursor();
        if (PlaceholderCharacters::prepareForTyping(cursor)) setTextCursor(cursor);
    }
    const int offset = horizontalScrollBar()->value();
    if (typeIntoLongLine(*event) || moveInLongLine(*event) || deleteInLongLine(*event)) {
        keepLongLineCursorInView(offset);
        return;
    }
    QTextEdit::keyPressEvent(event);
    keepLongLineCursorInView(offset);
}

bool DiffTextView::typeIntoLongLine(QKeyEvent& event) {
    // The text view would measure the caret through the line's own layout after each edit, shaping
    // all of a long line's text for every keystroke: plain typing there is inserted here instead, in
    // an edit block (so the cursor leaves its measure for later), and the caret is shown by the
    // line's windows.
    const auto* layout = qobject_cast<const PaneTextLayout*>(document()->documentLayout());
    QTextCursor cursor = textCursor();
    if (!layout || isReadOnly() || overwriteMode() || !layout->isLongLine(cursor.block())) return false;
    const QString text = event.text();
    if (text.isEmpty() || !(text.front().isPrint() || text.front() == u'\t')) return false;
    if (text.front() == u'\t' && tabChangesFocus()) return false;
    if (event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier)) return false;
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    event.accept();
    revealLongLineCaretRow();
    return true;
}

void DiffTextView::revealLongLineCaretRow() {
    const auto* layout = qobject_cast<const PaneTextLayout*>(document()->documentLayout());
    if (!layout) return;
    if (const std::optional<QRectF> caret = layout->longLineCursorRect(textCursor().position())) {
        QScrollBar* bar = verticalScrollBar();
        if (caret->top() < bar->value())
            bar->setValue(static_cast<int>(std::floor(caret->top())));
        else if (caret->bottom() > bar->value() + viewport()->height())
            bar->setValue(static_cast<int>(std::ceil(caret->bottom())) - viewport()->height());
    }
}

bool DiffTextView::moveInLongLine(QKeyEvent& event) {
    // Qt's cursor finds a character's end through its analysis of the whole line, which takes tens of
    // bytes a character and seconds in a line of millions; the step is found here from the text
    // around the caret. Right-to-left lines, where the keys go the other way, are left to Qt.
    const bool words = event.matches(QKeySequence::MoveToNextWord) || event.matches(QKeySequence::MoveToPreviousWord) ||
                       event.matches(QKeySequence::SelectNextWord) || event.matches(QKeySequence::SelectPreviousWord);
    const bool select = event.matches(QKeySequence::SelectNextChar) ||
                        event.matches(QKeySequence::SelectPreviousChar) ||
                        event.matches(QKeySequence::SelectNextWord) || event.matches(QKeySequence::SelectPreviousWord);
    const bool forward = event.matches(QKeySequence::MoveToNextChar) || event.matches(QKeySequence::SelectNextChar) ||
                         event.matches(QKeySequence::MoveToNextWord) || event.matches(QKeySequence::SelectNextWord);
    if (!words && !forward && !select && !event.matches(QKeySequence::MoveToPreviousChar)) return false;
    const auto* layout = qobject_cast<const PaneTextLayout*>(document()->documentLayout());
    QTextCursor cursor = textCursor();
    if (!layout || !(textInteractionFlags() & Qt::TextSelectableByKeyboard) || !layout->isLongLine(cursor.block()) ||
        cursor.block().textDirection() != Qt::LeftToRight)
        return false;
    int target;
    if (!select && !words && cursor.hasSelection()) {
        // A selection collapses to its edge on the side moved to.
        target = forward ? cursor.selectionEnd() : cursor.selectionStart();
    } else {
        const std::optional<int> step = words ? layout->longLineWordStep(cursor.position(), forward)
                                              : layout->longLineCharacterStep(cursor.position(), forward);
        if (!step) return false;
        target = *step;
    }
    cursor.setPosition(target, select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(cursor);
    event.accept();
    return true;
}

bool DiffTextView::deleteInLongLine(QKeyEvent& event) {
    // As typing there (see `typeIntoLongLine`): the character goes in an edit block, so neither the
    // cursor nor the text view measures the line again; what Delete removes is found from the text
    // around the caret, as a step is.
    const bool backspace = event.key() == Qt::Key_Backspace && !(event.modifiers() & ~Qt::ShiftModifier);
    const bool wordAfter = event.matches(QKeySequence::DeleteEndOfWord);
    const bool wordBefore = event.matches(QKeySequence::DeleteStartOfWord);
    if (!backspace && !wordAfter && !wordBefore && !event.matches(QKeySequence::Delete)) return false;
    const auto* layout = qobject_cast<const PaneTextLayout*>(document()->documentLayout());
    QTextCursor cursor = textCursor();
    if (!layout || isReadOnly() || cursor.hasSelection() || !layout->isLongLine(cursor.block())) return false;
    const int position = cursor.position();
    if (wordAfter || wordBefore) {
        // From the caret to the word step's end, as Qt's cursor selects and removes it.
        const std::optional<int> step = layout->longLineWordStep(position, wordAfter);
        if (!step) return false;
        cursor.beginEditBlock();
        cursor.setPosition(*step, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.endEditBlock();
        event.accept();
        revealLongLineCaretRow();
        return true;
    }
    int from = position;
    int to = position;
    if (backspace) {
        // One unit, or both halves of a pair, as Qt's cursor deletes.
        if (position <= cursor.block().position()) return false;
        from = position - 1;
        if (from > cursor.block().position() && document()->characterAt(from).isLowSurrogate() &&
            document()->characterAt(from - 1).isHighSurrogate())
            --from;
    } else {
        const std::optional<int> step = layout->longLineCharacterStep(position, true);
        if (!step) return false;
        to = *step;
    }
    // The anchor and position as Qt's cursor has them, so that undo puts the caret where it would.
    cursor.beginEditBlock();
    cursor.setPosition(backspace ? from : to);
    cursor.setPosition(backspace ? to : from, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
    event.accept();
    revealLongLineCaretRow();
    return true;
}

void DiffTextView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu(event->pos());
    CompareEditorController* controller = m_pane ? m_pane->controller() : nullptr;
    if (controller) ContextMenuUndo::useStack(*menu, controller->undoManager(), isReadOnly());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void DiffTextView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    placeRuler();
    emit resized();
}

void DiffTextView::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedFileURLs(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    QTextEdit::dragEnterEvent(event);
}

void DiffTextView::dragMoveEvent(QDragMoveEvent* event) {
    if (!droppedFileURLs(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    QTextEdit::dragMoveEvent(event);
}

void DiffTextView::dropEvent(QDropEvent* event) {
    const QList<QUrl> files = droppedFileURLs(event->mimeData());
    if (!files.isEmpty()) {
        if (m_pane) m_pane->didReceiveDroppedFiles(files);
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    QTextEdit::dropEvent(event);
}

QMimeData* DiffTextView::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    return PlaceholderCharacters::mimeData(*document(), cursor.selectionStart(), cursor.selectionEnd());
}

bool DiffTextView::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText() || QTextEdit::canInsertFromMimeData(source);
}

void DiffTextView::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly()) return;
    QTextCursor cursor = textCursor();
    if (!PlaceholderCharacters::insert(cursor, *source)) return;
    setTextCursor(cursor);
    revealCursor();
}

}  // namespace brindleaf
