/*
 * Drives a folder comparison session against real files on disk and checks the files left behind,
 * the beeps and the alerts shown. Most tests build two trees, compare them through the fixture and
 * then run one operation such as trashing, renaming, dating or transferring. Coroutine operations
 * are run to their end by testing::run, while the comparison that follows a change is awaited by
 * processing events. That wait matters between steps, because a session that is comparing refuses
 * these operations. Alerts and trashed paths pile up within a test, so a second step clears what
 * it checks by index.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <atomic>
#include <fstream>
#include <future>
#include <sstream>

#include "app/folder_session/folder_comparison_session.h"
#include "app/folder_session/folder_session_test_support.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_delegate.h"
#include "app/shell/app_test.h"
#include "app/shell/test_application.h"
#include "core/base/error.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using Ids = std::set<std::string>;

// A file that can't be opened gives an empty string, so a check against expected text fails
// instead of throwing.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Uses lstat so that a symbolic link reports its own date and not its target's; the date tests
// need the two told apart. The item must exist, since st is filled only when the call succeeds.
FolderDate modified(const fs::path& path) {
    struct stat st;
    ::lstat(path.c_str(), &st);
    return FolderDate(std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec));
}

// One billion seconds after the Unix epoch: a whole second, and long past, so a file just written
// can't have this date by chance.
const FolderDate kDate = FolderDate(std::chrono::seconds(1'000'000'000));

// Holds one session whose sync history stays in the test's temporary folder and whose beeps are
// counted, so a refusal can be checked as a number.
class FolderOperationsTest : public testing::AppTest {
protected:
    FolderOperationsTest() {
        session.sync().setHistoryStore(SyncHistoryStore(folder / "history"));
        session.setBeeper([this] { ++beeps; });
    }
    // Compares L and R (made by the test) and waits for the result.
    void compare(const fs::path& left, const fs::path& right) {
        // Read before setFolders, which starts the comparison at once. Waiting for a higher count
        // tells the end of this comparison from that of an earlier one. The count also rises when
        // a comparison fails, hence the separate check for a result.
        const auto finished = session.finishedComparisonCount();
        session.setFolders(left, right);
        ASSERT_TRUE(testing::processEventsUntil([&] { return session.finishedComparisonCount() > finished; }));
        ASSERT_TRUE(session.result()) << session.errorMessage().value_or("");
    }
    // Starts nothing itself: the operation before it has to have begun the comparison. If none is
    // running, the condition already holds.
    void compareAgainAndWait() {
        ASSERT_TRUE(testing::processEventsUntil([&] { return !session.isComparing(); }));
    }
    // Covers pairs that differ (docs/a.txt, notes.txt), items on the left alone (docs/b.txt,
    // only-left.txt) and one on the right alone (only-right.txt). The tests rely on which side
    // holds which path, so moving a file here changes what they prove.
    void makeTrees() {
        folder.write("L/docs/a.txt", "a\n");
        folder.write("L/docs/b.txt", "b\n");
        folder.write("L/notes.txt", "left\n");
        folder.write("L/only-left.txt", "x\n");
        folder.write("R/docs/a.txt", "A\n");
        folder.write("R/notes.txt", "right\n");
        folder.write("R/only-right.txt", "y\n");
        compare(folder / "L", folder / "R");
    }

    FolderComparisonSession session;
    int beeps = 0;
};

// A path below another chosen path is dropped: docs and docs/a.txt become one item, and the
// question then names it instead of giving a count.
TEST_F(FolderOperationsTest, TrashingAFolderAndAFileInsideItTrashesTheFolder) {
    makeTrees();
    testing::run(session.moveToTrash({"docs", "docs/a.txt"}, PaneSide::left));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "Move “docs” on the left side to the Trash?");
    EXPECT_EQ(alerts.shown[0].information, "You can put it back from the Trash.");
    EXPECT_EQ(alerts.shown[0].buttons, (Strings{"Move to Trash", "Cancel"}));
    EXPECT_EQ(trashed, (std::vector<fs::path>{folder / "L/docs"}));
    compareAgainAndWait();
    alerts.shown.clear();
    trashed.clear();
    // Answers are button indexes, so 1 is Cancel and 0 would be the confirming button.
    alerts.answers = {1};
    testing::run(session.moveToTrash({"docs/a.txt", "notes.txt", "only-right.txt"}, PaneSide::right));
    EXPECT_EQ(alerts.shown[0].message, "Move 3 items on the right side to the Trash?");
    EXPECT_EQ(alerts.shown[0].information, "You can put them back from the Trash.");
    EXPECT_TRUE(trashed.empty());  // declined
    // A declined question changes nothing on disk, so no new comparison may start.
    EXPECT_FALSE(session.isComparing());
}

TEST_F(FolderOperationsTest, TrashFailuresAreListedInSortedOrderInTheDetails) {
    makeTrees();
    // Just notes.txt succeeds. In sorted order it lies between the two failures, so the work has
    // to go on past the first one for both to be listed.
    session.setSyncTrash([](const fs::path& item) {
        if (item.filename() != "notes.txt") throw Error("It is locked.");
    });
    testing::run(session.moveToTrash({"only-left.txt", "notes.txt", "docs/b.txt"}, PaneSide::left));
    // The first alert is the question, the second the report of failures.
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_EQ(alerts.shown[1].kind, "message");
    EXPECT_EQ(alerts.shown[1].message, "Some items couldn't be moved to the Trash.");
    EXPECT_EQ(alerts.shown[1].details, "docs/b.txt: It is locked.\nonly-left.txt: It is locked.");
    compareAgainAndWait();
}

TEST_F(FolderOperationsTest, TrashingActsOnThePathsResolvedBeforeTheQuestion) {
    makeTrees();
    folder.write("C/notes.txt", "other\n");
    // The answer arrives after the left root has changed to C, which has a notes.txt of its own.
    // Resolving the path after the question would trash that file instead of the one the user was
    // asked about.
    session.setConfirmMoveToTrash([&](std::string, std::string) -> QCoro::Task<bool> {
        session.setFolder(folder / "C", PaneSide::left);
        co_return true;
    });
    testing::run(session.moveToTrash({"notes.txt"}, PaneSide::left));
    EXPECT_EQ(trashed, (std::vector<fs::path>{folder / "L/notes.txt"}));
    compareAgainAndWait();
}

// Runs eight operations in each of four states. A refusal has to beep once per call, ask nothing
// and leave the files as they were.
TEST_F(FolderOperationsTest, EveryRefusalBeepsAndChangesNothing) {
    makeTrees();
    // An empty file under an archive's name. The case that uses it waits for the comparison to
    // end, not for it to succeed.
    folder.write("L.zip", "");
    fs::create_directories(folder / "Archive");
    // The function brings an already compared session into the state. The name labels failures and
    // also selects the expected outcome of the copy below, so changing "links followed" means
    // changing both places.
    struct Case {
        const char* name;
        std::function<void(FolderComparisonSession&)> set;
    };
    // The first two cases wait for the comparison they start, so the refusal comes from the state
    // itself and not from work still running. The third leaves its comparison running on purpose.
    const Case conditions[] = {
        {"an archive side",
         [&](auto& s) {
             s.setFolders(folder / "L.zip", std::nullopt);
             ASSERT_TRUE(testing::processEventsUntil([&] { return !s.isComparing(); }));
         }},
        {"links followed",
         [&](auto& s) {
             s.setFollowsSymbolicLinks(true);
             ASSERT_TRUE(testing::processEventsUntil([&] { return !s.isComparing(); }));
         }},
        {"comparing", [](auto& s) { s.compare(); }},
        {"the sync sheet up", [](auto& s) { testing::run(s.sync().prepare(SyncMode::updateBoth())); }},
    };
    for (const Case& condition : conditions) {
        SCOPED_TRACE(condition.name);
        // The defaults are shared between sessions, so the key is removed before each new one;
        // otherwise the case that follows links could affect the cases after it.
        AppDefaults::shared().remove("FolderFollowsSymbolicLinks");
        FolderComparisonSession target;
        target.sync().setHistoryStore(SyncHistoryStore(folder / "history"));
        int refused = 0;
        target.setBeeper([&] { ++refused; });
        target.setFolders(folder / "L", folder / "R");
        // Waits for a result as well as for the end, so that the session would accept the
        // operations were it not for the state set next.
        ASSERT_TRUE(testing::processEventsUntil([&] { return target.result().has_value() && !target.isComparing(); }));
        condition.set(target);
        // Taken after the state is set, so that a beep on the way there isn't counted.
        const int before = refused;
        const PaneSide side = PaneSide::left;
        testing::run(target.moveToTrash({"notes.txt"}, side));
        EXPECT_FALSE(target.rename("notes.txt", side, "n.txt"));
        EXPECT_FALSE(target.createFolder("new", std::nullopt, side));
        target.copyModificationDates({"notes.txt"}, TransferDirection::rightToLeft);
        target.copyTags({"notes.txt"}, TransferDirection::rightToLeft);
        testing::run(target.setModificationDate(kDate, {"notes.txt"}, side, false));
        // The last argument asks for a move. A refused transfer gives no report at all, unlike one
        // that ran and transferred nothing.
        EXPECT_EQ(testing::run(target.transfer({"notes.txt"}, side, folder / "Archive", false, true)), std::nullopt);
        // Copying out is refused only for an archive side, a comparison or the sheet.
        const bool copies = std::string(condition.name) == "links followed";
        const auto copied = testing::run(target.transfer({"notes.txt"}, side, folder / "Archive", false, false));
        EXPECT_EQ(copied.has_value(), copies);
        // Eight calls give eight beeps; with links followed the copy goes through, which leaves
        // seven.
        EXPECT_EQ(refused - before, copies ? 7 : 8);
        EXPECT_TRUE(trashed.empty());
        EXPECT_TRUE(fs::exists(folder / "L/notes.txt"));
        EXPECT_FALSE(fs::exists(folder / "L/new"));
        // Lets a comparison still running end before target is destroyed with this pass of the
        // loop.
        ASSERT_TRUE(testing::processEventsUntil([&] { return !target.isComparing(); }));
        // The copy allowed with links followed puts notes.txt here, and the next case has to find
        // the folder empty.
        fs::remove_all(folder / "Archive");
        fs::create_directories(folder / "Archive");
    }
    // Items only on the left, acted on on the right.
    testing::run(session.moveToTrash({"only-left.txt"}, PaneSide::right));
    // This call went to the fixture's own session, so its beep is counted in beeps and not in
    // refused. An item missing on the chosen side is refused before any question.
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(alerts.shown.empty());
}

// Needs a case-sensitive file system, because a.txt and A.txt have to exist side by side.
TEST_F(FolderOperationsTest, RenamingAndCase) {
    folder.write("L/a.txt", "a\n");
    folder.write("L/A.txt", "other\n");
    folder.write("L/b.txt", "b\n");
    folder.write("R/b.txt", "b\n");
    compare(folder / "L", folder / "R");
    // Only the letter case changes.
    EXPECT_TRUE(session.rename("b.txt", PaneSide::left, "B.txt"));
    EXPECT_TRUE(fs::exists(folder / "L/B.txt"));
    compareAgainAndWait();
    // Onto another file whose name differs only in case: refused, that file intact.
    EXPECT_FALSE(session.rename("a.txt", PaneSide::left, "A.txt"));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].kind, "error");
    EXPECT_EQ(readFile(folder / "L/A.txt"), "other\n");
    EXPECT_EQ(readFile(folder / "L/a.txt"), "a\n");
    EXPECT_FALSE(session.isComparing());
}

// The chosen item decides the parent: a folder takes the new one inside it, a file gets it beside
// itself, and no item means the root of that side. Near docs/b.txt on the left, "one" becomes
// L/docs/one.
TEST_F(FolderOperationsTest, ANewFolderGoesNearTheChosenItem) {
    makeTrees();
    struct Case {
        const char* name;
        std::optional<std::string> near;
        PaneSide side;
        // Serves twice: its last component is the name passed in, and the whole path is where the
        // folder must appear.
        fs::path made;
    };
    const Case cases[] = {
        {"near a file", "docs/b.txt", PaneSide::left, folder / "L/docs/one"},
        {"near a folder", "docs", PaneSide::right, folder / "R/docs/two"},
        {"nothing chosen", std::nullopt, PaneSide::left, folder / "L/three"},
        {"near a top file", "notes.txt", PaneSide::right, folder / "R/four"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(session.createFolder(c.made.filename().string(), c.near, c.side)) << c.name;
        EXPECT_TRUE(fs::is_directory(c.made)) << c.name;
        // The next createFolder would be refused while this comparison runs.
        compareAgainAndWait();
    }
    // An item missing on that side gets the new folder beside where it would be.
    EXPECT_EQ(session.folderForNewItem("docs/b.txt", PaneSide::right), folder / "R/docs");
    // "gone" has no folder part, so the place beside it is the root itself, even though no such
    // item exists on either side.
    EXPECT_EQ(session.folderForNewItem("gone", PaneSide::right), folder / "R");
}

TEST_F(FolderOperationsTest, DatesAndTagsAreCopiedBetweenFilePairsOnly) {
    // Tags need user attributes, which tmpfs may refuse: the fixture lives in the build tree.
    testing::TemporaryFolder tree;
    // tree is made just for its name, which sets this folder apart from others in the build tree.
    const fs::path base = fs::path(BRINDLEAF_BINARY_DIR) / ("folder-operations-" + tree.path().filename().string());
    fs::create_directories(base);
    const fs::path left = base / "L", right = base / "R";
    fs::create_directories(left / "sub");
    fs::create_directories(right / "sub");
    std::ofstream(left / "pair.txt") << "l\n";
    std::ofstream(right / "pair.txt") << "r\n";
    std::ofstream(left / "lonely.txt") << "l\n";
    // The length 3 leaves out the terminating zero. A failure is remembered, not reported, so the
    // dates are still checked where attributes are unsupported.
    const bool tags = ::setxattr((left / "pair.txt").c_str(), "user.xdg.tags", "Red", 3, 0) == 0;
    // Gives the left file a date that the right one, just written, doesn't have, so equal dates
    // later prove that the copy took place.
    fs::last_write_time(left / "pair.txt", fs::file_time_type(std::chrono::seconds(0)) + std::chrono::hours(1));
    compare(left, right);
    // sub is a pair of folders and lonely.txt has no partner, so nothing is left to date and the
    // call beeps.
    session.copyModificationDates({"sub", "lonely.txt"}, TransferDirection::leftToRight);
    EXPECT_EQ(beeps, 1);
    // One file pair is enough: the other two items are passed over in silence and the beep count
    // stays at 1.
    session.copyModificationDates({"sub", "lonely.txt", "pair.txt"}, TransferDirection::leftToRight);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(modified(right / "pair.txt"), modified(left / "pair.txt"));
    compareAgainAndWait();
    if (tags) {
        session.copyTags({"pair.txt"}, TransferDirection::leftToRight);
        char value[16] = {};
        const ssize_t size = ::getxattr((right / "pair.txt").c_str(), "user.xdg.tags", value, sizeof value);
        // The returned size sets the length, as the value has no terminating zero. A failed read
        // returns -1 and becomes an empty string.
        EXPECT_EQ(std::string(value, size > 0 ? static_cast<std::size_t>(size) : 0), "Red");
        compareAgainAndWait();
    }
    // This folder lies outside the fixture's temporary folder, so the test removes it itself, and
    // does so before the skip below, which returns from the test.
    fs::remove_all(base);
    if (!tags) GTEST_SKIP() << "user attributes are not supported here; the dates were checked";
}

// The last argument of setModificationDate includes the folder's contents. The link inside gets
// the new date itself, while the file it points to, outside both roots, must keep its own.
TEST_F(FolderOperationsTest, SettingADateWithContentsLeavesALinksTargetOutsideAlone) {
    folder.write("outside/target.txt", "t\n");
    folder.write("L/docs/a.txt", "a\n");
    fs::create_symlink(folder / "outside/target.txt", folder / "L/docs/link");
    folder.write("R/docs/a.txt", "a\n");
    compare(folder / "L", folder / "R");
    const FolderDate before = modified(folder / "outside/target.txt");
    testing::run(session.setModificationDate(kDate, {"docs"}, PaneSide::left, true));
    EXPECT_EQ(modified(folder / "L/docs"), kDate);
    EXPECT_EQ(modified(folder / "L/docs/a.txt"), kDate);
    EXPECT_EQ(modified(folder / "L/docs/link"), kDate);
    EXPECT_EQ(modified(folder / "outside/target.txt"), before);
    EXPECT_TRUE(alerts.shown.empty());
    compareAgainAndWait();
}

TEST_F(FolderOperationsTest, TransferTexts) {
    makeTrees();
    fs::create_directories(folder / "Archive");
    folder.write("Archive/notes.txt", "already\n");
    const auto report = testing::run(session.transfer({"notes.txt"}, PaneSide::left, folder / "Archive", false, false));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->skipped, Strings{"notes.txt"});
    ASSERT_EQ(alerts.shown.size(), 1u);
    // Noun and verb follow the total and not the number copied: "0 of 1 item was", but "1 of 3
    // items were". The skipped file counts in the total.
    EXPECT_EQ(alerts.shown[0].message, "0 of 1 item was copied.");
    EXPECT_EQ(alerts.shown[0].information, "Already in “Archive”, left alone:\nnotes.txt");
    EXPECT_EQ(readFile(folder / "Archive/notes.txt"), "already\n");
    compareAgainAndWait();
    // Moving asks first, with the destination's name.
    alerts.shown.clear();
    alerts.answers = {0};
    const auto moved = testing::run(
        session.transfer({"docs", "docs/a.txt", "only-left.txt"}, PaneSide::left, folder / "Archive", true, true));
    ASSERT_TRUE(moved);
    // Three paths, but docs/a.txt goes along with docs, so the question counts 2 items.
    EXPECT_EQ(alerts.shown[0].message, "Move 2 items on the left side to “Archive”?");
    EXPECT_EQ(alerts.shown[0].information, "They are removed from the left folder. Nothing in “Archive” is replaced.");
    EXPECT_EQ(alerts.shown[0].buttons, (Strings{"Move", "Cancel"}));
    EXPECT_EQ(alerts.shown.size(), 1u);  // everything moved: no message
    EXPECT_TRUE(fs::exists(folder / "Archive/docs/b.txt"));
    EXPECT_FALSE(fs::exists(folder / "L/docs"));
    compareAgainAndWait();
}

TEST_F(FolderOperationsTest, QuittingStopsACopyOrMoveAfterTheItemUnderWay) {
    for (bool moving : {false, true}) {
        SCOPED_TRACE(moving ? "moving" : "copying");
        // The trees are built afresh because the moving pass takes docs away and both passes fill
        // Archive.
        fs::remove_all(folder / "L");
        fs::remove_all(folder / "R");
        fs::remove_all(folder / "Archive");
        makeTrees();
        compare(folder / "L", folder / "R");
        alerts.shown.clear();
        alerts.answers = {0};
        // The work is held after its first item until the application has been asked to quit.
        std::promise<void> held;
        std::promise<void> released;
        std::shared_future<void> release = released.get_future().share();
        // Atomic because the hook runs on a worker: it blocks there while the test's thread goes
        // on processing events.
        std::atomic<int> finished = 0;
        session.setTransferItemHook([&held, release, &finished](const std::string&) {
            // Just the first item signals and waits. Later ones pass straight through, as setting
            // a promise a second time would throw.
            if (finished++ == 0) {
                held.set_value();
                release.wait();
            }
        });
        std::future<void> reached = held.get_future();
        auto task =
            session.transfer({"docs", "notes.txt", "only-left.txt"}, PaneSide::left, folder / "Archive", false, moving);
        ASSERT_TRUE(testing::processEventsUntil(
            [&] { return reached.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_TRUE(session.isRunningWork());
        EXPECT_EQ(QuitParticipants::shared().runningWorkCount(), 1);
        // Quitting is announced before the worker is released, so the stop is already requested
        // when the first item returns. The other way round, more items could be transferred first.
        emit AppDelegate::shared().willTerminate();
        released.set_value();
        const auto report = testing::run(std::move(task));
        // The hook refers to held and finished, which end with this pass of the loop.
        session.setTransferItemHook({});
        ASSERT_TRUE(report);
        EXPECT_TRUE(report->wasStopped);
        // docs was complete when the work was held, so it stays transferred; the two items after
        // it are not begun.
        EXPECT_EQ(report->transferred, Strings{"docs"});
        EXPECT_FALSE(session.isRunningWork());
        EXPECT_TRUE(fs::exists(folder / "Archive/docs/b.txt"));
        EXPECT_FALSE(fs::exists(folder / "Archive/notes.txt"));
        EXPECT_FALSE(fs::exists(folder / "Archive/only-left.txt"));
        EXPECT_EQ(readFile(folder / "L/notes.txt"), "left\n");
        ASSERT_FALSE(alerts.shown.empty());
        // The last alert is checked because a move shows its question first, while a copy shows
        // just this message.
        EXPECT_EQ(alerts.shown.back().message, moving ? "1 of 3 items were moved." : "1 of 3 items were copied.");
        compareAgainAndWait();
    }
}

TEST_F(FolderOperationsTest, AFolderIsNotCopiedIntoItselfThroughALink) {
    makeTrees();
    // The destination's path doesn't lie under L/docs as text; that it does is seen only once the
    // link is resolved.
    fs::create_directory_symlink(folder / "L/docs", folder / "docs-link");
    const auto report =
        testing::run(session.transfer({"docs"}, PaneSide::left, folder / "docs-link" / "inner", false, false));
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->transferred.empty());
    ASSERT_EQ(report->failures.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "0 of 1 item was copied.");
    // The refusal has to come before the destination folder is made, or docs would gain an empty
    // inner folder.
    EXPECT_FALSE(fs::exists(folder / "L/docs/inner"));
    compareAgainAndWait();
}

}  // namespace
}  // namespace brindleaf
