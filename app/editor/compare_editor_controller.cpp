/*
 * Keeps two text panes aligned on one shared set of rows and scrolled to the same height. Texts,
 * comparisons, folds, wrapping and font changes all end in rebuildGeometry(), which derives the
 * row heights and hands each pane its placement; scroll bar signals then carry one pane's offset
 * to the other. An edit only marks the comparison as outdated, and its rows stay until
 * showComparison() or forgetComparison() replaces them. Three flags hold back reactions to the
 * controller's own work: one for scrolling, one for rebuilding and one for selection changes that
 * the user did not make.
 */
#include "app/editor/compare_editor_controller.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QScrollBar>

#include "app/editor/compare_container_view.h"
#include "app/editor/diff_gutter_view.h"
#include "app/editor/diff_overview_view.h"
#include "app/editor/editor_pane.h"
#include "app/editor/line_number_ruler_view.h"
#include "app/editor/pane_container_view.h"
#include "app/editor/row_alignment.h"
#include "app/shell/app_defaults.h"

namespace brindleaf {

namespace {

constexpr int kRewrapDelayMilliseconds = 120;
// The font sizes the settings allow.
constexpr double kSmallestFontSize = 9;
constexpr double kLargestFontSize = 28;

}  // namespace

// The order matters: the panes need their texts and metrics, the container needs the finished
// panes, and the signals are connected last, when all that their handlers touch exists. The gutter
// and overview are made without a parent because the container adopts them.
CompareEditorController::CompareEditorController(QObject* parent)
    : QObject(parent), m_metrics(EditorMetrics::fromSettings(AppDefaults::shared())) {
    m_gutter = new DiffGutterView();
    m_overview = new DiffOverviewView();
    m_undoStack = &m_ownUndoStack;
    for (PaneSide side : PaneSides::allCases) {
        m_ownTexts[index(side)] = new PaneText(this);
        m_panes[index(side)] = new EditorPane(side, *m_ownTexts[index(side)], m_metrics, this);
    }
    m_geometry = RowGeometry::uniform(m_metrics.lineHeight, m_metrics.insets.height(), 0);
    m_containerView = new CompareContainerView(leftPane().container(), m_gutter, rightPane().container(), m_overview);
    for (EditorPane* pane : m_panes) pane->setController(this);
    m_gutter->setController(this);
    m_overview->setController(this);
    connect(&AppDefaults::shared(), &AppDefaults::changed, this, &CompareEditorController::settingsDidChange);

    m_rewrapTimer.setSingleShot(true);
    m_rewrapTimer.setInterval(kRewrapDelayMilliseconds);
    connect(&m_rewrapTimer, &QTimer::timeout, this, &CompareEditorController::rebuildKeepingTopRow);

    for (PaneSide side : PaneSides::allCases) {
        EditorPane* pane = m_panes[index(side)];
        PaneTextView* view = pane->textView();
        // Both panes report their scrolling, so either can lead; m_isSyncingScroll keeps the
        // follower's own signal from coming back as a new request.
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, side] { syncScroll(side); });
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this, side] { syncScroll(side); });
        view->setUndoStack(m_undoStack);
        connect(view, &PaneTextView::resized, this, &CompareEditorController::updateContentHeights);
        connect(view, &PaneTextView::cursorPositionChanged, this, [this, pane] { paneSelectionDidChange(*pane); });
    }
}

// The QPointer is null if a parent widget has already destroyed the container, and deleting null
// does nothing.
CompareEditorController::~CompareEditorController() {
    // The window hosts the container but the controller owns it.
    delete m_containerView.data();
}

void CompareEditorController::settingsDidChange(const QString& key) {
    if (key.toStdString() != EditorMetrics::kFontNameKey && key.toStdString() != EditorMetrics::kFontSizeKey &&
        key.toStdString() != EditorMetrics::kTabWidthKey)
        return;
    applyMetrics(zoomedMetrics());
}

