/*
 * Runs jobs on Qt's global thread pool, each under a stop token and a priority that code inside
 * the job can read. A job takes the current generation's token when it is queued, not when it
 * starts, so a later stopAllBackgroundWork reaches it in either state.
 */
#include "app/base/run_in_background.h"

#include <mutex>

#include <QThreadPool>

namespace brindleaf {

namespace {
thread_local std::optional<TaskPriority> runningPriority;

int queuePriority(TaskPriority priority) noexcept {
    switch (priority) {
        // QThreadPool starts queued jobs with larger numbers first; a job already running is not
        // interrupted.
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

namespace {

// One source per generation of jobs: stopping all work stops the jobs that hold the current one
// and hands later jobs a fresh one.
std::mutex generationLock;
std::stop_source& generation() {
    static std::stop_source source;
    return source;
}

std::stop_token currentGeneration() {
    std::lock_guard lock(generationLock);
    return generation().get_token();
}

}  // namespace

void stopAllBackgroundWork() noexcept {
    std::stop_source stopped;
    {
        std::lock_guard lock(generationLock);
        // Swapped under the lock, so a job queued at the same moment gets either the stopped
        // generation or the fresh one.
        stopped = std::exchange(generation(), std::stop_source());
    }
    stopped.request_stop();
}

bool finishBackgroundWork(std::chrono::milliseconds grace) {
    stopAllBackgroundWork();
    return QThreadPool::globalInstance()->waitForDone(static_cast<int>(grace.count()));
}

namespace detail {

void startBackgroundJob(TaskPriority priority, std::stop_token token, std::function<void(bool)> job) {
    QThreadPool::globalInstance()->start(
        [priority, token = std::move(token), all = currentGeneration(), job = std::move(job)] {
            // Only a stop of all work counts here; a caller's own stop still lets the job start,
            // with its token already stopped.
            const bool abandoned = all.stop_requested();
            std::stop_source stop;
            const auto forward = [&stop] { stop.request_stop(); };
            std::stop_callback byCaller(token, forward);
            std::stop_callback byAll(all, forward);
            CancellationScope scope(stop.get_token());
            std::optional<TaskPriority> previous = std::exchange(runningPriority, priority);
            job(abandoned);
            runningPriority = previous;
        },
        queuePriority(priority));
}

}  // namespace detail

}  // namespace brindleaf
