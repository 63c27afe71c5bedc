#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>

#include "app/base/run_in_background.h"
#include "core/base/cancellation.h"
#include "core/base/error.h"

namespace brindleaf {

// What one request's background work gave its receiver. Dropped: the receiver is gone, the work was
// cancelled or a newer request replaced it; the caller then touches nothing. Otherwise it holds the
// work's value, or nothing when the work failed (the failure was shown, and is kept for a caller
// that reports it itself).
template <class Result>
class RequestOutcome {
public:
    static RequestOutcome dropped() { return RequestOutcome(true, std::nullopt); }
    static RequestOutcome failed(std::exception_ptr failure) {
        RequestOutcome outcome(false, std::nullopt);
        outcome.m_failure = std::move(failure);
        return outcome;
    }
    static RequestOutcome value(Result result) { return RequestOutcome(false, std::move(result)); }

    bool isDropped() const noexcept { return m_dropped; }
    bool hasValue() const noexcept { return m_value.has_value(); }
    explicit operator bool() const noexcept { return hasValue(); }
    Result& operator*() { return *m_value; }
    const Result& operator*() const { return *m_value; }
    Result* operator->() { return &*m_value; }
    const Result* operator->() const { return &*m_value; }
    // The value, none when dropped or failed.
    std::optional<Result>& value() noexcept { return m_value; }
    // What the work threw, when it failed while current.
    const std::exception_ptr& failure() const noexcept { return m_failure; }

private:
    RequestOutcome(bool dropped, std::optional<Result> value) : m_dropped(dropped), m_value(std::move(value)) {}

    bool m_dropped;
    std::optional<Result> m_value;
    std::exception_ptr m_failure;
};

template <>
class RequestOutcome<void> {
public:
    static RequestOutcome dropped() { return RequestOutcome(true, false); }
    static RequestOutcome failed(std::exception_ptr failure) {
        RequestOutcome outcome(false, false);
        outcome.m_failure = std::move(failure);
        return outcome;
    }
    static RequestOutcome value() { return RequestOutcome(false, true); }

    bool isDropped() const noexcept { return m_dropped; }
    bool hasValue() const noexcept { return m_succeeded; }
    explicit operator bool() const noexcept { return m_succeeded; }
    const std::exception_ptr& failure() const noexcept { return m_failure; }

private:
    RequestOutcome(bool dropped, bool succeeded) : m_dropped(dropped), m_succeeded(succeeded) {}

    bool m_dropped;
    bool m_succeeded;
    std::exception_ptr m_failure;
};

// One kind of request a session (main thread) makes again and again: a load, a refresh, a search.
// Each request replaces the one before: the older one's work is asked to stop (its token, seen by
// `checkCancellation()`), and whatever it gives back later is dropped, its failure never shown.
// A result applies only while its request is the newest and the receiver is alive.
//
//     auto outcome = co_await m_refresh.run<std::exception>(TaskPriority::userInitiated, work, show);
//     if (outcome.isDropped()) co_return;  // the session may be gone: touch nothing
//
// A request of several steps takes its ticket with `begin()`, runs each step under it and checks
// `isCurrent` between steps that wait for something else, and may stop it with its `stopper`.
class LatestRequest {
public:
    struct Ticket {
        std::uint64_t generation = 0;
        std::stop_token token;
        // Stops this request's work alone, for a reason of the caller's own (quitting), also once
        // the request's owner is gone. The request stays current: what the work gives still applies.
        std::stop_source stopper;
    };

    explicit LatestRequest(QObject* receiver) : m_receiver(receiver) {}
    LatestRequest(const LatestRequest&) = delete;
    LatestRequest& operator=(const LatestRequest&) = delete;

    // A new request: the one before is stopped and will be dropped.
    Ticket begin() {
        ++m_state->generation;
        m_state->stop.request_stop();
        m_state->stop = std::stop_source();
        return Ticket{m_state->generation, m_state->stop.get_token(), m_state->stop};
    }

    // Stops the newest request and drops its result, without a new one.
    void cancel() {
        ++m_state->generation;
        m_state->stop.request_stop();
        m_state->stop = std::stop_source();
    }

    bool isCurrent(const Ticket& ticket) const noexcept { return ticket.generation == m_state->generation; }
    // The newest request's number, for results kept to say which request made them.
    std::uint64_t generation() const noexcept { return m_state->generation; }

    // Runs `work` in the background as a new request. A `Failure` the work throws goes to
    // `showFailure` only while the request is current; other exceptions pass through unchanged.
    // `work` must capture only values.
    template <class Failure = Error, class Work, class Result = std::invoke_result_t<Work&>>
    QCoro::Task<RequestOutcome<Result>> run(TaskPriority priority, Work work,
                                            std::type_identity_t<std::function<void(const Failure&)>> showFailure) {
        return run<Failure>(begin(), priority, std::move(work), std::move(showFailure));
    }

    // The same as a step of the request `ticket`.
    template <class Failure = Error, class Work, class Result = std::invoke_result_t<Work&>>
    QCoro::Task<RequestOutcome<Result>> run(const Ticket& ticket, TaskPriority priority, Work work,
                                            std::type_identity_t<std::function<void(const Failure&)>> showFailure) {
        // Not a coroutine itself: the frame below outlives this object when the receiver goes.
        return runStep<Failure, Work, Result>(m_receiver, m_state, ticket, priority, std::move(work),
                                              std::move(showFailure));
    }

private:
    struct State {
        std::uint64_t generation = 0;
        std::stop_source stop;
    };

    template <class Failure, class Work, class Result>
    static QCoro::Task<RequestOutcome<Result>> runStep(QPointer<QObject> receiver, std::shared_ptr<State> state,
                                                       Ticket ticket, TaskPriority priority, Work work,
                                                       std::function<void(const Failure&)> showFailure) {
        using Outcome = RequestOutcome<Result>;
        std::optional<Outcome> outcome;
        std::exception_ptr failure;
        try {
            auto task = runInBackground(priority, ticket.token, std::move(work));
            if constexpr (std::is_void_v<Result>) {
                co_await std::move(task);
                outcome = Outcome::value();
            } else {
                Result result = co_await std::move(task);
                outcome = Outcome::value(std::move(result));
            }
        } catch (const CancellationError&) {
            co_return Outcome::dropped();  // a newer request, or quitting: never shown
        } catch (const Failure&) {
            failure = std::current_exception();
        }
        if (!receiver || state->generation != ticket.generation) co_return Outcome::dropped();
        if (!failure) co_return std::move(*outcome);
        // Rethrown to reach the failure as its own type, outside the handler that caught it.
        try {
            std::rethrow_exception(failure);
        } catch (const Failure& error) {
            if (showFailure) showFailure(error);
        }
        co_return Outcome::failed(std::move(failure));
    }

    QPointer<QObject> m_receiver;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace brindleaf
