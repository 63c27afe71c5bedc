#pragma once

#include <functional>
#include <set>
#include <string>

#include <QTreeView>

namespace brindleaf {

// The lists of the Git windows: rows tagged with an id, section rows without one. A right-click or
// a double-click acts on the selection when the clicked row is part of it, otherwise on the
// clicked row alone, without changing the selection (Qt's right-click would replace it).
class GitListView : public QTreeView {
    Q_OBJECT

public:
    static constexpr int kIdRole = Qt::UserRole + 1;
    static constexpr int kPathRole = Qt::UserRole + 2;    // a change row's whole path
    static constexpr int kSymbolRole = Qt::UserRole + 3;  // the name of a row's symbol

    explicit GitListView(const char* objectName, QWidget* parent = nullptr);

    using Ids = std::set<std::string>;
    // Called with the ids of a right-click (empty outside the rows) and where to show the menu.
    std::function<void(const Ids& ids, const QPoint& globalPosition)> onContextMenu;
    // Called with the ids of a double-click on a row, or of the selection on Return.
    std::function<void(const Ids& ids)> onActivate;

    Ids selectedIds() const;
    // Selects exactly the rows with these ids (ids of rows that are gone select nothing).
    void selectIds(const Ids& ids);
    // What a click on `index` acts on.
    Ids idsForClick(const QModelIndex& index) const;
    static std::string idOf(const QModelIndex& index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace brindleaf
