/*
 * Drives a real session over small folders on disk and checks plans, picks, reports, messages and
 * written files. A test fills the slots, starts a job and waits with finishJob, since results
 * arrive through the event loop; state read between the start and the wait is that of a running
 * job. A gate blocks the analysis where a test has to change slots while it runs, and a second
 * fixture adds thousands of files so that a write lasts long enough to be stopped.
 */
#include "app/folder_merge_window/folder_merge_session.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/folder_merge_window/folder_merge_test_support.h"
#include "app/requests/merge_request.h"
#include "app/requests/window_opener.h"
#include "app/shell/app_delegate.h"
#include "app/shell/app_test.h"
#include "core/folder_merge/folder_merger.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using Slot = FolderMergeSession::Slot;
using Resolution = FolderMergeResolution;
using Conflict = FolderMergeItem::Conflict;
using testing::finishJob;
using testing::MergeFolders;
using testing::treeOf;

class FolderMergeSessionTest : public testing::AppTest {
protected:
    // The base class is constructed first, so its folder is ready when the input folders are set
    // up in it. The session is declared last and so destroyed before them.
    FolderMergeSessionTest() : folders(folder) {}

    // Returns a reference into the session's plan, which holds until the plan is next replaced or
    // dropped. It needs a plan; an unknown path throws, so that a test fails with the path named.
    const FolderMergeItem& item(const std::string& path) const {
        for (const FolderMergeItem& each : session.plan()->items) {
            if (each.relativePath == path) return each;
        }
        throw std::runtime_error("no item " + path);
    }
    // A failed ASSERT leaves just this helper, not the test, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop there.
    void analyzed() {
        testing::setInputs(session, folders);
        session.analyze();
        ASSERT_TRUE(finishJob(session));
        ASSERT_TRUE(session.plan());
    }
    // Waits for the job to end without asking how it went, which lets the tests of refused folders
    // use it too. The slot change keeps the plan, so analyzed can come before it.
    void written(const fs::path& output) {
        session.set(output, Slot::output);
        session.write();
        ASSERT_TRUE(finishJob(session));
    }

    MergeFolders folders;
    FolderMergeSession session;
};

// Holds analyses back until released, so a test decides what happens while one runs.
struct AnalysisGate {
    std::promise<void> open;
    // A shared_future can be copied, which std::function demands of what it holds, and each copy
    // sees the same release. It is declared after the promise because it is initialised from it.
    std::shared_future<void> opened = open.get_future().share();

    FolderMergeSession::Analysis analysis() const {
        return [opened = opened](const fs::path& base, const fs::path& left, const fs::path& right) {
            // Blocks the background thread, not the test's. The test has to fulfil the promise
            // before it waits for the job, or the job can't end; once open, the gate lets later
            // analyses straight through.
            opened.wait();
            return FolderMerger::analyze(base, left, right);
        };
    }
};

TEST_F(FolderMergeSessionTest, SlotsHaveTheirRawValuesAndTitles) {
    EXPECT_EQ(FolderMergeSession::title(Slot::base), "Base (original)");
    EXPECT_EQ(FolderMergeSession::title(Slot::left), "Left (yours)");
    EXPECT_EQ(FolderMergeSession::title(Slot::right), "Right (theirs)");
    EXPECT_EQ(FolderMergeSession::title(Slot::output), "Result (new or empty folder)");
    // The round trip covers every slot in allSlots. "result" is refused because the raw value of
    // that slot is "output", whatever its title says.
    for (Slot slot : FolderMergeSession::allSlots)
        EXPECT_EQ(FolderMergeSession::slotFromRawValue(FolderMergeSession::rawValue(slot)), slot);
    EXPECT_EQ(FolderMergeSession::slotFromRawValue("result"), std::nullopt);
}

