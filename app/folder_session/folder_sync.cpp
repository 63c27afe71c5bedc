#include "app/folder_session/folder_sync.h"

#include <memory>

#include <QPointer>
#include <QTimer>

#include "app/base/assign_property.h"
#include "app/base/run_in_background.h"
#include "app/folder_session/folder_comparison_session.h"
#include "app/folder_session/sync_history_queue.h"
#include "app/shell/alerts.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_delegate.h"
#include "core/base/error.h"
#include "core/base/paths.h"
#include "core/base/xdg.h"
#include "core/sync/sync_planner.h"
#include "core/sync/sync_progress.h"

namespace brindleaf {

namespace {

using Path = std::filesystem::path;

std::string counted(std::int64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

const FolderComparisonNode* findNode(const std::vector<FolderComparisonNode>& nodes, const std::string& relativePath) {
    for (const FolderComparisonNode& node : nodes) {
        if (node.relativePath == relativePath) return &node;
        if (node.children && relativePath.starts_with(node.relativePath + "/"))
            return findNode(*node.children, relativePath);
    }
    return nullptr;
}

std::int64_t listedInside(const FolderComparisonNode& node, PaneSide side) {
    std::int64_t count = 0;
    if (!node.children) return 0;
    for (const FolderComparisonNode& child : *node.children) {
        if (child.item(side)) count += 1 + listedInside(child, side);
    }
    return count;
}

std::int64_t entriesOnDisk(const Path& folder) {
    std::int64_t count = 0;
    std::error_code error;
    // Links are counted, never followed: the trash takes the link, not what it points to.
    for (auto it = std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        ++count;
    }
    return count;
}

// For each folder the plan moves to the Trash, the entries inside it that the comparison left out
// (excluded by the rules): the Trash takes them with the folder, unseen in the result.
std::map<std::string, std::int64_t> excludedInsideTrashedFolders(const SyncPlan& plan,
                                                                 const FolderComparisonResult& result) {
    std::map<std::string, std::int64_t> excluded;
    for (const SyncOperation& operation : plan.operations) {
        if (operation.action != SyncOperation::Action::moveToTrash) continue;
        if (!operation.expectedTarget || !operation.expectedTarget->isFolder()) continue;
        const FolderComparisonNode* node = findNode(result.nodes, operation.relativePath);
        if (!node) continue;
        const Path& root = operation.target == PaneSide::left ? result.left : result.right;
        const std::int64_t left =
            entriesOnDisk(root / operation.path(operation.target)) - listedInside(*node, operation.target);
        if (left > 0) excluded[operation.id()] = left;
    }
    return excluded;
}

SyncHistoryStore standardHistoryStore() {
    // Test runs never touch the user's histories.
    if (AppDefaults::isRunningTests()) {
        return SyncHistoryStore(std::filesystem::temp_directory_path() / "brindleaf-test-sync-history");
    }
    return SyncHistoryStore::standard();
}

}  // namespace

FolderSync::FolderSync(FolderComparisonSession& session, FolderConfirmation confirmation)
    : m_session(session),
      m_confirmation(std::move(confirmation)),
      m_logDirectory(xdg::logsFolder()),
      m_historyStore(standardHistoryStore()) {}

FolderSync::~FolderSync() = default;

void FolderSync::setPhase(std::optional<Phase> phase) {
    assignProperty(this, m_phase, std::move(phase), &FolderSync::phaseChanged);
}

void FolderSync::setCompleted(int completed) {
    assignProperty(this, m_completed, completed, &FolderSync::completedChanged);
}

void FolderSync::setCurrentPath(std::string path) {
    assignProperty(this, m_currentPath, std::move(path), &FolderSync::currentPathChanged);
}

void FolderSync::setHasHistory(bool has) {
    assignProperty(this, m_hasHistory, has, &FolderSync::hasHistoryChanged);
}

bool FolderSync::canPrepare() const {
    const FolderComparisonSession& session = m_session;
    if (!session.result() || session.isComparing() || m_isPreparing || m_phase) return false;
    // A sync would plan from a result that still shows what the typed exclusions now leave out.
    if (session.hasUnappliedExclusions()) return false;
    if (session.isArchiveSide(PaneSide::left) || session.isArchiveSide(PaneSide::right)) return false;
    return !session.settings().followsSymbolicLinks && !session.rootsNest();
}

void FolderSync::comparisonAccepted(const FolderComparisonResult& result) {
    setHasHistory(m_historyStore.hasHistory(result.left, result.right));
    // The comparison after a sync records its history, for the pair that was synced only.
    if (m_recordsHistoryFor == std::make_pair(result.left, result.right)) {
        m_recordsHistoryFor.reset();
        recordHistory(result);
    }
}

QCoro::Task<> FolderSync::prepare(SyncMode mode) {
    if (!canPrepare()) {
        m_session.beep();
        co_return;
    }
    QPointer<FolderSync> self(this);
    // One copy, lent to the work: a newer comparison may replace the session's result meanwhile,
    // and a large result copied once more for the work held the window and doubled the memory.
    const auto result = std::make_shared<const FolderComparisonResult>(*m_session.result());
    const SyncHistoryStore store = m_historyStore;
    assignProperty(this, m_isPreparing, true, &FolderSync::isPreparingChanged);
    // Loading a large history and planning a large result take a while: off the main thread.
    auto work = m_preparing.run<std::exception>(
        TaskPriority::userInitiated,
        [result, store, mode] {
            SyncPlan plan = SyncPlanner::plan(*result, mode, store.load(result->left, result->right));
            std::map<std::string, std::int64_t> excluded = excludedInsideTrashedFolders(plan, *result);
            return std::make_pair(std::move(plan), std::move(excluded));
        },
        {});
    RequestOutcome<std::pair<SyncPlan, std::map<std::string, std::int64_t>>> prepared = co_await std::move(work);
    if (prepared.isDropped()) co_return;
    // A failure reaches the caller as it is.
    if (prepared.failure()) std::rethrow_exception(prepared.failure());
    auto& [plan, excluded] = *prepared;
    assignProperty(self.data(), self->m_isPreparing, false, &FolderSync::isPreparingChanged);
    Phase preview{.kind = Phase::Kind::preview,
                  .plan = std::move(plan),
                  .left = result->left,
                  .right = result->right,
                  .excludedInside = std::move(excluded)};
    for (const SyncOperation& operation : preview.plan.operations) preview.selected.insert(operation.id());
    self->setPhase(std::move(preview));
}

// A tick changes the choice in place: copying and comparing a whole plan of tens of thousands of
// steps for each one would make every click wait.
void FolderSync::setOperation(const std::string& id, bool included) {
    if (!m_phase || m_phase->kind != Phase::Kind::preview) return;
    std::set<std::string>& selected = m_phase->selected;
    const bool changed = included ? selected.insert(id).second : selected.erase(id) > 0;
    if (changed) emit phaseChanged();
}

void FolderSync::setAllOperations(bool included) {
    if (!m_phase || m_phase->kind != Phase::Kind::preview) return;
    std::set<std::string> selected;
    if (included) {
        for (const SyncOperation& operation : m_phase->plan.operations) selected.insert(operation.id());
    }
    if (selected == m_phase->selected) return;
    m_phase->selected = std::move(selected);
    emit phaseChanged();
}

QCoro::Task<> FolderSync::start() {
    // One question at a time: a second start while the first asks does nothing.
    if (m_isAskingToSync || !m_phase || m_phase->kind != Phase::Kind::preview) co_return;
    const Phase preview = *m_phase;
    const std::optional<Path>& leftURL = m_session.leftURL();
    const std::optional<Path>& rightURL = m_session.rightURL();
    if (preview.selected.empty() || !leftURL || !rightURL) co_return;
    // The plan runs on the roots it was made for, never on roots chosen since.
    if (*leftURL != preview.left || *rightURL != preview.right) {
        m_session.beep();
        co_return;
    }
    int chosen = 0;
    int replaced = 0;
    int trashed = 0;
    for (const SyncOperation& operation : preview.plan.operations) {
        if (!preview.selected.contains(operation.id())) continue;
        ++chosen;
        if (operation.action == SyncOperation::Action::replace) ++replaced;
        if (operation.action == SyncOperation::Action::moveToTrash) ++trashed;
    }
    QPointer<FolderSync> self(this);
    if (replaced + trashed > 0) {
        std::vector<std::string> parts;
        if (replaced > 0) parts.push_back("replace " + counted(replaced, "file", "files"));
        if (trashed > 0) {
            // What the rules hid goes with its folder: the count says so before anything is lost.
            const std::int64_t hidden = preview.excludedInsideChosen();
            parts.push_back("move " + counted(trashed, "item", "items") + " to the Trash" +
                            (hidden > 0 ? ", with " + counted(hidden, "excluded item", "excluded items") + " inside " +
                                              (trashed == 1 ? "it" : "them")
                                        : std::string()));
        }
        std::string message = "This sync will " + parts[0] + (parts.size() > 1 ? " and " + parts[1] : "") + ".";
        m_isAskingToSync = true;
        const bool agreed = co_await m_confirmation(
            std::move(message),
            "Replaced and removed items are moved to the Trash, so you can restore them from there.");
        if (!self) co_return;
        self->m_isAskingToSync = false;
        // Only while the sheet still shows that preview, on the same roots.
        if (!agreed || self->m_phase != preview || self->m_session.leftURL() != preview.left ||
            self->m_session.rightURL() != preview.right) {
            co_return;
        }
    }
    SyncExecutor executor(paths::standardized(preview.left), paths::standardized(preview.right),
                          self->m_session.syncTrash());
    self->setCompleted(0);
    self->setCurrentPath({});
    Phase running{.kind = Phase::Kind::running,
                  .plan = preview.plan,
                  .left = preview.left,
                  .right = preview.right,
                  .selected = {},
                  .total = chosen};
    self->setPhase(running);
    self->m_stop = std::stop_source();
    (void)self->run(std::move(running), preview.selected, std::move(executor));
}

QCoro::Task<> FolderSync::run(Phase running, std::set<std::string> selected, SyncExecutor executor) {
    QPointer<FolderSync> self(this);
    auto progress = std::make_shared<SyncProgress>(running.total);
    const Path logFolder = m_logDirectory;
    std::stop_source stopper = m_stop;

    QTimer poll;
    const auto copyProgress = [self, progress] {
        if (!self) return;
        self->setCompleted(progress->completed());
        self->setCurrentPath(progress->currentPath());
    };
    QObject::connect(&poll, &QTimer::timeout, copyProgress);
    // Quitting stops the run after its current step, as Stop does: the application ends once the
    // run has returned, and no step of it is left half done.
    QObject::connect(&AppDelegate::shared(), &AppDelegate::willTerminate, &poll,
                     [stopper]() mutable { stopper.request_stop(); });
    copyProgress();
    poll.start(kProgressInterval);

    const SyncPlan plan = running.plan;
    // The log is written beside the run, so that a run stopped by quitting leaves one too.
    auto work = runInBackground(
        TaskPriority::userInitiated, stopper.get_token(), [plan, selected, executor, progress, logFolder] {
            std::pair<SyncReport, std::optional<Path>> ran{executor.run(plan, selected, progress.get()), std::nullopt};
            try {
                ran.second = ran.first.writeLog(logFolder);
            } catch (const std::exception&) {
                // The run is over all the same; the sheet shows no log.
            }
            return ran;
        });
    std::pair<SyncReport, std::optional<Path>> ran = co_await std::move(work);
    poll.stop();
    if (!self) co_return;
    self->setCompleted(progress->completed());
    self->setPhase(Phase{.kind = Phase::Kind::finished,
                         .plan = std::move(running.plan),
                         .left = running.left,
                         .right = running.right,
                         .selected = {},
                         .total = running.total,
                         .report = std::move(ran.first),
                         .logURL = std::move(ran.second)});
    self->m_recordsHistoryFor = std::make_pair(running.left, running.right);
    self->m_session.compare();
}

void FolderSync::stop() {
    m_stop.request_stop();
}

void FolderSync::close() {
    if (m_phase && m_phase->kind == Phase::Kind::running) return;
    setPhase(std::nullopt);
}

void FolderSync::recordHistory(const FolderComparisonResult& result) {
    QPointer<FolderSync> self(this);
    const SyncHistoryStore store = m_historyStore;
    SyncHistoryQueue::Ticket ticket = SyncHistoryQueue::shared().enqueue(store.file(result.left, result.right));
    ++m_pendingHistoryWork;
    const std::int64_t generation = ++m_historyGeneration;
    // Copied once and lent to the work (the coroutine outlives this call, and the session's result
    // may be replaced meanwhile).
    [](QPointer<FolderSync> self, SyncHistoryStore store, std::shared_ptr<const FolderComparisonResult> result,
       SyncHistoryQueue::Ticket ticket, std::int64_t generation) -> QCoro::Task<> {
        const Path left = result->left;
        const Path right = result->right;
        auto work = runInBackground(TaskPriority::background, [store, result, ticket] {
            SyncHistoryQueue::Turn turn(ticket);
            try {
                store.save(SyncHistory::recording(*result, store.load(result->left, result->right),
                                                  std::chrono::system_clock::now()));
            } catch (const std::exception&) {
                // Read back below: a history that was not saved does not show as kept.
            }
            return store.hasHistory(result->left, result->right);
        });
        result.reset();
        const bool kept = co_await std::move(work);
        if (!self) co_return;
        --self->m_pendingHistoryWork;
        // Only while the window still shows that pair and asked for nothing since.
        const std::optional<FolderComparisonResult>& shown = self->m_session.result();
        if (generation == self->m_historyGeneration && shown && shown->left == left && shown->right == right) {
            self->setHasHistory(kept);
        }
    }(self, store, std::make_shared<const FolderComparisonResult>(result), std::move(ticket), generation);
}

QCoro::Task<> FolderSync::forgetHistory() {
    if (!m_session.result()) co_return;
    QPointer<FolderSync> self(this);
    const SyncHistoryStore store = m_historyStore;
    const Path left = m_session.result()->left;
    const Path right = m_session.result()->right;
    SyncHistoryQueue::Ticket ticket = SyncHistoryQueue::shared().enqueue(store.file(left, right));
    ++m_pendingHistoryWork;
    const std::int64_t generation = ++m_historyGeneration;
    std::optional<Error> failure;
    auto work = runInBackground(TaskPriority::userInitiated, [store, left, right, ticket]() -> std::optional<Error> {
        SyncHistoryQueue::Turn turn(ticket);
        try {
            store.forget(left, right);
        } catch (const Error& error) {
            return error;
        } catch (const std::exception& error) {
            return Error(error.what());
        }
        return std::nullopt;
    });
    failure = co_await std::move(work);
    if (!self) co_return;
    --self->m_pendingHistoryWork;
    if (failure) {
        Alerts::shared().showError(*failure, self->m_session.window());
        co_return;
    }
    const std::optional<FolderComparisonResult>& shown = self->m_session.result();
    if (generation == self->m_historyGeneration && shown && shown->left == left && shown->right == right) {
        self->setHasHistory(store.hasHistory(left, right));
    }
}

}  // namespace brindleaf