// Adds the zoom to the size in the settings, so a change of that setting keeps the zoom: 12 points
// with a zoom of 2 gives 14, and a new setting of 15 gives 17. Without zoom the settings are used
// as they are, with no clamping.
EditorMetrics CompareEditorController::zoomedMetrics() const {
    EditorMetrics metrics = EditorMetrics::fromSettings(AppDefaults::shared());
    if (m_zoomPoints == 0) return metrics;
    QFont font = metrics.font;
    font.setPointSizeF(std::clamp(font.pointSizeF() + m_zoomPoints, kSmallestFontSize, kLargestFontSize));
    return EditorMetrics(font, metrics.tabWidth);
}

void CompareEditorController::applyMetrics(const EditorMetrics& metrics) {
    if (metrics.font == m_metrics.font && metrics.tabWidth == m_metrics.tabWidth) return;
    m_metrics = metrics;
    // The panes take the new font before the rebuild, which measures wrapped lines in them and
    // reads the line height from m_metrics.
    for (EditorPane* pane : m_panes) pane->apply(m_metrics);
    rebuildKeepingTopRow();
    // The left pane may end at the offset it had and so send no signal; this call brings the right
    // pane level in that case too.
    syncScroll(PaneSide::left);
}

void CompareEditorController::zoom(int steps) {
    const double base = EditorMetrics::fromSettings(AppDefaults::shared()).font.pointSizeF();
    // Steps beyond the limits are dropped, so the way back starts at once.
    const double size = std::clamp(base + m_zoomPoints + steps, kSmallestFontSize, kLargestFontSize);
    // Stores the zoom really reached, not the one asked for: from 12 points with a zoom of 15,
    // three steps up stop at 28 and store 16, so one step down gives 27.
    m_zoomPoints = size - base;
    applyMetrics(zoomedMetrics());
}

void CompareEditorController::setUndoStack(QUndoStack& stack) {
    m_undoStack = &stack;
    // The views hold the stack themselves, so both must be switched along with m_undoStack, or
    // typing would go to a stack that undoManager() no longer returns.
    for (EditorPane* pane : m_panes) pane->textView()->setUndoStack(&stack);
}

void CompareEditorController::showTexts(PaneText& left, PaneText& right) {
    // Selection changes caused by swapping the texts are reported to the delegate as not made by
    // the user while this flag is set.
    m_isPerformingProgrammaticChange = true;
    leftPane().showText(left);
    rightPane().showText(right);
    m_isPerformingProgrammaticChange = false;
    forgetComparison();
}

void CompareEditorController::forgetComparison() {
    // What was compared no longer stands: the rows are laid out again as for texts alone.
    m_layout.reset();
    m_inlineChanges.clear();
    m_currentDifference.reset();
    m_expandedFolds.clear();
    // This has to follow directly: the panes still point into the layout dropped above until the
    // rebuild gives them a new side map or none.
    rebuildGeometry();
}

PaneText& CompareEditorController::paneText(PaneSide side) const {
    return pane(side).paneText();
}

const std::u16string& CompareEditorController::text(PaneSide side) const {
    return pane(side).text();
}

SharedText CompareEditorController::sharedText(PaneSide side) const {
    return pane(side).sharedText();
}

bool CompareEditorController::isDocumentReady(PaneSide side) const {
    return pane(side).isDocumentReady();
}

void CompareEditorController::paneDocumentDidBecomeReady(EditorPane& pane) {
    // Wrapped rows are measured on the document, and its width was measured with it. Unwrapped
    // rows depend on the line count alone, known before the document: the new document took the
    // placement over, so only the width is given again.
    if (pane.wrapsLines()) {
        rebuildGeometry();
    } else {
        updateContentHeights();
    }
    // Told last, so the delegate finds rows and heights already fitted to the finished document.
    if (m_delegate) m_delegate->editorDocumentDidBecomeReady(pane.side());
}

