/*
 * Drives a FolderComparisonSession through choosing roots, comparing, stopping and expanding
 * archives, on real folders and archives in the test's own folder. Comparisons run in the
 * background, so a test starts work, processes events until the session's count of finished
 * comparisons reaches a total, and then checks rows, messages and roots. That count includes
 * stopped and superseded comparisons, so the total is the number started. To act while an archive
 * is being expanded, a test replaces the expander with one that blocks at a Gate, waits until it
 * has arrived there, acts, and opens the gate. The last check is often how many expanded copies
 * remain in the scratch folder or in the shared ArchiveRegistry.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include <QThreadPool>

#include "app/folder_session/archive_expansions.h"
#include "app/folder_session/archive_registry.h"
#include "app/folder_session/folder_comparison_session.h"
#include "app/folder_session/folder_session_test_support.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_delegate.h"
#include "app/shell/app_test.h"
#include "app/shell/recent_items.h"
#include "app/shell/test_application.h"
#include "core/base/cancellation.h"
#include "core/folders/archive_extractor.h"
#include "core/folders/folder_comparer.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// A gate an expansion waits at until the test opens it.
class Gate {
public:
    // The gate never closes again: a thread that arrives after this passes straight through,
    // because wait() tests the flag before sleeping.
    void open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // The arrival is counted before the thread blocks, so a test that sees waiting() reach 1 knows
    // the expander has been entered and can't go on until open(). The predicate also covers
    // spurious wake-ups.
    void wait() {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open; });
    }
    // Counts arrivals so far, not threads blocked now, since nothing lowers it. Tests poll it from
    // the event loop instead of blocking, so the session's own events keep running meanwhile.
    int waiting() {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }

private:
    // Guards both m_open and m_waiting, which the test and the expanding thread share.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_waiting = 0;
};

class FolderRootsTest : public testing::AppTest {
protected:
    // Points the cache home into the test's folder, so copies made under it belong to this test
    // and can be counted exactly. The session member is already constructed when this body runs,
    // so just what reads the variable later sees the new value.
    FolderRootsTest() {
        // The value is copied into a string first because setenv may invalidate the pointer getenv
        // returned.
        if (const char* cache = std::getenv("XDG_CACHE_HOME")) m_oldCache = cache;
        ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
        session.sync().setHistoryStore(SyncHistoryStore(folder / "history"));
        session.setBeeper([this] { ++beeps; });
    }
    // Puts the variable back for the tests that follow in this process. A variable that was unset
    // is unset again, since an empty value is not the same as none.
    ~FolderRootsTest() override {
        if (m_oldCache) {
            ::setenv("XDG_CACHE_HOME", m_oldCache->c_str(), 1);
        } else {
            ::unsetenv("XDG_CACHE_HOME");
        }
    }

    // Two small trees that differ in one file.
    void makeTrees() {
        folder.write("a/same.txt", "same\n");
        folder.write("a/changed.txt", "one\n");
        folder.write("b/same.txt", "same\n");
        folder.write("b/changed.txt", "two\n");
        folder.write("c/other.txt", "other\n");
    }
    // The count is a running total for the session, not a number of further comparisons: after one
    // finished comparison, waitForJobs(1) returns at once and the next needs waitForJobs(2).
    bool waitForJobs(std::int64_t count) {
        return testing::processEventsUntil([&] { return session.finishedComparisonCount() >= count; });
    }
    // The expanded copies in the scratch folder (each in a folder of its own, which a removal
    // leaves empty for the launch-time clean-up).
    std::size_t copiesInScratch() {
        // Looks two levels down, so an own folder left empty by a removal adds nothing. A scratch
        // folder that does not exist gives an end iterator instead of throwing, and so counts as
        // 0.
        std::size_t count = 0;
        std::error_code ignored;
        for (const auto& own : fs::directory_iterator(ArchiveExtractor::scratchFolder(), ignored)) {
            for (const auto& copy : fs::directory_iterator(own.path(), ignored)) {
                (void)copy;
                ++count;
            }
        }
        return count;
    }
    // Expands as the extractor does, counting the expansions and waiting at `gate` when set.
    void countExpansions(Gate* gate = nullptr) {
        // The gate is captured as a plain pointer, so it must outlive the expansion; tests open it
        // and wait for the jobs before it goes out of scope.
        session.setArchiveExpander([this, gate](const fs::path& archive) {
            // Counted before the gate, so an expansion that is still held is included.
            ++expansions;
            if (gate) gate->wait();
            return ArchiveExtractor::extract(archive, ArchiveExtractor::scratchFolder());
        });
    }

    FolderComparisonSession session;
    int beeps = 0;
    // Atomic because the expander runs on a background thread while the test reads the count.
    std::atomic<int> expansions = 0;

private:
    // Empty when the variable was not set before the test.
    std::optional<std::string> m_oldCache;
};

TEST_F(FolderRootsTest, OneSideStartsNothingAndTheSecondComparesAndIsRemembered) {
    makeTrees();
    // With no folder chosen at all, a request to compare must be harmless.
    session.compare();
    EXPECT_FALSE(session.isComparing());
    EXPECT_EQ(session.result(), std::nullopt);
    session.setFolder(folder / "a", PaneSide::left);
    EXPECT_FALSE(session.isComparing());
    EXPECT_EQ(session.result(), std::nullopt);
    EXPECT_TRUE(session.rows().empty());
    EXPECT_EQ(session.errorMessage(), std::nullopt);
    // A pair is remembered when it has been compared, so one chosen side must leave the recent
    // items empty.
    EXPECT_TRUE(RecentItems::load(AppDefaults::shared()).empty());
    EXPECT_TRUE(session.isAwaitingFolder());

    session.setFolder(folder / "b", PaneSide::right);
    EXPECT_TRUE(session.isComparing());
    ASSERT_TRUE(waitForJobs(1));
    EXPECT_FALSE(session.isComparing());
    ASSERT_TRUE(session.result());
    // Equal files have rows too: changed.txt differs and same.txt does not, which also makes the 2
    // items compared below.
    EXPECT_EQ(testing::paths(session.rows()), (Strings{"changed.txt", "same.txt"}));
    EXPECT_EQ(session.itemsCompared(), 2);
    EXPECT_EQ(session.comparedRoot(PaneSide::left), folder / "a");
    EXPECT_FALSE(session.sync().hasHistory());
    const std::vector<RecentItem> recent = RecentItems::load(AppDefaults::shared());
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0].kind, RecentItem::Kind::folders);
    EXPECT_EQ(recent[0].paths, (Strings{(folder / "a").string(), (folder / "b").string()}));
    EXPECT_EQ(session.windowTitle(), "a ↔ b");
}

TEST_F(FolderRootsTest, AMissingRootIsNotRememberedAndFailsWithItsDescriptionAndSuggestion) {
    makeTrees();
    std::string expected;
    try {
        FolderComparisonProgress progress;
        // Running the comparer directly with the same roots and options gives the error whose text
        // the session must show, so the wording is not repeated here.
        FolderComparer::compare(folder / "a", folder / "missing", session.settings().comparisonOptions(), progress);
    } catch (const Error& error) {
        expected = error.description() + (error.recoverySuggestion() ? " " + *error.recoverySuggestion() : "");
    }
    // Had the comparer not thrown, expected would be empty and the later check would prove
    // nothing.
    ASSERT_FALSE(expected.empty());
    session.setFolders(folder / "a", folder / "missing");
    ASSERT_TRUE(waitForJobs(1));
    EXPECT_TRUE(RecentItems::load(AppDefaults::shared()).empty());
    EXPECT_EQ(session.errorMessage(), expected);
    EXPECT_EQ(session.result(), std::nullopt);
    EXPECT_FALSE(session.isComparing());
    EXPECT_TRUE(alerts.shown.empty());
    // The next comparison clears the message at once.
    session.compare();
    EXPECT_EQ(session.errorMessage(), std::nullopt);
    // The second comparison fails as well; waiting for it keeps background work from outlasting
    // the test.
    ASSERT_TRUE(waitForJobs(2));
}

TEST_F(FolderRootsTest, ANewComparisonDropsTheRunningOnesResult) {
    makeTrees();
    int applied = 0;
    QObject::connect(&session, &FolderComparisonSession::resultChanged, [&] { ++applied; });
    session.setFolders(folder / "a", folder / "b");
    // Follows with no event processing in between, so the comparison of a with b is superseded
    // before its result can be handled. Two jobs finish, but resultChanged is emitted once, for c.
    session.setFolder(folder / "c", PaneSide::right);
    ASSERT_TRUE(waitForJobs(2));
    EXPECT_EQ(applied, 1);
    ASSERT_TRUE(session.result());
    EXPECT_EQ(session.result()->right, folder / "c");
}

TEST_F(FolderRootsTest, StopKeepsThePreviousResult) {
    makeTrees();
    session.setFolders(folder / "a", folder / "b");
    ASSERT_TRUE(waitForJobs(1));
    // Taken by value, so the later check compares against what was there before the stop.
    const FolderComparisonResult previous = *session.result();
    const FolderComparisonSession::Nodes rows = session.rows();
    session.setComparesTags(true);  // compares again
    EXPECT_TRUE(session.isComparing());
    session.stop();
    EXPECT_FALSE(session.isComparing());
    // The stopped comparison still counts as finished. Waiting for it gives a late result its
    // chance to arrive, so the checks below show that it was dropped.
    ASSERT_TRUE(waitForJobs(2));
    EXPECT_EQ(session.result(), previous);
    EXPECT_EQ(session.rows(), rows);
    EXPECT_EQ(session.errorMessage(), std::nullopt);
    EXPECT_FALSE(session.isComparing());
}

TEST_F(FolderRootsTest, TheSameArchiveOnBothSidesIsExpandedOnceAndSteppedInto) {
    for (const char* format : {"zip", "tar.gz"}) {
        SCOPED_TRACE(format);
        FolderComparisonSession archives;
        // This session is not the fixture's, so its history must be directed into the test's
        // folder separately.
        archives.sync().setHistoryStore(SyncHistoryStore(folder / "history"));
        std::atomic<int> made = 0;
        archives.setArchiveExpander([&](const fs::path& archive) {
            ++made;
            return ArchiveExtractor::extract(archive, ArchiveExtractor::scratchFolder());
        });
        const fs::path archive = folder / (std::string("project.") + format);
        testing::makeArchive(archive, format, {{"project/a.txt", "a\n"}, {"project/sub/b.txt", "b\n"}});
        // Both sides name one path, so a single expansion has to serve the two of them.
        archives.setFolders(archive, archive);
        ASSERT_TRUE(testing::processEventsUntil([&] { return archives.finishedComparisonCount() == 1; }));
        ASSERT_EQ(archives.errorMessage(), std::nullopt);
        EXPECT_EQ(made, 1);
        ASSERT_EQ(archives.extractions().size(), 1u);
        const fs::path copy = archives.extractions().at(archive);
        // The archive holds a single top folder, which becomes the root: the rows read "a.txt",
        // not "project/a.txt".
        EXPECT_EQ(archives.comparedRoot(PaneSide::left), copy / "project");
        EXPECT_EQ(archives.comparedRoot(PaneSide::right), copy / "project");
        // A folder comes before the files beside it and is followed by its contents, hence "sub",
        // "sub/b.txt" and then "a.txt".
        EXPECT_EQ(testing::paths(archives.rows()), (Strings{"sub", "sub/b.txt", "a.txt"}));
        EXPECT_EQ(archives.windowTitle(), std::string("project.") + format + " ↔ project." + format);
        const std::vector<fs::path> recorded = ArchiveRegistry::shared().folders();
        EXPECT_NE(std::find(recorded.begin(), recorded.end(), copy), recorded.end());
        // Comparing again reuses the copy.
        archives.compare();
        ASSERT_TRUE(testing::processEventsUntil([&] { return archives.finishedComparisonCount() == 2; }));
        EXPECT_EQ(made, 1);
    }
    // One copy per format, 2 in all. The sessions that made them are already destroyed, so the
    // copies last until the registry removes them.
    EXPECT_EQ(copiesInScratch(), 2u);
    ArchiveRegistry::shared().removeAll();
    EXPECT_EQ(copiesInScratch(), 0u);
    EXPECT_TRUE(ArchiveRegistry::shared().folders().empty());
}

TEST_F(FolderRootsTest, ASideIsJudgedAnArchiveWhenChosenAndStaysSoAfterItsFileGoes) {
    makeTrees();
    const fs::path archive = folder / "a.zip";
    testing::makeArchive(archive, "zip", {{"a/same.txt", "same\n"}, {"a/changed.txt", "one\n"}});
    countExpansions();
    session.setFolders(archive, folder / "b");
    ASSERT_TRUE(waitForJobs(1));
    ASSERT_EQ(session.errorMessage(), std::nullopt);
    EXPECT_TRUE(session.isArchiveSide(PaneSide::left));
    EXPECT_FALSE(session.isArchiveSide(PaneSide::right));

    // Renamed away after its comparison: still read-only, and the kept copy is compared again.
    fs::rename(archive, folder / "moved.zip");
    // The copy is still found under the path that was chosen, although no file is there now.
    const fs::path copy = session.extractions().at(archive);
    // Running total for waitForJobs: the loop raises it to 2 and 3, and choosing data.tar makes it
    // 4.
    std::int64_t jobs = 1;
    for (const char* step : {"before", "after comparing again"}) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(session.isArchiveSide(PaneSide::left));
        EXPECT_FALSE(session.sync().canPrepare());
        EXPECT_FALSE(session.canChangeItems(PaneSide::left));
        EXPECT_FALSE(session.canTransfer(PaneSide::left, /*moving=*/false));
        EXPECT_TRUE(session.canChangeItems(PaneSide::right));
        EXPECT_EQ(session.changesUnavailableReason(), std::optional<std::string>("Archives are compared read-only."));
        EXPECT_EQ(session.comparedRoot(PaneSide::left), copy / "a");
        session.compare();
        ASSERT_TRUE(waitForJobs(++jobs));
        EXPECT_EQ(session.errorMessage(), std::nullopt);
        EXPECT_EQ(testing::paths(session.rows()), (Strings{"changed.txt", "same.txt"}));
    }
    // Three comparisons have used the archive side by now. A second expansion could not have
    // worked, as the file is gone.
    EXPECT_EQ(expansions, 1);

    // A folder whose name ends like an archive's is a folder: compared, synced and changed as one.
    folder.write("data.tar/same.txt", "same\n");
    session.setFolder(folder / "data.tar", PaneSide::left);
    ASSERT_TRUE(waitForJobs(++jobs));
    ASSERT_EQ(session.errorMessage(), std::nullopt);
    EXPECT_FALSE(session.isArchiveSide(PaneSide::left));
    EXPECT_EQ(session.comparedRoot(PaneSide::left), folder / "data.tar");
    EXPECT_TRUE(session.sync().canPrepare());
    EXPECT_TRUE(session.canChangeItems(PaneSide::left));
    EXPECT_EQ(session.changesUnavailableReason(), std::nullopt);
}

