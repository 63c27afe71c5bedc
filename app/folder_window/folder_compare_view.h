#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

#include <QPointer>
#include <QWidget>

#include "app/shell/folder_settings.h"

class QLabel;
class QProgressBar;
class QStackedWidget;
class QTreeView;

namespace brindleaf {

class FolderComparisonSession;
class FolderPlaceholder;
class FolderResultModel;
class FolderRowActions;
class FolderRulesSheet;
class FolderStatusBar;
class FolderSyncSheet;

// The whole content of a folder comparison window: the side headers, one of six states (drop
// zones, the error, the first comparison's progress, no search results, the results, nothing to
// show) and the status bar. It reads the session and calls its operations; it owns only the
// selected and expanded paths, which survive every re-filter and layout switch.
class FolderCompareView : public QWidget {
    Q_OBJECT

public:
    enum class State { dropZones, error, comparing, noSearchResults, results, empty };
    using Paths = std::set<std::string, std::less<>>;

    explicit FolderCompareView(FolderComparisonSession& session, QWidget* parent = nullptr);
    ~FolderCompareView() override;

    // The state the session's fields call for, first match wins.
    static State stateOf(const FolderComparisonSession& session);
    State state() const noexcept { return m_state; }

    QTreeView* table() const noexcept { return m_table; }
    FolderResultModel* model() const noexcept { return m_model; }
    // The table's context menu and double-click, with their dialogs.
    FolderRowActions& rowActions() const noexcept { return *m_rowActions; }
    // The selected rows' relative paths, hidden ones included; and the expanded folders'.
    const Paths& selection() const noexcept { return m_selection; }
    const Paths& expanded() const noexcept { return m_expanded; }
    void select(Paths paths);
    FolderRulesSheet* rulesSheet() const;
    FolderSyncSheet* syncSheet() const;

private:
    void refresh();
    void reloadRows();
    void applyColumnWidths(bool ideal);
    void presentSheets();

    QPointer<FolderComparisonSession> m_session;
    State m_state = State::dropZones;
    QStackedWidget* m_content = nullptr;
    FolderPlaceholder* m_error = nullptr;
    FolderPlaceholder* m_noSearchResults = nullptr;
    FolderPlaceholder* m_empty = nullptr;
    QLabel* m_progress = nullptr;
    QTreeView* m_table = nullptr;
    FolderResultModel* m_model = nullptr;
    FolderRowActions* m_rowActions = nullptr;
    FolderStatusBar* m_statusBar = nullptr;
    Paths m_selection;
    Paths m_expanded;
    // The row the arrow keys go on from, kept by path as the selection is.
    std::optional<std::string> m_current;
    bool m_restoring = false;
    QPointer<FolderRulesSheet> m_rulesSheet;
    QPointer<FolderSyncSheet> m_syncSheet;
};

}  // namespace brindleaf
