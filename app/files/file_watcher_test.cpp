/*
 * Runs FileWatcher on real files in temporary folders and counts its calls. The usual pattern is
 * to wait until enough calls have come, let the event loop run on so that surplus ones can arrive,
 * and then compare the exact count. Pauses meant to prove silence are longer than the watcher's
 * delays, while the 20 ms ones are shorter, to catch a call that is still pending.
 */
#include "app/files/file_watcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/test_application.h"
#include "core/base/test_support.h"
#include "core/text/safe_file_writer.h"

namespace brindleaf {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The delay is below the interval, which the counts rely on: after a replacement the first call
// goes out at about 100 ms, before the poll at 150 ms finds the new file and schedules a second.
// With a delay longer than the interval, the poll would restart the timer and both would merge
// into one call.
constexpr FileWatcher::Timing kQuick{.changeDelay = 100ms, .reopenInterval = 150ms};

// Runs the event loop for a while, so that calls that should not come have their chance.
void settle(std::chrono::milliseconds duration) {
    // The condition is never true, so this lasts for the whole duration.
    testing::processEventsUntil([] { return false; }, duration);
}

// The stream closes on return, so the bytes are in the file before the caller goes on.
void append(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << bytes;
}

class FileWatcherTest : public ::testing::Test {
protected:
    // The watcher's timers and socket notifier need Qt's event loop, so the application has to
    // exist before a watcher is made.
    void SetUp() override { testing::application(); }

    // Watchers made here all add to the same counter; a test that starts a new phase sets it back
    // to 0 first.
    std::unique_ptr<FileWatcher> watch(const fs::path& file, FileWatcher::Timing timing = kQuick) {  // NOLINT
        return std::make_unique<FileWatcher>(
            file, [this] { ++calls; }, timing);
    }
    // Returns as soon as at least `count` calls have come, so it cannot notice extra ones; the
    // settle and comparison after it do that. The 5 seconds are only an upper limit.
    bool waitForCalls(int count) {
        return testing::processEventsUntil([&] { return calls >= count; }, 5s);
    }

    testing::TemporaryFolder folder;
    int calls = 0;
};

TEST_F(FileWatcherTest, EveryKindOfChangeToTheFileIsReportedOnce) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&, const testing::TemporaryFolder&)> change;
        int calls;  // a replaced file gives one more call once the new file is watched
        bool watchingAfter;
    };
    const std::vector<Case> cases = {
        {"rewritten in place", [](const fs::path& f, auto&) { std::ofstream(f, std::ios::trunc) << "new"; }, 1, true},
        {"appended to", [](const fs::path& f, auto&) { append(f, "more\n"); }, 1, true},
        {"permissions changed", [](const fs::path& f, auto&) { ::chmod(f.c_str(), 0600); }, 1, true},
        {"touched", [](const fs::path& f, auto&) { fs::last_write_time(f, fs::file_time_type::clock::now()); }, 1,
         true},
        {"deleted", [](const fs::path& f, auto&) { fs::remove(f); }, 1, false},
        {"renamed away", [](const fs::path& f, auto& dir) { fs::rename(f, dir / "moved.txt"); }, 1, false},
        {"replaced by a rename", [](const fs::path& f, auto& dir) { fs::rename(dir.write("other.txt", "other\n"), f); },
         2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so no leftover file affects the next one. The file is
        // written before the watcher exists, so creating it is not counted.
        testing::TemporaryFolder dir;
        fs::path file = dir.write("watched.txt", "old\n");
        calls = 0;
        auto watcher = watch(file);
        ASSERT_TRUE(watcher->isWatching());
        c.change(file, dir);
        ASSERT_TRUE(waitForCalls(c.calls));
        settle(400ms);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(watcher->isWatching(), c.watchingAfter);
    }
}

TEST_F(FileWatcherTest, ABurstOfWritesGivesOneCallAfterTheLastOfThem) {
    fs::path file = folder.write("a.txt", "");
    auto watcher = watch(file, FileWatcher::Timing{});
    // The event loop does not run between these writes, so their events wait in the kernel and are
    // read together.
    for (int i = 0; i < 10; ++i) append(file, "line\n");
    ASSERT_TRUE(waitForCalls(1));
    settle(600ms);
    EXPECT_EQ(calls, 1);

    // Writes closer together than the delay keep postponing the one call.
    watcher.reset();
    calls = 0;
    auto spaced = watch(file, FileWatcher::Timing{.changeDelay = 250ms});
    // The writes spread over more than the 250 ms delay: the last comes at about 320 ms. A timer
    // that was not restarted by each write would fire among them and give a second call.
    for (int i = 0; i < 5; ++i) {
        append(file, "again\n");
        settle(80ms);
    }
    ASSERT_TRUE(waitForCalls(1));
    settle(400ms);
    EXPECT_EQ(calls, 1);
}