void CompareEditorController::setDocument(const PaneDocument& document, PaneSide side) {
    m_isPerformingProgrammaticChange = true;
    // The text is filled before showDocument(), which presents what the side's text holds at that
    // moment.
    pane(side).paneText().setText(document.sharedText(), document.lines());
    m_isPerformingProgrammaticChange = false;
    showDocument(document.kind(), side);
}

void CompareEditorController::showDocument(PaneDocument::Kind kind, PaneSide side) {
    m_isPerformingProgrammaticChange = true;
    pane(side).showDocument(kind);
    m_isPerformingProgrammaticChange = false;
    forgetComparison();
    if (m_gutter) m_gutter->update();
}

void CompareEditorController::setReadOnly(bool readOnly, PaneSide side) {
    pane(side).setReadOnly(readOnly);
    if (m_gutter) m_gutter->update();
}

void CompareEditorController::focus(PaneSide side) {
    PaneTextView* view = pane(side).textView();
    // A request for a hidden view is dropped here, not kept for when it is shown.
    if (view && view->window() && view->isVisible()) view->setFocus(Qt::OtherFocusReason);
}

// Replaces everything known about the last comparison and makes it current again. Opened folds are
// kept, so a fold with the same key stays open across a new comparison of the texts. The inline
// changes are indexed by difference, as inlineRanges() reads them.
void CompareEditorController::showComparison(std::optional<DiffLayout> layout,
                                             std::vector<std::optional<InlineChanges>> inlineChanges,
                                             std::vector<MovedBlock> movedBlocks,
                                             std::optional<std::int64_t> currentDifference) {
    const bool hasLayout = layout.has_value();
    m_layout = std::move(layout);
    m_inlineChanges = std::move(inlineChanges);
    m_currentDifference = currentDifference;
    m_movedBlocks = hasLayout ? std::move(movedBlocks) : std::vector<MovedBlock>{};
    m_isDiffOutdated = false;
    rebuildGeometry();
    // The new rows may change what the panes can scroll to, so the right one is set to the left
    // one's offset again.
    syncScroll(PaneSide::left);
    redrawDecorations();
}

void CompareEditorController::installAccessories(const ViewFactory& header, const ViewFactory& placeholder) {
    for (PaneSide side : PaneSides::allCases) {
        PaneContainerView* container = pane(side).container();
        container->setHeaderView(header(side));
        container->setPlaceholderView(placeholder(side));
    }
}

// An outdated comparison is refused because its line numbers describe the texts before the edit,
// and copying by them would hit the wrong lines.
bool CompareEditorController::canTransferChanges() const {
    return m_layout.has_value() && !m_isDiffOutdated && leftPane().isEditableDocument() &&
           rightPane().isEditableDocument();
}

bool CompareEditorController::canTransfer(TransferDirection direction) const {
    // Only the receiving side has to be writable; a read-only side can still be copied from.
    return canTransferChanges() && !pane(TransferDirections::target(direction)).isReadOnly();
}

void CompareEditorController::setSyncPoints(std::vector<SyncPoint> points) {
    if (points == m_syncPoints) return;
    m_syncPoints = std::move(points);
    // A repaint is enough, since the row geometry does not depend on these points.
    for (EditorPane* pane : m_panes) pane->textView()->viewport()->update();
}

void CompareEditorController::setCurrentDifference(std::optional<std::int64_t> index) {
    if (index == m_currentDifference) return;
    m_currentDifference = index;
    redrawDecorations();
}

void CompareEditorController::setSyncsHorizontalScrolling(bool syncs) {
    m_syncsHorizontalScrolling = syncs;
    // Switching it on lines the right pane up with the left at once instead of at the next scroll.
    if (syncs) syncScroll(PaneSide::left);
}

void CompareEditorController::setFoldContext(std::int64_t context) {
    if (context == m_foldContext) return;
    m_foldContext = context;
    // Another context gives folds with other bounds, so the ones opened by hand no longer stand
    // for the same rows. They are forgotten even while folding is off, when there is nothing to
    // rebuild.
    m_expandedFolds.clear();
    if (m_showsOnlyDifferences) rebuildGeometry();
}

