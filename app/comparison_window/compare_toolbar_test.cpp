/*
 * Drives the comparison window's toolbar the way a user would and checks it against the session
 * behind it. A test builds a window on files written to a temporary folder, waits until the
 * session reports a current result, finds the toolbar by its object name, and then triggers its
 * actions or changes the session directly. Session state such as the current difference can be
 * read straight after a trigger, but the toolbar catches up later, so the tests process events
 * before they read enabled state, visibility or texts that depend on a change. Object names are
 * the contract here: renaming an action, menu or segment breaks the lookups. The folder tests add
 * a listed folder session, through which a window finds the changed files before and after its
 * own.
 */
#include "app/comparison_window/compare_toolbar.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include "app/comparison_window/comparison_window.h"
#include "app/editor/compare_editor_controller.h"
#include "app/editor/editor_pane.h"
#include "app/editor/pane_text_view.h"
#include "app/requests/comparison_request.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_test.h"
#include "app/shell/listed_folder_session.h"
#include "app/shell/recording_alerts.h"
#include "app/shell/session_registries.h"
#include "app/shell/test_application.h"
#include "app/text/pane_edit_step.h"
#include "core/base/test_support.h"
#include "core/structured/json_document.h"

namespace brindleaf {
namespace {

// Adds nothing to the shared fixture but a suite name of its own; the `folder` that the tests
// write their files to is inherited.
class CompareToolbarTest : public testing::AppTest {};

// With no request the window has no files, so the items split into those that work on the window
// or its settings and those that need a text, a result or a difference to act on.
TEST_F(CompareToolbarTest, AnEmptyWindowEnablesOnlyWhatNeedsNoFiles) {
    ComparisonWindow window(std::nullopt);
    auto* toolbar = window.findChild<CompareToolbar*>("compare");
    ASSERT_NE(toolbar, nullptr);
    for (const char* enabled : {"openLeft", "openRight", "find", "onlyDifferences", "wrap", "options"}) {
        SCOPED_TRACE(enabled);
        EXPECT_TRUE(toolbar->action(enabled)->isEnabled());
    }
    // Stepping and copying need differences, formatting needs a text with a known format, and
    // comparing again needs something to compare.
    for (const char* disabled :
         {"previousDifference", "nextDifference", "copyToLeft", "copyToRight", "format", "recompare"}) {
        SCOPED_TRACE(disabled);
        EXPECT_FALSE(toolbar->action(disabled)->isEnabled());
    }
    // The view picker and the changed-file buttons are there, but empty.
    for (const char* hidden : {"structure", "previousChangedFile", "nextChangedFile"}) {
        // The actions still exist while hidden, and that is what lets the lookup be dereferenced
        // here and the order below be checked in full.
        SCOPED_TRACE(hidden);
        EXPECT_FALSE(toolbar->action(hidden)->isVisible());
    }
    // `actions()` lists hidden actions too, so the three invisible items keep their places in the
    // expected order. Separators are left out and can be moved without changing this string.
    QStringList order;
    for (QAction* item : toolbar->actions()) {
        if (!item->isSeparator()) order << item->objectName();
    }
    EXPECT_EQ(order.join(' ').toStdString(),
              "openLeft openRight previousDifference nextDifference structure previousChangedFile nextChangedFile "
              "copyToLeft copyToRight format find onlyDifferences wrap recompare options");
    // The same item opens and closes the search, so the second trigger has to undo the first.
    toolbar->action("find")->trigger();
    EXPECT_TRUE(window.session().search().isSearchVisible());
    toolbar->action("find")->trigger();
    EXPECT_FALSE(window.session().search().isSearchVisible());
}

TEST_F(CompareToolbarTest, DifferencesAreSteppedAndCopiedOnlyWhileTheResultIsCurrent) {
    ComparisonWindow window(ComparisonRequest{.left = folder.write("a.txt", "1\nx\n2\ny\n3\nz\n"),
                                              .right = folder.write("b.txt", "1\nX\n2\nY\n3\nZ\n")});
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.session().isDiffCurrent(); }));
    auto* toolbar = window.findChild<CompareToolbar*>("compare");
    EXPECT_TRUE(toolbar->action("recompare")->isEnabled());
    // A current result is not enough for copying: until a step has chosen a difference there is
    // nothing to copy.
    EXPECT_FALSE(toolbar->action("copyToRight")->isEnabled());
    // With no difference chosen, the first step forward lands on index 0 rather than skipping to
    // 1.
    toolbar->action("nextDifference")->trigger();
    EXPECT_EQ(window.session().currentDifference(), 0);
    QCoreApplication::processEvents();  // the toolbar redraws once the turn ends
    // Index 0 has nothing before it. Stepping does not wrap around, so the button goes grey at the
    // end of the list, as the next button does at index 2 below.
    EXPECT_FALSE(toolbar->action("previousDifference")->isEnabled());
    EXPECT_TRUE(toolbar->action("copyToRight")->isEnabled());
    // Two more steps go from 0 to 1 to 2, the last difference.
    toolbar->action("nextDifference")->trigger();
    toolbar->action("nextDifference")->trigger();
    EXPECT_EQ(window.session().currentDifference(), 2);
    QCoreApplication::processEvents();
    EXPECT_FALSE(toolbar->action("nextDifference")->isEnabled());

    // Copying edits the right text, which makes the result out of date at once. This is checked
    // before events are processed, because a later turn could already bring the new result.
    toolbar->action("copyToRight")->trigger();
    EXPECT_FALSE(window.session().isDiffCurrent());
    QCoreApplication::processEvents();
    // While the result is out of date its differences may no longer match the texts, so copying is
    // off in both directions, not just the one used.
    EXPECT_FALSE(toolbar->action("copyToLeft")->isEnabled());
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.session().isDiffCurrent(); }));
    // The copy turned the right side's Z into z, so the last pair is equal now and x/X and y/Y
    // remain.
    EXPECT_EQ(window.session().diff()->statistics().differenceCount, 2);
}

