#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <memory>

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>

#include "app/base/latest_request.h"
#include "app/folder_session/folder_result_filters.h"
#include "app/folder_session/folder_sync.h"
#include "app/requests/window_opener.h"
#include "app/shell/folder_filter_preset.h"
#include "app/shell/folder_settings.h"
#include "app/shell/session_registries.h"
#include "app/shell/window_helpers.h"
#include "core/base/pane_side.h"
#include "core/base/uuid.h"
#include "core/diff/diff_options.h"
#include "core/folders/folder_comparison_options.h"
#include "core/folders/folder_comparison_result.h"
#include "core/folders/folder_item_operations.h"
#include "core/folders/folder_rule.h"

class QWidget;

namespace brindleaf {

class ArchiveExpansions;
struct SavedSession;

// The model of one folder comparison window: its roots, the last result and the rows its filters
// leave, the comparison options (each the default of the next window once changed) and the saved
// filter sets. Views read its state (one change signal per property; writing an equal value does
// not notify) and call its operations; the folder window's commands call them directly. Main
// thread only.
class FolderComparisonSession final : public QObject, public RegisteredFolderSession, public QuitParticipant {
    Q_OBJECT

public:
    using Path = std::filesystem::path;
    using Layout = FolderLayout;
    using Nodes = std::vector<FolderComparisonNode>;
    // A question before files change: the message and information texts, answering true when the
    // user agreed.
    using Confirmation = FolderConfirmation;

    // Reads the options and filters from the settings (writing back only the compare method) and
    // registers with the folder session registry; compares nothing.
    explicit FolderComparisonSession(QObject* parent = nullptr);
    ~FolderComparisonSession() override;

    // --- Identity and window ---
    Uuid sessionId() const override { return m_id; }
    QWidget* sessionWindow() const override { return window(); }
    // The window the session's alerts and panels are sheets on; it closes without asking.
    void attach(QWidget* window);
    QWidget* window() const;
    void setWindowOpener(WindowOpener opener) {
        m_windowOpener = std::move(opener);
        m_changedFileCandidates.reset();
    }
    const std::optional<WindowOpener>& windowOpener() const noexcept { return m_windowOpener; }
    // What a refused command sounds like; the system beep by default.
    void setBeeper(std::function<void()> beeper) { m_beeper = std::move(beeper); }
    void beep() const;

    // --- Roots and result ---
    const std::optional<Path>& leftURL() const noexcept { return m_leftURL; }
    const std::optional<Path>& rightURL() const noexcept { return m_rightURL; }
    const std::optional<Path>& url(PaneSide side) const noexcept {
        return side == PaneSide::left ? m_leftURL : m_rightURL;
    }
    // The side's root was an archive file when it was chosen. Judged once then, so an archive
    // renamed or deleted later stays read-only (its kept copy is compared again), and a folder
    // whose name ends like an archive's is a folder throughout.
    bool isArchiveSide(PaneSide side) const noexcept { return m_archiveSides[side == PaneSide::left ? 0 : 1]; }
    const std::optional<FolderComparisonResult>& result() const noexcept { return m_result; }
    // Rebuilds the moved-file maps; the rows follow at the next updateRows().
    void setResult(std::optional<FolderComparisonResult> result);
    // Puts each given root on its side (an absent one leaves its side), adds the pair to the recent
    // items when both are folders or archives, then compares.
    void setFolders(std::optional<Path> left, std::optional<Path> right);
    void setFolder(Path folder, PaneSide side);
    // The open panel for folders and archives: two chosen fill both sides, one this side.
    QCoro::Task<> chooseFolder(PaneSide side);
    // Dropped folders or archives become roots; dropped files open a file comparison. False when
    // nothing was used.
    bool handleDrop(const std::vector<Path>& items, PaneSide side);
    // The folder really compared on a side: the root, or for an archive the content of its copy
    // (absent until a comparison of this window that expanded it was accepted).
    std::optional<Path> comparedRoot(PaneSide side) const;
    // A node's location on a side (folders too), absent without an item or a compared root there.
    std::optional<Path> fileURL(const FolderComparisonNode& node, PaneSide side) const;
    // This window's accepted archive copies: archive as chosen to its expansion folder.
    const std::map<Path, Path>& extractions() const noexcept { return m_extractions; }
    // The archive copies of this window's comparisons (for tests).
    const ArchiveExpansions& archiveExpansions() const noexcept { return *m_expansions; }
    // Replaces how archives are expanded, for tests.
    void setArchiveExpander(std::function<Path(const Path& archive)> expander);
    // Each moved file's left path to its right path, and back; the first pair wins.
    const std::map<std::string, std::string>& movedTo() const noexcept { return m_movedTo; }
    const std::map<std::string, std::string>& movedFrom() const noexcept { return m_movedFrom; }
    const Nodes& rows() const noexcept { return m_rows; }
    bool isComparing() const noexcept { return m_isComparing; }
    std::int64_t itemsCompared() const noexcept { return m_itemsCompared; }
    const std::optional<std::string>& errorMessage() const noexcept { return m_errorMessage; }