void CompareEditorController::setShowsOnlyDifferences(bool shows) {
    if (shows == m_showsOnlyDifferences) return;
    m_showsOnlyDifferences = shows;
    m_expandedFolds.clear();
    rebuildGeometry();
}

void CompareEditorController::setWrapsLines(bool wraps) {
    if (wraps == m_wrapsLines) return;
    m_wrapsLines = wraps;
    rebuildKeepingTopRow();
}

// Everything about the top row is read from the old geometry before the rebuild replaces it. If
// row 10 starts at 204 with height 20 and the offset is 209, the fraction is 0.25; if wrapping
// moves the row to 304 with height 40, the new offset is 314.
void CompareEditorController::rebuildKeepingTopRow() {
    EditorPane& left = leftPane();
    const double offset = left.verticalOffset();
    const std::int64_t top = m_geometry.row(offset);
    const double height = m_geometry.height(top);
    // A row without height would divide by zero, so it counts as being at its start.
    const double fraction = height > 0 ? std::clamp((offset - m_geometry.y(top)) / height, 0.0, 1.0) : 0.0;
    // Above the first row (the top inset) the offset is kept as it is.
    const bool aboveRows = offset <= m_geometry.y(0);
    rebuildGeometry();
    // The right pane follows through the scroll sync.
    left.scroll(aboveRows ? offset : m_geometry.y(top) + fraction * m_geometry.height(top), left.horizontalOffset());
}

void CompareEditorController::setShowsInvisibles(bool shows) {
    m_showsInvisibles = shows;
    for (EditorPane* pane : m_panes)
        if (pane->setShowsInvisibles(shows)) pane->textView()->viewport()->update();
}

// Derives all row data anew in a fixed order: layout, folds, visible lines, wrapped line counts,
// row heights, then each pane's placement. Each step uses the results of the one before. The flag
// set here keeps width changes caused by the rebuild from scheduling another one, so both ways out
// must clear it.
void CompareEditorController::rebuildGeometry() {
    m_isRebuildingGeometry = true;
    // This rebuild already does what a pending rewrap would do.
    m_rewrapTimer.stop();
    const auto leftStarts = static_cast<std::int64_t>(leftPane().lineIndex().starts.size());
    const auto rightStarts = static_cast<std::int64_t>(rightPane().lineIndex().starts.size());
    const double h = m_metrics.lineHeight;
    const double t = m_metrics.insets.height();
    // One side over the limit turns wrapping off for both, so the two panes never follow different
    // rules. m_isWrappingLimited then tells a refused wish from wrapping that is simply off.
    const bool longest = std::max(leftStarts, rightStarts) > RowAlignment::kMaximumWrappedLineStarts;
    const bool wrap = m_wrapsLines && !longest;
    m_isWrappingLimited = m_wrapsLines && longest;
    for (EditorPane* pane : m_panes) pane->setWrapsLines(wrap);

    m_lineByLineLayout = DiffLayout();
    const DiffLayout* layout = m_layout ? &*m_layout : nullptr;
    if (!layout) {
        // With neither comparison nor wrapping all rows are equally high and a row is the line of
        // the same number. The null side map tells the panes so, and row() and goToLine() fall
        // back on the same rule.
        if (!wrap) {
            m_folds.clear();
            m_geometry = RowGeometry::uniform(h, t, 0);
            for (EditorPane* pane : m_panes) pane->apply(nullptr, PanePlacement{});
            updateContentHeights();
            redrawDecorations();
            m_isRebuildingGeometry = false;
            return;
        }
        // Wrapping needs common rows even without a comparison: a line that breaks into three on
        // one side must make its row as high on the other.
        m_lineByLineLayout =
            RowAlignment::lineByLineLayout(static_cast<std::int64_t>(leftPane().lineIndex().lineCount()),
                                           static_cast<std::int64_t>(rightPane().lineIndex().lineCount()));
        layout = &m_lineByLineLayout;
    }
    m_folds = m_showsOnlyDifferences ? RowAlignment::computeFolds(*layout, m_foldContext, m_expandedFolds)
                                     : std::vector<Fold>{};
    const bool hasFolds = !m_folds.empty();
    const std::vector<LineVisibility> rows = RowAlignment::rowVisibility(layout->rowCount(), m_folds);
    std::array<std::vector<LineVisibility>, 2> lineVisibility;
    for (PaneSide side : PaneSides::allCases) {
        lineVisibility[index(side)] = RowAlignment::lineVisibility(layout->map(side), rows, hasFolds);
        // Wrapped rows are measured with the lines hidden; otherwise the placement brings it.
        if (wrap) pane(side).setVisibility(lineVisibility[index(side)]);
    }
    RowAlignment::FragmentCounts fragments;
    // Measured only now because the counts depend on the wrap mode and the hidden lines set above.
    // Without wrapping the counts keep their default.
    if (wrap)
        for (PaneSide side : PaneSides::allCases) fragments[index(side)] = pane(side).wrappedFragmentCounts();
    m_geometry = RowAlignment::geometry(*layout, rows, hasFolds, wrap, fragments, h, t);
    for (PaneSide side : PaneSides::allCases) {
        const DiffLayout::SideMap& map = layout->map(side);
        // The visibility lists are moved out here, so nothing below may read them.
        PanePlacement placement = RowAlignment::placement(map, m_geometry, rows, std::move(lineVisibility[index(side)]),
                                                          fragments[index(side)], h, t);
        // The pane reads its rows from the layout kept here, not from a copy.
        pane(side).apply(&map, std::move(placement));
    }
    // Needs the new geometry and placements, and runs with the rebuild flag still set because a
    // new height can change the width of the text.
    updateContentHeights();
    redrawDecorations();
    m_isRebuildingGeometry = false;
}