// Stepping back with no difference chosen enters the list from its end, the mirror of the next
// button starting at 0. The chosen difference then gives both copy buttons something to act on, so
// the locks alone decide their state.
TEST_F(CompareToolbarTest, PreviousDifferenceStartsAtTheLastAndLockingASideStopsCopiesIntoIt) {
    ComparisonWindow window(ComparisonRequest{.left = folder.write("a.txt", "1\nx\n2\ny\n3\nz\n"),
                                              .right = folder.write("b.txt", "1\nX\n2\nY\n3\nZ\n")});
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.session().isDiffCurrent(); }));
    ComparisonSession& session = window.session();
    auto* toolbar = window.findChild<CompareToolbar*>("compare");
    // The current difference is optional, so this tests that none is chosen; index 0 would count
    // as present.
    ASSERT_FALSE(session.currentDifference());
    toolbar->action("previousDifference")->trigger();
    EXPECT_EQ(session.currentDifference(), 2);

    session.toggleLock(PaneSide::right);
    QCoreApplication::processEvents();
    // A lock protects the side that would be written to. With the right side locked, copying to
    // the left still works, since it only reads the right.
    EXPECT_FALSE(toolbar->action("copyToRight")->isEnabled());
    EXPECT_TRUE(toolbar->action("copyToLeft")->isEnabled());
    session.toggleLock(PaneSide::left);
    QCoreApplication::processEvents();
    EXPECT_FALSE(toolbar->action("copyToLeft")->isEnabled());
    // The left side stays locked here, which shows that a locked side can still be the source of a
    // copy.
    session.toggleLock(PaneSide::right);
    QCoreApplication::processEvents();
    EXPECT_TRUE(toolbar->action("copyToRight")->isEnabled());
}

TEST_F(CompareToolbarTest, TheOptionsMenuShowsItsHelpTexts) {
    ComparisonWindow window(std::nullopt);
    QMenu* menu = window.findChild<CompareToolbar*>("compare")->optionsMenu();
    // Qt menus do not show their actions' tooltips unless this property is set, so without it the
    // help texts below would exist but never appear.
    EXPECT_TRUE(menu->toolTipsVisible());
    EXPECT_EQ(menu->findChild<QAction*>("showWhitespace")->toolTip(), "Draw spaces (·), tabs (→) and line ends (¬)");
    auto* context = menu->findChild<QMenu*>("linesAroundDifferencesMenu");
    ASSERT_NE(context, nullptr);
    // A submenu is represented in its parent by its menu action, so the help text for the row has
    // to sit on that action and not on the submenu.
    EXPECT_EQ(context->menuAction()->toolTip(),
              "How many unchanged lines Show Only Differences keeps around each difference");
}

