#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QObject>

#include "app/base/latest_request.h"
#include "app/requests/window_opener.h"
#include "core/git/git_records.h"

namespace brindleaf {

// The model of one file history window: the commits that touched a file (following renames) and
// the comparisons the user asks for, each opened in a window of its own. Git runs in the
// background; failures show only in `errorMessage`, refusals as the beep. Main thread.
class FileHistorySession : public QObject {
    Q_OBJECT

public:
    using Path = std::filesystem::path;

    // At most this many of the newest commits are listed.
    static constexpr int kRevisionLimit = 500;

    explicit FileHistorySession(QObject* parent = nullptr);
    ~FileHistorySession() override;

    // A failure as the window shows it: its description alone.
    static std::string describe(const std::exception& error);

    const std::optional<Path>& file() const noexcept { return m_file; }
    const std::vector<GitFileRevision>& revisions() const noexcept { return m_revisions; }
    const std::optional<std::string>& errorMessage() const noexcept { return m_errorMessage; }
    bool isLoading() const noexcept { return m_isLoading; }
    // Whether a file (or a link to one) stood at the file's path when the last load started.
    bool workingFileExists() const noexcept { return m_workingFileExists; }

    void setWindowOpener(std::optional<WindowOpener> opener) { m_windowOpener = std::move(opener); }
    // The git program to run; none searches for it. Tests put a script of their own here.
    void setGitExecutable(std::optional<Path> git) { m_git = std::move(git); }
    // What a refused command sounds like; the system beep by default.
    void setBeeper(std::function<void()> beeper) { m_beeper = std::move(beeper); }
    void beep() const;

    // "History of " and the file's name; "File History" without a file.
    std::string title() const;

    // Reads the file's history. The newest call decides: an older load that ends later is dropped,
    // and `isLoading` holds until the newest has ended. The previous list stays while it runs.
    QCoro::Task<> load(Path file);

    // The listed revisions whose hash is among `ids`, in list order.
    std::vector<GitFileRevision> revisions(const std::set<std::string>& ids) const;

    // The revision against its first parent (both read-only).
    void compareWithPrevious(const GitFileRevision& revision) const;
    // The revision against the working file; beeps without a file or a working file.
    void compareWithWorkingCopy(const GitFileRevision& revision) const;
    // Exactly two revisions, the older on the left whatever their order; beeps otherwise.
    void compare(const std::vector<GitFileRevision>& revisions) const;

signals:
    void fileChanged();
    void revisionsChanged();
    void errorMessageChanged();
    void isLoadingChanged();
    void workingFileExistsChanged();

private:
    // The first position of an equal revision in the list; 0 when it is not listed.
    std::size_t position(const GitFileRevision& revision) const;

    std::optional<Path> m_file;
    std::vector<GitFileRevision> m_revisions;
    std::optional<std::string> m_errorMessage;
    bool m_isLoading = false;
    bool m_workingFileExists = false;
    std::optional<WindowOpener> m_windowOpener;
    std::optional<Path> m_git;
    std::function<void()> m_beeper;
    LatestRequest m_load{this};
};

}  // namespace brindleaf
