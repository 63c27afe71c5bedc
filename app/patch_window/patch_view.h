#pragma once

#include <filesystem>
#include <optional>
#include <set>

#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QWidget>

#include "app/patch_window/patch_session.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QListView;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace brindleaf {

class ShortenedTextLabel;
class EmptyStateView;
class FileDropTarget;

// The session's plans as list rows, in the session's order.
class PlanListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        planIdRole = Qt::UserRole + 1,  // the file patch's id
        detailRole,
        countsRole,
        statusTitleRole,
        symbolRole,
    };

    PlanListModel(PatchSession& session, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void reload();

private:
    PatchSession& m_session;
};

// Paints one plan row: status symbol, name over detail, counts and status title.
class PlanRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    PlanRowDelegate(PatchSession& session, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    PatchSession& m_session;
};

// The patch window's content: the folder bar, the plan list (or what stands in for it) and the
// status bar with the apply button. Reads the session and calls its operations; changes no file.
class PatchView : public QWidget {
    Q_OBJECT

public:
    explicit PatchView(PatchSession& session, QWidget* parent = nullptr);

    // The first patch file among dropped URLs, in their order; none takes the drop.
    static std::optional<std::filesystem::path> patchFileIn(const QList<QUrl>& urls);
    // The context menu for a set of row ids (empty when none names a plan).
    QMenu* makeContextMenu(const std::set<int>& ids, QWidget* parent);
    // Previews every plan whose id is in `ids`, in list order.
    void previewPlans(const std::set<int>& ids);
    // What a click on a row acts on: the selection when the row is part of it, else the row.
    std::set<int> idsForClick(const QModelIndex& index) const;

    QListView* list() const { return m_list; }
    QAction* applyAction() const { return m_applyAction; }
    bool isTargeted() const;
    void refresh();

private:
    QWidget* makeFolderBar();
    QWidget* makeStatusBar();
    void reloadPlans();
    void noteSelection();

    PatchSession& m_session;
    QWidget* m_folderBar = nullptr;
    QWidget* m_folderDivider = nullptr;
    QLabel* m_folderName = nullptr;
    QComboBox* m_stripLevel = nullptr;
    QCheckBox* m_reverse = nullptr;
    QStackedWidget* m_stack = nullptr;
    EmptyStateView* m_emptyState = nullptr;
    EmptyStateView* m_errorState = nullptr;
    QListView* m_list = nullptr;
    PlanListModel* m_model = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_resultIcon = nullptr;
    QLabel* m_resultText = nullptr;
    ShortenedTextLabel* m_summary = nullptr;
    QPushButton* m_applyButton = nullptr;
    QAction* m_applyAction = nullptr;
    // Kept by id across reloads, as the user left it.
    std::set<int> m_selection;
    bool m_restoringSelection = false;
    FileDropTarget* m_drop = nullptr;
};

}  // namespace brindleaf
