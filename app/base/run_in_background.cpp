#include "app/base/run_in_background.h"

#include <QThreadPool>

namespace brindleaf {

namespace {
thread_local std::optional<TaskPriority> runningPriority;

int queuePriority(TaskPriority priority) noexcept {
    switch (priority) {
        case TaskPriority::userInitiated: return 2;
        case TaskPriority::utility: return 1;
        case TaskPriority::background: return 0;
    }
    return 0;
}
}  // namespace

std::optional<TaskPriority> currentTaskPriority() noexcept {
    return runningPriority;
}

namespace detail {

void startBackgroundJob(TaskPriority priority, std::stop_token token, std::function<void()> job) {
    QThreadPool::globalInstance()->start(
        [priority, token = std::move(token), job = std::move(job)] {
            CancellationScope scope(token);
            std::optional<TaskPriority> previous = std::exchange(runningPriority, priority);
            job();
            runningPriority = previous;
        },
        queuePriority(priority));
}

}  // namespace detail

}  // namespace brindleaf