TEST_F(CompareToolbarTest, TheOptionsMenuWritesTheSessionsOptions) {
    ComparisonWindow window(std::nullopt);
    auto* toolbar = window.findChild<CompareToolbar*>("compare");
    QMenu* menu = toolbar->optionsMenu();
    // Looks items up by object name through the whole menu tree, so it also finds those inside
    // submenus.
    auto item = [&](const char* name) { return menu->findChild<QAction*>(name); };
    ASSERT_NE(item("ignoreCase"), nullptr);
    item("ignoreCase")->trigger();
    EXPECT_TRUE(window.session().options().ignoreCase);
    // The check mark is right as soon as the item has been triggered, with no event turn in
    // between.
    EXPECT_TRUE(item("ignoreCase")->isChecked());
    item("ignoreRules")->trigger();
    EXPECT_TRUE(window.session().isIgnoreRulesVisible());

    // Options are replaced as a whole: this takes a copy, changes one field and hands it back, so
    // the ignored case set above is kept.
    DiffOptions options = window.session().options();
    options.ignoredPatterns = {"a+", "b"};
    window.session().setOptions(options);
    QCoreApplication::processEvents();
    // Two patterns give "(2)" in the title; the menu follows a change made through the session and
    // not just one made through its own items.
    EXPECT_EQ(item("ignoreRules")->text(), "Ignore Rules (2)…");

    // The number of lines belongs to the session, and the button's help text repeats it, so 5 has
    // to show up there after the next event turn.
    window.session().setContextLines(5);
    QCoreApplication::processEvents();
    EXPECT_EQ(toolbar->action("onlyDifferences")->toolTip(),
              "Hide unchanged lines, keeping 5 lines around each difference. Change the number in Comparison "
              "Options.");
}

// The options menu is made once and kept up to date; session changes add nothing to it.
TEST_F(CompareToolbarTest, TheOptionsMenuIsBuiltOnceAndFollowsTheSession) {
    ComparisonWindow window(std::nullopt);
    QMenu* menu = window.findChild<CompareToolbar*>("compare")->optionsMenu();
    // Counts descendants at every depth, so actions or submenus left behind by a rebuild would
    // raise the number even if the visible rows looked the same.
    const auto made = menu->findChildren<QObject*>().size();
    // An odd number of flips ends on the opposite of the starting value, so the check mark
    // compared below must really have changed.
    for (int i = 0; i < 3; ++i) window.session().setShowsWhitespace(!window.session().showsWhitespace());
    window.session().setContextLines(10);
    QCoreApplication::processEvents();
    EXPECT_EQ(menu->findChildren<QObject*>().size(), made);
    EXPECT_EQ(menu->findChild<QAction*>("showWhitespace")->isChecked(), window.session().showsWhitespace());
    // A star marks the checked row, so one string proves the order of the rows, the choice of 10
    // and that no other row is still checked.
    QStringList rows;
    for (QAction* row : menu->findChild<QMenu*>("linesAroundDifferencesMenu")->actions())
        rows << row->text() + (row->isChecked() ? "*" : "");
    EXPECT_EQ(rows.join(' ').toStdString(), "None 1 2 3 5 10* 20");
}

