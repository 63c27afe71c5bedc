/*
 * Checks runInBackground end to end on the real thread pool: values, errors and cancellation
 * coming back to the caller, priorities, and stopping all work. A task starts as soon as it is
 * created, so a test can act on running work before handing the task to awaitResult, which pumps
 * events until the coroutine has ended. Much of the work captures locals by reference, so the
 * tests wait for it to end before they return.
 */
#include "app/base/run_in_background.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <QThreadPool>

#include "app/shell/test_application.h"
#include "core/base/error.h"

namespace brindleaf {
namespace {

// Returns nothing when the task throws; the exception goes to `failure` if given and is otherwise
// swallowed. The coroutine writes through references to locals, which stay valid because the
// function waits for it to finish.
template <class T>
std::optional<T> awaitResult(QCoro::Task<T> task, std::exception_ptr* failure = nullptr) {
    std::optional<T> result;
    bool done = false;
    // State comes in as parameters, which are kept in the coroutine frame; captures would live in
    // the closure, which is destroyed after this statement.
    auto wrapper = [](QCoro::Task<T> inner, std::optional<T>& out, bool& finished,
                      std::exception_ptr* error) -> QCoro::Task<> {
        try {
            T value = co_await inner;
            out = std::move(value);
        } catch (...) {
            if (error) *error = std::current_exception();
        }
        finished = true;
    }(std::move(task), result, done, failure);
    EXPECT_TRUE(testing::processEventsUntil([&] { return done; }));
    return result;
}

TEST(RunInBackgroundTest, TheValueComesBackOnTheCallersThread) {
    testing::application();
    const std::thread::id main = std::this_thread::get_id();
    std::thread::id worker;
    std::thread::id resumedOn;
    auto caller = [&]() -> QCoro::Task<int> {
        int value = co_await runInBackground(TaskPriority::userInitiated, [&worker] {
            worker = std::this_thread::get_id();
            return 42;
        });
        resumedOn = std::this_thread::get_id();
        co_return value;
    };
    EXPECT_EQ(awaitResult(caller()), 42);
    EXPECT_NE(worker, main);
    EXPECT_EQ(resumedOn, main);
}

TEST(RunInBackgroundTest, TheWorksErrorReachesTheCallerUnchanged) {
    testing::application();
    std::exception_ptr failure;
    auto result =
        awaitResult(runInBackground(TaskPriority::userInitiated,
                                    []() -> int { throw Error("Could not read “a.txt”.", "Check the file."); }),
                    &failure);
    EXPECT_FALSE(result);
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const Error& error) {
        EXPECT_EQ(error.description(), "Could not read “a.txt”.");
        EXPECT_EQ(error.recoverySuggestion(), "Check the file.");
    }
}

TEST(RunInBackgroundTest, ACancelledCallerStillWaitsForTheWork) {
    testing::application();
    std::stop_source caller;
    std::atomic<bool> started = false, sawCancel = false, ended = false;
    auto task = runInBackground(TaskPriority::userInitiated, caller.get_token(), [&] {
        started = true;
        while (!isCancelled()) std::this_thread::yield();
        sawCancel = true;
        // Keeps the work busy after it saw the stop; if the caller resumed at once on
        // cancellation, `ended` would still be false below.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ended = true;
        return 7;  // work that does not throw: its value still comes back
    });
    ASSERT_TRUE(testing::processEventsUntil([&] { return started.load(); }));
    caller.request_stop();
    std::optional<int> result = awaitResult(std::move(task));
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(ended);
    EXPECT_EQ(result, 7);
}

TEST(RunInBackgroundTest, AnAlreadyCancelledCallerCancelsTheWorkFromTheStart) {
    testing::application();
    std::stop_source caller;
    caller.request_stop();
    std::exception_ptr failure;
    std::atomic<bool> ran = false;
    auto result = awaitResult(runInBackground(TaskPriority::utility, caller.get_token(),
                                              [&] {
                                                  // Reached although the caller was stopped first:
                                                  // that stop only marks the work's token, and a job
                                                  // is skipped only when all work was stopped. The
                                                  // check on the next line then throws.
                                                  ran = true;
                                                  checkCancellation();
                                                  return 1;
                                              }),
                              &failure);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(result);
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), CancellationError);
}

TEST(RunInBackgroundTest, TheWorkRunsAtTheGivenPriority) {
    testing::application();
    for (TaskPriority priority : {TaskPriority::userInitiated, TaskPriority::utility, TaskPriority::background}) {
        // The work itself returns an optional, so the outer one says whether the task gave a
        // result and the inner one holds the priority.
        auto seen = awaitResult(runInBackground(priority, [] { return currentTaskPriority(); }));
        ASSERT_TRUE(seen);
        EXPECT_EQ(*seen, priority);
    }
    EXPECT_EQ(currentTaskPriority(), std::nullopt);
}

// With 4 pool threads, for example, 4 jobs loop until stopped and a fifth stays in the queue. The
// running ones see their token and return 1 normally, while the queued one is told it was
// abandoned and throws CancellationError without calling its work.
TEST(RunInBackgroundTest, StoppingAllWorkStopsRunningAndQueuedJobsButNotLaterOnes) {
    testing::application();
    // A job on every thread of the pool, and one more that waits for a thread.
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    std::atomic<int> running = 0;
    std::vector<QCoro::Task<int>> busy;
    for (int i = 0; i < threads; ++i) {
        busy.push_back(runInBackground(TaskPriority::utility, [&running] {
            ++running;
            while (!isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 1;
        }));
    }
    // Every thread must be taken before the extra job is added, or it could start at once.
    ASSERT_TRUE(testing::processEventsUntil([&] { return running.load() == threads; }));
    std::atomic<bool> queuedRan = false;
    auto queued = runInBackground(TaskPriority::utility, [&queuedRan] {
        queuedRan = true;
        return 2;
    });

    stopAllBackgroundWork();
    for (auto& task : busy) EXPECT_EQ(awaitResult(std::move(task)), 1);
    std::exception_ptr failure;
    EXPECT_EQ(awaitResult(std::move(queued), &failure), std::nullopt);
    EXPECT_FALSE(queuedRan);
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), CancellationError);

    // Work started afterwards is not stopped.
    EXPECT_EQ(awaitResult(runInBackground(TaskPriority::utility, [] { return isCancelled() ? 0 : 3; })), 3);
}

TEST(RunInBackgroundTest, FinishingWaitsOnlySoLongForWorkThatIgnoresItsToken) {
    testing::application();
    std::atomic<bool> started = false, checkingStarted = false, release = false;
    auto stubborn = runInBackground(TaskPriority::utility, [&] {
        started = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 4;
    });
    auto checking = runInBackground(TaskPriority::utility, [&] {
        checkingStarted = true;
        while (!isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 5;
    });
    // Both running: a job still queued when the work is stopped never runs at all.
    ASSERT_TRUE(testing::processEventsUntil([&] { return started.load() && checkingStarted.load(); }));
    // The checking job ends soon after the stop, but the stubborn one still holds its thread when
    // the 100 ms are over.
    EXPECT_FALSE(finishBackgroundWork(std::chrono::milliseconds(100)));
    release = true;
    // Returns as soon as the pool is idle; 30 seconds is only the upper limit.
    EXPECT_TRUE(finishBackgroundWork(std::chrono::seconds(30)));
    // Waiting for the pool handles no main-thread events, so the results arrive only when
    // awaitResult pumps them.
    EXPECT_EQ(awaitResult(std::move(stubborn)), 4);
    EXPECT_EQ(awaitResult(std::move(checking)), 5);
}

}  // namespace
}  // namespace brindleaf
