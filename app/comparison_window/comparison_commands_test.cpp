/*
 * Checks the comparison commands at two levels. `ComparisonTableTest` works on the bare action
 * table: a `Recorder` plays the environment and turns sounds, printing and panels into values to
 * compare, and `contextOf` decides which session a command sees. `ComparisonCommandsTest` opens
 * real windows and looks at the actions of their menu bars, which follow a session only after its
 * signals have been handled. Comparisons finish later than the call that starts them, so the tests
 * wait for a settled state before reading one, or leave out the wait on purpose to look at the
 * time in between.
 */
#include "app/comparison_window/comparison_commands.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include <QAction>
#include <QActionGroup>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include "app/comparison/comparison_session.h"
#include "app/comparison/comparison_test_support.h"
#include "app/comparison_window/comparison_window.h"
#include "app/editor/compare_editor_controller.h"
#include "app/editor/editor_pane.h"
#include "app/editor/editor_test_support.h"
#include "app/requests/comparison_request.h"
#include "app/shell/app_test.h"
#include "app/shell/listed_folder_session.h"
#include "app/shell/menu_bar.h"
#include "app/shell/menu_test_support.h"
#include "app/shell/reserved_shortcuts.h"
#include "app/shell/test_application.h"
#include "app/shell/window_manager.h"
#include "app/text/pane_edit_step.h"
#include "core/git/git_client.h"
#include "core/text/tool_runner.h"

namespace brindleaf {
namespace {

using testing::allItems;
using testing::item;
using testing::Recorder;
using testing::words;

// A folder comparison listing a.txt and b.txt, changed in L and R of `folder`.
std::unique_ptr<testing::ListedFolderSession> listedPairOfFiles(testing::TemporaryFolder& folder) {
    // The two sides of a name get different texts, "left a.txt" against "right a.txt", so both
    // listed files really are changed. The caller owns the result, and dropping it plays the
    // closing of the folder window.
    std::vector<FolderChangedFile> files;
    for (const char* name : {"a.txt", "b.txt"}) {
        files.push_back({.relativePath = name,
                         .left = folder.write(std::filesystem::path("L") / name, std::string("left ") + name),
                         .right = folder.write(std::filesystem::path("R") / name, std::string("right ") + name)});
    }
    return std::make_unique<testing::ListedFolderSession>(std::move(files));
}

// For tests that need a real window: focus, key presses, or the way from a session's signal to a
// menu action. `folder` comes from the base class and holds the files that the tests write.
class ComparisonCommandsTest : public testing::AppTest {
protected:
    // Registers the window kind, its commands with it.
    ComparisonCommandsTest() { ComparisonWindow::registerScene(manager); }

    // Opens a window on two new files and returns once their comparison is done. The names are
    // fixed, a.txt on the left and b.txt on the right, which is where tests that save look
    // afterwards.
    std::unique_ptr<ComparisonWindow> openCompared(const std::string& left, const std::string& right) {
        auto window = std::make_unique<ComparisonWindow>(
            ComparisonRequest{.left = folder.write("a.txt", left), .right = folder.write("b.txt", right)});
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_TRUE(testing::processEventsUntil([&] { return window->session().isDiffCurrent(); }));
        // One more round of events, so work queued by the end of the comparison is done before the
        // caller looks.
        QCoreApplication::processEvents();
        return window;
    }