TEST_F(FolderMergeSessionTest, CanAnalyzeNeedsTheThreeInputsOnly) {
    EXPECT_FALSE(session.canAnalyze());
    session.set(folders.base, Slot::base);
    session.set(folders.base, Slot::left);  // the same folder twice still passes
    EXPECT_FALSE(session.canAnalyze());
    session.set(folders.right, Slot::right);
    EXPECT_TRUE(session.canAnalyze());
    session.set(folder / "out", Slot::output);
    EXPECT_TRUE(session.canAnalyze());
    EXPECT_FALSE(session.canWrite());  // no plan yet
}

// What changing a slot does to a session that has a plan, a report and a pick.
TEST_F(FolderMergeSessionTest, SlotChangesAgainstPlanReportAndPicks) {
    struct Case {
        const char* name;
        Slot slot;
        enum { same, other, none } to;
        bool keeps;
        bool canAnalyze;
        bool canWrite;
    };
    // Input slots lose everything even for the same folder, as set compares nothing. A cleared
    // right folder also blocks the analysis; a cleared result folder keeps the plan but blocks the
    // write.
    const Case cases[] = {
        {"base, the same folder again", Slot::base, Case::same, false, true, false},
        {"left, another folder", Slot::left, Case::other, false, true, false},
        {"right, cleared", Slot::right, Case::none, false, false, false},
        {"result, the same folder again", Slot::output, Case::same, true, true, true},
        {"result, another folder", Slot::output, Case::other, true, true, true},
        {"result, cleared", Slot::output, Case::none, true, true, false},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FolderMergeSession fresh;
        testing::setInputs(fresh, folders);
        fresh.analyze();
        ASSERT_TRUE(finishJob(fresh));
        // Each case writes to a folder of its own, out0 to out5, because a result folder that
        // already holds files is refused.
        fs::path output = folder / ("out" + std::to_string(run++));
        fresh.set(output, Slot::output);
        fresh.write();
        ASSERT_TRUE(finishJob(fresh));
        ASSERT_TRUE(fresh.report());
        fresh.setResolution("notes.txt", Resolution::useRight);

        int urlSignals = 0;
        QObject::connect(&fresh, &FolderMergeSession::urlsChanged, [&] { ++urlSignals; });
        std::optional<fs::path> to;
        if (c.to == Case::same) to = *fresh.url(c.slot);
        if (c.to == Case::other) to = folder / "elsewhere";
        fresh.set(to, c.slot);

        EXPECT_EQ(urlSignals, 1);
        EXPECT_EQ(fresh.url(c.slot), to);
        EXPECT_EQ(fresh.plan().has_value(), c.keeps);
        EXPECT_EQ(fresh.report().has_value(), c.keeps);
        EXPECT_EQ(fresh.resolutions().size(), c.keeps ? 1u : 0u);
        EXPECT_EQ(fresh.canAnalyze(), c.canAnalyze);
        EXPECT_EQ(fresh.canWrite(), c.canWrite);
    }
}

TEST_F(FolderMergeSessionTest, SlotChangesDuringAJobKeepTheJobAndItsMessage) {
    AnalysisGate gate;
    session.setAnalysis(gate.analysis());
    testing::setInputs(session, folders);
    session.analyze();
    EXPECT_FALSE(session.canAnalyze());
    session.set(folder / "out", Slot::output);
    EXPECT_FALSE(session.canWrite());
    EXPECT_TRUE(session.isWorking());  // not cancelled
    gate.open.set_value();
    ASSERT_TRUE(finishJob(session));
    EXPECT_TRUE(session.plan());  // only the result slot changed: the plan is still current
    EXPECT_TRUE(session.canWrite());
}

