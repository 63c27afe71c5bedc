/*
 * Runs currentResult on a real event loop and checks what reaches the caller: a value, a shown
 * failure, nothing, or an exception that passes through. The finish helper turns the asynchronous
 * task into a blocking call by pumping events until a wrapping coroutine reports that it ended.
 * Each test sets up the test application first, because the loop needs it.
 */
#include "app/base/current_result.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/shell/test_application.h"

namespace brindleaf {
namespace {

// Runs `task` to its end on the event loop; an exception it lets through lands in `escaped`.
template <class T>
std::optional<T> finish(QCoro::Task<std::optional<T>> task, std::exception_ptr* escaped = nullptr) {
    std::optional<T> result;
    bool done = false;
    // The state is passed as parameters because a coroutine copies those into its frame, while
    // captures would stay in the lambda object. The references point at locals of finish, which
    // have to outlive the coroutine. The returned task is dropped at once: a QCoro task starts
    // when called and goes on without its handle.
    auto wrapper = [](QCoro::Task<std::optional<T>> inner, std::optional<T>& out, bool& finished,
                      std::exception_ptr* error) -> QCoro::Task<> {
        try {
            out = co_await inner;
        } catch (...) {
            if (error) *error = std::current_exception();
        }
        // Reached after a value and after an exception alike, so the wait below ends in both
        // cases.
        finished = true;
    }(std::move(task), result, done, escaped);
    EXPECT_TRUE(testing::processEventsUntil([&] { return done; }));
    return result;
}

TEST(CurrentResultTest, AValueOrAFailureOnlyWhileCurrent) {
    testing::application();
    struct Case {
        const char* name;
        bool fails;
        bool current;
        std::optional<int> value;
        std::string shown;
    };
    // The stale rows differ from the current ones only in isCurrent. For "stale failure" the work
    // throws, but currentResult returns before showFailure, so shown stays empty.
    const Case cases[] = {
        {"current value", false, true, 42, ""},
        {"current failure", true, true, std::nullopt, "Could not read “a.txt”."},
        {"stale value", false, false, std::nullopt, ""},
        {"stale failure", true, false, std::nullopt, ""},
    };
    for (const Case& test : cases) {
        QObject owner;
        std::string shown;
        auto work = [fails = test.fails]() -> int {
            if (fails) throw Error("Could not read “a.txt”.");
            return 42;
        };
        std::optional<int> value = finish(currentResult(
            &owner, TaskPriority::userInitiated, work, [&] { return test.current; },
            [&](const Error& error) { shown = error.description(); }));
        EXPECT_EQ(value, test.value) << test.name;
        EXPECT_EQ(shown, test.shown) << test.name;
    }
}

TEST(CurrentResultTest, CancelledWorkAndAGoneOwnerAskNothing) {
    testing::application();
    // Both callbacks raise this one counter, so a final zero proves that neither ran in either
    // half.
    int asked = 0;
    std::stop_source stop;
    // Stopped before the work is handed over, so the task ends as cancelled without consulting
    // isCurrent.
    stop.request_stop();
    QObject owner;
    EXPECT_FALSE(finish(currentResult(
        &owner, TaskPriority::userInitiated, stop.get_token(),
        []() -> int {
            checkCancellation();
            return 1;
        },
        [&] { return ++asked, true; }, [&](const Error&) { ++asked; })));

    auto gone = std::make_unique<QObject>();
    auto task = currentResult(
        gone.get(), TaskPriority::userInitiated, []() -> int { throw Error("late"); }, [&] { return ++asked, true; },
        [&](const Error&) { ++asked; });
    // The owner must be alive when currentResult is called, since a QPointer is made from it
    // there. It is destroyed before finish pumps events, so the late failure finds a null pointer
    // and is dropped.
    gone.reset();
    EXPECT_FALSE(finish(std::move(task)));
    EXPECT_EQ(asked, 0);
}

TEST(CurrentResultTest, OnlyTheGivenKindOfFailureIsShown) {
    testing::application();
    QObject owner;
    auto work = []() -> int { throw std::runtime_error("out of room"); };
    std::string shown;
    std::exception_ptr escaped;
    EXPECT_FALSE(finish(currentResult(
                            &owner, TaskPriority::userInitiated, work, [] { return true; },
                            [&](const Error& error) { shown = error.description(); }),
                        &escaped));
    EXPECT_TRUE(escaped);
    EXPECT_EQ(shown, "");

    // With std::exception as the Failure type, the same work's error is caught through its base
    // class. Rethrowing keeps the original object, so what() still gives the text.
    EXPECT_FALSE(finish(currentResult<std::exception>(
        &owner, TaskPriority::userInitiated, work, [] { return true; },
        [&](const std::exception& error) { shown = error.what(); })));
    EXPECT_EQ(shown, "out of room");
}

}  // namespace
}  // namespace brindleaf