std::vector<CompareEditorController::Fold> CompareEditorController::folds(IndexRange rows) const {
    std::vector<Fold> result;
    if (rows.isEmpty()) return result;
    // Both ranges exclude their upper bound: for rows 10 to 20 a fold starting at 20 is left out,
    // while one from 5 to 11 is included.
    for (const Fold& fold : m_folds)
        if (!fold.rows.isEmpty() && fold.rows.lowerBound < rows.upperBound && fold.rows.upperBound > rows.lowerBound)
            result.push_back(fold);
    return result;
}

// A fold answers only on its first row; y on another row returns false and changes nothing.
bool CompareEditorController::expandFold(double y) {
    const std::int64_t row = m_geometry.row(y);
    for (const Fold& fold : m_folds) {
        if (fold.rows.lowerBound != row) continue;
        m_expandedFolds.insert(fold.key());
        rebuildGeometry();
        // Returning at once is required, since the rebuild has replaced m_folds and the loop's
        // reference into it is no longer valid.
        return true;
    }
    return false;
}

void CompareEditorController::expandFolds(std::int64_t line, PaneSide side) {
    bool found = false;
    for (const Fold& fold : m_folds) {
        const IndexRange& lines = side == PaneSide::left ? fold.leftLines : fold.rightLines;
        if (!lines.contains(line)) continue;
        m_expandedFolds.insert(fold.key());
        found = true;
    }
    // Waits until the loop is over because rebuilding replaces the list being walked. It also
    // means one rebuild, however many folds were opened.
    if (found) rebuildGeometry();
}

