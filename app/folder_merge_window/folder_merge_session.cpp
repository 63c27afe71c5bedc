/*
 * Holds the state of a three-way folder merge and runs analysis and writing as coroutines that do
 * the file work in the background, then come back to change members and emit signals. The chosen
 * folders lead to a plan, the plan and the picks to a report, and the report to a watcher that
 * shortens the list of files with conflict markers. Two generation counters let a late result be
 * recognised and dropped. After a suspension a QPointer to the session is checked before a member
 * is touched, because the window may have closed meanwhile.
 */
#include "app/folder_merge_window/folder_merge_session.h"

#include <algorithm>
#include <utility>

#include <QFileSystemWatcher>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include "app/base/assign_property.h"
#include "app/base/current_result.h"
#include "app/base/file_manager.h"
#include "app/base/run_in_background.h"
#include "app/requests/merge_request.h"
#include "app/shell/app_delegate.h"
#include "app/shell/file_panels.h"
#include "core/base/error.h"
#include "core/diff/conflict_markers.h"
#include "core/folder_merge/folder_merger.h"
#include "core/sync/sync_progress.h"
#include "core/text/text_file_content.h"
#include "core/text/text_file_loader.h"

namespace brindleaf {

namespace {

constexpr int kProgressInterval = 100;  // ms: at most ten updates of the window per second
constexpr int kMarkerCheckDelay = 150;  // ms: a save's several changes of a folder give one check

// Picks outlive an analysis, so the kind of conflict at a path can change under a stored pick.
// Both readers of the picks ask here first: a text conflict doesn't offer omit, for example, while
// a file deleted on one side does.
bool offers(FolderMergeItem::Conflict conflict, FolderMergeResolution resolution) {
    const std::vector<FolderMergeResolution> choices = FolderMergeResolutions::choices(conflict);
    return std::find(choices.begin(), choices.end(), resolution) != choices.end();
}

// Folds the ASCII letters A to Z and leaves other bytes as they are, so the result depends on no
// locale. "Left (yours)" becomes "left (yours)" for use inside a sentence.
std::string lowercased(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

}  // namespace

std::string_view FolderMergeSession::rawValue(Slot slot) noexcept {
    switch (slot) {
        case Slot::base: return "base";
        case Slot::left: return "left";
        case Slot::right: return "right";
        case Slot::output: return "output";
    }
    return {};
}

std::optional<FolderMergeSession::Slot> FolderMergeSession::slotFromRawValue(std::string_view raw) noexcept {
    for (Slot slot : allSlots) {
        if (rawValue(slot) == raw) return slot;
    }
    return std::nullopt;
}

std::string_view FolderMergeSession::title(Slot slot) noexcept {
    switch (slot) {
        case Slot::base: return "Base (original)";
        case Slot::left: return "Left (yours)";
        case Slot::right: return "Right (theirs)";
        case Slot::output: return "Result (new or empty folder)";
    }
    return {};
}

std::string FolderMergeSession::message(const std::exception& error) {
    // The pointer form of dynamic_cast gives null for an exception of another type, which then has
    // just its what() text to show. An Error with a suggestion gives, for example, "The folder
    // can't be read. No such file or directory."
    const auto* described = dynamic_cast<const Error*>(&error);
    if (!described) return error.what();
    std::string text = described->description();
    if (const std::optional<std::string>& suggestion = described->recoverySuggestion(); suggestion) {
        text += ' ';
        text += *suggestion;
    }
    return text;
}

FolderMergeSession::FolderMergeSession(QObject* parent)
    : QObject(parent), m_analysis([](const Path& base, const Path& left, const Path& right) {
          return FolderMerger::analyze(base, left, right);
      }) {
    QuitParticipants::shared().registerParticipant(this);
}

FolderMergeSession::~FolderMergeSession() = default;

std::optional<FolderMergeSession::Path> FolderMergeSession::url(Slot slot) const {
    auto it = m_urls.find(slot);
    if (it == m_urls.end()) return std::nullopt;
    return it->second;
}

void FolderMergeSession::setResolution(const std::string& relativePath, FolderMergeResolution resolution) {
    m_resolutions[relativePath] = resolution;
    emit resolutionsChanged();
}

void FolderMergeSession::setShowsUnchanged(bool shows) {
    assignProperty(this, m_showsUnchanged, shows, &FolderMergeSession::showsUnchangedChanged);
}

bool FolderMergeSession::canAnalyze() const {
    return m_urls.contains(Slot::base) && m_urls.contains(Slot::left) && m_urls.contains(Slot::right) && !m_isWorking;
}

bool FolderMergeSession::canWrite() const {
    return m_plan && m_urls.contains(Slot::output) && !m_isWorking;
}

void FolderMergeSession::set(std::optional<Path> url, Slot slot) {
    if (url) {
        m_urls[slot] = std::move(*url);
    } else {
        m_urls.erase(slot);
    }
    emit urlsChanged();
    if (!isInput(slot)) return;
    // Raised before the plan is dropped, so an analysis still running on the old folders finds
    // another number on its return and can't put its plan back.
    ++m_inputGeneration;
    setPlan(std::nullopt);
    setReport(std::nullopt);
    m_resolutions.clear();
    emit resolutionsChanged();
}

FolderMergeResolution FolderMergeSession::resolution(const FolderMergeItem& item) const {
    if (!item.isConflict()) return FolderMergeResolution::useLeft;
    const FolderMergeItem::Conflict conflict = item.outcome.conflict;
    if (auto it = m_resolutions.find(item.relativePath); it != m_resolutions.end() && offers(conflict, it->second))
        return it->second;
    return FolderMergeResolutions::defaultFor(conflict);
}

FolderMergeSession::Resolutions FolderMergeSession::validResolutions() const {
    Resolutions valid;
    if (!m_plan) return valid;
    for (const FolderMergeItem& item : m_plan->items) {
        if (!item.isConflict()) continue;
        auto it = m_resolutions.find(item.relativePath);
        // Conflicts without a fitting pick are left out rather than filled with a default; the
        // writer then applies the default of the kind.
        if (it != m_resolutions.end() && offers(item.outcome.conflict, it->second)) valid.insert(*it);
    }
    return valid;
}

void FolderMergeSession::analyze() {
    std::optional<Path> base = url(Slot::base), left = url(Slot::left), right = url(Slot::right);
    if (!base || !left || !right) return;
    setErrorMessage(std::nullopt);
    setReport(std::nullopt);
    setProgressCompleted(0);
    // Zero marks the job as an analysis, since isRunningWork needs a total above zero. It is set
    // before the working flag so that a listener of isWorkingChanged already reads the right
    // total.
    setProgressTotal(0);
    setIsWorking(true);
    m_task = std::make_shared<std::stop_source>();
    runAnalysis(m_task, *base, *left, *right);
}

// The parameters are taken by value because they live in the coroutine's frame across the
// suspension; references to the locals of analyze would dangle by then.
QCoro::Task<> FolderMergeSession::runAnalysis(std::shared_ptr<std::stop_source> task, Path base, Path left,
                                              Path right) {
    QPointer<FolderMergeSession> self(this);
    const std::uint64_t generation = m_inputGeneration;
    auto isCurrent = [self, generation] { return self && self->m_inputGeneration == generation; };
    // The function and the paths are copied into the work, so the background thread touches no
    // member, and setAnalysis during a run affects just the next one.
    auto work = [analysis = m_analysis, base, left, right] { return analysis(base, left, right); };
    // Serves as the context of the connection: it dies with the coroutine's frame and takes the
    // connection along, so a finished job leaves nothing attached to the application object.
    QObject whileAnalysing;
    connect(&AppDelegate::shared(), &AppDelegate::willTerminate, &whileAnalysing, [task] { task->request_stop(); });
    auto job =
        currentResult<std::exception>(this, TaskPriority::userInitiated, task->get_token(), std::move(work), isCurrent,
                                      [self](const std::exception& error) { self->setErrorMessage(message(error)); });
    std::optional<FolderMergePlan> plan = co_await std::move(job);
    if (!self) co_return;
    if (plan) setPlan(std::move(*plan));
    // Cleared for a failed or dropped analysis too, otherwise canAnalyze would stay false. It
    // comes after setPlan so that listeners of isWorkingChanged see canWrite with the new plan.
    setIsWorking(false);
}

void FolderMergeSession::write() {
    std::optional<Path> output = url(Slot::output);
    if (!m_plan || !output) return;
    // Shared between the writer on the background thread and the timer that reads it here. The
    // total is the number of plan items, not of files: a binary conflict kept in both versions is
    // one item and two files.
    auto progress = std::make_shared<SyncProgress>(static_cast<int>(m_plan->items.size()));
    setProgressTotal(progress->total());
    setProgressCompleted(0);
    setIsWorking(true);
    setErrorMessage(std::nullopt);
    m_task = std::make_shared<std::stop_source>();
    runWrite(m_task, std::move(progress), *m_plan, validResolutions(), *output);
}

QCoro::Task<> FolderMergeSession::runWrite(std::shared_ptr<std::stop_source> task,
                                           std::shared_ptr<SyncProgress> progress, FolderMergePlan plan,
                                           Resolutions resolutions, Path output) {
    QPointer<FolderMergeSession> self(this);
    // Polled, not pushed: a write of many small files redraws the window at most ten times a second.
    QPointer<QTimer> poll(new QTimer(this));
    auto copyProgress = [self, progress] {
        if (self) self->setProgressCompleted(progress->completed());
    };
    connect(poll, &QTimer::timeout, this, copyProgress);
    copyProgress();
    poll->start(kProgressInterval);
    // Quitting stops the writer after its current item, also once the window has closed: the
    // application ends only once the work has returned.
    QObject whileWriting;
    connect(&AppDelegate::shared(), &AppDelegate::willTerminate, &whileWriting, [task] { task->request_stop(); });

    std::optional<FolderMergeReport> report;
    std::optional<std::string> failure;
    // A stop has two shapes. Before the work begins it arrives as CancellationError and becomes an
    // empty report; once the writer runs, it returns normally with a report of what it had
    // written. Other exceptions become the message.
    try {
        auto job = runInBackground(TaskPriority::userInitiated, task->get_token(),
                                   [plan = std::move(plan), resolutions = std::move(resolutions), output, progress] {
                                       return FolderMerger::write(plan, resolutions, output, progress.get());
                                   });
        report = co_await std::move(job);
    } catch (const CancellationError&) {
        // Stopped before the writer began: nothing was written, and a stop is no failure.
        report.emplace();
        report->wasStopped = true;
    } catch (const std::exception& error) {
        failure = message(error);
    }
    // No final copy: the report tells what was written.
    if (poll) {
        poll->stop();
        poll->deleteLater();
    }
    if (!self) co_return;
    if (report) {
        // Has to be set first: setReport starts the watcher, which joins the report's relative
        // paths to this folder. It is the job's own output, since the slot may have changed while
        // the write ran.
        m_reportFolder = output;
        setReport(std::move(report));
    } else {
        setErrorMessage(std::move(failure));
    }
    setIsWorking(false);
}

void FolderMergeSession::cancelTask() {
    if (m_task) m_task->request_stop();
}

void FolderMergeSession::resolveInMergeWindow(const std::string& relativePath) const {
    std::optional<Path> output = url(Slot::output);
    if (!output || !m_windowOpener) return;
    m_windowOpener->openMerge(MergeRequest{.conflictedFile = *output / relativePath});
}

void FolderMergeSession::revealOutput() const {
    if (std::optional<Path> output = url(Slot::output)) FileManager::reveal({*output});
}

QCoro::Task<> FolderMergeSession::choose(Slot slot) {
    QPointer<FolderMergeSession> self(this);
    std::optional<Path> chosen;
    if (slot == Slot::output) {
        auto panel = FilePanels::shared().chooseToSave(
            m_window,
            SavePanelRequest{.suggestedName = "Merged",
                             .message = "Name a new folder for the merge result. Nothing existing is overwritten."});
        chosen = co_await std::move(panel);
    } else {
        auto panel = FilePanels::shared().chooseToOpen(
            m_window,
            OpenPanelRequest{.chooseFolders = true, .message = "Choose the " + lowercased(title(slot)) + " folder."});
        std::vector<Path> paths = co_await std::move(panel);
        if (!paths.empty()) chosen = paths.front();
    }
    // Cancelling leaves chosen empty, and it has to be caught here because set would take an empty
    // value as a request to clear the slot.
    if (self && chosen) set(std::move(chosen), slot);
}

void FolderMergeSession::setPlan(std::optional<FolderMergePlan> plan) {
    m_plan = std::move(plan);
    emit planChanged();
}

void FolderMergeSession::setReport(std::optional<FolderMergeReport> report) {
    m_report = std::move(report);
    // Makes a marker check that is still reading files for the previous report drop its result.
    ++m_reportGeneration;
    watchMarkedFiles();
    emit reportChanged();
}

void FolderMergeSession::watchMarkedFiles() {
    // Deleting the watcher ends its connections and its watches in one step and sets the QPointer
    // to null; with no watcher it does nothing. The watcher's own signals don't lead here
    // directly, they just start a timer.
    delete m_markerWatcher.data();
    if (!m_report || !m_reportFolder || m_report->withConflictMarkers.empty()) return;
    m_markerWatcher = new QFileSystemWatcher(this);
    // A save swaps a new copy in: the folder changes, and the file watched is no longer the one there.
    QStringList paths;
    for (const std::string& relative : m_report->withConflictMarkers) {
        const Path file = *m_reportFolder / relative;
        paths << QString::fromStdString(file.string()) << QString::fromStdString(file.parent_path().string());
    }
    paths.removeDuplicates();
    m_markerWatcher->addPaths(paths);
    connect(m_markerWatcher, &QFileSystemWatcher::directoryChanged, this, &FolderMergeSession::markedFolderChanged);
    connect(m_markerWatcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        markedFolderChanged(QString::fromStdString(Path(path.toStdString()).parent_path().string()));
    });
}

// Collects the folders and restarts the single-shot timer on each change. With changes at 0, 100
// and 200 ms, the check runs once, at about 350 ms, and covers all three.
void FolderMergeSession::markedFolderChanged(const QString& path) {
    const Path folder(path.toStdString());
    if (std::find(m_changedFolders.begin(), m_changedFolders.end(), folder) == m_changedFolders.end())
        m_changedFolders.push_back(folder);
    if (!m_markerCheck) {
        m_markerCheck = new QTimer(this);
        m_markerCheck->setSingleShot(true);
        m_markerCheck->setInterval(kMarkerCheckDelay);
        connect(m_markerCheck, &QTimer::timeout, this, [this] { checkMarkedFiles(); });
    }
    m_markerCheck->start();
}

QCoro::Task<> FolderMergeSession::checkMarkedFiles() {
    if (!m_report || !m_reportFolder || m_changedFolders.empty()) co_return;
    QPointer<FolderMergeSession> self(this);
    const std::uint64_t generation = m_reportGeneration;
    // Just the files in changed folders are read again. files and relatives grow together, so
    // index i in one, and in the result, means the same report entry.
    std::vector<Path> files;
    std::vector<std::string> relatives;
    for (const std::string& relative : m_report->withConflictMarkers) {
        Path file = *m_reportFolder / relative;
        if (std::find(m_changedFolders.begin(), m_changedFolders.end(), file.parent_path()) == m_changedFolders.end())
            continue;
        files.push_back(std::move(file));
        relatives.push_back(relative);
    }
    // Cleared before the suspension, so that changes reported while the files are read collect
    // anew and aren't lost when the check ends.
    m_changedFolders.clear();
    auto work = [files] {
        std::vector<bool> resolved;
        for (const Path& file : files) {
            bool clean = false;
            try {
                LoadedFile loaded = TextFileLoader::load(file);
                const TextFileContent* content = loaded.content.text();
                // Content that isn't text gives a null pointer and counts as unresolved, so the
                // entry stays.
                clean = content && ConflictMarkers::markerLines(content->text).empty();
            } catch (const Error&) {
                // Gone or unreadable for now: it stays listed, and its "Resolve…" says why.
            }
            resolved.push_back(clean);
        }
        return resolved;
    };
    std::vector<bool> resolved;
    try {
        auto job = runInBackground(TaskPriority::utility, std::move(work));
        resolved = co_await std::move(job);
    } catch (const CancellationError&) {
        co_return;
    }
    // A newer report (or none) took the list's place meanwhile.
    if (!self || generation != m_reportGeneration || !m_report) co_return;
    std::vector<std::string> gone;
    for (std::size_t i = 0; i < relatives.size(); ++i) {
        if (resolved[i]) gone.push_back(relatives[i]);
    }
    // Changes that came while this check read the files get their own.
    if (!m_changedFolders.empty() && m_markerCheck) m_markerCheck->start();
    if (gone.empty()) {
        // The file watched may have been swapped for a new one: follow that one.
        watchMarkedFiles();
        co_return;
    }
    FolderMergeReport report = *m_report;
    std::erase_if(report.withConflictMarkers, [&gone](const std::string& relative) {
        return std::find(gone.begin(), gone.end(), relative) != gone.end();
    });
    setReport(std::move(report));
}

void FolderMergeSession::setIsWorking(bool working) {
    assignProperty(this, m_isWorking, working, &FolderMergeSession::isWorkingChanged);
}

void FolderMergeSession::setProgressCompleted(int completed) {
    assignProperty(this, m_progressCompleted, completed, &FolderMergeSession::progressCompletedChanged);
}

void FolderMergeSession::setProgressTotal(int total) {
    assignProperty(this, m_progressTotal, total, &FolderMergeSession::progressTotalChanged);
}

void FolderMergeSession::setErrorMessage(std::optional<std::string> message) {
    assignProperty(this, m_errorMessage, std::move(message), &FolderMergeSession::errorMessageChanged);
}

}  // namespace brindleaf