    // --- Settings: the filters and options, each the default of the next window once changed ---
    const FolderSettings& settings() const noexcept { return m_settings; }

    // --- Filters ---
    const std::string& nameQuery() const noexcept { return m_nameQuery; }
    int nameFilterFocusRequest() const noexcept { return m_nameFilterFocusRequest; }
    // A size or date filter is set.
    bool hasItemFilter() const noexcept {
        return m_settings.sizeFilter != FolderSizeFilter::any || m_settings.dateFilter != FolderDateFilter::any;
    }
    void setShowFilter(FolderShowFilter filter);
    // Stores and re-filters also when the value is the current one.
    void setSizeFilter(FolderSizeFilter filter);
    void setDateFilter(FolderDateFilter filter);
    // Not stored in the settings.
    void setNameQuery(std::string query);
    void setNameFilterFocusRequest(int request);
    // Asks the window's name filter to take the focus (the Find command).
    void requestNameFilterFocus() { setNameFilterFocusRequest(m_nameFilterFocusRequest + 1); }

    // --- Options ---
    bool isEditingRules() const noexcept { return m_isEditingRules; }
    bool isApplyingFilter() const noexcept { return m_isApplyingFilter; }

    // A changed comparing option is stored, then compared with (unless a filter set is being
    // applied); the tolerance compares only under a method that uses dates.
    void setCompareMethod(FolderCompareMethod method);
    void setDateTolerance(double seconds);
    void setIgnoreLineEndings(bool ignore);
    void setFollowsSymbolicLinks(bool follows);
    void setSkipsPackages(bool skips);
    void setComparesTags(bool compares);
    void setComparesResourceForks(bool compares);
    void setExclusionRules(FolderRuleSet rules);
    void setEditingRules(bool editing);
    void setTextOptions(DiffOptions options);
    // Stored at every assignment; takes effect at the next compare(), which the caller starts.
    void setExcludedPatternsText(std::string text);
    void setLayout(Layout layout);

    // One status-bar line describing the options ("Comparing contents · Ignore Case").
    std::string comparisonDescription() const;
    // "Folder Comparison", one root's name, or "left ↔ right".
    std::string windowTitle() const;
    // The excluded names of a new window and of the reset of all filters.
    static std::string defaultExcludedText();

    // --- Saved filter sets ---
    // The stored sets, kept up to date with every window's saves and deletes.
    const std::vector<FolderFilterPreset>& filterPresets() const noexcept { return m_filterPresets; }
    // Saves the current settings under the name trimmed of spaces and tabs; nothing for a blank name.
    void saveCurrentFilter(const std::string& name);
    void deleteFilter(const std::string& name);
    // Makes the set's settings current and compares exactly once; the show filter and the name
    // query stay.
    void applyFilter(const FolderFilterPreset& preset);

    // --- Comparing ---
    // Compares the two roots again with the settings' options, cancelling a running comparison; without
    // both roots it clears the result instead.
    void compare();
    // Cancels the running comparison; the previous result and rows stay.
    void stop();
    // How often progress is copied from a running comparison.
    static constexpr std::chrono::milliseconds kProgressInterval{150};
    // Rebuilds `rows` from the result and the filters.
    void updateRows();
    // How often compare() and updateRows() ran, and comparison jobs ended (for tests).
    std::int64_t compareCount() const noexcept { return m_compareCount; }
    std::int64_t finishedComparisonCount() const noexcept { return m_finishedComparisonCount; }
    std::int64_t rowUpdateCount() const noexcept { return m_rowUpdateCount; }

