#pragma once

#include <vector>

#include <QAbstractTableModel>
#include <QWidget>

#include "app/media_windows/image_session.h"

class QCheckBox;
class QStackedWidget;
class QTableView;

namespace brindleaf {

class EmptyStateView;

// The metadata rows of both images: field, left value, right value; differing rows marked.
class MetadataModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit MetadataModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setRows(std::vector<ImageMetadata::Row> rows);
    const std::vector<ImageMetadata::Row>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The role of a field cell's group text ("" for the group "Image").
    static constexpr int kGroupRole = Qt::UserRole + 1;

private:
    std::vector<ImageMetadata::Row> m_rows;
};

// The inspector's content: the title, "Only Differences", and the table or an empty state.
class MetadataPanel : public QWidget {
    Q_OBJECT

public:
    explicit MetadataPanel(ImageSession& session, QWidget* parent = nullptr);
    void refresh();
    MetadataModel* model() const { return m_model; }
    // The empty state shown, or none while the table shows.
    EmptyStateView* shownEmptyState() const;

private:
    ImageSession& m_session;
    QCheckBox* m_onlyDifferences = nullptr;
    QStackedWidget* m_body = nullptr;
    EmptyStateView* m_empty = nullptr;
    QTableView* m_table = nullptr;
    MetadataModel* m_model = nullptr;
};

}  // namespace brindleaf
