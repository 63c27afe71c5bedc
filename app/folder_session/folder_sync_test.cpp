/*
 * Drives a folder comparison session's sync through real folders on disk, from preview through
 * question and run to report, log and history. The fixture points the home, data, history, log and
 * trash locations into the test's own folder, so a sync really copies, replaces and trashes files
 * there. A typical test writes two trees, waits for a comparison, prepares a plan, scripts the
 * answer to the question, starts the run and pumps events until the phase is finished. That order
 * matters, because a preparation needs a comparison result and no sheet already up. After a run
 * the session compares again by itself, and the history is recorded with that second result, so
 * tests that look at history wait for it first.
 */
#include "app/folder_session/folder_sync.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include <qcoro/qcorotimer.h>

#include "app/base/session_observer.h"
#include "app/base/trash.h"
#include "app/folder_session/folder_comparison_session.h"
#include "app/folder_session/folder_session_test_support.h"
#include "app/shell/app_test.h"
#include "app/shell/test_application.h"
#include "core/base/file_system_test_support.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using Kind = FolderSync::Phase::Kind;
using Strings = std::vector<std::string>;

// A file that cannot be opened reads as an empty string, so comparing with a non-empty text also
// proves that the file exists.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts direct entries only, so a folder counts as one whatever it holds. The error code
// overloads keep a missing folder from throwing: the iterator starts at the end and the count is
// 0.
std::size_t countFiles(const fs::path& folder) {
    std::size_t count = 0;
    std::error_code ignored;
    for (auto it = fs::directory_iterator(folder, ignored); it != fs::directory_iterator(); it.increment(ignored)) {
        ++count;
    }
    return count;
}

// Tests that need several sessions, or one with other settings, build their own and repeat the
// history redirection, since only the member session is set up here.
class FolderSyncTest : public testing::AppTest {
protected:
    // The paths come from the base class's folder, which exists before these members are
    // initialised. The data folder lies under the home folder, so both variables agree on where
    // the desktop trash is.
    FolderSyncTest()
        : home("HOME", (folder / "home").c_str()), data("XDG_DATA_HOME", (folder / "home/.local/share").c_str()) {
        fs::create_directories(folder / "home/.local/share");
        session.sync().setHistoryStore(SyncHistoryStore(folder / "history"));
        session.sync().setLogDirectory(folder / "logs");
        // Refused preparations are seen only through this counter, as they open no sheet.
        session.setBeeper([this] { ++beeps; });
        // The real desktop trash, inside the test's own home.
        session.setSyncTrash(Trash::moveToDesktopTrash);
    }
    // L holds a new file, a changed file and a shared one; R a changed file and two of its own.
    void makeTrees() {
        // Mirrored left to right, these trees give four operations: copy new.txt, replace
        // changed.txt, and move extra.txt and the folder old to the Trash. The folder goes as one
        // step, so gone.txt has none of its own, and same.txt needs nothing. The counts expected
        // in several tests rest on this.
        folder.write("L/new.txt", "new\n");
        folder.write("L/changed.txt", "left version\n");
        folder.write("L/same.txt", "same\n");
        folder.write("R/changed.txt", "right\n");
        folder.write("R/same.txt", "same\n");
        folder.write("R/extra.txt", "extra\n");
        folder.write("R/old/gone.txt", "gone\n");
    }
    // Meant for the session's first comparison, since it waits for a total of one. A failed
    // assertion here leaves only this helper, and the calling test goes on.
    void compareTrees() {
        session.setFolders(folder / "L", folder / "R");
        ASSERT_TRUE(waitForComparisons(1));
    }
    // The count is the session's running total, not the number of new comparisons: after a first
    // comparison and a sync, the follow-up comparison is awaited with 2, and the next one with 3.
    bool waitForComparisons(std::int64_t count) {
        return testing::processEventsUntil([&] { return session.finishedComparisonCount() >= count; });
    }
    // Returns when the preparation ends, also when it was refused, so callers check the phase or
    // the beeps to learn which happened.
    void prepare(SyncMode mode) { testing::run(session.sync().prepare(mode)); }
    // An absent phase counts as not finished, so this can be called whatever state the sheet is
    // in. It is met at once when the run has already ended.
    bool waitForFinished() {
        return testing::processEventsUntil(
            [&] { return session.sync().phase() && session.sync().phase()->kind == Kind::finished; });
    }
    // Keeps the alerts that offered a choice and leaves out others, such as errors, so a test can
    // compare the exact questions asked.
    std::vector<std::string> questions() const {
        Strings texts;
        for (const auto& shown : alerts.shown) {
            if (shown.kind == "choose") texts.push_back(shown.message);
        }
        return texts;
    }