    // Members are built before the constructor's body runs, so `registerScene` gets a finished
    // manager although this is declared last.
    WindowManager manager;
};

// Every shown item of a menu bar, menu by menu: "id title [keys] on|off", with "(x)" for a switch
// that is on; dividers as "---".
std::string walk(QMenu& menu, const std::string& indent) {
    // Goes depth first and adds two spaces per level, so the indentation of a line shows the
    // submenu it belongs to.
    std::string lines;
    for (QAction* action : menu.actions()) {
        // Hidden actions leave no trace in the text, which makes the expected text the list of
        // what a user sees.
        if (!action->isVisible()) continue;
        if (action->isSeparator()) {
            lines += indent + "---\n";
            continue;
        }
        // A submenu is reached through an action that may have no name of its own; the name of its
        // menu is used then. For an ordinary action the action's own name is kept.
        QString id =
            action->objectName().isEmpty() && action->menu() ? action->menu()->objectName() : action->objectName();
        // The window list names the open windows, which are the test's and not the menu's.
        if (id.isEmpty()) continue;
        // Mnemonic marks are taken out, so the expected texts do not depend on which letter is
        // underlined.
        lines += indent + id.toStdString() + " " + testing::withoutMnemonic(action->text()).toStdString();
        if (!action->shortcut().isEmpty()) lines += " [" + action->shortcut().toString().toStdString() + "]";
        lines += action->isEnabled() ? " on" : " off";
        // Asks for checkable first, so the mark appears on switches and picker rows only.
        if (action->isCheckable() && action->isChecked()) lines += " (x)";
        lines += "\n";
        // The recent entries are the settings', not the menu's.
        if (action->menu() && id != "openRecent") lines += walk(*action->menu(), indent + "  ");
    }
    return lines;
}

std::string walk(MenuBar& bar) {
    // Brings the actions up to date first. Without it the text could show states from before the
    // last change.
    bar.refresh();
    std::string lines;
    // The top level is written by title and not by object name, and each of its entries must have
    // a menu, as it is dereferenced below.
    for (QAction* top : bar.bar()->actions()) {
        lines += testing::withoutMnemonic(top->text()).toStdString() + ":\n";
        lines += walk(*top->menu(), "  ");
    }
    return lines;
}

// The whole menu bar of a comparison window with a selected difference, and of a window of another
// kind: every item, its title, keys, enabled state and switch.
TEST_F(ComparisonCommandsTest, TheMenuBarOfAComparisonWindowHoldsEveryItemInOrder) {
    auto window = openCompared("one\ntwo\nthree\nfour\n", "one\nTWO\nthree\nFOUR\n");
    // Selecting the first of the two makes Previous Difference off and Next Difference on, so the
    // expected text shows both states.
    window->session().selectDifference(0, /*reveal=*/false);
    MenuBar* bar = MenuBar::attach(window.get());
    // An assertion, because the next statement dereferences the pointer.
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(walk(*bar),
              "File:\n"
              "  newFileComparison New File Comparison [Ctrl+N] on\n"
              "  newTextComparison New Text Comparison [Ctrl+Alt+N] on\n"
              "  newFolderComparison New Folder Comparison [Ctrl+Shift+N] on\n"
              "  newThreeWayMerge New Three-Way Merge [Ctrl+Alt+M] on\n"
              "  openPatch Open Patch… [Ctrl+Alt+O] on\n"
              "  openRecent Open Recent on\n"
              "  ---\n"
              "  openLeftFile Open Left File… [Ctrl+O] on\n"
              "  openRightFile Open Right File… [Ctrl+Shift+O] on\n"
              "  ---\n"
              "  pasteTextAsLeft Paste Text as Left on\n"
              "  pasteTextAsRight Paste Text as Right on\n"
              "  ---\n"
              "  closeWindow Close Window [Ctrl+W] on\n"
              "  save Save [Ctrl+S] off\n"
              "  saveAs Save As… [Ctrl+Shift+S] on\n"
              "  saveAll Save All [Ctrl+Alt+S] off\n"
              "  ---\n"
              "  revertToSaved Revert to Saved off\n"
              "  ---\n"
              "  saveSession Save Session… on\n"
              "  exportPatch Export Patch… [Ctrl+Shift+E] on\n"
              "  exportReport Export Report… [Ctrl+Alt+E] on\n"
              "  ---\n"
              "  print Print… [Ctrl+P] on\n"
              "  ---\n"
              "  quit Quit [Ctrl+Q] on\n"
              "Edit:\n"
              "  undo Undo [Ctrl+Z] on\n"
              "  redo Redo [Ctrl+Shift+Z] on\n"
              "  ---\n"
              "  cut Cut [Ctrl+X] on\n"
              "  copy Copy [Ctrl+C] on\n"
              "  paste Paste [Ctrl+V] on\n"
              "  selectAll Select All [Ctrl+A] on\n"
              "  ---\n"
              "  findMenu Find on\n"
              "    find Find in Both Panes… [Ctrl+F] on\n"
              "    findAndReplace Find and Replace… [Ctrl+Alt+F] on\n"
              "    findNext Find Next [Ctrl+G] on\n"
              "    findPrevious Find Previous [Ctrl+Shift+G] on\n"
              "    useSelectionForFind Use Selection for Find [Ctrl+E] on\n"
              "    jumpToSelection Jump to Selection [Ctrl+J] on\n"
              "  ---\n"
              "  settings Settings… [Ctrl+,] on\n"
              "View:\n"
              "  syntaxHighlighting Syntax Highlighting on (x)\n"
              "  showOnlyDifferences Show Only Differences [Ctrl+Shift+D] on\n"
              "  linesAroundDifferences Lines Around Differences on\n"
              "    contextLines0 None on\n"
              "    contextLines1 1 on\n"
              "    contextLines2 2 on\n"
              "    contextLines3 3 on (x)\n"
              "    contextLines5 5 on\n"
              "    contextLines10 10 on\n"
              "    contextLines20 20 on\n"
              "  wrapLines Wrap Lines [Ctrl+Alt+W] on\n"
              "  showMovedLines Show Moved Lines on (x)\n"
              "  showWhitespace Show Whitespace on\n"
              "  syncHorizontalScrolling Synchronize Horizontal Scrolling on (x)\n"
              "Compare:\n"
              "  previousDifference Previous Difference [Alt+Up] off\n"
              "  nextDifference Next Difference [Alt+Down] on\n"
              "  ---\n"
              "  copyDifferenceToRight Copy Difference to Right [Alt+Right] on\n"
              "  copyDifferenceToLeft Copy Difference to Left [Alt+Left] on\n"
              "  copyAllToRight Copy All to Right [Alt+Shift+End] on\n"
              "  copyAllToLeft Copy All to Left [Alt+Shift+Home] on\n"
              "  ---\n"
              "  alignLines Align Left Line 1 with Right Line 1 [Ctrl+Shift+L] on\n"
              "  removeAlignment Remove Alignment off\n"
              "  removeAllAlignments Remove All Alignments off\n"
              "  ---\n"
              "  swapSides Swap Sides [Ctrl+Alt+X] on\n"
              "  lockLeftSide Lock Left Side on\n"
              "  lockRightSide Lock Right Side on\n"
              "  previousChangedFile Previous Changed File [Ctrl+Alt+[] off\n"
              "  nextChangedFile Next Changed File [Ctrl+Alt+]] off\n"
              "  ---\n"
              "  compareBytes Compare Bytes (Hex) [Ctrl+Alt+B] on\n"
              "  copyPatch Copy Patch [Ctrl+Alt+Shift+C] on\n"
              "  ---\n"
              "  formatJSON Format JSON [Ctrl+Shift+J] off\n"
              "  compareStructure Compare Structure [Ctrl+Alt+J] off\n"
              "  formatXML Format XML [Ctrl+Shift+X] off\n"
              "  ---\n"
              "  compareWithGitHead Compare with Git HEAD [Ctrl+Alt+G] on\n"
              "  showFileHistory Show File History [Ctrl+Alt+H] on\n"
              "  showGitChanges Show Git Changes… [Ctrl+Alt+Shift+G] on\n"
              "  ---\n"
              "  whitespace Whitespace on\n"
              "    whitespace.exact Compare Whitespace on (x)\n"
              "    whitespace.ignoreChanges Ignore Whitespace Changes on\n"
              "    whitespace.ignoreAll Ignore All Whitespace on\n"
              "    whitespace.ignoreLeading Ignore Indentation on\n"
              "    whitespace.ignoreTrailing Ignore Trailing Whitespace on\n"
              "  ignoreCase Ignore Case on\n"
              "  ignoreBlankLines Ignore Blank Lines on\n"
              "  ignoreComments Ignore Comments on\n"
              "  ignoreRules Ignore Rules… [Ctrl+Alt+I] on\n"
              "  ---\n"
              "  goToLine Go to Line… [Ctrl+L] on\n"
              "  ---\n"
              "  recompare Recompare [Ctrl+R] on\n"
              "Window:\n"
              "  minimize Minimize [Ctrl+M] on\n"
              "  zoom Maximize on\n"
              "  ---\n"
              "  home Home [Ctrl+0] on\n"
              "  ---\n"
              "Help:\n"
              "  help Brindleaf Help [Ctrl+?] on\n"
              "  ---\n"
              "  checkForUpdates Check for Updates… on\n"
              "  installCommandLineTool Install Command Line Tool… on\n"
              "  ---\n"
              "  about About Brindleaf on\n");

    // A plain main window has no comparison session, so its bar shows the shared rows and the
    // fallbacks.
    QMainWindow other;
    MenuBar* otherBar = MenuBar::attach(&other);
    ASSERT_NE(otherBar, nullptr);
    // The rows and their order are the same as above, so menus do not jump when another window
    // becomes key. Comparison rows are off, Find and Align Lines go back to their general titles,
    // and the rows for 3 context lines and exact whitespace keep their marks. Show Git Changes
    // stays on, as it needs no session.
    EXPECT_EQ(walk(*otherBar),
              "File:\n"
              "  newFileComparison New File Comparison [Ctrl+N] on\n"
              "  newTextComparison New Text Comparison [Ctrl+Alt+N] on\n"
              "  newFolderComparison New Folder Comparison [Ctrl+Shift+N] on\n"
              "  newThreeWayMerge New Three-Way Merge [Ctrl+Alt+M] on\n"
              "  openPatch Open Patch… [Ctrl+Alt+O] on\n"
              "  openRecent Open Recent on\n"
              "  ---\n"
              "  openLeftFile Open Left File… [Ctrl+O] off\n"
              "  openRightFile Open Right File… [Ctrl+Shift+O] off\n"
              "  ---\n"
              "  pasteTextAsLeft Paste Text as Left off\n"
              "  pasteTextAsRight Paste Text as Right off\n"
              "  ---\n"
              "  closeWindow Close Window [Ctrl+W] on\n"
              "  save Save [Ctrl+S] off\n"
              "  saveAs Save As… [Ctrl+Shift+S] off\n"
              "  saveAll Save All [Ctrl+Alt+S] off\n"
              "  ---\n"
              "  revertToSaved Revert to Saved off\n"
              "  ---\n"
              "  saveSession Save Session… off\n"
              "  exportPatch Export Patch… [Ctrl+Shift+E] off\n"
              "  exportReport Export Report… [Ctrl+Alt+E] off\n"
              "  ---\n"
              "  print Print… [Ctrl+P] off\n"
              "  ---\n"
              "  quit Quit [Ctrl+Q] on\n"
              "Edit:\n"
              "  undo Undo [Ctrl+Z] on\n"
              "  redo Redo [Ctrl+Shift+Z] on\n"
              "  ---\n"
              "  cut Cut [Ctrl+X] on\n"
              "  copy Copy [Ctrl+C] on\n"
              "  paste Paste [Ctrl+V] on\n"
              "  selectAll Select All [Ctrl+A] on\n"
              "  ---\n"
              "  findMenu Find on\n"
              "    find Find… [Ctrl+F] on\n"
              "    findAndReplace Find and Replace… [Ctrl+Alt+F] on\n"
              "    findNext Find Next [Ctrl+G] on\n"
              "    findPrevious Find Previous [Ctrl+Shift+G] on\n"
              "    useSelectionForFind Use Selection for Find [Ctrl+E] on\n"
              "    jumpToSelection Jump to Selection [Ctrl+J] on\n"
              "  ---\n"
              "  settings Settings… [Ctrl+,] on\n"
              "View:\n"
              "  syntaxHighlighting Syntax Highlighting off\n"
              "  showOnlyDifferences Show Only Differences [Ctrl+Shift+D] off\n"
              "  linesAroundDifferences Lines Around Differences off\n"
              "    contextLines0 None off\n"
              "    contextLines1 1 off\n"
              "    contextLines2 2 off\n"
              "    contextLines3 3 off (x)\n"
              "    contextLines5 5 off\n"
              "    contextLines10 10 off\n"
              "    contextLines20 20 off\n"
              "  wrapLines Wrap Lines [Ctrl+Alt+W] off\n"
              "  showMovedLines Show Moved Lines off\n"
              "  showWhitespace Show Whitespace off\n"
              "  syncHorizontalScrolling Synchronize Horizontal Scrolling off\n"
              "Compare:\n"
              "  previousDifference Previous Difference [Alt+Up] off\n"
              "  nextDifference Next Difference [Alt+Down] off\n"
              "  ---\n"
              "  copyDifferenceToRight Copy Difference to Right [Alt+Right] off\n"
              "  copyDifferenceToLeft Copy Difference to Left [Alt+Left] off\n"
              "  copyAllToRight Copy All to Right [Alt+Shift+End] off\n"
              "  copyAllToLeft Copy All to Left [Alt+Shift+Home] off\n"
              "  ---\n"
              "  alignLines Align Lines [Ctrl+Shift+L] off\n"
              "  removeAlignment Remove Alignment off\n"
              "  removeAllAlignments Remove All Alignments off\n"
              "  ---\n"
              "  swapSides Swap Sides [Ctrl+Alt+X] off\n"
              "  lockLeftSide Lock Left Side off\n"
              "  lockRightSide Lock Right Side off\n"
              "  previousChangedFile Previous Changed File [Ctrl+Alt+[] off\n"
              "  nextChangedFile Next Changed File [Ctrl+Alt+]] off\n"
              "  ---\n"
              "  compareBytes Compare Bytes (Hex) [Ctrl+Alt+B] off\n"
              "  copyPatch Copy Patch [Ctrl+Alt+Shift+C] off\n"
              "  ---\n"
              "  formatJSON Format JSON [Ctrl+Shift+J] off\n"
              "  compareStructure Compare Structure [Ctrl+Alt+J] off\n"
              "  formatXML Format XML [Ctrl+Shift+X] off\n"
              "  ---\n"
              "  compareWithGitHead Compare with Git HEAD [Ctrl+Alt+G] off\n"
              "  showFileHistory Show File History [Ctrl+Alt+H] off\n"
              "  showGitChanges Show Git Changes… [Ctrl+Alt+Shift+G] on\n"
              "  ---\n"
              "  whitespace Whitespace off\n"
              "    whitespace.exact Compare Whitespace off (x)\n"
              "    whitespace.ignoreChanges Ignore Whitespace Changes off\n"
              "    whitespace.ignoreAll Ignore All Whitespace off\n"
              "    whitespace.ignoreLeading Ignore Indentation off\n"
              "    whitespace.ignoreTrailing Ignore Trailing Whitespace off\n"
              "  ignoreCase Ignore Case off\n"
              "  ignoreBlankLines Ignore Blank Lines off\n"
              "  ignoreComments Ignore Comments off\n"
              "  ignoreRules Ignore Rules… [Ctrl+Alt+I] off\n"
              "  ---\n"
              "  goToLine Go to Line… [Ctrl+L] off\n"
              "  ---\n"
              "  recompare Recompare [Ctrl+R] off\n"
              "Window:\n"
              "  minimize Minimize [Ctrl+M] on\n"
              "  zoom Maximize on\n"
              "  ---\n"
              "  home Home [Ctrl+0] on\n"
              "  ---\n"
              "Help:\n"
              "  help Brindleaf Help [Ctrl+?] on\n"
              "  ---\n"
              "  checkForUpdates Check for Updates… on\n"
              "  installCommandLineTool Install Command Line Tool… on\n"
              "  ---\n"
              "  about About Brindleaf on\n");
}

namespace fs = std::filesystem;
using testing::run;

// The table with the comparison window's commands, over sessions alone (over the window's editor
// where the user's focus or caret matters).
class ComparisonTableTest : public testing::ComparisonSessionFixture {
public:
    // Makes a session, loads the left side and then the right, and waits for the comparison. Names
    // matter to tests that save or look at titles, so they can be given; a second call with the
    // same names writes the same files again.
    std::unique_ptr<ComparisonSession> loaded(std::string_view left, std::string_view right,
                                              const std::string& leftName = "left.txt",
                                              const std::string& rightName = "right.txt", bool inEditor = false) {
        // Only the window's editor takes the user's focus and caret.
        auto session = inEditor ? makeEditorSession() : makeSession();
        // The session's own sounds go into the same list under another name. A test that expects
        // "beep" therefore fails if the session sounded instead of the command.
        session->setBeeper([this] { recorder.calls.push_back("session beep"); });
        // This `run` takes the pending load and comes back when it is done. Its namesake with
        // menus and an id runs a menu item.
        run(session->load(folder.write(leftName, left), PaneSide::left));
        run(session->load(folder.write(rightName, right), PaneSide::right));
        // A failed wait is recorded but ends `settle` alone; the session is still returned.
        settle(*session);
        return session;
    }
    static void settle(ComparisonSession& session) {
        // Both halves are needed: no comparison may be running, and the last result must belong to
        // the present texts. Just after an edit the new run may not have begun, so the first half
        // alone would be true too early.
        ASSERT_TRUE(testing::processEventsUntil([&] { return !session.isComparing() && session.isDiffCurrent(); }));
    }
    // Every session gets the same bare window, so contexts differ in the session only. The context
    // holds plain pointers and must not be used after its session is gone.
    MenuContext contextOf(ComparisonSession& session) { return {.window = &window, .sessionObject = &session}; }
    // Runs the real git in `in` and fails the test with git's own message if it does not succeed.
    void git(std::vector<std::string> arguments, const fs::path& in) {
        // The name and mail address let a commit work on a machine without a git configuration,
        // and turning signing off keeps it from needing a key.
        std::vector<std::string> full = {"-c", "user.name=A",         "-c", "user.email=a@example.com",
                                         "-c", "commit.gpgsign=false"};
        // The `-c` settings have to stand before the subcommand, so the caller's arguments go to
        // the end.
        full.insert(full.end(), arguments.begin(), arguments.end());
        ToolRunner::Output result = ToolRunner::run("/usr/bin/git", full, in, GitClient::environment());
        ASSERT_EQ(result.status, 0) << result.error;
    }

