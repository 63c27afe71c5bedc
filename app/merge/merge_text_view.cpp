#include "app/merge/merge_text_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QUndoStack>

#include "app/editor/context_menu_undo.h"
#include "app/editor/placeholder_characters.h"

namespace brindleaf {

MergeTextView::MergeTextView(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setTabChangesFocus(false);
    setUndoRedoEnabled(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The application's find commands reach the focused text view that uses the find bar.
    setProperty("usesFindBar", true);
}

void MergeTextView::setRuler(QWidget* ruler, int thickness) {
    m_ruler = ruler;
    m_rulerThickness = thickness;
    // The margin keeps the text out of the strip. The ruler isn't laid out by the viewport, so it
    // has to be placed by hand, here and after a resize.
    setViewportMargins(thickness, 0, 0, 0);
    placeRuler();
}

QRectF MergeTextView::blockRect(const QTextBlock& block) const {
    // Block geometry comes in content coordinates; contentOffset() turns it into viewport ones,
    // which follow scrolling.
    return blockBoundingGeometry(block).translated(contentOffset());
}

void MergeTextView::placeRuler() {
    if (!m_ruler) return;
    const QRect area = contentsRect();
    // Taking the viewport's height, not the frame's, ends the ruler above the horizontal scroll
    // bar.
    m_ruler->setGeometry(area.left(), area.top(), m_rulerThickness, viewport()->height());
}

void MergeTextView::keyPressEvent(QKeyEvent* event) {
    // The document's own undo would skip the named steps of the stack.
    if (m_undoStack && event->matches(QKeySequence::Undo)) {
        m_undoStack->undo();
        event->accept();
        return;
    }
    if (m_undoStack && event->matches(QKeySequence::Redo)) {
        m_undoStack->redo();
        event->accept();
        return;
    }
    // Alt with a letter is a menu's mnemonic or nothing, never typing.
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // AltGr arrives as Ctrl+Alt on some platforms and types characters such as @, so Alt together
    // with Ctrl goes on to the editor.
    if ((modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier) && !event->text().isEmpty()) {
        event->ignore();
        return;
    }
    if (!event->text().isEmpty() && !isReadOnly()) {
        QTextCursor cursor = textCursor();
        // textCursor() returns a copy, so a change to it reaches the view only when it is set
        // back.
        if (PlaceholderCharacters::prepareForTyping(cursor)) setTextCursor(cursor);
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MergeTextView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu(event->pos());
    if (m_undoStack) ContextMenuUndo::useStack(*menu, *m_undoStack, isReadOnly());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void MergeTextView::resizeEvent(QResizeEvent* event) {
    // The base class comes first, because placeRuler() reads the viewport's new height.
    QPlainTextEdit::resizeEvent(event);
    placeRuler();
    emit resized();
}

void MergeTextView::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) emit appearanceChanged();
}

QMimeData* MergeTextView::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    return PlaceholderCharacters::mimeData(*document(), cursor.selectionStart(), cursor.selectionEnd());
}

bool MergeTextView::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText();
}

void MergeTextView::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly()) return;
    QTextCursor cursor = textCursor();
    // When nothing was inserted, the view's cursor and scroll position stay as they are.
    if (!PlaceholderCharacters::insert(cursor, *source)) return;
    setTextCursor(cursor);
    ensureCursorVisible();
}

}  // namespace brindleaf