    // --- Confirmations before files change (settable; alerts by default) ---
    const Confirmation& confirmMoveToTrash() const noexcept { return m_confirmMoveToTrash; }
    const Confirmation& confirmMoveToFolder() const noexcept { return m_confirmMoveToFolder; }
    void setConfirmMoveToTrash(Confirmation confirmation) { m_confirmMoveToTrash = std::move(confirmation); }
    void setConfirmMoveToFolder(Confirmation confirmation) { m_confirmMoveToFolder = std::move(confirmation); }

    // --- The folder session registry ---
    bool isAwaitingFolder() const override { return !m_leftURL || !m_rightURL; }
    // A folder handed over by the shell goes into the preferred side when empty, else the other;
    // nothing when both are set or the other side already holds it.
    void acceptFolder(const Path& folder, PaneSide preferring) override;
    // The changed file after or before `relativePath` among the shown rows: depth first, folders
    // giving way to their children, files of another kind left out while there is an opener.
    std::optional<FolderChangedFile> adjacentChangedFile(const std::string& relativePath, bool forward) const override;

    // --- Opening compared items ---
    // "Moved to …" or "Moved from …" for a moved file's one-sided rows.
    std::optional<std::string> moveDescription(const FolderComparisonNode& node) const;
    // A file comparison linked to this window, or an image or table comparison; beeps when no
    // side is a file.
    void openFiles(const FolderComparisonNode& node);
    // Shows the item on a side in the file manager; the archive file itself for an archive side.
    void reveal(const FolderComparisonNode& node, PaneSide side);

    // --- Sync ---
    // The window's sync: its sheet's phase, running job and history.
    FolderSync& sync() noexcept { return *m_sync; }
    const FolderSync& sync() const noexcept { return *m_sync; }
    // The Exclude text differs from the one the shown result was compared with.
    bool hasUnappliedExclusions() const noexcept {
        return m_result && m_resultExcludedText != m_settings.excludedPatternsText;
    }
    // Why sync and file operations are off for this pair, when a setting or the roots say so.
    std::optional<std::string> changesUnavailableReason() const;
    // Whether the real path of one root is or holds the other's.
    bool rootsNest() const;
    // Where sync runs and Move to Trash put replaced and removed items; the shared trash by default.
    void setSyncTrash(TrashFunction trash) { m_syncTrash = std::move(trash); }
    const TrashFunction& syncTrash() const noexcept { return m_syncTrash; }
    // A sync, or a copy or move into another folder, is running.
    bool isRunningWork() const override;

    // --- File operations on compared items ---
    // The shown node with that relative path, depth first.
    const FolderComparisonNode* node(const std::string& id) const;
    // Items on that side may be trashed, renamed, re-dated, tagged, moved or get a new folder.
    bool canChangeItems(PaneSide side) const;
    // Items of that side may be copied (or moved) into another folder.
    bool canTransfer(PaneSide from, bool moving) const;
    QCoro::Task<> moveToTrash(std::set<std::string> ids, PaneSide side);
    bool rename(const std::string& id, PaneSide side, const std::string& newName);
    std::optional<Path> folderForNewItem(const std::optional<std::string>& near, PaneSide side) const;
    bool createFolder(const std::string& name, const std::optional<std::string>& near, PaneSide side);
    void copyModificationDates(const std::set<std::string>& ids, TransferDirection direction);
    void copyTags(const std::set<std::string>& ids, TransferDirection direction);
    // Including contents walks the folders off the main thread.
    QCoro::Task<> setModificationDate(FolderDate date, std::set<std::string> ids, PaneSide side,
                                      bool includingContents);
    QCoro::Task<std::optional<FolderItemOperations::TransferReport>> transfer(std::set<std::string> ids, PaneSide side,
                                                                              Path destination, bool keepingFolders,
                                                                              bool moving);
    // Called on the working thread after each item of a copy or move (tests hold the work there).
    void setTransferItemHook(std::function<void(const std::string& relativePath)> hook) {
        m_transferItemHook = std::move(hook);
    }

    // --- Saved session and report ---
    // Asks for a name and stores the saved session.
    using SessionSaver = std::function<void(const SavedSession& session, QWidget* window)>;
    void setSessionSaver(SessionSaver saver) { m_sessionSaver = std::move(saver); }
    bool canSaveSession() const noexcept { return m_leftURL && m_rightURL; }
    // Both roots with the current filter as a saved session; beeps without both roots.
    void saveSession();
    // The report page of the shown rows; absent without a result.
    std::optional<std::string> reportHTML() const;
    // Saves the report page where the user says; beeps without a result.
    void exportReport();