    testing::EnvironmentVariable home;
    // Both variables are declared before the session, so they are set when it is constructed and
    // are destroyed only after it.
    testing::EnvironmentVariable data;
    FolderComparisonSession session;
    int beeps = 0;
};

TEST_F(FolderSyncTest, AMirrorLeavesTheRightEqualToTheLeftWithALogAndTheTrash) {
    makeTrees();
    compareTrees();
    EXPECT_TRUE(session.sync().canPrepare());
    prepare(SyncMode::mirror(TransferDirection::leftToRight));
    ASSERT_TRUE(session.sync().phase());
    // This reference points into the current phase, so it is read only before start() replaces
    // that phase.
    const auto& preview = *session.sync().phase();
    EXPECT_EQ(preview.kind, Kind::preview);
    EXPECT_EQ(preview.selected.size(), preview.plan.operations.size());
    // An open preview alone blocks another preparation, although the comparison result is still
    // there.
    EXPECT_FALSE(session.sync().canPrepare());
    // Answers are button indexes: 0 is Sync and 1 is Cancel, in the order of the buttons checked
    // below.
    alerts.answers = {0};
    testing::run(session.sync().start());
    EXPECT_EQ(questions(), Strings{"This sync will replace 1 file and move 2 items to the Trash."});
    EXPECT_EQ(alerts.shown[0].information,
              "Replaced and removed items are moved to the Trash, so you can restore them from there.");
    EXPECT_EQ(alerts.shown[0].buttons, (Strings{"Sync", "Cancel"}));
    ASSERT_TRUE(session.sync().phase());
    // start() returns once the run has begun, and its end is delivered through the event loop.
    // Since no events are pumped between here and waitForFinished(), the running state can be
    // checked without a race.
    EXPECT_EQ(session.sync().phase()->kind, Kind::running);
    EXPECT_EQ(session.sync().phase()->total, 4);
    EXPECT_TRUE(session.isRunningWork());
    // The run also counts as work in the registry shared by the whole application, not just in its
    // session.
    EXPECT_EQ(QuitParticipants::shared().runningWorkCount(), 1);
    session.sync().close();  // a run cannot be closed
    EXPECT_TRUE(session.sync().phase());
    ASSERT_TRUE(waitForFinished());
    EXPECT_FALSE(session.isRunningWork());
    const auto& finished = *session.sync().phase();
    ASSERT_TRUE(finished.report);
    EXPECT_FALSE(finished.report->wasStopped);
    EXPECT_EQ(finished.report->doneCount(), 4);
    EXPECT_EQ(session.sync().completed(), 4);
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
    // The three entries are the replaced right version of changed.txt, extra.txt and the folder
    // old, which counts once with gone.txt inside.
    EXPECT_EQ(countFiles(trash / "files"), 3u);
    EXPECT_TRUE(fs::exists(trash / "info/extra.txt.trashinfo"));
    // The history appears with the follow-up comparison, not before.
    ASSERT_TRUE(waitForComparisons(2));
    // The comparison's end only starts the history write, so the pending count must reach zero
    // before the stored history can be checked.
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.sync().pendingHistoryWork() == 0; }));
    EXPECT_TRUE(session.sync().hasHistory());
    // A second store on the same folder shows that the history is on disk, not just in the sync's
    // own flag.
    EXPECT_TRUE(SyncHistoryStore(folder / "history").hasHistory(folder / "L", folder / "R"));
    EXPECT_EQ(session.result()->summary.differences(), 0);
    session.sync().close();
    EXPECT_FALSE(session.sync().phase());
    EXPECT_TRUE(session.sync().canPrepare());
}

