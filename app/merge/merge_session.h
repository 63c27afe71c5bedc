#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>

#include "app/base/latest_request.h"
#include "app/base/searchable_session.h"
#include "app/files/side_file.h"
#include "app/merge/merge_result.h"
#include "app/merge/merge_session_editor.h"
#include "app/requests/window_opener.h"
#include "app/shell/session_registries.h"
#include "core/diff/conflict_resolution.h"
#include "core/text/file_snapshot.h"
#include "core/text/line_ending.h"
#include "core/text/text_encoding.h"

class QWidget;

namespace brindleaf {

class ComparisonSearch;
class WindowCloseGuard;

// One input of a merge: a file, or pasted text.
struct MergeInput {
    std::variant<std::filesystem::path, std::u16string> value;

    static MergeInput file(std::filesystem::path url) { return MergeInput{std::move(url)}; }
    static MergeInput text(std::u16string text) { return MergeInput{std::move(text)}; }
    const std::filesystem::path* url() const { return std::get_if<std::filesystem::path>(&value); }
    const std::u16string* pastedText() const { return std::get_if<std::u16string>(&value); }
    bool operator==(const MergeInput&) const = default;
};

// The texts and labels of the current conflict, for the conflict panel.
struct ConflictSections {
    std::u16string left;
    std::optional<std::u16string> base;  // absent when the block has no base section
    std::u16string right;
    std::string leftLabel;
    std::string rightLabel;
    bool operator==(const ConflictSections&) const = default;
};

// The model of one three-way merge window: the inputs, the result (its text, which the editor
// shows and edits, and the conflicts in it), the result file with its encoding and line ending,
// the current conflict, and whether the result is saved. Loads, merges and writes run in the
// background; the result is loaded, searched and saved from its own text. Main thread.
class MergeSession : public QObject, public QuitParticipant, public SearchableSession {
    Q_OBJECT

public:
    using Path = std::filesystem::path;
    // Asks a yes/no question (message, information, the action's title); true for the action.
    using Confirm = std::function<QCoro::Task<bool>(std::string message, std::string information, std::string action)>;

    static constexpr std::uint64_t kSizeLimit = 67'108'864;

    explicit MergeSession(std::unique_ptr<MergeSessionEditor> editor, QObject* parent = nullptr);
    ~MergeSession() override;

    // --- State the views read
    const std::optional<Path>& baseURL() const noexcept { return m_baseURL; }
    const std::optional<Path>& leftURL() const noexcept { return m_leftURL; }
    const std::optional<Path>& rightURL() const noexcept { return m_rightURL; }
    const std::optional<Path>& outputURL() const noexcept { return m_outputURL; }
    bool isLoaded() const noexcept { return m_isLoaded; }
    bool isLoading() const noexcept { return m_isLoading; }
    int conflictCount() const noexcept { return m_conflictCount; }
    // Lines of the result that read as conflict markers, in a block or left over from one.
    int markerLineCount() const noexcept { return m_markerLineCount; }
    // Whether anything of a conflict is left in the result: a block, or a marker line of one.
    bool hasUnresolvedMarkers() const noexcept { return m_conflictCount > 0 || m_markerLineCount > 0; }
    // The zero-based line of the first marker line, when there is one.
    std::optional<std::size_t> firstMarkerLine() const;
    // Whether every conflict block has a base section, so that "Use Base" can resolve them all.
    bool everyConflictHasBase() const;
    // Whether the result was written and what was written holds nothing of a conflict: what a
    // waiting launch (git mergetool) reports as success.
    bool isSavedWithoutConflicts() const noexcept { return m_isSavedWithoutConflicts; }
    // Whether the result was changed since it was loaded or last saved; the window's modified mark.
    bool isEdited() const noexcept { return m_isEdited; }
    std::optional<int> currentConflict() const noexcept { return m_currentConflict; }
    bool isDirty() const noexcept { return m_isDirty; }
    const std::optional<std::string>& lastSaveMessage() const noexcept { return m_lastSaveMessage; }
    int initialConflictCount() const noexcept { return m_initialConflictCount; }
    const std::string& leftLabel() const noexcept { return m_leftLabel; }
    const std::string& baseLabel() const noexcept { return m_baseLabel; }
    const std::string& rightLabel() const noexcept { return m_rightLabel; }
    const TextEncoding& encoding() const noexcept { return m_encoding; }
    LineEnding lineEnding() const noexcept { return m_lineEnding; }
    const std::optional<FileSnapshot>& outputSnapshot() const noexcept { return m_outputSnapshot; }
    bool allowsWindowClose() const noexcept { return m_allowsWindowClose; }
    bool isSaving() const noexcept { return m_isSaving; }
    MergeSessionEditor& editor() noexcept { return *m_editor; }
    // The result: its text (which the editor shows and edits), conflicts and marker lines.
    const MergeResult& result() const noexcept { return m_result; }
    // "Merge — out.txt", "Merge — left.txt + right.txt" or "Merge".
    std::string windowTitle() const;

    // --- Binding
    void setWindowOpener(WindowOpener opener) { m_windowOpener = std::move(opener); }
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }
    void setBeep(std::function<void()> beep) { m_beep = std::move(beep); }
    // Installs the close guard on the window (once per window) and shows the modified mark.
    void attach(QWidget* window);
    QWidget* window() const;

