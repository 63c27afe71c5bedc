#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "core/base/pane_side.h"
#include "core/diff/conflict_resolution.h"
#include "core/diff/diff_options.h"

namespace brindleaf {

// What the menu bar reads and calls of the text comparison session of the key window. The names
// are the session's own; a window hands its session to the menu through `FocusedSessions`.
class ComparisonMenuSession {
public:
    virtual ~ComparisonMenuSession() = default;

    struct Pane {
        bool isLoaded = false;
        bool isBinary = false;         // a binary file: no text to save or copy into
        bool hasRevision = false;      // shows a Git revision
        bool hasDocumentKind = false;  // shows the text extracted from a Word, RTF, OpenDocument or PDF file
        bool isLockedByUser = false;
        bool isDirty = false;
        bool operator==(const Pane&) const = default;
    };
    virtual Pane pane(PaneSide side) const = 0;
    virtual PaneSide focusedSide() const = 0;
    virtual bool canSave(PaneSide side) const = 0;
    virtual bool bothTextsLoaded() const = 0;
    virtual bool isDiffCurrent() const = 0;
    virtual std::string windowTitle() const = 0;
    virtual QWidget* window() const = 0;

    // Files, saving and export.
    virtual void chooseFile(PaneSide side) = 0;
    virtual QCoro::Task<> pasteText(PaneSide side) = 0;
    virtual void saveFocusedPane() = 0;
    virtual void saveFocusedPaneAs() = 0;
    virtual void saveAllPanes() = 0;
    virtual void revertFocusedPane() = 0;
    virtual bool canSaveSession() const = 0;
    virtual void saveSession() = 0;
    virtual void exportPatch() = 0;
    virtual void exportReport() = 0;
    virtual std::optional<std::string> reportHTML() const = 0;

    // The find bar.
    virtual void showSearch() = 0;
    virtual bool isSearchVisible() const = 0;
    virtual std::u16string searchQuery() const = 0;
    virtual void findNext() = 0;
    virtual void findPrevious() = 0;
    virtual void search(const std::u16string& text) = 0;

    // Display settings.
    virtual bool isSyntaxHighlightingEnabled() const = 0;
    virtual void setSyntaxHighlightingEnabled(bool on) = 0;
    virtual bool showsOnlyDifferences() const = 0;
    virtual void setShowsOnlyDifferences(bool on) = 0;
    virtual int contextLines() const = 0;
    virtual void setContextLines(int lines) = 0;
    virtual bool wrapsLines() const = 0;
    virtual void setWrapsLines(bool on) = 0;
    virtual bool detectsMovedLines() const = 0;
    virtual void setDetectsMovedLines(bool on) = 0;
    virtual bool showsWhitespace() const = 0;
    virtual void setShowsWhitespace(bool on) = 0;
    virtual bool syncsHorizontalScrolling() const = 0;
    virtual void setSyncsHorizontalScrolling(bool on) = 0;

    // Differences and copying.
    virtual std::optional<int> currentDifference() const = 0;
    virtual bool canGoToPreviousDifference() const = 0;
    virtual bool canGoToNextDifference() const = 0;
    virtual void goToPreviousDifference() = 0;
    virtual void selectDifference(int index, bool reveal) = 0;
    virtual bool canCopy(TransferDirection direction) const = 0;
    virtual void copyDifference(int index, TransferDirection direction) = 0;
    virtual void copyAll(TransferDirection direction) = 0;
    // Compares again after `delay`, at once without one.
    virtual void scheduleComparison(std::optional<std::chrono::milliseconds> delay) = 0;

    // Alignment.
    virtual std::string alignLinesTitle() const = 0;
    virtual bool hasCursorSyncPoint() const = 0;
    virtual void alignCursorLines() = 0;
    virtual bool hasAlignmentAtCursor() const = 0;
    virtual void removeAlignmentAtCursor() = 0;
    virtual std::size_t syncPointCount() const = 0;
    virtual void removeAllSyncPoints() = 0;  // sets the hand-made alignments to none

    // Sides and the folder comparison the window came from.
    virtual bool canSwapSides() const = 0;
    virtual void swapSides() = 0;
    virtual bool canToggleLock(PaneSide side) const = 0;
    virtual void toggleLock(PaneSide side) = 0;
    virtual bool hasAdjacentFolderFile(bool forward) const = 0;
    virtual QCoro::Task<> openAdjacentFolderFile(bool forward) = 0;

