// Stepping through differences, copying them, aligning lines, swapping and locking sides.

#include <algorithm>

#include <QUndoStack>

#include "app/base/assign_property.h"
#include "app/comparison/comparison_session.h"
#include "app/files/side_file.h"
#include "app/shell/accessibility.h"
#include "core/diff/change_transfer.h"
#include "core/diff/diff_layout.h"
#include "core/text/line_index.h"

namespace brindleaf {

// Takes a 0-based index into the differences of the last comparison. With no comparison or an
// index out of range, the selection stays as it was, without a beep. With reveal false only the
// selection moves: no scrolling, no announcement.
void ComparisonSession::selectDifference(std::int64_t index, bool reveal) {
    if (!m_diff || index < 0 || index >= static_cast<std::int64_t>(m_diff->differences().size())) return;
    setCurrentDifference(index);
    if (!reveal) return;
    if (m_editor) m_editor->revealDifference(index, m_focusedSide);
    DiffLayout layout(*m_diff);
    // The layout's region list is measured on its own, so an index past its end only skips the
    // announcement. Spoken positions count from 1: index 2 of five differences is read as "3 of
    // 5".
    if (index < static_cast<std::int64_t>(layout.regions().size())) {
        const std::string description = layout.regions()[static_cast<std::size_t>(index)].description();
        Accessibility::announce(
            description + ", " + std::to_string(index + 1) + " of " + std::to_string(m_diff->differences().size()),
            window());
    }
}

// While the structure view shows, the steps go through its differences and leave the text's
// selected difference alone: the text is hidden there.
bool ComparisonSession::canGoToPreviousDifference() const {
    if (m_structure.viewMode() == ViewMode::structure) return m_structure.steps().previous.has_value();
    // With nothing selected, a step back is allowed if there is any difference at all. At index 0
    // it is refused, as the steps do not wrap.
    return m_diff && !m_diff->differences().empty() && (!m_currentDifference || *m_currentDifference > 0);
}

void ComparisonSession::goToPreviousDifference() {
    if (!canGoToPreviousDifference()) {
        beep();
        return;
    }
    if (m_structure.viewMode() == ViewMode::structure) {
        m_structure.selectDifference(*m_structure.steps().previous);
        return;
    }
    const auto count = static_cast<std::int64_t>(m_diff->differences().size());
    // The check above has ruled out a missing or empty comparison and index 0, so the result is
    // never negative. Of five differences, a step back goes from 2 to 1, and from no selection to
    // 4, the last.
    selectDifference(m_currentDifference ? *m_currentDifference - 1 : count - 1, /*reveal=*/true);
}

bool ComparisonSession::canGoToNextDifference() const {
    if (m_structure.viewMode() == ViewMode::structure) return m_structure.steps().next.has_value();
    // No selection counts as -1, just before the first difference. With five differences, -1 to 3
    // can step forward and 4 cannot.
    return m_diff && !m_diff->differences().empty() &&
           m_currentDifference.value_or(-1) < static_cast<std::int64_t>(m_diff->differences().size()) - 1;
}

void ComparisonSession::goToNextDifference() {
    if (!canGoToNextDifference()) {
        beep();
        return;
    }
    if (m_structure.viewMode() == ViewMode::structure) {
        m_structure.selectDifference(*m_structure.steps().next);
        return;
    }
    selectDifference(m_currentDifference.value_or(-1) + 1, /*reveal=*/true);
}

// Whether copies may write to this side. The user's lock is only one reason to refuse: a revision,
// a side with a document kind, an archive copy and a side still loading refuse them too.
bool ComparisonSession::isEditableTarget(PaneSide side) const {
    const Pane& pane = m_panes[index(side)];
    return !pane.revision && !pane.documentKind && !pane.isLockedByUser && !(pane.url && isArchiveCopy(*pane.url)) &&
           !pane.isLoading;
}

// Does not ask whether the comparison is current. copyDifference checks that itself, because its
// index belongs to one comparison, while copyAll needs only the two texts.
bool ComparisonSession::canCopy(TransferDirection direction) const {
    return bothTextsLoaded() && isEditableTarget(TransferDirections::target(direction));
}

void ComparisonSession::copyDifference(std::int64_t differenceIndex, TransferDirection direction) {
    // After an edit the differences still describe the earlier texts, so a block taken from them
    // could land on the wrong lines. The copy is refused until a new comparison has ended.
    if (!m_isDiffCurrent || !canCopy(direction) || !m_diff || differenceIndex < 0 ||
        differenceIndex >= static_cast<std::int64_t>(m_diff->differences().size())) {
        beep();
        return;
    }
    const DiffBlock block = m_diff->differences()[static_cast<std::size_t>(differenceIndex)];
    std::optional<std::u16string> text =
        ChangeTransfer::apply(block, direction, this->text(PaneSide::left).str(), this->text(PaneSide::right).str());
    if (!text) {
        beep();
        return;
    }
    const bool toRight = direction == TransferDirection::leftToRight;
    // The target's whole text is replaced, even for one block, and the title becomes the name of
    // the undo step.
    replaceText(TransferDirections::target(direction), *text, toRight ? "Copy to Right" : "Copy to Left");
    setCurrentDifference(differenceIndex);
    scheduleComparison();
}

void ComparisonSession::copyAll(TransferDirection direction) {
    if (!canCopy(direction)) {
        beep();
        return;
    }
    const bool toRight = direction == TransferDirection::leftToRight;
    replaceText(TransferDirections::target(direction), text(TransferDirections::source(direction)).view(),
                toRight ? "Copy All to Right" : "Copy All to Left");
    // Both sides now hold the same text, so no difference is left to select.
    setCurrentDifference(std::nullopt);
    scheduleComparison();
}

std::optional<SyncPoint> ComparisonSession::cursorSyncPoint() const {
    if (!bothTextsLoaded() || !left().cursor || !right().cursor) return std::nullopt;
    return SyncPoint{.left = left().cursor->line - 1, .right = right().cursor->line - 1};
}

std::string ComparisonSession::alignLinesTitle() const {
    if (!cursorSyncPoint()) return "Align Lines";
    return "Align Left Line " + std::to_string(left().cursor->line) + " with Right Line " +
           std::to_string(right().cursor->line);
}

void ComparisonSession::alignCursorLines() {
    std::optional<SyncPoint> point = cursorSyncPoint();
    if (!point) {
        beep();
        return;
    }
    // Adding a point drops those it crosses. With {9, 13} in the list, adding {12, 12} leaves only
    // {12, 12}: its left line comes later but its right line earlier.
    setSyncPoints(SyncPoint::adding(*point, m_syncPoints));
    scheduleComparison();
    Accessibility::announce(
        "Left line " + std::to_string(point->left + 1) + " aligned with right line " + std::to_string(point->right + 1),
        window());
}

std::optional<SyncPoint> ComparisonSession::alignmentAtCursor() const {
    const Pane& focused = m_panes[index(m_focusedSide)];
    if (!focused.cursor) return std::nullopt;
    const std::int64_t line = focused.cursor->line - 1;
    auto found = std::find_if(m_syncPoints.begin(), m_syncPoints.end(), [&](const SyncPoint& point) {
        return (m_focusedSide == PaneSide::left ? point.left : point.right) == line;
    });
    if (found == m_syncPoints.end()) return std::nullopt;
    return *found;
}

void ComparisonSession::removeAlignmentAtCursor() {
    std::optional<SyncPoint> point = alignmentAtCursor();
    if (!point) {
        beep();
        return;
    }
    std::vector<SyncPoint> kept = m_syncPoints;
    // Erases each equal copy of the point, so one that was set twice goes in a single step. The
    // work is done on a copy of the list so that setSyncPoints can still see a change from the old
    // one.
    std::erase(kept, *point);
    setSyncPoints(std::move(kept));
    scheduleComparison();
}

void ComparisonSession::removeAllAlignments() {
    if (m_syncPoints.empty()) return;
    setSyncPoints({});
    scheduleComparison();
}

void ComparisonSession::setSyncPoints(std::vector<SyncPoint> points) {
    // The editor hears of the list also when it is unchanged; observers only of a change.
    if (m_editor) m_editor->setSyncPoints(points);
    // The list is moved from here, so the editor has to be given it first.
    assignProperty(this, m_syncPoints, std::move(points), &ComparisonSession::syncPointsChanged);
}

// One loaded side is enough, since the other can take part as empty. A side still loading blocks
// the swap.
bool ComparisonSession::canSwapSides() const {
    return !left().isLoading && !right().isLoading && (left().isLoaded() || right().isLoaded());
}

void ComparisonSession::swapSides() {
    if (!canSwapSides()) {
        beep();
        return;
    }
    // Binary is asked first, so that such a side is never carried over as text. A side with
    // nothing loaded but with edits still holds typed text, which must cross as well.
    auto documentOf = [this](PaneSide side) {
        const Pane& pane = m_panes[index(side)];
        if (pane.binaryByteCount) return PaneDocument::makeBinary();
        if (pane.isLoaded() || pane.isDirty) return PaneDocument::makeText(text(side).shared(), text(side).lines());
        return PaneDocument::makeEmpty();
    };
    // Both documents are taken before the panes are exchanged. Afterwards each pane's flags would
    // be read together with the other side's text.
    const PaneDocument leftDocument = documentOf(PaneSide::left);
    const PaneDocument rightDocument = documentOf(PaneSide::right);
    // Mirrored before the texts are exchanged, which drops them as any load does.
    std::vector<SyncPoint> mirrored;
    mirrored.reserve(m_syncPoints.size());
    for (const SyncPoint& point : m_syncPoints) mirrored.push_back({.left = point.right, .right = point.left});
    // Loads and saves under way belong to the sides as they were: their results are dropped.
    beginReplacement(PaneSide::left);
    beginReplacement(PaneSide::right);
    std::swap(m_panes[0], m_panes[1]);
    // The JSON answers go with their texts, a sniff in flight included.
    std::swap(m_jsonSniffs[0], m_jsonSniffs[1]);
    // Exchanged along with the panes, because watchFile below goes by side and needs each pane
    // next to its own file entry.
    std::swap(m_files[0], m_files[1]);
    emit leftChanged();
    emit rightChanged();
    showSideText(rightDocument, PaneSide::left);
    showSideText(leftDocument, PaneSide::right);
    for (PaneSide side : PaneSides::allCases) {
        const Pane& pane = m_panes[index(side)];
        // The editor's read-only state belongs to the side, so it is worked out again from the
        // pane that has just arrived there.
        setReadOnly(pane.revision || pane.documentKind || pane.isLockedByUser || (pane.url && isArchiveCopy(*pane.url)),
                    side);
    }
    for (PaneSide side : PaneSides::allCases) followDocumentBuilding(side);
    setSyncPoints(std::move(mirrored));
    // Both old watches end before either new one starts, so neither side is left following the
    // path it had before.
    for (auto& file : m_files) file->watch(std::nullopt, this, {});
    for (PaneSide side : PaneSides::allCases) watchFile(side);
    m_relations.sidesDidSwap();
    // The steps were recorded for the sides as they were, and undoing one now would put a text on
    // the wrong side.
    m_undoStack.clear();
    setCurrentDifference(std::nullopt);
    ++m_textGeneration;
    updateSyntaxLanguages();
    refreshWindowState();
    scheduleComparison();
}

// A revision or a side with a document kind is read-only in any case, so a user's lock would
// change nothing there.
bool ComparisonSession::canToggleLock(PaneSide side) const {
    const Pane& pane = m_panes[index(side)];
    return pane.isLoaded() && !pane.binaryByteCount && !pane.revision && !pane.documentKind;
}

void ComparisonSession::toggleLock(PaneSide side) {
    if (!canToggleLock(side)) {
        beep();
        return;
    }
    Pane pane = m_panes[index(side)];
    pane.isLockedByUser = !pane.isLockedByUser;
    // Read before the pane is moved away on the next line.
    const bool locked = pane.isLockedByUser;
    storePane(side, std::move(pane));
    // Unlocking an archive copy leaves it read-only. Revisions and document kinds need no test
    // here, since canToggleLock has refused them.
    setReadOnly(locked || (m_panes[index(side)].url && isArchiveCopy(*m_panes[index(side)].url)), side);
    Accessibility::announce(std::string(PaneSides::title(side)) + " side " + (locked ? "locked" : "unlocked"),
                            window());
}

bool ComparisonSession::canGoToLine() const {
    auto hasText = [this](PaneSide side) {
        const Pane& pane = m_panes[index(side)];
        return pane.isLoaded() && !pane.binaryByteCount;
    };
    return hasText(m_focusedSide) || hasText(PaneSides::opposite(m_focusedSide));
}

void ComparisonSession::goToLine(std::int64_t line) {
    auto hasText = [this](PaneSide side) {
        const Pane& pane = m_panes[index(side)];
        return pane.isLoaded() && !pane.binaryByteCount;
    };
    // Falls back to the other side when the focused one has no text. The focus then moves there
    // with the caret.
    const PaneSide side = hasText(m_focusedSide) ? m_focusedSide : PaneSides::opposite(m_focusedSide);
    if (!hasText(side)) {
        beep();
        return;
    }
    // Kept within the side's lines while still 1-based, so that no number turns negative or overflows.
    const auto lineCount = static_cast<std::int64_t>(text(side).lines().lineCount());
    // For eleven lines, 12 becomes 11 and is sent as the 0-based 10, while the smallest 64-bit
    // number becomes 1 and is sent as 0. An upper bound of at least 1 keeps the range valid for
    // std::clamp when a text has no lines.
    const std::int64_t target = std::clamp<std::int64_t>(line, 1, std::max<std::int64_t>(lineCount, 1));
    if (m_editor) m_editor->goToLine(target - 1, side);
    focusEditor(side);
}

std::int64_t ComparisonSession::focusedLineCount() const {
    return static_cast<std::int64_t>(text(m_focusedSide).lines().lineCount());
}

}  // namespace brindleaf