TEST_F(FolderRootsTest, AStopDuringAnExpansionLeavesNoCopy) {
    makeTrees();
    const fs::path archive = folder / "a.zip";
    testing::makeArchive(archive, "zip", {{"a/same.txt", "same\n"}});
    Gate gate;
    countExpansions(&gate);
    session.setFolders(archive, folder / "b");
    // Stopping earlier could cancel the work before the expander is entered, which would not test
    // a stop during an expansion.
    ASSERT_TRUE(testing::processEventsUntil([&] { return gate.waiting() == 1; }));
    session.stop();
    EXPECT_FALSE(session.isComparing());
    gate.open();
    // The job ends after the gate opens and the expander returns, so the absence of a copy is
    // checked once nothing can create one any more.
    ASSERT_TRUE(waitForJobs(1));
    EXPECT_EQ(session.result(), std::nullopt);
    EXPECT_EQ(session.errorMessage(), std::nullopt);
    EXPECT_TRUE(session.extractions().empty());
    EXPECT_EQ(session.comparedRoot(PaneSide::left), std::nullopt);
    EXPECT_EQ(copiesInScratch(), 0u);
    EXPECT_EQ(session.archiveExpansions().entryCount(), 0u);
}

TEST_F(FolderRootsTest, QuittingDuringAnExpansionStopsTheComparisonAndLeavesNoCopy) {
    makeTrees();
    const fs::path archive = folder / "a.zip";
    testing::makeArchive(archive, "zip", {{"a/same.txt", "same\n"}});
    for (const bool windowClosedFirst : {true, false}) {
        SCOPED_TRACE(windowClosedFirst ? "window closed first" : "window open");
        auto comparing = std::make_unique<FolderComparisonSession>();
        comparing->sync().setHistoryStore(SyncHistoryStore(folder / "history"));
        // Shared, and captured by value below, because the session may be destroyed while the
        // expander is still blocked. The gate and the flag then live as long as the expander needs
        // them.
        auto gate = std::make_shared<Gate>();
        auto stopped = std::make_shared<std::atomic<bool>>(false);
        comparing->setArchiveExpander([gate, stopped](const fs::path& from) {
            // The stop token is read after the gate, so it shows the state the quit left behind.
            gate->wait();
            *stopped = currentStopToken().stop_requested();
            return ArchiveExtractor::extract(from, ArchiveExtractor::scratchFolder());
        });
        comparing->setFolders(archive, folder / "b");
        ASSERT_TRUE(testing::processEventsUntil([&] { return gate->waiting() == 1; }));
        // Destroys the session while its expansion is held, so the quit must be handled without
        // it.
        if (windowClosedFirst) comparing.reset();
        // Has to come before the gate opens; otherwise the expander could read its stop token
        // before a stop is requested.
        emit AppDelegate::shared().willTerminate();
        gate->open();
        // As the application's end does: it waits for the work without going back to the events.
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_TRUE(*stopped);
        // No events have been processed since the quit, so the clean-up can't have relied on the
        // event loop.
        EXPECT_EQ(copiesInScratch(), 0u);
        comparing.reset();
        // Delivers what the finished work may have queued before the next round starts.
        QCoreApplication::processEvents();
    }
}