// Gives both panes a height from the same row count, so they can share every scroll offset. The
// larger of layout rows and line starts is used, because after an edit the layout can have fewer
// rows than the text has lines.
void CompareEditorController::updateContentHeights() {
    std::int64_t rows = m_layout ? m_layout->rowCount() : 0;
    for (EditorPane* pane : m_panes) rows = std::max(rows, static_cast<std::int64_t>(pane->lineIndex().starts.size()));
    rows += 1;
    const double bottom = m_geometry.y(rows) + m_metrics.insets.height();
    bool widthChanged = false;
    for (EditorPane* pane : m_panes) {
        const double visible = pane->visibleHeight();
        // Half a view is added below the rows so the last lines can be scrolled up: rows ending at
        // 1000 in a view of 400 give 1200. The call stands left of the || so that it runs for the
        // second pane even when the first has already reported a new width.
        widthChanged = pane->setContentHeight(std::max(visible, bottom + 0.5 * visible)) || widthChanged;
    }
    if (m_overview) m_overview->update();
    const bool wraps = leftPane().wrapsLines() || rightPane().wrapsLines();
    // Only wrapped text depends on the width. During a rebuild the request is ignored, or each
    // rebuild could cause the next.
    if (widthChanged && wraps && !m_isRebuildingGeometry) scheduleRewrap();
}

void CompareEditorController::scheduleRewrap() {
    // Starting a running timer begins its delay anew, so a series of resizes ends in one rebuild
    // 120 ms after the last.
    m_rewrapTimer.start();
}

void CompareEditorController::redrawDecorations() {
    for (EditorPane* pane : m_panes) {
        // A scroll area paints its content on the viewport, so updating the view alone would not
        // redraw the text.
        pane->textView()->viewport()->update();
        pane->ruler()->update();
    }
    if (m_gutter) m_gutter->update();
    if (m_overview) m_overview->update();
}

void CompareEditorController::syncScroll(PaneSide from) {
    // Scrolling the other pane makes its scroll bar signal, which calls this method again before
    // the first call has finished; that inner call stops here.
    if (m_isSyncingScroll) return;
    m_isSyncingScroll = true;
    EditorPane& source = pane(from);
    EditorPane& other = pane(PaneSides::opposite(from));
    // With horizontal syncing off, the other pane is given back its own offset, so it moves only
    // vertically.
    const double horizontal = m_syncsHorizontalScrolling ? source.horizontalOffset() : other.horizontalOffset();
    other.scroll(source.verticalOffset(), horizontal);
    if (m_gutter) m_gutter->update();
    if (m_overview) m_overview->update();
    m_isSyncingScroll = false;
}

void CompareEditorController::scroll(double centeringY) {
    EditorPane& left = leftPane();
    const double documentHeight = left.textLayout()->documentSize().height();
    const double visible = left.visibleHeight();
    // In a view of 400, centering 1000 gives offset 800; centering 100 gives 0, and in a document
    // 1100 high the offset stops at 700. Only the left pane is moved, and the right one follows
    // through its signal.
    const double offset = std::min(std::max(documentHeight - visible, 0.0), std::max(centeringY - 0.5 * visible, 0.0));
    left.scroll(offset, left.horizontalOffset());
}

bool CompareEditorController::isRowFullyVisible(std::int64_t row, PaneSide side) const {
    const EditorPane& p = pane(side);
    const double top = p.verticalOffset();
    const double bottom = top + p.visibleHeight();
    const double y = m_geometry.y(row);
    // A row higher than the view never counts as fully visible, so callers scroll to it even when
    // part of it is shown.
    return top <= y && y + m_geometry.height(row) <= bottom;
}

void CompareEditorController::placeCaret(std::int64_t line, PaneSide side) {
    EditorPane& p = pane(side);
    const auto& starts = p.lineIndex().starts;
    // A line past the end falls back to the last line start, and the offset below is held to the
    // text's length, so the caret cannot land outside the text.
    const std::int64_t clamped = std::min<std::int64_t>(line, static_cast<std::int64_t>(starts.size()) - 1);
    const std::size_t offset = std::min(p.lineIndex().start(clamped).value_or(0), p.lineIndex().length);
    // A document still being built has no such position yet; its caret starts at the top.
    if (!p.isDocumentReady()) return;
    m_isPerformingProgrammaticChange = true;
    p.textView()->setSelection(PaneSelection::caret(static_cast<int>(offset)));
    m_isPerformingProgrammaticChange = false;
}

