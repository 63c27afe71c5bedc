/*
 * Turns the nodes of a structured diff into table rows and paints them. The free functions derive
 * a row's texts, tints, symbols and cell rectangles from its node and column widths; the model
 * answers role queries with them, and the delegate paints, hit-tests and shows tooltips from those
 * roles without touching a node. Painting, clicks and tooltips share one cell layout, so a change
 * to it moves all three together. A press on the chevron goes out through the toggle callback; the
 * expanded state changes only when new rows are handed to the model.
 */
#include "app/comparison_window/structure_row_view.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "app/base/display_text.h"
#include "app/ui/symbol_icons.h"
#include "app/ui/view_text.h"

namespace brindleaf {

using Status = StructuredDiffNode::Status;

namespace StructureRowView {

QString name(const StructuredDiffNode& node) {
    return ViewText::q(DisplayText::shortened(node.label.empty() ? node.path : node.label));
}

// A missing value gives an empty string, which the delegate takes as nothing to write in that
// cell.
QString valueText(const std::optional<StructuredValue>& value) {
    return value ? ViewText::q(DisplayText::shortened(value->summary())) : QString();
}

QString toggleLabel(const StructureRow& row) {
    return (row.isExpanded ? QStringLiteral("Collapse ") : QStringLiteral("Expand ")) +
           ViewText::q(DisplayText::shortened(row.node->label));
}

bool hasChildren(const StructuredDiffNode& node) {
    return node.children && !node.children->empty();
}

// A changed node with children stays untinted, since only leaves carry the band. Added and removed
// nodes tint one side: an added node gives true for the right pane and false for the left. The
// final return covers a status outside the four named ones.
bool isTinted(const StructuredDiffNode& node, PaneSide side) {
    switch (node.status) {
        case Status::same: return false;
        case Status::changed: return !hasChildren(node);
        case Status::added: return side == PaneSide::right;
        case Status::removed: return side == PaneSide::left;
    }
    return false;
}

const char* statusSymbol(Status status) {
    switch (status) {
        case Status::same: return "equal";
        case Status::changed: return "pencil";
        case Status::added: return "plus";
        case Status::removed: return "minus";
    }
    return "equal";
}

// No value means there is no accent of its own, and the delegate then falls back to its secondary
// text colour.
std::optional<DiffPalette::Colour> statusAccent(Status status) {
    switch (status) {
        case Status::same: return std::nullopt;
        case Status::changed: return DiffPalette::Colour::changedAccent;
        case Status::added: return DiffPalette::Colour::insertedAccent;
        case Status::removed: return DiffPalette::Colour::deletedAccent;
    }
    return std::nullopt;
}

// Speaks only the sides that matter for the status: an unchanged node gives its left value alone,
// as both sides agree. A changed node named port with summaries 80 and 443 reads "port, changed
// from 80 to 443".
QString accessibilityText(const StructuredDiffNode& node) {
    const QString left = valueText(node.left);
    const QString right = valueText(node.right);
    const QString named = name(node);
    switch (node.status) {
        case Status::same: return named + QStringLiteral(", same: ") + left;
        case Status::changed: return named + QStringLiteral(", changed from ") + left + QStringLiteral(" to ") + right;
        case Status::added: return named + QStringLiteral(", added on the right: ") + right;
        case Status::removed: return named + QStringLiteral(", only on the left: ") + left;
    }
    return named;
}

// Lays the parts out from left to right, with only the key cell's contents moved by the level.
// With the row at x 0, a key width of 200, a value width of 150 and level 2, the key column spans
// 12 to 212, the toggle starts at 44, the symbol at 60 and the name at 78 with 134 left; the value
// cells start at 212 and 362. The value columns ignore the level, so they line up across rows.
Cells cells(const QRect& rowRect, int level, StructureColumnWidths widths) {
    const int keyLeft = rowRect.left() + kInset;
    const int keyRight = keyLeft + widths.key;
    const int toggleLeft = keyLeft + level * kIndent + kSpacing;
    const int symbolLeft = toggleLeft + kToggleWidth + kSpacing;
    const int nameLeft = symbolLeft + kSymbolWidth + kSpacing;
    Cells made;
    made.toggle = QRect(toggleLeft, rowRect.top(), kToggleWidth, rowRect.height());
    made.symbol = QRect(symbolLeft, rowRect.top(), kSymbolWidth, rowRect.height());
    // A deep row's name may have no room left; it then takes none.
    made.name = QRect(nameLeft, rowRect.top(), std::max(0, keyRight - nameLeft), rowRect.height());
    made.left = QRect(keyRight, rowRect.top(), widths.value, rowRect.height());
    made.right = QRect(keyRight + widths.value, rowRect.top(), widths.value, rowRect.height());
    return made;
}

}  // namespace StructureRowView

// --- Model ---

int StructureRowModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent has no rows under it; depth is only the level stored in
    // each row.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant StructureRowModel::data(const QModelIndex& index, int role) const {
    // An invalid or out-of-range index yields an empty variant, so the row lookup below stays
    // within bounds. The node pointer is then dereferenced unchecked: each row in the list must
    // point to a live node.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const StructureRow& row = m_rows[static_cast<std::size_t>(index.row())];
    const StructuredDiffNode& node = *row.node;
    namespace V = StructureRowView;
    switch (role) {
        case Qt::DisplayRole: return V::name(node);
        case Qt::AccessibleTextRole: return V::accessibilityText(node);
        // A leaf has nothing to open, so it offers no expand or collapse text here or under the
        // toggle label role.
        case Qt::AccessibleDescriptionRole: return V::hasChildren(node) ? V::toggleLabel(row) : QString();
        case LevelRole: return row.level;
        case ExpandedRole: return row.isExpanded;
        case HasChildrenRole: return V::hasChildren(node);
        case ToggleLabelRole: return V::hasChildren(node) ? V::toggleLabel(row) : QString();
        case StatusSymbolRole: return QString::fromLatin1(V::statusSymbol(node.status));
        case PathRole: return ViewText::q(DisplayText::shortened(node.path));
        case LeftTextRole: return V::valueText(node.left);
        case RightTextRole: return V::valueText(node.right);
        // The value must be present as well as the status tintable, so an empty cell never gets a
        // band.
        case LeftTintedRole: return node.left.has_value() && V::isTinted(node, PaneSide::left);
        case RightTintedRole: return node.right.has_value() && V::isTinted(node, PaneSide::right);
        case LeftIsContainerRole: return node.left.has_value() && node.left->isContainer();
        case RightIsContainerRole: return node.right.has_value() && node.right->isContainer();
        case IdRole: return ViewText::q(node.id);
        case StatusRole: return static_cast<int>(node.status);
        default: return {};
    }
}