// An input replaced while its analysis runs: the late plan of the old folders is dropped, so
// "Write Merged Folder" can never write folders no longer shown.
TEST_F(FolderMergeSessionTest, ALateAnalysisOfReplacedFoldersIsDropped) {
    AnalysisGate gate;
    session.setAnalysis(gate.analysis());
    testing::setInputs(session, folders);
    session.analyze();
    fs::create_directories(folder / "other");
    // Replacing the folder before the gate opens fixes the order: the running analysis has the old
    // left folder and is sure to return after the change.
    session.set(folder / "other", Slot::left);
    gate.open.set_value();
    ASSERT_TRUE(finishJob(session));
    // set had dropped the plan, and the late one isn't stored. finishJob still succeeds, because a
    // dropped result clears the working flag as well.
    EXPECT_FALSE(session.plan());
    EXPECT_FALSE(session.errorMessage());
    session.set(folder / "out", Slot::output);
    EXPECT_FALSE(session.canWrite());

    // The next analysis, of the folders shown, is stored.
    session.analyze();
    ASSERT_TRUE(finishJob(session));
    ASSERT_TRUE(session.plan());
    EXPECT_EQ(session.plan()->left, folder / "other");
}

TEST_F(FolderMergeSessionTest, ResolutionForAnItem) {
    ASSERT_NO_FATAL_FAILURE(analyzed());
    // There are two routes to useLeft: same.txt and left.txt are no conflicts, while gone.txt was
    // deleted on the right, and useLeft is the default of that kind.
    EXPECT_EQ(session.resolution(item("same.txt")), Resolution::useLeft);
    EXPECT_EQ(session.resolution(item("left.txt")), Resolution::useLeft);
    EXPECT_EQ(session.resolution(item("notes.txt")), Resolution::mergeText);
    EXPECT_EQ(session.resolution(item("bin.dat")), Resolution::keepBoth);
    EXPECT_EQ(session.resolution(item("gone.txt")), Resolution::useLeft);
    EXPECT_TRUE(session.resolutions().empty());  // reading a default stores nothing

    session.setResolution("notes.txt", Resolution::useRight);
    EXPECT_EQ(session.resolution(item("notes.txt")), Resolution::useRight);
    // A pick equal to the default is stored too.
    session.setResolution("bin.dat", Resolution::keepBoth);
    EXPECT_EQ(session.resolutions().at("bin.dat"), Resolution::keepBoth);

    // A stored entry that the item's kind doesn't offer is ignored.
    session.setResolution("gone.txt", Resolution::mergeText);
    EXPECT_EQ(session.resolution(item("gone.txt")), Resolution::useLeft);
}

TEST_F(FolderMergeSessionTest, DefaultPickPerConflictKind) {
    const std::pair<Conflict, Resolution> cases[] = {
        {Conflict::text, Resolution::mergeText},         {Conflict::binary, Resolution::keepBoth},
        {Conflict::deletedOnLeft, Resolution::useRight}, {Conflict::deletedOnRight, Resolution::useLeft},
        {Conflict::kindMismatch, Resolution::keepBoth},
    };
    // resolution looks at the item and the picks, not at the plan, so items made by hand are
    // enough and no analysis is run.
    for (auto [conflict, expected] : cases) {
        FolderMergeItem conflicted;
        conflicted.relativePath = "x";
        conflicted.outcome = FolderMergeItem::Outcome::conflicting(conflict);
        EXPECT_EQ(session.resolution(conflicted), expected);
        session.setResolution("x", Resolution::omit);
        const bool offered = conflict == Conflict::deletedOnLeft || conflict == Conflict::deletedOnRight ||
                             conflict == Conflict::kindMismatch;
        EXPECT_EQ(session.resolution(conflicted), offered ? Resolution::omit : expected);
        // Without this, omit from the deletedOnLeft round would still be stored under "x", and the
        // next round would read omit where it expects the default useLeft.
        session.set(folder.path(), Slot::base);  // clears the picks
    }
}