    // --- Loading. Both throw the load's failure; a load superseded by a newer one ends quietly
    // and changes nothing.
    QCoro::Task<> start(std::optional<MergeInput> base, MergeInput left, MergeInput right, std::optional<Path> output);
    QCoro::Task<> resolveConflicts(Path url);

    // --- Conflicts
    void goToConflict(int index);
    void goToPreviousConflict();
    void goToNextConflict();
    void resolveCurrent(ConflictResolution resolution);
    void resolveAll(ConflictResolution resolution);
    // "1 conflict left", "3 conflicts left", "2 conflict markers left", "All conflicts resolved",
    // "No conflicts".
    std::string conflictStatus() const;
    std::optional<ConflictSections> currentSections() const;
    bool canCompareSides() const { return m_leftURL && m_rightURL; }
    void compareLeftAndRight();
    // The undo name of a resolution: "Use Left" … "Use Base".
    static std::string actionName(ConflictResolution resolution);

    // --- Saving. True when the result was written.
    QCoro::Task<bool> save();

    // --- Quitting
    int unsavedFileCount() const override { return m_isDirty ? 1 : 0; }
    bool isRunningWork() const override { return m_isSaving; }

    // --- Find bar
    std::string searchQuery() const override;
    void setSearchQuery(std::string query) override;
    const TextSearch::Options& searchOptions() const override;
    void setSearchOptions(TextSearch::Options options) override;
    bool hasSearchMatches() const override;
    std::string searchStatus() const override;
    int searchFocusRequest() const override;
    void findNext() override;
    void findPrevious() override;
    void hideSearch() override;
    // Find and Replace… shows the replace row; it replaces in the result, each time a step to undo.
    bool isReplaceVisible() const override;
    bool canReplace() const override;
    void replaceMatch(std::string replacement) override;
    void replaceAllMatches(std::string replacement) override;
    void showSearch();
    bool isSearchVisible() const;
    // Use Selection for Find: beeps for an empty text.
    void search(std::u16string text);
    ComparisonSearch& textSearch() noexcept { return *m_search; }

signals:
    void baseURLChanged();
    void leftURLChanged();
    void rightURLChanged();
    void outputURLChanged();
    void isLoadedChanged();
    void isLoadingChanged();
    void conflictCountChanged();
    void markerLineCountChanged();
    void isSavedWithoutConflictsChanged();
    void isEditedChanged();
    void currentConflictChanged();
    void isDirtyChanged();
    void lastSaveMessageChanged();
    void initialConflictCountChanged();
    void leftLabelChanged();
    void baseLabelChanged();
    void rightLabelChanged();
    void searchChanged();

private:
    // What the background part of loading gives back.
    struct LoadedInput;
    struct LoadedMerge;

    void setLoading(bool loading);
    // Runs a load's work in the background. None when it was cancelled, the session went or a
    // newer load took over (that one reports); otherwise loading ends and a failure is thrown.
    template <class Work>
    QCoro::Task<std::optional<std::invoke_result_t<Work&>>> loadInBackground(Work work);
    void finishLoading();
    void textDidChange();
    // A change of the session's own through the editor (one undo step), reported once complete.
    bool replaceInResult(const std::vector<MergeSessionEditor::Replacement>& replacements,
                         const std::string& actionName);
    bool replaceInResult(IndexRange range, std::u16string_view text, const std::string& actionName);
    void setCurrentConflict(std::optional<int> index);
    void refreshWindowState();
    void beep() const;
    QCoro::Task<bool> ask(std::string message, std::string information, std::string action);
    QCoro::Task<std::optional<Path>> chooseOutput();
    QCoro::Task<bool> write();
    bool windowShouldClose();
    QCoro::Task<> confirmClose();

    // Made before the editor that shows it and gone after it.
    MergeResult m_result;
    std::unique_ptr<MergeSessionEditor> m_editor;
    bool m_isReplacing = false;
    std::unique_ptr<ComparisonSearch> m_search;
    std::optional<Path> m_baseURL;
    std::optional<Path> m_leftURL;
    std::optional<Path> m_rightURL;
    std::optional<Path> m_outputURL;
    bool m_isLoaded = false;
    bool m_isLoading = false;
    int m_conflictCount = 0;
    int m_markerLineCount = 0;
    bool m_isSavedWithoutConflicts = false;
    bool m_isEdited = false;
    // The text a new merge gave, until its first save: an unsaved result is not edited before a change.
    std::optional<std::u16string> m_mergedText;
    std::optional<int> m_currentConflict;
    bool m_isDirty = false;
    std::optional<std::string> m_lastSaveMessage;
    int m_initialConflictCount = 0;
    std::string m_leftLabel;
    std::string m_baseLabel;
    std::string m_rightLabel;
    std::optional<WindowOpener> m_windowOpener;
    QPointer<WindowCloseGuard> m_closeGuard;
    bool m_allowsWindowClose = false;
    std::optional<FileSnapshot> m_outputSnapshot;
    TextEncoding m_encoding = TextEncoding::utf8();
    LineEnding m_lineEnding = LineEnding::lf;
    std::optional<std::u16string> m_savedText;
    Confirm m_confirm;
    std::function<void()> m_beep;
    // A load that finds a newer one when it returns is dropped.
    LatestRequest m_loading{this};
    bool m_isSaving = false;
    SideFile m_outputFile;
};

}  // namespace brindleaf
