#pragma once

#include <memory>

#include <QToolButton>
#include <QWidget>

#include "app/media_windows/table_session.h"

class QLabel;
class QMenu;

namespace brindleaf {

class FileDropTarget;

// The menu button choosing the sheet of a side that holds a workbook; the other side follows to a
// sheet of the same name.
class SheetPicker : public QToolButton {
    Q_OBJECT

public:
    SheetPicker(TableSession& session, PaneSide side, QWidget* parent = nullptr);
    // Follows the side: its sheets (the menu is made again only for another workbook) and choice.
    void refresh();
    // The selected sheet's name, or "Sheet" when the side's index names none.
    static QString title(const TableSession::Side& side);

private:
    TableSession& m_session;
    PaneSide m_side;
    QMenu* m_menu = nullptr;
    std::shared_ptr<const Workbook> m_workbook;  // whose sheets the menu lists
};

// The strip above one side: badge, table name, the sheet picker for a workbook, then Paste and
// the choose button; a drop target for files.
class TableSideHeader : public QWidget {
    Q_OBJECT

public:
    TableSideHeader(TableSession& session, PaneSide side, QWidget* parent = nullptr);
    void refresh();
    QString nameText() const;
    SheetPicker* sheetPicker() const { return m_sheets; }
    bool isTargeted() const;
    // "No Table", "Pasted table" or the file's name.
    static QString tableName(const TableSession::Side& side);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TableSession& m_session;
    PaneSide m_side;
    QLabel* m_name = nullptr;
    SheetPicker* m_sheets = nullptr;
    FileDropTarget* m_drop = nullptr;
};

}  // namespace brindleaf
