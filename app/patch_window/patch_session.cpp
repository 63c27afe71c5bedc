/*
 * Carries a patch from a chosen file to changed files on disk. Opening parses the patch and
 * settles a base folder, setting the folder detects the strip level, and planning then works out
 * what the patch does to each file; applying hands those plans to the executor and plans again.
 * The slow steps run in the background and come back through coroutines, so each one checks on
 * return whether its result still fits the session. The link between steps is a key of patch
 * generation, folder, strip level and direction: plans whose key differs from the present one may
 * still be shown but are not applied. The working flag is derived from the planning flag and the
 * count of apply runs, and drives what the window lets the user do.
 */
#include "app/patch_window/patch_session.h"

#include <chrono>
#include <exception>
#include <system_error>
#include <utility>

#include "app/base/assign_property.h"
#include "app/base/current_result.h"
#include "app/base/file_manager.h"
#include "app/base/run_in_background.h"
#include "app/base/system_beep.h"
#include "app/requests/comparison_request.h"
#include "app/shell/accessibility.h"
#include "app/shell/alerts.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_delegate.h"
#include "app/shell/file_panels.h"
#include "app/shell/focused_sessions.h"
#include "app/shell/recent_items.h"
#include "core/base/error.h"
#include "core/base/unicode.h"
#include "core/git/git_client.h"
#include "core/text/text_decoding.h"
#include "core/text/text_file_encoder.h"
#include "core/text/text_file_loader.h"

namespace brindleaf {

namespace {

using Kind = PatchFilePlan::Status::Kind;

// A patch holding a byte that is not UTF-8 (a file name in a legacy encoding) reads as a
// one-byte encoding; written back in it, its names are again the bytes of the files they name.
Patch withNamesAsBytes(Patch patch, const TextEncoding& encoding) {
    // Other encodings, and text with a byte order mark, keep their names as parsed. For the two
    // one-byte encodings the parsed name is UTF-8, which may differ from the name on disk: byte E9
    // was read as é and stored as C3 A9, and encoding it again gives back E9.
    if (encoding.hasBOM ||
        (encoding.encoding != StringEncoding::windowsCP1252 && encoding.encoding != StringEncoding::isoLatin1))
        return patch;
    // Rewrites one path in place. A side the patch doesn't name stays empty, and the assignment
    // happens after encoding has succeeded, so a throw leaves the old text whole.
    const auto asBytes = [&](std::optional<std::string>& path) {
        if (!path) return;
        try {
            path = TextFileEncoder::encode(unicode::toUtf16(*path), encoding, LineEnding::lf);
        } catch (const std::exception&) {
            // Every character came from one byte of this encoding; keep the text should one not.
        }
    };
    for (FilePatch& file : patch.files) {
        asBytes(file.oldPath);
        asBytes(file.newPath);
        asBytes(file.copySource);
    }
    return patch;
}

// The application's own errors carry their text in description(); other exceptions fall back to
// what().
std::string failureText(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Error*>(&error)) return own->description();
    return error.what();
}

// Gives "1 file" but "0 files" and "2 files"; the caller passes both forms, verb included where
// the sentence needs one.
std::string count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The separator is added once the text holds something, so an empty list gives an empty string and
// no separator leads or trails a list of non-empty parts.
std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

}  // namespace

// Trash, planner and executor start as the real ones and can be swapped by their setters. Planning
// and applying copy them into background work, so a replacement must be callable off the main
// thread.
PatchSession::PatchSession(QObject* parent)
    : QObject(parent),
      m_trash([](const Path& item) { Trash::moveToTrash(item); }),
      m_planner([](const Patch& patch, const Path& base, std::int64_t strip, bool reverse) {
          return PatchPlanner::plan(patch, base, strip, reverse);
      }),
      m_executor([](const std::vector<PatchFilePlan>& plans, const Trash::Function& trash) {
          return PatchExecutor::apply(plans, trash);
      }) {
    QuitParticipants::shared().registerParticipant(this);
    // The menu bar's items follow the state while the window is key.
    for (auto signal : {&PatchSession::patchChanged, &PatchSession::plansChanged, &PatchSession::isWorkingChanged,
                        &PatchSession::errorMessageChanged})
        connect(this, signal, &FocusedSessions::shared(), &FocusedSessions::invalidate);
}

