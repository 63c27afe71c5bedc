/*
 * Drives a comparison session through difference steps, copies, locks, swaps, line jumps and
 * alignments, and checks the texts, flags and selection that result. Most tests write two small
 * files, load them and wait until the comparison is current before acting, because copies of a
 * single difference depend on it. Some sessions run without an editor, while others have a widget
 * whose caret and alignment list are compared with the session's own. Two tests hold a save at a
 * hook in the file writer, so that a swap falls in the middle of it; they share two atomic flags
 * with the writing thread.
 */
#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

#include <QSignalSpy>
#include <QUndoStack>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/comparison/comparison_session.h"
#include "app/comparison/comparison_test_support.h"
#include "app/requests/comparison_request.h"
#include "app/shell/accessibility.h"
#include "app/shell/app_defaults.h"
#include "app/shell/recording_alerts.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"
#include "core/text/safe_file_writer.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using testing::RecordingAlerts;

using testing::run;

// While true, the writing thread stays inside the hook. It must be set before the save starts, or
// the save would pass straight through.
std::atomic<bool> gHeld{false};
// Set by the writing thread once it is inside the hook. Tests wait for it before they swap, so the
// save is certainly under way by then.
std::atomic<bool> gWaiting{false};
// Runs on the saving thread, not the test's: the test goes on processing events while this loop
// waits, and only the test ends it by clearing gHeld.
void hold(const fs::path&) {
    gWaiting = true;
    while (gHeld) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gWaiting = false;
}

class ComparisonSessionNavigationTest : public testing::ComparisonSessionFixture {
protected:
    // A test that fails midway may leave the writer waiting, so it is released first. The hook is
    // removed so that saves in later tests are not routed through it.
    void TearDown() override {
        gHeld = false;
        SafeFileWriter::forTesting::setAfterPlacingHook(nullptr);
    }
    // Both conditions are needed: right after an edit the new comparison may be scheduled but not
    // yet running, and then only isDiffCurrent tells that the result is old. A timeout ends this
    // helper alone, and the calling test carries on with the failure recorded.
    static void settle(ComparisonSession& session) {
        ASSERT_TRUE(testing::processEventsUntil([&] { return !session.isComparing() && session.isDiffCurrent(); }));
    }
    // The file names are fixed, and tests rely on them later to tell which file a side has. On
    // return the comparison of the two texts is current.
    void loadBoth(ComparisonSession& session, const std::string& left, const std::string& right) {
        run(session.load(folder.write("left.txt", left), PaneSide::left));
        run(session.load(folder.write("right.txt", right), PaneSide::right));
        settle(session);
    }
};

// Five differences, one every other line.
constexpr const char* kLeft = "a\n1\nb\n2\nc\n3\nd\n4\ne\n5\nf\n";
constexpr const char* kRight = "a\nX\nb\nX\nc\nX\nd\nX\ne\nX\nf\n";

// Also covers the start without a selection: forward then goes to the first difference and back to
// the last.
TEST_F(ComparisonSessionNavigationTest, StepsThroughTheDifferencesWithoutWrapping) {
    auto session = makeSession();
    loadBoth(*session, kLeft, kRight);
    ASSERT_EQ(session->diff()->differences().size(), 5u);
    struct Case {
        std::optional<std::int64_t> from;
        bool next;
        std::optional<std::int64_t> expected;  // absent: refused
    };
    const std::vector<Case> cases = {
        {std::nullopt, true, 0}, {std::nullopt, false, 4}, {2, true, 3}, {2, false, 1},
        {4, true, std::nullopt}, {0, false, std::nullopt}, {3, true, 4}, {1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.value_or(-1)) + (c.next ? " next" : " previous"));
        // Each case sets its own starting point, so none depends on where the one before it ended.
        session->setCurrentDifference(c.from);
        EXPECT_EQ(c.next ? session->canGoToNextDifference() : session->canGoToPreviousDifference(),
                  c.expected.has_value());
        if (c.next) {
            session->goToNextDifference();
        } else {
            session->goToPreviousDifference();
        }
        // A refused step must leave the selection where it was, not clear it.
        EXPECT_EQ(session->currentDifference(), c.expected ? c.expected : c.from);
    }
    session->setCurrentDifference(1);
    // With five differences, 5 is the first index past the end and -1 the last before the start.
    for (std::int64_t outside : {7, 5, -1}) {
        session->selectDifference(outside, /*reveal=*/true);
        EXPECT_EQ(session->currentDifference(), 1);
    }
}