    // Members are set up in the order of their declaration, and a `QWidget` needs an application
    // to exist first, so this stays above `window`.
    QApplication& app = testing::application();
    // Must come before `env` and `menus`, which are made from it. Destruction runs the other way,
    // so the recorder outlives them.
    Recorder recorder;
    std::shared_ptr<MenuEnvironment> env = recorder.environment();
    // The shared menus joined with the comparison window's commands, built once for a test and
    // asked with different contexts. No real menu bar takes part, so states can be read without
    // waiting for a refresh.
    std::vector<Menu> menus = ActionTable::menus(env, {ComparisonCommands::make(env)});
    // Gives contexts a window to name. It stays a plain widget, as the tests of the table ask
    // nothing else of it.
    QWidget window;
};

// The whole menu bar as it stands with no window: every menu, title, shortcut in order.
TEST_F(ComparisonTableTest, TheMenuBarHoldsEveryCommandInOrder) {
    std::string layout;
    // An empty context: titles that depend on a session give their general form.
    MenuContext none;
    for (const Menu& menu : menus) {
        layout += menu.title + ":\n";
        ActionTable::forEachItem({menu}, [&](const std::string& path, const MenuItem& entry) {
            // The indentation comes from the number of slashes in the path. An item directly in a
            // menu has none and gets 2 × (0 + 1) = 2 spaces; a row of the Find submenu has one and
            // gets 4.
            std::string indent(2 * static_cast<std::size_t>(std::count(path.begin(), path.end(), '/') + 1), ' ');
            // Dividers and the window list are written as fixed marks. `return` leaves the lambda
            // for this item only, so their titles are not asked for and the walk goes on.
            switch (entry.kind) {
                case MenuItem::Kind::separator: layout += indent + "---\n"; return;
                case MenuItem::Kind::windowList: layout += indent + "(windows)\n"; return;
                default: break;
            }
            layout += indent + entry.title(none);
            if (!entry.shortcut.isEmpty()) layout += " [" + entry.shortcut.toString().toStdString() + "]";
            layout += "\n";
        });
    }
    // The comparison rows stand in their slots even with no window, since the table holds them
    // from the start. Unlike the text of a real bar, this one shows the place of the window list.
    EXPECT_EQ(layout,
              "File:\n"
              "  New File Comparison [Ctrl+N]\n"
              "  New Text Comparison [Ctrl+Alt+N]\n"
              "  New Folder Comparison [Ctrl+Shift+N]\n"
              "  New Three-Way Merge [Ctrl+Alt+M]\n"
              "  Open Patch… [Ctrl+Alt+O]\n"
              "  Open Recent\n"
              "  ---\n"
              "  Open Left File… [Ctrl+O]\n"
              "  Open Right File… [Ctrl+Shift+O]\n"
              "  ---\n"
              "  Paste Text as Left\n"
              "  Paste Text as Right\n"
              "  ---\n"
              "  Close Window [Ctrl+W]\n"
              "  Save [Ctrl+S]\n"
              "  Save As… [Ctrl+Shift+S]\n"
              "  Save All [Ctrl+Alt+S]\n"
              "  ---\n"
              "  Revert to Saved\n"
              "  ---\n"
              "  Save Session…\n"
              "  Export Patch… [Ctrl+Shift+E]\n"
              "  Export Report… [Ctrl+Alt+E]\n"
              "  ---\n"
              "  Print… [Ctrl+P]\n"
              "  ---\n"
              "  Quit [Ctrl+Q]\n"
              "Edit:\n"
              "  Undo [Ctrl+Z]\n"
              "  Redo [Ctrl+Shift+Z]\n"
              "  ---\n"
              "  Cut [Ctrl+X]\n"
              "  Copy [Ctrl+C]\n"
              "  Paste [Ctrl+V]\n"
              "  Select All [Ctrl+A]\n"
              "  ---\n"
              "  Find\n"
              "    Find… [Ctrl+F]\n"
              "    Find and Replace… [Ctrl+Alt+F]\n"
              "    Find Next [Ctrl+G]\n"
              "    Find Previous [Ctrl+Shift+G]\n"
              "    Use Selection for Find [Ctrl+E]\n"
              "    Jump to Selection [Ctrl+J]\n"
              "  ---\n"
              "  Settings… [Ctrl+,]\n"
              "View:\n"
              "  Syntax Highlighting\n"
              "  Show Only Differences [Ctrl+Shift+D]\n"
              "  Lines Around Differences\n"
              "    None\n"
              "    1\n"
              "    2\n"
              "    3\n"
              "    5\n"
              "    10\n"
              "    20\n"
              "  Wrap Lines [Ctrl+Alt+W]\n"
              "  Show Moved Lines\n"
              "  Show Whitespace\n"
              "  Synchronize Horizontal Scrolling\n"
              "Compare:\n"
              "  Previous Difference [Alt+Up]\n"
              "  Next Difference [Alt+Down]\n"
              "  ---\n"
              "  Copy Difference to Right [Alt+Right]\n"
              "  Copy Difference to Left [Alt+Left]\n"
              "  Copy All to Right [Alt+Shift+End]\n"
              "  Copy All to Left [Alt+Shift+Home]\n"
              "  ---\n"
              "  Align Lines [Ctrl+Shift+L]\n"
              "  Remove Alignment\n"
              "  Remove All Alignments\n"
              "  ---\n"
              "  Swap Sides [Ctrl+Alt+X]\n"
              "  Lock Left Side\n"
              "  Lock Right Side\n"
              "  Previous Changed File [Ctrl+Alt+[]\n"
              "  Next Changed File [Ctrl+Alt+]]\n"
              "  ---\n"
              "  Compare Bytes (Hex) [Ctrl+Alt+B]\n"
              "  Copy Patch [Ctrl+Alt+Shift+C]\n"
              "  ---\n"
              "  Format JSON [Ctrl+Shift+J]\n"
              "  Compare Structure [Ctrl+Alt+J]\n"
              "  Format XML [Ctrl+Shift+X]\n"
              "  ---\n"
              "  Compare with Git HEAD [Ctrl+Alt+G]\n"
              "  Show File History [Ctrl+Alt+H]\n"
              "  Show Git Changes… [Ctrl+Alt+Shift+G]\n"
              "  ---\n"
              "  Whitespace\n"
              "    Compare Whitespace\n"
              "    Ignore Whitespace Changes\n"
              "    Ignore All Whitespace\n"
              "    Ignore Indentation\n"
              "    Ignore Trailing Whitespace\n"
              "  Ignore Case\n"
              "  Ignore Blank Lines\n"
              "  Ignore Comments\n"
              "  Ignore Rules… [Ctrl+Alt+I]\n"
              "  ---\n"
              "  Go to Line… [Ctrl+L]\n"
              "  ---\n"
              "  Recompare [Ctrl+R]\n"
              "Window:\n"
              "  Minimize [Ctrl+M]\n"
              "  Maximize\n"
              "  ---\n"
              "  Home [Ctrl+0]\n"
              "  ---\n"
              "  (windows)\n"
              "Help:\n"
              "  Brindleaf Help [Ctrl+?]\n"
              "  ---\n"
              "  Check for Updates…\n"
              "  Install Command Line Tool…\n"
              "  ---\n"
              "  About Brindleaf\n");
}

// For no window, another kind of window and a few session states: every item's title, whether it
// is enabled and whether its switch is on.
TEST_F(ComparisonTableTest, EveryItemFollowsTheKeyWindow) {
    // Ids that are on in every case of this test. The lists are joined as text and split by
    // `words`, so a list that others follow ends with a space; without it two ids would run
    // together into one that does not exist.
    const std::string always =
        "newFileComparison newTextComparison newFolderComparison newThreeWayMerge openPatch quit undo redo "
        "cut copy paste selectAll findMenu find settings showGitChanges home help checkForUpdates "
        "installCommandLineTool about ";
    // On without a window too: these commands are not tied to a session.
    const std::string textFinding = "findAndReplace findNext findPrevious useSelectionForFind jumpToSelection ";
    // These need a window but not a comparison, which tells the first two cases apart.
    const std::string aWindow = "closeWindow minimize zoom ";
    // Names the submenu and its rows one by one, because each row has an enabled state of its own.
    const std::string viewItems =
        "syntaxHighlighting showOnlyDifferences linesAroundDifferences contextLines0 contextLines1 "
        "contextLines2 contextLines3 contextLines5 contextLines10 contextLines20 wrapLines showMovedLines "
        "showWhitespace syncHorizontalScrolling ";
    // On for a session whatever its texts, so the list goes into every comparison case.
    const std::string comparisonBasics =
        "openLeftFile openRightFile pasteTextAsLeft pasteTextAsRight whitespace whitespace.exact "
        "whitespace.ignoreChanges whitespace.ignoreAll whitespace.ignoreLeading whitespace.ignoreTrailing "
        "ignoreCase ignoreBlankLines ignoreComments ignoreRules recompare ";
    // A new session's display switches.
    const std::string defaults = "syntaxHighlighting showMovedLines syncHorizontalScrolling ";

    // Two loaded texts, compared, nothing selected or changed.
    auto unchanged = loaded("one\ntwo\nthree\nfour\n", "one\nTWO\nthree\nFOUR\n", "u1.txt", "u2.txt");

    // The right pane was just edited; the re-comparison is pending. The carets sit on lines 3 and 4,
    // where an alignment already is.
    auto edited = loaded("a\nb\nc\nd\ne\n", "a\nB\nc\nx\nd\ne\n", "e1.txt", "e2.txt", /*inEditor=*/true);
    // Indexes count from 0, so this is the second difference, the added line "x", and not the
    // changed "b".
    edited->selectDifference(1, /*reveal=*/false);
    edited->setSyncPoints({SyncPoint{.left = 0, .right = 0}, SyncPoint{.left = 2, .right = 3}});
    // New alignments call for a new comparison, which has to end before the carets are placed.
    settle(*edited);
    // The right caret goes first and the left one second, so the left side keeps the focus. The
    // later edit on the right is then on the unfocused side: Save All is on while Save is off.
    testing::userPlacesCaret(*edited, 3, PaneSide::right);
    testing::userPlacesCaret(*edited, 2, PaneSide::left);

    // The focused left pane is locked by the user, only it is JSON, the last difference is selected.
    auto locked = loaded("[\n1,\n2,\n3\n]\n", "x\n9,\n2,\n8\n]\n", "left.json", "right.txt");
    // The lock on the left rules out copying to the left, so only the commands towards the right
    // remain on. Save As goes off too, as the locked side has the focus.
    locked->toggleLock(PaneSide::left);
    locked->selectDifference(1, /*reveal=*/false);

    // Made last: its display settings become the defaults of new sessions.
    // The left pane shows the committed JSON document, the right its edited working file, focused,
    // in the structure view, with a selected difference in the text and its one structure
    // difference not yet stepped to.
    fs::path repo = fs::canonical(folder.path()) / "repo";
    fs::create_directories(repo);
    // Naming the branch keeps the set-up the same whatever default the machine's git has.
    git({"init", "-q", "-b", "main"}, repo);
    // The document passes through three contents: 1 is committed here, 2 is written to the disk
    // afterwards, and 3 is typed into the pane. The committed, the saved and the shown text thus
    // all differ.
    fs::path file = folder.write("repo/doc.json", "{\"a\": 1}\n");
    git({"add", "-A"}, repo);
    git({"commit", "-q", "-m", "first"}, repo);
    // Changes the file after the commit, so the working file differs from HEAD even before the
    // pane is edited.
    folder.write("repo/doc.json", "{\"a\": 2}\n");
    auto revision = makeEditorSession();
    // Asks for a file at a revision: the left pane gets the committed text and the right one the
    // working file. The left can then be neither locked nor written to, which the expected list
    // shows.
    run(revision->handle(ComparisonRequest{.gitFile = file, .gitRevision = "HEAD"}));
    settle(*revision);
    // The save commands go by the focused side, so the focus moves to the working file.
    testing::userFocuses(*revision, PaneSide::right);
    // Leaves the right side with an unsaved change, which turns on Save, Save All and Revert to
    // Saved.
    testing::edit(*revision, u"{\"a\": 3}\n", PaneSide::right);
    settle(*revision);
    // Chosen while the text view is still shown. The selection stays behind the structure view,
    // and Copy Difference must be off all the same.
    revision->selectDifference(0, /*reveal=*/false);
    revision->structure().setViewMode(ViewMode::structure);
    // A number other than the fallback 3, so the mark on the row for 5 proves that the session is
    // read.
    revision->setContextLines(5);
    // Also away from the defaults, for the same reason: the marks must move to Ignore Indentation
    // and Ignore Case.
    revision->setOptions({.whitespace = WhitespaceComparison::ignoreLeading, .ignoreCase = true});
    // The options change what counts as a difference, so the session compares again before its
    // states are read.
    settle(*revision);

    // Edited last, so that its comparison stays pending.
    testing::edit(*edited, u"a\nB\nc\nx\nd\ne\nf\n", PaneSide::right);

    // One key window and what the whole table must say for it. `checked` starts with the two marks
    // shown without a session, so the window cases need not repeat them.
    struct Case {
        const char* name;
        MenuContext context;
        std::string enabled;                          // ids of the enabled items
        std::map<std::string, std::string> titles{};  // titles that differ from the ones with no window
        std::string checked = "contextLines3 whitespace.exact";
    };
    // What any comparison window has on; the cases add what their session allows on top.
    const std::string comparisonShown = always + textFinding + aWindow + viewItems + comparisonBasics;
    // The cases differ in what rules a command out: a missing session, a pending comparison, a
    // revision on one side, or a lock. In the revision case Copy Difference is absent although a
    // difference is selected, because the structure view is shown.
    const std::vector<Case> cases = {
        {"no window", {}, always + textFinding},
        {"another kind of window", {.window = &window}, always + textFinding + aWindow},
        {"comparison, loaded and unchanged",
         contextOf(*unchanged),
         comparisonShown +
             "saveAs saveSession exportPatch exportReport print previousDifference nextDifference "
             "copyAllToRight copyAllToLeft alignLines swapSides lockLeftSide lockRightSide compareBytes copyPatch "
             "compareWithGitHead showFileHistory goToLine",
         {{"find", "Find in Both Panes…"}, {"alignLines", "Align Left Line 1 with Right Line 1"}},
         defaults + "contextLines3 whitespace.exact"},
        {"comparison just edited on the unfocused side",
         contextOf(*edited),
         comparisonShown + "saveAs saveAll saveSession exportPatch previousDifference copyAllToRight "
                           "copyAllToLeft alignLines removeAlignment removeAllAlignments swapSides lockLeftSide "
                           "lockRightSide compareBytes copyPatch compareWithGitHead showFileHistory goToLine",
         {{"find", "Find in Both Panes…"}, {"alignLines", "Align Left Line 3 with Right Line 4"}},
         defaults + "contextLines3 whitespace.exact"},
        {"comparison with a Git revision on the left and a selected difference",
         contextOf(*revision),
         comparisonShown + "save saveAs saveAll revertToSaved exportPatch exportReport print "
                           "previousDifference nextDifference copyAllToRight swapSides lockRightSide copyPatch "
                           "formatJSON compareStructure compareWithGitHead showFileHistory goToLine",
         {{"find", "Find in Both Panes…"}},
         defaults + "contextLines5 compareStructure whitespace.ignoreLeading ignoreCase"},
        {"comparison with the focused side locked",
         contextOf(*locked),
         comparisonShown + "saveSession exportPatch exportReport print previousDifference copyDifferenceToRight "
                           "copyAllToRight alignLines swapSides lockLeftSide lockRightSide compareBytes copyPatch "
                           "formatJSON compareWithGitHead showFileHistory goToLine",
         {{"find", "Find in Both Panes…"}, {"alignLines", "Align Left Line 1 with Right Line 1"}},
         defaults + "lockLeftSide contextLines3 whitespace.exact"},
    };
    MenuContext none;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::set<std::string> enabled = words(c.enabled);
        const std::set<std::string> checked = words(c.checked);
        // Goes through every item and not only the expected ones, so a command that is on by
        // mistake fails as surely as one that is off by mistake.
        for (auto& [path, entry] : allItems(menus)) {
            // What these two show comes from the recent entries and the open windows, which the
            // cases do not describe.
            if (entry->kind == MenuItem::Kind::recentItems || entry->kind == MenuItem::Kind::windowList) continue;
            SCOPED_TRACE(entry->id);
            EXPECT_TRUE(entry->isVisible(c.context));
            EXPECT_EQ(entry->isEnabled(c.context), enabled.contains(entry->id));
            auto title = c.titles.find(entry->id);
            // A title that a case does not name has to be the same as with no window, so an
            // unplanned change of title is noticed.
            EXPECT_EQ(entry->title(c.context), title != c.titles.end() ? title->second : entry->title(none));
            // Only switches and picker rows have this function; calling an empty one would throw.
            if (entry->checked) {
                EXPECT_EQ(entry->checked(c.context), checked.contains(entry->id));
            }
        }
        // Catches a misspelt id in the expected lists. The loop above starts from the items, so it
        // would not come across a name that no item has.
        for (const std::string& id : enabled) EXPECT_NO_THROW(item(menus, id)) << id;
    }
}

// The shortcuts in force for a key window: those of the shown items, each once.
TEST_F(ComparisonTableTest, TheKeyMapHasNoDuplicates) {
    // A session without texts is enough, since shown items count here whether or not they are on.
    auto session = makeSession();
    const MenuContext contexts[] = {{}, {.window = &window}, contextOf(*session)};
    for (const MenuContext& context : contexts) {
        std::map<QString, std::string> seen;
        std::size_t count = 0;
        for (auto& [path, entry] : allItems(menus)) {
            // A shortcut of a hidden item is not in force, so it may be used twice.
            if (entry->shortcut.isEmpty() || !entry->isVisible(context)) continue;
            ++count;
            // `emplace` keeps the first entry and reports a second one through `inserted`; `at`
            // then points to the item that had the key first, for the message.
            auto [at, inserted] = seen.emplace(entry->shortcut.toString(), entry->id);
            EXPECT_TRUE(inserted) << entry->shortcut.toString().toStdString() << " of " << entry->id << " and "
                                  << at->second;
        }
        // Keeps the test from passing on an empty or nearly empty table, where no duplicate could
        // turn up.
        EXPECT_GT(count, 50u);
    }
}

// Every key of the whole map (the shared items and the comparison window's) reaches the
// application on the common desktops, and its text names no Super key.
TEST_F(ComparisonTableTest, NoShortcutIsOneTheDesktopsKeep) {
    std::size_t count = 0;
    for (auto& [path, entry] : allItems(menus)) {
        if (entry->shortcut.isEmpty()) continue;
        ++count;
        // Asks for the whole key sequence, with its modifiers, as that is what a desktop takes for
        // itself.
        EXPECT_FALSE(ReservedShortcuts::isReserved(entry->shortcut))
            << entry->id << " " << entry->shortcut.toString().toStdString();
        // Qt writes the Super key as "Meta". Both forms are searched: the one shown to users and
        // the one used in stored text.
        for (auto format : {QKeySequence::NativeText, QKeySequence::PortableText})
            EXPECT_FALSE(entry->shortcut.toString(format).contains("Meta")) << entry->id;
    }
    // As in the test above, a table that came out empty must not pass.
    EXPECT_GT(count, 50u);
}

// The difference commands follow the desktop convention of Alt with the arrows.
TEST_F(ComparisonTableTest, TheDifferenceCommandsUseAltAndTheArrows) {
    // Holds the arrow keys and some other chords that are easy to change by accident. Copy All
    // uses Home and End where Copy Difference uses the arrows.
    const std::pair<const char*, QKeySequence> cases[] = {
        {"previousDifference", QKeySequence(Qt::ALT | Qt::Key_Up)},
        {"nextDifference", QKeySequence(Qt::ALT | Qt::Key_Down)},
        {"copyDifferenceToLeft", QKeySequence(Qt::ALT | Qt::Key_Left)},
        {"copyDifferenceToRight", QKeySequence(Qt::ALT | Qt::Key_Right)},
        {"copyAllToLeft", QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Home)},
        {"copyAllToRight", QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_End)},
        {"wrapLines", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_W)},
        {"alignLines", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)},
        {"compareWithGitHead", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_G)},
        {"showGitChanges", QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_G)},
    };
    // Looks the keys up by id with the window's commands passed in, so rows of a slot and shared
    // rows are found the same way. `previousDifference` is a shared row: its key does not come
    // from the comparison's answer.
    for (const auto& [id, keys] : cases)
        EXPECT_EQ(ActionTable::shortcut(id, {ComparisonCommands::make(env)}), keys) << id;
}

