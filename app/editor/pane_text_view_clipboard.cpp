// The Edit menu's commands, the clipboards and the context menu.

#include "app/editor/pane_text_view.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <QStyleHints>
#include <QUndoStack>

#include "app/editor/context_menu_undo.h"

namespace brindleaf {

// Carries out the commands that the Edit menu and the context menu share, and builds the latter.
// Copying puts the selection on a clipboard as plain text, cutting is a copy followed by a
// removal, and pasting hands the clipboard's data to `insertFromMimeData`. Undo and redo go to the
// attached stack and do nothing without one. The menu's items call these same commands, but their
// enabled states are read once, while the menu is built, so each right click builds a new one.
void PaneTextView::undo() {
    if (m_undoStack) m_undoStack->undo();
}

void PaneTextView::redo() {
    if (m_undoStack) m_undoStack->redo();
}

// With nothing selected the clipboard keeps what it had. The clipboard takes ownership of the data
// object.
void PaneTextView::copy() {
    if (m_selection.isEmpty()) return;
    auto* data = new QMimeData;
    data->setText(selectedPlainText());
    QGuiApplication::clipboard()->setMimeData(data);
}

// The copy has to come first, as it reads the selection that the removal takes away.
void PaneTextView::cut() {
    if (m_readOnly || m_selection.isEmpty()) return;
    copy();
    removeSelection();
    revealCursor();
}

void PaneTextView::paste() {
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData()) insertFromMimeData(*data);
}

void PaneTextView::selectAll() {
    if (!m_text) return;
    const int length = m_selection.end() - m_selection.start();
    m_preferredX.reset();
    // With the whole text already selected from 0 to its end, nothing is forced and no signal is
    // emitted.
    moveSelection(PaneSelection{0, m_text->size()}, length != m_text->size());
    copyToSelectionClipboard();
}

// Does nothing on platforms without a separate mouse selection. An empty selection leaves the text
// offered there in place.
void PaneTextView::copyToSelectionClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection() || m_selection.isEmpty()) return;
    auto* data = new QMimeData;
    data->setText(selectedPlainText());
    clipboard->setMimeData(data, QClipboard::Selection);
}

// MARK: - Context menu

QMenu* PaneTextView::createStandardContextMenu() {
    // Qt's own items for plain text, with its texts (and their translations) and keys.
    const auto text = [](const char* source) { return QCoreApplication::translate("QWidgetTextControl", source); };
    const auto withKey = [](QString title, QKeySequence::StandardKey key) {
        // The tab puts the key in the menu's shortcut column. It is only text: the action gets no
        // shortcut of its own that could compete with the view's key handling.
        if (QGuiApplication::styleHints()->showShortcutsInContextMenus())
            title += u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
        return title;
    };
    auto* menu = new QMenu(this);
    const auto add = [&](const QString& title, const char* name, bool enabled, auto slot) {
        QAction* action = menu->addAction(title, this, slot);
        action->setEnabled(enabled);
        action->setObjectName(QString::fromLatin1(name));
        if (QIcon::hasThemeIcon(QString::fromLatin1(name)))
            action->setIcon(QIcon::fromTheme(QString::fromLatin1(name)));
        return action;
    };
    const bool editable = !m_readOnly;
    // A read-only view is left with Copy and Select All.
    if (editable) {
        add(withKey(text("&Undo"), QKeySequence::Undo), "edit-undo", isUndoAvailable(), [this] { undo(); });
        add(withKey(text("&Redo"), QKeySequence::Redo), "edit-redo", isRedoAvailable(), [this] { redo(); });
        menu->addSeparator();
        add(withKey(text("Cu&t"), QKeySequence::Cut), "edit-cut", hasSelection(), [this] { cut(); });
    }
    add(withKey(text("&Copy"), QKeySequence::Copy), "edit-copy", hasSelection(), [this] { copy(); });
    if (editable) {
        const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
        add(withKey(text("&Paste"), QKeySequence::Paste), "edit-paste", clipboard && clipboard->hasText(),
            [this] { paste(); });
        add(text("Delete"), "edit-delete", hasSelection(), [this] { removeSelection(); });
    }
    menu->addSeparator();
    add(withKey(text("Select All"), QKeySequence::SelectAll), "select-all", m_text && !m_text->isEmpty(),
        [this] { selectAll(); });
    return menu;
}

void PaneTextView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    if (m_undoStack) ContextMenuUndo::useStack(*menu, *m_undoStack, m_readOnly);
    // `popup` returns while the menu is still open, so the menu deletes itself on closing;
    // otherwise each right click would leave one behind as a child of the view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

}  // namespace brindleaf