// The help texts name the keys of the menu commands the items run.
TEST_F(CompareToolbarTest, HelpTextsNameTheMenuCommandsKeys) {
    ComparisonWindow window(std::nullopt);
    auto* toolbar = window.findChild<CompareToolbar*>("compare");
    // Builds the expected suffix in the platform's own notation, because the same shortcut is
    // written differently from one system to another.
    auto keys = [](QKeyCombination combination) {
        return " (" + QKeySequence(combination).toString(QKeySequence::NativeText).toStdString() + ")";
    };
    struct Case {
        const char* item;
        std::string help;
    };
    const Case cases[] = {
        {"openLeft", "Open a file on the left side" + keys(Qt::CTRL | Qt::Key_O)},
        {"openRight", "Open a file on the right side" + keys(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        {"previousDifference", "Previous difference" + keys(Qt::ALT | Qt::Key_Up)},
        {"nextDifference", "Next difference" + keys(Qt::ALT | Qt::Key_Down)},
        {"previousChangedFile",
         "Compare the previous changed file of the folder comparison" + keys(Qt::CTRL | Qt::ALT | Qt::Key_BracketLeft)},
        {"nextChangedFile",
         "Compare the next changed file of the folder comparison" + keys(Qt::CTRL | Qt::ALT | Qt::Key_BracketRight)},
        {"copyToLeft", "Copy the current difference to the left" + keys(Qt::ALT | Qt::Key_Left)},
        {"copyToRight", "Copy the current difference to the right" + keys(Qt::ALT | Qt::Key_Right)},
        {"find", "Find text in both panes" + keys(Qt::CTRL | Qt::Key_F)},
        {"recompare", "Compare again" + keys(Qt::CTRL | Qt::Key_R)},
    };
    // The changed-file buttons are hidden in this window, yet their help texts are already in
    // place. The item name is streamed so that a failure says which row of the table it came from.
    for (const Case& c : cases) EXPECT_EQ(toolbar->action(c.item)->toolTip().toStdString(), c.help) << c.item;
    // The picker is a widget placed in the toolbar, and its help text is read from that widget
    // rather than from the action that holds it.
    EXPECT_EQ(
        toolbar->findChild<QWidget*>("viewPicker")->toolTip().toStdString(),
        "Compare line by line, or compare JSON, YAML and property lists by key" + keys(Qt::CTRL | Qt::ALT | Qt::Key_J));
}

// Both sides need a structured format, by name or by content, for the picker to show; one JSON
// side is enough for the Format menu.
TEST_F(CompareToolbarTest, TheViewPickerShowsOnlyWhenBothSidesAreStructured) {
    // `shown` expects the picker, which needs a format on both sides; `formatsJSON` expects the
    // Format items, for which one JSON side will do. The third case, JSON beside plain text, is
    // the one that tells the two rules apart.
    struct Case {
        const char* name;
        const char* leftName;
        const char* leftText;
        const char* rightName;
        const char* rightText;
        bool shown;
        bool formatsJSON;
    };
    for (const Case& c : {
             Case{"JSON and YAML", "a.json", "{\"a\": 1}\n", "b.yaml", "a: 2\n", true, true},
             Case{"JSON by content", "a.txt", "{\"a\": 1}\n", "b.txt", "[1]\n", true, true},
             Case{"JSON and plain text", "a.json", "{\"a\": 1}\n", "b.txt", "a\n", false, true},
             Case{"plain texts", "a.txt", "a\n", "b.txt", "b\n", false, false},
         }) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, as the cases reuse names such as a.txt with
        // different contents.
        testing::TemporaryFolder files;
        ComparisonWindow window(ComparisonRequest{.left = files.write(c.leftName, c.leftText),
                                                  .right = files.write(c.rightName, c.rightText)});
        // Waiting for the result alone would be too early: a text not named as JSON is recognised
        // in the background, and the picker and Format items depend on that answer.
        ASSERT_TRUE(testing::processEventsUntil(
            [&] { return window.session().isDiffCurrent() && !window.session().isSniffingJSON(); }));
        auto* toolbar = window.findChild<CompareToolbar*>("compare");
        QAction* picker = toolbar->action("structure");
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->isVisible(), c.shown);
        // The text view is where a window starts, even with two structured sides; showing the
        // picker must not switch the view.
        EXPECT_TRUE(toolbar->findChild<QToolButton*>("textViewSegment")->isChecked());
        EXPECT_FALSE(toolbar->findChild<QToolButton*>("structureViewSegment")->isChecked());
        EXPECT_EQ(toolbar->action("format")->isEnabled(), c.formatsJSON);
        EXPECT_EQ(toolbar->action("formatJSON")->isEnabled(), c.formatsJSON);
        // None of the cases has an XML side, so the XML item stays off even when the Format button
        // itself is enabled.
        EXPECT_FALSE(toolbar->action("formatXML")->isEnabled());
    }
    ComparisonWindow empty(std::nullopt);
    QAction* picker = empty.findChild<CompareToolbar*>("compare")->action("structure");
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(picker->isVisible());
}

