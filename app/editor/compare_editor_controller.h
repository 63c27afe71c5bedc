#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUndoStack>

#include "app/base/compare_editor_delegate.h"
#include "app/editor/compare_container_view.h"
#include "app/editor/diff_gutter_view.h"
#include "app/editor/diff_overview_view.h"
#include "app/editor/fold.h"
#include "app/editor/row_geometry.h"
#include "app/text/pane_document.h"
#include "app/text/pane_text.h"
#include "app/ui/editor_metrics.h"
#include "core/diff/diff_layout.h"
#include "core/diff/inline_differ.h"
#include "core/diff/moved_lines.h"
#include "core/diff/sync_point.h"
#include "core/text/text_range.h"

class QWidget;

namespace brindleaf {

class EditorPane;

// The object behind one side-by-side comparison editor: it assembles the views, keeps what the
// editor shows (the row layout of the last comparison, word changes, moved blocks, alignments, the
// current difference, folds), lines the two panes up row for row, scrolls them as one, and turns
// what the user does into calls on its delegate. It shows two texts it is given (`showTexts`; until
// then two of its own) and edits them; their owner hears of every edit from the texts themselves.
// Main thread only.
class CompareEditorController : public QObject {
    Q_OBJECT

public:
    using Fold = brindleaf::Fold;

    explicit CompareEditorController(QObject* parent = nullptr);
    ~CompareEditorController() override;

    CompareEditorDelegate* delegate() const noexcept { return m_delegate; }
    void setDelegate(CompareEditorDelegate* delegate) noexcept { m_delegate = delegate; }

    const EditorMetrics& metrics() const noexcept { return m_metrics; }
    // The one undo stack of both panes: steps of either side in the order they were made. The
    // controller's own until it is given the window's (`setUndoStack`).
    QUndoStack& undoManager() noexcept { return *m_undoStack; }
    // `stack` outlives the controller.
    void setUndoStack(QUndoStack& stack);
    // Empties the undo stack; the next typing on either side starts a step of its own.
    void clearUndoHistory();
    CompareContainerView* containerView() const noexcept { return m_containerView; }
    EditorPane& pane(PaneSide side) const noexcept { return *m_panes[index(side)]; }
    EditorPane& leftPane() const noexcept { return pane(PaneSide::left); }
    EditorPane& rightPane() const noexcept { return pane(PaneSide::right); }
    DiffGutterView* gutter() const noexcept { return m_gutter; }
    DiffOverviewView* overview() const noexcept { return m_overview; }

    const std::optional<DiffLayout>& layout() const noexcept { return m_layout; }
    const std::vector<std::optional<InlineChanges>>& inlineChanges() const noexcept { return m_inlineChanges; }
    const std::vector<MovedBlock>& movedBlocks() const noexcept { return m_movedBlocks; }
    const std::vector<SyncPoint>& syncPoints() const noexcept { return m_syncPoints; }
    void setSyncPoints(std::vector<SyncPoint> points);
    std::optional<std::int64_t> currentDifference() const noexcept { return m_currentDifference; }
    void setCurrentDifference(std::optional<std::int64_t> index);
    bool isDiffOutdated() const noexcept { return m_isDiffOutdated; }
    bool syncsHorizontalScrolling() const noexcept { return m_syncsHorizontalScrolling; }
    void setSyncsHorizontalScrolling(bool syncs);
    bool isPerformingProgrammaticChange() const noexcept { return m_isPerformingProgrammaticChange; }
    void setPerformingProgrammaticChange(bool performing) noexcept { m_isPerformingProgrammaticChange = performing; }
    std::int64_t foldContext() const noexcept { return m_foldContext; }
    void setFoldContext(std::int64_t context);
    const RowGeometry& geometry() const noexcept { return m_geometry; }
    const std::vector<Fold>& folds() const noexcept { return m_folds; }
    bool showsOnlyDifferences() const noexcept { return m_showsOnlyDifferences; }
    void setShowsOnlyDifferences(bool shows);
    bool wrapsLines() const noexcept { return m_wrapsLines; }
    void setWrapsLines(bool wraps);
    bool showsInvisibles() const noexcept { return m_showsInvisibles; }
    void setShowsInvisibles(bool shows);
    // Wrapping is wanted but refused because a side is too long.
    bool isWrappingLimited() const noexcept { return m_isWrappingLimited; }
    bool isRewrapPending() const noexcept { return m_rewrapTimer.isActive(); }
    // Ctrl + mouse wheel over either pane: both panes' text a point larger per step (smaller for a
    // negative one), within the sizes the settings allow, keeping the top line. Lasts as long as
    // the editor, on top of the font size setting.
    void zoom(int steps);
    double zoomPoints() const noexcept { return m_zoomPoints; }

