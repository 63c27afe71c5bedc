#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUndoStack>

#include "app/base/latest_request.h"
#include "app/base/searchable_session.h"
#include "app/comparison/comparison_relations.h"
#include "app/comparison/comparison_structure.h"
#include "app/comparison/session_editor.h"
#include "app/comparison/structure_state.h"
#include "app/comparison/syntax_language_choice.h"
#include "app/requests/comparison_request.h"
#include "app/requests/window_opener.h"
#include "app/shell/file_panels.h"
#include "app/shell/saved_sessions.h"
#include "app/shell/session_registries.h"
#include "app/text/comparison_search.h"
#include "app/text/pane_document.h"
#include "app/text/pane_edit_step.h"
#include "app/text/pane_text.h"
#include "core/base/pane_side.h"
#include "core/base/uuid.h"
#include "core/diff/diff_options.h"
#include "core/diff/line_diff_result.h"
#include "core/diff/moved_lines.h"
#include "core/diff/sync_point.h"
#include "core/media/document_text.h"
#include "core/text/file_snapshot.h"
#include "core/text/line_ending.h"
#include "core/text/shared_text.h"
#include "core/text/text_encoding.h"
#include "core/text/text_file_loader.h"

class QWidget;

namespace brindleaf {

class FileWatcher;
class SideFile;
struct TextComparison;
class WindowCloseGuard;

// The model of one text comparison window: two sides, the comparison of their texts, the view
// settings and the window state. Views read its state (one change signal per property; writing
// an equal value does not notify) and call its operations. Main thread only; file reading and
// comparing run in the background, and a result of superseded work is dropped.
class ComparisonSession final : public QObject,
                                public RegisteredComparisonSession,
                                public SearchableSession,
                                private SessionEditor::Delegate {
    Q_OBJECT

public:
    using Path = std::filesystem::path;

    // A caret position, both counted from 1; the column in UTF-16 units.
    struct CursorPosition {
        std::int64_t line = 1;
        std::int64_t column = 1;
        bool operator==(const CursorPosition&) const = default;
        bool operator<(const CursorPosition& other) const noexcept {
            return line != other.line ? line < other.line : column < other.column;
        }
    };

    // One hit of the find bar.
    using SearchMatch = brindleaf::SearchMatch;

    // The outcome when a side is not text.
    enum class BinaryComparison { identical, different, binaryVersusText };

    // What is known of a side's file on disk that the side does not show.
    enum class DiskChange { modified, missing };

    // One side: a file, typed or pasted text, a Git revision, an extracted document or nothing.
    struct Pane {
        std::optional<Path> url{};
        bool isUntitled = false;
        std::optional<FileSnapshot> snapshot{};
        TextEncoding encoding = TextEncoding::utf8();
        LineEnding lineEnding = LineEnding::lf;
        bool hasMixedLineEndings = false;
        // The text last loaded or saved, sharing its storage with what the side shows until an edit.
        SharedText savedText{};
        std::optional<std::int64_t> binaryByteCount{};
        // A binary revision's bytes, kept because no file on disk holds them to compare.
        std::shared_ptr<const std::string> revisionBytes{};
        bool isDirty = false;
        // Reading the file, or building the document that shows it; the side takes no edits or saves.
        bool isLoading = false;
        // The file a load is reading for the side; what the side holds stays as it was until then.
        std::optional<Path> loadingUrl{};
        std::optional<CursorPosition> cursor{};
        std::optional<Path> revisionOf{};
        std::optional<std::string> revision{};  // "" is the staged version
        bool isMissingAtRevision = false;
        std::optional<DocumentText::Kind> documentKind{};
        bool isLockedByUser = false;
        std::optional<StringEncoding> chosenEncoding{};
        // The file changed or vanished on disk and was not reloaded.
        std::optional<DiskChange> diskChange{};

        bool isLoaded() const noexcept { return url || isUntitled || revision; }
        // The name in titles, headers, alerts and reports.
        std::string displayName() const;
        // A full commit hash shortened to its first 8 digits, also before "^" or "~N" (a parent or
        // ancestor, as the file history asks for); any other revision whole.
        static std::string shownRevision(const std::string& revision);
    };

    // Saves a text the user exports: a save panel with the suggested name, then an atomic write.
    using TextExporter = std::function<void(const std::string& text, const std::string& suggestedName,
                                            const std::string& fileType, QWidget* window)>;
    // Asks for a name and stores the saved session.
    using SessionSaver = std::function<void(const SavedSession& session, QWidget* window)>;

    // Pasted text, like a file, is compared up to this size (its UTF-8 bytes).
    static constexpr std::uint64_t kPastedTextLimit = TextFileLoader::defaultSizeLimit;
    // Texts without a file are sniffed for JSON only below this length.
    static constexpr std::size_t kJsonSniffLimit = 2'000'000;
    static constexpr std::int64_t kComparisonWorkLimit = 150'000'000;
    static constexpr std::chrono::milliseconds kEditDelay{180};
    static constexpr std::chrono::milliseconds kSearchEditDelay{250};

    // Without an editor (`editor` null) the session runs alone: nothing shows its texts, and it
    // takes the focus it asks for at once.
    explicit ComparisonSession(std::unique_ptr<SessionEditor> editor = nullptr, QObject* parent = nullptr);
    ~ComparisonSession() override;

    // The editor showing the texts, or null.
    SessionEditor* editor() noexcept { return m_editor.get(); }

    // --- Texts ---
    // Each side's text, owned here: loads set it, comparing, searching, saving and exporting read
    // it, and the editor shows and edits it (every edit reaches the session as its `changed`).
    const PaneText& text(PaneSide side) const noexcept { return *m_texts[index(side)]; }
    PaneText& text(PaneSide side) noexcept { return *m_texts[index(side)]; }
    // What the side's text stands for: a text, nothing, or a file that is not text.
    PaneDocument::Kind textKind(PaneSide side) const noexcept { return m_textKinds[index(side)]; }
    // The side takes no edits from the user (the session's own, such as a reload, still may).
    bool isReadOnly(PaneSide side) const noexcept { return m_readOnly[index(side)]; }
    // The window's undo stack: typing and the session's named steps on both texts.
    QUndoStack& undoStack() noexcept { return m_undoStack; }

    // --- State ---
    const Pane& left() const noexcept { return m_panes[0]; }
    const Pane& right() const noexcept { return m_panes[1]; }
    const Pane& pane(PaneSide side) const { return m_panes[index(side)]; }
    const std::optional<LineDiffResult>& diff() const noexcept { return m_diff; }
    bool textsAreIdentical() const noexcept { return m_textsAreIdentical; }
    std::optional<std::int64_t> currentDifference() const noexcept { return m_currentDifference; }
    bool isComparing() const noexcept { return m_isComparing; }
    bool isDiffCurrent() const noexcept { return m_isDiffCurrent; }
    std::optional<BinaryComparison> binaryComparison() const noexcept { return m_binaryComparison; }
    // Why the last comparison of two binary files could not be made.
    const std::optional<std::string>& binaryComparisonFailure() const noexcept { return m_binaryComparisonFailure; }
    const std::vector<MovedBlock>& movedBlocks() const noexcept { return m_movedBlocks; }
    const std::vector<SyncPoint>& syncPoints() const noexcept { return m_syncPoints; }
    bool detectsMovedLines() const noexcept { return m_detectsMovedLines; }
    PaneSide focusedSide() const noexcept { return m_focusedSide; }
    const std::optional<std::string>& lastSaveMessage() const noexcept { return m_lastSaveMessage; }
    const DiffOptions& options() const noexcept { return m_options; }
    bool isSyntaxHighlightingEnabled() const noexcept { return m_isSyntaxHighlightingEnabled; }
    bool syncsHorizontalScrolling() const noexcept { return m_syncsHorizontalScrolling; }
    bool showsWhitespace() const noexcept { return m_showsWhitespace; }
    bool showsOnlyDifferences() const noexcept { return m_showsOnlyDifferences; }
    std::int64_t contextLines() const noexcept { return m_contextLines; }
    bool isGoToLineVisible() const noexcept { return m_isGoToLineVisible; }
    bool wrapsLines() const noexcept { return m_wrapsLines; }
    const SyntaxLanguageChoice& syntaxLanguageOverride() const noexcept { return m_syntaxLanguageOverride; }
    bool isIgnoreRulesVisible() const noexcept { return m_isIgnoreRulesVisible; }
    std::int64_t textGeneration() const noexcept { return m_textGeneration; }
    bool allowsWindowClose() const noexcept { return m_allowsWindowClose; }

    // Settings (ComparisonSettings) and view state; each writes its setting and tells the editor as it should.
    void setOptions(DiffOptions options);
    void setDetectsMovedLines(bool detects);
    void setSyntaxHighlightingEnabled(bool enabled);
    void setSyncsHorizontalScrolling(bool syncs);
    void setShowsWhitespace(bool shows);
    void setShowsOnlyDifferences(bool shows);
    void setContextLines(std::int64_t lines);
    void setWrapsLines(bool wraps);
    void setSyntaxLanguageOverride(SyntaxLanguageChoice choice);
    void setCurrentDifference(std::optional<std::int64_t> index);
    void setGoToLineVisible(bool visible);
    void setIgnoreRulesVisible(bool visible);
    void setWindowOpener(WindowOpener opener) { m_windowOpener = std::move(opener); }
    void setTextExporter(TextExporter exporter) { m_textExporter = std::move(exporter); }
    void setSessionSaver(SessionSaver saver) { m_sessionSaver = std::move(saver); }
    // What a refused command sounds like; the system beep by default.
    void setBeeper(std::function<void()> beeper) { m_beeper = std::move(beeper); }
    // Sounds the beeper; the window's views refuse through it too.
    void beep() const;

    // Both sides loaded and neither binary.
    bool bothTextsLoaded() const;
    // No side holds or is loading anything.
    bool isEmpty() const;
    // The effective language of a side, or none.
    const SyntaxLanguage* language(PaneSide side) const;
    std::string syntaxLanguageName() const;
    // "ReloadChangedFiles", read afresh.
    bool reloadsChangedFiles() const;

    // --- Window ---
    void attach(QWidget* window);
    QWidget* window() const;
    // The close guard's question: false while the close alert decides, or while a save runs (the
    // window then closes, or asks, once the save ended).
    bool windowShouldClose();
    QCoro::Task<> handle(ComparisonRequest request);
    QCoro::Task<> startTextComparison();
    // An empty editable text on one side (asks before discarding edits there).
    QCoro::Task<> startUntitledText(PaneSide side);
    QCoro::Task<> open(std::vector<Path> urls, PaneSide startingAt);
    std::string windowTitle() const;

    // --- Loading ---
    QCoro::Task<> load(Path url, PaneSide side, std::optional<StringEncoding> encoding = std::nullopt);
    // Pastes `text` (absent: the clipboard holds no text) into a side.
    QCoro::Task<> pasteText(PaneSide side);
    QCoro::Task<> pasteText(std::optional<std::u16string> text, PaneSide side);
    // Files or folders dropped on a side; true when the drop was used.
    bool handleDrop(const std::vector<Path>& urls, PaneSide side);
    // An open panel for one side; two chosen files fill both sides.
    void chooseFile(PaneSide side);
    bool canReopen(PaneSide side) const;
    QCoro::Task<> reopen(PaneSide side, StringEncoding encoding);
    QCoro::Task<> revertToSaved(PaneSide side);
    void revertFocusedPane();
    void clear(PaneSide side);
    QCoro::Task<bool> confirmDiscardingChanges(PaneSide side, std::string reason);

    // --- The find bar ---
    // Both panes' search: its query, options, hits and steps, with their own change signals. The
    // session restarts it after edits and new comparisons.
    ComparisonSearch& search() noexcept { return m_search; }
    const ComparisonSearch& search() const noexcept { return m_search; }
    // Replacing acts on the focused side, which must take edits and hold a hit; else it beeps.
    // Replaces the current hit when it lies on that side, then selects the side's next hit;
    // without such a hit, selects the side's first hit after the caret (replacing nothing).
    void replaceMatch(std::string replacement) override;
    // Every hit of the query on the focused side, as one undoable edit.
    void replaceAllMatches(std::string replacement) override;
    bool canReplace() const override { return replaceTarget().has_value(); }

    // --- Comparing ---
    // Compares after `delay` (at once without one); cancels the comparison in flight.
    void scheduleComparison(std::optional<std::chrono::milliseconds> delay = std::nullopt);

    // --- Status texts and exports ---
    std::string summaryText() const;
    std::optional<std::string> optionsSummary() const;
    std::optional<std::string> differencePositionText() const;
    std::optional<std::string> cursorText() const;
    // The exact unified diff of the two texts, written in the background ("" when they agree).
    QCoro::Task<std::string> patchText();
    std::optional<std::string> reportHTML() const;
    QCoro::Task<> exportPatch();
    QCoro::Task<> copyPatch();
    void exportReport();
    bool canSaveSession() const;
    void saveSession();

    bool isPaneDirty(PaneSide side) const override { return m_panes[index(side)].isDirty; }
    bool isSavingAnyPane() const override { return isSaving(PaneSide::left) || isSaving(PaneSide::right); }

    // --- Navigating, copying, aligning, swapping and locking (comparison_session_navigation.cpp) ---
    // Selects a difference; with `reveal` also announces it. An index out of range is ignored.
    // (Also the difference picked in the gutter or the overview bar.)
    void selectDifference(std::int64_t index, bool reveal) override;
    bool canGoToPreviousDifference() const;
    void goToPreviousDifference();
    bool canGoToNextDifference() const;
    void goToNextDifference();
    bool canCopy(TransferDirection direction) const;
    void copyDifference(std::int64_t index, TransferDirection direction) override;
    void copyAll(TransferDirection direction);
    // The alignment the two cursors would make, and the align command's title.
    std::optional<SyncPoint> cursorSyncPoint() const;
    std::string alignLinesTitle() const;
    void alignCursorLines();
    void removeAlignmentAtCursor();
    void removeAllAlignments();
    void setSyncPoints(std::vector<SyncPoint> points);
    bool canSwapSides() const;
    // Exchanges the two sides whole, edits, files, watchers and alignments included.
    void swapSides();
    bool canToggleLock(PaneSide side) const;
    // Locks a side against edits, copies into it and Save, or unlocks it.
    void toggleLock(PaneSide side);
    bool canGoToLine() const;
    // Moves the caret of the focused side (else the other side with text) to a 1-based line.
    void goToLine(std::int64_t line);
    std::int64_t focusedLineCount() const;

    // --- Related comparisons (comparison_session_related.cpp) ---
    // The folder comparison the window was opened from and its next and previous files, Git HEAD,
    // the file history and the byte comparison, with their own change signal; the session links it
    // and tells it of swaps.
    ComparisonRelations& relations() noexcept { return m_relations; }
    const ComparisonRelations& relations() const noexcept { return m_relations; }

    // --- Structure view and formatting (comparison_session_structure.cpp) ---
    using ViewMode = brindleaf::ViewMode;
    using StructureState = brindleaf::StructureState;
    // The view mode and the structure view's result, marked row and filter, with their own change
    // signals; compared again here whenever the texts change.
    ComparisonStructure& structure() noexcept { return m_structure; }
    const ComparisonStructure& structure() const noexcept { return m_structure; }
    std::optional<StructuredFormat> structuredFormat(PaneSide side) const;
    // Whether Format JSON and Format XML apply; the toolbar and the menu ask on every refresh.
    // Whether a text looks like JSON needs it parsed whole: that is done off the main thread, once
    // when a side gets a new text and again after a pause in edits that may change the answer, and
    // `looksLikeJSONChanged` follows a changed answer. Meanwhile the last answer stands, except that
    // a text that no longer opens like JSON answers no at once, and a new text no until parsed.
    bool isJSONComparison() const;
    bool isXMLComparison() const;
    // How many JSON sniffs were started (for tests).
    std::int64_t formatSniffCount() const noexcept { return m_formatSniffCount; }
    // Whether a side's JSON sniff is due or running.
    bool isSniffingJSON() const;
    // Replaces the whole-text JSON test (for tests that watch or hold the sniffs).
    void setJSONSniffer(std::function<bool(std::u16string_view)> sniffer) { m_jsonSniffer = std::move(sniffer); }
    // Pretty-print both sides in place as one undo step; false when a side does not parse.
    bool formatJSON(bool sortKeys);
    bool formatXML();

    // --- Saving (comparison_session_saving.cpp) ---
    // What the save panel asks and answers: the chosen file, or none when cancelled.
    using SavePanelRequest = brindleaf::SavePanelRequest;
    using SaveLocationChooser = std::function<std::optional<Path>(const SavePanelRequest& request, QWidget* window)>;
    void setSaveLocationChooser(SaveLocationChooser chooser) { m_saveLocationChooser = std::move(chooser); }
    // The side can be saved in place.
    bool canSave(PaneSide side) const;
    // Why a side that shows a file cannot be written back to it (a copy taken from an archive).
    std::optional<std::string> saveRefusal(PaneSide side) const;
    // True when the text is on disk; false when nothing was written (failures are shown).
    QCoro::Task<bool> save(PaneSide side);
    QCoro::Task<bool> saveAs(PaneSide side);
    // Every dirty side, left first; false at the first side not saved.
    QCoro::Task<bool> saveAll();
    void saveFocusedPane();
    void saveFocusedPaneAs();
    void saveAllPanes();
    bool isSaving(PaneSide side) const noexcept;

    // --- Changes on disk (comparison_session_disk.cpp) ---
    QCoro::Task<> fileDidChangeOnDisk(Path url, PaneSide side);
    QCoro::Task<> reloadFromDisk(PaneSide side);
    QCoro::Task<> confirmReloadFromDisk(PaneSide side);
    // The side's watcher, when it has one.
    const FileWatcher* fileWatcher(PaneSide side) const noexcept;

signals:
    void leftChanged();
    void rightChanged();
    void diffChanged();
    void textsAreIdenticalChanged();
    void currentDifferenceChanged();
    void isComparingChanged();
    void isDiffCurrentChanged();
    void binaryComparisonChanged();
    void movedBlocksChanged();
    void syncPointsChanged();
    void detectsMovedLinesChanged();
    void focusedSideChanged();
    void lastSaveMessageChanged();
    void optionsChanged();
    void syntaxHighlightingEnabledChanged();
    void syncsHorizontalScrollingChanged();
    void showsWhitespaceChanged();
    void showsOnlyDifferencesChanged();
    void contextLinesChanged();
    void goToLineVisibleChanged();
    void wrapsLinesChanged();
    void syntaxLanguageOverrideChanged();
    void ignoreRulesVisibleChanged();
    // A comparison result was applied (counted by tests and announced by the window).
    void comparisonApplied();
    void looksLikeJSONChanged();

private:
    struct ComparisonSnapshot;

    static std::size_t index(PaneSide side) noexcept { return side == PaneSide::left ? 0 : 1; }
    Pane& mutablePane(PaneSide side) { return m_panes[index(side)]; }
    void storePane(PaneSide side, Pane pane);
    // Changes a pane in place and notifies, as storePane does, without copying its texts.
    template <class Change>
    void updatePane(PaneSide side, Change&& change) {
        change(m_panes[index(side)]);
        notifyPaneChanged(side);
    }
    void notifyPaneChanged(PaneSide side);
    // `file`: the file a load reads for the side, if any.
    void setPaneLoading(PaneSide side, bool loading, std::optional<Path> file = std::nullopt);
    // Shows a failed job's error on the window.
    void showFailure(const std::exception& failure);

    // Every edit of a side's text, once, after it: dirtiness, comparing, searching, and the
    // hand-made alignments moved or dropped.
    void textDidChange(PaneSide side, const PaneText::Change& change);
    // A named undoable step on a side that takes edits (`overridingLock`: also a locked one, as
    // a reload does); false when nothing changed or the side takes no edits.
    bool replaceText(PaneSide side, std::u16string_view text, const std::string& actionName,
                     bool overridingLock = false);
    bool replaceText(PaneSide side, std::vector<PaneEditStep::Replacement> replacements, const std::string& actionName,
                     bool overridingLock = false);
    bool takesEdits(PaneSide side, bool overridingLock) const;
    // Asks the editor to focus a side.
    void focusEditor(PaneSide side);
    // The side's text is laid out and takes edits (always without an editor).
    bool isDocumentReady(PaneSide side) const;
    void setReadOnly(bool readOnly, PaneSide side);
    // The difference whose lines on `side` hold `line`; none while the texts were edited since.
    std::optional<std::int64_t> differenceIndex(std::int64_t line, PaneSide side) const;

    // SearchableSession: the shared find bar reads the search through the session, which also
    // decides whether replacing applies.
    std::string searchQuery() const override;
    void setSearchQuery(std::string query) override;
    const TextSearch::Options& searchOptions() const noexcept override { return m_search.searchOptions(); }
    void setSearchOptions(TextSearch::Options options) override { m_search.setSearchOptions(options); }
    bool hasSearchMatches() const noexcept override { return !m_search.searchMatches().empty(); }
    int searchFocusRequest() const noexcept override { return m_search.searchFocusRequest(); }
    std::string searchStatus() const override { return m_search.searchStatus(); }
    void findNext() override { m_search.findNext(); }
    void findPrevious() override { m_search.findPrevious(); }
    void hideSearch() override { m_search.hideSearch(); }
    bool isReplaceVisible() const noexcept override { return m_search.isReplaceVisible(); }

    // SessionEditor::Delegate
    void editorDidFocus(PaneSide side) override;
    void editorDidMoveCursor(std::int64_t line, std::int64_t column, PaneSide side, bool byUser) override;
    // Files dropped on a side's text: their paths, names' bytes kept, as `handleDrop` takes them.
    bool handleDrop(const QList<QUrl>& files, PaneSide side) override;
    void editorDocumentDidBecomeReady(PaneSide side) override;

    void updateSyntaxLanguages();
    bool untitledTextLooksLikeJSON(PaneSide side) const;
    void refreshWindowState();
    void closeWindow();
    QCoro::Task<> confirmClose();
    // A close asked for during a save, decided once no save runs; dropped when a save fails.
    void closeAfterSaving(bool saved);
    QCoro::Task<> openRevision(Path file, std::optional<std::string> path, std::string revision, PaneSide side);
    QCoro::Task<> showPatchPreview(PatchPreview preview);
    ComparisonRelations::Host relationsHost();
    // Asks before edits on each side are discarded, left first; false at the first side kept.
    QCoro::Task<bool> confirmDiscardingBothSides(std::string reason);
    // Loads a folder comparison's pair side by side; false when a newer request took the sides.
    QCoro::Task<bool> openFolderPair(std::array<std::optional<Path>, 2> urls);

    std::uint64_t beginReplacement(PaneSide side);
    bool isCurrentLoad(PaneSide side, std::uint64_t generation) const;
    QCoro::Task<> loadDocument(Path url, PaneSide side);
    void apply(LoadedFile file, PaneSide side, std::optional<StringEncoding> chosenEncoding);
    // After the editor was handed a side's document: the side stays loading while it is built.
    void followDocumentBuilding(PaneSide side);
    void setUntitledText(std::u16string text, PaneSide side, LineEnding lineEnding);
    void finishReplacement(PaneSide side, bool addsRecentItem);
    void addRecentItem();

    void clearEditorComparison();
    void startComparison(ComparisonSnapshot snapshot, LatestRequest::Ticket ticket);
    QCoro::Task<> runComparison(ComparisonSnapshot snapshot, LatestRequest::Ticket ticket);
    QCoro::Task<> compareBinaryFiles(LatestRequest::Ticket ticket);
    void applyComparison(TextComparison output);
    ComparisonSearchHost searchHost();
    ComparisonStructure::Host structureHost();

    bool differsOnlyInFormat() const;
    std::string formatDifferences() const;
    QCoro::Task<std::optional<std::string>> patchOrAlert();

    // Saving and changes on disk.
    QCoro::Task<bool> write(PaneSide side, Path target, TextEncoding encoding, std::optional<FileSnapshot> expecting);
    void watchFile(PaneSide side);
    // A file inside the folder that archives are expanded into: a copy that is deleted later.
    static bool isArchiveCopy(const Path& path);
    void setDiskChange(PaneSide side, std::optional<DiskChange> change);
    void setLastSaveMessage(const std::string& message);
    std::optional<SyncPoint> alignmentAtCursor() const;
    bool formatBothSides(const std::string& format, const std::string& actionName,
                         const Formatting::Transform& transform);
    struct FormatSniff {
        std::int64_t generation = -1;
        bool matches = false;
    };
    bool matchesFormatRule(const SyntaxLanguage& language, const std::function<bool(PaneSide)>& textPasses) const;
    struct JsonSniff;
    PaneSide sideOf(const JsonSniff& sniff) const;
    // Gives the side a new text and tells the editor; its JSON answer is no until the new text is
    // sniffed.
    void setSideText(const PaneDocument& document, PaneSide side);
    // The same without a new sniff: the text's answer comes with it (a swap).
    void showSideText(const PaneDocument& document, PaneSide side);
    // After an edit: a sniff after a pause, or no at once when the text cannot be JSON.
    void textMayNoLongerBeJSON(PaneSide side);
    void startJSONSniff(JsonSniff& sniff);
    QCoro::Task<> runJSONSniff(JsonSniff& sniff, std::uint64_t version, SharedText text);
    void setLooksLikeJSON(JsonSniff& sniff, bool looksLikeJSON);
    bool isEditableTarget(PaneSide side) const;
    // The focused side's caret as an offset into its text; none at the very start.
    std::optional<std::size_t> caretOffset() const;
    // The side replacing acts on, when it can take the edit.
    std::optional<PaneSide> replaceTarget() const;
    // Each side's file: its load ticket, watcher, save in flight and shown reload failure. A swap
    // exchanges them with their panes; they never move in memory, as work in flight points at them.
    std::array<std::unique_ptr<SideFile>, 2> m_files;
    // The load ticket each side's document was handed to the editor under: a document that becomes
    // ready after a newer load began ends no loading.
    std::array<std::uint64_t, 2> m_documentTickets{};
    SaveLocationChooser m_saveLocationChooser;

    // Before the editor, which shows them and ends first.
    std::array<PaneText*, 2> m_texts{};
    std::array<PaneDocument::Kind, 2> m_textKinds{PaneDocument::Kind::empty, PaneDocument::Kind::empty};
    std::array<bool, 2> m_readOnly{};
    // The languages the editor was told to colour the sides in.
    std::array<const SyntaxLanguage*, 2> m_shownLanguages{};
    QUndoStack m_undoStack;
    // A named step of the session is being made: the carets it moves are not the user's.
    bool m_isEditingText = false;
    std::unique_ptr<SessionEditor> m_editor;
    std::array<Pane, 2> m_panes{};
    // After the editor, which it reads and highlights, so that it ends first.
    ComparisonSearch m_search{searchHost()};
    ComparisonStructure m_structure{structureHost()};
    ComparisonRelations m_relations{relationsHost()};
    std::optional<LineDiffResult> m_diff;
    bool m_textsAreIdentical = false;
    std::optional<std::int64_t> m_currentDifference;
    bool m_isComparing = false;
    // While stepping to another file pair loads its sides one by one, the half-loaded pair is not
    // remembered as a recent comparison.
    bool m_holdsRecentItem = false;
    bool m_isDiffCurrent = false;
    std::optional<BinaryComparison> m_binaryComparison;
    std::optional<std::string> m_binaryComparisonFailure;
    std::vector<MovedBlock> m_movedBlocks;
    std::vector<SyncPoint> m_syncPoints;
    bool m_detectsMovedLines = true;
    PaneSide m_focusedSide = PaneSide::left;
    std::optional<std::string> m_lastSaveMessage;
    DiffOptions m_options;
    bool m_isSyntaxHighlightingEnabled = true;
    bool m_syncsHorizontalScrolling = true;
    bool m_showsWhitespace = false;
    bool m_showsOnlyDifferences = false;
    std::int64_t m_contextLines = 3;
    bool m_isGoToLineVisible = false;
    bool m_wrapsLines = false;
    SyntaxLanguageChoice m_syntaxLanguageOverride = SyntaxLanguageChoice::automatic();
    bool m_isIgnoreRulesVisible = false;
    std::function<void()> m_beeper;

    std::optional<WindowOpener> m_windowOpener;
    QPointer<WindowCloseGuard> m_closeGuard;  // owned by the window
    std::int64_t m_textGeneration = 0;
    bool m_allowsWindowClose = false;
    bool m_closesAfterSaving = false;
    TextExporter m_textExporter;
    SessionSaver m_sessionSaver;

    // The comparison in flight (also while it waits out its delay) and the patch being written.
    LatestRequest m_comparing{this};
    LatestRequest m_patching{this};
    // Whether each side's editor text looks like JSON. A record follows its text when the sides
    // are swapped, and a sniff in flight finds it there.
    struct JsonSniff {
        // Counts the changes of the text; a sniff of an older text is dropped.
        std::uint64_t version = 0;
        bool looksLikeJSON = false;
        // The text changed since the answer and may be JSON.
        bool isDue = false;
        bool isRunning = false;
        // Waits out a pause in edits.
        QTimer delay;
    };
    std::array<std::unique_ptr<JsonSniff>, 2> m_jsonSniffs;
    std::function<bool(std::u16string_view)> m_jsonSniffer;
    std::int64_t m_formatSniffCount = 0;
    // Whether the loaded texts look like XML, for the text generation; forgotten when a pane is
    // replaced, since a load stores its pane before its generation is counted. The test reads only
    // the start of a text.
    mutable std::array<FormatSniff, 2> m_xmlTexts{};
};

}  // namespace brindleaf
