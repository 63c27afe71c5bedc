#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "app/comparison/comparison_session.h"
#include "app/comparison_window/comparison_window.h"
#include "app/shell/app_test.h"
#include "app/shell/menu_bar.h"
#include "app/shell/test_application.h"
#include "app/shell/window_manager.h"

namespace brindleaf {
namespace {

class ComparisonCommandsTest : public testing::AppTest {
protected:
    // Registers the window kind, its commands with it.
    ComparisonCommandsTest() { ComparisonWindow::registerScene(manager); }

    std::unique_ptr<ComparisonWindow> openCompared(const std::string& left, const std::string& right) {
        auto window = std::make_unique<ComparisonWindow>(
            ComparisonRequest{.left = folder.write("a.txt", left), .right = folder.write("b.txt", right)});
        EXPECT_TRUE(testing::processEventsUntil([&] { return window->session().isDiffCurrent(); }));
        QCoreApplication::processEvents();
        return window;
    }

    WindowManager manager;
};

// Every shown item of a menu bar, menu by menu: "id title [keys] on|off", with "(x)" for a switch
// that is on; dividers as "---".
std::string walk(QMenu& menu, const std::string& indent) {
    std::string lines;
    for (QAction* action : menu.actions()) {
        if (!action->isVisible()) continue;
        if (action->isSeparator()) {
            lines += indent + "---\n";
            continue;
        }
        QString id =
            action->objectName().isEmpty() && action->menu() ? action->menu()->objectName() : action->objectName();
        // The window list names the open windows, which are the test's and not the menu's.
        if (id.isEmpty()) continue;
        lines += indent + id.toStdString() + " " + action->text().toStdString();
        if (!action->shortcut().isEmpty()) lines += " [" + action->shortcut().toString().toStdString() + "]";
        lines += action->isEnabled() ? " on" : " off";
        if (action->isCheckable() && action->isChecked()) lines += " (x)";
        lines += "\n";
        // The recent entries are the settings', not the menu's.
        if (action->menu() && id != "openRecent") lines += walk(*action->menu(), indent + "  ");
    }
    return lines;
}

std::string walk(MenuBar& bar) {
    bar.refresh();
    std::string lines;
    for (QAction* top : bar.bar()->actions()) {
        lines += top->text().toStdString() + ":\n";
        lines += walk(*top->menu(), "  ");
    }
    return lines;
}

// The whole menu bar of a comparison window with a selected difference, and of a window of another
// kind: every item, its title, keys, enabled state and switch.
TEST_F(ComparisonCommandsTest, TheMenuBarOfAComparisonWindowHoldsEveryItemInOrder) {
    auto window = openCompared("one\ntwo\nthree\nfour\n", "one\nTWO\nthree\nFOUR\n");
    window->session().selectDifference(0, /*reveal=*/false);
    MenuBar* bar = MenuBar::attach(window.get());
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
              "  wrapLines Wrap Lines [Meta+Ctrl+W] on\n"
              "  showMovedLines Show Moved Lines on (x)\n"
              "  showWhitespace Show Whitespace on\n"
              "  syncHorizontalScrolling Synchronize Horizontal Scrolling on (x)\n"
              "Compare:\n"
              "  previousDifference Previous Difference [Ctrl+Alt+Up] off\n"
              "  nextDifference Next Difference [Ctrl+Alt+Down] on\n"
              "  ---\n"
              "  copyDifferenceToRight Copy Difference to Right [Ctrl+Alt+Right] on\n"
              "  copyDifferenceToLeft Copy Difference to Left [Ctrl+Alt+Left] on\n"
              "  copyAllToRight Copy All to Right [Ctrl+Alt+Shift+Right] on\n"
              "  copyAllToLeft Copy All to Left [Ctrl+Alt+Shift+Left] on\n"
              "  ---\n"
              "  alignLines Align Left Line 1 with Right Line 1 [Ctrl+Alt+L] on\n"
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
              "  formatJSON Format JSON [Meta+Ctrl+J] off\n"
              "  compareStructure Compare Structure [Ctrl+Alt+J] off\n"
              "  formatXML Format XML [Meta+Ctrl+X] off\n"
              "  ---\n"
              "  compareWithGitHead Compare with Git HEAD [Meta+Ctrl+G] on\n"
              "  showFileHistory Show File History [Meta+Ctrl+H] on\n"
              "  showGitChanges Show Git Changes… [Meta+Ctrl+Shift+G] on\n"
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
              "  zoom Zoom on\n"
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

    QMainWindow other;
    MenuBar* otherBar = MenuBar::attach(&other);
    ASSERT_NE(otherBar, nullptr);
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
              "  wrapLines Wrap Lines [Meta+Ctrl+W] off\n"
              "  showMovedLines Show Moved Lines off\n"
              "  showWhitespace Show Whitespace off\n"
              "  syncHorizontalScrolling Synchronize Horizontal Scrolling off\n"
              "Compare:\n"
              "  previousDifference Previous Difference [Ctrl+Alt+Up] off\n"
              "  nextDifference Next Difference [Ctrl+Alt+Down] off\n"
              "  ---\n"
              "  copyDifferenceToRight Copy Difference to Right [Ctrl+Alt+Right] off\n"
              "  copyDifferenceToLeft Copy Difference to Left [Ctrl+Alt+Left] off\n"
              "  copyAllToRight Copy All to Right [Ctrl+Alt+Shift+Right] off\n"
              "  copyAllToLeft Copy All to Left [Ctrl+Alt+Shift+Left] off\n"
              "  ---\n"
              "  alignLines Align Lines [Ctrl+Alt+L] off\n"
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
              "  formatJSON Format JSON [Meta+Ctrl+J] off\n"
              "  compareStructure Compare Structure [Ctrl+Alt+J] off\n"
              "  formatXML Format XML [Meta+Ctrl+X] off\n"
              "  ---\n"
              "  compareWithGitHead Compare with Git HEAD [Meta+Ctrl+G] off\n"
              "  showFileHistory Show File History [Meta+Ctrl+H] off\n"
              "  showGitChanges Show Git Changes… [Meta+Ctrl+Shift+G] on\n"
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
              "  zoom Zoom on\n"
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

}  // namespace
}  // namespace brindleaf