// A copy made from an outdated comparison must change nothing, and one made after the next
// comparison must touch only its own lines.
TEST_F(ComparisonSessionNavigationTest, CopiesWaitForACurrentComparisonAndAreNamedUndoSteps) {
    auto session = makeSession();
    loadBoth(*session, kLeft, kRight);
    // Only the last changed line differs, Y for X. Difference 0 would still fit the text, yet its
    // copy is refused because the comparison as a whole is out of date.
    testing::edit(*session, u"a\nX\nb\nX\nc\nX\nd\nX\ne\nY\nf\n", PaneSide::right);
    ASSERT_FALSE(session->isDiffCurrent());
    // The edit may have left steps of its own, so the refusal is measured against this count and
    // not against zero.
    const int steps = session->undoStack().count();
    session->copyDifference(0, TransferDirection::rightToLeft);
    EXPECT_EQ(session->undoStack().count(), steps);
    EXPECT_EQ(session->text(PaneSide::left).str(), u"a\n1\nb\n2\nc\n3\nd\n4\ne\n5\nf\n");

    settle(*session);
    session->copyDifference(0, TransferDirection::rightToLeft);
    EXPECT_EQ(session->text(PaneSide::left).str(), u"a\nX\nb\n2\nc\n3\nd\n4\ne\n5\nf\n");
    EXPECT_EQ(session->undoStack().undoText(), "Copy to Left");
    EXPECT_EQ(session->currentDifference(), 0);
    EXPECT_TRUE(session->left().isDirty);

    settle(*session);
    session->copyAll(TransferDirection::leftToRight);
    EXPECT_EQ(session->text(PaneSide::right).str(), session->text(PaneSide::left).str());
    EXPECT_EQ(session->undoStack().undoText(), "Copy All to Right");
    // Unlike a single copy, which keeps its index selected, copying all clears the selection.
    EXPECT_EQ(session->currentDifference(), std::nullopt);
}

// The lock works by direction: with the right side locked, copies to the left still go through.
TEST_F(ComparisonSessionNavigationTest, ALockedSideTakesNoCopiesAndNoSave) {
    auto session = makeSession();
    loadBoth(*session, "a\n", "b\n");
    // Gives the right side something to save, so that the lock alone explains why canSave turns
    // false and then true again.
    testing::edit(*session, u"b2\n", PaneSide::right);
    settle(*session);
    EXPECT_TRUE(session->canCopy(TransferDirection::leftToRight));
    session->toggleLock(PaneSide::right);
    EXPECT_TRUE(session->isReadOnly(PaneSide::right));
    EXPECT_FALSE(session->canCopy(TransferDirection::leftToRight));
    EXPECT_TRUE(session->canCopy(TransferDirection::rightToLeft));
    EXPECT_FALSE(session->canSave(PaneSide::right));
    // Calls the copy in spite of canCopy's answer, to show that the method itself refuses.
    session->copyAll(TransferDirection::leftToRight);
    EXPECT_EQ(session->text(PaneSide::right).str(), u"b2\n");
    session->toggleLock(PaneSide::right);
    EXPECT_FALSE(session->isReadOnly(PaneSide::right));
    EXPECT_TRUE(session->canSave(PaneSide::right));
}

TEST_F(ComparisonSessionNavigationTest, SwappingMovesEverythingOfASideAcross) {
    auto session = makeSession();
    loadBoth(*session, "left\n", "right\n");
    // Only the left side is edited, so the dirty flag shows which pane went where.
    testing::edit(*session, u"left, edited\n", PaneSide::left);
    // The two numbers differ, so a point left unmirrored would be noticed. Both lie past the end
    // of these one-line texts: the list is mirrored without regard to the line counts.
    session->setSyncPoints({{.left = 3, .right = 7}});
    ASSERT_TRUE(session->canSwapSides());
    session->swapSides();
    EXPECT_EQ(session->text(PaneSide::right).str(), u"left, edited\n");
    EXPECT_EQ(session->text(PaneSide::left).str(), u"right\n");
    EXPECT_TRUE(session->right().isDirty);
    EXPECT_FALSE(session->left().isDirty);
    EXPECT_EQ(session->right().url, folder / "left.txt");
    ASSERT_TRUE(session->fileWatcher(PaneSide::right));
    EXPECT_EQ(session->fileWatcher(PaneSide::right)->path(), folder / "left.txt");
    // The edit had been made before the swap, and its undo step must not outlive it.
    EXPECT_EQ(session->undoStack().count(), 0);
    EXPECT_EQ(session->syncPoints(), (std::vector<SyncPoint>{{.left = 7, .right = 3}}));
    EXPECT_EQ(session->currentDifference(), std::nullopt);

    // With neither side loaded there is nothing to exchange.
    auto empty = makeSession();
    EXPECT_FALSE(empty->canSwapSides());
}

