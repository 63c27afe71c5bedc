/*
 * Presents a tree of comparison nodes to Qt's item views without copying it. reset() takes a
 * pointer to the top-level list, and each index carries a pointer to its node, so the nodes must
 * stay alive and in place until the next reset(). The way up is kept separately: index() and
 * collect() note a child's parent in m_parents, where parent() finds it. data() turns the column
 * into a field of the current layout, lets FolderCells build the cell and returns the part that
 * the role asks for.
 */
#include "app/folder_window/folder_result_model.h"

#include <chrono>
#include <string_view>

#include <QApplication>
#include <QBrush>
#include <QIcon>
#include <QPalette>

#include "app/folder_window/folder_cells.h"
#include "app/shell/symbol_images.h"
#include "app/ui/view_text.h"

namespace brindleaf {

namespace {

// One shared empty list, so that childrenOf() can return a reference even when there are no
// children.
const FolderResultModel::Nodes kNoNodes;

enum class Field { name, status, leftSize, leftDate, rightSize, rightDate, leftName, statusSymbol, rightName };

// The two lists must match columns() in order and length. Column 2 is the left size in the table
// layout but the left date in the other one. The column is not checked here; index() gives out
// only columns in range.
Field fieldOf(FolderLayout layout, int column) {
    static constexpr Field kTable[] = {Field::name,     Field::status,    Field::leftSize,
                                       Field::leftDate, Field::rightSize, Field::rightDate};
    static constexpr Field kSides[] = {Field::leftName,  Field::leftSize,  Field::leftDate, Field::statusSymbol,
                                       Field::rightName, Field::rightSize, Field::rightDate};
    return layout == FolderLayout::table ? kTable[column] : kSides[column];
}

QIcon symbolIcon(const FolderCells::Cell& cell) {
    if (cell.symbol.empty()) return {};
    QColor color = FolderCells::color(cell.symbolTint, QApplication::palette());
    // The opacity scales the tint's own alpha and does not replace it: 0.5 on a colour that is
    // already half transparent gives 0.25.
    color.setAlphaF(color.alphaF() * static_cast<float>(cell.symbolOpacity));
    return SymbolImages::icon(cell.symbol, color);
}

}  // namespace

// The lists are built once and live as long as the program, so callers may keep the reference.
const std::vector<FolderResultModel::Column>& FolderResultModel::columns(FolderLayout layout) {
    static const std::vector<Column> kTable = {
        {"Name", 180, 320},          {"Status", 90, 120},    {"Left Size", 60, 80},
        {"Left Modified", 100, 150}, {"Right Size", 60, 80}, {"Right Modified", 100, 150},
    };
    // The right-hand titles carry a trailing space of their own.
    static const std::vector<Column> kSides = {
        {"Left", 160, 260},  {"Size", 56, 72},  {"Modified", 90, 130},  {"", 28, 28},
        {"Right", 160, 260}, {"Size ", 56, 72}, {"Modified ", 90, 130},
    };
    return layout == FolderLayout::table ? kTable : kSides;
}

// Goes by the title's text, which covers "Left Modified" as well as "Modified " with its trailing
// space. A date column renamed without that word would no longer be found.
bool FolderResultModel::isDateColumn(const Column& column) {
    return std::string_view(column.title).find("Modified") != std::string_view::npos;
}

// Gives one text for each month, since month names differ in length. The 28th exists in every
// month, and 28, 22 and 58 all have two digits before any time zone shift.
std::vector<QString> FolderResultModel::sampleDates() const {
    using namespace std::chrono;
    std::vector<QString> dates;
    for (unsigned month = 1; month <= 12; ++month) {
        const sys_days day = year(2026) / std::chrono::month(month) / 28;
        dates.push_back(QString::fromStdString(m_dates.format(day + hours(22) + minutes(58))));
    }
    return dates;
}

FolderResultModel::FolderResultModel(QObject* parent)
    : QAbstractItemModel(parent), m_dates(DateFormatter::withSkeleton(FolderCells::kDateSkeleton)) {}

// A null pointer gives an empty model. The noted parents point into the old tree, so they are
// cleared inside the reset, before views ask for new indexes.
void FolderResultModel::reset(const Nodes* nodes, FolderLayout layout) {
    beginResetModel();
    m_nodes = nodes;
    m_layout = layout;
    m_parents.clear();
    endResetModel();
}

const FolderComparisonNode* FolderResultModel::node(const QModelIndex& index) const {
    return index.isValid() ? static_cast<const FolderComparisonNode*>(index.internalPointer()) : nullptr;
}

// Asks through the role and not through the internal pointer, so an index of a proxy model that
// passes the role on works too. An invalid index gives an empty path.
std::string FolderResultModel::path(const QModelIndex& index) {
    return index.data(kPathRole).toByteArray().toStdString();
}

// An invalid parent stands for the invisible root, whose children are the top-level nodes.
const FolderResultModel::Nodes& FolderResultModel::childrenOf(const QModelIndex& parent) const {
    if (!parent.isValid()) return m_nodes ? *m_nodes : kNoNodes;
    const FolderComparisonNode* owner = node(parent);
    return owner && owner->children ? *owner->children : kNoNodes;
}

QModelIndex FolderResultModel::index(int row, int column, const QModelIndex& parent) const {
    // Only the first column has children, as Qt's tree views expect; rowCount() and hasChildren()
    // keep to the same rule.
    if (parent.isValid() && parent.column() != 0) return {};
    const Nodes& nodes = childrenOf(parent);
    if (row < 0 || row >= static_cast<int>(nodes.size()) || column < 0 || column >= columnCount()) return {};
    const FolderComparisonNode* child = &nodes[static_cast<std::size_t>(row)];
    // The parent's row is noted as well, which saves parent() a search among the siblings. Asking
    // again for another column of the same row leaves the entry as it is. Top-level nodes get no
    // entry.
    if (parent.isValid()) m_parents.try_emplace(child, Parent{node(parent), parent.row()});
    return createIndex(row, column, child);
}

// A node without an entry is top-level, so its parent is the invalid index. This relies on index()
// and collect() noting the parent before they hand out an index for a child.
QModelIndex FolderResultModel::parent(const QModelIndex& child) const {
    auto found = m_parents.find(node(child));
    if (found == m_parents.end()) return {};
    return createIndex(found->second.row, 0, found->second.node);
}

int FolderResultModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    return static_cast<int>(childrenOf(parent).size());
}

