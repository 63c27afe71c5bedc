#pragma once

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>

#include <qcoro/qcorotask.h>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include "core/base/cancellation.h"
#include "core/base/error.h"

namespace brindleaf {

// How urgent background work is: what the user waits for, or colouring that can come later.
enum class TaskPriority { userInitiated, utility, background };

// The priority of the background work running on this thread; absent outside such work.
std::optional<TaskPriority> currentTaskPriority() noexcept;

// Asks every background job started so far, running or still queued, to stop: the application is
// quitting. A queued one never starts its work (its caller gets a CancellationError); jobs started
// later run as usual.
void stopAllBackgroundWork() noexcept;

// Stops all background work and waits up to `grace` for the shared pool to be idle. False when
// some work is still running then: work that never looks at its stop token.
bool finishBackgroundWork(std::chrono::milliseconds grace);

namespace detail {

// Runs `job` on the shared pool at the given priority with a token installed that stops with
// `token` and with stopAllBackgroundWork(). `job` is told when all work was stopped before it
// started.
void startBackgroundJob(TaskPriority priority, std::stop_token token, std::function<void(bool abandoned)> job);

template <class Result>
struct BackgroundState {
    std::stop_source jobStop;
    std::optional<std::stop_callback<std::function<void()>>> forwardCancel;
    std::variant<std::monostate, Result, std::exception_ptr> outcome;
};

template <>
struct BackgroundState<void> {
    std::stop_source jobStop;
    std::optional<std::stop_callback<std::function<void()>>> forwardCancel;
    std::variant<std::monostate, std::monostate, std::exception_ptr> outcome;
};

// Suspends the caller until the job has returned, then resumes it on the caller's thread.
template <class Result, class Work>
class BackgroundAwaiter {
public:
    BackgroundAwaiter(TaskPriority priority, std::stop_token callerToken, Work work)
        : m_priority(priority), m_callerToken(std::move(callerToken)), m_work(std::move(work)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle) {
        auto state = m_state;
        // Cancelling the caller only asks the work to stop; the caller still waits for it. When
        // the caller is already cancelled, the callback runs at once.
        std::weak_ptr<BackgroundState<Result>> weak = state;
        state->forwardCancel.emplace(m_callerToken, [weak] {
            if (auto alive = weak.lock()) alive->jobStop.request_stop();
        });
        // A context object on the caller's thread carries the resumption back to it.
        QPointer<QObject> target(new QObject());
        startBackgroundJob(m_priority, state->jobStop.get_token(),
                           [state, work = std::move(m_work), target, handle](bool abandoned) mutable {
                               try {
                                   if (abandoned) throw CancellationError();
                                   if constexpr (std::is_void_v<Result>) {
                                       work();
                                       state->outcome.template emplace<1>();
                                   } else {
                                       state->outcome.template emplace<1>(work());
                                   }
                               } catch (...) {
                                   state->outcome.template emplace<2>(std::current_exception());
                               }
                               QMetaObject::invokeMethod(
                                   target.data(),
                                   [target, handle] {
                                       if (target) target->deleteLater();
                                       handle.resume();
                                   },
                                   Qt::QueuedConnection);
                           });
    }

    Result await_resume() {
        m_state->forwardCancel.reset();
        if (auto* failure = std::get_if<2>(&m_state->outcome)) std::rethrow_exception(*failure);
        if constexpr (!std::is_void_v<Result>) return std::move(std::get<1>(m_state->outcome));
    }

private:
    TaskPriority m_priority;
    std::stop_token m_callerToken;
    Work m_work;
    std::shared_ptr<BackgroundState<Result>> m_state = std::make_shared<BackgroundState<Result>>();
};

}  // namespace detail

// Runs blocking work (reading, comparing, parsing) on the shared thread pool and resumes the
// awaiting coroutine on its own thread with the work's value or its exception, unchanged.
// `cancellation` is the caller's: stopping it stops the work's token (seen by
// `checkCancellation()` inside), yet the caller always waits until the work has returned; work that
// never checks runs to its end and its value comes back. `work` must capture only values.
template <class Work, class Result = std::invoke_result_t<Work&>>
QCoro::Task<Result> runInBackground(TaskPriority priority, std::stop_token cancellation, Work work) {
    // A named awaiter: GCC 12 mishandles non-trivial temporaries in co_await expressions.
    detail::BackgroundAwaiter<Result, Work> awaiter(priority, std::move(cancellation), std::move(work));
    if constexpr (std::is_void_v<Result>) {
        co_await awaiter;
    } else {
        Result result = co_await awaiter;
        co_return result;
    }
}

template <class Work, class Result = std::invoke_result_t<Work&>>
QCoro::Task<Result> runInBackground(TaskPriority priority, Work work) {
    return runInBackground(priority, std::stop_token(), std::move(work));
}

}  // namespace brindleaf
