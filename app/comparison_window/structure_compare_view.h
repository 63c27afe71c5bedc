#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/comparison/comparison_session.h"
#include "app/comparison_window/structure_row_view.h"

class QCheckBox;
class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;

namespace brindleaf {

// The key-by-key comparison of the two documents of a comparison window, in place of the text
// panes. It shows what the session's structure state holds (waiting, the result tree, no
// differences, a side that can't be read, not structured documents), keeps which branches are
// open and which row is selected, filters to differences and copies paths and values. It
// computes nothing about the documents. Main thread only.
class StructureCompareView : public QWidget {
    Q_OBJECT

public:
    using Row = StructureRow;

    enum class Display { progress, table, noDifferences, invalid, unsupported };

    using ColumnWidths = StructureColumnWidths;

    // The key column takes 30 % (at least 160), the value columns share what is left less 40
    // (at least 120 each).
    static ColumnWidths columnWidths(int tableWidth);

    explicit StructureCompareView(ComparisonSession& session, QWidget* parent = nullptr);
    ~StructureCompareView() override;

    Display display() const noexcept { return m_display; }

    // The rows to show for the comparison's root: the pre-order of the tree, cut below closed
    // nodes, without unchanged subtrees while the session shows only differences. The rows point
    // into the session's current result.
    std::vector<Row> visibleRows(const StructuredDiffNode& root) const;
    // The rows on screen.
    const std::vector<Row>& rows() const;

    // Opens a closed branch or closes an open one; a leaf has nothing to open.
    void toggle(const Row& row);
    // Only while compared: every node with a child list open, or closed.
    void expandAll();
    void collapseAll();

    // Departures from the default expansion (changed open, everything else closed).
    const std::unordered_set<std::string>& opened() const noexcept { return m_opened; }
    const std::unordered_set<std::string>& closed() const noexcept { return m_closed; }
    // The marked row, which the session keeps.
    std::optional<std::string> selection() const;

    ColumnWidths widths() const noexcept { return m_widths; }

    // The context menu of a shown row, owned by the caller.
    QMenu* makeContextMenu(int row, QWidget* parent = nullptr);

    // What a copy of a value puts on the clipboard: a scalar's whole display text, or the
    // subtree written out as indented JSON-like text.
    static std::string copiedText(const StructuredValue& value);

    QListView* list() const noexcept { return m_list; }
    // The help text of the shown row under a point of the list's viewport (empty where none).
    QString toolTipAt(QPoint viewportPoint) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void structureChanged();
    // Opens the branches above the session's marked row, marks it and scrolls it into view.
    void showSelection();
    void markSelectedRow();
    void rebuildRows(bool keepRows);
    void applyWidths();
    void applySecondaryColours();
    const StructureStates::Compared* compared() const;
    void showContextMenu(QPoint viewportPoint);

    QPointer<ComparisonSession> m_session;
    std::unordered_set<std::string> m_opened;
    std::unordered_set<std::string> m_closed;
    Display m_display = Display::progress;
    bool m_updatingRows = false;
    ColumnWidths m_widths;

    QLabel* m_formatTitle = nullptr;
    QLabel* m_summary = nullptr;
    QCheckBox* m_onlyDifferences = nullptr;
    QPushButton* m_expandAll = nullptr;
    QPushButton* m_collapseAll = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_tablePage = nullptr;
    QLabel* m_keyHeader = nullptr;
    QLabel* m_leftHeader = nullptr;
    QLabel* m_rightHeader = nullptr;
    QListView* m_list = nullptr;
    StructureRowModel* m_model = nullptr;
    StructureRowDelegate* m_delegate = nullptr;
    QLabel* m_invalidTitle = nullptr;
    QLabel* m_invalidMessage = nullptr;
};

}  // namespace brindleaf