// Both files have plain names, so their format comes from their content alone and can be lost by
// an edit. The test then follows the picker through that loss: it stays while the structure view
// is on and goes once the user is back in the text view.
TEST_F(CompareToolbarTest, TheViewPickerSwitchesViewsAndStaysInStructureModeWhenASideLosesItsFormat) {
    ComparisonWindow window(ComparisonRequest{.left = folder.write("a.txt", "{\"a\": 1}\n"),
                                              .right = folder.write("b.txt", "{\"a\": 2}\n")});
    // The window is shown at a real size because the test sends mouse clicks to the segments and
    // follows the keyboard focus.
    window.resize(1100, 700);
    window.show();
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.session().isDiffCurrent(); }));
    ComparisonSession& session = window.session();
    auto* toolbar = window.findChild<CompareToolbar*>("compare");
    auto* text = toolbar->findChild<QToolButton*>("textViewSegment");
    auto* structure = toolbar->findChild<QToolButton*>("structureViewSegment");
    ASSERT_TRUE(text && structure);
    EXPECT_EQ(structure->text(), "Structure");
    // The segment repeats the picker's help text, since it is the widget the pointer actually
    // rests on.
    EXPECT_EQ(text->toolTip().toStdString(),
              "Compare line by line, or compare JSON, YAML and property lists by key (" +
                  QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_J).toString(QKeySequence::NativeText).toStdString() + ")");
    QWidget* leftText = window.editor().pane(PaneSide::left).textView();
    leftText->setFocus();
    ASSERT_EQ(window.focusWidget(), leftText);

    QTest::mouseClick(structure, Qt::LeftButton);
    EXPECT_EQ(session.structure().viewMode(), ViewMode::structure);
    EXPECT_TRUE(structure->isChecked());
    EXPECT_FALSE(text->isChecked());
    // Focus has to leave the text pane along with the text view, or keystrokes would still go to a
    // pane that is no longer the one in use.
    EXPECT_NE(window.focusWidget(), leftText);
    // The structure comparison finishes some time after the switch, so both its state and its
    // summary are awaited before the summary is dereferenced.
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return session.structure().state() && session.structure().summaryText().has_value(); }));
    // Both sides have the single key "a", with 1 on the left and 2 on the right, so one value
    // changed and nothing was added or removed.
    EXPECT_EQ(*session.structure().summaryText(), "1 changed");

    // The right side stops being JSON: the picker stays, so that the text view can be chosen again.
    PaneEditStep::replaceAll(window.editor().undoManager(), window.editor().pane(PaneSide::right).paneText(),
                             u"plain words\n", QStringLiteral("Typing"));
    ASSERT_FALSE(session.structuredFormat(PaneSide::right));
    EXPECT_TRUE(toolbar->action("structure")->isVisible());

    QTest::mouseClick(text, Qt::LeftButton);
    EXPECT_EQ(session.structure().viewMode(), ViewMode::text);
    QCoreApplication::processEvents();
    // The right side has no format any more, so once the text view is chosen the ordinary rule
    // applies again and the picker is hidden.
    EXPECT_FALSE(toolbar->action("structure")->isVisible());
}

