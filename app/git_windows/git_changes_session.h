#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QObject>

#include "app/base/latest_request.h"
#include "app/requests/window_opener.h"
#include "core/git/git_records.h"

class QWidget;

namespace brindleaf {

// The model of one Git changes window: the working copy's status in four groups, or the files
// that differ between two revisions, each row knowing which comparison (or merge) it opens. Git
// runs in the background; every outcome, failures included, shows only in the properties. Main
// thread.
class GitChangesSession : public QObject {
    Q_OBJECT

public:
    using Path = std::filesystem::path;

    enum class Mode { workingCopy, revisions };

    // Which comparison a row opens; `from` and `to` are set only for `revisions`.
    struct Target {
        enum class Case : std::uint8_t { conflict, staged, unstaged, untracked, revisions };
        Case kind = Case::staged;
        std::string from;
        std::string to;

        static Target of(Case kind) { return Target{kind, {}, {}}; }
        static Target revisions(std::string from, std::string to) {
            return Target{Case::revisions, std::move(from), std::move(to)};
        }
        bool operator==(const Target&) const = default;
    };

    struct Row {
        GitChange change;
        Target target;

        // The target as printed, a colon and the path: unique across groups and modes.
        std::string id() const;
        // The row's tooltip.
        std::string help() const;
        bool operator==(const Row&) const = default;
    };

    struct Group {
        std::string title;
        std::vector<Row> rows;
        bool operator==(const Group&) const = default;
    };

    struct RevisionPair {
        std::string from;
        std::string to;
        bool operator==(const RevisionPair&) const = default;
    };

    explicit GitChangesSession(QObject* parent = nullptr);
    ~GitChangesSession() override;

    // The label of a change's kind: "Modified", "Renamed from b.txt", "Conflict"…
    static std::string kindTitle(const GitChange::Kind& kind);
    // A failure as the windows show it: the description and the suggestion, joined by a space.
    static std::string describe(const std::exception& error);

    const std::optional<Path>& repositoryRoot() const noexcept { return m_repositoryRoot; }
    const std::vector<GitChange>& changes() const noexcept { return m_changes; }
    bool isLoading() const noexcept { return m_isLoading; }
    const std::optional<std::string>& errorMessage() const noexcept { return m_errorMessage; }
    Mode mode() const noexcept { return m_mode; }
    const std::vector<std::string>& references() const noexcept { return m_references; }
    const std::vector<GitCommit>& commits() const noexcept { return m_commits; }
    const std::string& fromRevision() const noexcept { return m_fromRevision; }
    const std::string& toRevision() const noexcept { return m_toRevision; }
    const std::vector<GitChange>& revisionChanges() const noexcept { return m_revisionChanges; }
    const std::optional<std::string>& revisionError() const noexcept { return m_revisionError; }
    const std::optional<RevisionPair>& comparedRevisions() const noexcept { return m_comparedRevisions; }

    // Not observed: set by the window before the first refresh.
    const std::optional<Path>& folder() const noexcept { return m_folder; }
    void setFolder(std::optional<Path> folder) { m_folder = std::move(folder); }
    void setWindowOpener(std::optional<WindowOpener> opener) { m_windowOpener = std::move(opener); }
    // The git program to run; none searches for it. Tests put a script of their own here.
    void setGitExecutable(std::optional<Path> git) { m_git = std::move(git); }

    // Switching to the revisions mode the first time (while no references are known) loads the
    // revision lists, once the events of the moment are done.
    void setMode(Mode mode);
    void setFromRevision(std::string revision);
    void setToRevision(std::string revision);

    // "Git Changes", or "Git Changes — " and the repository's folder name.
    std::string title() const;
    // Built once per change of `changes`: a long status is read many times while it is shown.
    const std::vector<Group>& groups() const noexcept { return m_groups; }
    const std::vector<Row>& revisionRows() const noexcept { return m_revisionRows; }
    // The rows of the shown mode, in list order.
    std::vector<Row> allRows() const;
    // The working-copy file a change stands for; none before a successful refresh.
    std::optional<Path> file(const GitChange& change) const;

    // The newest call of each operation decides: a run that a later one replaced is dropped when
    // it ends, and `isLoading` holds until the newest refresh and comparison have ended.
    QCoro::Task<> refresh();
    QCoro::Task<> loadRevisions();
    QCoro::Task<> compareRevisions();

    // Do nothing without a successful refresh or without an opener.
    // A submodule's row explains, as a message on `window`, why it opens nothing.
    void open(const Row& row, QWidget* window = nullptr) const;
    void showHistory(const GitChange& change) const;
    void revealInFinder(const GitChange& change) const;

signals:
    void repositoryRootChanged();
    void changesChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void modeChanged();
    void referencesChanged();
    void commitsChanged();
    void fromRevisionChanged();
    void toRevisionChanged();
    void revisionChangesChanged();
    void revisionErrorChanged();
    void comparedRevisionsChanged();

private:
    void setChanges(std::vector<GitChange> changes);
    void setRevisionResult(std::vector<GitChange> changes, std::optional<RevisionPair> pair);
    void updateLoading();

    std::optional<Path> m_repositoryRoot;
    std::vector<GitChange> m_changes;
    bool m_isLoading = false;
    std::optional<std::string> m_errorMessage;
    std::optional<WindowOpener> m_windowOpener;
    std::optional<Path> m_folder;
    Mode m_mode = Mode::workingCopy;
    std::vector<std::string> m_references;
    std::vector<GitCommit> m_commits;
    std::string m_fromRevision = "HEAD~1";
    std::string m_toRevision = "HEAD";
    std::vector<GitChange> m_revisionChanges;
    std::optional<std::string> m_revisionError;
    std::optional<RevisionPair> m_comparedRevisions;

    std::vector<Group> m_groups;
    std::vector<Row> m_revisionRows;
    std::optional<Path> m_git;

    // One request per kind of run; a run applies its result only while it is the newest.
    LatestRequest m_refresh{this};
    LatestRequest m_revisionList{this};
    LatestRequest m_comparison{this};
    bool m_refreshRunning = false;
    bool m_comparisonRunning = false;
};

}  // namespace brindleaf