// Scrolls only if part of the difference lies outside the view, and then leaves 30 percent of the
// view above it: a top at 1000 in a view of 400 gives offset 880. An index without a region is
// ignored.
void CompareEditorController::reveal(std::int64_t differenceIndex, std::optional<PaneSide> placeCaretOn) {
    if (!m_layout || differenceIndex < 0 || differenceIndex >= static_cast<std::int64_t>(m_layout->regions().size()))
        return;
    const DiffLayout::Region& region = m_layout->regions()[differenceIndex];
    EditorPane& left = leftPane();
    const double top = m_geometry.y(region.rows.lowerBound);
    const double bottom = m_geometry.y(region.rows.upperBound);
    const double visibleTop = left.verticalOffset();
    const double visible = left.visibleHeight();
    if (top < visibleTop || bottom > visibleTop + visible) {
        const double documentHeight = left.textLayout()->documentSize().height();
        const double offset = std::min(std::max(documentHeight - visible, 0.0), std::max(top - 0.3 * visible, 0.0));
        left.scroll(offset, left.horizontalOffset());
    }
    if (!placeCaretOn) return;
    placeCaret(region.block.lines(*placeCaretOn).lowerBound, *placeCaretOn);
}

void CompareEditorController::goToLine(std::int64_t line, PaneSide side) {
    EditorPane& p = pane(side);
    const auto lineCount = static_cast<std::int64_t>(p.lineIndex().lineCount());
    const std::int64_t target = std::clamp<std::int64_t>(line, 0, std::max<std::int64_t>(lineCount - 1, 0));
    // Opening folds rebuilds the geometry, so this comes before any row position is read.
    expandFolds(target, side);
    std::int64_t targetRow = target;
    if (p.sideMap())
        if (auto mapped = p.sideMap()->row(target)) targetRow = *mapped;
    // Asked before the caret moves: placing it scrolls the line just into view, at an edge.
    const bool wasVisible = isRowFullyVisible(targetRow, side);
    placeCaret(target, side);
    // A line that was already in view stays where it is; any other is centered, which replaces the
    // minimal scroll the caret caused.
    if (!wasVisible) scroll(m_geometry.y(targetRow) + 0.5 * m_geometry.height(targetRow));
}

void CompareEditorController::revealSearchMatch(IndexRange range, PaneSide side) {
    EditorPane& p = pane(side);
    // Drops a match that reaches beyond the current text, as one found before the text was
    // shortened can.
    if (range.lowerBound < 0 || static_cast<std::int64_t>(p.lineIndex().length) < range.upperBound) return;
    expandFolds(static_cast<std::int64_t>(p.lineIndex().line(range.lowerBound)), side);
    const std::int64_t matchRow = row(range.lowerBound, side);
    // Asked before the selection moves: selecting scrolls the hit just into view, at an edge.
    const bool wasVisible = isRowFullyVisible(matchRow, side);
    // Without a finished document nothing can be selected, but the row geometry is enough to
    // scroll to the hit.
    if (!p.isDocumentReady()) {
        if (!wasVisible) scroll(m_geometry.y(matchRow) + 0.5 * m_geometry.height(matchRow));
        return;
    }
    m_isPerformingProgrammaticChange = true;
    p.textView()->setSelection(PaneSelection{static_cast<int>(range.lowerBound), static_cast<int>(range.upperBound)});
    m_isPerformingProgrammaticChange = false;
    if (!wasVisible) scroll(m_geometry.y(matchRow) + 0.5 * m_geometry.height(matchRow));
    p.textView()->revealCursor();
}

void CompareEditorController::setSearchMatches(std::vector<TextRange> left, std::vector<TextRange> right,
                                               std::optional<std::pair<PaneSide, TextRange>> current) {
    const auto currentOn = [&](PaneSide side) {
        return current && current->first == side ? std::optional<TextRange>(current->second) : std::nullopt;
    };
    leftPane().setSearchMatches(std::move(left), currentOn(PaneSide::left));
    rightPane().setSearchMatches(std::move(right), currentOn(PaneSide::right));
}