// Whether a text not named .json is JSON needs it parsed whole, which the keystrokes leave to the
// background: the Format items keep their answer while the user types and follow it after a pause.
TEST_F(CompareToolbarTest, TheFormatItemsFollowEditsWithoutParsingOnTheMainThread) {
    ComparisonWindow window(ComparisonRequest{.left = folder.write("data.txt", "[{\"a\": 1}, {\"b\": 2}]\n"),
                                              .right = folder.write("notes.txt", "plain words\n")});
    ComparisonSession& session = window.session();
    // The counters are shared with the sniffer, which runs on other threads, hence the atomics.
    // Shared ownership matters as well: these locals are destroyed before the window declared
    // above them, while its session may still hold the sniffer.
    auto sniffs = std::make_shared<std::atomic<int>>(0);
    auto onTheMainThread = std::make_shared<std::atomic<int>>(0);
    // Wraps the real check and counts its calls, so the answers stay genuine. It is installed
    // before events are first processed, so that the check of the loaded text is counted too.
    session.setJSONSniffer([sniffs, onTheMainThread, main = QThread::currentThread()](std::u16string_view text) {
        ++*sniffs;
        if (QThread::currentThread() == main) ++*onTheMainThread;
        return JSONDocument::looksLikeJSON(text);
    });
    window.resize(1100, 700);
    window.show();
    // A current result does not mean the JSON check is done, so both are awaited wherever the
    // count or the Format items are read.
    auto settled = [&] { return session.isDiffCurrent() && !session.isSniffingJSON(); };
    ASSERT_TRUE(testing::processEventsUntil(settled));
    auto* toolbar = window.findChild<CompareToolbar*>("compare");
    QAction* formatJSON = toolbar->action("formatJSON");
    EXPECT_TRUE(formatJSON->isEnabled());
    // There are two sides but one check: "plain words" does not open like JSON and is ruled out
    // without a parse.
    EXPECT_EQ(*sniffs, 1);  // the loaded text, once

    PaneTextView* left = window.editor().pane(PaneSide::left).textView();
    left->setFocus();
    left->setSelection(PaneSelection::caret(2));  // inside the array: the text still opens like JSON
    // The text becomes [{xyz"a": 1}, …, which is no longer JSON but still starts with a bracket,
    // so only a full parse can tell.
    QTest::keyClicks(left, "xyz");
    QCoreApplication::processEvents();
    EXPECT_EQ(*sniffs, 1);
    EXPECT_TRUE(formatJSON->isEnabled());  // the last answer, until the pause
    ASSERT_TRUE(testing::processEventsUntil(settled));
    // Three keystrokes cost one check, made after the pause, and not one each.
    EXPECT_EQ(*sniffs, 2);
    EXPECT_FALSE(formatJSON->isEnabled());
    EXPECT_FALSE(toolbar->action("format")->isEnabled());

    // Removing the three letters restores the loaded text. It is checked again all the same, which
    // brings the count to 3, and the Format items come back.
    for (int i = 0; i < 3; ++i) QTest::keyClick(left, Qt::Key_Backspace);
    ASSERT_TRUE(testing::processEventsUntil(settled));
    EXPECT_EQ(*sniffs, 3);
    EXPECT_TRUE(formatJSON->isEnabled());

    // A text that no longer opens like JSON is answered for at once, without a parse.
    left->setSelection(PaneSelection::caret(0));
    // The text now starts with "w", so the answer is no without a background check: none is
    // pending right after the key and the count stays at 3.
    QTest::keyClick(left, Qt::Key_W);
    EXPECT_FALSE(session.isSniffingJSON());
    QCoreApplication::processEvents();
    EXPECT_FALSE(formatJSON->isEnabled());
    EXPECT_EQ(*sniffs, 3);
    // Holds for the whole test: loading, typing and deleting never ran the full check on the
    // thread that handles the keys.
    EXPECT_EQ(*onTheMainThread, 0);
}

using testing::ListedFolderSession;

// Adds a folder comparison with three changed files, a.txt, b.txt and c.txt, whose list gives the
// windows opened from it a previous and a next file.
class CompareToolbarFolderTest : public CompareToolbarTest {
protected:
    // The two sides of a pair share a relative path under L and R but hold different text, such as
    // "left a.txt" and "right a.txt", so each pair is a real change.
    void SetUp() override {
        CompareToolbarTest::SetUp();
        std::vector<FolderChangedFile> files;
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            files.push_back({.relativePath = name,
                             .left = folder.write(std::filesystem::path("L") / name, std::string("left ") + name),
                             .right = folder.write(std::filesystem::path("R") / name, std::string("right ") + name)});
        }
        listed = std::make_unique<ListedFolderSession>(std::move(files));
    }
    // Opens a window as the folder comparison would: besides the two files, the request carries
    // the session's id and the relative path, which together tell the window its place in the
    // list. A timeout is reported with EXPECT because googletest's ASSERT macros return without a
    // value and cannot be used in a function that returns one.
    std::unique_ptr<ComparisonWindow> openedOn(std::size_t index) {
        const FolderChangedFile& entry = listed->files[index];
        auto window = std::make_unique<ComparisonWindow>(ComparisonRequest{
            .left = entry.left, .right = entry.right, .folderSession = listed->id, .folderPath = entry.relativePath});
        EXPECT_TRUE(testing::processEventsUntil([&] { return window->session().isDiffCurrent(); }));
        return window;
    }
    // Dereferences the lookup without a check, so the window must have a toolbar with this object
    // name.
    static CompareToolbar& toolbar(ComparisonWindow& window) { return *window.findChild<CompareToolbar*>("compare"); }

    // Held by pointer so that a test can end the folder session early, while a window opened from
    // it is still alive.
    std::unique_ptr<ListedFolderSession> listed;
};