// Chooses only the planned operations with that action.
void chooseOnly(FolderComparisonSession& session, std::optional<SyncOperation::Action> action) {
    // A preview starts with every operation chosen, so the selection is emptied before the wanted
    // ones are added. The caller must have a preview open, as the phase is read without a check.
    // An empty action equals no operation's action and would leave nothing chosen.
    session.sync().setAllOperations(false);
    // Each choice replaces the phase, so the ids are taken first.
    std::vector<std::string> chosen;
    for (const SyncOperation& operation : session.sync().phase()->plan.operations) {
        if (operation.action == action) chosen.push_back(operation.id());
    }
    for (const std::string& id : chosen) session.sync().setOperation(id, true);
}

TEST_F(FolderSyncTest, TheQuestionCountsOnlyChosenReplacesAndTrashSteps) {
    // With extra.txt and the folder old from makeTrees(), this file makes the third trash step.
    folder.write("R/extra2.txt", "extra\n");
    makeTrees();
    compareTrees();
    struct Case {
        const char* name;
        SyncOperation::Action chosen;
        std::optional<std::string> question;
    };
    // The case without a question comes last because it really runs: it leaves the sheet open and
    // changes the right folder, while the declined cases leave the trees as they were for the next
    // plan.
    const Case cases[] = {
        {"one replace", SyncOperation::Action::replace, "This sync will replace 1 file."},
        {"three trash steps", SyncOperation::Action::moveToTrash, "This sync will move 3 items to the Trash."},
        {"copies only", SyncOperation::Action::copy, std::nullopt},
    };
    std::vector<std::string> asked;
    session.sync().setConfirmation([&](std::string message, std::string) -> QCoro::Task<bool> {
        asked.push_back(message);
        co_return false;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(SyncMode::mirror(TransferDirection::leftToRight));
        ASSERT_TRUE(session.sync().phase());
        chooseOnly(session, c.chosen);
        asked.clear();
        testing::run(session.sync().start());
        EXPECT_EQ(asked.empty() ? std::nullopt : std::optional(asked[0]), c.question);
        // Declined: the preview stays with its selection; without a question it runs.
        EXPECT_EQ(session.sync().phase()->kind, c.question ? Kind::preview : Kind::running);
        if (c.question) {
            EXPECT_FALSE(session.sync().phase()->selected.empty());
            // The next round's preparation would be refused while this preview is up.
            session.sync().close();
        }
    }
    ASSERT_TRUE(waitForFinished());
    // Just the copy of new.txt was chosen, so the total is 1 rather than the size of the plan, and
    // extra.txt stays in place.
    EXPECT_EQ(session.sync().phase()->total, 1);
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
    // Index 1 is Cancel, so the question is recorded but the preview stays.
    alerts.answers = {1};
    testing::run(session.sync().start());
    EXPECT_EQ(questions(), Strings{"This sync will replace 2 files and move 1 item to the Trash."});
    EXPECT_EQ(session.sync().phase()->kind, Kind::preview);
}

TEST_F(FolderSyncTest, ThePhaseMachine) {
    makeTrees();
    // No result: beeps.
    prepare(SyncMode::updateBoth());
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(session.sync().phase());
    compareTrees();
    // Outside a preview the selection does not change.
    session.sync().setOperation("right:new.txt:copy", false);
    session.sync().setAllOperations(false);
    testing::run(session.sync().start());
    EXPECT_FALSE(session.sync().phase());
    prepare(SyncMode::update(TransferDirection::leftToRight));
    // A copy, because the selection in the phase is about to be emptied and must later be compared
    // with what it was at first.
    const auto all = session.sync().phase()->selected;
    // A second preparation while a sheet is up beeps.
    prepare(SyncMode::updateBoth());
    EXPECT_EQ(beeps, 2);
    session.sync().setAllOperations(false);
    EXPECT_TRUE(session.sync().phase()->selected.empty());
    // Nothing chosen: no question, nothing runs.
    testing::run(session.sync().start());
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(session.sync().phase()->kind, Kind::preview);
    session.sync().setAllOperations(true);
    EXPECT_EQ(session.sync().phase()->selected, all);
    session.sync().setOperation("not:in:plan", true);  // the identifier need not be planned
    // Identifiers are kept without a look at the plan, so an unknown one makes the selection one
    // larger than the plan.
    EXPECT_EQ(session.sync().phase()->selected.size(), all.size() + 1);
    session.sync().close();
    EXPECT_FALSE(session.sync().phase());
    // A plan with nothing to do enters the preview with nothing chosen.
    folder.write("R/new.txt", "new\n");
    folder.write("R/changed.txt", "left version\n");
    // Both shared names now have equal contents, and a new result is needed before planning again.
    // extra.txt and the folder old are still on the right alone, yet the plan is empty, because an
    // update, unlike a mirror, leaves such items alone.
    session.compare();
    ASSERT_TRUE(waitForComparisons(2));
    prepare(SyncMode::update(TransferDirection::leftToRight));
    EXPECT_TRUE(session.sync().phase()->plan.operations.empty());
    EXPECT_TRUE(session.sync().phase()->selected.empty());
    testing::run(session.sync().start());
    EXPECT_EQ(session.sync().phase()->kind, Kind::preview);
}

// A choice that changes nothing tells nobody; one that changes tells the sync's listeners once,
// and nothing that redraws from the session's own signals (the table, the status bar).
TEST_F(FolderSyncTest, AChoiceNotifiesOnlyWhenItChanges) {
    makeTrees();
    compareTrees();
    prepare(SyncMode::mirror(TransferDirection::leftToRight));
    // Two operations are needed for the count of 2 below: after the first is taken out, another
    // must still be chosen for setAllOperations(false) to change anything. With a single operation
    // that call would be silent.
    ASSERT_GE(session.sync().phase()->plan.operations.size(), 2u);
    const std::string id = session.sync().phase()->plan.operations.front().id();
    int changes = 0;
    QObject::connect(&session.sync(), &FolderSync::phaseChanged, [&] { ++changes; });
    int sessionChanges = 0;
    QObject context;
    new SessionObserver(&session, &context, [&] { ++sessionChanges; });
    // Everything is already chosen after prepare(), so neither this call nor the next changes the
    // selection.
    session.sync().setOperation(id, true);
    session.sync().setAllOperations(true);
    EXPECT_EQ(changes, 0);
    session.sync().setOperation(id, false);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(session.sync().phase()->selected.contains(id));
    session.sync().setOperation(id, false);
    EXPECT_EQ(changes, 1);
    session.sync().setAllOperations(false);
    session.sync().setAllOperations(false);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(session.sync().phase()->selected.empty());
    EXPECT_EQ(sessionChanges, 0);
}

TEST_F(FolderSyncTest, OnePreparationAtATime) {
    makeTrees();
    compareTrees();
    // The task starts running when it is called and is not awaited yet, so the preparation is
    // under way while the next lines look at it.
    auto first = session.sync().prepare(SyncMode::updateBoth());
    EXPECT_TRUE(session.sync().isPreparing());
    EXPECT_FALSE(session.sync().canPrepare());
    testing::run(session.sync().prepare(SyncMode::mirror(TransferDirection::leftToRight)));
    EXPECT_EQ(beeps, 1);
    testing::run(std::move(first));
    EXPECT_FALSE(session.sync().isPreparing());
    ASSERT_TRUE(session.sync().phase());
    // The plan has the first call's mode, so the refused second call did not replace it.
    EXPECT_EQ(session.sync().phase()->plan.mode, SyncMode::updateBoth());
}

TEST_F(FolderSyncTest, RunningAndFinishedIgnoreEverythingButTheirOwnEvents) {
    makeTrees();
    compareTrees();
    // The trash function runs away from the main thread and waits there for this flag, hence the
    // atomic. It keeps the run from ending while the main thread tries each event.
    std::atomic<bool> release = false;
    session.setSyncTrash([&](const fs::path& item) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Trash::moveToDesktopTrash(item);
    });
    prepare(SyncMode::mirror(TransferDirection::leftToRight));
    alerts.answers = {0};
    testing::run(session.sync().start());
    struct Event {
        const char* name;
        std::function<void()> happen;
        bool beeps;
    };
    const Event events[] = {
        {"close", [&] { session.sync().close(); }, false},
        {"choose one", [&] { session.sync().setOperation("right:new.txt:copy", false); }, false},
        {"choose none", [&] { session.sync().setAllOperations(false); }, false},
        {"start", [&] { testing::run(session.sync().start()); }, false},
        {"prepare", [&] { prepare(SyncMode::updateBoth()); }, true},
    };
    // The first round meets a run held in the trash function. The flag is then set and the run
    // ends, so the second round meets the finished sheet. In that round the flag is already set
    // and the wait is met at once.
    for (Kind kind : {Kind::running, Kind::finished}) {
        for (const Event& event : events) {
            SCOPED_TRACE(event.name);
            // Closing is the one event here that a finished sheet obeys, so it is tried after the
            // loop instead.
            if (kind == Kind::finished && std::string(event.name) == "close") continue;
            // A full copy, so the comparison after the event covers the plan, the selection, the
            // report and the log path as well as the kind.
            const auto before = *session.sync().phase();
            const int beepsBefore = beeps;
            event.happen();
            ASSERT_TRUE(session.sync().phase());
            EXPECT_EQ(*session.sync().phase(), before);
            EXPECT_EQ(beeps - beepsBefore, event.beeps ? 1 : 0);
        }
        release = true;
        ASSERT_TRUE(waitForFinished());
    }
    // One question in total: start() asked nothing more, neither during the run nor after it.
    EXPECT_EQ(questions().size(), 1u);
    session.sync().close();
    EXPECT_FALSE(session.sync().phase());
    ASSERT_TRUE(waitForComparisons(2));
}

