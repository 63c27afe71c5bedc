/*
 * Checks the menu adapter against a real comparison session: that its answers follow the session's
 * state, that its commands reach the session, and that it stays usable after the session is
 * destroyed. Each test builds a session through the fixture, puts an adapter on top, drives one
 * end and reads the other. Loading, comparing and saving finish through the event loop, so tests
 * wait on a condition before they assert on the outcome. The fixture's plain object stands for the
 * user's focus, typing and caret moves.
 */
#include "app/comparison/comparison_menu_adapter.h"

#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/comparison/comparison_test_support.h"
#include "app/shell/app_defaults.h"
#include "app/shell/recording_alerts.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

using MenuPane = ComparisonMenuSession::Pane;

using testing::run;

// The helpers are public because the prepare functions in the case table are lambdas without
// captures: they reach the fixture through a reference parameter, and protected members could not
// be used that way from a derived test class.
class ComparisonMenuAdapterTest : public testing::ComparisonSessionFixture {
public:
    std::unique_ptr<ComparisonSession> makeSession() { return makePlainSession(); }
    // Runs the event loop until the session has stopped comparing. ASSERT_TRUE needs a function
    // returning void, and on failure it leaves only this helper, so the calling test carries on.
    static void settle(ComparisonSession& session) {
        ASSERT_TRUE(testing::processEventsUntil([&] { return !session.isComparing(); }));
    }
    // The two texts differ in the second line alone ("two" against "TWO"), which gives exactly one
    // difference, index 0, for the tests that select or copy it. It settles before returning, so
    // callers start from a current comparison.
    void loadBoth(ComparisonSession& session) {
        run(session.load(folder.write("left.txt", "one\ntwo\nthree\n"), PaneSide::left));
        run(session.load(folder.write("right.txt", "one\nTWO\nthree\n"), PaneSide::right));
        settle(session);
    }
};

