#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>

#include "app/media_windows/table_session.h"

namespace brindleaf {

// What one data cell of the grid holds.
struct TableCell {
    std::optional<std::u16string> left;
    std::optional<std::u16string> right;
    bool isChanged = false;
    // A removed row, or a column only the left table has.
    bool isSecondary = false;

    // The value shown: "old → new" for a changed cell, else the right value, else the left one.
    QString text() const;
    // A "Left: " line and a "Right: " line for the values present; empty with neither.
    QString toolTip() const;
    bool operator==(const TableCell&) const = default;
};

// The fonts of a changed cell: the old value struck through, the arrow plain, the new value bold.
struct ChangedCellFonts {
    QFont plain, struck, bold;
    explicit ChangedCellFonts(const QFont& font) : plain(font), struck(font), bold(font) {
        struck.setStrikeOut(true);
        bold.setBold(true);
    }
};

// One line per listed row and one column per compared column, behind a status column. Every size
// is fixed but the width of a column with changed cells, which is measured from its longest values
// only, so a large table costs only the lines in sight.
class TableGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kStatusWidth = 28;
    static constexpr int kCellWidth = 170;
    // A column of changed cells widens up to this, so that both values show.
    static constexpr int kLargestChangedCellWidth = 640;
    static constexpr int kRowHeight = 24;
    static constexpr int kHeaderHeight = 26;
    // Longer values are cut before they are laid out: a column shows a few dozen characters.
    static constexpr qsizetype kShownLength = 400;

    enum Role {
        statusRole = Qt::UserRole + 1,  // the row's status, as an int
        leftTextRole,                   // the values as shown, on one line
        rightTextRole,
        changedRole,
        secondaryRole,
        captionRole,  // of a header section: "new", "removed" or nothing
    };

    explicit TableGridModel(const TableSession& session, QObject* parent = nullptr);

    // Re-reads the comparison and the rows the session lists.
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The comparison's row listed at `index`; none outside 0 ..< rowCount().
    const TableComparer::Row* row(int index) const;
    // For each compared column with a changed cell among the listed rows: the longest old and the
    // longest new value there, as shown; none for a column without one.
    std::vector<std::optional<std::pair<QString, QString>>> longestChanges() const;
    // The cell of a listed row in column `column` of the comparison.
    TableCell cell(int row, std::size_t column) const;
    static TableCell cell(const TableComparer::Row& row, std::size_t column,
                          const TableComparer::TableComparison& comparison, const DataTable* leftTable,
                          const DataTable* rightTable);
    static QString statusLabel(TableComparer::Row::Status status);
    static const char* statusSymbol(TableComparer::Row::Status status);
    // A value on one line, with invisible characters shown and cut to `kShownLength`.
    static QString shown(std::u16string_view value);

private:
    const TableSession* m_session;
    std::vector<std::uint32_t> m_rows;  // positions in the comparison's rows
    std::vector<TableComparer::Column> m_columns;
};

// The pinned column header: each name, then "new" or "removed" for a column of one side only.
class TableGridHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit TableGridHeader(QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent* event) override;
};

// The comparison as one grid: a status column, then the paired columns, changed cells showing the
// old and the new value together. No selection, no editing; a cell's tooltip gives both values.
class TableGrid : public QTableView {
    Q_OBJECT

public:
    explicit TableGrid(const TableSession& session, QWidget* parent = nullptr);

    TableGridModel* gridModel() const { return m_model; }
    void refresh();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TableGridModel* m_model;
};

}  // namespace brindleaf
