// Saving the merge result and the question before its window closes.

#include <system_error>

#include <QPointer>
#include <QTimer>

#include "app/base/assign_property.h"
#include "app/merge/merge_session.h"
#include "app/shell/alerts.h"
#include "app/shell/file_panels.h"
#include "app/shell/window_helpers.h"
#include "core/diff/conflict_markers.h"

namespace brindleaf {

namespace {

// Used both as the callback for SideFile's own check and by write() for a file that appeared after
// the merge started, so both cases read the same.
SideFile::Question changedOnDiskQuestion(const std::filesystem::path& target) {
    return SideFile::Question{
        .message = "“" + target.filename().string() + "” changed on disk since the merge started.",
        .information = "Saving replaces the version on disk with the merge result.",
        .action = "Overwrite"};
}

}  // namespace

// Guards write() with m_isSaving. False covers a save that was not started as well as one that was
// cancelled or failed.
QCoro::Task<bool> MergeSession::save() {
    // One save at a time: a second one would find the first one's file changed on disk.
    if (!m_isLoaded || m_isSaving) co_return false;
    // The session can be destroyed while the coroutine is suspended; the QPointer then reads as
    // null, and no member may be touched.
    QPointer<MergeSession> self(this);
    m_isSaving = true;
    QCoro::Task<bool> task = write();
    const bool written = co_await std::move(task);
    if (self) m_isSaving = false;
    co_return written;
}

// Asks about leftover markers, settles the target, checks for a file that wasn't there before, and
// writes. The session's saved state changes only after the write has succeeded, so each early
// return leaves it as it was.
QCoro::Task<bool> MergeSession::write() {
    QPointer<MergeSession> self(this);
    if (hasUnresolvedMarkers()) {
        // One block gives "Save with 1 unresolved conflict?"; no block but two marker lines give
        // "Save with 2 leftover conflict markers?".
        const std::string message = m_conflictCount > 0
                                        ? "Save with " + std::to_string(m_conflictCount) + " unresolved " +
                                              (m_conflictCount == 1 ? "conflict" : "conflicts") + "?"
                                        : "Save with " + std::to_string(m_markerLineCount) + " leftover conflict " +
                                              (m_markerLineCount == 1 ? "marker" : "markers") + "?";
        QCoro::Task<bool> question =
            ask(message,
                "The conflict markers will be saved in the file. Git and other tools will still see the file as "
                "conflicted.",
                "Save Anyway");
        const bool keep = co_await std::move(question);
        if (!self || !keep) co_return false;
    }
    std::optional<Path> target = m_outputURL;
    // Recorded before the panel can fill `target`, because only a path that was already the result
    // file gets the checks for changes on disk.
    const bool isResultFile = target.has_value();
    if (!target) {
        QCoro::Task<std::optional<Path>> panel = chooseOutput();
        target = co_await std::move(panel);
        if (!self || !target) co_return false;
    }
    // A copy taken once: the text written, m_savedText and the marker check below all use it, even
    // if the result is edited while the write runs.
    auto text = std::make_shared<const std::u16string>(m_result.str());
    // A file just chosen in the panel was confirmed there (the panel asks before replacing).
    std::optional<FileSnapshot> expecting = isResultFile ? m_outputSnapshot : std::nullopt;
    if (isResultFile && !m_outputSnapshot) {
        // No file was there when the merge started: one there now is another program's.
        std::error_code error;
        // The error_code overload reports a failed check through `error` instead of throwing out
        // of the coroutine.
        if (std::filesystem::exists(*target, error)) {
            const SideFile::Question question = changedOnDiskQuestion(*target);
            QCoro::Task<bool> asked = ask(question.message, question.information, question.action);
            const bool overwrite = co_await std::move(asked);
            if (!self || !overwrite) co_return false;
        }
    }
    SideFile::SaveQuestions questions{
        .changedOnDisk = changedOnDiskQuestion,
        .unrepresentable = [](const TextEncoding& encoding) -> std::optional<SideFile::Question> {
            // There is no further encoding to offer once UTF-8 itself can't hold the text, so no
            // question is asked.
            if (encoding == TextEncoding::utf8()) return std::nullopt;
            return SideFile::Question{.message = "The result can't be saved in " + encoding.displayName() + ".",
                                      .information = "Save it as UTF-8 instead?",
                                      .action = "Save as UTF-8"};
        },
        .confirm = [self](SideFile::Question question) -> QCoro::Task<bool> {
            // The callback may run after the session has gone; that counts as a no.
            if (!self) co_return false;
            QCoro::Task<bool> asked =
                self->ask(std::move(question.message), std::move(question.information), std::move(question.action));
            const bool yes = co_await std::move(asked);
            co_return yes;
        },
    };
    // The window is looked up through a callback when it is needed, since it or the session may go
    // while the write is under way.
    auto writing = m_outputFile.write(
        this, text, m_lineEnding, *target, m_encoding, expecting,
        [self]() -> QWidget* { return self ? self->window() : nullptr; }, std::move(questions));
    std::optional<SideFile::Written> written = co_await std::move(writing);
    if (!self || !written) co_return false;
    // The encoding differs from the one passed in when the user agreed to UTF-8; keeping it means
    // the next save doesn't ask again.
    m_encoding = written->encoding;
    // A path chosen in the panel becomes the result file, so the next save goes there without a
    // panel.
    assignProperty(this, m_outputURL, target, &MergeSession::outputURLChanged);
    // The next save compares the disk with this snapshot; with the old one, the session's own
    // write would look like a change by another program.
    m_outputSnapshot = written->snapshot;
    m_savedText = *text;
    m_mergedText.reset();
    // Judged by the text that was written, not by the result as it is now.
    assignProperty(this, m_isSavedWithoutConflicts, ConflictMarkers::markerLines(*text).empty(),
                   &MergeSession::isSavedWithoutConflictsChanged);
    // Comes after m_savedText and m_mergedText are updated, so the session's state is worked out
    // against this save.
    textDidChange();
    assignProperty(this, m_lastSaveMessage, std::optional<std::string>("Saved “" + target->filename().string() + "”"),
                   &MergeSession::lastSaveMessageChanged);
    co_return true;
}

// Proposes the left file's name and folder, or "Merged.txt" and no folder when the left side was
// pasted. None when the panel was cancelled.
QCoro::Task<std::optional<MergeSession::Path>> MergeSession::chooseOutput() {
    SavePanelRequest request{
        .suggestedName = m_leftURL ? m_leftURL->filename().string() : "Merged.txt",
        .folder = m_leftURL ? std::optional<Path>(m_leftURL->parent_path()) : std::nullopt,
        .message = "Choose where to save the merge result.",
    };
    QCoro::Task<std::optional<Path>> panel = FilePanels::shared().chooseToSave(window(), request);
    std::optional<Path> chosen = co_await std::move(panel);
    co_return chosen;
}

// The answer is needed at once but the question runs asynchronously, so a dirty window is refused
// first. confirmClose() sets m_allowsWindowClose and closes again, and that second attempt passes
// here.
bool MergeSession::windowShouldClose() {
    if (m_allowsWindowClose || !m_isDirty) return true;
    QPointer<MergeSession> self(this);
    // The zero timer lets the refused close finish before the question opens.
    QTimer::singleShot(0, this, [self] {
        if (self) self->confirmClose();
    });
    return false;
}

QCoro::Task<> MergeSession::confirmClose() {
    QPointer<MergeSession> self(this);
    // The answer is an index into this list: 0 saves, 1 cancels and 2 discards. Changing the order
    // means changing the tests on `answer` and the index in `destructive`.
    std::vector<std::string> buttons = {std::string("Save"), std::string("Cancel"), std::string("Don't Save")};
    // With conflicts left, saving writes their markers: then Return keeps the window open instead.
    const std::optional<int> destructive = hasUnresolvedMarkers() ? std::optional<int>(0) : std::nullopt;
    QCoro::Task<int> question = Alerts::shared().choose(
        window(), std::string("Do you want to save the merge result?"),
        std::string("Your changes will be lost if you don't save them."), std::move(buttons), destructive);
    const int answer = co_await std::move(question);
    if (!self) co_return;
    if (answer == 0) {
        QCoro::Task<bool> saving = save();
        const bool saved = co_await std::move(saving);
        // A cancelled or failed save keeps the window open, with the changes still in it.
        if (!self || !saved) co_return;
        m_allowsWindowClose = true;
        WindowState::close(window());
    } else if (answer == 2) {
        // The result is still dirty here, so without the flag the close would lead back to the
        // same question.
        m_allowsWindowClose = true;
        WindowState::close(window());
    }
}

}  // namespace brindleaf
