#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>

#include "app/base/latest_request.h"
#include "app/base/trash.h"
#include "app/requests/window_opener.h"
#include "app/shell/session_registries.h"
#include "app/shell/window_helpers.h"
#include "core/patches/patch.h"
#include "core/patches/patch_planner.h"

class QWidget;

namespace brindleaf {

// The model of one patch window: the patch file, the folder its paths start from, how many leading
// folders are dropped, the direction, and one plan per file of the patch. Views read its state (one
// change signal per property; writing an equal value does not notify) and call its operations.
// Reading, planning and applying run in the background. Main thread only.
class PatchSession final : public QObject, public QuitParticipant {
    Q_OBJECT

public:
    using Path = std::filesystem::path;
    // How the files are planned; the core planner unless a test holds it back.
    using Planner = std::function<std::vector<PatchFilePlan>(const Patch& patch, const Path& base, std::int64_t strip,
                                                             bool reverse)>;

    // The status line while no folder was found for the patch's files.
    static constexpr const char* kNoFolderFound =
        "No folder holding the patch's files was found. Choose the folder its paths start from.";

    // The largest patch file read.
    static constexpr std::uint64_t kSizeLimit = 67'108'864;

    explicit PatchSession(QObject* parent = nullptr);
    ~PatchSession() override;

    // --- Window, opener and what the apply step uses
    void attach(QWidget* window);
    QWidget* window() const;
    void setWindowOpener(WindowOpener opener) { m_windowOpener = std::move(opener); }
    void setBeeper(std::function<void()> beeper) { m_beeper = std::move(beeper); }
    void beep() const;
    // How a deleted file, or the old name of a renamed one, is removed: the desktop's trash.
    void setTrash(Trash::Function trash) { m_trash = std::move(trash); }
    void setPlanner(Planner planner) { m_planner = std::move(planner); }
    // How the plans are carried out; the core executor unless a test replaces it.
    using Executor =
        std::function<PatchExecutor::Report(const std::vector<PatchFilePlan>& plans, const Trash::Function& trash)>;
    void setExecutor(Executor executor) { m_executor = std::move(executor); }

    // --- State
    const std::optional<Path>& patchURL() const noexcept { return m_patchURL; }
    const Patch* patch() const noexcept { return m_patch.get(); }
    const std::optional<Path>& base() const noexcept { return m_base; }
    const std::vector<PatchFilePlan>& plans() const noexcept { return m_plans; }
    const std::optional<std::string>& errorMessage() const noexcept { return m_errorMessage; }
    bool isWorking() const noexcept { return m_isWorking; }
    const std::optional<std::string>& resultMessage() const noexcept { return m_resultMessage; }
    // The last apply left a file unchanged (or failed as a whole).
    bool resultHasFailures() const noexcept { return m_resultHasFailures; }
    int stripLevel() const noexcept { return m_stripLevel; }
    bool isReversed() const noexcept { return m_isReversed; }
    // A change of either checks the files again.
    void setStripLevel(int level);
    void setReversed(bool reversed);

    // The plans that applying would change: those made for the current patch, folder, strip level
    // and direction whose status can apply.
    std::vector<PatchFilePlan> applicable() const;
    // Whether the apply button may be pressed: something applies, nothing runs and no opening's
    // error is shown.
    bool canApply() const;
    // One line for the status bar.
    std::string summary() const;
    // "fix.patch", or "Patch" before one was opened; the subtitle is the folder's path.
    std::string windowTitle() const;
    std::string windowSubtitle() const;

    // --- Operations
    // Reads and parses the patch, settles its folder (the given one, else the likely one) and plans.
    QCoro::Task<> open(Path patchFile, std::optional<Path> base = std::nullopt);
    // The folder the patch's paths most likely start from: the patch's own folder, or the top of the
    // Git working copy holding it when that holds as many of the patch's existing files or more.
    // None when neither holds any: then the user chooses.
    static QCoro::Task<std::optional<Path>> likelyBase(std::shared_ptr<const Patch> patch, Path near);
    // The same, blocking: background work.
    static std::optional<Path> guessBase(const Patch& patch, const Path& near);
    // Makes `folder` the base, detects the strip level there and plans.
    QCoro::Task<> setBase(Path folder);
    // Checks every file of the patch again.
    QCoro::Task<> plan();
    void choosePatch();
    void chooseFolder();
    // Whether a plan has a result to show beside its file.
    static bool canPreview(const PatchFilePlan& plan);
    // Opens the file beside what the patch makes of it; beeps for a plan without a patched text.
    void preview(const PatchFilePlan& plan);
    QCoro::Task<> confirmAndApply();
    // Applies the applicable plans without asking, reports and plans again.
    QCoro::Task<> apply();
    void revealInFinder(const PatchFilePlan& plan);

    // --- Quitting
    bool isRunningWork() const override { return m_applyRuns > 0; }

    // --- The texts, from values
    static std::string summary(bool hasPatch, const std::vector<PatchFilePlan>& plans,
                               const std::optional<std::string>& planningFailure);
    struct Confirmation {
        std::string message;
        std::string information;
        std::vector<std::string> buttons;
        std::optional<int> destructiveIndex;
        bool operator==(const Confirmation&) const = default;
    };
    static Confirmation confirmation(const std::vector<PatchFilePlan>& plans, const std::optional<Path>& base,
                                     bool reversed);
    static std::string resultText(const PatchExecutor::Report& report, bool reversed);

signals:
    void patchURLChanged();
    void patchChanged();
    void baseChanged();
    void plansChanged();
    void errorMessageChanged();
    void isWorkingChanged();
    void resultMessageChanged();
    void stripLevelChanged();
    void isReversedChanged();
    void planningFailureChanged();

private:
    // What a planning run was made for; plans of another key are shown but never applied.
    struct PlanKey {
        std::uint64_t patchGeneration = 0;
        Path base;
        int strip = 0;
        bool reverse = false;
        bool operator==(const PlanKey&) const = default;
    };
    std::optional<PlanKey> currentKey() const;
    bool plansAreCurrent() const;
    QCoro::Task<> apply(std::vector<PatchFilePlan> plans, std::uint64_t planRun);
    void setPlans(std::vector<PatchFilePlan> plans);
    void setErrorMessage(std::optional<std::string> message);
    void setResult(std::optional<std::string> message, bool hasFailures);
    void updateWorking();

    std::optional<Path> m_patchURL;
    std::shared_ptr<const Patch> m_patch;
    std::optional<Path> m_base;
    std::vector<PatchFilePlan> m_plans;
    std::optional<std::string> m_errorMessage;
    bool m_isWorking = false;
    std::optional<std::string> m_resultMessage;
    bool m_resultHasFailures = false;
    int m_stripLevel = 1;
    bool m_isReversed = false;
    std::optional<std::string> m_planningFailure;
    // The last opening found no folder holding the patch's files.
    bool m_noFolderFound = false;

    // Every published patch takes the next number; an opening, planning or detection applies its
    // result only while it is the newest of its kind.
    std::uint64_t m_patchGeneration = 0;
    LatestRequest m_opening{this};
    LatestRequest m_planning{this};
    // The base folder's strip level, found again for every folder chosen.
    LatestRequest m_stripDetection{this};
    bool m_newestPlanRunning = false;
    std::optional<PlanKey> m_plansKey;
    int m_applyRuns = 0;

    QPointer<WindowCloseGuard> m_windowGuard;  // owned by the window
    std::optional<WindowOpener> m_windowOpener;
    std::function<void()> m_beeper;
    Trash::Function m_trash;
    Planner m_planner;
    Executor m_executor;
};

}  // namespace brindleaf