TEST_F(FolderSyncTest, FolderCreationsAndCopiesAskNothing) {
    folder.write("L/sub/deeper/new.txt", "new\n");
    folder.write("R/kept.txt", "kept\n");
    compareTrees();
    prepare(SyncMode::update(TransferDirection::leftToRight));
    ASSERT_TRUE(session.sync().phase());
    // The right side lacks both sub and sub/deeper, so folders must be made before the file can be
    // copied.
    EXPECT_GT(session.sync().phase()->plan.count(SyncOperation::Action::createFolder), 0);
    testing::run(session.sync().start());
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
    testing::run(session.sync().start());
    // The stop is asked before the trash function is let go. The other way round, the run could
    // finish its remaining steps first and the report would not be marked stopped.
    session.sync().stop();
    stopAsked = true;
    ASSERT_TRUE(waitForFinished());
    const SyncReport& report = *session.sync().phase()->report;
    EXPECT_TRUE(report.wasStopped);
    // The step in progress is completed, and those after it are reported as not run. A log is
    // written for a stopped run too.
    EXPECT_GT(report.notRunCount(), 0);
    EXPECT_TRUE(session.sync().phase()->logURL);
}

TEST_F(FolderSyncTest, ALogFolderBlockedByAFileStillFinishes) {
    makeTrees();
    compareTrees();
    folder.write("blocked", "a file where the log folder would be");
    // A folder cannot be created below a regular file, so writing the log must fail. The files are
    // synced all the same, and only the log path is absent.
    session.sync().setLogDirectory(folder / "blocked" / "Logs");
    prepare(SyncMode::update(TransferDirection::leftToRight));
    alerts.answers = {0};
    testing::run(session.sync().start());
    ASSERT_TRUE(waitForFinished());
    EXPECT_EQ(session.sync().phase()->logURL, std::nullopt);
    EXPECT_GE(session.sync().phase()->report->doneCount(), 1);
}

