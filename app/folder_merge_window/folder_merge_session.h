#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>

#include "app/requests/window_opener.h"
#include "app/shell/session_registries.h"
#include "core/folder_merge/folder_merge_model.h"

class QFileSystemWatcher;
class QTimer;
class QWidget;

namespace brindleaf {

class SyncProgress;

// The model of one folder merge window: four chosen folders, the plan of the last analysis, the
// user's picks for its conflicts, and the report of the last write. Analysis and writing run in
// the background; failures only become `errorMessage`. Main thread.
class FolderMergeSession : public QObject, public QuitParticipant {
    Q_OBJECT

public:
    using Path = std::filesystem::path;
    using Resolutions = std::map<std::string, FolderMergeResolution>;
    using Analysis = std::function<FolderMergePlan(const Path& base, const Path& left, const Path& right)>;

    enum class Slot { base, left, right, output };
    static constexpr std::array<Slot, 4> allSlots = {Slot::base, Slot::left, Slot::right, Slot::output};

    static std::string_view rawValue(Slot slot) noexcept;
    static std::optional<Slot> slotFromRawValue(std::string_view raw) noexcept;
    // "Base (original)", "Left (yours)", "Right (theirs)", "Result (new or empty folder)".
    static std::string_view title(Slot slot) noexcept;
    static bool isInput(Slot slot) noexcept { return slot != Slot::output; }

    // The text `errorMessage` receives for a failure: the description and the suggestion, joined
    // by a space.
    static std::string message(const std::exception& error);

    explicit FolderMergeSession(QObject* parent = nullptr);
    ~FolderMergeSession() override;

    const std::map<Slot, Path>& urls() const noexcept { return m_urls; }
    std::optional<Path> url(Slot slot) const;
    const std::optional<FolderMergePlan>& plan() const noexcept { return m_plan; }
    const std::optional<FolderMergeReport>& report() const noexcept { return m_report; }
    bool isWorking() const noexcept { return m_isWorking; }
    int progressCompleted() const noexcept { return m_progressCompleted; }
    int progressTotal() const noexcept { return m_progressTotal; }
    const std::optional<std::string>& errorMessage() const noexcept { return m_errorMessage; }
    const Resolutions& resolutions() const noexcept { return m_resolutions; }
    bool showsUnchanged() const noexcept { return m_showsUnchanged; }

    // The window's conflict rows store every pick, also one equal to the default.
    void setResolution(const std::string& relativePath, FolderMergeResolution resolution);
    void setShowsUnchanged(bool shows);
    void setWindowOpener(std::optional<WindowOpener> opener) { m_windowOpener = std::move(opener); }
    // The window whose panels `choose` shows as sheets.
    void setWindow(QWidget* window) { m_window = window; }
    // Replaces the core's analysis (tests hold it back to order events).
    void setAnalysis(Analysis analysis) { m_analysis = std::move(analysis); }

    bool canAnalyze() const;
    bool canWrite() const;

    // Chooses or clears a slot's folder; an input slot drops the plan, the report and the picks,
    // also when it is given the folder it already holds.
    void set(std::optional<Path> url, Slot slot);
    // The pick shown for an item: useLeft for what is no conflict, else the stored pick while the
    // conflict's kind still offers it, else the kind's default.
    FolderMergeResolution resolution(const FolderMergeItem& item) const;

    // Both start a job and return at once; each does nothing without its inputs.
    void analyze();
    void write();
    // Asks the running job to stop ("Stop"): a write stops before its next item.
    void cancelTask();

    void resolveInMergeWindow(const std::string& relativePath) const;
    void revealOutput() const;
    // Shows the slot's panel and stores what the user chose; a cancelled panel changes nothing.
    QCoro::Task<> choose(Slot slot);

    int unsavedFileCount() const override { return 0; }
    // Quitting mid-write leaves a half-written result folder; an analysis loses nothing.
    bool isRunningWork() const override { return m_isWorking && m_progressTotal > 0; }

signals:
    void urlsChanged();
    void planChanged();
    void reportChanged();
    void isWorkingChanged();
    void progressCompletedChanged();
    void progressTotalChanged();
    void errorMessageChanged();
    void resolutionsChanged();
    void showsUnchangedChanged();

private:
    void setPlan(std::optional<FolderMergePlan> plan);
    void setReport(std::optional<FolderMergeReport> report);
    void setIsWorking(bool working);
    void setProgressCompleted(int completed);
    void setProgressTotal(int total);
    void setErrorMessage(std::optional<std::string> message);
    // The picks the write applies: only those the current kind of each conflict offers.
    Resolutions validResolutions() const;
    // The report's files with conflict markers are followed on disk: one that holds none any more
    // (resolved in a merge window, or in any editor) leaves the list.
    void watchMarkedFiles();
    void markedFolderChanged(const QString& path);
    QCoro::Task<> checkMarkedFiles();
    QCoro::Task<> runAnalysis(std::shared_ptr<std::stop_source> task, Path base, Path left, Path right);
    QCoro::Task<> runWrite(std::shared_ptr<std::stop_source> task, std::shared_ptr<SyncProgress> progress,
                           FolderMergePlan plan, Resolutions resolutions, Path output);

    std::map<Slot, Path> m_urls;
    std::optional<FolderMergePlan> m_plan;
    std::optional<FolderMergeReport> m_report;
    bool m_isWorking = false;
    int m_progressCompleted = 0;
    int m_progressTotal = 0;
    std::optional<std::string> m_errorMessage;
    Resolutions m_resolutions;
    bool m_showsUnchanged = false;
    std::optional<WindowOpener> m_windowOpener;
    QWidget* m_window = nullptr;
    Analysis m_analysis;
    // The folder the report's paths are in, as it was written.
    std::optional<Path> m_reportFolder;
    std::uint64_t m_reportGeneration = 0;
    QPointer<QFileSystemWatcher> m_markerWatcher;
    QPointer<QTimer> m_markerCheck;
    // Folders of marked files changed since the last check.
    std::vector<Path> m_changedFolders;

    // The running job's stop request; replaced, not stopped, by the next job.
    std::shared_ptr<std::stop_source> m_task;
    // Counts changes of the input slots, so an analysis of folders since replaced is dropped.
    std::uint64_t m_inputGeneration = 0;
};

}  // namespace brindleaf