PatchSession::~PatchSession() = default;

void PatchSession::attach(QWidget* window) {
    // Nothing is lost by closing: work that runs finishes on its own.
    m_windowGuard = new WindowCloseGuard(window, [] { return true; });
}

// Null before attach() and again once the guard is destroyed with its window, because the guard is
// held by a QPointer.
QWidget* PatchSession::window() const {
    return m_windowGuard ? m_windowGuard->window() : nullptr;
}

void PatchSession::beep() const {
    if (m_beeper)
        m_beeper();
    else
        systemBeep();
}

// --- State

void PatchSession::setStripLevel(int level) {
    // An equal value ends here, without a signal or a new plan. A changed one puts the existing
    // plans out of date at once, since the level is part of the key. The task returned by plan()
    // is dropped on purpose: the coroutine has already started and goes on without it.
    if (!assignProperty(this, m_stripLevel, level, &PatchSession::stripLevelChanged)) return;
    (void)plan();
}

void PatchSession::setReversed(bool reversed) {
    if (!assignProperty(this, m_isReversed, reversed, &PatchSession::isReversedChanged)) return;
    (void)plan();
}

// Notifies even when the new list equals the old one, unlike the setters built on assignProperty.
void PatchSession::setPlans(std::vector<PatchFilePlan> plans) {
    m_plans = std::move(plans);
    emit plansChanged();
}

// An empty message clears the error. While one is set, canApply() is false.
void PatchSession::setErrorMessage(std::optional<std::string> message) {
    assignProperty(this, m_errorMessage, std::move(message), &PatchSession::errorMessageChanged);
}

// The failure flag has no signal of its own and shares the message's. It is written first, so a
// listener reads a matching pair, and when the text stays the same but the flag flips, the signal
// is sent by hand. Either way one change gives one signal.
void PatchSession::setResult(std::optional<std::string> message, bool hasFailures) {
    const bool flagChanged = m_resultHasFailures != hasFailures;
    m_resultHasFailures = hasFailures;
    if (!assignProperty(this, m_resultMessage, std::move(message), &PatchSession::resultMessageChanged) && flagChanged)
        emit resultMessageChanged();
}

// Must be called after each change to m_newestPlanRunning or m_applyRuns, as the flag is stored
// rather than computed on reading.
void PatchSession::updateWorking() {
    assignProperty(this, m_isWorking, m_newestPlanRunning || m_applyRuns > 0, &PatchSession::isWorkingChanged);
}

// Empty until both a patch and a folder are there, which is also what keeps plan() from starting
// too early.
std::optional<PatchSession::PlanKey> PatchSession::currentKey() const {
    if (!m_patch || !m_base) return std::nullopt;
    return PlanKey{m_patchGeneration, *m_base, m_stripLevel, m_isReversed};
}

// The first test matters: two empty optionals compare equal, so without it a session lacking a
// patch or folder would count its plans as current.
bool PatchSession::plansAreCurrent() const {
    return m_plansKey && m_plansKey == currentKey();
}

// Returns copies, so a caller can hold them across a wait while m_plans is replaced.
std::vector<PatchFilePlan> PatchSession::applicable() const {
    std::vector<PatchFilePlan> result;
    if (!plansAreCurrent()) return result;
    for (const PatchFilePlan& plan : m_plans)
        if (plan.status.canApply()) result.push_back(plan);
    return result;
}

bool PatchSession::canApply() const {
    if (m_isWorking || m_errorMessage || !plansAreCurrent()) return false;
    for (const PatchFilePlan& plan : m_plans)
        if (plan.status.canApply()) return true;
    return false;
}

