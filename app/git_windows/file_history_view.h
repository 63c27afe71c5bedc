#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QWidget>

#include "core/git/git_records.h"

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;

namespace brindleaf {

class EmptyStateView;
class FileHistorySession;
class GitListView;

// The content of a file history window: the commits that touched the file (or why there are
// none), and a status bar with a hint and the three comparisons of the selected commits.
class FileHistoryView : public QWidget {
    Q_OBJECT

public:
    using Ids = std::set<std::string>;

    // What the main area shows, the first that applies.
    enum class State { error, loading, list, noCommits };
    static State state(const std::optional<std::string>& errorMessage, bool isLoading, bool hasRevisions);

    explicit FileHistoryView(FileHistorySession& session, QWidget* parent = nullptr);
    ~FileHistoryView() override;

    // "historyErrorState", "historyLoadingState", "historyList" or "historyNoCommitsState".
    QWidget* currentState() const;
    GitListView& list() const noexcept { return *m_list; }
    QLabel& hint() const noexcept { return *m_hint; }
    QPushButton& compareWithPreviousButton() const noexcept { return *m_previous; }
    QPushButton& compareWithWorkingCopyButton() const noexcept { return *m_working; }
    QPushButton& compareSelectedButton() const noexcept { return *m_selected; }
    // The row widget of the revision at `row` of the list.
    QWidget* rowWidget(int row) const;

    std::unique_ptr<QMenu> contextMenu(const Ids& ids);
    void activate(const Ids& ids);

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void describe();
    std::vector<GitFileRevision> selected() const;

    FileHistorySession& m_session;
    QStackedWidget* m_states = nullptr;
    EmptyStateView* m_errorState = nullptr;
    QWidget* m_loadingState = nullptr;
    EmptyStateView* m_noCommits = nullptr;
    GitListView* m_list = nullptr;
    QStandardItemModel* m_model = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_working = nullptr;
    QPushButton* m_selected = nullptr;
    // Kept as hashes across reloads of the list.
    Ids m_selection;
    bool m_restoringSelection = false;
};

}  // namespace brindleaf