// A pick kept across analyses whose path changed its kind of conflict: text, then deleted on the
// left. Its stale "Use left" would write nothing at all; the kind's default is shown and written.
TEST_F(FolderMergeSessionTest, AKeptPickTheNewKindDoesNotOfferIsIgnoredByTheWrite) {
    ASSERT_NO_FATAL_FAILURE(analyzed());
    session.setResolution("notes.txt", Resolution::useLeft);
    session.setResolution("bin.dat", Resolution::useRight);
    // Changed on disk and not through set, which would clear the picks. analyze leaves them, so
    // the pick for notes.txt meets a new kind of conflict.
    fs::remove(folders.left / "notes.txt");
    session.analyze();
    ASSERT_TRUE(finishJob(session));
    ASSERT_EQ(item("notes.txt").outcome, FolderMergeItem::Outcome::conflicting(Conflict::deletedOnLeft));
    EXPECT_EQ(session.resolution(item("notes.txt")), Resolution::useRight);
    // Picks of paths still in conflict of the same kind apply again.
    EXPECT_EQ(session.resolution(item("bin.dat")), Resolution::useRight);

    ASSERT_NO_FATAL_FAILURE(written(folder / "out"));
    std::map<std::string, std::string> tree = treeOf(folder / "out");
    EXPECT_EQ(tree["notes.txt"], "a\nright\nc\n");
    // The length is given because the bytes start with a zero, where a conversion from a plain
    // literal would stop: two bytes and the five letters of "right" make 7.
    EXPECT_EQ(tree["bin.dat"], std::string("\0\1right", 7));
    EXPECT_FALSE(tree.contains("bin (right).dat"));
}