    // Other views of the two files.
    virtual bool canCompareBytes() const = 0;
    virtual void compareBytes() = 0;
    virtual void copyPatch() = 0;
    virtual bool isJSONComparison() const = 0;
    virtual void formatJSON(bool sortKeys) = 0;
    virtual bool isXMLComparison() const = 0;
    virtual void formatXML() = 0;
    virtual bool hasStructuredFormat(PaneSide side) const = 0;  // JSON, YAML or a property list
    virtual bool showsStructure() const = 0;                    // the structure view, not the text
    virtual void setShowsStructure(bool on) = 0;
    virtual bool canCompareWithGitHead() const = 0;
    virtual void compareFocusedFileWithGitHead() = 0;
    virtual void showFileHistory() = 0;
    virtual std::optional<std::filesystem::path> workingFile(PaneSide side) const = 0;

    // Options and sheets.
    virtual DiffOptions options() const = 0;
    virtual void setOptions(const DiffOptions& options) = 0;
    virtual void showIgnoreRules() = 0;
    virtual bool canGoToLine() const = 0;
    virtual void showGoToLine() = 0;
};

// What the menu bar reads and calls of the folder comparison session of the key window.
class FolderMenuSession {
public:
    virtual ~FolderMenuSession() = default;
    virtual bool hasResult() const = 0;  // a comparison has finished at least once
    virtual bool canSaveSession() const = 0;
    virtual void saveSession() = 0;
    virtual void exportReport() = 0;
    virtual std::optional<std::string> reportHTML() const = 0;
    virtual std::string windowTitle() const = 0;
    virtual QWidget* window() const = 0;
    virtual void compare() = 0;
    // Moves the keyboard focus into the window's name filter.
    virtual void requestNameFilterFocus() = 0;
};

// What the menu bar reads and calls of the merge session of the key window.
class MergeMenuSession {
public:
    virtual ~MergeMenuSession() = default;
    virtual bool isLoaded() const = 0;
    virtual QCoro::Task<bool> save() = 0;
    virtual int conflictCount() const = 0;
    virtual std::optional<int> currentConflict() const = 0;
    virtual void goToPreviousConflict() = 0;
    virtual void goToNextConflict() = 0;
    virtual void resolveCurrent(ConflictResolution resolution) = 0;
    virtual void resolveAll(ConflictResolution resolution) = 0;
};

// The key window and the one session it shows, as the menu bar sees it: at most one session is
// present, the one of the window's kind; all are absent without a key window.
struct MenuContext {
    QWidget* window = nullptr;
    ComparisonMenuSession* session = nullptr;
    FolderMenuSession* folderSession = nullptr;
    MergeMenuSession* mergeSession = nullptr;
};

// How a window publishes its session to the menu bar. The window and the session are QObjects
// held weakly: a closed window or a destroyed session reads as absent. Main thread.
class FocusedSessions : public QObject {
    Q_OBJECT

public:
    static FocusedSessions& shared();

    // `session` is a QObject that implements the interface.
    template <class Session>
    void publishComparison(QWidget* window, Session* session) {
        publish(window, session, static_cast<ComparisonMenuSession*>(session), nullptr, nullptr);
    }
    template <class Session>
    void publishFolder(QWidget* window, Session* session) {
        publish(window, session, nullptr, static_cast<FolderMenuSession*>(session), nullptr);
    }
    template <class Session>
    void publishMerge(QWidget* window, Session* session) {
        publish(window, session, nullptr, nullptr, static_cast<MergeMenuSession*>(session));
    }

    // The context of a window (nullptr: no key window).
    MenuContext context(QWidget* window) const;

    // A session's state that the menu reads has changed: the menus bring their titles and enabled
    // states up to date once the events of the moment are done. Sessions call this from their
    // change signals.
    void invalidate();

signals:
    void invalidated();

private:
    struct Entry {
        QPointer<QWidget> window;
        QPointer<QObject> object;
        ComparisonMenuSession* session = nullptr;
        FolderMenuSession* folderSession = nullptr;
        MergeMenuSession* mergeSession = nullptr;
    };
    void publish(QWidget* window, QObject* object, ComparisonMenuSession* session, FolderMenuSession* folderSession,
                 MergeMenuSession* mergeSession);

    std::vector<Entry> m_entries;
    bool m_scheduled = false;
};

}  // namespace brindleaf