TEST_F(FolderRootsTest, ANewerComparisonWaitsForTheRunningExpansionAndReusesIt) {
    makeTrees();
    const fs::path archive = folder / "a.tar.gz";
    testing::makeArchive(archive, "tar.gz", {{"a/same.txt", "same\n"}, {"a/changed.txt", "one\n"}});
    Gate gate;
    countExpansions(&gate);
    session.setFolders(archive, folder / "b");
    ASSERT_TRUE(testing::processEventsUntil([&] { return gate.waiting() == 1; }));
    // Option changes during the expansion start comparisons that wait for it.
    session.setIgnoreLineEndings(true);
    session.setComparesTags(true);
    gate.open();
    // setFolders and the two option changes start three comparisons, yet one expansion serves them
    // all.
    ASSERT_TRUE(waitForJobs(3));
    EXPECT_EQ(expansions, 1);
    ASSERT_EQ(session.errorMessage(), std::nullopt);
    ASSERT_TRUE(session.result());
    EXPECT_EQ(session.extractions().size(), 1u);
    EXPECT_EQ(copiesInScratch(), 1u);
    EXPECT_EQ(testing::paths(session.rows()), (Strings{"changed.txt", "same.txt"}));
}

TEST_F(FolderRootsTest, ASupersededExpansionNobodyWaitsForIsRemoved) {
    makeTrees();
    const fs::path archive = folder / "a.zip";
    testing::makeArchive(archive, "zip", {{"a/same.txt", "same\n"}});
    Gate gate;
    countExpansions(&gate);
    session.setFolders(archive, folder / "b");
    ASSERT_TRUE(testing::processEventsUntil([&] { return gate.waiting() == 1; }));
    session.setFolder(folder / "a", PaneSide::left);  // the archive is no longer wanted
    gate.open();
    // Both the superseded comparison and the new one must finish before the scratch folder is
    // examined.
    ASSERT_TRUE(waitForJobs(2));
    ASSERT_TRUE(session.result());
    EXPECT_EQ(session.result()->left, folder / "a");
    EXPECT_EQ(copiesInScratch(), 0u);
}

