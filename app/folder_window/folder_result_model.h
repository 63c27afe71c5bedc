#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QAbstractItemModel>

#include "app/shell/folder_settings.h"
#include "core/base/locale_format.h"
#include "core/folders/folder_comparison_node.h"

namespace brindleaf {

// The result rows of a folder comparison as a tree for `QTreeView`, read straight from the
// session's nodes: no item object per node, and a node's parent is learnt when its index is made.
// A row's identity is its relative path's bytes (`kPathRole`), never its display text, since names
// need not be UTF-8.
class FolderResultModel : public QAbstractItemModel {
    Q_OBJECT

public:
    using Nodes = std::vector<FolderComparisonNode>;
    using MoveDescription = std::function<std::optional<std::string>(const FolderComparisonNode&)>;

    static constexpr int kPathRole = Qt::UserRole + 1;  // QByteArray of the relative path

    struct Column {
        const char* title;
        int minimumWidth;
        int idealWidth;
    };
    static const std::vector<Column>& columns(FolderLayout layout);
    // Whether a column shows modification dates.
    static bool isDateColumn(const Column& column);

    // Dates as wide as the date columns show: one of each month, late in the evening.
    std::vector<QString> sampleDates() const;

    explicit FolderResultModel(QObject* parent = nullptr);

    // Shows `nodes` (which must outlive the next reset) in `layout`, in one model reset.
    void reset(const Nodes* nodes, FolderLayout layout);
    void setMoveDescription(MoveDescription describe) { m_moveDescription = std::move(describe); }
    // Replaces the date formatting (tests pin locale and time zone).
    void setDateFormatter(DateFormatter formatter) { m_dates = std::move(formatter); }
    FolderLayout layout() const noexcept { return m_layout; }

    const FolderComparisonNode* node(const QModelIndex& index) const;
    static std::string path(const QModelIndex& index);
    // Every index of a row whose path is in `paths` (column 0), in tree order.
    std::vector<QModelIndex> indexes(const std::set<std::string, std::less<>>& paths);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Parent {
        const FolderComparisonNode* node;
        int row;
    };

    const Nodes& childrenOf(const QModelIndex& parent) const;
    void collect(const Nodes& nodes, const FolderComparisonNode* parent, int parentRow,
                 const std::set<std::string, std::less<>>& paths, std::vector<QModelIndex>& out);

    const Nodes* m_nodes = nullptr;
    FolderLayout m_layout = FolderLayout::table;
    MoveDescription m_moveDescription;
    DateFormatter m_dates;
    mutable std::unordered_map<const FolderComparisonNode*, Parent> m_parents;
};

}  // namespace brindleaf
