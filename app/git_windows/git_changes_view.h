#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include <QWidget>

#include "app/git_windows/git_changes_session.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QToolButton;

namespace brindleaf {

class EmptyStateView;
class GitListView;

// The content of a Git changes window: the repository's error or reading state, else the working
// copy's groups or the revision bar with the changed files between two revisions. It reads the
// session, writes only the mode and the two revision texts, and calls its operations.
class GitChangesView : public QWidget {
    Q_OBJECT

public:
    using Ids = std::set<std::string>;

    // What the content area shows, the first that applies.
    enum class State { error, reading, revisions, workingCopy };
    static State state(const std::optional<std::string>& errorMessage, bool hasRepository,
                       GitChangesSession::Mode mode);

    explicit GitChangesView(GitChangesSession& session, QWidget* parent = nullptr);
    ~GitChangesView() override;

    // The state shown: "gitErrorState", "gitReadingState", "gitRevisionArea" or "gitWorkingCopyArea";
    // in the revision area also `revisionState()`, in the working copy `workingCopyState()`.
    QWidget* currentState() const;
    QWidget* revisionState() const;
    QWidget* workingCopyState() const;

    GitListView& workingCopyList() const noexcept { return *m_workingList; }
    GitListView& revisionList() const noexcept { return *m_revisionList; }
    QLineEdit& revisionField(bool from) const noexcept { return from ? *m_fromField : *m_toField; }
    QToolButton& revisionMenuButton(bool from) const noexcept { return from ? *m_fromMenuButton : *m_toMenuButton; }
    QToolButton& swapButton() const noexcept { return *m_swapButton; }
    QPushButton& compareButton() const noexcept { return *m_compareButton; }

    // The menu a right-click on these rows shows; none when no row matches.
    std::unique_ptr<QMenu> contextMenu(const Ids& ids);
    // What a double-click on these rows does: opens each, in list order.
    void activate(const Ids& ids);
    // The menu of a revision field, filled from the session as it is now.
    void fillRevisionMenu(QMenu& menu, bool from);

private:
    void describe();
    void rebuildWorkingCopy();
    void rebuildRevisions();
    void choose(bool from, const std::string& revision);
    void startComparison();
    QWidget* makeRevisionField(bool from);

    GitChangesSession& m_session;
    QStackedWidget* m_states = nullptr;
    EmptyStateView* m_errorState = nullptr;
    QWidget* m_readingState = nullptr;
    QWidget* m_revisionArea = nullptr;
    QStackedWidget* m_workingStates = nullptr;
    EmptyStateView* m_noChanges = nullptr;
    GitListView* m_workingList = nullptr;
    QStandardItemModel* m_workingModel = nullptr;
    QStackedWidget* m_revisionStates = nullptr;
    EmptyStateView* m_revisionErrorState = nullptr;
    QWidget* m_revisionProgress = nullptr;
    EmptyStateView* m_noDifferences = nullptr;
    GitListView* m_revisionList = nullptr;
    QStandardItemModel* m_revisionModel = nullptr;
    QLineEdit* m_fromField = nullptr;
    QLineEdit* m_toField = nullptr;
    QToolButton* m_fromMenuButton = nullptr;
    QToolButton* m_toMenuButton = nullptr;
    QToolButton* m_swapButton = nullptr;
    QPushButton* m_compareButton = nullptr;
    // The selection, shared by both lists, kept as ids across rebuilds of their rows.
    Ids m_selection;
    bool m_restoringSelection = false;
};

}  // namespace brindleaf