// The save begins on the left and ends when its file is on the right. Its result must not be
// written to the pane that has since taken the left side.
TEST_F(ComparisonSessionNavigationTest, ASaveThatEndsAfterASwapLeavesBothSidesAlone) {
    auto session = makeSession();
    loadBoth(*session, "l\n", "r\n");
    testing::edit(*session, u"l2\n", PaneSide::left);
    // Copied now, because after the swap right() gives the other pane.
    const FileSnapshot rightSnapshot = *session->right().snapshot;
    gHeld = true;
    SafeFileWriter::forTesting::setAfterPlacingHook(hold);
    // The task is kept and not awaited, so the test can swap while the file is still being
    // written.
    auto saving = session->save(PaneSide::left);
    ASSERT_TRUE(testing::processEventsUntil([] { return gWaiting.load(); }));
    session->swapSides();
    gHeld = false;
    // The swap does not make the save fail: the file was written, and the caller is told so.
    EXPECT_TRUE(QCoro::waitFor(saving));
    SafeFileWriter::forTesting::setAfterPlacingHook(nullptr);
    EXPECT_EQ(testing::readFile(folder / "left.txt"), "l2\n");
    // The old right pane, now on the left, still knows its own file.
    EXPECT_EQ(session->left().url, folder / "right.txt");
    // Had the save's result been put on the side where it began, this pane would hold the snapshot
    // of left.txt.
    EXPECT_EQ(session->left().snapshot, rightSnapshot);
    EXPECT_EQ(session->right().url, folder / "left.txt");
    EXPECT_EQ(session->lastSaveMessage(), "Saved “left.txt”");
}

// The mark of a running save must follow the file across, or a second write of the same file could
// start from its new side.
TEST_F(ComparisonSessionNavigationTest, ASaveInFlightMovesWithItsPaneOnASwap) {
    auto session = makeSession();
    loadBoth(*session, "l\n", "r\n");
    testing::edit(*session, u"l2\n", PaneSide::left);
    // Both sides are edited so that each would be free to save; only the running save then
    // separates them.
    testing::edit(*session, u"r2\n", PaneSide::right);
    gHeld = true;
    SafeFileWriter::forTesting::setAfterPlacingHook(hold);
    auto saving = session->save(PaneSide::left);
    ASSERT_TRUE(testing::processEventsUntil([] { return gWaiting.load(); }));
    session->swapSides();
    // The file being written is on the right now: no second save of it may start.
    EXPECT_TRUE(session->isSaving(PaneSide::right));
    EXPECT_FALSE(session->canSave(PaneSide::right));
    EXPECT_FALSE(session->isSaving(PaneSide::left));
    EXPECT_TRUE(session->canSave(PaneSide::left));
    gHeld = false;
    EXPECT_TRUE(QCoro::waitFor(saving));
    SafeFileWriter::forTesting::setAfterPlacingHook(nullptr);
    // Checked on both sides, since an ending noted only on the side where the save began would
    // leave the right one marked as saving.
    EXPECT_FALSE(session->isSaving(PaneSide::left));
    EXPECT_FALSE(session->isSaving(PaneSide::right));
}