std::string PatchSession::summary() const {
    // Without a folder no planning takes place and the plan list is empty, so the general text
    // would wrongly say that the patch contains no changes.
    if (m_patch && m_noFolderFound && !m_base && !m_errorMessage) return kNoFolderFound;
    return summary(m_patch != nullptr, m_plans, m_planningFailure);
}

std::string PatchSession::summary(bool hasPatch, const std::vector<PatchFilePlan>& plans,
                                  const std::optional<std::string>& planningFailure) {
    if (!hasPatch) return {};
    // Tested before the empty list, because a failed planning run also leaves no plans.
    if (planningFailure) return "The files couldn't be checked: " + *planningFailure;
    if (plans.empty()) return "The patch contains no changes Brindleaf can read";
    std::size_t ready = 0;
    std::size_t already = 0;
    for (const PatchFilePlan& plan : plans) {
        if (plan.status.canApply())
            ++ready;
        else if (plan.status.kind == Kind::alreadyApplied)
            ++already;
    }
    // With 5 plans, 3 that can apply and 1 already applied, the parts are "5 files", "3 ready to
    // apply", "1 already applied" and "1 can't be applied". Counts of zero are left out.
    std::vector<std::string> parts{count(plans.size(), "file", "files")};
    if (ready > 0) parts.push_back(std::to_string(ready) + " ready to apply");
    if (already > 0) parts.push_back(std::to_string(already) + " already applied");
    // A plan is counted as ready or as already applied but not as both, so this unsigned
    // subtraction can't wrap below zero.
    if (const std::size_t rest = plans.size() - ready - already; rest > 0)
        parts.push_back(std::to_string(rest) + " can't be applied");
    return joined(parts, " \u00B7 ");
}

std::string PatchSession::windowTitle() const {
    return m_patchURL ? m_patchURL->filename().string() : "Patch";
}

std::string PatchSession::windowSubtitle() const {
    return m_base ? m_base->string() : std::string();
}

// --- Opening