// With keepRows, finds the longest common start and end of the old and new lists and replaces only
// what lies between. Going from A, B, C to A, A1, A2, B, C gives a prefix of 1 and a suffix of 2,
// so nothing is removed and two rows are inserted at 1. Views then keep selection and scroll
// position for the untouched rows, which a reset would drop.
void StructureRowModel::setRows(std::vector<StructureRow> rows, bool keepRows) {
    if (!keepRows) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    // The expanded flag is left out on purpose: a toggled row is still the same line and must
    // count as kept. Nodes are compared by address, so the old pointers are not dereferenced here.
    auto sameLine = [](const StructureRow& a, const StructureRow& b) { return a.node == b.node && a.level == b.level; };
    const std::size_t shorter = std::min(m_rows.size(), rows.size());
    std::size_t prefix = 0;
    while (prefix < shorter && sameLine(m_rows[prefix], rows[prefix])) ++prefix;
    std::size_t suffix = 0;
    // The suffix may only use rows the prefix has not claimed. Without that bound a row could be
    // counted twice and the unsigned subtractions below could wrap around.
    while (suffix < shorter - prefix && sameLine(m_rows[m_rows.size() - 1 - suffix], rows[rows.size() - 1 - suffix]))
        ++suffix;
    const std::size_t removed = m_rows.size() - prefix - suffix;
    const std::size_t inserted = rows.size() - prefix - suffix;
    const auto at = static_cast<std::ptrdiff_t>(prefix);
    // Removal comes first, and both steps start at the prefix, so that position stays valid for
    // the insertion. Qt takes an inclusive last row, hence the minus one, and an empty range must
    // be skipped altogether.
    if (removed > 0) {
        beginRemoveRows({}, static_cast<int>(prefix), static_cast<int>(prefix + removed - 1));
        m_rows.erase(m_rows.begin() + at, m_rows.begin() + at + static_cast<std::ptrdiff_t>(removed));
        endRemoveRows();
    }
    if (inserted > 0) {
        beginInsertRows({}, static_cast<int>(prefix), static_cast<int>(prefix + inserted - 1));
        m_rows.insert(m_rows.begin() + at, rows.begin() + at,
                      rows.begin() + at + static_cast<std::ptrdiff_t>(inserted));
        endInsertRows();
    }
    // Of the rows kept, only the one toggled has usually changed; only changed rows are redrawn.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        // Both lists now have equal length, so indexing the new one is within bounds. This
        // comparison includes the expanded flag, which is how a toggled row gets its chevron
        // redrawn.
        if (m_rows[i] == rows[i]) continue;
        m_rows[i] = rows[i];
        emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
    }
}

