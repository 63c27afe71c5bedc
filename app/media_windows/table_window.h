#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMainWindow>

#include "app/media_windows/table_session.h"
#include "app/requests/pair_requests.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QProgressBar;
class QStackedWidget;
class QToolBar;
class QToolButton;

namespace brindleaf {

class EmptyStateView;
class TableGrid;
class TableSideHeader;
class WindowManager;

// The table comparison window: a header per side, the grid of the comparison or a placeholder, a
// status bar, and the toolbar's row matching, table options and Show choice. Everything shown
// follows its session.
class TableWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 720;
    static constexpr int kMinimumHeight = 460;
    static constexpr std::size_t kRepeatedKeysShown = 5;

    explicit TableWindow(std::optional<TableRequest> request, QWidget* parent = nullptr);
    ~TableWindow() override;

    TableSession* session() const { return m_session.get(); }
    TableSideHeader* header(PaneSide side) const { return side == PaneSide::left ? m_leftHeader : m_rightHeader; }
    TableGrid* grid() const { return m_grid; }
    // What stands in the content area now.
    QWidget* content() const;
    EmptyStateView* errorPlaceholder() const { return m_error; }
    EmptyStateView* emptyPlaceholder() const { return m_empty; }
    QString statusText() const;
    // The repeated keys note; empty while hidden.
    QString repeatedKeysText() const;
    QLabel* repeatedKeysLabel() const { return m_repeatedKeys; }
    bool showsProgress() const;
    QToolBar* toolbar() const { return m_toolbar; }
    QToolButton* matchButton() const { return m_matchButton; }
    QMenu* matchMenu() const { return m_matchMenu; }
    // The key columns the match menu lists at most.
    static constexpr std::size_t kListedCandidates = 100;
    QToolButton* optionsButton() const { return m_optionsButton; }
    QAction* showAction(bool onlyDifferences) const { return onlyDifferences ? m_showDifferences : m_showAll; }

    // "Match: Order", or "Key: " and the key columns joined by " + ".
    static std::string matchTitle(const std::vector<std::u16string>& keyColumns);
    // "Repeated keys: " and at most five of them joined by "; "; empty without any.
    static std::string repeatedKeysNote(const std::vector<std::u16string>& keys);

    static void registerScene(WindowManager& manager);

private:
    void refresh();
    void refreshMatchMenu();

    std::unique_ptr<TableSession> m_session;
    TableSideHeader* m_leftHeader = nullptr;
    TableSideHeader* m_rightHeader = nullptr;
    QStackedWidget* m_area = nullptr;
    EmptyStateView* m_error = nullptr;
    EmptyStateView* m_empty = nullptr;
    TableGrid* m_grid = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_repeatedKeys = nullptr;
    QToolBar* m_toolbar = nullptr;
    QToolButton* m_matchButton = nullptr;
    QMenu* m_matchMenu = nullptr;
    QAction* m_byOrder = nullptr;
    std::vector<std::u16string> m_listedCandidates;  // whose items the match menu holds
    std::vector<QAction*> m_candidateItems;
    QToolButton* m_optionsButton = nullptr;
    QAction* m_hasHeader = nullptr;
    QAction* m_ignoreCase = nullptr;
    QAction* m_trimWhitespace = nullptr;
    QActionGroup* m_show = nullptr;
    QAction* m_showAll = nullptr;
    QAction* m_showDifferences = nullptr;
};

}  // namespace brindleaf