int FolderResultModel::columnCount(const QModelIndex&) const {
    return static_cast<int>(columns(m_layout).size());
}

// A folder whose list of children exists but is empty counts as having none.
bool FolderResultModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return m_nodes && !m_nodes->empty();
    const FolderComparisonNode* owner = node(parent);
    return parent.column() == 0 && owner && owner->children && !owner->children->empty();
}

QVariant FolderResultModel::data(const QModelIndex& index, int role) const {
    const FolderComparisonNode* n = node(index);
    if (!n) return {};
    // The path is the same for every column and is handed out as bytes, because a file name that
    // is not valid UTF-8 would not survive a QString.
    if (role == kPathRole) return QByteArray::fromStdString(n->relativePath);
    // Other roles leave early, before a cell with all its texts is built for nothing.
    if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::ForegroundRole &&
        role != Qt::ToolTipRole && role != Qt::AccessibleTextRole && role != Qt::TextAlignmentRole)
        return {};
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignVCenter | Qt::AlignLeft);

    // Called only for the two status fields. Without a callback there is no move to describe.
    auto move = [&] { return m_moveDescription ? m_moveDescription(*n) : std::nullopt; };
    FolderCells::Cell cell;
    switch (fieldOf(m_layout, index.column())) {
        case Field::name: cell = FolderCells::nameCell(*n); break;
        case Field::status: cell = FolderCells::statusCell(*n, move()); break;
        case Field::leftSize: cell = FolderCells::sizeCell(n->left); break;
        case Field::rightSize: cell = FolderCells::sizeCell(n->right); break;
        case Field::leftDate: cell = FolderCells::dateCell(n->left, m_dates); break;
        case Field::rightDate: cell = FolderCells::dateCell(n->right, m_dates); break;
        case Field::leftName: cell = FolderCells::sideNameCell(*n, n->left); break;
        case Field::rightName: cell = FolderCells::sideNameCell(*n, n->right); break;
        case Field::statusSymbol: cell = FolderCells::statusSymbolCell(*n, move()); break;
    }
    switch (role) {
        case Qt::DisplayRole: return ViewText::q(cell.text);
        case Qt::DecorationRole: return symbolIcon(cell);
        case Qt::ForegroundRole:
            // An empty value leaves the text colour to the view; a brush would override it.
            if (cell.tint == FolderCells::Tint::primary) return {};
            return QBrush(FolderCells::color(cell.tint, QApplication::palette()));
        case Qt::ToolTipRole: return ViewText::plainToolTip(ViewText::q(cell.toolTip));
        // Cells without a spoken text of their own fall back to the one displayed.
        case Qt::AccessibleTextRole: return ViewText::q(cell.accessibleText.empty() ? cell.text : cell.accessibleText);
        default: return {};
    }
}

QVariant FolderResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const std::vector<Column>& all = columns(m_layout);
    if (section < 0 || section >= static_cast<int>(all.size())) return {};
    return QString::fromUtf8(all[static_cast<std::size_t>(section)].title);
}

Qt::ItemFlags FolderResultModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const FolderComparisonNode* n = node(index);
    // Set only where there is no list of children at all; a folder with an empty list does not get
    // the flag.
    if (!n || !n->children) flags |= Qt::ItemNeverHasChildren;
    return flags;
}

// Walks the whole tree, each node before its children. The parent is noted for nodes that do not
// match as well, because parent() must be able to climb from a match to the top even if no view
// has opened those folders.
void FolderResultModel::collect(const Nodes& nodes, const FolderComparisonNode* parent, int parentRow,
                                const std::set<std::string, std::less<>>& paths, std::vector<QModelIndex>& out) {
    for (std::size_t row = 0; row < nodes.size(); ++row) {
        const FolderComparisonNode* child = &nodes[row];
        if (parent) m_parents.try_emplace(child, Parent{parent, parentRow});
        if (paths.contains(std::string_view(child->relativePath)))
            out.push_back(createIndex(static_cast<int>(row), 0, child));
        if (child->children) collect(*child->children, child, static_cast<int>(row), paths, out);
    }
}

// The indexes come in tree order, not in the order of the set, and all lie in column 0. A path
// without a node is left out, so the result can be shorter than the set.
std::vector<QModelIndex> FolderResultModel::indexes(const std::set<std::string, std::less<>>& paths) {
    std::vector<QModelIndex> out;
    if (!m_nodes || paths.empty()) return out;
    collect(*m_nodes, nullptr, 0, paths, out);
    return out;
}

}  // namespace brindleaf