TEST_F(FolderSyncTest, CanSyncAndTheReasons) {
    makeTrees();
    folder.write("L/inner/x.txt", "x\n");
    // An empty file is enough here: it still leads to the reason given for archives. Whether such
    // a comparison has a result is left open, which is why the check on canPrepare() also looks at
    // result().
    const fs::path archive = folder.write("R.zip", "");
    struct Case {
        const char* name;
        fs::path left, right;
        bool followsLinks;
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
    // The table above holds only paths, so the link may be made after it, as long as it exists
    // before the comparisons. Its path differs from that of L, so the last case passes only if the
    // link is resolved.
    fs::create_directory_symlink(folder / "L", folder / "link");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each case keeps one case's settings and result from reaching the next,
        // and makes a finished count of 1 mean this very comparison.
        FolderComparisonSession one;
        one.sync().setHistoryStore(SyncHistoryStore(folder / "history"));
        one.setFollowsSymbolicLinks(c.followsLinks);
        one.setFolders(c.left, c.right);
        ASSERT_TRUE(testing::processEventsUntil([&] { return one.finishedComparisonCount() >= 1; }));
        EXPECT_EQ(one.changesUnavailableReason(), c.reason);
        EXPECT_EQ(one.sync().canPrepare(), !c.reason && one.result().has_value());
    }
    // A running comparison turns it off.
    compareTrees();
    EXPECT_TRUE(session.sync().canPrepare());
    session.compare();
    EXPECT_FALSE(session.sync().canPrepare());
    // A running comparison is a passing state: it blocks preparing but gives no reason to show,
    // unlike the cases in the table.
    EXPECT_EQ(session.changesUnavailableReason(), std::nullopt);
    ASSERT_TRUE(waitForComparisons(2));
}