TEST_F(FolderMergeSessionTest, AnalyzeAndWriteEndToEnd) {
    const auto inputs = folders.inputs();
    ASSERT_NO_FATAL_FAILURE(analyzed());
    const FolderMergePlan& plan = *session.plan();
    // notes.txt, bin.dat and gone.txt are the conflicts, left.txt and right.txt the changes; with
    // the unchanged same.txt that makes 3 + 2 + 1 = 6 items.
    EXPECT_EQ(plan.conflicts().size(), 3u);
    EXPECT_EQ(plan.changes().size(), 2u);
    EXPECT_EQ(plan.items.size(), 6u);

    ASSERT_NO_FATAL_FAILURE(written(folder / "out"));
    EXPECT_FALSE(session.errorMessage());
    ASSERT_TRUE(session.report());
    const FolderMergeReport& report = *session.report();
    // Six items but seven files: bin.dat is kept in both versions, and its second file, "bin
    // (right).dat", isn't counted in written.
    EXPECT_EQ(report.written.size(), 6u);
    EXPECT_EQ(report.withConflictMarkers, std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(report.keptBoth, std::vector<std::string>{"bin.dat"});
    EXPECT_TRUE(report.failed.empty());
    EXPECT_FALSE(report.wasStopped);

    const std::map<std::string, std::string> expected = {
        {"bin (right).dat", std::string("\0\1right", 7)},
        {"bin.dat", std::string("\0\1left", 6)},
        {"gone.txt", "kept on the left\n"},
        {"left.txt", "one on the left\n"},
        {"notes.txt", testing::kMergedNotes},
        {"right.txt", "two on the right\n"},
        {"same.txt", "same\n"},
    };
    EXPECT_EQ(treeOf(folder / "out"), expected);
    EXPECT_EQ(folders.inputs(), inputs);
}

// Keeping both versions never replaces an item: a name "notes (right).txt" already taken by
// another file of the merge makes the right version "notes (right) 2.txt".
TEST_F(FolderMergeSessionTest, KeepBothNamesThatCollideReplaceNothing) {
    // Put in place before the snapshot and the analysis, so it belongs to the inputs and takes the
    // name that the right version of notes.txt would get.
    MergeFolders::put(folders.left, "notes (right).txt", "added on the left\n");
    const auto inputs = folders.inputs();
    ASSERT_NO_FATAL_FAILURE(analyzed());
    session.setResolution("notes.txt", Resolution::keepBoth);
    ASSERT_NO_FATAL_FAILURE(written(folder / "out"));
    ASSERT_TRUE(session.report());
    EXPECT_TRUE(session.report()->failed.empty());
    std::map<std::string, std::string> tree = treeOf(folder / "out");
    EXPECT_EQ(tree["notes.txt"], "a\nleft\nc\n");
    EXPECT_EQ(tree["notes (right).txt"], "added on the left\n");
    EXPECT_EQ(tree["notes (right) 2.txt"], "a\nright\nc\n");
    EXPECT_EQ(folders.inputs(), inputs);
}

TEST_F(FolderMergeSessionTest, AnalyzingAndWritingAreToldApartByTheTotal) {
    std::vector<std::pair<bool, int>> states;
    // Reads the total inside the signal, so it checks that analyze and write set it before the
    // working flag.
    QObject::connect(&session, &FolderMergeSession::isWorkingChanged,
                     [&] { states.emplace_back(session.isWorking(), session.progressTotal()); });
    ASSERT_NO_FATAL_FAILURE(analyzed());
    session.set(folder / "out", Slot::output);
    session.write();
    // Holds without waiting: the job ends through the event loop, which hasn't run since write
    // returned.
    EXPECT_TRUE(session.isRunningWork());
    EXPECT_EQ(session.progressCompleted(), 0);
    ASSERT_TRUE(finishJob(session));
    EXPECT_FALSE(session.isRunningWork());
    session.analyze();
    EXPECT_EQ(session.progressTotal(), 0);
    EXPECT_EQ(session.progressCompleted(), 0);
    EXPECT_FALSE(session.report());
    ASSERT_TRUE(finishJob(session));
    // An analysis, a write and an analysis, each as a start and an end. The write's total of 6
    // stays after its end and is reset by the next analysis, so the total alone doesn't mean that
    // a job runs.
    const std::vector<std::pair<bool, int>> expected = {{true, 0},  {false, 0}, {true, 6},
                                                        {false, 6}, {true, 0},  {false, 0}};
    EXPECT_EQ(states, expected);
}

TEST_F(FolderMergeSessionTest, QuittingAsksOnlyWhileWriting) {
    AnalysisGate gate;
    session.setAnalysis(gate.analysis());
    testing::setInputs(session, folders);
    session.analyze();
    EXPECT_TRUE(session.isWorking());
    EXPECT_FALSE(session.isRunningWork());
    EXPECT_EQ(QuitParticipants::shared().runningWorkCount(), 0);
    gate.open.set_value();
    ASSERT_TRUE(finishJob(session));
    session.set(folder / "out", Slot::output);
    session.write();
    EXPECT_TRUE(session.isRunningWork());
    EXPECT_EQ(QuitParticipants::shared().runningWorkCount(), 1);
    ASSERT_TRUE(finishJob(session));
    EXPECT_EQ(QuitParticipants::shared().runningWorkCount(), 0);
}

TEST_F(FolderMergeSessionTest, RefusedResultFoldersGiveTheirMessagesAndWriteNothing) {
    ASSERT_NO_FATAL_FAILURE(analyzed());
    testing::MergeFolders::put(folder / "full", "keep.txt", "mine\n");
    fs::create_directories(folder / "links");
    // Reaches the left input under another path: links/left/merged lies in folders.left once the
    // link is followed, so comparing the names alone would miss it.
    fs::create_symlink(folders.left, folder / "links" / "left");
    const auto inputs = folders.inputs();
    struct Case {
        fs::path output;
        std::string message;
    };
    const std::string inside =
        "The result folder can't be inside one of the folders being merged. Choose a folder somewhere else.";
    const Case cases[] = {
        {folder / "full",
         "The result folder must be new or empty. “full” already contains items. Choose an empty folder so nothing "
         "is overwritten."},
        {folders.left / "merged", inside},
        {folders.base, inside},
        {folder / "links" / "left" / "merged", inside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.string());
        // Passes for a refusal as well: the job ends, and the outcome is in the message. No write
        // has succeeded before, so there is no earlier report to see.
        ASSERT_NO_FATAL_FAILURE(written(c.output));
        EXPECT_EQ(session.errorMessage(), c.message);
        EXPECT_FALSE(session.report());
    }
    EXPECT_EQ(folders.inputs(), inputs);
    EXPECT_EQ(treeOf(folder / "full"), (std::map<std::string, std::string>{{"keep.txt", "mine\n"}}));

    // A folder holding only ".DS_Store" counts as empty; the next write clears the message.
    testing::MergeFolders::put(folder / "finder", ".DS_Store", "x");
    ASSERT_NO_FATAL_FAILURE(written(folder / "finder"));
    EXPECT_FALSE(session.errorMessage());
    ASSERT_TRUE(session.report());
    EXPECT_EQ(session.report()->written.size(), 6u);
}

// write clears the message but not the report, and a failure sets no new report, so both are
// present afterwards.
TEST_F(FolderMergeSessionTest, AFailedWriteKeepsTheEarlierReport) {
    ASSERT_NO_FATAL_FAILURE(analyzed());
    ASSERT_NO_FATAL_FAILURE(written(folder / "out"));
    ASSERT_TRUE(session.report());
    ASSERT_NO_FATAL_FAILURE(written(folder / "out"));  // no longer empty
    EXPECT_TRUE(session.errorMessage());
    EXPECT_TRUE(session.report());
}

class FolderMergeStopTest : public FolderMergeSessionTest {
protected:
    // i / 100 spreads the files over 50 folders of 100, from many/0/file0.txt to
    // many/49/file4999.txt. With the six items of the base fixture the plan has 5006.
    FolderMergeStopTest() {
        for (int i = 0; i < 5000; ++i) {
            MergeFolders::put(folders.left, "many/" + std::to_string(i / 100) + "/file" + std::to_string(i) + ".txt",
                              "added on the left\n");
        }
    }

    static int fileCount(const fs::path& root) {
        int count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(root)) count += entry.is_regular_file() ? 1 : 0;
        return count;
    }
};

