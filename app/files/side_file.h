#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>
#include <QObject>

#include "app/base/latest_request.h"
#include "app/files/file_watcher.h"
#include "core/base/error.h"
#include "core/text/file_snapshot.h"
#include "core/text/line_ending.h"
#include "core/text/text_encoding.h"
#include "core/text/text_file_loader.h"

class QWidget;

namespace brindleaf {

// The file behind one side of a window: reading it in the background, following it on disk, and
// writing a text back with the two questions a save can raise (the file changed on disk; the text
// doesn't fit the encoding). It knows nothing of the side's text or state, which its window keeps.
// Main thread only. The window owns it for its whole life, so work that finds the window alive
// finds the file part alive too.
class SideFile {
public:
    using Path = std::filesystem::path;

    // What a save wrote: the file as it is now, and the encoding it was written in.
    struct Written {
        FileSnapshot snapshot;
        TextEncoding encoding;
    };

    // A question a save asks, and its one button besides "Cancel".
    struct Question {
        std::string message;
        std::string information;
        std::string action;
    };
    // How a window other than the comparison words and asks the save's two questions. Absent
    // fields keep the comparison's own.
    struct SaveQuestions {
        // About a file changed or deleted on disk since `expecting`.
        std::function<Question(const Path& target)> changedOnDisk;
        // About a text that `encoding` cannot hold; none: fail without asking.
        std::function<std::optional<Question>(const TextEncoding& encoding)> unrepresentable;
        // Asks on the window; true for the action.
        std::function<QCoro::Task<bool>(Question question)> confirm;
    };

    // `owner` receives what the side reads; without one, nothing read comes back.
    explicit SideFile(QObject* owner = nullptr) : m_replacing(owner), m_following(owner) {}
    SideFile(const SideFile&) = delete;
    SideFile& operator=(const SideFile&) = delete;

    // --- Replacing what the side shows
    // A new ticket; work started under an older one finds its result stale, and a read in flight
    // is stopped. Tickets are unique across all sides, so a side moved to another place (a swap)
    // never meets an old one again.
    std::uint64_t beginReplacement();
    bool isCurrent(std::uint64_t ticket) const noexcept { return m_ticket == ticket; }
    std::uint64_t ticket() const noexcept { return m_ticket; }

    // Reads `url` in the background as the side's newest replacement: the file, or none when a
    // newer read or replacement came meanwhile, the owner went, or the read failed (the error goes
    // to `showFailure`).
    QCoro::Task<std::optional<LoadedFile>> read(Path url, std::optional<StringEncoding> encoding,
                                                std::function<void(const Error&)> showFailure);
    // The same for any work that gives the side its content (`work` captures values only).
    template <class Work, class Result = std::invoke_result_t<Work&>>
    QCoro::Task<std::optional<Result>> replaceInBackground(Work work, std::function<void(const Error&)> showFailure) {
        return takeValue(m_replacing.run(TaskPriority::userInitiated, std::move(work), std::move(showFailure)));
    }
    // The work of reading `url`, for a caller that follows the file with a currency of its own.
    static std::function<LoadedFile()> reader(Path url, std::optional<StringEncoding> encoding);

    // --- Following the file on disk
    // Runs `work` in the background as the newest look at the file on disk (a check for a change,
    // a reload): a newer look drops it, a replacement does not. Whether the side still shows the
    // file looked at is the caller's to check, in `showFailure` too.
    template <class Work, class Result = std::invoke_result_t<Work&>>
    QCoro::Task<std::optional<Result>> followInBackground(Work work, std::function<void(const Error&)> showFailure) {
        return takeValue(m_following.run(TaskPriority::userInitiated, std::move(work), std::move(showFailure)));
    }
    // Watches `url` (stopping the watch before; none without a file). `changed` is called from the
    // event loop, never inside the watcher's own call, while `context` lives.
    void watch(const std::optional<Path>& url, QObject* context, std::function<void()> changed);
    const FileWatcher* watcher() const noexcept { return m_watcher.get(); }
    // A failed reload of a file is shown once until a reload of it succeeds (a growing file fails
    // often); another file is reported afresh. True when this failure is to be shown.
    bool takeReloadFailure(const Path& url);
    void reloadSucceeded() { m_reloadFailureShown.reset(); }

    // --- Saving
    bool isSaving() const noexcept { return m_isSaving; }
    // Encodes `text` and writes it to `target` in the background. A file that changed on disk since
    // `expecting` asks before it is overwritten, a text the encoding cannot hold asks before it is
    // written as UTF-8; other failures are shown on the window `window` answers while `owner`
    // lives. None when nothing was written, or when `owner` went away meanwhile. Each question is
    // asked once; the same failure after the user agreed is shown as an error.
    QCoro::Task<std::optional<Written>> write(QObject* owner, std::shared_ptr<const std::u16string> text,
                                              LineEnding lineEnding, Path target, TextEncoding encoding,
                                              std::optional<FileSnapshot> expecting, std::function<QWidget*()> window,
                                              SaveQuestions questions = {});

private:
    template <class Result>
    static QCoro::Task<std::optional<Result>> takeValue(QCoro::Task<RequestOutcome<Result>> task) {
        RequestOutcome<Result> outcome = co_await std::move(task);
        co_return std::move(outcome.value());
    }

    std::uint64_t m_ticket = 0;
    LatestRequest m_replacing;
    LatestRequest m_following;
    std::unique_ptr<FileWatcher> m_watcher;
    std::optional<Path> m_reloadFailureShown;
    bool m_isSaving = false;
};

}  // namespace brindleaf
