/*
 * Reads, watches and saves the file of one side. Reading and saving do their slow work in the
 * background, and a new replacement cancels the one before it. A save is a loop: a failure that
 * the user can resolve becomes a question, whose answer changes the overwrite flag or the encoding
 * for another attempt, while other failures are shown and end it. Owners are held through QPointer
 * and checked after each wait, before members are touched.
 */
#include "app/files/side_file.h"

#include <exception>
#include <vector>

#include <QPointer>
#include <QTimer>

#include "app/base/run_in_background.h"
#include "app/base/saved_files.h"
#include "app/shell/alerts.h"
#include "core/text/file_operation_error.h"
#include "core/text/safe_file_writer.h"
#include "core/text/text_file_encoder.h"

namespace brindleaf {

namespace {

// Main thread only, shared by every side.
std::uint64_t lastTicket = 0;

}  // namespace

// Cancels the replacement under way, then takes a number from the counter shared by all sides, so
// two sides do not hold the same ticket. The first is 1; 0 is not given out.
std::uint64_t SideFile::beginReplacement() {
    m_replacing.cancel();
    m_ticket = ++lastTicket;
    return m_ticket;
}

// The returned function owns its path and encoding, so it can run on a worker after the caller has
// returned.
std::function<LoadedFile()> SideFile::reader(Path url, std::optional<StringEncoding> encoding) {
    return [url = std::move(url), encoding] {
        LoadedFile file = TextFileLoader::load(url, TextFileLoader::defaultSizeLimit, encoding);
        // The line index is built here, as part of the same work; content that is not text leaves
        // `lines` as it was loaded.
        if (const TextFileContent* content = file.content.text()) file.lines = LineIndex(content->text);
        return file;
    };
}

QCoro::Task<std::optional<LoadedFile>> SideFile::read(Path url, std::optional<StringEncoding> encoding,
                                                      std::function<void(const Error&)> showFailure) {
    return replaceInBackground(reader(std::move(url), encoding), std::move(showFailure));
}

void SideFile::watch(const std::optional<Path>& url, QObject* context, std::function<void()> changed) {
    // Stopping first ends a pending call for the old path, also when no new path follows.
    if (m_watcher) m_watcher->stop();
    if (!url) {
        m_watcher.reset();
        return;
    }
    QPointer<QObject> alive(context);
    m_watcher = std::make_unique<FileWatcher>(*url, [alive, changed = std::move(changed)] {
        if (!alive) return;
        // Runs `changed` in a later turn of the event loop, after the watcher's own callback has
        // returned. It may therefore call `watch` again, which destroys that watcher, without
        // destroying the function being executed. The context can go in between, hence the second
        // check.
        QTimer::singleShot(0, alive.data(), [alive, changed] {
            if (alive) changed();
        });
    });
}

// True when the failure for this path should be shown. Only the last path is remembered: asking
// for a, a, b, a gives true, false, true, true.
bool SideFile::takeReloadFailure(const Path& url) {
    if (m_reloadFailureShown == url) return false;
    m_reloadFailureShown = url;
    return true;
}

// Gives the snapshot and the encoding used, or nullopt when the save was cancelled, failed or lost
// its owner. Each of the two questions is asked at most once, so there are at most three attempts;
// the same failure after its question is shown as an error.
QCoro::Task<std::optional<SideFile::Written>> SideFile::write(QObject* owner,
                                                              std::shared_ptr<const std::u16string> text,
                                                              LineEnding lineEnding, Path target, TextEncoding encoding,
                                                              std::optional<FileSnapshot> expecting,
                                                              std::function<QWidget*()> window,
                                                              SaveQuestions questions) {
    QPointer<QObject> alive(owner);
    m_isSaving = true;
    bool overwrite = false;
    bool askedEncoding = false;
    bool askedOverwrite = false;
    std::optional<FileSnapshot> written;
    for (;;) {
        std::exception_ptr failure;
        try {
            // Encoding a long text takes a while too, so it runs in the background with the write.
            auto work = [text, encoding, lineEnding, target, expecting, overwrite] {
                // Encoding comes first, so a text that cannot be encoded fails before the target
                // is touched.
                const std::string bytes = TextFileEncoder::encode(*text, encoding, lineEnding);
                return SafeFileWriter::write(bytes, target, expecting, overwrite);
            };
            auto task = runInBackground(TaskPriority::userInitiated, std::move(work));
            written = co_await std::move(task);
        } catch (const Error&) {
            // C++ allows no co_await inside a handler, so the exception is kept and rethrown below
            // to sort it by type.
            failure = std::current_exception();
        }
        // The owner went during the write: leave without touching any member.
        if (!alive) co_return std::nullopt;
        if (!failure) break;
        // The question to ask, when the failure has one (asked outside the handler).
        enum class Question { none, overwrite, utf8 };
        Question question = Question::none;
        std::string message;
        std::string information;
        std::vector<std::string> buttons;
        try {
            std::rethrow_exception(failure);
        } catch (const FileOperationError& error) {
            using Kind = FileOperationError::Kind;
            if ((error.kind() == Kind::modifiedExternally || error.kind() == Kind::missingOnDisk) && !askedOverwrite) {
                question = Question::overwrite;
                if (questions.changedOnDisk) {
                    SideFile::Question asked = questions.changedOnDisk(target);
                    message = std::move(asked.message);
                    information = std::move(asked.information);
                    buttons = {std::move(asked.action), "Cancel"};
                } else {
                    // Chooses the label of the button only; both cases lead to the same overwrite.
                    const bool deleted = error == FileOperationError::missingOnDisk(target);
                    message = error.description().empty() ? "The file changed on disk." : error.description();
                    information = error.recoverySuggestion().value_or("") +
                                  " Choose Cancel and then File ▸ Revert to Saved to load the version on disk instead.";
                    buttons = {deleted ? "Save Anyway" : "Overwrite", "Cancel"};
                }
            } else if (error.kind() == Kind::unrepresentableText && !askedEncoding) {
                std::optional<SideFile::Question> asked;
                if (questions.unrepresentable) {
                    asked = questions.unrepresentable(encoding);
                } else {
                    asked = SideFile::Question{
                        .message = error.description().empty() ? "The text can't be encoded." : error.description(),
                        .information = "Save “" + target.filename().string() +
                                       "” as UTF-8 instead? Other characters are kept as they are.",
                        .action = "Save as UTF-8"};
                }
                // The caller's function may decline to ask by returning nothing; the error is then
                // shown and the save ends.
                if (asked) {
                    question = Question::utf8;
                    message = std::move(asked->message);
                    information = std::move(asked->information);
                    buttons = {std::move(asked->action), "Cancel"};
                } else {
                    Alerts::shared().showError(error, window());
                }
            } else {
                Alerts::shared().showError(error, window());
            }
        } catch (const Error& error) {
            Alerts::shared().showError(error, window());
        }
        // Answers are button indexes, 0 for the action and 1 for Cancel. Starting at 1 makes a
        // failure without a question end like a cancelled one.
        int answer = 1;
        if (question != Question::none) {
            if (questions.confirm) {
                SideFile::Question asked{.message = message, .information = information, .action = buttons.front()};
                QCoro::Task<bool> confirming = questions.confirm(std::move(asked));
                const bool yes = co_await std::move(confirming);
                answer = yes ? 0 : 1;
            } else {
                // Only overwriting marks its action button as destructive; saving as UTF-8 marks
                // none.
                const std::optional<int> destructive =
                    question == Question::overwrite ? std::optional<int>(0) : std::nullopt;
                QCoro::Task<int> choosing = Alerts::shared().choose(
                    window(), std::move(message), std::move(information), std::move(buttons), destructive);
                answer = co_await std::move(choosing);
            }
        }
        // Agreeing changes what the next attempt captures. The other setting is kept, so a save
        // switched to UTF-8 can still go on to ask about overwriting.
        if (question == Question::overwrite) {
            askedOverwrite = true;
            if (answer == 0) overwrite = true;
        } else if (question == Question::utf8) {
            askedEncoding = true;
            if (answer == 0) encoding = TextEncoding::utf8();
        }
        // The owner may also have gone while the question was open.
        if (!alive) co_return std::nullopt;
        if (answer != 0) {
            m_isSaving = false;
            co_return std::nullopt;
        }
    }
    // Cleared before the announcement, so whatever that runs finds the save finished.
    m_isSaving = false;
    SavedFiles::shared().announce(target);
    // `written` has a value here, as the loop is left only after an attempt without failure. The
    // encoding may differ from the one passed in, when the user agreed to UTF-8.
    co_return Written{.snapshot = *written, .encoding = encoding};
}

}  // namespace brindleaf
