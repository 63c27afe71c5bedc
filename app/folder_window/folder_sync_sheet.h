#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include <QDialog>
#include <QPointer>

#include "app/folder_session/folder_sync.h"
#include "app/folder_window/sync_step_model.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QTreeView;

namespace brindleaf {

class EmptyStateView;
class ShortenedTextLabel;

// The review of a planned sync: the mode, its steps with their ticks, the items left alone, and
// Cancel or Sync.
class SyncPreview : public QWidget {
    Q_OBJECT

public:
    explicit SyncPreview(FolderSync& sync, QWidget* parent = nullptr);

    // A new plan, or the same plan with another choice.
    void showPlan(const FolderSync::Phase& preview);
    void setSelected(const std::set<std::string>& selected);

    SyncStepModel* model() const noexcept { return m_model; }
    QTreeView* steps() const noexcept { return m_steps; }
    QPushButton* syncButton() const noexcept { return m_sync; }
    QToolButton* conflictsToggle() const noexcept { return m_conflictsToggle; }
    QScrollArea* conflictList() const noexcept { return m_conflictList; }

    // "2 to copy · 1 folder to create · 3 to move to the Trash · 1.2 MB", or "Nothing selected";
    // "1 to move to the Trash with 54 excluded items inside" when chosen folders hold entries the
    // comparison excluded.
    static std::string summary(const SyncStepModel::Tally& tally, std::int64_t excludedInside = 0);
    // "Sync", "Sync 1 Item", "Sync 12 Items".
    static std::string syncButtonTitle(int chosen);
    // What Update Both Sides goes by: the last sync's date, or that there is none.
    static std::string historyExplanation(const std::optional<FolderDate>& lastSync);
    // "1 item is left alone", "3 items are left alone".
    static std::string conflictsTitle(int count);

private:
    void refreshChoice();
    void fillConflicts();

    QPointer<FolderSync> m_folderSync;
    std::vector<SyncConflict> m_conflictItems;
    QLabel* m_title = nullptr;
    QLabel* m_explanation = nullptr;
    QLabel* m_history = nullptr;
    EmptyStateView* m_nothing = nullptr;
    QWidget* m_stepArea = nullptr;
    QLabel* m_summary = nullptr;
    QTreeView* m_steps = nullptr;
    SyncStepModel* m_model = nullptr;
    QWidget* m_conflicts = nullptr;
    QToolButton* m_conflictsToggle = nullptr;
    QScrollArea* m_conflictList = nullptr;
    bool m_conflictsFilled = false;
    QWidget* m_trashNote = nullptr;
    QPushButton* m_sync = nullptr;
};

// A sync under way: its progress, the item in progress and Stop.
class SyncRunning : public QWidget {
    Q_OBJECT

public:
    explicit SyncRunning(FolderSync& sync, QWidget* parent = nullptr);

    void showTotal(int total);
    // From the sync's progress, which it copies a few times a second.
    void refreshProgress();

private:
    QPointer<FolderSync> m_folderSync;
    int m_total = 0;
    QProgressBar* m_progress = nullptr;
    QLabel* m_count = nullptr;
    ShortenedTextLabel* m_path = nullptr;
};

// The report of a sync: what was done, the steps that were not, the log and Done.
class SyncFinished : public QWidget {
    Q_OBJECT

public:
    explicit SyncFinished(FolderSync& sync, QWidget* parent = nullptr);

    void showReport(const SyncReport& report, const std::optional<std::filesystem::path>& logURL);
    QPushButton* doneButton() const noexcept { return m_done; }

    // "14 done, 1 failed, 2 left alone".
    static std::string summary(const SyncReport& report);
    // "Done", "Skipped: …", "Failed: …", "Not run (sync stopped)".
    static std::string describe(const SyncOutcome::Result& result);

private:
    QPointer<FolderSync> m_folderSync;
    std::optional<std::filesystem::path> m_logURL;
    QLabel* m_symbol = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_summary = nullptr;
    QTreeView* m_problems = nullptr;
    QWidget* m_space = nullptr;
    QPushButton* m_showLog = nullptr;
    QPushButton* m_done = nullptr;
};

// Carries one sync of a folder window from review to report, always showing the phase of the
// window's sync: the preview, the running sync or the finished one. It changes the phase only
// through the sync's operations, closes once the sync ends the phase, and cannot be dismissed while
// a sync runs. Window-modal over the folder window.
class FolderSyncSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 720;
    static constexpr int kMinimumHeight = 460;

    explicit FolderSyncSheet(FolderSync& sync, QWidget* parent = nullptr);

    SyncPreview* preview() const noexcept { return m_preview; }
    SyncRunning* running() const noexcept { return m_running; }
    SyncFinished* finishedView() const noexcept { return m_finished; }
    // The page shown now.
    QWidget* currentPage() const;

    // Escape and closing end the preview or the report, never a run; quitting closes it all the
    // same (the run is stopped then).
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();

    QPointer<FolderSync> m_folderSync;
    QStackedWidget* m_pages = nullptr;
    SyncPreview* m_preview = nullptr;
    SyncRunning* m_running = nullptr;
    SyncFinished* m_finished = nullptr;
    std::optional<FolderSync::Phase::Kind> m_shown;
    bool m_quitting = false;
};

}  // namespace brindleaf