// A bind mount shows one root inside the other under a path that does not say so.
TEST_F(FolderSyncTest, RootsThatNestThroughABindMountCannotSync) {
    makeTrees();
    folder.write("L/inner/x.txt", "x\n");
    // Lbind shows the contents of L at a sibling path, so L/inner is really inside it although
    // neither path is a prefix of the other.
    testing::TestMount bind = testing::TestMount::bind(folder / "L", folder / "Lbind");
    if (!bind.unavailable().empty()) GTEST_SKIP() << "no bind mount here: " << bind.unavailable();
    // Both orders are tried, since either side may be the outer folder.
    for (auto [left, right] :
         {std::pair{folder / "Lbind", folder / "L/inner"}, std::pair{folder / "L/inner", folder / "Lbind"}}) {
        SCOPED_TRACE(left.string() + " with " + right.string());
        FolderComparisonSession one;
        one.sync().setHistoryStore(SyncHistoryStore(folder / "history"));
        one.setFolders(left, right);
        ASSERT_TRUE(testing::processEventsUntil([&] { return one.finishedComparisonCount() >= 1; }));
        EXPECT_EQ(one.changesUnavailableReason(), "Sync is off because one folder is inside the other.");
        EXPECT_FALSE(one.sync().canPrepare());
    }
}

TEST_F(FolderSyncTest, StartingTwiceDuringTheQuestionRunsOnce) {
    makeTrees();
    compareTrees();
    prepare(SyncMode::mirror(TransferDirection::leftToRight));
    int asked = 0;
    bool answered = false;
    // A question that stays open until the test answers it.
    session.sync().setConfirmation([&](std::string, std::string) -> QCoro::Task<bool> {
        ++asked;
        while (!answered) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return true;
    });
    // Both calls are made before any event is processed, so the first is still waiting for its
    // answer when the second arrives. The second is turned away without a question, which leaves
    // asked at 1.
    auto first = session.sync().start();
    auto second = session.sync().start();
    EXPECT_EQ(asked, 1);
    answered = true;
    testing::run(std::move(first));
    testing::run(std::move(second));
    ASSERT_TRUE(waitForFinished());
    // Four outcomes are one run of the plan; a second run would have added to them or replaced the
    // report.
    EXPECT_EQ(session.sync().phase()->report->outcomes.size(), 4u);
}

