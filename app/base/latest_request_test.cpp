/*
 * Checks which outcomes a LatestRequest delivers and which it drops, by letting real background
 * work meet newer requests, cancels and destroyed owners. Requests are usually started through
 * record, which fills a Seen on the main thread, while finished pumps events until that coroutine
 * has ended. Work that must still be running when the test acts blocks on a shared future: the
 * test waits for its started flag, makes the change, and only then fulfils the promise. Those
 * flags are atomic because the work runs on a pool thread.
 */
#include "app/base/latest_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/shell/test_application.h"

namespace brindleaf {
namespace {

// A request's outcome once its coroutine ended, as a test reads it.
struct Seen {
    // Set last by record, so once it is true the other fields are final. A plain bool is enough,
    // since the coroutine resumes on the same thread that reads it.
    bool done = false;
    bool dropped = false;
    std::optional<int> value;
    std::string failure;  // what the outcome kept of a failure
};

// Starts `task` at once (as a session does) and records its outcome when it ends.
QCoro::Task<> record(QCoro::Task<RequestOutcome<int>> task, Seen& seen) {
    // An exception that the request lets through leaves here before done is set, so finished would
    // not see this coroutine end; a test of such an exception needs a coroutine of its own.
    RequestOutcome<int> outcome = co_await std::move(task);
    seen.dropped = outcome.isDropped();
    seen.value = outcome.value();
    if (outcome.failure()) {
        try {
            std::rethrow_exception(outcome.failure());
        } catch (const Error& error) {
            seen.failure = error.description();
        } catch (const std::exception& error) {
            seen.failure = error.what();
        }
    }
    seen.done = true;
}

// Pumps the event loop, since a completed job resumes its coroutine by a queued call that runs
// only when the main thread handles events. The Seen must stay alive until this returns true, as
// record writes through a reference to it.
bool finished(const Seen& seen) {
    return testing::processEventsUntil([&] { return seen.done; });
}

// Work that waits until the test lets it go, then stops when asked to (telling `stopped`), else
// gives `value` or fails.
auto heldWork(std::shared_future<void> release, std::shared_ptr<std::atomic<bool>> started,
              std::shared_ptr<std::atomic<bool>> stopped, int value, bool fails) {
    return [release, started, stopped, value, fails]() -> int {
        started->store(true);
        release.wait();
        try {
            // Checked only after the release, so a stop requested while the work was held is seen
            // here. It also wins over `fails`: stopped work throws CancellationError, not Error.
            checkCancellation();
        } catch (const CancellationError&) {
            stopped->store(true);
            throw;
        }
        if (fails) throw Error("Could not read “a.txt”.");
        return value;
    };
}

TEST(LatestRequestTest, TheNewestRequestAppliesItsValueOrShowsItsFailure) {
    testing::application();
    struct Case {
        const char* name;
        bool fails;
        std::optional<int> value;
        std::string shown;
    };
    const Case cases[] = {
        {"value", false, 42, ""},
        {"failure", true, std::nullopt, "Could not read “a.txt”."},
    };
    for (const Case& test : cases) {
        QObject receiver;
        LatestRequest request(&receiver);
        std::string shown;
        Seen seen;
        auto work = [fails = test.fails]() -> int {
            if (fails) throw Error("Could not read “a.txt”.");
            return 42;
        };
        (void)record(
            request.run(TaskPriority::userInitiated, work, [&](const Error& error) { shown = error.description(); }),
            seen);
        ASSERT_TRUE(finished(seen)) << test.name;
        EXPECT_FALSE(seen.dropped) << test.name;
        EXPECT_EQ(seen.value, test.value) << test.name;
        EXPECT_EQ(shown, test.shown) << test.name;
        EXPECT_EQ(seen.failure, test.shown) << test.name;
    }
}

// The three requests take generations 1, 2 and 3. The first is stopped as soon as the second
// begins and ends through CancellationError. The second ignores its token and runs to its end, so
// only the comparison of its ticket's 2 with the current 3 drops it.
TEST(LatestRequestTest, ANewerRequestStopsAndDropsTheOlderOneAndItsFailure) {
    testing::application();
    for (const bool olderFails : {false, true}) {
        QObject receiver;
        LatestRequest request(&receiver);
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        auto started = std::make_shared<std::atomic<bool>>(false);
        auto stopped = std::make_shared<std::atomic<bool>>(false);
        // Work that never looks at its token runs to its end: its value and failure are dropped too.
        auto stubborn = [released, started, olderFails]() -> int {
            started->store(true);
            released.wait();
            if (olderFails) throw Error("late");
            return 1;
        };
        std::string shown;
        // Appends rather than assigns, so a message from any of the three requests would still be
        // visible at the final check.
        auto show = [&](const Error& error) { shown += error.description(); };
        Seen older, stubbornSeen, newer;
        (void)record(
            request.run(TaskPriority::userInitiated, heldWork(released, started, stopped, 1, olderFails), show), older);
        (void)record(request.run(TaskPriority::userInitiated, stubborn, show), stubbornSeen);
        ASSERT_TRUE(testing::processEventsUntil([&] { return started->load(); }));
        (void)record(request.run(
                         TaskPriority::userInitiated, [] { return 3; }, show),
                     newer);
        ASSERT_TRUE(finished(newer));
        EXPECT_EQ(newer.value, 3);
        // Released only after the newest has finished, which shows that it does not wait for the
        // work it replaced.
        release.set_value();
        ASSERT_TRUE(finished(older));
        ASSERT_TRUE(finished(stubbornSeen));
        EXPECT_TRUE(stopped->load());
        EXPECT_TRUE(older.dropped);
        EXPECT_TRUE(stubbornSeen.dropped);
        EXPECT_EQ(older.value, std::nullopt);
        EXPECT_EQ(stubbornSeen.value, std::nullopt);
        EXPECT_EQ(older.failure + stubbornSeen.failure, "");
        EXPECT_EQ(shown, "") << olderFails;
    }
}

// The work throws after the release in all three cases. With the receiver gone, its QPointer is
// null; after cancel() the generation is 2 while the ticket holds 1; and a CancellationError
// thrown by the work itself is dropped although the request is still current.
TEST(LatestRequestTest, AGoneReceiverOrACancelledRequestGetsNothingAndShowsNothing) {
    testing::application();
    enum class Ending { receiverGone, cancelled, workCancelled };
    for (const Ending ending : {Ending::receiverGone, Ending::cancelled, Ending::workCancelled}) {
        auto receiver = std::make_unique<QObject>();
        auto request = std::make_unique<LatestRequest>(receiver.get());
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        auto started = std::make_shared<std::atomic<bool>>(false);
        int shown = 0;
        Seen seen;
        auto work = [released, started, ending]() -> int {
            started->store(true);
            released.wait();
            if (ending == Ending::workCancelled) throw CancellationError();
            throw Error("failed");
        };
        (void)record(request->run(TaskPriority::userInitiated, work, [&](const Error&) { ++shown; }), seen);
        ASSERT_TRUE(testing::processEventsUntil([&] { return started->load(); }));
        if (ending == Ending::receiverGone) {
            // The session owns its requests: both go while the work runs.
            request.reset();
            receiver.reset();
        } else if (ending == Ending::cancelled) {
            request->cancel();
        }
        release.set_value();
        // The coroutine still completes after the LatestRequest is deleted, because its frame
        // holds its own reference to the shared state.
        ASSERT_TRUE(finished(seen));
        EXPECT_TRUE(seen.dropped);
        EXPECT_EQ(shown, 0);
    }
}

TEST(LatestRequestTest, StepsOfOneRequestShareItsTicket) {
    testing::application();
    QObject receiver;
    LatestRequest request(&receiver);
    const LatestRequest::Ticket ticket = request.begin();
    Seen first;
    (void)record(request.run(ticket, TaskPriority::userInitiated, [] { return 1; }, {}), first);
    ASSERT_TRUE(finished(first));
    EXPECT_EQ(first.value, 1);
    EXPECT_TRUE(request.isCurrent(ticket));

    // Moves the generation from 1 to 2 and stops the first ticket's source; the new ticket itself
    // is not needed.
    request.begin();
    EXPECT_FALSE(request.isCurrent(ticket));
    EXPECT_TRUE(ticket.token.stop_requested());
    Seen second;
    (void)record(request.run(ticket, TaskPriority::userInitiated, [] { return 2; }, {}), second);
    // A stale ticket does not keep the work from running: it returns 2, and the result is
    // discarded because the ticket's generation 1 no longer matches the current 2.
    ASSERT_TRUE(finished(second));
    EXPECT_TRUE(second.dropped);
}

TEST(LatestRequestTest, ATicketsStopperStopsItsWorkAloneAlsoOnceTheRequestIsGone) {
    testing::application();
    for (const bool requestGone : {false, true}) {
        SCOPED_TRACE(requestGone ? "request gone" : "request kept");
        QObject receiver;
        auto request = std::make_unique<LatestRequest>(&receiver);
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        auto started = std::make_shared<std::atomic<bool>>(false);
        auto stopped = std::make_shared<std::atomic<bool>>(false);
        const LatestRequest::Ticket ticket = request->begin();
        Seen seen;
        (void)record(
            request->run(ticket, TaskPriority::userInitiated, heldWork(released, started, stopped, 1, false), {}),
            seen);
        ASSERT_TRUE(testing::processEventsUntil([&] { return started->load(); }));
        if (requestGone) request.reset();
        // The ticket is const, so a copy is stopped; copies of a stop_source share one stop state,
        // so this reaches the running work.
        LatestRequest::Ticket copy = ticket;
        copy.stopper.request_stop();
        release.set_value();
        ASSERT_TRUE(finished(seen));
        EXPECT_TRUE(stopped->load());
        EXPECT_TRUE(seen.dropped);
        if (requestGone) continue;
        // Stopped, not replaced: the request is still the newest, and the next one runs unstopped.
        EXPECT_TRUE(request->isCurrent(ticket));
        Seen next;
        (void)record(request->run(TaskPriority::userInitiated, [] { return 2; }, {}), next);
        // This run began with a fresh stop source, so the earlier stop does not carry over.
        ASSERT_TRUE(finished(next));
        EXPECT_EQ(next.value, 2);
    }
}

TEST(LatestRequestTest, OnlyTheGivenKindOfFailureIsShown) {
    testing::application();
    QObject receiver;
    LatestRequest request(&receiver);
    auto work = []() -> int { throw std::runtime_error("out of room"); };
    std::string shown;
    bool escaped = false;
    bool done = false;
    // A lambda coroutine without captures: the closure dies at the end of this statement, while
    // parameters are kept in the coroutine frame, so what the body needs is passed in.
    [](QCoro::Task<RequestOutcome<int>> task, bool& escaped, bool& done) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (const std::runtime_error&) {
            escaped = true;
        }
        done = true;
    }(request.run(TaskPriority::userInitiated, work, [&](const Error& error) { shown = error.description(); }), escaped,
                                                                         done);
    ASSERT_TRUE(testing::processEventsUntil([&] { return done; }));
    EXPECT_TRUE(escaped);
    EXPECT_EQ(shown, "");

    // With std::exception as the failure type, the same runtime_error is caught, shown and kept in
    // the outcome. Nothing escapes, so record can be used here.
    Seen seen;
    (void)record(request.run<std::exception>(TaskPriority::userInitiated, work,
                                             [&](const std::exception& e) { shown = e.what(); }),
                 seen);
    ASSERT_TRUE(finished(seen));
    EXPECT_FALSE(seen.dropped);
    EXPECT_EQ(shown, "out of room");
    EXPECT_EQ(seen.failure, "out of room");
}

}  // namespace
}  // namespace brindleaf