// Scans from the top and returns the first match; the cost grows with the number of shown rows. A
// node inside a collapsed branch has no row and so gives -1.
int StructureRowModel::rowOf(const std::string& id) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].node->id == id) return static_cast<int>(i);
    return -1;
}

// --- Delegate ---

StructureRowDelegate::StructureRowDelegate(std::function<StructureColumnWidths()> widths,
                                           std::function<void(int row)> toggle, QObject* parent)
    : QStyledItemDelegate(parent), m_widths(std::move(widths)), m_toggle(std::move(toggle)) {}

// Row height and painted text both measure with this font, so they must keep using the same one or
// text may no longer fit its row.
QFont StructureRowDelegate::monospacedFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(10);
    return font;
}

QSize StructureRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int line = QFontMetrics(monospacedFont()).height();
    // The font's height plus 4 pixels, but never below the minimum: a line of 14 gives 20, a line
    // of 18 gives 22.
    return {option.rect.width(), std::max(StructureRowView::kMinimumRowHeight, line + 4)};
}

// Renders a symbol once per name, colour, size and pixel ratio and keeps it, since painting asks
// for the same few again and again. The ratio belongs in the key because a window moved to a
// denser screen needs more pixels at the same size. A null pixmap is stored too, so a symbol
// without an icon is not looked up each time.
QPixmap StructureRowDelegate::symbolPixmap(const char* symbol, const QColor& colour, int size, qreal ratio) const {
    const QString key =
        QStringLiteral("%1/%2/%3/%4").arg(QLatin1String(symbol)).arg(colour.rgba()).arg(size).arg(ratio);
    auto found = m_pixmaps.constFind(key);
    if (found != m_pixmaps.constEnd()) return *found;
    QIcon icon = symbolIcon(symbol);
    QPixmap pixmap;
    if (!icon.isNull()) {
        pixmap = icon.pixmap(QSize(size, size), ratio);
        if (!pixmap.isNull()) {
            // Symbols take the colour of their status, as text would.
            QPainter tint(&pixmap);
            // SourceIn keeps the icon's own transparency and replaces its colour, so the fill
            // covers the shape and not the whole square.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(pixmap.rect(), colour);
        }
    }
    m_pixmaps.insert(key, pixmap);
    return pixmap;
}

namespace {

// Stands in for a symbol the icon set does not have.
QString fallbackGlyph(const QString& symbol) {
    // Any name not listed, "chevron.right" among them, ends in the right-pointing triangle.
    if (symbol == QLatin1String("equal")) return QStringLiteral("=");
    if (symbol == QLatin1String("pencil")) return QStringLiteral("\u270E");
    if (symbol == QLatin1String("plus")) return QStringLiteral("+");
    if (symbol == QLatin1String("minus")) return QStringLiteral("\u2212");
    if (symbol == QLatin1String("chevron.down")) return QStringLiteral("\u25BE");
    return QStringLiteral("\u25B8");
}

}  // namespace