std::int64_t CompareEditorController::row(std::int64_t offset, PaneSide side) const {
    const EditorPane& p = pane(side);
    const auto line = static_cast<std::int64_t>(p.lineIndex().line(offset));
    if (p.sideMap())
        if (auto mapped = p.sideMap()->row(line)) return *mapped;
    return line;
}

std::optional<std::int64_t> CompareEditorController::differenceIndex(std::int64_t line, PaneSide side) const {
    // After an edit a line number may point at another row of the old layout, so no answer is
    // given until the next comparison.
    if (!m_layout || m_isDiffOutdated) return std::nullopt;
    auto mapped = m_layout->map(side).row(line);
    if (!mapped) return std::nullopt;
    const DiffLayout::Region* region = m_layout->region(*mapped);
    if (!region) return std::nullopt;
    return region->differenceIndex;
}

std::vector<DiffLayout::Region> CompareEditorController::regions(IndexRange rows) const {
    std::vector<DiffLayout::Region> result;
    if (!m_layout || rows.isEmpty()) return result;
    const auto& all = m_layout->regions();
    for (std::size_t i = m_layout->firstRegionIndex(rows.lowerBound); i < all.size(); ++i) {
        // Regions come in ascending row order, so the first one at or past the upper bound ends
        // the search.
        if (all[i].rows.lowerBound >= rows.upperBound) break;
        result.push_back(all[i]);
    }
    return result;
}

std::optional<std::vector<IndexRange>> CompareEditorController::inlineRanges(std::int64_t differenceIndex,
                                                                             PaneSide side) const {
    // The list may be shorter than the number of differences, and an entry may be empty; both give
    // nullopt, as does an outdated comparison.
    if (m_isDiffOutdated || differenceIndex < 0 || differenceIndex >= static_cast<std::int64_t>(m_inlineChanges.size()))
        return std::nullopt;
    const auto& entry = m_inlineChanges[differenceIndex];
    if (!entry) return std::nullopt;
    return entry->ranges(side);
}

std::int64_t CompareEditorController::totalRows() const {
    std::int64_t rows = m_layout ? m_layout->rowCount() : 0;
    // Lines added since the comparison can outnumber the layout's rows, so the longer side counts
    // too.
    for (EditorPane* pane : m_panes) rows = std::max(rows, static_cast<std::int64_t>(pane->lineIndex().starts.size()));
    return rows;
}

// Only the first edit after a comparison needs the repaint that shows it as outdated; later ones
// find the flag set. The heights are updated each time, because any edit can change the number of
// lines.
void CompareEditorController::paneTextDidChange(EditorPane&) {
    if (!m_isDiffOutdated) {
        m_isDiffOutdated = true;
        redrawDecorations();
    }
    updateContentHeights();
}

void CompareEditorController::paneSelectionDidChange(EditorPane& changed) {
    PaneTextView* view = changed.textView();
    const auto location = static_cast<std::int64_t>(view->selection().start());
    const LineIndex& lineIndex = changed.lineIndex();
    const auto line = static_cast<std::int64_t>(lineIndex.line(location));
    // The column is the distance from the line's start, counted from 0: a selection starting at 45
    // in a line that starts at 40 gives 5.
    const auto column = location - static_cast<std::int64_t>(lineIndex.start(line).value_or(0));
    // Focus is checked as well as the flag, so a cursor that moves in a pane the user is not
    // working in is not reported as the user's doing.
    const bool byUser = !m_isPerformingProgrammaticChange && view->window() && QApplication::focusWidget() == view;
    if (m_delegate) m_delegate->editorDidMoveCursor(line, column, changed.side(), byUser);
}

void CompareEditorController::clearUndoHistory() {
    m_undoStack->clear();
}

}  // namespace brindleaf
