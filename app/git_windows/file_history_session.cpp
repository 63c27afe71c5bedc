/*
 * Loads the commit history of one file through git and turns chosen revisions into comparison
 * requests for the window opener. A load publishes its starting state at once, reads in a
 * background task and resumes to store the list, unless a newer load has replaced it. The
 * comparison methods work from the file and list that loading left behind and change none of that
 * state. Property changes go through one helper that is given the signal to send.
 */
#include "app/git_windows/file_history_session.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "app/base/assign_property.h"
#include "app/base/latest_request.h"
#include "app/base/system_beep.h"
#include "app/requests/comparison_request.h"
#include "core/base/error.h"
#include "core/git/git_client.h"
#include "core/git/git_error.h"

namespace brindleaf {

namespace {

namespace fs = std::filesystem;

// A folder at the file's path is no working file to compare with; a link to a file is.
bool isWorkingFile(const fs::path& path) {
    // Errors go into this variable instead of being thrown. A missing or unreadable path then has
    // a status other than regular file, and the answer is false.
    std::error_code error;
    fs::file_status status = fs::symlink_status(path, error);
    // The first status describes a link itself, so a link is looked up again through its target. A
    // link to a folder or a broken link is therefore refused.
    if (fs::is_symlink(status)) status = fs::status(path, error);
    return fs::is_regular_file(status);
}

}  // namespace

FileHistorySession::FileHistorySession(QObject* parent) : QObject(parent) {}

FileHistorySession::~FileHistorySession() = default;

std::string FileHistorySession::describe(const std::exception& error) {
    // The program's own errors carry a description; other exceptions fall back to what().
    if (const auto* described = dynamic_cast<const Error*>(&error)) return described->description();
    return error.what();
}

void FileHistorySession::beep() const {
    if (m_beeper) {
        m_beeper();
    } else {
        systemBeep();
    }
}

std::string FileHistorySession::title() const {
    if (!m_file) return "File History";
    return "History of " + m_file->filename().string();
}

// The path is taken by value because the coroutine continues after its caller has moved on; a
// reference could dangle by then.
QCoro::Task<> FileHistorySession::load(Path file) {
    assignProperty(this, m_file, std::optional<Path>(file), &FileHistorySession::fileChanged);
    assignProperty(this, m_isLoading, true, &FileHistorySession::isLoadingChanged);
    assignProperty(this, m_errorMessage, std::optional<std::string>(), &FileHistorySession::errorMessageChanged);
    // Checked before the read starts, so a comparison with the working file can be judged while
    // git is still running.
    assignProperty(this, m_workingFileExists, isWorkingFile(file), &FileHistorySession::workingFileExistsChanged);

    // The background work captures copies of the path and the git setting, not the session, so
    // later changes to either cannot disturb it.
    auto read = [file, git = m_git] {
        GitClient client = GitClient::repository(file, git);
        std::optional<std::string> path = client.relativePath(file);
        // A file with no path inside the repository is reported like one outside any repository,
        // through the same failure handler.
        if (!path) throw GitError::notARepository(file.string());
        return client.history(*path, kRevisionLimit);
    };
    auto task =
        m_load.run<std::exception>(TaskPriority::userInitiated, std::move(read), [this](const std::exception& error) {
            // A failure empties the list as well, so revisions from the previous load do not stand
            // beside the new error.
            assignProperty(this, m_revisions, std::vector<GitFileRevision>(), &FileHistorySession::revisionsChanged);
            assignProperty(this, m_errorMessage, std::optional<std::string>(describe(error)),
                           &FileHistorySession::errorMessageChanged);
        });
    RequestOutcome<std::vector<GitFileRevision>> revisions = co_await std::move(task);
    // A dropped load leaves without touching the loading flag, which by now belongs to the newer
    // load.
    if (revisions.isDropped()) co_return;
    // A failed read has no list to store, but it still goes on to end the loading state below.
    if (revisions) assignProperty(this, m_revisions, std::move(*revisions), &FileHistorySession::revisionsChanged);
    assignProperty(this, m_isLoading, false, &FileHistorySession::isLoadingChanged);
}

std::vector<GitFileRevision> FileHistorySession::revisions(const std::set<std::string>& ids) const {
    std::vector<GitFileRevision> chosen;
    // Walking the list rather than the ids gives the result its order; ids that are not listed are
    // simply passed over.
    for (const GitFileRevision& revision : m_revisions) {
        if (ids.contains(revision.id())) chosen.push_back(revision);
    }
    return chosen;
}

void FileHistorySession::compareWithPrevious(const GitFileRevision& revision) const {
    if (!m_file || !m_windowOpener) return;
    // Each side has its own path, so a commit that renamed the file compares the old name in the
    // parent with the new name in the commit.
    m_windowOpener->openComparison(ComparisonRequest{.gitFile = *m_file,
                                                     .gitRevisionPath = revision.previousPath,
                                                     .gitRevision = revision.parentRevision(),
                                                     .gitRightRevision = revision.commit.hash,
                                                     .gitRightRevisionPath = revision.path});
}

void FileHistorySession::compareWithWorkingCopy(const GitFileRevision& revision) const {
    // The beep comes before the check for an opener, so a refusal is heard even when no opener is
    // set.
    if (!m_file || !m_workingFileExists) {
        beep();
        return;
    }
    if (!m_windowOpener) return;
    // No right revision is given here, which leaves the right side to the working file.
    m_windowOpener->openComparison(
        ComparisonRequest{.gitFile = *m_file, .gitRevisionPath = revision.path, .gitRevision = revision.commit.hash});
}

void FileHistorySession::compare(const std::vector<GitFileRevision>& revisions) const {
    if (!m_file || revisions.size() != 2) {
        beep();
        return;
    }
    // The list is newest first: the larger position is the older commit, which goes on the left.
    const bool firstIsOlder = position(revisions[0]) >= position(revisions[1]);
    const GitFileRevision& older = firstIsOlder ? revisions[0] : revisions[1];
    const GitFileRevision& newer = firstIsOlder ? revisions[1] : revisions[0];
    if (!m_windowOpener) return;
    m_windowOpener->openComparison(ComparisonRequest{.gitFile = *m_file,
                                                     .gitRevisionPath = older.path,
                                                     .gitRevision = older.commit.hash,
                                                     .gitRightRevision = newer.commit.hash,
                                                     .gitRightRevisionPath = newer.path});
}

std::size_t FileHistorySession::position(const GitFileRevision& revision) const {
    auto found = std::find(m_revisions.begin(), m_revisions.end(), revision);
    // An unlisted revision shares position 0 with the newest commit, so compare() treats it as
    // newer than any revision further down the list.
    return found == m_revisions.end() ? 0 : static_cast<std::size_t>(found - m_revisions.begin());
}

}  // namespace brindleaf