TEST_F(FolderRootsTest, AfterAFailureANeverAcceptedArchiveHasNoComparedRoot) {
    const fs::path archive = folder / "a.zip";
    testing::makeArchive(archive, "zip", {{"a/same.txt", "same\n"}});
    session.setFolders(archive, folder / "missing");
    ASSERT_TRUE(waitForJobs(1));
    ASSERT_TRUE(session.errorMessage());
    EXPECT_EQ(session.comparedRoot(PaneSide::left), std::nullopt);
    EXPECT_EQ(copiesInScratch(), 0u);
    // A plain folder is its own compared root even when it does not exist, while an archive has
    // one just after its copy was accepted.
    EXPECT_EQ(session.comparedRoot(PaneSide::right), folder / "missing");
}

TEST_F(FolderRootsTest, RemovingAllDeletesTheReadOnlyCopies) {
    const fs::path archive = folder / "a.zip";
    testing::makeArchive(archive, "zip", {{"a/x/y.txt", "y\n"}});
    folder.write("b/x/y.txt", "y\n");
    session.setFolders(archive, folder / "b");
    ASSERT_TRUE(waitForJobs(1));
    // Copied out of the map, because the path is needed after the removal.
    const fs::path copy = session.extractions().at(archive);
    // The copy is read-only.
    EXPECT_EQ(fs::status(copy / "a" / "x").permissions() & fs::perms::owner_write, fs::perms::none);
    // Deleting y.txt needs write permission on the folder x, which the copy lacks, so the removal
    // must cope with read-only folders.
    emit AppDelegate::shared().willTerminate();
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(ArchiveRegistry::shared().folders().empty());
}

}  // namespace
}  // namespace brindleaf