// The panel's start is taken from the focused side's file. The file lies in a folder of its own,
// so a start in the test's root folder would be noticed.
TEST_F(ComparisonTableTest, TheGitPanelStartsBesideTheFocusedFile) {
    auto session = makeSession();
    fs::path main = folder.write("src/main.c", "int main;\n");
    // Only the left side is loaded, and that is the side a new session has in focus.
    run(session->load(main, PaneSide::left));
    run(menus, "showGitChanges", contextOf(*session));
    EXPECT_TRUE(recorder.opened.empty());  // the panel was cancelled
    EXPECT_EQ(recorder.gitPanelStart, main.parent_path());
}

TEST_F(ComparisonTableTest, CompareCommandsCallTheKeySession) {
    // Three pairs of lines differ, x/X, y/Y and z/Z, which makes the differences 0, 1 and 2.
    auto session = loaded("1\nx\n2\ny\n3\nz\n", "1\nX\n2\nY\n3\nZ\n");
    // No line starts with "#", so the pattern does not change the differences. It is there to show
    // later that the option switches leave it alone.
    session->setOptions({.ignoredPatterns = {"^#"}});
    // An alignment for Remove All Alignments to take away.
    session->setSyncPoints({SyncPoint{.left = 0, .right = 0}});
    // Both calls before it ask for a new comparison, and the steps below need current differences.
    settle(*session);
    MenuContext context = contextOf(*session);

    run(menus, "nextDifference", context);  // none selected: the first
    EXPECT_EQ(session->currentDifference(), 0);
    session->selectDifference(1, /*reveal=*/false);
    run(menus, "nextDifference", context);
    EXPECT_EQ(session->currentDifference(), 2);
    // Calls the item's function itself, because the item is off at the last difference. This plays
    // a shortcut that arrives before the menu is up to date.
    item(menus, "nextDifference").run(context, false);  // at the last: a sound, nothing else
    EXPECT_EQ(session->currentDifference(), 2);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"beep"});

    // Difference 2 is selected, so only "z" becomes "Z" on the left; x and y stay as they were.
    run(menus, "copyDifferenceToLeft", context);
    EXPECT_EQ(session->text(PaneSide::left).str(), u"1\nx\n2\ny\n3\nZ\n");
    // The right side takes the whole left text, with the "Z" copied a moment ago. There is no wait
    // in between, as Copy All does not ask for a current diff.
    run(menus, "copyAllToRight", context);
    EXPECT_EQ(session->text(PaneSide::right).str(), u"1\nx\n2\ny\n3\nZ\n");
    run(menus, "removeAllAlignments", context);
    EXPECT_TRUE(session->syncPoints().empty());
    // A new comparison may be running already or still be waiting to start; either shows that one
    // was asked for.
    EXPECT_TRUE(session->isComparing() || !session->isDiffCurrent());  // compared again
    // The two switches write to the same struct one after the other, so the second would undo the
    // first if it did not start from the current options.
    run(menus, "ignoreCase", context, /*checked=*/true);
    run(menus, "whitespace.ignoreAll", context, /*checked=*/true);
    // Each switch changed its own field only; the ignored patterns stayed.
    EXPECT_EQ(
        session->options(),
        (DiffOptions{.whitespace = WhitespaceComparison::ignoreAll, .ignoreCase = true, .ignoredPatterns = {"^#"}}));
    // Lets the comparison caused by the switches finish. Otherwise the check after Recompare would
    // be true because of them.
    settle(*session);
    run(menus, "recompare", context);
    EXPECT_TRUE(session->isComparing() || !session->isDiffCurrent());
    settle(*session);

    // Without a selected difference the copy step only sounds.
    session->setCurrentDifference(std::nullopt);
    // Copy Difference is off without a selection, so its function is called directly. It adds a
    // second sound to the one from Next Difference.
    item(menus, "copyDifferenceToRight").run(context, false);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"beep", "beep"}));
}

