#pragma once

#include <QObject>
#include <QPointer>

#include "app/comparison/comparison_session.h"
#include "app/shell/focused_sessions.h"

namespace brindleaf {

// The text comparison session as the menu bar sees it. Holds the session weakly: once it is gone
// every query reads as empty or disabled and every command does nothing. Items the session has no
// operation for read as disabled. Main thread.
class ComparisonMenuAdapter final : public QObject, public ComparisonMenuSession {
    Q_OBJECT

public:
    // Refreshes the menus whenever a state the menu reads changes.
    explicit ComparisonMenuAdapter(ComparisonSession& session, QObject* parent = nullptr);

    ComparisonSession* session() const { return m_session.data(); }

    Pane pane(PaneSide side) const override;
    PaneSide focusedSide() const override;
    bool canSave(PaneSide side) const override;
    bool bothTextsLoaded() const override;
    bool isDiffCurrent() const override;
    std::string windowTitle() const override;
    QWidget* window() const override;

    void chooseFile(PaneSide side) override;
    QCoro::Task<> pasteText(PaneSide side) override;
    void saveFocusedPane() override;
    void saveFocusedPaneAs() override;
    void saveAllPanes() override;
    void revertFocusedPane() override;
    bool canSaveSession() const override;
    void saveSession() override;
    void exportPatch() override;
    void exportReport() override;
    std::optional<std::string> reportHTML() const override;

    void showSearch() override;
    bool isSearchVisible() const override;
    std::u16string searchQuery() const override;
    void findNext() override;
    void findPrevious() override;
    void search(const std::u16string& text) override;

    bool isSyntaxHighlightingEnabled() const override;
    void setSyntaxHighlightingEnabled(bool on) override;
    bool showsOnlyDifferences() const override;
    void setShowsOnlyDifferences(bool on) override;
    int contextLines() const override;
    void setContextLines(int lines) override;
    bool wrapsLines() const override;
    void setWrapsLines(bool on) override;
    bool detectsMovedLines() const override;
    void setDetectsMovedLines(bool on) override;
    bool showsWhitespace() const override;
    void setShowsWhitespace(bool on) override;
    bool syncsHorizontalScrolling() const override;
    void setSyncsHorizontalScrolling(bool on) override;

    std::optional<int> currentDifference() const override;
    bool canGoToPreviousDifference() const override;
    bool canGoToNextDifference() const override;
    void goToPreviousDifference() override;
    void selectDifference(int index, bool reveal) override;
    bool canCopy(TransferDirection direction) const override;
    void copyDifference(int index, TransferDirection direction) override;
    void copyAll(TransferDirection direction) override;
    void scheduleComparison(std::optional<std::chrono::milliseconds> delay) override;

    std::string alignLinesTitle() const override;
    bool hasCursorSyncPoint() const override;
    void alignCursorLines() override;
    bool hasAlignmentAtCursor() const override;
    void removeAlignmentAtCursor() override;
    std::size_t syncPointCount() const override;
    void removeAllSyncPoints() override;

    bool canSwapSides() const override;
    void swapSides() override;
    bool canToggleLock(PaneSide side) const override;
    void toggleLock(PaneSide side) override;
    bool hasAdjacentFolderFile(bool forward) const override;
    QCoro::Task<> openAdjacentFolderFile(bool forward) override;

    bool canCompareBytes() const override;
    void compareBytes() override;
    void copyPatch() override;
    bool isJSONComparison() const override;
    void formatJSON(bool sortKeys) override;
    bool isXMLComparison() const override;
    void formatXML() override;
    bool hasStructuredFormat(PaneSide side) const override;
    bool showsStructure() const override;
    void setShowsStructure(bool on) override;
    bool canCompareWithGitHead() const override;
    void compareFocusedFileWithGitHead() override;
    void showFileHistory() override;
    std::optional<std::filesystem::path> workingFile(PaneSide side) const override;

    DiffOptions options() const override;
    void setOptions(const DiffOptions& options) override;
    void showIgnoreRules() override;
    bool canGoToLine() const override;
    void showGoToLine() override;

private:
    QPointer<ComparisonSession> m_session;
};

// Makes the menu bar drive `session` while `window` is key. The adapter is owned by the session
// (one per session, made on the first call), so a destroyed session or a closed window reads as
// absent. Returns the adapter.
ComparisonMenuAdapter* publishComparisonSession(ComparisonSession& session, QWidget* window);

}  // namespace brindleaf
