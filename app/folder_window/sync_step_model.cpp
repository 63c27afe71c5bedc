/*
 * Presents sync steps as a table and keeps three parallel arrays, the operations, their ids and
 * their chosen flags, indexed by the same row. A reset fills all three and a later selection
 * changes only the flags; both then recount the tally. A click on a checkbox travels the other
 * way: it is passed to the toggle function by id, and the flag changes only when a new selection
 * comes back.
 */
#include "app/folder_window/sync_step_model.h"

#include "app/base/display_text.h"
#include "app/folder_window/sync_operation_presentation.h"
#include "app/ui/view_text.h"
#include "core/base/byte_count.h"

namespace brindleaf {

using namespace ViewText;

SyncStepModel::SyncStepModel(QObject* parent) : QAbstractTableModel(parent) {}

void SyncStepModel::reset(std::vector<SyncOperation> operations, const std::set<std::string>& selected) {
    beginResetModel();
    m_operations = std::move(operations);
    m_ids.clear();
    m_ids.reserve(m_operations.size());
    m_included.assign(m_operations.size(), 0);
    for (std::size_t row = 0; row < m_operations.size(); ++row) {
        // Ids are computed once here, so later selections and clicks can use them without building
        // them again for tens of thousands of rows.
        m_ids.push_back(m_operations[row].id());
        m_included[row] = selected.contains(m_ids.back()) ? 1 : 0;
    }
    // The tally is renewed before the reset ends, so whoever reacts to the reset signal already
    // reads the new totals.
    count();
    endResetModel();
}

void SyncStepModel::setSelected(const std::set<std::string>& selected) {
    // The changed rows are gathered into one span. If rows 2 and 7 change, first is 2 and last is
    // 7, and a single signal covers rows 2 to 7 in all columns.
    int first = -1;
    int last = -1;
    for (std::size_t row = 0; row < m_ids.size(); ++row) {
        const char included = selected.contains(m_ids[row]) ? 1 : 0;
        if (included == m_included[row]) continue;
        m_included[row] = included;
        if (first < 0) first = static_cast<int>(row);
        last = static_cast<int>(row);
    }
    // No flag changed, so the tally still holds and no signal is sent. Ids that match no row end
    // here too.
    if (first < 0) return;
    count();
    emit dataChanged(index(first, 0), index(last, kColumnCount - 1));
}

void SyncStepModel::count() {
    // Counting starts from zero on each call, so the totals cannot drift from the flags.
    m_tally = {};
    for (std::size_t row = 0; row < m_operations.size(); ++row) {
        if (!m_included[row]) continue;
        const SyncOperation& operation = m_operations[row];
        ++m_tally.chosen;
        // The action's numeric value is the index, so an action added to the enum needs a slot in
        // the tally's array, which has five.
        ++m_tally.actions[static_cast<std::size_t>(operation.action)];
        m_tally.bytes += operation.byteCount;
    }
}

int SyncStepModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells in a table have no children; Qt's model contract expects
    // 0 for them.
    return parent.isValid() ? 0 : static_cast<int>(m_operations.size());
}

int SyncStepModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant SyncStepModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const SyncOperation& operation = m_operations[static_cast<std::size_t>(index.row())];
    // Answered before the column is looked at, so a delegate can ask any cell whether its step is
    // chosen.
    if (role == includedRole) return isIncluded(index.row());
    switch (index.column()) {
        case includeColumn:
            if (role == Qt::CheckStateRole) return isIncluded(index.row()) ? Qt::Checked : Qt::Unchecked;
            // The box has no label of its own: it says which step it takes in.
            if (role == Qt::AccessibleTextRole)
                return QStringLiteral("Include ") + q(DisplayText::visible(operation.relativePath));
            break;
        case actionColumn:
            if (role == Qt::DisplayRole) return q(SyncOperationPresentation::actionTitle(operation));
            if (role == symbolRole) return q(SyncOperationPresentation::symbol(operation));
            if (role == accentRole) return static_cast<int>(SyncOperationPresentation::accent(operation.action));
            break;
        case sideColumn:
            if (role == Qt::DisplayRole) return q(SyncOperationPresentation::targetTitle(operation));
            break;
        case pathColumn:
            // Names come from disk: controls and direction overrides are shown, never obeyed.
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
                return q(DisplayText::visible(operation.relativePath));
            if (role == reasonRole) return q(DisplayText::visible(operation.reason));
            break;
        case sizeColumn:
            // Steps without bytes leave the cell empty instead of showing a zero size.
            if (role == Qt::DisplayRole && operation.byteCount > 0) return q(formatByteCount(operation.byteCount));
            if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            break;
        default: break;
    }
    return {};
}

bool SyncStepModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != includeColumn || role != Qt::CheckStateRole) return false;
    // Only a full check counts as chosen; a partial one would be passed on as not chosen.
    const bool included = value.toInt() == Qt::Checked;
    if (m_toggle) m_toggle(id(index.row()), included);
    // The row shows the choice the session made, once it tells.
    return true;
}

Qt::ItemFlags SyncStepModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Cells are enabled but not selectable: the choice is made through the checkboxes, not through
    // the view's selection.
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (index.column() == includeColumn) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

}  // namespace brindleaf