TEST_F(FolderMergeStopTest, StoppingAWriteReportsWhatItWrote) {
    ASSERT_NO_FATAL_FAILURE(analyzed());
    std::vector<int> seen;
    QObject::connect(&session, &FolderMergeSession::progressCompletedChanged,
                     [&] { seen.push_back(session.progressCompleted()); });
    session.set(folder / "out", Slot::output);
    session.write();
    // Waits for the first progress the timer publishes, so the stop falls in the middle of the
    // write. The second condition ends the wait if the write is over before that.
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.progressCompleted() > 0 || !session.isWorking(); }));
    session.cancelTask();
    ASSERT_TRUE(finishJob(session));
    ASSERT_TRUE(session.report());
    const FolderMergeReport& report = *session.report();
    EXPECT_TRUE(report.wasStopped);
    EXPECT_FALSE(session.errorMessage());
    EXPECT_GT(report.written.size(), 0u);
    EXPECT_LT(report.written.size(), 5006u);
    // Each kept-both path adds its second version beside it.
    EXPECT_EQ(fileCount(folder / "out"), static_cast<int>(report.written.size() + report.keptBoth.size()));
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // The count is polled and not copied a last time, so it may lag behind the report but can't
    // exceed it.
    EXPECT_LE(session.progressCompleted(), static_cast<int>(report.written.size()));
}

TEST_F(FolderMergeStopTest, StoppedBeforeTheFirstItemItWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(analyzed());
    session.set(folder / "out", Slot::output);
    session.write();
    // Called before the event loop runs again, so the stop is requested right behind the start.
    // Whether it is met before the work begins or by the writer, the session ends with a stopped
    // report and no message.
    session.cancelTask();
    ASSERT_TRUE(finishJob(session));
    ASSERT_TRUE(session.report());
    EXPECT_TRUE(session.report()->wasStopped);
    EXPECT_TRUE(session.report()->written.empty());
    EXPECT_EQ(fileCount(folder / "out"), 0);
    EXPECT_FALSE(session.errorMessage());
}