// Uses the same pair of files as a listed entry while the folder session is still open, but leaves
// out its id and path. It is the link in the request that brings the buttons, not the files
// themselves.
TEST_F(CompareToolbarFolderTest, AWindowNotOpenedFromAFolderComparisonHasNoChangedFileButtons) {
    ComparisonWindow window(ComparisonRequest{.left = listed->files[0].left, .right = listed->files[0].right});
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.session().isDiffCurrent(); }));
    for (const char* item : {"previousChangedFile", "nextChangedFile"}) {
        SCOPED_TRACE(item);
        ASSERT_NE(toolbar(window).action(item), nullptr);
        EXPECT_FALSE(toolbar(window).action(item)->isVisible());
    }
}

TEST_F(CompareToolbarFolderTest, EachChangedFileButtonIsEnabledWhileThereIsAFileThatWay) {
    struct Case {
        std::size_t at;
        bool previous;
        bool next;
    };
    // The first file has nothing before it, the middle one has neighbours on both sides and the
    // last has nothing after it. At the ends a button is disabled but stays visible, unlike in a
    // window without a folder.
    for (const Case& c : {Case{0, false, true}, Case{1, true, true}, Case{2, true, false}}) {
        SCOPED_TRACE(listed->files[c.at].relativePath);
        auto window = openedOn(c.at);
        QAction* previous = toolbar(*window).action("previousChangedFile");
        QAction* next = toolbar(*window).action("nextChangedFile");
        EXPECT_TRUE(previous->isVisible());
        EXPECT_TRUE(next->isVisible());
        EXPECT_EQ(previous->isEnabled(), c.previous);
        EXPECT_EQ(next->isEnabled(), c.next);
    }
    auto window = openedOn(0);
    EXPECT_EQ(toolbar(*window).action("nextChangedFile")->text(), "Next Changed File");
    EXPECT_EQ(
        toolbar(*window).action("previousChangedFile")->toolTip().toStdString(),
        "Compare the previous changed file of the folder comparison (" +
            QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_BracketLeft).toString(QKeySequence::NativeText).toStdString() +
            ")");
}

// Starts on b.txt, the middle file, goes forward to c.txt and back again, all in the same window
// and session.
TEST_F(CompareToolbarFolderTest, NextChangedFileOpensTheNextPairAndTheButtonsGoWhenTheFolderComparisonCloses) {
    auto window = openedOn(1);
    ComparisonSession& session = window->session();
    // These pointers are used until the end of the test, so the toolbar must update its actions in
    // place and not recreate them when the files change.
    QAction* previous = toolbar(*window).action("previousChangedFile");
    QAction* next = toolbar(*window).action("nextChangedFile");

    next->trigger();
    // The address is checked along with the result, because right after the trigger a current
    // result could still be that of the old pair.
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return session.right().url == listed->files[2].right && session.isDiffCurrent(); }));
    // The link has to move on with the files, or the next step would be counted from b.txt again.
    EXPECT_EQ(session.relations().folderLink()->path, "c.txt");
    EXPECT_EQ(session.left().url, listed->files[2].left);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(previous->isEnabled());

    previous->trigger();
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return session.right().url == listed->files[1].right && session.isDiffCurrent(); }));
    EXPECT_EQ(session.relations().folderLink()->path, "b.txt");

    listed.reset();  // the folder window closes
    // The window stays open with its two files after the folder session ends; the buttons lose
    // their list and are hidden rather than just disabled.
    QCoreApplication::processEvents();
    EXPECT_FALSE(previous->isVisible());
    EXPECT_FALSE(next->isVisible());
}

// These helpers are static and work from a number alone, so the test needs neither a window nor
// the fixture. Zero is worded as "no lines" and one takes the singular; the plural is covered by
// the test that sets 5.
TEST(CompareToolbar, HelpTextsCountTheirLines) {
    EXPECT_EQ(
        CompareToolbar::onlyDifferencesHelp(0),
        "Hide unchanged lines, keeping no lines around each difference. Change the number in Comparison Options.");
    EXPECT_EQ(CompareToolbar::onlyDifferencesHelp(1),
              "Hide unchanged lines, keeping 1 line around each difference. Change the number in Comparison Options.");
    // With no patterns the count is left out altogether instead of showing "(0)".
    EXPECT_EQ(CompareToolbar::ignoreRulesTitle(0), "Ignore Rules…");
}

}  // namespace
}  // namespace brindleaf