// Draws in layers: the style's panel with selection and hover, then the symbols, the name and the
// value cells on top.
void StructureRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    namespace V = StructureRowView;
    QStyleOptionViewItem panel = option;
    initStyleOption(&panel, index);
    // The base class has just filled in the display text; it is dropped because the name is drawn
    // below in its own cell.
    panel.text.clear();
    panel.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    const QColor primary = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor secondary = palette.color(QPalette::PlaceholderText);
    // The placeholder colour is chosen for the normal background, so on a selected row a fainter
    // version of the highlighted text colour takes its place.
    if (selected) secondary = DiffPalette::withAlpha(primary, 0.75);
    const DiffPalette::Appearance appearance = DiffPalette::appearance(palette);

    const auto status = static_cast<Status>(index.data(StructureRowModel::StatusRole).toInt());
    const std::optional<DiffPalette::Colour> accent = V::statusAccent(status);
    const QColor accentColour = accent ? DiffPalette::color(*accent, appearance) : secondary;

    // Widths are asked for at each paint, so a resized column needs only a repaint and no change
    // to the model.
    const V::Cells cells = V::cells(option.rect, index.data(StructureRowModel::LevelRole).toInt(), m_widths());
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->save();

    auto drawSymbol = [&](const QString& symbol, const QRect& frame, int size, const QColor& colour, bool bold) {
        QPixmap pixmap = symbolPixmap(symbol.toLatin1().constData(), colour, size, ratio);
        if (!pixmap.isNull()) {
            // The size in logical pixels is what centring needs: at a ratio of 2 a size 10 symbol
            // holds 20 pixels but still takes up 10, leaving 2 on each side of a 14 wide cell.
            const QSize shown = pixmap.deviceIndependentSize().toSize();
            const QPoint at(frame.left() + (frame.width() - shown.width()) / 2,
                            frame.top() + (frame.height() - shown.height()) / 2);
            painter->drawPixmap(at, pixmap);
            return;
        }
        QFont font = option.font;
        font.setPixelSize(size + 2);
        font.setBold(bold);
        painter->setFont(font);
        painter->setPen(colour);
        painter->drawText(frame, Qt::AlignCenter, fallbackGlyph(symbol));
    };

    // A leaf leaves the toggle cell blank, yet the cell keeps its width, so names at one level
    // align.
    if (index.data(StructureRowModel::HasChildrenRole).toBool()) {
        const bool open = index.data(StructureRowModel::ExpandedRole).toBool();
        drawSymbol(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), cells.toggle, 9, secondary,
                   /*bold=*/true);
    }
    drawSymbol(index.data(StructureRowModel::StatusSymbolRole).toString(), cells.symbol, 10, accentColour,
               /*bold=*/false);

    const QFont mono = monospacedFont();
    const QFontMetrics metrics(mono);
    painter->setFont(mono);
    if (cells.name.width() > 0) {
        painter->setPen(primary);
        painter->drawText(
            cells.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, cells.name.width()));
    }

    auto drawValue = [&](const QRect& cell, int textRole, int tintedRole, int containerRole) {
        const QString text = index.data(textRole).toString();
        // The band is as tall as the text, not the row, and is drawn before the empty check, so a
        // present value whose summary is empty still shows its tint.
        if (index.data(tintedRole).toBool()) {
            const int height = metrics.height();
            const QRect band(cell.left(), cell.top() + (cell.height() - height) / 2, cell.width(), height);
            painter->fillRect(band, DiffPalette::withAlpha(accentColour, 0.14));
        }
        if (text.isEmpty()) return;
        const QRect inner = cell.adjusted(V::kValueInset, 0, -V::kValueInset, 0);
        painter->setPen(index.data(containerRole).toBool() ? secondary : primary);
        painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          metrics.elidedText(text, Qt::ElideRight, std::max(0, inner.width())));
    };
    drawValue(cells.left, StructureRowModel::LeftTextRole, StructureRowModel::LeftTintedRole,
              StructureRowModel::LeftIsContainerRole);
    drawValue(cells.right, StructureRowModel::RightTextRole, StructureRowModel::RightTintedRole,
              StructureRowModel::RightIsContainerRole);
    painter->restore();
}

// Handles left-button events on the chevron of a row with children and passes everything else to
// the base class.
bool StructureRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !index.data(StructureRowModel::HasChildrenRole).toBool())
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const StructureRowView::Cells cells =
        StructureRowView::cells(option.rect, index.data(StructureRowModel::LevelRole).toInt(), m_widths());
    if (!cells.toggle.contains(mouse->position().toPoint()))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // The chevron is a button of its own: it toggles on the press and never selects the row.
    if (type == QEvent::MouseButtonPress) m_toggle(index.row());
    // Release and double-click are consumed as well, though only a press toggles. A double-click
    // arrives as press, release, double-click, release and so toggles once. The index is not used
    // after the callback, which may replace the rows it refers to.
    return true;
}

QString StructureRowDelegate::toolTip(const QModelIndex& index, const QRect& rowRect, int x) const {
    const StructureRowView::Cells cells =
        StructureRowView::cells(rowRect, index.data(StructureRowModel::LevelRole).toInt(), m_widths());
    // QRect's right edge is the last pixel inside, so both ends are inclusive. A name cell of
    // width 0 has its right edge left of its left edge and matches no x.
    auto within = [x](const QRect& cell) { return x >= cell.left() && x <= cell.right(); };
    if (within(cells.name)) return index.data(StructureRowModel::PathRole).toString();
    if (within(cells.left)) return index.data(StructureRowModel::LeftTextRole).toString();
    if (within(cells.right)) return index.data(StructureRowModel::RightTextRole).toString();
    return {};
}

bool StructureRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = toolTip(index, option.rect, event->pos().x());
    // Over the chevron, the symbol or a missing value, a tip left from another cell is hidden. The
    // event counts as handled either way.
    if (text.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // The row's rectangle bounds the tip, so Qt hides it once the pointer leaves the row.
    QToolTip::showText(event->globalPos(), ViewText::plainToolTip(text), view->viewport(), option.rect);
    return true;
}

}  // namespace brindleaf
