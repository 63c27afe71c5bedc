#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <QAbstractTableModel>

#include "core/sync/sync_model.h"

namespace brindleaf {

// The steps of a sync preview, one row each in plan order, with whether each is chosen. The
// choice is the session's: a click asks it through `setToggle`'s function, and the row follows
// once the session hands the new choice to `setSelected`. Plans reach tens of thousands of steps,
// so the view asks only for the rows it shows.
class SyncStepModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { includeColumn, actionColumn, sideColumn, pathColumn, sizeColumn, kColumnCount };
    enum Role {
        // The action's accent (`DiffPalette::Colour` as an int), the symbol name, the reason
        // shown under the path, and whether the step is chosen.
        accentRole = Qt::UserRole + 1,
        symbolRole,
        reasonRole,
        includedRole,
    };

    // The chosen steps counted by action, and their bytes.
    struct Tally {
        int chosen = 0;
        std::array<int, 5> actions{};
        std::uint64_t bytes = 0;

        int count(SyncOperation::Action action) const { return actions[static_cast<std::size_t>(action)]; }
        // A chosen step replaces a file or moves an item to the Trash.
        bool isDestructive() const {
            return count(SyncOperation::Action::replace) + count(SyncOperation::Action::moveToTrash) > 0;
        }
        bool operator==(const Tally&) const = default;
    };
    using Toggle = std::function<void(const std::string& id, bool included)>;

    explicit SyncStepModel(QObject* parent = nullptr);

    void reset(std::vector<SyncOperation> operations, const std::set<std::string>& selected);
    // Only the rows whose choice changed are repainted.
    void setSelected(const std::set<std::string>& selected);
    void setToggle(Toggle toggle) { m_toggle = std::move(toggle); }

    const Tally& tally() const noexcept { return m_tally; }
    bool isIncluded(int row) const { return m_included[static_cast<std::size_t>(row)] != 0; }
    const SyncOperation& operation(int row) const { return m_operations[static_cast<std::size_t>(row)]; }
    const std::string& id(int row) const { return m_ids[static_cast<std::size_t>(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void count();

    std::vector<SyncOperation> m_operations;
    std::vector<std::string> m_ids;
    std::vector<char> m_included;
    Tally m_tally;
    Toggle m_toggle;
};

}  // namespace brindleaf