QCoro::Task<> PatchSession::open(Path patchFile, std::optional<Path> base) {
    QPointer<PatchSession> self(this);
    setErrorMessage(std::nullopt);
    setResult(std::nullopt, false);
    // A newer opening has the last word.
    const LatestRequest::Ticket ticket = m_opening.begin();

    // Parsing a large patch takes as long as reading it, so both run in the background.
    struct Read {
        std::shared_ptr<const Patch> patch;  // none for a binary file
    };
    auto reading = m_opening.run<std::exception>(
        ticket, TaskPriority::userInitiated,
        [patchFile] {
            // The patch's own line ends are kept: a carriage return on a line is part of the change.
            const TextFileLoader::FileBytes bytes = TextFileLoader::readBytes(patchFile, kSizeLimit);
            // Decoding without a text result means a binary file; it comes back as a Read with no
            // patch rather than as an error, and gets its own message below.
            DecodedContent decoded = TextDecoding::decode(bytes.view());
            const DecodedText* text = decoded.text();
            if (!text) return Read{};
            return Read{std::make_shared<const Patch>(
                withNamesAsBytes(Patch::parse(std::u16string_view(text->text)), text->encoding))};
        },
        [this](const std::exception& error) { setErrorMessage(failureText(error)); });
    RequestOutcome<Read> read = co_await std::move(reading);
    // Covers a replaced opening and a failed one; after a failure the handler above has already
    // set the message.
    if (!read) co_return;
    const std::string name = patchFile.filename().string();
    // Returns before any state is replaced: the previous patch, folder and plans stay, and the
    // error message keeps them from being applied through the button.
    if (!read->patch) {
        setErrorMessage("\u201C" + name + "\u201D isn't a text file.");
        co_return;
    }

    // Everything changes before anyone is told, so that no view (and no Return key) ever meets the
    // new patch beside the plans of the previous one.
    const bool urlChanged = m_patchURL != patchFile;
    // The comparisons have to come before the assignments below, which overwrite the old values
    // and move the new patch out of the result.
    const bool patchChanges = !m_patch || !(*m_patch == *read->patch);
    const bool failureChanges = m_planningFailure.has_value();
    m_patchURL = patchFile;
    m_patch = std::move(read->patch);
    m_noFolderFound = false;
    // Grows even when the same content is opened again, so a planning run started for the earlier
    // patch no longer matches the key, though folder, level and direction are the same.
    ++m_patchGeneration;
    m_plansKey.reset();
    m_planningFailure.reset();
    m_plans.clear();
    if (urlChanged) emit patchURLChanged();
    if (patchChanges) emit patchChanged();
    if (failureChanges) emit planningFailureChanged();
    emit plansChanged();

    // The patch is already published here, so the window shows the new file's name with no plans.
    // The folder is left as it was and the file isn't added to the recent items.
    if (m_patch->files.empty()) {
        setErrorMessage("\u201C" + name +
                        "\u201D doesn't contain a unified diff (lines starting with ---, +++ and @@).");
        co_return;
    }
    // The worker shares ownership of this patch, so it stays alive even if another opening
    // replaces m_patch meanwhile.
    const std::shared_ptr<const Patch> patch = m_patch;
    std::optional<Path> folder = base;
    if (!folder) {
        // No guess (git failing too) leaves the choice to the user.
        auto guessing = m_opening.run<std::exception>(
            ticket, TaskPriority::userInitiated,
            [patch, near = patchFile.parent_path()] { return guessBase(*patch, near); }, {});
        RequestOutcome<std::optional<Path>> guessed = co_await std::move(guessing);
        if (guessed.isDropped()) co_return;
        // The result is itself an optional: a guess that failed and one that found nothing both
        // leave the folder empty.
        if (guessed) folder = std::move(*guessed);
    }
    if (!folder) {
        // Nothing tells where the paths start: the user chooses, rather than a guess writing files
        // in the wrong place.
        m_noFolderFound = true;
        // The no-folder flag has no signal, so baseChanged is sent even if the base was already
        // empty; otherwise views would not learn that the status line changed.
        if (!assignProperty(this, m_base, std::optional<Path>(), &PatchSession::baseChanged)) emit baseChanged();
    } else {
        auto settling = setBase(std::move(*folder));
        co_await std::move(settling);
        if (!self) co_return;
    }
    // Reached with or without a folder, as the patch itself could be read. Planning may still be
    // running, because setBase() doesn't wait for it when the strip level changes.
    RecentItems::add(
        RecentItem{
            .kind = RecentItem::Kind::patch, .paths = {patchFile.string()}, .date = std::chrono::system_clock::now()},
        AppDefaults::shared());
}

