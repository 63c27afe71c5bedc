/*
 * Runs folder windows against real folders in a temporary tree and checks them through their
 * session, content table, title and commands. Comparisons finish asynchronously, so the tests turn
 * the event loop until the session's count of finished comparisons reaches the expected number
 * before they look at results. The counts of started and finished comparisons also show whether a
 * command, a key or a saved file caused another run. Menu commands are run against a recorder,
 * which keeps what would have been printed.
 */
#include "app/folder_window/folder_window.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include "app/base/saved_files.h"
#include "app/base/task_test_support.h"
#include "app/files/side_file.h"
#include "app/folder_session/folder_comparison_session.h"
#include "app/folder_window/folder_commands.h"
#include "app/folder_window/folder_compare_view.h"
#include "app/folder_window/folder_name_filter_field.h"
#include "app/folder_window/folder_toolbar.h"
#include "app/requests/folder_request.h"
#include "app/shell/app_test.h"
#include "app/shell/focused_sessions.h"
#include "app/shell/menu_bar.h"
#include "app/shell/menu_test_support.h"
#include "app/shell/window_manager.h"

namespace brindleaf {
namespace {

using State = FolderCompareView::State;

class FolderWindowTest : public testing::AppTest {
protected:
    // Three names cover three outcomes: intro.txt exists only in dirA, same.txt is equal on both
    // sides and changed.txt differs in content. That makes two differences among three files, the
    // numbers the title checks rely on.
    FolderWindowTest() {
        folder.write("dirA/intro.txt", "hello");
        folder.write("dirA/same.txt", "same");
        folder.write("dirB/same.txt", "same");
        folder.write("dirA/changed.txt", "one");
        folder.write("dirB/changed.txt", "two");
    }

    // Waits for a total since the session began, not for one more run: a test expecting a second
    // comparison passes 2. Reaching a higher count also satisfies it.
    bool compared(FolderComparisonSession& session, std::int64_t count = 1) {
        return testing::processEventsUntil([&] { return session.finishedComparisonCount() >= count; });
    }
};

// With only the left folder known there is nothing to compare, so the content stays at its drop
// zones, yet the filter set has already changed the settings.
TEST_F(FolderWindowTest, ARequestWithAFilterSetAndOneFolderAppliesTheSetAndComparesNothing) {
    FolderFilterPreset preset{.name = "Sources", .excludedPatterns = "*.o", .followsSymbolicLinks = true};
    FolderWindow window(FolderRequest{.left = folder / "dirA", .filter = preset});
    EXPECT_TRUE(window.session().settings().followsSymbolicLinks);
    EXPECT_EQ(window.session().leftURL(), folder / "dirA");
    EXPECT_FALSE(window.session().rightURL());
    EXPECT_FALSE(window.session().isComparing());
    EXPECT_EQ(window.content().state(), State::dropZones);
    EXPECT_GE(window.content().minimumWidth(), FolderWindow::kMinimumWidth);
    EXPECT_GE(window.content().minimumHeight(), FolderWindow::kMinimumHeight);
}

TEST_F(FolderWindowTest, TwoFoldersCompareAndTheTitleCarriesTheSummary) {
    FolderWindow window(FolderRequest{.left = folder / "dirA", .right = folder / "dirB"});
    window.show();
    ASSERT_TRUE(compared(window.session()));
    EXPECT_EQ(window.content().state(), State::results);
    // The two are intro.txt, which has no partner, and changed.txt. The trailing [*] is Qt's
    // placeholder for the modified marker, and windowTitle() returns it as it was set.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("dirA ↔ dirB — 2 of 3 files differ[*]"));
    // The equal file has a row too, hence three rows and not two.
    EXPECT_EQ(window.content().table()->model()->rowCount(), 3);

    // Filtering by name narrows the table; clearing it restores it.
    window.session().setNameQuery("intro");
    EXPECT_EQ(window.content().table()->model()->rowCount(), 1);
    window.session().setNameQuery("");
    EXPECT_EQ(window.content().table()->model()->rowCount(), 3);
}

TEST_F(FolderWindowTest, TheCommandsFilterByNameAndActOnTheComparison) {
    FolderWindow window(FolderRequest{.left = folder / "dirA", .right = folder / "dirB"});
    testing::Recorder recorder;
    std::shared_ptr<MenuEnvironment> env = recorder.environment();
    // The menus are built straight from the folder commands and the recorder's environment, so no
    // menu bar is needed and printing ends in the recorder.
    std::vector<Menu> menus = ActionTable::menus(env, {FolderCommands::make(env)});
    MenuContext context{.window = &window, .sessionObject = &window.session()};

    const MenuItem& find = testing::item(menus, "find");
    EXPECT_EQ(find.title(context), "Filter by Name…");
    // The folder window offers filtering in place of a text search, so the other search items stay
    // off.
    for (const char* id : {"findNext", "findPrevious", "useSelectionForFind", "findAndReplace"})
        EXPECT_FALSE(testing::item(menus, id).isEnabled(context)) << id;
    // These are checked before the wait below, while there is no result yet to export or print.
    // Saving the session does not depend on one.
    EXPECT_FALSE(testing::item(menus, "exportReport").isEnabled(context));
    EXPECT_FALSE(testing::item(menus, "print").isEnabled(context));
    EXPECT_TRUE(testing::item(menus, "saveSession").isEnabled(context));

    ASSERT_TRUE(compared(window.session()));
    EXPECT_TRUE(testing::item(menus, "exportReport").isEnabled(context));
    testing::run(menus, "print", context);
    ASSERT_EQ(recorder.printed.size(), 1u);
    // The printed title names the folders alone, without the summary or the [*] of the window
    // title.
    EXPECT_EQ(std::get<1>(recorder.printed.front()), "dirA ↔ dirB");

    // The command asks for focus by raising a counter, so the test compares it with its earlier
    // value and needs no real keyboard focus.
    const int before = window.session().nameFilterFocusRequest();
    testing::run(menus, "find", context);
    EXPECT_EQ(window.session().nameFilterFocusRequest(), before + 1);

    const std::int64_t compares = window.session().compareCount();
    testing::run(menus, "recompare", context);
    // The count rises as soon as the command runs; finishing is counted separately, so no wait is
    // needed here.
    EXPECT_EQ(window.session().compareCount(), compares + 1);

    // Without a folder window the items are off.
    MenuContext none{};
    EXPECT_FALSE(testing::item(menus, "recompare").isEnabled(none));
}

// A file saved from a comparison opened from a row, and the keys that compare again after another
// window had them.
TEST_F(FolderWindowTest, AFileBrindleafSavesIsComparedAgainAndTheRecompareKeysWorkAfterAnotherWindow) {
    FolderCommands::registerCommands();  // as the scene's registration does
    FolderWindow window(FolderRequest{.left = folder / "dirA", .right = folder / "dirB"});
    MenuBar::attach(&window);
    window.show();
    ASSERT_TRUE(compared(window.session()));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("dirA ↔ dirB — 2 of 3 files differ[*]"));