TEST_F(ComparisonTableTest, CompareStructureSwitchesTheViewMode) {
    // Both sides are JSON, though the left one is empty, so the structure view can be entered from
    // the menu.
    auto session = loaded("{}", "{\"a\": 1}", "a.json", "b.json");
    MenuContext context = contextOf(*session);
    EXPECT_FALSE(item(menus, "compareStructure").checked(context));
    // The last argument is the state the switch goes to; this switch uses it and does not flip the
    // mode on its own.
    run(menus, "compareStructure", context, /*checked=*/true);
    EXPECT_EQ(session->structure().viewMode(), ViewMode::structure);
    EXPECT_TRUE(item(menus, "compareStructure").checked(context));
    run(menus, "compareStructure", context, /*checked=*/false);
    EXPECT_EQ(session->structure().viewMode(), ViewMode::text);

    // One structured side: only the structure view, once shown, can be left.
    auto mixed = loaded("{}", "plain", "a.json", "b.txt");
    // One JSON side is not enough to enter the structure view.
    EXPECT_FALSE(item(menus, "compareStructure").isEnabled(contextOf(*mixed)));
    // Set on the session itself, as the menu does not offer this way in.
    mixed->structure().setViewMode(ViewMode::structure);
    // The row is on now because the view is shown, so the user can get back to the text.
    run(menus, "compareStructure", contextOf(*mixed), /*checked=*/false);
    EXPECT_EQ(mixed->structure().viewMode(), ViewMode::text);
}

