/*
 * Tests the sync part of FolderComparisonSession on real folders, following its phases: none,
 * preview, running, finished and back to none. Two folders are compared first, then a plan is
 * prepared, its operations are chosen, and startSync asks before replacing or trashing anything
 * and starts a background run. Tests process events until the finished phase or a comparison count
 * is reached. After a run comes a follow-up comparison, and with it the pair's history is
 * recorded, so checks on history wait for both. To hold a run or a question open, a test supplies
 * its own trash function or confirmation. Home, history and logs all lie in the test's folder.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include <qcoro/qcorotimer.h>

#include "app/base/trash.h"
#include "app/folder_session/folder_comparison_session.h"
#include "app/folder_session/folder_session_test_support.h"
#include "app/shell/app_test.h"
#include "app/shell/test_application.h"
#include "core/base/file_system_test_support.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using Kind = FolderComparisonSession::SyncPhase::Kind;
using Strings = std::vector<std::string>;

// A file that can't be opened reads as an empty string, so comparing with non-empty text also
// proves that the file exists.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts direct entries, so a folder with files in it is 1. A folder that does not exist counts as
// 0, because errors end the iteration instead of throwing.
std::size_t countFiles(const fs::path& folder) {
    std::size_t count = 0;
    std::error_code ignored;
    for (auto it = fs::directory_iterator(folder, ignored); it != fs::directory_iterator(); it.increment(ignored)) {
        ++count;
    }
    return count;
}

class FolderSyncTest : public testing::AppTest {
protected:
    FolderSyncTest()
        : home("HOME", (folder / "home").c_str()), data("XDG_DATA_HOME", (folder / "home/.local/share").c_str()) {
        fs::create_directories(folder / "home/.local/share");
        session.setSyncHistoryStore(SyncHistoryStore(folder / "history"));
        session.setSyncLogDirectory(folder / "logs");
        session.setBeeper([this] { ++beeps; });
        // The real desktop trash, inside the test's own home.
        session.setSyncTrash(Trash::moveToDesktopTrash);
    }
    // L holds a new file, a changed file and a shared one; R a changed file and two of its own.
    void makeTrees() {
        // Mirroring left to right therefore plans 4 operations: copy new.txt, replace changed.txt,
        // and move extra.txt and the folder old to the trash. same.txt needs none.
        folder.write("L/new.txt", "new\n");
        folder.write("L/changed.txt", "left version\n");
        folder.write("L/same.txt", "same\n");
        folder.write("R/changed.txt", "right\n");
        folder.write("R/same.txt", "same\n");
        folder.write("R/extra.txt", "extra\n");
        folder.write("R/old/gone.txt", "gone\n");
    }
    // Must start the session's first comparison: the awaited total is 1, so after an earlier
    // comparison it would return too soon.
    void compareTrees() {
        session.setFolders(folder / "L", folder / "R");
        ASSERT_TRUE(waitForComparisons(1));
    }
    bool waitForComparisons(std::int64_t count) {
        return testing::processEventsUntil([&] { return session.finishedComparisonCount() >= count; });
    }
    // Runs the coroutine to its end, so on return the phase is a preview, or is unchanged if the
    // preparation was refused.
    void prepare(SyncMode mode) { testing::run(session.prepareSync(mode)); }
    // The phase is empty when no sync is open, so it is tested before its kind is read.
    bool waitForFinished() {
        return testing::processEventsUntil(
            [&] { return session.syncPhase() && session.syncPhase()->kind == Kind::finished; });
    }
    // Leaves out alerts of other kinds, such as errors, so that an empty list means no question
    // was asked.
    std::vector<std::string> questions() const {
        Strings texts;
        for (const auto& shown : alerts.shown) {
            if (shown.kind == "choose") texts.push_back(shown.message);
        }
        return texts;
    }

    // The two variables are declared before the session and so are set before it is constructed
    // and outlive it.
    testing::EnvironmentVariable home;
    testing::EnvironmentVariable data;
    FolderComparisonSession session;
    int beeps = 0;
};

TEST_F(FolderSyncTest, AMirrorLeavesTheRightEqualToTheLeftWithALogAndTheTrash) {
    makeTrees();
    compareTrees();
    EXPECT_TRUE(session.canSync());
    prepare(SyncMode::mirror(TransferDirection::leftToRight));
    ASSERT_TRUE(session.syncPhase());
    // Refers to the phase as it is now and is read before startSync replaces that phase; the
    // finished phase gets a reference of its own further down.
    const auto& preview = *session.syncPhase();
    EXPECT_EQ(preview.kind, Kind::preview);
    EXPECT_EQ(preview.selected.size(), preview.plan.operations.size());
    EXPECT_FALSE(session.canSync());
    // Answers are button indexes: 0 is "Sync" and 1 is "Cancel".
    alerts.answers = {0};
    testing::run(session.startSync());
    // The one replaced file is changed.txt; the 2 items are extra.txt and the folder old, which
    // counts once whatever it contains.
    EXPECT_EQ(questions(), Strings{"This sync will replace 1 file and move 2 items to the Trash."});
    EXPECT_EQ(alerts.shown[0].information,
              "Replaced and removed items are moved to the Trash, so you can restore them from there.");
    EXPECT_EQ(alerts.shown[0].buttons, (Strings{"Sync", "Cancel"}));
    ASSERT_TRUE(session.syncPhase());
    // startSync returns once the run has begun, not when it is done, so the running phase can be
    // observed here.
    EXPECT_EQ(session.syncPhase()->kind, Kind::running);
    EXPECT_EQ(session.syncPhase()->total, 4);
    EXPECT_TRUE(session.isRunningWork());
    EXPECT_EQ(QuitParticipants::shared().runningWorkCount(), 1);
    session.closeSync();  // a run cannot be closed
    EXPECT_TRUE(session.syncPhase());
    ASSERT_TRUE(waitForFinished());
    EXPECT_FALSE(session.isRunningWork());
    const auto& finished = *session.syncPhase();
    ASSERT_TRUE(finished.report);
    EXPECT_FALSE(finished.report->wasStopped);
    EXPECT_EQ(finished.report->doneCount(), 4);
    EXPECT_EQ(session.syncCompleted(), 4);
    ASSERT_TRUE(finished.logURL);
    EXPECT_EQ(finished.logURL->parent_path(), folder / "logs");
    EXPECT_TRUE(finished.logURL->filename().string().starts_with("Sync "));
    EXPECT_EQ(finished.logURL->extension(), ".log");
    // The right side now equals the left.
    EXPECT_EQ(readFile(folder / "R/new.txt"), "new\n");
    EXPECT_EQ(readFile(folder / "R/changed.txt"), "left version\n");
    EXPECT_FALSE(fs::exists(folder / "R/extra.txt"));
    EXPECT_FALSE(fs::exists(folder / "R/old"));
    const fs::path trash = folder / "home/.local/share/Trash";
    // The replaced changed.txt goes to the trash too, next to extra.txt and old.
    EXPECT_EQ(countFiles(trash / "files"), 3u);
    EXPECT_TRUE(fs::exists(trash / "info/extra.txt.trashinfo"));
    // The history appears with the follow-up comparison, not before.
    ASSERT_TRUE(waitForComparisons(2));
    // The finished comparison merely begins the recording, so the background work has to end
    // before the history is looked for on disk.
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.pendingHistoryWork() == 0; }));
    EXPECT_TRUE(session.hasSyncHistory());
    EXPECT_TRUE(SyncHistoryStore(folder / "history").hasHistory(folder / "L", folder / "R"));
    // A new comparison of the two sides confirms the mirror, besides the files read above.
    EXPECT_EQ(session.result()->summary.differences(), 0);
    session.closeSync();
    EXPECT_FALSE(session.syncPhase());
    EXPECT_TRUE(session.canSync());
}

// Chooses only the planned operations with that action.
void chooseOnly(FolderComparisonSession& session, std::optional<SyncOperation::Action> action) {
    // Needs a preview, since the selection does not change in other phases. Everything is cleared
    // first because a fresh preview has all its operations chosen.
    session.setAllOperations(false);
    // Each choice replaces the phase, so the ids are taken first.
    std::vector<std::string> chosen;
    for (const SyncOperation& operation : session.syncPhase()->plan.operations) {
        if (operation.action == action) chosen.push_back(operation.id());
    }
    for (const std::string& id : chosen) session.setOperation(id, true);
}

TEST_F(FolderSyncTest, TheQuestionCountsOnlyChosenReplacesAndTrashSteps) {
    // Together with extra.txt and old this makes the three trash steps of the second case.
    folder.write("R/extra2.txt", "extra\n");
    makeTrees();
    compareTrees();
    struct Case {
        const char* name;
        SyncOperation::Action chosen;
        // Empty means no question is expected and the run starts at once. Such a case must come
        // last, because a running sync refuses the next preparation.
        std::optional<std::string> question;
    };
    const Case cases[] = {
        {"one replace", SyncOperation::Action::replace, "This sync will replace 1 file."},
        {"three trash steps", SyncOperation::Action::moveToTrash, "This sync will move 3 items to the Trash."},
        {"copies only", SyncOperation::Action::copy, std::nullopt},
    };
    std::vector<std::string> asked;
    // Records the question and declines it, so the first two cases change nothing on disk and the
    // same trees serve all the cases.
    session.setConfirmDestructiveSync([&](std::string message, std::string) -> QCoro::Task<bool> {
        asked.push_back(message);
        co_return false;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(SyncMode::mirror(TransferDirection::leftToRight));
        ASSERT_TRUE(session.syncPhase());
        chooseOnly(session, c.chosen);
        asked.clear();
        testing::run(session.startSync());
        EXPECT_EQ(asked.empty() ? std::nullopt : std::optional(asked[0]), c.question);
        // Declined: the preview stays with its selection; without a question it runs.
        EXPECT_EQ(session.syncPhase()->kind, c.question ? Kind::preview : Kind::running);
        if (c.question) {
            EXPECT_FALSE(session.syncPhase()->selected.empty());
            // A preview left open would make the next preparation beep instead of producing a
            // plan.
            session.closeSync();
        }
    }
    ASSERT_TRUE(waitForFinished());
    // From the last case, where new.txt is the single copy. extra.txt was planned for the trash
    // but not chosen, so it is still there.
    EXPECT_EQ(session.syncPhase()->total, 1);
    EXPECT_EQ(readFile(folder / "R/new.txt"), "new\n");
    EXPECT_TRUE(fs::exists(folder / "R/extra.txt"));
}

TEST_F(FolderSyncTest, MessagesForTwoReplacesAndOneTrash) {
    folder.write("L/a.txt", "a1\n");
    folder.write("L/b.txt", "b1\n");
    folder.write("R/a.txt", "a2\n");
    folder.write("R/b.txt", "b2\n");
    folder.write("R/c.txt", "c\n");
    compareTrees();
    prepare(SyncMode::mirror(TransferDirection::leftToRight));
    // Picks "Cancel", which keeps the preview.
    alerts.answers = {1};
    testing::run(session.startSync());
    // a.txt and b.txt differ and c.txt exists on the right alone: 2 files and 1 item, the plural
    // and singular forms swapped from the mirror test.
    EXPECT_EQ(questions(), Strings{"This sync will replace 2 files and move 1 item to the Trash."});
    EXPECT_EQ(session.syncPhase()->kind, Kind::preview);
}

TEST_F(FolderSyncTest, ThePhaseMachine) {
    makeTrees();
    // No result: beeps.
    prepare(SyncMode::updateBoth());
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(session.syncPhase());
    compareTrees();
    // Outside a preview the selection does not change.
    session.setOperation("right:new.txt:copy", false);
    session.setAllOperations(false);
    testing::run(session.startSync());
    EXPECT_FALSE(session.syncPhase());
    prepare(SyncMode::update(TransferDirection::leftToRight));
    // A copy, so it can be compared after the selection has been cleared and filled again.
    const auto all = session.syncPhase()->selected;
    // A second preparation while a sheet is up beeps.
    prepare(SyncMode::updateBoth());
    EXPECT_EQ(beeps, 2);
    // The refused preparation left the first preview in place, so its selection can still be
    // changed.
    session.setAllOperations(false);
    EXPECT_TRUE(session.syncPhase()->selected.empty());
    // Nothing chosen: no question, nothing runs.
    testing::run(session.startSync());
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(session.syncPhase()->kind, Kind::preview);
    session.setAllOperations(true);
    EXPECT_EQ(session.syncPhase()->selected, all);
    session.setOperation("not:in:plan", true);  // the identifier need not be planned
    EXPECT_EQ(session.syncPhase()->selected.size(), all.size() + 1);
    session.closeSync();
    EXPECT_FALSE(session.syncPhase());
    // A plan with nothing to do enters the preview with nothing chosen.
    folder.write("R/new.txt", "new\n");
    // Right now has all that left has. extra.txt and old remain there, but an update, unlike a
    // mirror, plans no removal for them.
    folder.write("R/changed.txt", "left version\n");
    session.compare();
    ASSERT_TRUE(waitForComparisons(2));
    prepare(SyncMode::update(TransferDirection::leftToRight));
    EXPECT_TRUE(session.syncPhase()->plan.operations.empty());
    EXPECT_TRUE(session.syncPhase()->selected.empty());
    testing::run(session.startSync());
    EXPECT_EQ(session.syncPhase()->kind, Kind::preview);
}

// A choice that changes nothing tells nobody; one that changes tells once.
TEST_F(FolderSyncTest, AChoiceNotifiesOnlyWhenItChanges) {
    makeTrees();
    compareTrees();
    prepare(SyncMode::mirror(TransferDirection::leftToRight));
    // With two or more operations, one is still chosen after the first is switched off, so
    // clearing them all is a real change and the count can reach 2.
    ASSERT_GE(session.syncPhase()->plan.operations.size(), 2u);
    const std::string id = session.syncPhase()->plan.operations.front().id();
    int changes = 0;
    QObject::connect(&session, &FolderComparisonSession::syncPhaseChanged, [&] { ++changes; });
    // A fresh preview has everything chosen, so neither this call nor the next changes anything.
    session.setOperation(id, true);
    session.setAllOperations(true);
    EXPECT_EQ(changes, 0);
    session.setOperation(id, false);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(session.syncPhase()->selected.contains(id));
    session.setOperation(id, false);
    EXPECT_EQ(changes, 1);
    // The first call clears what is left and notifies; the second finds nothing chosen and stays
    // silent.
    session.setAllOperations(false);
    session.setAllOperations(false);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(session.syncPhase()->selected.empty());
}

TEST_F(FolderSyncTest, OnePreparationAtATime) {
    makeTrees();
    compareTrees();
    // The task starts running when it is called and is suspended before its end, so the session is
    // already preparing although nobody has awaited it.
    auto first = session.prepareSync(SyncMode::updateBoth());
    EXPECT_TRUE(session.isPreparingSync());
    EXPECT_FALSE(session.canSync());
    // Refused with a beep while the first is pending. The first still completes, and the plan
    // checked below has its mode, not this one's.
    testing::run(session.prepareSync(SyncMode::mirror(TransferDirection::leftToRight)));
    EXPECT_EQ(beeps, 1);
    testing::run(std::move(first));
    EXPECT_FALSE(session.isPreparingSync());
    ASSERT_TRUE(session.syncPhase());
    EXPECT_EQ(session.syncPhase()->plan.mode, SyncMode::updateBoth());
}

TEST_F(FolderSyncTest, RunningAndFinishedIgnoreEverythingButTheirOwnEvents) {
    makeTrees();
    compareTrees();
    std::atomic<bool> release = false;
    // Blocks the run at its first trash step, so the phase stays running while the events are
    // tried. The flag is atomic because this function runs on the run's own thread.
    session.setSyncTrash([&](const fs::path& item) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Trash::moveToDesktopTrash(item);
    });
    prepare(SyncMode::mirror(TransferDirection::leftToRight));
    alerts.answers = {0};
    testing::run(session.startSync());
    struct Event {
        const char* name;
        std::function<void()> happen;
        // Preparing is the one event that answers with a beep; the others are ignored silently.
        bool beeps;
    };
    const Event events[] = {
        {"close", [&] { session.closeSync(); }, false},
        {"choose one", [&] { session.setOperation("right:new.txt:copy", false); }, false},
        {"choose none", [&] { session.setAllOperations(false); }, false},
        {"start", [&] { testing::run(session.startSync()); }, false},
        {"prepare", [&] { prepare(SyncMode::updateBoth()); }, true},
    };
    // The first round acts on the held run, then releases it and waits for its end. The second
    // acts on the finished phase, where releasing and waiting again have no effect.
    for (Kind kind : {Kind::running, Kind::finished}) {
        for (const Event& event : events) {
            SCOPED_TRACE(event.name);
            // Closing is allowed once finished and would remove the phase that the remaining
            // events are tested on.
            if (kind == Kind::finished && std::string(event.name) == "close") continue;
            // Compared by value, so a change to the selection, the plan or the progress held in
            // the phase would show.
            const auto before = *session.syncPhase();
            const int beepsBefore = beeps;
            event.happen();
            ASSERT_TRUE(session.syncPhase());
            EXPECT_EQ(*session.syncPhase(), before);
            EXPECT_EQ(beeps - beepsBefore, event.beeps ? 1 : 0);
        }
        release = true;
        ASSERT_TRUE(waitForFinished());
    }
    // The one question belongs to the original start; starting again in either phase asked
    // nothing.
    EXPECT_EQ(questions().size(), 1u);
    session.closeSync();
    EXPECT_FALSE(session.syncPhase());
    // Lets the follow-up comparison finish, so it does not outlast the folders it reads.
    ASSERT_TRUE(waitForComparisons(2));
}

TEST_F(FolderSyncTest, FolderCreationsAndCopiesAskNothing) {
    // The folders sub and deeper are absent on the right, so the plan has to create them before it
    // can copy the file.
    folder.write("L/sub/deeper/new.txt", "new\n");
    folder.write("R/kept.txt", "kept\n");
    compareTrees();
    prepare(SyncMode::update(TransferDirection::leftToRight));
    ASSERT_TRUE(session.syncPhase());
    EXPECT_GT(session.syncPhase()->plan.count(SyncOperation::Action::createFolder), 0);
    // No answer is queued, as none should be needed: kept.txt exists on the right alone, and an
    // update leaves it there.
    testing::run(session.startSync());
    EXPECT_TRUE(questions().empty());
    ASSERT_TRUE(waitForFinished());
    EXPECT_EQ(readFile(folder / "R/sub/deeper/new.txt"), "new\n");
    ASSERT_TRUE(waitForComparisons(2));
    // The run's history is written in the background; the test's folder goes only after it.
    EXPECT_TRUE(testing::waitUntil(
        [&] { return SyncHistoryStore(folder / "history").hasHistory(folder / "L", folder / "R"); }));
}

TEST_F(FolderSyncTest, AStopGivesAReportMarkedStopped) {
    makeTrees();
    compareTrees();
    // The trash holds the run at its first destructive step until the stop is asked.
    std::atomic<bool> stopAsked = false;
    session.setSyncTrash([&](const fs::path& item) {
        while (!stopAsked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Trash::moveToDesktopTrash(item);
    });
    prepare(SyncMode::mirror(TransferDirection::leftToRight));
    alerts.answers = {0};
    testing::run(session.startSync());
    // The stop is requested before the trash is released. In the other order the run could
    // complete all its steps before it learns of the stop.
    session.stopSync();
    stopAsked = true;
    ASSERT_TRUE(waitForFinished());
    const SyncReport& report = *session.syncPhase()->report;
    EXPECT_TRUE(report.wasStopped);
    // Steps after the held one are reported as not run instead of being left out of the report.
    EXPECT_GT(report.notRunCount(), 0);
    EXPECT_TRUE(session.syncPhase()->logURL);
}

TEST_F(FolderSyncTest, ALogFolderBlockedByAFileStillFinishes) {
    makeTrees();
    compareTrees();
    // A plain file stands where a parent folder is needed, so the log folder can't be created.
    folder.write("blocked", "a file where the log folder would be");
    session.setSyncLogDirectory(folder / "blocked" / "Logs");
    prepare(SyncMode::update(TransferDirection::leftToRight));
    alerts.answers = {0};
    testing::run(session.startSync());
    ASSERT_TRUE(waitForFinished());
    // The run must still reach the finished phase with a report; a log that could not be written
    // costs nothing but its location.
    EXPECT_EQ(session.syncPhase()->logURL, std::nullopt);
    EXPECT_GE(session.syncPhase()->report->doneCount(), 1);
}

TEST_F(FolderSyncTest, CanSyncAndTheReasons) {
    makeTrees();
    folder.write("L/inner/x.txt", "x\n");
    // An empty file is enough, because the reason depends on the side being an archive and not on
    // what it holds.
    const fs::path archive = folder.write("R.zip", "");
    struct Case {
        const char* name;
        fs::path left, right;
        bool followsLinks;
        // Empty when changes are possible; otherwise the exact text shown. With links followed and
        // an archive side together, the links reason wins.
        std::optional<std::string> reason;
    };
    const Case cases[] = {
        {"two folders", folder / "L", folder / "R", false, std::nullopt},
        {"links followed", folder / "L", folder / "R", true,
         "Sync and file operations are off while symbolic links are followed."},
        {"an archive side", folder / "L", archive, false, "Archives are compared read-only."},
        {"links before archives", folder / "L", archive, true,
         "Sync and file operations are off while symbolic links are followed."},
        {"one inside the other", folder / "L", folder / "L/inner", false,
         "Sync is off because one folder is inside the other."},
        {"the same folder", folder / "L", folder / "L", false, "Sync is off because one folder is inside the other."},
        {"the same through a link", folder / "L", folder / "link", false,
         "Sync is off because one folder is inside the other."},
    };
    // Made after the table that names it, which is fine because the table holds just paths. It
    // must exist before the loop compares through it.
    fs::create_directory_symlink(folder / "L", folder / "link");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A session for each case, so that no root or option carries over and the first finished
        // comparison is the case's own.
        FolderComparisonSession one;
        one.setSyncHistoryStore(SyncHistoryStore(folder / "history"));
        one.setFollowsSymbolicLinks(c.followsLinks);
        one.setFolders(c.left, c.right);
        ASSERT_TRUE(testing::processEventsUntil([&] { return one.finishedComparisonCount() >= 1; }));
        EXPECT_EQ(one.changesUnavailableReason(), c.reason);
        // A comparison may finish without a result, and then sync stays off even with no reason to
        // show, so both are part of the expectation.
        EXPECT_EQ(one.canSync(), !c.reason && one.result().has_value());
    }
    // A running comparison turns it off.
    compareTrees();
    EXPECT_TRUE(session.canSync());
    session.compare();
    // Being busy is temporary, so it disables sync without giving a reason.
    EXPECT_FALSE(session.canSync());
    EXPECT_EQ(session.changesUnavailableReason(), std::nullopt);
    ASSERT_TRUE(waitForComparisons(2));
}

// A bind mount shows one root inside the other under a path that does not say so.
TEST_F(FolderSyncTest, RootsThatNestThroughABindMountCannotSync) {
    makeTrees();
    folder.write("L/inner/x.txt", "x\n");
    // The same folder is now reachable as L and as Lbind, so Lbind contains L/inner although
    // neither path is a prefix of the other.
    testing::TestMount bind = testing::TestMount::bind(folder / "L", folder / "Lbind");
    // Mounting usually needs privileges, so the test is skipped where the mount could not be made.
    if (!bind.unavailable().empty()) GTEST_SKIP() << "no bind mount here: " << bind.unavailable();
    // Both orders are tried, since either root may be the outer one.
    for (auto [left, right] :
         {std::pair{folder / "Lbind", folder / "L/inner"}, std::pair{folder / "L/inner", folder / "Lbind"}}) {
        SCOPED_TRACE(left.string() + " with " + right.string());
        FolderComparisonSession one;
        one.setSyncHistoryStore(SyncHistoryStore(folder / "history"));
        one.setFolders(left, right);
        ASSERT_TRUE(testing::processEventsUntil([&] { return one.finishedComparisonCount() >= 1; }));
        EXPECT_EQ(one.changesUnavailableReason(), "Sync is off because one folder is inside the other.");
        EXPECT_FALSE(one.canSync());
    }
}

TEST_F(FolderSyncTest, StartingTwiceDuringTheQuestionRunsOnce) {
    makeTrees();
    compareTrees();
    prepare(SyncMode::mirror(TransferDirection::leftToRight));
    int asked = 0;
    bool answered = false;
    // A question that stays open until the test answers it.
    session.setConfirmDestructiveSync([&](std::string, std::string) -> QCoro::Task<bool> {
        ++asked;
        while (!answered) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return true;
    });
    // Runs up to the open question and suspends there, so the second start comes while the first
    // is undecided.
    auto first = session.startSync();
    auto second = session.startSync();
    EXPECT_EQ(asked, 1);
    answered = true;
    testing::run(std::move(first));
    testing::run(std::move(second));
    ASSERT_TRUE(waitForFinished());
    // The 4 planned operations have one outcome each, as a single run gives.
    EXPECT_EQ(session.syncPhase()->report->outcomes.size(), 4u);
}

TEST_F(FolderSyncTest, AQuestionAnsweredAfterTheSheetClosedOrTheRootsChangedRunsNothing) {
    for (bool changeRoot : {false, true}) {
        SCOPED_TRACE(changeRoot ? "root changed" : "sheet closed");
        FolderComparisonSession one;
        one.setSyncHistoryStore(SyncHistoryStore(folder / "history"));
        std::vector<fs::path> trashed;
        // Records the item without moving it, so even one attempted removal shows up in the list.
        one.setSyncTrash([&](const fs::path& item) { trashed.push_back(item); });
        // Written anew in each round, so both start from the same differences.
        makeTrees();
        folder.write("C/changed.txt", "c\n");
        one.setFolders(folder / "L", folder / "R");
        ASSERT_TRUE(testing::processEventsUntil([&] { return one.finishedComparisonCount() == 1; }));
        testing::run(one.prepareSync(SyncMode::mirror(TransferDirection::leftToRight)));
        one.setConfirmDestructiveSync([&](std::string, std::string) -> QCoro::Task<bool> {
            // Changes the session from inside its own question, as a user could while the question
            // is open.
            if (changeRoot) {
                one.setFolder(folder / "C", PaneSide::right);
            } else {
                one.closeSync();
            }
            // The answer is yes, so nothing but the session's own check after the question can
            // keep the run from starting.
            co_return true;
        });
        testing::run(one.startSync());
        EXPECT_TRUE(trashed.empty());
        // Closing the sheet leaves no phase and changing the root leaves the preview; running or
        // finished would mean the sync had started.
        EXPECT_FALSE(one.syncPhase() && one.syncPhase()->kind != Kind::preview);
        // A preview whose roots were changed since is refused before any question.
        if (changeRoot) {
            ASSERT_TRUE(one.syncPhase());
            testing::run(one.startSync());
            EXPECT_EQ(one.syncPhase()->kind, Kind::preview);
        }
        // Changing the root began a comparison that must end before the session is destroyed. In
        // the other round nothing is running and this returns at once.
        ASSERT_TRUE(testing::processEventsUntil([&] { return !one.isComparing(); }));
    }
}

TEST_F(FolderSyncTest, NoHistoryForAPairThatWasNeverSynced) {
    makeTrees();
    folder.write("C/other.txt", "c\n");
    compareTrees();
    prepare(SyncMode::update(TransferDirection::leftToRight));
    alerts.answers = {0};
    testing::run(session.startSync());
    // The right root changes before the follow-up comparison gets a result.
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return session.syncPhase()->kind == Kind::finished || session.isComparing(); }));
    // The next result is for L and C. Recording the finished run with it would give history to a
    // pair that was never synced.
    session.setFolder(folder / "C", PaneSide::right);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !session.isComparing(); }));
    // Waits for a possible recording to end, so that finding no history is not just a matter of
    // looking too early.
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.pendingHistoryWork() == 0; }));
    const SyncHistoryStore store(folder / "history");
    EXPECT_FALSE(store.hasHistory(folder / "L", folder / "C"));
    EXPECT_FALSE(session.hasSyncHistory());
}

TEST_F(FolderSyncTest, ForgettingWaitsForAPendingRecordAndAFailureIsShown) {
    makeTrees();
    compareTrees();
    prepare(SyncMode::update(TransferDirection::leftToRight));
    alerts.answers = {0};
    testing::run(session.startSync());
    ASSERT_TRUE(waitForFinished());
    ASSERT_TRUE(waitForComparisons(2));
    // The record was asked for with the result; forgetting now comes after it.
    testing::run(session.forgetSyncHistory());
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.pendingHistoryWork() == 0; }));
    const SyncHistoryStore store(folder / "history");
    EXPECT_FALSE(store.hasHistory(folder / "L", folder / "R"));
    EXPECT_FALSE(session.hasSyncHistory());

    // A history that cannot be removed (its file is a folder with something in it) stays shown.
    session.closeSync();
    prepare(SyncMode::update(TransferDirection::leftToRight));
    session.closeSync();
    const fs::path file = store.file(folder / "L", folder / "R");
    // Removing a path as a single file fails when it is a folder with content, which makes the
    // failure certain without relying on permissions.
    fs::create_directories(file / "blocker");
    session.compare();
    // The new comparison looks for the pair's history again and finds something at its path, so
    // the history counts as present.
    ASSERT_TRUE(waitForComparisons(3));
    EXPECT_TRUE(session.hasSyncHistory());
    // Drops earlier alerts, so the count of 1 below belongs to the failed removal alone.
    alerts.shown.clear();
    testing::run(session.forgetSyncHistory());
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].kind, "error");
    // The history is still on disk, so the session must not claim that it was forgotten.
    EXPECT_TRUE(session.hasSyncHistory());
}

}  // namespace
}  // namespace brindleaf