    // Saved as a comparison window saves its side: the pair is now the same.
    SideFile side;
    // Writing "one" over "two" makes changed.txt equal to its partner in dirA. Only intro.txt
    // still differs, which takes the title from 2 of 3 to 1 of 3.
    const auto written = testing::run(side.write(&window, std::make_shared<const std::u16string>(u"one"),
                                                 LineEnding::lf, folder / "dirB/changed.txt", TextEncoding::utf8(),
                                                 std::nullopt, [] { return nullptr; }));
    ASSERT_TRUE(written);
    // No command was given since the first comparison, so a second finished one can only come from
    // the save.
    ASSERT_TRUE(compared(window.session(), 2));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("dirA ↔ dirB — 1 of 3 files differ[*]"));
    // A file saved elsewhere leaves the comparison alone.
    const std::int64_t compares = window.session().compareCount();
    // This path lies beside dirA and dirB, inside neither. The count was read just before, so an
    // unwanted comparison would show at once.
    SavedFiles::shared().announce(folder / "elsewhere.txt");
    EXPECT_EQ(window.session().compareCount(), compares);

    // Another window had the keys; back in the folder window both keys compare again.
    QMainWindow other;
    MenuBar::attach(&other);
    other.show();
    other.activateWindow();
    // The window system grants activation asynchronously; without this wait the other window might
    // never have held the keys, and the test would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    other.close();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QCoreApplication::processEvents();
    for (const QKeyCombination keys : {Qt::ControlModifier | Qt::Key_R, QKeyCombination(Qt::Key_F5)}) {
        const std::int64_t before = window.session().compareCount();
        // The key goes to the table inside the content, not to the window, so the shortcut has to
        // work from the focused view.
        QTest::keyClick(window.content().table(), keys.key(), keys.keyboardModifiers());
        EXPECT_EQ(window.session().compareCount(), before + 1) << QKeySequence(keys).toString().toStdString();
        // Waits until as many comparisons have finished as have started, so that the next key does
        // not meet one still running.
        ASSERT_TRUE(compared(window.session(), window.session().compareCount()));
    }
}

TEST_F(FolderWindowTest, TheSceneOpensAFolderWindowOnAPrivateManager) {
    // A manager of its own keeps this registration out of the shared one that other windows use.
    WindowManager manager;
    FolderWindow::registerScene(manager);
    EXPECT_TRUE(manager.hasFactory(FolderRequest::kScene));
    // The request names neither folder, which is enough to make a window without starting a
    // comparison.
    QWidget* opened = manager.open(std::string(FolderRequest::kScene), FolderRequest{});
    ASSERT_NE(opened, nullptr);
    EXPECT_NE(qobject_cast<FolderWindow*>(opened), nullptr);
    // The test deletes the window itself, while the manager that opened it still exists.
    delete opened;
}

}  // namespace
}  // namespace brindleaf