// Format JSON and Format XML follow what the texts look like, whatever the files are named, and
// format both sides.
TEST_F(ComparisonTableTest, TheFormatItemsFollowTheTextsAndFormat) {
    // One pair of texts with the names of their files, and which of the two format rows they turn
    // on.
    struct Case {
        const char* name;
        std::string left, right, leftName, rightName;
        bool json, xml;
    };
    // The names all end in .txt, so only the contents can decide. One JSON side is enough, and XML
    // is recognised with or without a declaration.
    const std::vector<Case> cases = {
        {"JSON in text files", "{\"a\":1}", "{\"a\":2}", "a.txt", "b.txt", true, false},
        {"JSON on one side", "{\"a\":1}", "plain", "a.txt", "b.txt", true, false},
        {"XML in text files", "<?xml version=\"1.0\"?><a/>", "<svg/>", "a.txt", "b.txt", false, true},
        {"plain text", "one", "two", "a.txt", "b.txt", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the case's name in front, as in "plain text-a.txt", so each case has files of its
        // own in the shared folder.
        auto session =
            loaded(c.left, c.right, c.name + std::string("-") + c.leftName, c.name + std::string("-") + c.rightName);
        MenuContext context = contextOf(*session);
        EXPECT_EQ(item(menus, "formatJSON").isEnabled(context), c.json);
        EXPECT_EQ(item(menus, "formatXML").isEnabled(context), c.xml);
    }

    auto json = loaded("{\"a\":1}", "[1]", "j1.txt", "j2.txt");
    // One command formats both sides: an object on the left and an array on the right, each with
    // two spaces of indentation and a line break at the end.
    run(menus, "formatJSON", contextOf(*json));
    EXPECT_EQ(json->text(PaneSide::left).str(), u"{\n  \"a\": 1\n}\n");
    EXPECT_EQ(json->text(PaneSide::right).str(), u"[\n  1\n]\n");
    auto xml = loaded("<?xml version=\"1.0\"?><a><b/></a>", "<svg/>", "x1.txt", "x2.txt");
    run(menus, "formatXML", contextOf(*xml));
    // Asks only that the text changed, so the exact layout of formatted XML is not fixed by this
    // test.
    EXPECT_NE(xml->text(PaneSide::left).str(), u"<?xml version=\"1.0\"?><a><b/></a>");
}

TEST_F(ComparisonTableTest, ViewSwitchesReadAndWriteTheSession) {
    // An editor is needed for the check on `widget` further down, which shows that the switch
    // reaches the view as well as the session.
    auto session = makeEditorSession();
    MenuContext context = contextOf(*session);
    // Pairs an item with the getter it has to agree with, so the mark and the session are compared
    // with each other.
    struct Switch {
        const char* id;
        bool (ComparisonSession::*read)() const;
    };
    // Compare Structure is not here, as its state is a view mode and not a bool of the session; it
    // has its own test.
    const Switch switches[] = {
        {"wrapLines", &ComparisonSession::wrapsLines},
        {"syntaxHighlighting", &ComparisonSession::isSyntaxHighlightingEnabled},
        {"showOnlyDifferences", &ComparisonSession::showsOnlyDifferences},
        {"showMovedLines", &ComparisonSession::detectsMovedLines},
        {"showWhitespace", &ComparisonSession::showsWhitespace},
        {"syncHorizontalScrolling", &ComparisonSession::syncsHorizontalScrolling},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.id);
        // Starts from whatever value the session has, since the defaults of a new session follow
        // earlier settings.
        const bool before = (session.get()->*s.read)();
        EXPECT_EQ(item(menus, s.id).checked(context), before);
        // Goes to the opposite of the start value, so the check would fail for a command that does
        // nothing.
        run(menus, s.id, context, !before);
        EXPECT_EQ((session.get()->*s.read)(), !before);
        EXPECT_EQ(item(menus, s.id).checked(context), !before);
    }
    // Wrapping started as off, so the loop has turned it on; the editor must have followed.
    EXPECT_TRUE(widget->wrapsLines());

    // No on/off value is given: a picker row sets its own number whatever it is told.
    run(menus, "contextLines0", context);  // "None"
    EXPECT_EQ(session->contextLines(), 0);
    EXPECT_TRUE(item(menus, "contextLines0").checked(context));
    run(menus, "contextLines20", context);
    EXPECT_EQ(session->contextLines(), 20);
}

TEST_F(ComparisonTableTest, FindCommandsUseTheFindBarOrTheTextFinder) {
    // "alpha" stands once on each side, so a search over both panes has two hits.
    auto session = loaded("alpha\nbeta\n", "alpha\ngamma\n");
    MenuContext context = contextOf(*session);
    run(menus, "find", context);
    EXPECT_TRUE(session->search().isSearchVisible());
    // The Find command has just opened the bar; it is hidden again for the first fallback.
    session->search().hideSearch();
    run(menus, "findNext", context);  // the find bar is hidden: the text finder
    session->search().setSearchVisible(true);
    run(menus, "findNext", context);  // shown but empty: the text finder too
    // Both presses went to the text finder and left the session's search alone. "textFinder 2" is
    // how the recorder writes `nextMatch`.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"textFinder 2", "textFinder 2"}));

    run(menus, "useSelectionForFind", context);  // no selection: a sound
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"textFinder 2", "textFinder 2", "beep"}));
    // From here on the recorder answers with this text when asked for the window's selection.
    recorder.selection = u"alpha";
    run(menus, "useSelectionForFind", context);
    // The command carries the selection over as the query and opens the bar by itself.
    EXPECT_EQ(session->search().searchQuery(), u"alpha");
    EXPECT_TRUE(session->search().isSearchVisible());
    // The hits are found after the call has returned, so stepping has to wait until both are
    // counted.
    ASSERT_TRUE(testing::processEventsUntil([&] { return session->search().searchStatus() == "2 matches"; }));
    run(menus, "findNext", context);
    EXPECT_EQ(session->search().searchStatus(), "1 of 2");
    // From the first hit, going back wraps round to the last one.
    run(menus, "findPrevious", context);
    EXPECT_EQ(session->search().searchStatus(), "2 of 2");
    // Still the three calls from before: with a query in the bar the text finder is not used.
    EXPECT_EQ(recorder.calls.size(), 3u);
    // These two are not taken over by the comparison window, so they go to the environment even
    // while the bar is shown.
    run(menus, "findAndReplace", context);
    run(menus, "jumpToSelection", context);
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"textFinder 2", "textFinder 2", "beep", "textFinder 12", "jumpToSelection"}));
}

TEST_F(ComparisonTableTest, PrintNeedsAReportPage) {
    auto session = loaded("a\n", "b\n");
    MenuContext context = contextOf(*session);
    testing::edit(*session, u"c\n", PaneSide::right);  // the comparison is not current: no page
    // The texts are loaded, but the diff belongs to the text before the edit, which is enough to
    // turn Print off.
    EXPECT_FALSE(item(menus, "print").isEnabled(context));
    // Called directly although the item is off: the session has no page to give, so there is a
    // sound and nothing is printed.
    item(menus, "print").run(context, false);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"beep"});
    // Once the new comparison has ended, the same context allows printing; the contexts hold no
    // state that needs renewing.
    settle(*session);
    run(menus, "print", context);
    ASSERT_EQ(recorder.printed.size(), 1u);
    // The printed title is the window's title, which is made of the two file names.
    EXPECT_EQ(std::get<1>(recorder.printed[0]), "left.txt ↔ right.txt");
    // A light check that the page has markup in it; its contents are not looked at here.
    EXPECT_NE(std::get<0>(recorder.printed[0]).find("<"), std::string::npos);
}

TEST_F(ComparisonTableTest, SavingTheFocusedEditedSideWritesItsFile) {
    auto session = loaded("one\ntwo\nthree\n", "one\nTWO\nthree\n", "left.txt", "right.txt", /*inEditor=*/true);
    MenuContext context = contextOf(*session);
    // Nothing is edited yet, so there is nothing to save on the focused side.
    EXPECT_FALSE(item(menus, "save").isEnabled(context));
    // The focus has to be on the right before the command runs, since Save writes the focused
    // side.
    testing::userFocuses(*session, PaneSide::right);
    testing::edit(*session, u"one\nTWO\nthree\nfour\n", PaneSide::right);
    run(menus, "save", context);
    // The write ends after the command has returned; the file is read once the pane no longer
    // counts as edited.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !session->right().isDirty; }));
    EXPECT_EQ(testing::readFile(folder / "right.txt"), "one\nTWO\nthree\nfour\n");
    // The left file must be as it was, which shows that Save kept to one side.
    EXPECT_EQ(testing::readFile(folder / "left.txt"), "one\ntwo\nthree\n");
    EXPECT_FALSE(item(menus, "save").isEnabled(context));
}

