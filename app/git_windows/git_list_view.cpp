/*
 * Turns mouse and keyboard input on a tree of rows into sets of ids and hands these to the
 * onContextMenu and onActivate callbacks, when they are set. Mouse paths go through idsForClick,
 * keyboard paths take selectedIds, and both rest on idOf, where an empty string means a row that
 * can't be acted on. Ids are read afresh from the model at each event, so nothing here goes stale
 * when rows change; selectIds can restore a selection by id.
 */
#include "app/git_windows/git_list_view.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMouseEvent>

namespace brindleaf {

GitListView::GitListView(const char* objectName, QWidget* parent) : QTreeView(parent) {
    setObjectName(QString::fromLatin1(objectName));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // The focus mark spans the row, as the selection does: drawn on the first column alone, it
    // tinted that column a shade apart from the rest of a selected row.
    setAllColumnsShowFocus(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setTextElideMode(Qt::ElideMiddle);
}

std::string GitListView::idOf(const QModelIndex& index) {
    if (!index.isValid()) return {};
    // The id is read from column 0, so an index in any column of a row gives the same answer.
    return index.siblingAtColumn(0).data(kIdRole).toString().toStdString();
}

GitListView::Ids GitListView::selectedIds() const {
    Ids ids;
    if (!selectionModel()) return ids;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        if (std::string id = idOf(index); !id.empty()) ids.insert(std::move(id));
    }
    return ids;
}

void GitListView::selectIds(const Ids& ids) {
    if (!model() || !selectionModel()) return;
    QItemSelection selection;
    std::function<void(const QModelIndex&)> visit = [&](const QModelIndex& parent) {
        for (int row = 0; row < model()->rowCount(parent); ++row) {
            QModelIndex index = model()->index(row, 0, parent);
            if (ids.contains(idOf(index))) {
                // The range runs from the first to the last column, since selecting through the
                // selection model doesn't widen a cell to its row by itself.
                selection.select(index, index.siblingAtColumn(model()->columnCount(parent) - 1));
            }
            if (model()->hasChildren(index)) visit(index);
        }
    };
    if (!ids.empty()) visit(QModelIndex());
    // Reached with empty `ids` too: an empty selection with ClearAndSelect clears what was
    // selected.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

GitListView::Ids GitListView::idsForClick(const QModelIndex& index) const {
    std::string id = idOf(index);
    if (id.empty()) return {};
    Ids selected = selectedIds();
    if (selected.contains(id)) return selected;
    return {id};
}

void GitListView::mousePressEvent(QMouseEvent* event) {
    // A right press skips the base class, which would change the selection before idsForClick
    // reads it.
    if (event->button() != Qt::RightButton) {
        QTreeView::mousePressEvent(event);
        return;
    }
    event->accept();
    setFocus(Qt::MouseFocusReason);
    if (onContextMenu)
        onContextMenu(idsForClick(indexAt(event->position().toPoint())), event->globalPosition().toPoint());
}

void GitListView::mouseDoubleClickEvent(QMouseEvent* event) {
    QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || idOf(index).empty()) {
        QTreeView::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    if (onActivate) onActivate(idsForClick(index));
}

void GitListView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // A right-click was answered on its press; this is the keyboard's menu key.
    if (event->reason() == QContextMenuEvent::Mouse) return;
    QPoint at = viewport()->mapToGlobal(visualRect(currentIndex()).center());
    if (onContextMenu) onContextMenu(selectedIds(), at);
}

void GitListView::keyPressEvent(QKeyEvent* event) {
    // Return opens the selected rows, as a double-click does: the keyboard's way to open them.
    const bool plainReturn = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                             !(event->modifiers() & ~Qt::KeypadModifier);
    Ids ids = plainReturn ? selectedIds() : Ids();
    if (ids.empty()) {
        QTreeView::keyPressEvent(event);
        return;
    }
    event->accept();
    if (onActivate) onActivate(ids);
}

}  // namespace brindleaf