TEST_F(FolderSyncTest, AQuestionAnsweredAfterTheSheetClosedOrTheRootsChangedRunsNothing) {
    for (bool changeRoot : {false, true}) {
        SCOPED_TRACE(changeRoot ? "root changed" : "sheet closed");
        FolderComparisonSession one;
        one.sync().setHistoryStore(SyncHistoryStore(folder / "history"));
        std::vector<fs::path> trashed;
        // Records instead of moving, so a run that wrongly began would show up in the list.
        one.setSyncTrash([&](const fs::path& item) { trashed.push_back(item); });
        makeTrees();
        folder.write("C/changed.txt", "c\n");
        one.setFolders(folder / "L", folder / "R");
        ASSERT_TRUE(testing::processEventsUntil([&] { return one.finishedComparisonCount() == 1; }));
        testing::run(one.sync().prepare(SyncMode::mirror(TransferDirection::leftToRight)));
        // The change happens while the question is open, and the answer is still yes. start()
        // therefore has to look at the sheet and the roots again after the answer, not just before
        // asking.
        one.sync().setConfirmation([&](std::string, std::string) -> QCoro::Task<bool> {
            if (changeRoot) {
                one.setFolder(folder / "C", PaneSide::right);
            } else {
                one.sync().close();
            }
            co_return true;
        });
        testing::run(one.sync().start());
        EXPECT_TRUE(trashed.empty());
        // A closed sheet leaves no phase, and a changed root leaves the old preview; either way,
        // nothing is running or finished.
        EXPECT_FALSE(one.sync().phase() && one.sync().phase()->kind != Kind::preview);
        // A preview whose roots were changed since is refused before any question.
        if (changeRoot) {
            ASSERT_TRUE(one.sync().phase());
            testing::run(one.sync().start());
            EXPECT_EQ(one.sync().phase()->kind, Kind::preview);
        }
        // Changing the root started a comparison, which has to end before the session goes out of
        // scope. In the other round nothing is being compared and the wait is met at once.
        ASSERT_TRUE(testing::processEventsUntil([&] { return !one.isComparing(); }));
    }
}

TEST_F(FolderSyncTest, NoHistoryForAPairThatWasNeverSynced) {
    makeTrees();
    folder.write("C/other.txt", "c\n");
    compareTrees();
    prepare(SyncMode::update(TransferDirection::leftToRight));
    alerts.answers = {0};
    testing::run(session.sync().start());
    // The right root changes before the follow-up comparison gets a result.
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return session.sync().phase()->kind == Kind::finished || session.isComparing(); }));
    // Changing a root drops the pair waiting for its history, so the comparison of L with C that
    // follows is not taken for the one after the sync.
    session.setFolder(folder / "C", PaneSide::right);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !session.isComparing(); }));
    // A record started by mistake would be written in the background, so checking the store
    // earlier could miss it.
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.sync().pendingHistoryWork() == 0; }));
    const SyncHistoryStore store(folder / "history");
    EXPECT_FALSE(store.hasHistory(folder / "L", folder / "C"));
    EXPECT_FALSE(session.sync().hasHistory());
}

TEST_F(FolderSyncTest, ForgettingWaitsForAPendingRecordAndAFailureIsShown) {
    makeTrees();
    compareTrees();
    prepare(SyncMode::update(TransferDirection::leftToRight));
    alerts.answers = {0};
    testing::run(session.sync().start());
    ASSERT_TRUE(waitForFinished());
    ASSERT_TRUE(waitForComparisons(2));
    // The record was asked for with the result; forgetting now comes after it.
    testing::run(session.sync().forgetHistory());
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.sync().pendingHistoryWork() == 0; }));
    const SyncHistoryStore store(folder / "history");
    EXPECT_FALSE(store.hasHistory(folder / "L", folder / "R"));
    EXPECT_FALSE(session.sync().hasHistory());

    // A history that cannot be removed (its file is a folder with something in it) stays shown.
    session.sync().close();
    prepare(SyncMode::update(TransferDirection::leftToRight));
    session.sync().close();
    const fs::path file = store.file(folder / "L", folder / "R");
    // The history's own path becomes a folder that is not empty, which cannot be removed as a file
    // can. It also makes the next comparison report a history for the pair.
    fs::create_directories(file / "blocker");
    session.compare();
    ASSERT_TRUE(waitForComparisons(3));
    EXPECT_TRUE(session.sync().hasHistory());
    // Drops alerts left from the sync above, so the single one expected below is the failure to
    // forget.
    alerts.shown.clear();
    testing::run(session.sync().forgetHistory());
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].kind, "error");
    // The flag follows what is still stored, so a failed removal does not hide the history.
    EXPECT_TRUE(session.sync().hasHistory());
}

}  // namespace
}  // namespace brindleaf