TEST_F(FileWatcherTest, AnAbsentFileIsWaitedForAndWatchedOnceItAppears) {
    fs::path file = folder / "later.txt";
    auto watcher = watch(file);
    EXPECT_FALSE(watcher->isWatching());
    // Long enough for two polls at 150 ms; a poll that finds nothing makes no call.
    settle(400ms);
    EXPECT_EQ(calls, 0);

    folder.write("later.txt", "here\n");
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_TRUE(watcher->isWatching());
    settle(300ms);
    EXPECT_EQ(calls, 1);

    // A third check of the new watch: a later write arrives as an event, not through polling.
    append(file, "and more\n");
    EXPECT_TRUE(waitForCalls(2));
}

TEST_F(FileWatcherTest, ASafeSaveIsFollowedToTheNewFileAndItsTemporaryFolderIsIgnored) {
    fs::path file = folder.write("saved.txt", "one\n");
    auto watcher = watch(file);
    SafeFileWriter::write("two\n", file);
    // One call for the replacement, one when the new file is watched again.
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_TRUE(watcher->isWatching());
    settle(300ms);
    EXPECT_EQ(calls, 2);

    // Seen only if the watch has moved to the file that now has this path.
    append(file, "three\n");
    EXPECT_TRUE(waitForCalls(3));

    // Work in a folder beside the file touches only the folder.
    settle(200ms);
    // Reset after the pause, so that no late call of the append above is counted here.
    calls = 0;
    fs::create_directory(folder / ".saving");
    folder.write(".saving/saved.txt", "scratch");
    fs::remove_all(folder / ".saving");
    settle(400ms);
    EXPECT_EQ(calls, 0);
}

TEST_F(FileWatcherTest, AReplacedFileWithAnotherLinkIsNoLongerWatched) {
    fs::path file = folder.write("linked.txt", "one\n");
    // The second link keeps the old file alive through the rename, so no deletion is reported and
    // the watcher has to notice the change by comparing device and inode.
    fs::create_hard_link(file, folder / "link.txt");
    auto watcher = watch(file);
    fs::rename(folder.write("new.txt", "two\n"), file);
    ASSERT_TRUE(waitForCalls(2));
    settle(300ms);
    // The old file lives on under its other name; its changes are not this path's.
    int before = calls;
    append(folder / "link.txt", "old file\n");
    settle(300ms);
    EXPECT_EQ(calls, before);
    append(file, "new file\n");
    EXPECT_TRUE(waitForCalls(before + 1));
}

TEST_F(FileWatcherTest, ADeletedFileIsPolledForUntilItComesBack) {
    fs::path file = folder.write("gone.txt", "x\n");
    auto watcher = watch(file);
    fs::remove(file);
    ASSERT_TRUE(waitForCalls(1));
    // Covers several polls of the missing path, none of which may add a call.
    settle(500ms);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(watcher->isWatching());

    folder.write("gone.txt", "back\n");
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_TRUE(watcher->isWatching());
}

TEST_F(FileWatcherTest, StoppingEndsPendingCallsAndPolling) {
    fs::path file = folder.write("s.txt", "x\n");
    auto watcher = watch(file);
    append(file, "y\n");
    // Lets the event be read and the 100 ms timer start, but ends before it fires, so the call is
    // pending when the watcher stops.
    settle(20ms);
    watcher->stop();
    watcher->stop();
    settle(300ms);
    EXPECT_EQ(calls, 0);

    auto waiting = watch(folder / "absent.txt");
    waiting->stop();
    folder.write("absent.txt", "now\n");
    // Longer than one poll and the delay after it, 250 ms together, so polling that had survived
    // the stop would show.
    settle(400ms);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(waiting->isWatching());
}

TEST_F(FileWatcherTest, ReleasingTheWatcherDropsACallInFlight) {
    fs::path file = folder.write("r.txt", "x\n");
    auto watcher = watch(file);
    append(file, "y\n");
    settle(20ms);
    watcher.reset();
    settle(300ms);
    EXPECT_EQ(calls, 0);
}

TEST_F(FileWatcherTest, TwoWatchersOfOneFileAreIndependent) {
    fs::path file = folder.write("both.txt", "x\n");
    int otherCalls = 0;
    auto first = watch(file);
    // Both watchers share one inotify descriptor, so releasing the first must leave the kernel's
    // watch in place for the second.
    FileWatcher second(
        file, [&] { ++otherCalls; }, kQuick);
    first.reset();
    append(file, "y\n");
    EXPECT_TRUE(testing::processEventsUntil([&] { return otherCalls == 1; }, 5s));
    EXPECT_TRUE(second.isWatching());
}

}  // namespace
}  // namespace brindleaf
