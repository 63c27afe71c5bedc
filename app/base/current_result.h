#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>

#include "app/base/run_in_background.h"
#include "core/base/error.h"

namespace brindleaf {

// Runs `work` in the background for `owner` (main thread) and gives its value only while it is
// still wanted. Nothing comes back, and nothing is called, when the work was cancelled, when the
// owner is gone, or when `isCurrent` says a newer request superseded this one; otherwise a
// `Failure` the work threw goes to `showFailure` and nothing comes back. Other exceptions pass
// through unchanged.
template <class Failure = Error, class Work, class Result = std::invoke_result_t<Work&>>
QCoro::Task<std::optional<Result>> currentResult(
    QObject* owner, TaskPriority priority, std::stop_token cancellation, Work work, std::function<bool()> isCurrent,
    std::type_identity_t<std::function<void(const Failure&)>> showFailure) {
    QPointer<QObject> alive(owner);
    std::optional<Result> result;
    std::exception_ptr failure;
    try {
        auto task = runInBackground(priority, std::move(cancellation), std::move(work));
        result = co_await std::move(task);
    } catch (const CancellationError&) {
        co_return std::nullopt;  // superseded: the newer request reports
    } catch (const Failure&) {
        failure = std::current_exception();
    }
    if (!alive || !isCurrent()) co_return std::nullopt;
    if (failure) {
        // Rethrown to reach the failure as its own type, outside the handler that caught it.
        try {
            std::rethrow_exception(failure);
        } catch (const Failure& error) {
            showFailure(error);
        }
        co_return std::nullopt;
    }
    co_return result;
}

template <class Failure = Error, class Work, class Result = std::invoke_result_t<Work&>>
QCoro::Task<std::optional<Result>> currentResult(
    QObject* owner, TaskPriority priority, Work work, std::function<bool()> isCurrent,
    std::type_identity_t<std::function<void(const Failure&)>> showFailure) {
    return currentResult<Failure>(owner, priority, std::stop_token(), std::move(work), std::move(isCurrent),
                                  std::move(showFailure));
}

}  // namespace brindleaf