    // The tree filters, over the clock's `now` for the date filter.
    static Nodes filteredRows(const Nodes& nodes, FolderShowFilter show, FolderSizeFilter size, FolderDateFilter date,
                              const std::string& nameQuery, std::chrono::system_clock::time_point now);

signals:
    void leftURLChanged();
    void rightURLChanged();
    void resultChanged();
    void rowsChanged();
    void isComparingChanged();
    void itemsComparedChanged();
    void errorMessageChanged();
    // Any field of `settings()`.
    void settingsChanged();
    void nameQueryChanged();
    void nameFilterFocusRequestChanged();
    void isEditingRulesChanged();
    void filterPresetsChanged();

private:
    struct ChangedFileCandidate {
        std::string relativePath;
        std::optional<Path> left;
        std::optional<Path> right;
    };

    void setRoot(PaneSide side, Path root);
    // The file lies in one of the compared folders (links resolved or not).
    bool holdsFile(const Path& file) const;
    void setIsComparing(bool comparing);
    void setItemsCompared(std::int64_t count);
    void setErrorMessage(std::optional<std::string> message);
    // The chosen items that exist on a side, outermost only, by relative path.
    std::vector<const FolderComparisonNode*> chosenItems(const std::set<std::string>& ids, PaneSide side) const;
    // The chosen items a change on a side acts on; none, with a beep, when that side can't be
    // changed or none of them is there.
    std::vector<const FolderComparisonNode*> changeableItems(const std::set<std::string>& ids, PaneSide side) const;
    // Each item's relative path and its location on a side.
    std::vector<std::pair<std::string, Path>> locations(const std::vector<const FolderComparisonNode*>& items,
                                                        PaneSide side) const;
    void copyFromPairs(const std::set<std::string>& ids, TransferDirection direction, bool tags);
    QCoro::Task<> runComparison(LatestRequest::Ticket ticket, Path left, Path right, FolderComparisonOptions options,
                                std::array<bool, 2> archives, std::map<Path, Path> extractions);
    // The candidates of adjacentChangedFile, made once per rows.
    const std::vector<ChangedFileCandidate>& changedFileCandidates() const;
    // Stores a field of the settings, notifying when it changed; true then.
    template <class T, class U>
    bool assignSetting(T FolderSettings::*field, U&& value);
    // Compares after a changed comparing option, unless a filter set is being applied.
    void compareAfterOptionChange();
    void reloadFilterPresets();

    Uuid m_id = Uuid::random();
    std::optional<Path> m_leftURL;
    std::optional<Path> m_rightURL;
    std::optional<FolderComparisonResult> m_result;
    std::map<std::string, std::string> m_movedTo;
    std::map<std::string, std::string> m_movedFrom;
    Nodes m_rows;
    bool m_isComparing = false;
    std::int64_t m_itemsCompared = 0;
    std::optional<std::string> m_errorMessage;
    FolderSettings m_settings;
    std::string m_nameQuery;
    int m_nameFilterFocusRequest = 0;
    bool m_isEditingRules = false;
    bool m_isApplyingFilter = false;
    // The Exclude text of the running comparison, and of the one whose result is shown.
    std::optional<std::string> m_comparingExcludedText;
    std::string m_resultExcludedText;
    std::vector<FolderFilterPreset> m_filterPresets;
    Confirmation m_confirmMoveToTrash;
    Confirmation m_confirmMoveToFolder;
    std::optional<WindowOpener> m_windowOpener;
    QPointer<WindowCloseGuard> m_windowGuard;  // owned by the window
    std::function<void()> m_beeper;
    std::int64_t m_compareCount = 0;
    std::int64_t m_rowUpdateCount = 0;
    std::int64_t m_finishedComparisonCount = 0;
    // The running comparison.
    LatestRequest m_comparing{this};
    std::map<Path, Path> m_extractions;
    std::array<bool, 2> m_archiveSides{false, false};
    std::shared_ptr<ArchiveExpansions> m_expansions;
    SessionSaver m_sessionSaver;
    mutable std::optional<std::vector<ChangedFileCandidate>> m_changedFileCandidates;
    int m_runningTransfers = 0;
    std::function<void(const std::string& relativePath)> m_transferItemHook;
    TrashFunction m_syncTrash;
    // Last, so that it goes first: the sync reads the session until then.
    std::unique_ptr<FolderSync> m_sync;
};

}  // namespace brindleaf
