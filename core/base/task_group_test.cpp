/*
 * Exercises nesting, cancellation and error passing of task groups with real threads, and the
 * scope that installs a stop token. Atomic counters record what the children did, and flags or
 * counters hold back a cancellation until the children are known to be running. The counters are
 * read after the wait, when the children have finished.
 */
#include "core/base/task_group.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/base/cancellation.h"
#include "core/base/error.h"

namespace brindleaf {
namespace {

// Each level starts `width` children and waits for them; deeper than the pool is wide.
int nested(int depth, int width) {
    // A leaf counts 1 and each level adds up its children, so the result is width to the power of
    // depth: width 4 and depth 6 give 4096.
    if (depth == 0) return 1;
    std::atomic<int> total{0};
    // Declared after total, so that if something throws, the group's destructor waits for the
    // children before the counter they write to goes away.
    TaskGroup group;
    for (int i = 0; i < width; ++i) group.run([&] { total += nested(depth - 1, width); });
    group.wait();
    return total;
}

TEST(TaskGroup, NestedGroupsDeeperThanThePoolDoNotDeadlock) {
    // Width 1 makes a chain with more waiting levels than threads, which finishes only because a
    // waiting thread runs pending tasks.
    int depth = TaskGroup::concurrency() + 4;
    EXPECT_EQ(nested(depth, 1), 1);
    EXPECT_EQ(nested(6, 4), 4096);
}

TEST(TaskGroup, ChildrenSeeTheGroupsCancellation) {
    TaskGroup group;
    std::atomic<int> sawCancellation{0};
    std::atomic<bool> started{false};
    group.run([&] {
        started = true;
        while (!isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Counted before the check, which throws and ends the child.
        ++sawCancellation;
        checkCancellation();
    });
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    group.cancel();
    EXPECT_THROW(group.wait(), CancellationError);
    EXPECT_EQ(sawCancellation, 1);
}

TEST(TaskGroup, CancellationOfTheCallerReachesGrandchildren) {
    std::stop_source outer;
    std::atomic<int> stopped{0};
    std::atomic<int> running{0};
    std::thread canceller([&] {
        while (running < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        outer.request_stop();
    });
    {
        CancellationScope scope(outer.get_token());
        TaskGroup group;
        for (int i = 0; i < 3; ++i) {
            group.run([&] {
                TaskGroup inner;
                inner.run([&] {
                    ++running;
                    while (!isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    ++stopped;
                });
                inner.wait();
            });
        }
        // Does not throw although the group was stopped: the grandchildren return normally when
        // they see the stop, so no failure is recorded.
        group.wait();
    }
    canceller.join();
    EXPECT_EQ(stopped, 3);
}

TEST(TaskGroup, WaitRethrowsTheFirstFailureAndOthersStillRun) {
    TaskGroup group;
    std::atomic<int> finished{0};
    group.run([] { throw Error("broken"); });
    for (int i = 0; i < 8; ++i) group.run([&] { ++finished; });
    try {
        group.wait();
        FAIL() << "expected the child's error";
    } catch (const Error& error) {
        EXPECT_EQ(error.description(), "broken");
    }
    // One child's failure does not cancel its siblings, so the other eight still finish before the
    // error is rethrown.
    EXPECT_EQ(finished, 8);
}

TEST(Cancellation, ScopeInstallsAndRestoresTheToken) {
    EXPECT_FALSE(isCancelled());
    std::stop_source source;
    // The token is already stopped when it is installed, so the scope's effect shows at once,
    // without a second thread.
    source.request_stop();
    {
        CancellationScope scope(source.get_token());
        EXPECT_TRUE(isCancelled());
        EXPECT_THROW(checkCancellation(), CancellationError);
    }
    EXPECT_FALSE(isCancelled());
    EXPECT_NO_THROW(checkCancellation());
}

}  // namespace
}  // namespace brindleaf