// The selection reaches the editor in each case, but the caret moves only on a reveal and only on
// the focused side.
TEST_F(ComparisonSessionNavigationTest, SelectingADifferenceTellsTheEditorAndRevealsItOnlyWhenAsked) {
    auto session = makeEditorSession();
    loadBoth(*session, kLeft, kRight);
    testing::userFocuses(*session, PaneSide::right);
    // Revealing a difference puts the caret at its first line on the focused side.
    const auto caret = [&](PaneSide side) { return widget->pane(side).textView()->selection(); };
    // Called before any reveal, so a caret still at 0 shows that selecting alone did not move it.
    session->selectDifference(2, /*reveal=*/false);
    EXPECT_EQ(widget->currentDifference(), 2);
    EXPECT_EQ(caret(PaneSide::right), PaneSelection::caret(0)) << "not revealed";
    session->goToNextDifference();
    EXPECT_EQ(widget->currentDifference(), 3);
    const PaneSelection revealed = caret(PaneSide::right);
    EXPECT_EQ(revealed, PaneSelection::caret(widget->paneText(PaneSide::right).lineStart(7)));
    EXPECT_EQ(caret(PaneSide::left), PaneSelection::caret(0));
    session->selectDifference(9, /*reveal=*/true);
    EXPECT_EQ(widget->currentDifference(), 3) << "out of range is ignored";
    EXPECT_EQ(caret(PaneSide::right), revealed);
}

