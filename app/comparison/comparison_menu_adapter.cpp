/*
 * Answers the menus' questions about one comparison session and passes their commands on to it,
 * keeping no comparison state of its own. Queries read the session afresh at each call; commands
 * go straight to it, and its change signals then make FocusedSessions invalidate what the menus
 * show. Each access first checks that the session is still there: without one, queries give false,
 * empty or default values and commands do nothing. publishComparisonSession() is the way in: it
 * finds or makes the session's adapter and registers it for a window.
 */
#include "app/comparison/comparison_menu_adapter.h"

#include <algorithm>
#include <limits>

#include <QApplication>

#include "core/base/unicode.h"

namespace brindleaf {

namespace {

// The reference points into the session, so use it only while the session lives and do not keep it
// across calls that may change the pane.
const ComparisonSession::Pane& sessionPane(const ComparisonSession& session, PaneSide side) {
    // By reference: the pane holds the side's whole saved text.
    return side == PaneSide::left ? session.left() : session.right();
}

// Narrows the session's 64-bit numbers to the int the menu interface uses, stopping at the ends of
// the range. With a 32-bit int, 3,000,000,000 becomes 2,147,483,647, where a plain cast would give
// a negative number.
int clampedInt(std::int64_t value) {
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

// The session must exist when the adapter is made but is not owned by it. A query added to this
// class that reads further session state needs that state's change signal in the list below, or
// the menus keep showing the old answer until something else invalidates them.
ComparisonMenuAdapter::ComparisonMenuAdapter(ComparisonSession& session, QObject* parent)
    : QObject(parent), m_session(&session) {
    using Signal = void (ComparisonSession::*)();
    // Every state an item's title, switch or enabled state reads.
    static constexpr Signal kSignals[] = {
        &ComparisonSession::leftChanged,
        &ComparisonSession::rightChanged,
        &ComparisonSession::diffChanged,
        &ComparisonSession::textsAreIdenticalChanged,
        &ComparisonSession::currentDifferenceChanged,
        &ComparisonSession::isComparingChanged,
        &ComparisonSession::isDiffCurrentChanged,
        &ComparisonSession::binaryComparisonChanged,
        &ComparisonSession::syncPointsChanged,
        &ComparisonSession::detectsMovedLinesChanged,
        &ComparisonSession::focusedSideChanged,
        &ComparisonSession::lastSaveMessageChanged,
        &ComparisonSession::optionsChanged,
        &ComparisonSession::syntaxHighlightingEnabledChanged,
        &ComparisonSession::syncsHorizontalScrollingChanged,
        &ComparisonSession::showsWhitespaceChanged,
        &ComparisonSession::showsOnlyDifferencesChanged,
        &ComparisonSession::contextLinesChanged,
        &ComparisonSession::goToLineVisibleChanged,
        &ComparisonSession::wrapsLinesChanged,
        &ComparisonSession::searchVisibleChanged,
        &ComparisonSession::ignoreRulesVisibleChanged,
        &ComparisonSession::searchQueryChanged,
        &ComparisonSession::folderLinkChanged,
    };
    for (Signal signal : kSignals) {
        // `this` is only the context that ends the connection with the adapter; the lambda
        // captures nothing. An operation that raises several of these signals calls invalidate()
        // once for each.
        connect(&session, signal, this, [] { FocusedSessions::shared().invalidate(); });
    }
    // A session that goes away leaves every item disabled.
    connect(&session, &QObject::destroyed, this, [] { FocusedSessions::shared().invalidate(); });
}

// --- State ---

ComparisonMenuSession::Pane ComparisonMenuAdapter::pane(PaneSide side) const {
    // With the session gone, the caller gets a default Pane rather than an error.
    if (!m_session) return {};
    const ComparisonSession::Pane& pane = sessionPane(*m_session, side);
    // A snapshot of flags, so the pane's text is not copied. It does not follow later changes: ask
    // again after the session signals one.
    return {.isLoaded = pane.isLoaded(),
            .isBinary = pane.binaryByteCount.has_value(),
            .hasRevision = pane.revision.has_value(),
            .hasDocumentKind = pane.documentKind.has_value(),
            .isLockedByUser = pane.isLockedByUser,
            .isDirty = pane.isDirty};
}

// Left is merely the fallback without a session, so this answer alone does not show that a pane
// has the focus.
PaneSide ComparisonMenuAdapter::focusedSide() const {
    return m_session ? m_session->focusedSide() : PaneSide::left;
}

// The pattern of the yes/no queries here: && stops at a missing session, so the answer is false
// and nothing is dereferenced.
bool ComparisonMenuAdapter::canSave(PaneSide side) const {
    return m_session && m_session->canSave(side);
}

bool ComparisonMenuAdapter::bothTextsLoaded() const {
    return m_session && m_session->bothTextsLoaded();
}

bool ComparisonMenuAdapter::isDiffCurrent() const {
    return m_session && m_session->isDiffCurrent();
}

std::string ComparisonMenuAdapter::windowTitle() const {
    return m_session ? m_session->windowTitle() : std::string();
}

QWidget* ComparisonMenuAdapter::window() const {
    return m_session ? m_session->window() : nullptr;
}

// --- Files, saving and export ---

void ComparisonMenuAdapter::chooseFile(PaneSide side) {
    if (m_session) m_session->chooseFile(side);
}

QCoro::Task<> ComparisonMenuAdapter::pasteText(PaneSide side) {
    // The caller can await the result either way: without a session it gets a task that finishes
    // at once. The lambda must stay without captures, since the lambda object is gone at the end
    // of this statement while a coroutine would still refer to it.
    if (!m_session) return []() -> QCoro::Task<> { co_return; }();
    // The session's own task is handed over, not awaited here, so the adapter is not needed while
    // it runs.
    return m_session->pasteText(side);
}

void ComparisonMenuAdapter::saveFocusedPane() {
    if (m_session) m_session->saveFocusedPane();
}

void ComparisonMenuAdapter::saveFocusedPaneAs() {
    if (m_session) m_session->saveFocusedPaneAs();
}

void ComparisonMenuAdapter::saveAllPanes() {
    if (m_session) m_session->saveAllPanes();
}

void ComparisonMenuAdapter::revertFocusedPane() {
    if (m_session) m_session->revertFocusedPane();
}

bool ComparisonMenuAdapter::canSaveSession() const {
    return m_session && m_session->canSaveSession();
}

void ComparisonMenuAdapter::saveSession() {
    if (m_session) m_session->saveSession();
}

void ComparisonMenuAdapter::exportPatch() {
    // Runs on by itself; the session reports its own failures.
    if (m_session) (void)m_session->exportPatch();
}

void ComparisonMenuAdapter::exportReport() {
    if (m_session) m_session->exportReport();
}

// An empty result may mean that the session is gone or that it has no report to give; the caller
// cannot tell which.
std::optional<std::string> ComparisonMenuAdapter::reportHTML() const {
    return m_session ? m_session->reportHTML() : std::nullopt;
}

// --- The find bar ---

void ComparisonMenuAdapter::showSearch() {
    if (m_session) m_session->showSearch();
}

bool ComparisonMenuAdapter::isSearchVisible() const {
    return m_session && m_session->isSearchVisible();
}

// Converts at each call and returns a copy. The other way, search() hands its UTF-16 text to the
// session as it is.
std::u16string ComparisonMenuAdapter::searchQuery() const {
    return m_session ? unicode::toUtf16(m_session->searchQuery()) : std::u16string();
}

void ComparisonMenuAdapter::findNext() {
    if (m_session) m_session->findNext();
}

void ComparisonMenuAdapter::findPrevious() {
    if (m_session) m_session->findPrevious();
}

void ComparisonMenuAdapter::search(const std::u16string& text) {
    if (m_session) m_session->search(text);
}

// --- Display settings ---

bool ComparisonMenuAdapter::isSyntaxHighlightingEnabled() const {
    return m_session && m_session->isSyntaxHighlightingEnabled();
}

void ComparisonMenuAdapter::setSyntaxHighlightingEnabled(bool on) {
    // Nothing is invalidated here: the menus learn of the new value from the session's change
    // signal, as for the other settings in this section.
    if (m_session) m_session->setSyntaxHighlightingEnabled(on);
}

bool ComparisonMenuAdapter::showsOnlyDifferences() const {
    return m_session && m_session->showsOnlyDifferences();
}

void ComparisonMenuAdapter::setShowsOnlyDifferences(bool on) {
    if (m_session) m_session->setShowsOnlyDifferences(on);
}

int ComparisonMenuAdapter::contextLines() const {
    // Zero is also the answer without a session, so it does not prove that the session shows no
    // context.
    return m_session ? clampedInt(m_session->contextLines()) : 0;
}

void ComparisonMenuAdapter::setContextLines(int lines) {
    if (m_session) m_session->setContextLines(lines);
}

bool ComparisonMenuAdapter::wrapsLines() const {
    return m_session && m_session->wrapsLines();
}

void ComparisonMenuAdapter::setWrapsLines(bool on) {
    if (m_session) m_session->setWrapsLines(on);
}

bool ComparisonMenuAdapter::detectsMovedLines() const {
    return m_session && m_session->detectsMovedLines();
}

void ComparisonMenuAdapter::setDetectsMovedLines(bool on) {
    if (m_session) m_session->setDetectsMovedLines(on);
}

bool ComparisonMenuAdapter::showsWhitespace() const {
    return m_session && m_session->showsWhitespace();
}

void ComparisonMenuAdapter::setShowsWhitespace(bool on) {
    if (m_session) m_session->setShowsWhitespace(on);
}

bool ComparisonMenuAdapter::syncsHorizontalScrolling() const {
    return m_session && m_session->syncsHorizontalScrolling();
}

void ComparisonMenuAdapter::setSyncsHorizontalScrolling(bool on) {
    if (m_session) m_session->setSyncsHorizontalScrolling(on);
}

// --- Differences and copying ---

std::optional<int> ComparisonMenuAdapter::currentDifference() const {
    if (!m_session) return std::nullopt;
    std::optional<std::int64_t> current = m_session->currentDifference();
    if (!current) return std::nullopt;
    // The first two exits mean "no current difference", which differs from a difference at index
    // 0: test whether the optional holds a value, not whether the number is zero.
    return clampedInt(*current);
}

bool ComparisonMenuAdapter::canGoToPreviousDifference() const {
    return m_session && m_session->canGoToPreviousDifference();
}

bool ComparisonMenuAdapter::canGoToNextDifference() const {
    return m_session && m_session->canGoToNextDifference();
}

void ComparisonMenuAdapter::goToPreviousDifference() {
    if (m_session) m_session->goToPreviousDifference();
}

// The index is passed on unchanged, with no check against the number of differences here.
void ComparisonMenuAdapter::selectDifference(int index, bool reveal) {
    if (m_session) m_session->selectDifference(index, reveal);
}

bool ComparisonMenuAdapter::canCopy(TransferDirection direction) const {
    return m_session && m_session->canCopy(direction);
}

void ComparisonMenuAdapter::copyDifference(int index, TransferDirection direction) {
    if (m_session) m_session->copyDifference(index, direction);
}

void ComparisonMenuAdapter::copyAll(TransferDirection direction) {
    if (m_session) m_session->copyAll(direction);
}

// A missing delay stays missing instead of becoming zero, so the session can tell "none given"
// from "at once".
void ComparisonMenuAdapter::scheduleComparison(std::optional<std::chrono::milliseconds> delay) {
    if (m_session) m_session->scheduleComparison(delay);
}

// --- Alignment ---

std::string ComparisonMenuAdapter::alignLinesTitle() const {
    // The fixed title keeps the menu item labelled when there is no session to word it.
    return m_session ? m_session->alignLinesTitle() : std::string("Align Lines");
}

bool ComparisonMenuAdapter::hasCursorSyncPoint() const {
    return m_session && m_session->cursorSyncPoint().has_value();
}

void ComparisonMenuAdapter::alignCursorLines() {
    if (m_session) m_session->alignCursorLines();
}

bool ComparisonMenuAdapter::hasAlignmentAtCursor() const {
    // The alignment that "Remove Alignment" removes: one on the focused side's caret line.
    if (!m_session) return false;
    // Read once, because the side decides both whose caret is used and which half of each sync
    // point is compared.
    const PaneSide side = m_session->focusedSide();
    const std::optional<ComparisonSession::CursorPosition>& cursor = sessionPane(*m_session, side).cursor;
    if (!cursor) return false;
    const std::int64_t line = cursor->line - 1;
    return std::ranges::any_of(m_session->syncPoints(), [&](const SyncPoint& point) {
        return (side == PaneSide::left ? point.left : point.right) == line;
    });
}

void ComparisonMenuAdapter::removeAlignmentAtCursor() {
    if (m_session) m_session->removeAlignmentAtCursor();
}

std::size_t ComparisonMenuAdapter::syncPointCount() const {
    return m_session ? m_session->syncPoints().size() : 0;
}

void ComparisonMenuAdapter::removeAllSyncPoints() {
    // The menu's sync points are what the session calls alignments; both names mean the entries of
    // syncPoints().
    if (m_session) m_session->removeAllAlignments();
}

// --- Sides and the folder comparison ---

bool ComparisonMenuAdapter::canSwapSides() const {
    return m_session && m_session->canSwapSides();
}

void ComparisonMenuAdapter::swapSides() {
    if (m_session) m_session->swapSides();
}

bool ComparisonMenuAdapter::canToggleLock(PaneSide side) const {
    return m_session && m_session->canToggleLock(side);
}

void ComparisonMenuAdapter::toggleLock(PaneSide side) {
    if (m_session) m_session->toggleLock(side);
}

bool ComparisonMenuAdapter::hasAdjacentFolderFile(bool forward) const {
    // Only whether a file was found is kept. openAdjacentFolderFile() is given the direction, not
    // this file, so the session settles on the file itself.
    return m_session && m_session->adjacentFolderFile(forward).has_value();
}

QCoro::Task<> ComparisonMenuAdapter::openAdjacentFolderFile(bool forward) {
    if (!m_session) return []() -> QCoro::Task<> { co_return; }();
    return m_session->openAdjacentFolderFile(forward);
}

// --- Other views ---

bool ComparisonMenuAdapter::canCompareBytes() const {
    return m_session && m_session->canCompareBytes();
}

void ComparisonMenuAdapter::compareBytes() {
    if (m_session) m_session->compareBytes();
}

void ComparisonMenuAdapter::copyPatch() {
    // As with exportPatch(), the result is dropped, so the caller is not told how the copying
    // went.
    if (m_session) (void)m_session->copyPatch();
}

// The session has no JSON or XML formatting yet.
bool ComparisonMenuAdapter::isJSONComparison() const {
    return false;
}

void ComparisonMenuAdapter::formatJSON(bool /*sortKeys*/) {}

bool ComparisonMenuAdapter::isXMLComparison() const {
    return false;
}

void ComparisonMenuAdapter::formatXML() {}

bool ComparisonMenuAdapter::hasStructuredFormat(PaneSide side) const {
    // Asked for each side separately, since one side may have a format where the other has none.
    return m_session && m_session->structuredFormat(side).has_value();
}

bool ComparisonMenuAdapter::showsStructure() const {
    return m_session && m_session->viewMode() == ViewMode::structure;
}

void ComparisonMenuAdapter::setShowsStructure(bool on) {
    // Switching off goes to the text view whatever the mode was before; no earlier mode is
    // remembered.
    if (m_session) m_session->setViewMode(on ? ViewMode::structure : ViewMode::text);
}

bool ComparisonMenuAdapter::canCompareWithGitHead() const {
    return m_session && m_session->canCompareWithGitHead();
}

void ComparisonMenuAdapter::compareFocusedFileWithGitHead() {
    if (m_session) m_session->compareFocusedFileWithGitHead();
}

void ComparisonMenuAdapter::showFileHistory() {
    if (m_session) m_session->showFileHistory();
}

std::optional<std::filesystem::path> ComparisonMenuAdapter::workingFile(PaneSide side) const {
    return m_session ? m_session->workingFile(side) : std::nullopt;
}

// --- Options and sheets ---

DiffOptions ComparisonMenuAdapter::options() const {
    // This is a copy, so editing it changes nothing by itself. To change one option, alter the
    // copy and give the whole set to setOptions(), which keeps the others as they were.
    return m_session ? m_session->options() : DiffOptions{};
}

void ComparisonMenuAdapter::setOptions(const DiffOptions& options) {
    if (m_session) m_session->setOptions(options);
}

void ComparisonMenuAdapter::showIgnoreRules() {
    // Opens no window itself: it sets a flag of the session, whose change signal is among those
    // connected in the constructor. showGoToLine() works the same way.
    if (m_session) m_session->setIgnoreRulesVisible(true);
}

bool ComparisonMenuAdapter::canGoToLine() const {
    return m_session && m_session->canGoToLine();
}

void ComparisonMenuAdapter::showGoToLine() {
    if (m_session) m_session->setGoToLineVisible(true);
}

// --- Publishing ---

ComparisonMenuAdapter* publishComparisonSession(ComparisonSession& session, QWidget* window) {
    // Publishing again reuses the adapter already attached to the session. A second one would
    // connect to the same signals and invalidate the menus twice for each change.
    auto* adapter = session.findChild<ComparisonMenuAdapter*>(QString(), Qt::FindDirectChildrenOnly);
    // The session becomes the parent and deletes the adapter, so callers must not. QObject emits
    // destroyed() before deleting its children, so the adapter is still there to pass on that its
    // session is going.
    if (!adapter) adapter = new ComparisonMenuAdapter(session, &session);
    // Done for a reused adapter too, so a session can be published for another window than before.
    FocusedSessions::shared().publishComparison(window, adapter);
    return adapter;
}

}  // namespace brindleaf