TEST_F(FolderMergeStopTest, QuittingStopsAWrite) {
    ASSERT_NO_FATAL_FAILURE(analyzed());
    session.set(folder / "out", Slot::output);
    session.write();
    // write runs the coroutine up to its first suspension before it returns, so the connection to
    // this signal is already made. cancelTask isn't called; the signal alone stops the write.
    emit AppDelegate::shared().willTerminate();
    ASSERT_TRUE(finishJob(session));
    ASSERT_TRUE(session.report());
    EXPECT_TRUE(session.report()->wasStopped);
    EXPECT_LT(fileCount(folder / "out"), 5006);
}

TEST_F(FolderMergeSessionTest, AFailedAnalysisKeepsThePlan) {
    ASSERT_NO_FATAL_FAILURE(analyzed());
    // Replaced after a good analysis, so there is a plan to keep. The trailing return type is
    // needed, since a body that just throws would be deduced as void.
    session.setAnalysis([](const fs::path&, const fs::path&, const fs::path&) -> FolderMergePlan {
        throw Error("The folder can't be read.", "No such file or directory.");
    });
    session.analyze();
    ASSERT_TRUE(finishJob(session));
    EXPECT_EQ(session.errorMessage(), "The folder can't be read. No such file or directory.");
    EXPECT_TRUE(session.plan());
}

TEST_F(FolderMergeSessionTest, ChoosingFoldersThroughPanels) {
    // Answers are queued per kind of panel and used in order, so the left slot gets the folder and
    // the base slot the cancelled, empty answer.
    filePanels.openAnswers.push_back({folders.left});
    filePanels.openAnswers.push_back({});  // cancelled
    filePanels.saveAnswers.push_back(folder / "Merged");
    session.choose(Slot::left);
    session.choose(Slot::base);
    session.choose(Slot::output);
    ASSERT_EQ(filePanels.opened.size(), 2u);
    EXPECT_EQ(filePanels.opened[0].message, "Choose the left (yours) folder.");
    EXPECT_TRUE(filePanels.opened[0].chooseFolders);
    EXPECT_FALSE(filePanels.opened[0].allowsMultipleSelection);
    EXPECT_EQ(filePanels.opened[1].message, "Choose the base (original) folder.");
    ASSERT_EQ(filePanels.saved.size(), 1u);
    EXPECT_EQ(filePanels.saved[0].suggestedName, "Merged");
    EXPECT_EQ(filePanels.saved[0].message, "Name a new folder for the merge result. Nothing existing is overwritten.");
    // No entry for the base: a cancelled panel doesn't reach set, so the slot stays as it was,
    // without a folder.
    const std::map<Slot, fs::path> expected = {{Slot::left, folders.left}, {Slot::output, folder / "Merged"}};
    EXPECT_EQ(session.urls(), expected);
}

TEST_F(FolderMergeSessionTest, ResolvingAndRevealingNeedTheResultFolder) {
    std::vector<MergeRequest> merges;
    WindowOpener opener;
    opener.openMerge = [&](const MergeRequest& request) { merges.push_back(request); };
    session.setWindowOpener(opener);
    session.resolveInMergeWindow("notes.txt");
    session.revealOutput();
    EXPECT_TRUE(merges.empty());
    EXPECT_TRUE(revealed.empty());

    session.set(folder / "out", Slot::output);
    session.resolveInMergeWindow("sub/notes.txt");
    session.revealOutput();
    ASSERT_EQ(merges.size(), 1u);
    EXPECT_EQ(merges[0].conflictedFile, folder / "out" / "sub/notes.txt");
    // Just the conflicted file is passed; the session leaves the other paths of the request empty.
    EXPECT_FALSE(merges[0].base || merges[0].left || merges[0].right || merges[0].output);
    EXPECT_EQ(revealed, (std::vector<std::vector<fs::path>>{{folder / "out"}}));
}

}  // namespace
}  // namespace brindleaf