// Covers three things: no text on either side, a focused side without text, and numbers outside
// the text's lines.
TEST_F(ComparisonSessionNavigationTest, GoToLineClampsToTheSideAndFallsBackToTheSideWithText) {
    auto session = makeEditorSession();
    testing::activeEditor(*session);
    // With no text on either side the call must leave no cursor behind.
    session->goToLine(1);
    EXPECT_EQ(session->left().cursor, std::nullopt) << "no side has text";

    run(session->load(folder.write("left.txt", kLeft), PaneSide::left));  // 11 lines
    testing::userFocuses(*session, PaneSide::right);                      // empty, so the left side is used
    struct Case {
        std::int64_t line;
        std::int64_t expected;  // 0-based
    };
    // Line numbers come in counted from 1. The two extreme values would overflow or turn negative
    // if 1 were taken off before they are brought into range.
    const std::vector<Case> cases{
        {.line = 3, .expected = 2},
        {.line = 1, .expected = 0},
        {.line = 0, .expected = 0},
        {.line = std::numeric_limits<std::int64_t>::min(), .expected = 0},
        {.line = 11, .expected = 10},
        {.line = 12, .expected = 10},
        {.line = std::numeric_limits<std::int64_t>::max(), .expected = 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        session->goToLine(c.line);
        // The cursor counts lines and columns from 1, hence the added 1; the jump lands in the
        // first column.
        EXPECT_EQ(session->left().cursor, (ComparisonSession::CursorPosition{c.expected + 1, 1}));
        // The first call moves the focus to the left side, and the later cases start from there.
        EXPECT_EQ(session->focusedSide(), PaneSide::left);
    }
}

// An emptied list must reach the editor too, or it would go on showing the old alignment.
TEST_F(ComparisonSessionNavigationTest, AlignmentsReachTheEditor) {
    auto session = makeEditorSession();
    loadBoth(*session, kLeft, kRight);
    const std::vector<SyncPoint> points{{.left = 2, .right = 4}};
    session->setSyncPoints(points);
    EXPECT_EQ(widget->syncPoints(), points);
    session->removeAllAlignments();
    EXPECT_TRUE(widget->syncPoints().empty());
}

// Thirty numbered lines on the left, the same on the right with line 15 changed.
std::string numberedLines(bool changed) {
    std::string text;
    for (int line = 1; line <= 30; ++line) text += (changed && line == 15 ? "changed" : std::to_string(line)) + "\n";
    return text;
}

// Adds what alignment tests need: an editor in which carets can be placed, a visible window for
// the announcements and a count of the beeps.
class ComparisonSessionAlignmentTest : public ComparisonSessionNavigationTest {
public:
    // For the case tables' set-ups.
    using ComparisonSessionNavigationTest::loadBoth;

    void SetUp() override {
        ComparisonSessionNavigationTest::SetUp();
        window = std::make_unique<QWidget>();
        window->show();
    }
    // Hides the base fixture's function of the same name and makes sessions with the widget
    // editor, since aligning needs cursors.
    std::unique_ptr<ComparisonSession> makeSession() {
        auto session = makeEditorSession();
        // Kept without ownership for placeCursor, so it may be used only while the session
        // returned last is alive.
        made = session.get();
        session->setBeeper([this] { ++beeps; });
        // Announcements are spoken in the session's window.
        session->attach(window.get());
        return session;
    }
    // The user's click on a 0-based line of the session last made.
    void placeCursor(PaneSide side, std::int64_t line) { testing::userPlacesCaret(*made, line, side); }

    // Owned by the fixture and so still there when the sessions, which are locals of the test
    // bodies, are destroyed.
    std::unique_ptr<QWidget> window;
    ComparisonSession* made = nullptr;
    int beeps = 0;
};

TEST_F(ComparisonSessionAlignmentTest, AligningTheCursorLinesAddsAPointAndDropsTheOnesItCrosses) {
    auto session = makeSession();
    loadBoth(*session, numberedLines(false), numberedLines(true));
    struct Step {
        std::int64_t left, right;  // 0-based cursor lines
        const char* title;
        std::vector<SyncPoint> expected;
    };
    // The steps share one session, so each starts from the list the last one left. {12, 12} drops
    // {9, 13}, which it crosses; {20, 25} and {2, 1} cross nothing and are put in line order. {20,
    // 0} crosses {2, 1} and {12, 12} and has its left line in common with {20, 25}, so it ends up
    // alone.
    const std::vector<Step> steps = {
        {9, 13, "Align Left Line 10 with Right Line 14", {{.left = 9, .right = 13}}},
        {12, 12, "Align Left Line 13 with Right Line 13", {{.left = 12, .right = 12}}},
        {20, 25, "Align Left Line 21 with Right Line 26", {{.left = 12, .right = 12}, {.left = 20, .right = 25}}},
        {2,
         1,
         "Align Left Line 3 with Right Line 2",
         {{.left = 2, .right = 1}, {.left = 12, .right = 12}, {.left = 20, .right = 25}}},
        {20, 0, "Align Left Line 21 with Right Line 1", {{.left = 20, .right = 0}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        placeCursor(PaneSide::left, step.left);
        placeCursor(PaneSide::right, step.right);
        EXPECT_EQ(session->cursorSyncPoint(), (SyncPoint{.left = step.left, .right = step.right}));
        EXPECT_EQ(session->alignLinesTitle(), step.title);
        QSignalSpy pointsSpy(session.get(), &ComparisonSession::syncPointsChanged);
        session->alignCursorLines();
        EXPECT_EQ(beeps, 0);
        // Dropping the crossed points and adding the new one must be seen as one change, with no
        // half-finished list in between.
        EXPECT_EQ(pointsSpy.count(), 1);
        EXPECT_EQ(session->syncPoints(), step.expected);
        EXPECT_EQ(widget->syncPoints(), step.expected);
        EXPECT_FALSE(session->isDiffCurrent()) << "a comparison is scheduled";
        EXPECT_EQ(Accessibility::lastAnnouncement(), "Left line " + std::to_string(step.left + 1) +
                                                         " aligned with right line " + std::to_string(step.right + 1));
        // Lets the scheduled comparison end, so that the next step begins with a current one.
        settle(*session);
        EXPECT_EQ(session->syncPoints(), step.expected) << "a comparison keeps the alignments";
    }
}

// Each set-up leaves at least one side without a text to put a cursor in, and aligning must then
// beep and leave the list alone.
TEST_F(ComparisonSessionAlignmentTest, AligningNeedsTwoTextsWithCursors) {
    struct Case {
        const char* name;
        // Takes the fixture as well, since some set-ups write files to its folder or load both
        // sides.
        std::function<void(ComparisonSessionAlignmentTest&, ComparisonSession&)> prepare;
    };
    const std::vector<Case> cases = {
        {"nothing loaded", [](auto&, ComparisonSession&) {}},
        {"right side empty",
         [](ComparisonSessionAlignmentTest& t, ComparisonSession& s) {
             run(s.load(t.folder.write("left.txt", "a\nb\n"), PaneSide::left));
         }},
        {"right side binary",
         [](ComparisonSessionAlignmentTest& t, ComparisonSession& s) {
             run(s.load(t.folder.write("left.txt", "a\nb\n"), PaneSide::left));
             run(s.load(t.folder.write("right.bin", std::string("\0\1\2\3", 4)), PaneSide::right));
         }},
        {"right side cleared",
         [](ComparisonSessionAlignmentTest& t, ComparisonSession& s) {
             t.loadBoth(s, "a\nb\n", "a\nc\n");
             s.clear(PaneSide::right);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter belongs to the fixture and would otherwise carry over from case to case.
        beeps = 0;
        auto session = makeSession();
        c.prepare(*this, *session);
        // Set after the preparation, because a load drops the alignments. It gives the refused
        // call a list it could have damaged.
        session->setSyncPoints({{.left = 1, .right = 1}});
        EXPECT_EQ(session->cursorSyncPoint(), std::nullopt);
        EXPECT_EQ(session->alignLinesTitle(), "Align Lines");
        session->alignCursorLines();
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(session->syncPoints(), (std::vector<SyncPoint>{{.left = 1, .right = 1}}));
    }
}

TEST_F(ComparisonSessionAlignmentTest, RemovingTheAlignmentOnTheFocusedCursorsLine) {
    struct Case {
        const char* name;
        PaneSide side;
        std::int64_t line;                // 0-based
        std::vector<SyncPoint> expected;  // absent change: a beep
        bool beeps;
    };
    // The first and last points are equal, to show that removing one removes both.
    const std::vector<SyncPoint> points = {
        {.left = 2, .right = 4}, {.left = 6, .right = 6}, {.left = 8, .right = 10}, {.left = 2, .right = 4}};
    const std::vector<Case> cases = {
        {"left line of one point", PaneSide::left, 6, {points[0], points[2], points[3]}, false},
        {"right line of a repeated point", PaneSide::right, 4, {points[1], points[2]}, false},
        {"a left line only on the right", PaneSide::right, 2, points, true},
        {"no point there", PaneSide::left, 9, points, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        beeps = 0;
        auto session = makeSession();
        loadBoth(*session, numberedLines(false), numberedLines(true));
        session->setSyncPoints(points);
        placeCursor(c.side, c.line);
        // Created after the points are set, so it counts only what the removal does.
        QSignalSpy pointsSpy(session.get(), &ComparisonSession::syncPointsChanged);
        session->removeAlignmentAtCursor();
        EXPECT_EQ(beeps, c.beeps ? 1 : 0);
        EXPECT_EQ(session->syncPoints(), c.expected);
        EXPECT_EQ(widget->syncPoints(), c.expected);
        EXPECT_EQ(pointsSpy.count(), c.beeps ? 0 : 1) << "one observed change";
        // Setting the points above schedules no comparison by itself, so a refused removal finds
        // the earlier one still current.
        EXPECT_EQ(session->isDiffCurrent(), c.beeps) << "only a removal compares again";
    }
}

// Two swaps in a row must bring the alignments and the folder link back to where they began.
TEST_F(ComparisonSessionAlignmentTest, SwappingMirrorsTheAlignmentsAndFlipsTheFolderLink) {
    auto session = makeSession();
    // Opened through a request and not by two plain loads, because the request carries the folder
    // session and path that the link is checked for.
    run(session->handle(ComparisonRequest{.left = folder.write("left.txt", numberedLines(false)),
                                          .right = folder.write("right.txt", numberedLines(true)),
                                          .folderSession = Uuid::random(),
                                          .folderPath = "sub/file.txt"}));
    settle(*session);
    const std::vector<SyncPoint> points = {{.left = 1, .right = 3}, {.left = 5, .right = 8}, {.left = 20, .right = 21}};
    session->setSyncPoints(points);
    std::vector<SyncPoint> mirrored;
    // The order of the list is kept and nothing is sorted: {1, 3}, {5, 8}, {20, 21} become {3, 1},
    // {8, 5}, {21, 20}.
    for (const SyncPoint& point : points) mirrored.push_back({.left = point.right, .right = point.left});
    QSignalSpy linkSpy(&session->relations(), &ComparisonRelations::folderLinkChanged);
    for (bool swapped : {true, false}) {
        SCOPED_TRACE(swapped ? "swapped" : "swapped back");
        session->swapSides();
        EXPECT_EQ(session->syncPoints(), swapped ? mirrored : points) << "mirrored in list order";
        EXPECT_EQ(widget->syncPoints(), session->syncPoints());
        ASSERT_TRUE(session->relations().folderLink());
        EXPECT_EQ(session->relations().folderLink()->isSwapped, swapped);
        EXPECT_EQ(session->relations().folderLink()->path, "sub/file.txt");
        // The swap schedules a comparison, which is left to end before the sides are swapped back.
        settle(*session);
    }
    // One change for each swap: flipping the link must not be announced in several parts.
    EXPECT_EQ(linkSpy.count(), 2);
}

}  // namespace
}  // namespace brindleaf
