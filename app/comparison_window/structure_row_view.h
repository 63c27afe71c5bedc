#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

#include "app/ui/diff_palette.h"
#include "core/base/pane_side.h"
#include "core/structured/structured_diff.h"

namespace brindleaf {

// One visible line of the structure table.
struct StructureRow {
    // Points into the comparison the session shows; the rows are rebuilt whenever it changes.
    const StructuredDiffNode* node = nullptr;
    int level = 0;  // 0 for top-level rows
    bool isExpanded = false;
    bool operator==(const StructureRow&) const = default;
};

struct StructureColumnWidths {
    int key = 0;
    int value = 0;  // each of the two value columns
    bool operator==(const StructureColumnWidths&) const = default;
};

// What one row shows, worked out from its node alone.
namespace StructureRowView {

inline constexpr int kInset = 12;        // left edge of the key column, as in the column header
inline constexpr int kIndent = 14;       // per level
inline constexpr int kSpacing = 4;       // between the parts of the key cell
inline constexpr int kToggleWidth = 12;  // the chevron, or a spacer as wide
inline constexpr int kSymbolWidth = 14;  // the status symbol
inline constexpr int kValueInset = 4;
inline constexpr int kMinimumRowHeight = 20;

// The label, or the path when the label is empty.
QString name(const StructuredDiffNode& node);
// The summary of a present value, else empty.
QString valueText(const std::optional<StructuredValue>& value);
// "Collapse …" / "Expand …" for the chevron, followed by the label as it is.
QString toggleLabel(const StructureRow& row);
bool hasChildren(const StructuredDiffNode& node);
// Changed leaves tint both cells, added and removed nodes their present side.
bool isTinted(const StructuredDiffNode& node, PaneSide side);
// "equal", "pencil", "plus", "minus".
const char* statusSymbol(StructuredDiffNode::Status status);
// The accent of a status; none for unchanged nodes (they use the secondary colour).
std::optional<DiffPalette::Colour> statusAccent(StructuredDiffNode::Status status);
// What a screen reader says for the row.
QString accessibilityText(const StructuredDiffNode& node);

// Where the parts of a row go, within the row's rectangle.
struct Cells {
    QRect toggle;
    QRect symbol;
    QRect name;
    QRect left;
    QRect right;
};
Cells cells(const QRect& rowRect, int level, StructureColumnWidths widths);

}  // namespace StructureRowView

// The shown rows as a flat list; every row's text and decisions are offered as roles, which the
// delegate paints from.
class StructureRowModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        LevelRole = Qt::UserRole + 1,
        ExpandedRole,
        HasChildrenRole,
        ToggleLabelRole,
        StatusSymbolRole,
        PathRole,
        LeftTextRole,
        RightTextRole,
        LeftTintedRole,
        RightTintedRole,
        LeftIsContainerRole,
        RightIsContainerRole,
        IdRole,
        StatusRole,  // a StructuredDiffNode::Status
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const std::vector<StructureRow>& rows() const noexcept { return m_rows; }
    // A new list: a reset, or for a list that keeps its start and end (a branch opened or
    // closed) only the rows in between are removed and inserted, so the list keeps its place.
    void setRows(std::vector<StructureRow> rows, bool keepRows);
    // The row of a node id, or -1.
    int rowOf(const std::string& id) const;

private:
    std::vector<StructureRow> m_rows;
};

// Paints a row from the model's roles: indentation, chevron, status symbol, name (shortened in
// the middle) and the two value cells (shortened at the end, tinted as the row decides). A click on
// the chevron calls `toggle` with the row.
class StructureRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    StructureRowDelegate(std::function<StructureColumnWidths()> widths, std::function<void(int row)> toggle,
                         QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The help text at x within a row: the path over the name, the summary over a value cell.
    QString toolTip(const QModelIndex& index, const QRect& rowRect, int x) const;

    static QFont monospacedFont();

private:
    QPixmap symbolPixmap(const char* symbol, const QColor& colour, int size, qreal ratio) const;

    std::function<StructureColumnWidths()> m_widths;
    std::function<void(int)> m_toggle;
    mutable QHash<QString, QPixmap> m_pixmaps;
};

}  // namespace brindleaf
