/*
 * Reads a repository's status, its references and recent commits, and the files that differ
 * between two revisions, and turns the records into rows that open comparisons or merges. Each of
 * the three coroutines copies the folder and git path into a closure, runs it through its own
 * LatestRequest and fills the properties after co_await, unless a newer run has replaced it. The
 * folder must be set first, or they return at once. Opening a row also needs the repository root,
 * which a successful refresh stores.
 */
#include "app/git_windows/git_changes_session.h"

#include <system_error>
#include <utility>

#include <QPointer>
#include <QTimer>

#include "app/base/assign_property.h"
#include "app/base/file_manager.h"
#include "app/base/latest_request.h"
#include "app/requests/comparison_request.h"
#include "app/requests/merge_request.h"
#include "app/shell/alerts.h"
#include "core/base/blanks.h"
#include "core/base/error.h"
#include "core/git/git_client.h"

namespace brindleaf {

namespace {

namespace fs = std::filesystem;

// This text becomes part of the row ids, so changing it changes them. Comparing HEAD~1 with HEAD
// gives revisions(from: "HEAD~1", to: "HEAD").
std::string printed(const GitChangesSession::Target& target) {
    using Case = GitChangesSession::Target::Case;
    switch (target.kind) {
        case Case::conflict: return "conflict";
        case Case::staged: return "staged";
        case Case::unstaged: return "unstaged";
        case Case::untracked: return "untracked";
        case Case::revisions: return "revisions(from: \"" + target.from + "\", to: \"" + target.to + "\")";
    }
    return {};
}

// Only a rename has a second path. The left side of a comparison needs it, because the file had
// that name in the older revision.
std::optional<std::string> oldPath(const GitChange& change) {
    if (!change.kind.is(GitChange::Kind::Case::renamed)) return std::nullopt;
    return change.kind.renamedFrom();
}

// Root and changes come from one client in one run, so the paths always belong to the root they
// are joined to.
struct WorkingCopyStatus {
    fs::path root;
    std::vector<GitChange> changes;
};

struct RevisionLists {
    std::vector<std::string> references;
    std::vector<GitCommit> commits;
};

// Must not go below 2: loadRevisions takes fewer than two commits as the sign that HEAD~1 does not
// exist.
constexpr int kRecentCommitLimit = 50;

}  // namespace

// A file that is staged and then edited again has two rows with the same path, "staged:a.txt" and
// "unstaged:a.txt"; the target keeps them apart.
std::string GitChangesSession::Row::id() const {
    return printed(target) + ":" + change.path;
}

std::string GitChangesSession::Row::help() const {
    switch (target.kind) {
        case Target::Case::conflict: return "Double-click to resolve the conflict";
        case Target::Case::staged: return "Double-click to compare the last commit (HEAD) with the staged version";
        case Target::Case::unstaged: return "Double-click to compare the staged version with your working file";
        case Target::Case::untracked: return "Double-click to view the new file";
        case Target::Case::revisions:
            return "Double-click to compare the file at " + target.from + " with " + target.to;
    }
    return {};
}

GitChangesSession::GitChangesSession(QObject* parent) : QObject(parent) {}

GitChangesSession::~GitChangesSession() = default;

std::string GitChangesSession::kindTitle(const GitChange::Kind& kind) {
    using Case = GitChange::Kind::Case;
    switch (kind.kind()) {
        case Case::modified: return "Modified";
        case Case::added: return "Added";
        case Case::deleted: return "Deleted";
        // Only the file name of the old path is shown: "src/b.txt" gives "Renamed from b.txt".
        case Case::renamed: return "Renamed from " + fs::path(kind.renamedFrom()).filename().string();
        case Case::untracked: return "Untracked";
        case Case::conflicted: return "Conflict";
    }
    return {};
}

// Only the program's own Error carries a suggestion; other exceptions give their what() text. The
// joining space is added only after a description that is not empty, so a suggestion alone does
// not start with a blank.
std::string GitChangesSession::describe(const std::exception& error) {
    const auto* described = dynamic_cast<const Error*>(&error);
    if (!described) return error.what();
    std::string text = described->description();
    if (const std::optional<std::string>& suggestion = described->recoverySuggestion();
        suggestion && !suggestion->empty()) {
        if (!text.empty()) text += ' ';
        text += *suggestion;
    }
    return text;
}

void GitChangesSession::setMode(Mode mode) {
    if (!assignProperty(this, m_mode, mode, &GitChangesSession::modeChanged)) return;
    // The test is for an empty list, not for an earlier attempt, so after a failed load the next
    // switch to this mode tries again.
    if (mode != Mode::revisions || !m_references.empty()) return;
    QPointer<GitChangesSession> self(this);
    QTimer::singleShot(0, this, [self] {
        // The returned task is dropped on purpose: a QCoro coroutine starts at once and runs on
        // without its task object.
        if (self) self->loadRevisions();
    });
}

void GitChangesSession::setFromRevision(std::string revision) {
    assignProperty(this, m_fromRevision, std::move(revision), &GitChangesSession::fromRevisionChanged);
}

void GitChangesSession::setToRevision(std::string revision) {
    assignProperty(this, m_toRevision, std::move(revision), &GitChangesSession::toRevisionChanged);
}

std::string GitChangesSession::title() const {
    if (!m_repositoryRoot) return "Git Changes";
    return "Git Changes — " + m_repositoryRoot->filename().string();
}

// Returns copies, so the rows stay valid when a later refresh rebuilds the groups. A file with
// both staged and unstaged changes appears twice.
std::vector<GitChangesSession::Row> GitChangesSession::allRows() const {
    if (m_mode == Mode::revisions) return m_revisionRows;
    std::vector<Row> rows;
    for (const Group& group : m_groups) rows.insert(rows.end(), group.rows.begin(), group.rows.end());
    return rows;
}

std::optional<GitChangesSession::Path> GitChangesSession::file(const GitChange& change) const {
    if (!m_repositoryRoot) return std::nullopt;
    return *m_repositoryRoot / change.path;
}

// An equal list returns early, which keeps the groups and sends no signal, so a refresh that finds
// nothing new does not disturb the view.
void GitChangesSession::setChanges(std::vector<GitChange> changes) {
    if (changes == m_changes) return;
    m_changes = std::move(changes);
    using Case = GitChange::Kind::Case;
    Group conflicts{"Conflicts", {}}, staged{"Staged", {}}, unstaged{"Not Staged", {}}, untracked{"Untracked", {}};
    for (const GitChange& change : m_changes) {
        // A conflict stands alone: it is skipped for the other groups, since it has to be merged
        // before its staged and working versions can be compared.
        if (change.kind.is(Case::conflicted)) {
            conflicts.rows.push_back({change, Target::of(Target::Case::conflict)});
            continue;
        }
        // Not exclusive with the tests below: a change that is staged and has later edits gets a
        // row in both groups.
        if (change.isStaged) staged.rows.push_back({change, Target::of(Target::Case::staged)});
        if (change.kind.is(Case::untracked)) {
            untracked.rows.push_back({change, Target::of(Target::Case::untracked)});
        } else if (change.hasUnstagedChanges) {
            unstaged.rows.push_back({change, Target::of(Target::Case::unstaged)});
        }
    }
    m_groups.clear();
    // This order is the order of the list, and groups without rows are left out so that no bare
    // heading shows.
    for (Group* group : {&conflicts, &staged, &unstaged, &untracked}) {
        if (!group->rows.empty()) m_groups.push_back(std::move(*group));
    }
    // Sent last, so that a listener reading groups() finds them matching the new changes.
    emit changesChanged();
}

void GitChangesSession::setRevisionResult(std::vector<GitChange> changes, std::optional<RevisionPair> pair) {
    // Has to be worked out before the move below empties the argument.
    const bool changesDiffer = changes != m_revisionChanges;
    m_revisionChanges = std::move(changes);
    m_comparedRevisions = std::move(pair);
    m_revisionRows.clear();
    // Without a pair, as after a failure, no rows are made. Otherwise each row gets a copy of the
    // compared pair, so it opens those revisions even if the user has since typed others.
    if (m_comparedRevisions) {
        m_revisionRows.reserve(m_revisionChanges.size());
        Target target = Target::revisions(m_comparedRevisions->from, m_comparedRevisions->to);
        for (const GitChange& change : m_revisionChanges) m_revisionRows.push_back({change, target});
    }
    if (changesDiffer) emit revisionChangesChanged();
    // Notifies on every assignment: the same pair compared again is a new result.
    emit comparedRevisionsChanged();
}

// One flag for two operations: when a refresh ends while a comparison still runs, loading stays
// true.
void GitChangesSession::updateLoading() {
    assignProperty(this, m_isLoading, m_refreshRunning || m_comparisonRunning, &GitChangesSession::isLoadingChanged);
}

QCoro::Task<> GitChangesSession::refresh() {
    if (!m_folder) co_return;
    m_refreshRunning = true;
    updateLoading();
    // Folder and git path are captured by value because the closure runs in the background, while
    // the setters can change the members on the main thread.
    auto read = [folder = *m_folder, git = m_git] {
        GitClient client = GitClient::repository(folder, git);
        return WorkingCopyStatus{client.repositoryRoot, client.status()};
    };
    // A failure empties the list and sets the message here, then the code after co_await goes on
    // to end the loading state. The root of an earlier success is kept.
    auto task = m_refresh.run<std::exception>(
        TaskPriority::userInitiated, std::move(read), [this](const std::exception& error) {
            setChanges({});
            assignProperty(this, m_errorMessage, std::optional<std::string>(describe(error)),
                           &GitChangesSession::errorMessageChanged);
        });
    RequestOutcome<WorkingCopyStatus> status = co_await std::move(task);
    // A newer refresh is under way and will clear the running flag itself; clearing it here would
    // end the loading state too early.
    if (status.isDropped()) co_return;
    if (status) {
        // The root is stored before the changes, so that a listener to changesChanged can already
        // turn them into file paths.
        assignProperty(this, m_repositoryRoot, std::optional<Path>(std::move(status->root)),
                       &GitChangesSession::repositoryRootChanged);
        setChanges(std::move(status->changes));
        assignProperty(this, m_errorMessage, std::optional<std::string>(), &GitChangesSession::errorMessageChanged);
    }
    m_refreshRunning = false;
    updateLoading();
}

QCoro::Task<> GitChangesSession::loadRevisions() {
    if (!m_folder) co_return;
    auto read = [folder = *m_folder, git = m_git] {
        GitClient client = GitClient::repository(folder, git);
        std::vector<std::string> references = client.references();
        return RevisionLists{std::move(references), client.recentCommits(kRecentCommitLimit)};
    };
    auto task = m_revisionList.run<std::exception>(
        TaskPriority::userInitiated, std::move(read), [this](const std::exception& error) {
            assignProperty(this, m_revisionError, std::optional<std::string>(describe(error)),
                           &GitChangesSession::revisionErrorChanged);
        });
    RequestOutcome<RevisionLists> lists = co_await std::move(task);
    // Covers a replaced run and a failed one, whose message is already set. The previous lists
    // stay, and no comparison starts.
    if (!lists) co_return;
    assignProperty(this, m_references, std::move(lists->references), &GitChangesSession::referencesChanged);
    assignProperty(this, m_commits, std::move(lists->commits), &GitChangesSession::commitsChanged);
    // With a single commit (or none) "HEAD~1" names nothing.
    if (m_commits.size() < 2) setFromRevision("HEAD");
    // Comes after the lists and the correction of the first revision, so that it compares
    // revisions that can exist. When it succeeds it also clears the revision error.
    auto comparison = compareRevisions();
    co_await std::move(comparison);
}

QCoro::Task<> GitChangesSession::compareRevisions() {
    if (!m_folder) co_return;
    // The pair is fixed at the start and used for the request, the rows and the fields, so they
    // agree whatever is typed meanwhile. Blanks around a name are dropped: " main " is compared,
    // and then shown, as "main".
    RevisionPair pair{Blanks::trimmed(m_fromRevision), Blanks::trimmed(m_toRevision)};
    m_comparisonRunning = true;
    updateLoading();
    auto compare = [folder = *m_folder, git = m_git, pair] {
        return GitClient::repository(folder, git).changes(pair.from, pair.to);
    };
    auto task = m_comparison.run<std::exception>(
        TaskPriority::userInitiated, std::move(compare), [this](const std::exception& error) {
            setRevisionResult({}, std::nullopt);
            assignProperty(this, m_revisionError, std::optional<std::string>(describe(error)),
                           &GitChangesSession::revisionErrorChanged);
        });
    RequestOutcome<std::vector<GitChange>> changes = co_await std::move(task);
    // As in refresh, the newer comparison keeps the running flag and clears it when it ends.
    if (changes.isDropped()) co_return;
    if (changes) {
        setRevisionResult(std::move(*changes), pair);
        setFromRevision(pair.from);
        setToRevision(pair.to);
        assignProperty(this, m_revisionError, std::optional<std::string>(), &GitChangesSession::revisionErrorChanged);
    }
    m_comparisonRunning = false;
    updateLoading();
}

void GitChangesSession::open(const Row& row, QWidget* window) const {
    std::optional<Path> path = file(row.change);
    if (!path || !m_windowOpener) return;
    // A folder in the list is a submodule: its files are another repository's, and its own change
    // is the commit it points to, which no file comparison can show.
    std::error_code error;
    // symlink_status does not follow links, so a link to a folder is not mistaken for a submodule.
    // A deleted file gives "not found" without an exception and goes on to its comparison.
    if (fs::is_directory(fs::symlink_status(*path, error))) {
        Alerts::shared().showMessage(
            "\u201c" + path->filename().string() + "\u201d is a submodule, a Git repository of its own.",
            "Open Git Changes for its folder to compare its files.", window);
        return;
    }
    switch (row.target.kind) {
        case Target::Case::conflict: m_windowOpener->openMerge(MergeRequest{.conflictedFile = *path}); return;
        case Target::Case::staged:
            m_windowOpener->openComparison(ComparisonRequest{.gitFile = *path,
                                                             .gitRevisionPath = oldPath(row.change),
                                                             .gitRevision = "HEAD",
                                                             .gitRightRevision = ""});
            return;
        // No old path is passed, even for a rename: the staged version already has the new name,
        // so both sides share it.
        case Target::Case::unstaged:
            m_windowOpener->openComparison(ComparisonRequest{.gitFile = *path, .gitRevision = ""});
            return;
        case Target::Case::untracked: m_windowOpener->openComparison(ComparisonRequest::gitHead(*path)); return;
        case Target::Case::revisions:
            m_windowOpener->openComparison(ComparisonRequest{.gitFile = *path,
                                                             .gitRevisionPath = oldPath(row.change),
                                                             .gitRevision = row.target.from,
                                                             .gitRightRevision = row.target.to});
            return;
    }
}

void GitChangesSession::showHistory(const GitChange& change) const {
    std::optional<Path> path = file(change);
    if (!path || !m_windowOpener) return;
    m_windowOpener->openHistory(*path);
}

// Needs only the repository root, not the window opener, since the file manager shows the file.
void GitChangesSession::revealInFinder(const GitChange& change) const {
    std::optional<Path> path = file(change);
    if (!path) return;
    std::error_code error;
    // A deleted file has nothing to show; a link is shown as itself.
    if (!fs::exists(fs::symlink_status(*path, error))) return;
    FileManager::reveal({*path});
}

}  // namespace brindleaf
