#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>

#include <qcoro/qcorotask.h>
#include <QObject>

#include "app/base/latest_request.h"
#include "core/folders/folder_comparison_result.h"
#include "core/sync/sync_executor.h"
#include "core/sync/sync_history.h"
#include "core/sync/sync_model.h"
#include "core/sync/sync_report.h"

namespace brindleaf {

class FolderComparisonSession;

// A question before files change: the message and information texts, answering true when the
// user agreed.
using FolderConfirmation = std::function<QCoro::Task<bool>(std::string message, std::string information)>;

// The sync of one folder comparison window: the sheet's phase from preview to report, the running
// job and its progress, and the pair's sync history. Its session owns it and tells it of new roots
// and results; the window's sync sheet and commands read its state (one change signal per
// property) and call its operations. Main thread only.
class FolderSync final : public QObject {
    Q_OBJECT

public:
    using Path = std::filesystem::path;

    // The state of the sync sheet.
    struct Phase {
        enum class Kind { preview, running, finished };
        Kind kind = Kind::preview;
        SyncPlan plan{};
        // The roots the plan was made for, as compared.
        Path left{};
        Path right{};
        // preview: the identifiers of the operations that will run.
        std::set<std::string> selected{};
        // running: the number of chosen operations.
        int total = 0;
        // finished: the report, and the log written (absent when writing it failed).
        std::optional<SyncReport> report{};
        std::optional<Path> logURL{};
        // Folders moved to the Trash by an operation (its identifier) with entries the comparison
        // excluded: how many go with them.
        std::map<std::string, std::int64_t> excludedInside{};
        bool operator==(const Phase&) const = default;
        // The excluded entries inside the chosen folders to trash.
        std::int64_t excludedInsideChosen() const {
            std::int64_t count = 0;
            for (const auto& [id, inside] : excludedInside) {
                if (selected.contains(id)) count += inside;
            }
            return count;
        }
    };

    // Asks before replacing or trashing through `confirmation`.
    FolderSync(FolderComparisonSession& session, FolderConfirmation confirmation);
    ~FolderSync() override;

    // A result, no comparison or preparation running, no sync sheet, no archive side, links not
    // followed, and neither root inside the other.
    bool canPrepare() const;
    const std::optional<Phase>& phase() const noexcept { return m_phase; }
    int completed() const noexcept { return m_completed; }
    const std::string& currentPath() const noexcept { return m_currentPath; }
    bool isPreparing() const noexcept { return m_isPreparing; }
    // A sync runs: the only work that holds the sync sheet open.
    bool isRunning() const noexcept { return m_phase && m_phase->kind == Phase::Kind::running; }
    static constexpr std::chrono::milliseconds kProgressInterval{100};

    // Loads the pair's history and plans off the main thread, then shows the preview with every
    // operation chosen; beeps when a sync cannot be prepared now.
    QCoro::Task<> prepare(SyncMode mode);
    void setOperation(const std::string& id, bool included);
    void setAllOperations(bool included);
    // Asks before replacing or trashing, then runs the chosen operations; returns once the run
    // has started or was refused or declined.
    QCoro::Task<> start();
    // Stops a running sync after its current operation.
    void stop();
    // Ends the sheet unless a sync runs.
    void close();

    // --- History ---
    bool hasHistory() const noexcept { return m_hasHistory; }
    // Deletes the pair's stored history once records under way are written; a failure is shown.
    QCoro::Task<> forgetHistory();
    // Where sync histories are kept; `SyncHistoryStore::standard()` (a temporary one under tests).
    const SyncHistoryStore& historyStore() const noexcept { return m_historyStore; }
    void setHistoryStore(SyncHistoryStore store) { m_historyStore = std::move(store); }
    // History records and forgets not yet done (for tests).
    int pendingHistoryWork() const noexcept { return m_pendingHistoryWork; }

    // Where sync logs are written; `xdg::logsFolder()` by default.
    void setLogDirectory(Path folder) { m_logDirectory = std::move(folder); }
    const Path& logDirectory() const noexcept { return m_logDirectory; }
    const FolderConfirmation& confirmation() const noexcept { return m_confirmation; }
    void setConfirmation(FolderConfirmation confirmation) { m_confirmation = std::move(confirmation); }

    // --- From the session ---
    // A side's root changes: a comparison of another pair records no history.
    void rootChanged() { m_recordsHistoryFor.reset(); }
    // A comparison of the session was accepted: shows whether the pair has a history, and records
    // it when this is the comparison after a sync of the same pair.
    void comparisonAccepted(const FolderComparisonResult& result);

signals:
    void phaseChanged();
    void completedChanged();
    void currentPathChanged();
    void isPreparingChanged();
    void hasHistoryChanged();

private:
    void setPhase(std::optional<Phase> phase);
    void setCompleted(int completed);
    void setCurrentPath(std::string path);
    void setHasHistory(bool has);
    QCoro::Task<> run(Phase running, std::set<std::string> selected, SyncExecutor executor);
    void recordHistory(const FolderComparisonResult& result);

    FolderComparisonSession& m_session;
    FolderConfirmation m_confirmation;
    std::optional<Phase> m_phase;
    int m_completed = 0;
    std::string m_currentPath;
    bool m_isPreparing = false;
    LatestRequest m_preparing{this};
    bool m_isAskingToSync = false;
    std::stop_source m_stop;
    Path m_logDirectory;
    bool m_hasHistory = false;
    SyncHistoryStore m_historyStore;
    // After a sync, the next result of the synced pair records the history.
    std::optional<std::pair<Path, Path>> m_recordsHistoryFor;
    int m_pendingHistoryWork = 0;
    // The latest record or forget: only its read-back shows, whichever finishes first.
    std::int64_t m_historyGeneration = 0;
};

}  // namespace brindleaf