// A failed guess and a guess without a match look the same to the caller: both give an empty
// result.
QCoro::Task<std::optional<PatchSession::Path>> PatchSession::likelyBase(std::shared_ptr<const Patch> patch, Path near) {
    try {
        auto guessing = runInBackground(TaskPriority::userInitiated, [patch, near] { return guessBase(*patch, near); });
        std::optional<Path> best = co_await std::move(guessing);
        co_return best;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

std::optional<PatchSession::Path> PatchSession::guessBase(const Patch& patch, const Path& near) {
    std::optional<Path> top;
    try {
        top = GitClient::repository(near).repositoryRoot;
    } catch (const std::exception&) {
        // No git, or not a working copy: the patch's folder alone.
    }
    return PatchPlanner::likelyBase(patch, near, top);
}

// The folder takes effect before its strip level is known. If it differs from the old one, the
// existing plans stop being current at once, so none is applied against the new folder while
// detection runs.
QCoro::Task<> PatchSession::setBase(Path folder) {
    m_noFolderFound = false;
    assignProperty(this, m_base, std::optional<Path>(folder), &PatchSession::baseChanged);
    if (!m_patch) {
        auto planning = plan();
        co_await std::move(planning);
        co_return;
    }
    const std::shared_ptr<const Patch> patch = m_patch;
    auto detecting = m_stripDetection.run<std::exception>(
        TaskPriority::userInitiated, [patch, folder] { return PatchPlanner::detectStripLevel(*patch, folder); }, {});
    RequestOutcome<int> found = co_await std::move(detecting);
    if (found.isDropped()) co_return;
    // After a failure the current level stands.
    const int detected = found.value().value_or(m_stripLevel);
    // setStripLevel() does nothing for an equal value, so planning has to be started here. If the
    // level is 1 and 1 is detected, the new folder would otherwise stay unplanned; if 2 is
    // detected, the setter below plans.
    if (detected == m_stripLevel) {
        auto planning = plan();
        co_await std::move(planning);
        co_return;
    }
    // The level's own change plans, in a task of its own.
    setStripLevel(detected);
}

// --- Planning

QCoro::Task<> PatchSession::plan() {
    // Taken once at the start: the worker plans for this snapshot and the result is compared with
    // it at the end, whatever was changed in between.
    const std::optional<PlanKey> key = currentKey();
    if (!key) co_return;
    m_newestPlanRunning = true;
    updateWorking();

    // Lives in the coroutine's frame, so the error handler's reference stays valid across the
    // wait.
    std::optional<std::string> failure;
    auto planning = m_planning.run<std::exception>(
        TaskPriority::userInitiated,
        [patch = m_patch, key = *key, planner = m_planner] {
            return planner(*patch, key.base, key.strip, key.reverse);
        },
        [&failure](const std::exception& error) { failure = failureText(error); });
    RequestOutcome<std::vector<PatchFilePlan>> plans = co_await std::move(planning);
    // A newer run replaces this one's result, and keeps the session busy until it ends.
    if (plans.isDropped()) co_return;
    m_newestPlanRunning = false;
    // The key can change without a newer planning run, for example when setBase() has stored
    // another folder and is still detecting its level. The result is then discarded, but the busy
    // state still ends.
    if (currentKey() == key) {
        m_plansKey = key;
        assignProperty(this, m_planningFailure, std::move(failure), &PatchSession::planningFailureChanged);
        // A failed run stores an empty list under the current key, so the summary shows the
        // failure and nothing can be applied. A successful run has just cleared an earlier
        // failure.
        setPlans(plans ? std::move(*plans) : std::vector<PatchFilePlan>());
    }
    updateWorking();
}

// --- Panels

void PatchSession::choosePatch() {
    OpenPanelRequest request{.message = "Choose a patch (.diff or .patch file).",
                             .mimeTypes = {"text/x-patch", "text/x-diff", "text/plain"}};
    // The panel answers later, when the session may be gone; the QPointer is then null and the
    // choice is ignored. An empty choice changes nothing.
    QPointer<PatchSession> self(this);
    FilePanels::shared().chooseToOpen(window(), request).then([self](std::vector<Path> chosen) {
        if (self && !chosen.empty()) (void)self->open(chosen.front());
    });
}

void PatchSession::chooseFolder() {
    OpenPanelRequest request{
        .chooseFolders = true,
        .message = "Choose the folder the patch's file paths start from (usually the project's top folder).",
        .prompt = "Choose",
        .folder = m_base};
    QPointer<PatchSession> self(this);
    FilePanels::shared().chooseToOpen(window(), request).then([self](std::vector<Path> chosen) {
        if (self && !chosen.empty()) (void)self->setBase(chosen.front());
    });
}

// --- Previews and reveal

bool PatchSession::canPreview(const PatchFilePlan& plan) {
    switch (plan.status.kind) {
        case Kind::missing:
        case Kind::binary:
        case Kind::unreadable: return false;
        // These show the changes that do apply, or the new file against the one in its place;
        // without a patched text the file would show against an empty one, as if deleted.
        case Kind::partial:
        case Kind::createExists: return plan.patched.has_value();
        default: return true;
    }
}

void PatchSession::preview(const PatchFilePlan& plan) {
    if (!canPreview(plan)) {
        beep();
        return;
    }
    // The file to compare against: the source when the patch names an old path. For a new file it
    // is the destination, provided the status says that something is there already; otherwise it
    // stays empty.
    std::optional<Path> file;
    if (plan.file.oldPath)
        file = plan.source;
    else if (plan.status.kind == Kind::alreadyApplied || plan.status.kind == Kind::createExists)
        file = plan.destination;
    // For a patch already applied, the text shown is the plan's original rather than its patched
    // one. A deletion that is still to be made has no resulting text at all, so it is cleared.
    std::optional<std::u16string> text = plan.status.kind == Kind::alreadyApplied ? plan.original : plan.patched;
    if (!plan.file.newPath && plan.status.kind == Kind::deleteFile) text.reset();
    if (!m_windowOpener) return;
    m_windowOpener->openComparison(ComparisonRequest{
        .patchPreview = PatchPreview{.file = file, .patchedText = std::move(text), .baseSnapshot = plan.snapshot}});
}

void PatchSession::revealInFinder(const PatchFilePlan& plan) {
    const std::optional<Path>& file = plan.url();
    std::error_code error;
    // Looks at the link itself, so a symbolic link with a missing target can still be revealed.
    // The error code keeps the check from throwing; a path that can't be examined counts as absent
    // and beeps.
    if (!file || !std::filesystem::exists(std::filesystem::symlink_status(*file, error))) {
        beep();
        return;
    }
    FileManager::reveal({*file});
}

// --- Applying

PatchSession::Confirmation PatchSession::confirmation(const std::vector<PatchFilePlan>& plans,
                                                      const std::optional<Path>& base, bool reversed) {
    std::size_t applicable = 0;
    std::size_t trashed = 0;
    std::size_t already = 0;
    for (const PatchFilePlan& plan : plans) {
        if (plan.status.canApply()) {
            ++applicable;
            // A rename that changes lines writes the new file and trashes the old one; a pure
            // rename moves the file itself, and nothing goes to the trash.
            if (plan.status.kind == Kind::deleteFile || (plan.file.isRename && !plan.file.isWholeFileMove())) ++trashed;
        } else if (plan.status.kind == Kind::alreadyApplied) {
            ++already;
        }
    }
    // Takes the full plan list, not just the applicable part, or this would be zero. With 5 plans,
    // 3 applicable (one a deletion) and 1 already applied, 1 is left: the text says 3 files are
    // changed, 1 goes to the Trash and 1 is left alone. Those already applied aren't mentioned.
    const std::size_t unmatched = plans.size() - applicable - already;
    std::string information = count(applicable, "file is", "files are") + " changed in \u201C" +
                              (base ? base->filename().string() : std::string()) + "\u201D.";
    if (trashed > 0) information += " " + count(trashed, "file goes", "files go") + " to the Trash.";
    if (unmatched > 0)
        information +=
            " " + count(unmatched, "file that doesn't match is", "files that don't match are") + " left alone.";
    // The order of the buttons is relied on: confirmAndApply() goes on for index 0, and that same
    // index is marked destructive when something goes to the trash.
    return Confirmation{.message = reversed ? "Undo the patch?" : "Apply the patch?",
                        .information = std::move(information),
                        .buttons = {reversed ? "Undo Patch" : "Apply Patch", "Cancel"},
                        .destructiveIndex = trashed > 0 ? std::optional<int>(0) : std::nullopt};
}

std::string PatchSession::resultText(const PatchExecutor::Report& report, bool reversed) {
    std::string text;
    if (!report.failed.empty()) {
        std::vector<std::string> failures;
        for (const PatchExecutor::Report::Failure& failure : report.failed)
            failures.push_back(failure.path + " (" + failure.message + ")");
        text = std::to_string(report.applied.size()) + " applied, " + std::to_string(report.failed.size()) +
               " failed: " + joined(failures, "; ");
        // The list of failures has no full stop of its own; one is added when another sentence
        // follows, as in "2 applied, 1 failed: a.txt (denied). Stopped before changing 3 more
        // files."
        if (!report.savedAsUTF8.empty() || !report.notStarted.empty()) text += ".";
    } else {
        text = std::string(reversed ? "Undid" : "Applied") + " changes to " +
               count(report.applied.size(), "file", "files") + ".";
    }
    if (!report.notStarted.empty())
        text += " Stopped before changing " + count(report.notStarted.size(), "more file", "more files") + ".";
    if (!report.savedAsUTF8.empty()) text += " Saved as UTF-8: " + joined(report.savedAsUTF8, ", ");
    return text;
}

QCoro::Task<> PatchSession::confirmAndApply() {
    if (!canApply()) {
        beep();
        co_return;
    }
    QPointer<PatchSession> self(this);
    // What is confirmed is what is applied: these plans, from this run.
    std::vector<PatchFilePlan> plans = applicable();
    // The number travels with the copied plans. If a newer planning run starts while the question
    // is open, apply() sees a different number and beeps instead of changing files.
    const std::uint64_t run = m_planning.generation();
    // Reading the key is valid because canApply() has just required current plans, which implies
    // that a key is set.
    Confirmation question = confirmation(m_plans, m_base, m_plansKey->reverse);
    auto asking = Alerts::shared().choose(window(), question.message, question.information, question.buttons,
                                          question.destructiveIndex);
    const int answer = co_await std::move(asking);
    if (!self || answer != 0) co_return;
    auto applying = apply(std::move(plans), run);
    co_await std::move(applying);
}

// Skips the question but not the checks: with nothing applicable the list is empty and the call
// beeps.
QCoro::Task<> PatchSession::apply() {
    auto applying = apply(applicable(), m_planning.generation());
    co_await std::move(applying);
}

QCoro::Task<> PatchSession::apply(std::vector<PatchFilePlan> plans, std::uint64_t planRun) {
    // Plans from a run that a newer one replaced (or is replacing) no longer say what is on disk.
    if (plans.empty() || planRun != m_planning.generation() || m_newestPlanRunning || m_applyRuns > 0 ||
        !plansAreCurrent()) {
        beep();
        co_return;
    }
    QPointer<PatchSession> self(this);
    // Kept now because the direction may be switched during the run, and the result has to
    // describe what was actually done.
    const bool reversed = m_plansKey->reverse;
    // Counted before the first wait, so a second call is refused from here on and isRunningWork()
    // reports true until the run returns.
    ++m_applyRuns;
    updateWorking();
    std::optional<std::string> failure;
    // Quitting stops the run after the file under way; the application ends once it has returned.
    std::stop_source stopper;
    // Serves as the connection's context: it lives in the coroutine's frame, so the connection
    // ends with this call. The copied stop source shares its state with the token handed to the
    // work.
    QObject whileApplying;
    connect(&AppDelegate::shared(), &AppDelegate::willTerminate, &whileApplying,
            [stopper]() mutable { stopper.request_stop(); });
    // Plans, trash and executor go into the work by value, so changing them on the session doesn't
    // affect a run under way.
    auto applying = currentResult<std::exception>(
        this, TaskPriority::userInitiated, stopper.get_token(),
        [plans = std::move(plans), trash = m_trash, executor = m_executor] { return executor(plans, trash); },
        [] { return true; }, [&failure](const std::exception& error) { failure = failureText(error); });
    const std::optional<PatchExecutor::Report> report = co_await std::move(applying);
    if (!self) co_return;
    --m_applyRuns;
    updateWorking();
    // A run stopped early is marked as having failures even if no file failed, since some were
    // left unchanged. No report means that the run failed as a whole.
    if (report)
        setResult(resultText(*report, reversed), !report->failed.empty() || !report->notStarted.empty());
    else
        setResult("The patch couldn't be applied: " + failure.value_or(std::string()), true);
    Accessibility::announce(m_resultMessage.value_or(std::string()), window());
    // The plans describe the files as they were before the run, so they are made again whether it
    // succeeded or failed.
    auto planning = plan();
    co_await std::move(planning);
}

}  // namespace brindleaf