TEST_F(ComparisonMenuAdapterTest, AnswersFollowTheSessionState) {
    // The rows below fill this by position, so the order of the fields matters: swapping two of
    // the neighbouring bools would still compile and silently change what a row expects.
    struct Expected {
        MenuPane left, right;
        PaneSide focused;
        bool canSaveFocused, bothLoaded, diffCurrent, canCopyToRight, canCopyToLeft, canSwap;
        std::optional<int> currentDifference;
        std::string title;
    };
    // Flags not named here keep their defaults, so this is a pane that is loaded but neither
    // edited nor locked by the user.
    const MenuPane loaded{.isLoaded = true};
    struct Case {
        const char* name;
        std::function<void(ComparisonMenuAdapterTest&, ComparisonSession&)> prepare;
        Expected expected;
    };
    const std::vector<Case> cases = {
        {"nothing loaded",
         [](auto&, ComparisonSession&) {},
         {{}, {}, PaneSide::left, false, false, false, false, false, false, std::nullopt, "Brindleaf"}},
        {"one side loaded",
         [](ComparisonMenuAdapterTest& t, ComparisonSession& s) {
             // One loaded side is already enough for swapping, while copying and the
             // current-comparison state still need both. The title is then the single file name
             // without an arrow.
             run(s.load(t.folder.write("left.txt", "a\n"), PaneSide::left));
         },
         {loaded, {}, PaneSide::left, false, false, false, false, false, true, std::nullopt, "left.txt"}},
        {"two texts with a difference",
         [](ComparisonMenuAdapterTest& t, ComparisonSession& s) { t.loadBoth(s); },
         {loaded, loaded, PaneSide::left, false, true, true, true, true, true, std::nullopt, "left.txt ↔ right.txt"}},
        {"a difference selected",
         [](ComparisonMenuAdapterTest& t, ComparisonSession& s) {
             t.loadBoth(s);
             // Loading alone leaves no difference selected, as the row above expects; only this
             // call turns currentDifference from nullopt into 0.
             s.selectDifference(0, /*reveal=*/false);
         },
         {loaded, loaded, PaneSide::left, false, true, true, true, true, true, 0, "left.txt ↔ right.txt"}},
        {"the focused right side edited, not yet compared again",
         [](ComparisonMenuAdapterTest& t, ComparisonSession& s) {
             t.loadBoth(s);
             t.plain->focus(PaneSide::right);
             // No settle follows the edit, so the row captures the moment when the comparison is
             // out of date: isDiffCurrent is false and no report is offered, yet copying stays
             // possible in both directions. Focus moves to the right first because canSave is
             // asked about the focused side.
             t.plain->edit(u"one\nTWO\nthree\nfour\n", PaneSide::right);
         },
         {loaded,
          {.isLoaded = true, .isDirty = true},
          PaneSide::right,
          true,
          true,
          false,
          true,
          true,
          true,
          std::nullopt,
          "left.txt ↔ right.txt"}},
        {"the right side locked",
         [](ComparisonMenuAdapterTest& t, ComparisonSession& s) {
             t.loadBoth(s);
             // A lock blocks writing into that side only. With the right locked, copying left to
             // right is refused, while right to left and swapping remain available.
             s.toggleLock(PaneSide::right);
         },
         {loaded,
          {.isLoaded = true, .isLockedByUser = true},
          PaneSide::left,
          false,
          true,
          true,
          false,
          true,
          true,
          std::nullopt,
          "left.txt ↔ right.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new session, so focus, edits and locks from one row cannot leak into
        // the next.
        auto session = makeSession();
        c.prepare(*this, *session);
        // The adapter is created after prepare has run, so its answers have to come from the
        // session's present state and not from change signals it might have seen.
        ComparisonMenuAdapter adapter(*session);
        const Expected& e = c.expected;
        EXPECT_EQ(adapter.pane(PaneSide::left), e.left);
        EXPECT_EQ(adapter.pane(PaneSide::right), e.right);
        EXPECT_EQ(adapter.focusedSide(), e.focused);
        EXPECT_EQ(adapter.canSave(adapter.focusedSide()), e.canSaveFocused);
        EXPECT_EQ(adapter.bothTextsLoaded(), e.bothLoaded);
        EXPECT_EQ(adapter.isDiffCurrent(), e.diffCurrent);
        EXPECT_EQ(adapter.canCopy(TransferDirection::leftToRight), e.canCopyToRight);
        EXPECT_EQ(adapter.canCopy(TransferDirection::rightToLeft), e.canCopyToLeft);
        EXPECT_EQ(adapter.canSwapSides(), e.canSwap);
        EXPECT_EQ(adapter.currentDifference(), e.currentDifference);
        EXPECT_EQ(adapter.windowTitle(), e.title);
        // A report needs both texts and a current comparison.
        EXPECT_EQ(adapter.reportHTML().has_value(), e.bothLoaded && e.diffCurrent);
        // What the session cannot do yet reads as disabled.
        EXPECT_FALSE(adapter.hasAdjacentFolderFile(/*forward=*/true));
        EXPECT_FALSE(adapter.isJSONComparison());
        EXPECT_FALSE(adapter.showsStructure());
    }
}

TEST_F(ComparisonMenuAdapterTest, ViewTogglesReadAndWriteTheSession) {
    auto session = makeSession();
    ComparisonMenuAdapter adapter(*session);
    // Pairs the adapter's getter and setter with the session's own getter as member pointers, so
    // one loop covers every on/off setting. A new toggle needs only a row in the table.
    struct Toggle {
        const char* name;
        bool (ComparisonMenuAdapter::*read)() const;
        void (ComparisonMenuAdapter::*write)(bool);
        bool (ComparisonSession::*sessionRead)() const;
    };
    const std::vector<Toggle> toggles = {
        {"wrap lines", &ComparisonMenuAdapter::wrapsLines, &ComparisonMenuAdapter::setWrapsLines,
         &ComparisonSession::wrapsLines},
        {"syntax highlighting", &ComparisonMenuAdapter::isSyntaxHighlightingEnabled,
         &ComparisonMenuAdapter::setSyntaxHighlightingEnabled, &ComparisonSession::isSyntaxHighlightingEnabled},
        {"only differences", &ComparisonMenuAdapter::showsOnlyDifferences,
         &ComparisonMenuAdapter::setShowsOnlyDifferences, &ComparisonSession::showsOnlyDifferences},
        {"moved lines", &ComparisonMenuAdapter::detectsMovedLines, &ComparisonMenuAdapter::setDetectsMovedLines,
         &ComparisonSession::detectsMovedLines},
        {"whitespace", &ComparisonMenuAdapter::showsWhitespace, &ComparisonMenuAdapter::setShowsWhitespace,
         &ComparisonSession::showsWhitespace},
        {"horizontal scrolling", &ComparisonMenuAdapter::syncsHorizontalScrolling,
         &ComparisonMenuAdapter::setSyncsHorizontalScrolling, &ComparisonSession::syncsHorizontalScrolling},
    };
    for (const Toggle& t : toggles) {
        SCOPED_TRACE(t.name);
        // Starts from whatever the setting is now and writes the opposite, so the loop does not
        // depend on defaults. Reading back through both objects catches a setter wired to the
        // wrong setting as well as a getter that does not follow the session.
        const bool before = (session.get()->*t.sessionRead)();
        EXPECT_EQ((adapter.*t.read)(), before);
        (adapter.*t.write)(!before);
        EXPECT_EQ((session.get()->*t.sessionRead)(), !before);
        EXPECT_EQ((adapter.*t.read)(), !before);
    }
    // The loop flipped wrapping once, so this holds only if it started off. It also shows that the
    // setting travels past the session to the plain object.
    EXPECT_TRUE(plain->wrapsLines());

    adapter.setContextLines(7);
    EXPECT_EQ(session->contextLines(), 7);
    EXPECT_EQ(adapter.contextLines(), 7);

    // setOptions takes the whole set, so a single option is changed by reading the current
    // options, altering one field and writing them all back.
    DiffOptions options = adapter.options();
    options.ignoreCase = true;
    adapter.setOptions(options);
    EXPECT_TRUE(session->options().ignoreCase);

    adapter.search(u"two");
    // The session hands out the query as a narrow string and the adapter as UTF-16, so the two
    // checks also cover the conversion in both directions. Searching opens the search as well as
    // setting its text.
    EXPECT_EQ(session->searchQuery(), "two");
    EXPECT_TRUE(adapter.isSearchVisible());
    EXPECT_EQ(adapter.searchQuery(), u"two");
}

TEST_F(ComparisonMenuAdapterTest, CompareStructureSwitchesTheViewMode) {
    auto session = makeSession();
    ComparisonMenuAdapter adapter(*session);
    run(session->load(folder.write("a.json", "{}"), PaneSide::left));
    run(session->load(folder.write("b.txt", "plain"), PaneSide::right));
    settle(*session);
    // The format is judged for each side separately: the JSON file on the left has one although
    // the plain text on the right does not. Having a format does not switch the view by itself, so
    // showsStructure is still false until it is set.
    EXPECT_TRUE(adapter.hasStructuredFormat(PaneSide::left));
    EXPECT_FALSE(adapter.hasStructuredFormat(PaneSide::right));
    EXPECT_FALSE(adapter.showsStructure());
    adapter.setShowsStructure(true);
    EXPECT_EQ(session->viewMode(), ViewMode::structure);
    EXPECT_TRUE(adapter.showsStructure());
    adapter.setShowsStructure(false);
    EXPECT_EQ(session->viewMode(), ViewMode::text);
}

TEST_F(ComparisonMenuAdapterTest, SavingTheFocusedEditedSideWritesItsFile) {
    auto session = makeSession();
    loadBoth(*session);
    ComparisonMenuAdapter adapter(*session);
    plain->focus(PaneSide::right);
    plain->edit(u"one\nTWO\nthree\nfour\n", PaneSide::right);
    ASSERT_TRUE(adapter.canSave(PaneSide::right));

    adapter.saveFocusedPane();
    // saveFocusedPane returns nothing to wait on, so the cleared dirty flag marks the end of the
    // save. Reading the file earlier could still find the old text.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !session->right().isDirty; }));
    EXPECT_EQ(testing::readFile(folder / "right.txt"), "one\nTWO\nthree\nfour\n");
    // The unfocused side must be left alone on disk.
    EXPECT_EQ(testing::readFile(folder / "left.txt"), "one\ntwo\nthree\n");
    EXPECT_FALSE(adapter.canSave(PaneSide::right));
}

TEST_F(ComparisonMenuAdapterTest, CommandsReachTheSession) {
    auto session = makeSession();
    loadBoth(*session);
    ComparisonMenuAdapter adapter(*session);

    adapter.selectDifference(0, /*reveal=*/false);
    EXPECT_EQ(session->currentDifference(), 0);
    // Copying left to right writes into the right pane, so that is the side that becomes dirty.
    adapter.copyDifference(0, TransferDirection::leftToRight);
    EXPECT_TRUE(session->right().isDirty);

    adapter.toggleLock(PaneSide::left);
    EXPECT_TRUE(session->left().isLockedByUser);
    EXPECT_TRUE(adapter.pane(PaneSide::left).isLockedByUser);

    adapter.showGoToLine();
    EXPECT_TRUE(session->isGoToLineVisible());
    adapter.showIgnoreRules();
    EXPECT_TRUE(session->isIgnoreRulesVisible());
}

TEST_F(ComparisonMenuAdapterTest, AlignmentAtTheCursorFollowsTheFocusedCaretLine) {
    auto session = makeSession();
    loadBoth(*session);
    ComparisonMenuAdapter adapter(*session);
    // The two line numbers differ on purpose of the check: left 2 pairs with right 1. An adapter
    // that looked up the caret line on the wrong side would answer true for left 1 or right 2,
    // which the table expects to be false.
    session->setSyncPoints({SyncPoint{.left = 2, .right = 1}});
    EXPECT_EQ(adapter.syncPointCount(), 1u);
    struct Case {
        PaneSide side;
        std::int64_t line;  // the editor's, counted from 0
        bool expected;
    };
    for (const Case& c : std::vector<Case>{{PaneSide::left, 2, true},
                                           {PaneSide::left, 1, false},
                                           {PaneSide::right, 1, true},
                                           {PaneSide::right, 2, false}}) {
        SCOPED_TRACE(std::string(c.side == PaneSide::left ? "left" : "right") + " line " + std::to_string(c.line));
        // hasAlignmentAtCursor takes no side, so focus decides which caret counts; moving the
        // caret alone would not be enough.
        plain->focus(c.side);
        plain->moveCursor(c.line, 0, c.side, /*byUser=*/true);
        EXPECT_EQ(adapter.hasAlignmentAtCursor(), c.expected);
    }
    adapter.removeAllSyncPoints();
    EXPECT_EQ(session->syncPoints().size(), 0u);
    EXPECT_FALSE(adapter.hasAlignmentAtCursor());
}

TEST_F(ComparisonMenuAdapterTest, PublishingMakesTheWindowDriveTheSessionUntilItIsGone) {
    auto session = makeSession();
    QWidget window;
    ComparisonMenuAdapter* adapter = publishComparisonSession(*session, &window);
    EXPECT_EQ(FocusedSessions::shared().context(&window).session, adapter);
    // Publishing again keeps the one adapter.
    EXPECT_EQ(publishComparisonSession(*session, &window), adapter);

    // A change of the session refreshes the menus.
    QSignalSpy invalidated(&FocusedSessions::shared(), &FocusedSessions::invalidated);
    ASSERT_TRUE(testing::processEventsUntil([] { return true; }));
    // Drops the refreshes recorded so far, so that the wait below counts from zero.
    invalidated.clear();
    session->setWrapsLines(!session->wrapsLines());
    ASSERT_TRUE(testing::processEventsUntil([&] { return invalidated.count() > 0; }));

    // The session owns the published adapter, so the local pointer dangles from here on and only
    // the window's context may be asked.
    session.reset();
    EXPECT_EQ(FocusedSessions::shared().context(&window).session, nullptr);
}

TEST_F(ComparisonMenuAdapterTest, EveryCallIsSafeOnceTheSessionIsGone) {
    auto session = makeSession();
    loadBoth(*session);
    // Made directly and without a parent, this adapter outlives the session, unlike a published
    // one. Both texts were loaded first, so the empty answers below come from the missing session
    // and not from empty panes.
    ComparisonMenuAdapter adapter(*session);
    session.reset();

    EXPECT_EQ(adapter.pane(PaneSide::left), MenuPane{});
    EXPECT_FALSE(adapter.canSave(PaneSide::left));
    EXPECT_FALSE(adapter.bothTextsLoaded());
    EXPECT_FALSE(adapter.isDiffCurrent());
    EXPECT_EQ(adapter.windowTitle(), "");
    EXPECT_EQ(adapter.window(), nullptr);
    // The title falls back to a fixed text, since a menu item needs a label even when it is
    // disabled.
    EXPECT_EQ(adapter.alignLinesTitle(), "Align Lines");
    EXPECT_FALSE(adapter.reportHTML());
    EXPECT_FALSE(adapter.canCopy(TransferDirection::leftToRight));
    EXPECT_EQ(adapter.options(), DiffOptions{});
    // These commands have no result to check; the test passes if they return, and if the two
    // coroutines further down run to their end.
    adapter.saveFocusedPane();
    adapter.setWrapsLines(true);
    adapter.copyAll(TransferDirection::leftToRight);
    adapter.swapSides();
    adapter.exportPatch();
    adapter.search(u"x");
    run(adapter.pasteText(PaneSide::left));
    run(adapter.openAdjacentFolderFile(/*forward=*/true));
    ASSERT_TRUE(testing::processEventsUntil([] { return true; }));
}

}  // namespace
}  // namespace brindleaf