TEST_F(ComparisonTableTest, CommandsReachTheSession) {
    auto session = loaded("one\ntwo\nthree\n", "one\nTWO\nthree\n");
    MenuContext context = contextOf(*session);
    run(menus, "nextDifference", context);
    EXPECT_EQ(session->currentDifference(), 0);
    // The selected difference goes from left to right, so the right text is the one that becomes
    // edited.
    run(menus, "copyDifferenceToRight", context);
    EXPECT_TRUE(session->right().isDirty);
    // The lock flips on each run. It starts as off, so one run sets it, in line with the value
    // passed.
    run(menus, "lockLeftSide", context, /*checked=*/true);
    EXPECT_TRUE(session->left().isLockedByUser);
    EXPECT_TRUE(item(menus, "lockLeftSide").checked(context));
    // This command and the next one only open something; their effect is seen in the session's
    // visibility flags.
    run(menus, "goToLine", context);
    EXPECT_TRUE(session->isGoToLineVisible());
    run(menus, "ignoreRules", context);
    EXPECT_TRUE(session->isIgnoreRulesVisible());
}

TEST_F(ComparisonTableTest, RemoveAlignmentFollowsTheFocusedCaretLine) {
    auto session = loaded("one\ntwo\nthree\n", "one\nTWO\nthree\n", "left.txt", "right.txt", /*inEditor=*/true);
    MenuContext context = contextOf(*session);
    // The two halves differ on purpose. With equal numbers the test could not tell whether the
    // focused side's half was read.
    session->setSyncPoints({SyncPoint{.left = 2, .right = 1}});
    struct Case {
        PaneSide side;
        std::int64_t line;  // the editor's, counted from 0
        bool expected;
    };
    // Each side is tried on its own line of the pair and on the other side's line: 2 counts on the
    // left and not on the right, 1 the other way round.
    for (const Case& c : std::vector<Case>{{PaneSide::left, 2, true},
                                           {PaneSide::left, 1, false},
                                           {PaneSide::right, 1, true},
                                           {PaneSide::right, 2, false}}) {
        SCOPED_TRACE(std::string(c.side == PaneSide::left ? "left" : "right") + " line " + std::to_string(c.line));
        // Placing the caret also gives that side the focus, so one call sets both things the item
        // looks at.
        testing::userPlacesCaret(*session, c.line, c.side);
        EXPECT_EQ(item(menus, "removeAlignment").isEnabled(context), c.expected);
    }
    // With no alignment left, both rows must be off, wherever the caret is.
    run(menus, "removeAllAlignments", context);
    EXPECT_EQ(session->syncPoints().size(), 0u);
    EXPECT_FALSE(item(menus, "removeAlignment").isEnabled(context));
    EXPECT_FALSE(item(menus, "removeAllAlignments").isEnabled(context));
}

TEST_F(ComparisonTableTest, PublishingMakesTheWindowDriveTheSessionUntilItIsGone) {
    auto session = makeSession();
    // Done by hand, because these sessions live without the comparison window that would publish
    // them.
    ComparisonCommands::publish(*session, &window);
    // The lookup goes by the window alone, which is how a menu bar finds its session.
    EXPECT_EQ(FocusedSessions::shared().context(&window).session<ComparisonSession>(), session.get());

    // A change of the session refreshes the menus.
    QSignalSpy invalidated(&FocusedSessions::shared(), &FocusedSessions::invalidated);
    ASSERT_TRUE(testing::processEventsUntil([] { return true; }));
    // Drops the signals that publishing itself may have caused, so the count below belongs to the
    // change of wrapping.
    invalidated.clear();
    // Any listed signal would do; flipping the current value makes sure that there is a change to
    // report.
    session->setWrapsLines(!session->wrapsLines());
    ASSERT_TRUE(testing::processEventsUntil([&] { return invalidated.count() > 0; }));

    // Once it is gone, every comparison item is off and running one does nothing.
    session.reset();
    // Asked for anew after the session has gone. A context made earlier would still hold the old
    // pointer.
    MenuContext gone = FocusedSessions::shared().context(&window);
    EXPECT_EQ(gone.sessionObject, nullptr);
    for (auto& [path, entry] : allItems(menus)) {
        // Runs the items without regard to their enabled state, so each has to cope with a missing
        // session. Quit and Close Window are left out, since they would act on the application and
        // the window.
        if (entry->run && entry->id != "quit" && entry->id != "closeWindow") entry->run(gone, false);
    }
    EXPECT_FALSE(item(menus, "save").isEnabled(gone));
    EXPECT_FALSE(item(menus, "copyAllToRight").isEnabled(gone));
    // Without a session the shared title comes back.
    EXPECT_EQ(item(menus, "find").title(gone), "Find…");
    // Leaves room for events that the runs may have queued, while the fixture still exists.
    ASSERT_TRUE(testing::processEventsUntil([] { return true; }));
}

// The commands' enabled states and switches as the session's state moves on.
TEST_F(ComparisonTableTest, CommandsFollowTheSessionState) {
    // `make` builds the session when its case is reached. It gets the fixture as an argument
    // because the table is written before any session exists.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<ComparisonSession>(ComparisonTableTest&)> make;
        std::string enabled;  // of the ids below
    };
    // The commands whose state is checked in every case. An id missing from a case's own list is
    // expected to be off.
    const std::string ids =
        "save saveAs exportPatch print copyAllToRight copyAllToLeft copyDifferenceToRight swapSides lockRightSide "
        "nextChangedFile formatJSON compareStructure";
    // The cases go from an empty session onwards, and most change one thing against two plain
    // compared texts. With one side loaded, Swap Sides is on already, while the lock on the empty
    // right side is not.
    const std::vector<Case> cases = {
        {"nothing loaded", [](ComparisonTableTest& t) { return t.makeSession(); }, ""},
        {"one side loaded",
         [](ComparisonTableTest& t) {
             auto s = t.makeSession();
             run(s->load(t.folder.write("left.txt", "a\n"), PaneSide::left));
             return s;
         },
         "saveAs swapSides"},
        {"two texts with a difference", [](ComparisonTableTest& t) { return t.loaded("one\ntwo\n", "one\nTWO\n"); },
         "saveAs exportPatch print copyAllToRight copyAllToLeft swapSides lockRightSide"},
        {"a difference selected",
         [](ComparisonTableTest& t) {
             auto s = t.loaded("one\ntwo\n", "one\nTWO\n");
             s->selectDifference(0, /*reveal=*/false);
             return s;
         },
         "saveAs exportPatch print copyAllToRight copyAllToLeft copyDifferenceToRight swapSides lockRightSide"},
        {"a difference selected, the structure view shown",
         [](ComparisonTableTest& t) {
             // JSON on both sides, so the structure view applies. Against the case before, Copy
             // Difference goes off although the same kind of selection is there.
             auto s = t.loaded("{\"a\": 1}", "{\"a\": 2}", "s1.json", "s2.json");
             s->selectDifference(0, /*reveal=*/false);
             s->structure().setViewMode(ViewMode::structure);
             return s;
         },
         "saveAs exportPatch print copyAllToRight copyAllToLeft swapSides lockRightSide formatJSON compareStructure"},
        {"the focused right side edited, not yet compared again",
         [](ComparisonTableTest& t) {
             auto s = t.loaded("one\ntwo\n", "one\nTWO\n", "left.txt", "right.txt", /*inEditor=*/true);
             testing::userFocuses(*s, PaneSide::right);
             // There is no wait afterwards, so the diff is outdated: Print goes off, while saving,
             // the patch and Copy All stay on.
             testing::edit(*s, u"one\nTWO\nthree\n", PaneSide::right);
             return s;
         },
         "save saveAs exportPatch copyAllToRight copyAllToLeft swapSides lockRightSide"},
        {"the right side locked",
         [](ComparisonTableTest& t) {
             auto s = t.loaded("one\ntwo\n", "one\nTWO\n");
             // Rules out copying to the right only. The lock row stays on, as it is also the way
             // to unlock.
             s->toggleLock(PaneSide::right);
             return s;
         },
         "saveAs exportPatch print copyAllToLeft swapSides lockRightSide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each case. They write to the same folder, so a later case replaces the
        // files of an earlier one.
        auto session = c.make(*this);
        MenuContext context = contextOf(*session);
        const std::set<std::string> enabled = words(c.enabled);
        // Checks the ids both ways: those in the case's list must be on and the others off.
        for (const std::string& id : words(ids))
            EXPECT_EQ(item(menus, id).isEnabled(context), enabled.contains(id)) << id;
        // The marks are compared with the session and not with a list, so they are covered in
        // every case without extra data.
        EXPECT_EQ(item(menus, "compareStructure").checked(context),
                  session->structure().viewMode() == ViewMode::structure);
        EXPECT_EQ(item(menus, "lockRightSide").checked(context), session->right().isLockedByUser);
    }
}