    // Operations of the owner.
    // The texts shown from now on; they outlive the controller (or are replaced first).
    void showTexts(PaneText& left, PaneText& right);
    PaneText& paneText(PaneSide side) const;
    const std::u16string& text(PaneSide side) const;
    SharedText sharedText(PaneSide side) const;
    // A side's text was just loaded as `kind`; a long text is built in the background
    // (`EditorPane::showDocument`).
    void showDocument(PaneDocument::Kind kind, PaneSide side);
    // Loads `document` into the side's text and shows it.
    void setDocument(const PaneDocument& document, PaneSide side);
    bool isDocumentReady(PaneSide side) const;
    void setReadOnly(bool readOnly, PaneSide side);
    void focus(PaneSide side);
    void showComparison(std::optional<DiffLayout> layout, std::vector<std::optional<InlineChanges>> inlineChanges,
                        std::vector<MovedBlock> movedBlocks, std::optional<std::int64_t> currentDifference);
    using ViewFactory = std::function<QWidget*(PaneSide)>;
    void installAccessories(const ViewFactory& header, const ViewFactory& placeholder);
    bool canTransferChanges() const;
    bool canTransfer(TransferDirection direction) const;

    // Row alignment and folding.
    void rebuildGeometry();
    // Drops the shown comparison after a side shows another text.
    void forgetComparison();
    std::vector<Fold> folds(IndexRange rows) const;
    bool expandFold(double y);
    void expandFolds(std::int64_t line, PaneSide side);

    // Scrolling and revealing.
    void scroll(double centeringY);
    void reveal(std::int64_t differenceIndex, std::optional<PaneSide> placeCaretOn);
    void goToLine(std::int64_t line, PaneSide side);
    void revealSearchMatch(IndexRange range, PaneSide side);
    // Each pane gets its own side's matches, and the current one when it is on its side.
    void setSearchMatches(std::vector<TextRange> left, std::vector<TextRange> right,
                          std::optional<std::pair<PaneSide, TextRange>> current);
    std::int64_t row(std::int64_t offset, PaneSide side) const;
    std::optional<std::int64_t> differenceIndex(std::int64_t line, PaneSide side) const;
    bool isRowFullyVisible(std::int64_t row, PaneSide side) const;

    // For the editor's own views.
    std::vector<DiffLayout::Region> regions(IndexRange rows) const;
    std::optional<std::vector<IndexRange>> inlineRanges(std::int64_t differenceIndex, PaneSide side) const;
    std::int64_t totalRows() const;

    // Calls of the panes.
    void paneTextDidChange(EditorPane& pane);
    void paneSelectionDidChange(EditorPane& pane);
    void paneDocumentDidBecomeReady(EditorPane& pane);

private:
    static constexpr std::size_t index(PaneSide side) noexcept { return side == PaneSide::left ? 0 : 1; }
    void settingsDidChange(const QString& key);
    EditorMetrics zoomedMetrics() const;
    void applyMetrics(const EditorMetrics& metrics);
    // Re-lays out the same rows (wrapping, another width or font) with the row that was at the top
    // of the panes still there, at the same fraction of its height.
    void rebuildKeepingTopRow();
    void syncScroll(PaneSide from);
    void updateContentHeights();
    void scheduleRewrap();
    void redrawDecorations();
    void placeCaret(std::int64_t line, PaneSide side);

    CompareEditorDelegate* m_delegate = nullptr;
    EditorMetrics m_metrics;
    // Shown until the owner's texts are given.
    std::array<PaneText*, 2> m_ownTexts{};
    QUndoStack m_ownUndoStack;
    QPointer<QUndoStack> m_undoStack;
    QPointer<CompareContainerView> m_containerView;
    std::array<EditorPane*, 2> m_panes{};
    QPointer<DiffGutterView> m_gutter;
    QPointer<DiffOverviewView> m_overview;
    // The panes read their side's rows from this (or from the line-by-line layout that stands in
    // for it while wrapping without a comparison) until the next geometry is made.
    std::optional<DiffLayout> m_layout;
    DiffLayout m_lineByLineLayout;
    std::vector<std::optional<InlineChanges>> m_inlineChanges;
    std::vector<MovedBlock> m_movedBlocks;
    std::vector<SyncPoint> m_syncPoints;
    std::optional<std::int64_t> m_currentDifference;
    bool m_isDiffOutdated = false;
    bool m_isSyncingScroll = false;
    bool m_syncsHorizontalScrolling = true;
    bool m_isPerformingProgrammaticChange = false;
    std::int64_t m_foldContext = 3;
    RowGeometry m_geometry;
    std::vector<Fold> m_folds;
    std::unordered_set<Fold::Key> m_expandedFolds;
    bool m_showsOnlyDifferences = false;
    bool m_wrapsLines = false;
    bool m_showsInvisibles = false;
    bool m_isWrappingLimited = false;
    // Every resize reaches the panes without a begin or end, so wrapped text is re-laid out only
    // once the width has stayed put for a moment.
    QTimer m_rewrapTimer;
    bool m_isRebuildingGeometry = false;
    double m_zoomPoints = 0;
};

}  // namespace brindleaf