// In a window opened from a folder comparison, the changed-file commands step through its files
// while it is open.
TEST_F(ComparisonTableTest, TheChangedFileCommandsFollowTheFolderComparison) {
    auto listed = listedPairOfFiles(folder);
    auto session = makeSession();
    // The id of the folder session and the path within it tie this comparison to the listed files;
    // the two paths alone would not give it neighbours.
    run(session->handle(ComparisonRequest{.left = listed->files[0].left,
                                          .right = listed->files[0].right,
                                          .folderSession = listed->id,
                                          .folderPath = "a.txt"}));
    MenuContext context = contextOf(*session);
    // a.txt is the first of the two files, so there is a next one and no previous one.
    EXPECT_TRUE(item(menus, "nextChangedFile").isEnabled(context));
    EXPECT_FALSE(item(menus, "previousChangedFile").isEnabled(context));
    run(menus, "nextChangedFile", context);
    // The next file is opened later than the command returns; the link's path shows when that has
    // happened.
    ASSERT_TRUE(testing::processEventsUntil([&] { return session->relations().folderLink()->path == "b.txt"; }));
    EXPECT_TRUE(item(menus, "previousChangedFile").isEnabled(context));
    EXPECT_FALSE(item(menus, "nextChangedFile").isEnabled(context));
    listed.reset();  // the folder window closes
    // No wait is needed: the item asks for the neighbour at the moment of the check, and the
    // folder session is already gone.
    EXPECT_FALSE(item(menus, "previousChangedFile").isEnabled(context));
}

// The window's menu bar follows its published session; disabled commands keep their shortcuts off.
TEST_F(ComparisonCommandsTest, AWindowsMenuBarFollowsItsSession) {
    auto window = openCompared("one\n", "two\n");
    // Built with the standard environment and not a recorder, so its actions do what they would do
    // for a user.
    auto* bar =
        new MenuBar(window->menuBar(), window.get(), std::make_shared<MenuEnvironment>(MenuEnvironment::standard()));
    EXPECT_FALSE(bar->action("save")->isEnabled());
    EXPECT_EQ(testing::withoutMnemonic(bar->action("find")->text()), "Find in Both Panes…");
    // Goes through the window's undo manager, as an edit by the user does, so the pane counts as
    // edited and the session learns of it.
    PaneEditStep::replaceAll(window->editor().undoManager(), window->editor().pane(PaneSide::left).paneText(),
                             u"three\n", QStringLiteral("Typing"));
    // The action is refreshed by a signal some time after the edit, so its state is waited for.
    ASSERT_TRUE(testing::processEventsUntil([&] { return bar->action("save")->isEnabled(); }));
    bar->action("save")->trigger();
    ASSERT_TRUE(testing::processEventsUntil([&] { return !window->session().left().isDirty; }));
    EXPECT_EQ(testing::readFile(folder / "a.txt"), "three\n");

    // Picker rows are one choice: choosing a row sets the option and the row shows on alone.
    QAction* ignoreAll = bar->action("whitespace.ignoreAll");
    // The exclusive group is what lets Qt clear the old mark when a new row is chosen.
    ASSERT_TRUE(ignoreAll->actionGroup() && ignoreAll->actionGroup()->isExclusive());
    ignoreAll->trigger();
    EXPECT_EQ(window->session().options().whitespace, WhitespaceComparison::ignoreAll);
    // Waits for the former row to lose its mark, which shows that the rows agree with the session
    // again.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !bar->action("whitespace.exact")->isChecked(); }));
    EXPECT_TRUE(ignoreAll->isChecked());
    ignoreAll->trigger();  // choosing it again keeps it
    EXPECT_TRUE(ignoreAll->isChecked());
    EXPECT_EQ(window->session().options().whitespace, WhitespaceComparison::ignoreAll);

    // Shortcuts of the shown actions are unique in the built menu bar too.
    std::set<QString> shortcuts;
    // Searches the built actions, so a key that the menu bar itself adds would be found as well.
    for (QAction* action : window->menuBar()->findChildren<QAction*>()) {
        if (action->shortcut().isEmpty() || !action->isVisible()) continue;
        // `insert` reports false in `second` when the key is already there; the message names the
        // later action.
        EXPECT_TRUE(shortcuts.insert(action->shortcut().toString()).second) << action->objectName().toStdString();
    }
}

// The menu bar turns the changed-file commands off when the folder comparison closes, which
// changes nothing in the session itself.
TEST_F(ComparisonCommandsTest, AWindowsMenuBarTurnsTheChangedFileCommandsOffWhenTheFolderComparisonCloses) {
    auto listed = listedPairOfFiles(folder);
    auto window = std::make_unique<ComparisonWindow>(ComparisonRequest{.left = listed->files[0].left,
                                                                       .right = listed->files[0].right,
                                                                       .folderSession = listed->id,
                                                                       .folderPath = "a.txt"});
    // The comparison must be finished first, so that the changes seen below come from the folder
    // link alone.
    ASSERT_TRUE(testing::processEventsUntil([&] { return window->session().isDiffCurrent(); }));
    auto* bar =
        new MenuBar(window->menuBar(), window.get(), std::make_shared<MenuEnvironment>(MenuEnvironment::standard()));
    // Waits until the row is on, as it could otherwise be off from the start and the last check
    // would prove nothing.
    ASSERT_TRUE(testing::processEventsUntil([&] { return bar->action("nextChangedFile")->isEnabled(); }));
    listed.reset();  // the folder window closes
    // Here a wait is needed, unlike in the test of the bare table: an action keeps its state until
    // a signal makes the menu bar ask again, and that signal is the folder link's.
    EXPECT_TRUE(testing::processEventsUntil([&] { return !bar->action("nextChangedFile")->isEnabled(); }));
}

// Edit ▸ Undo and Redo take the window's steps in order, as the keys do; a text field keeps its own.
TEST_F(ComparisonCommandsTest, MenuUndoAndRedoGoThroughTheWindowsUndoStack) {
    auto window = openCompared("one\n", "two\n");
    // Focus and key presses need a window that is shown and has some room for its panes.
    window->resize(1100, 700);
    window->show();
    MenuBar* bar = MenuBar::attach(window.get());
    PaneTextView* view = window->editor().pane(PaneSide::left).textView();
    view->setFocus();
    // The text ends with a line break, so the caret is on the empty second line and the typed "x"
    // gives "one\nx".
    testing::placeCaretAtEnd(*view);
    QTest::keyClicks(view, "x");
    QUndoStack& stack = window->editor().undoManager();
    // One key press makes one step. The index counts the steps in force and so tells whether the
    // window's stack took part.
    ASSERT_EQ(stack.index(), 1);
    EXPECT_EQ(testing::plainText(*view), "one\nx");

    bar->action("undo")->trigger();
    // The text and the index are both checked, since a view with an undo of its own could put the
    // text back and leave the stack behind.
    EXPECT_EQ(testing::plainText(*view), "one\n");
    EXPECT_EQ(stack.index(), 0);
    bar->action("redo")->trigger();
    EXPECT_EQ(testing::plainText(*view), "one\nx");
    EXPECT_EQ(stack.index(), 1);

    window->session().search().showSearch();
    // Found by its object name, as the test has no direct way to the bar's field.
    auto* field = window->findChild<QLineEdit*>("findField");
    ASSERT_NE(field, nullptr);
    // Moves the focus away from the pane. The same Undo action must now act on the field.
    field->setFocus();
    QTest::keyClicks(field, "ab");
    bar->action("undo")->trigger();
    // Asks only that something was taken back; how much of "ab" one step covers is up to the
    // field.
    EXPECT_NE(field->text(), "ab");
    // The window's step is still in force and the pane's text is unchanged, so the undo stayed
    // inside the field.
    EXPECT_EQ(stack.index(), 1);
    EXPECT_EQ(testing::plainText(*view), "one\nx");
}

// The panes' text views take part in the find commands: the selection, the jump to it, and the
// find interface, which is the window's find bar.
TEST_F(ComparisonCommandsTest, FindCommandsReachThePanesTextViews) {
    std::string left;
    for (int line = 0; line < 300; ++line) left += "line " + std::to_string(line) + "\n";
    auto window = openCompared(left, "other\n");
    window->resize(1100, 700);
    window->show();
    MenuBar* bar = MenuBar::attach(window.get());
    PaneTextView* view = window->editor().pane(PaneSide::left).textView();
    view->setFocus();
    const PaneSelection line250{view->text()->lineStart(250), view->text()->lineEnd(250)};
    view->setSelection(line250);
    // Back to the top, so the selection starts out of sight.
    view->verticalScrollBar()->setValue(0);

    bar->action("useSelectionForFind")->trigger();
    EXPECT_EQ(window->session().search().searchQuery(), u"line 250");
    EXPECT_TRUE(window->session().search().isSearchVisible());

    // The command before has opened the bar and may have moved the view, so the bar, focus,
    // selection and scroll position are set again for the next one.
    window->session().search().hideSearch();
    view->setFocus();
    view->setSelection(line250);
    view->verticalScrollBar()->setValue(0);
    bar->action("jumpToSelection")->trigger();
    // A value above 0 shows that the view scrolled down to the selection.
    EXPECT_GT(view->verticalScrollBar()->value(), 0);

    // Jumping does not open the find bar. This also makes sure that the next command is the one
    // that opens it.
    EXPECT_FALSE(window->session().search().isSearchVisible());
    // The pane's text view answers this with the window's find bar, so the same bar serves Find
    // and Find and Replace.
    bar->action("findAndReplace")->trigger();
    EXPECT_TRUE(window->session().search().isSearchVisible());
}

}  // namespace
}  // namespace brindleaf
