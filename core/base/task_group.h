#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

namespace brindleaf {

// A group of child tasks on the shared bounded pool. Children run with the group's stop token
// installed (see `checkCancellation()`), which is triggered by `cancel()` and by the stop token
// that was current when the group was made. `wait()` runs pending tasks while it waits, so groups
// may nest deeper than the pool is wide without deadlocking.
class TaskGroup {
public:
    TaskGroup();
    // Cancels and waits for children that are still running; their failures are dropped.
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    void run(std::function<void()> task);

    // Waits for every child; rethrows the first failure of a child (a `CancellationError` when the
    // group was cancelled and a child noticed it).
    void wait();

    // Asks every child to stop.
    void cancel() noexcept;

    std::stop_token token() const noexcept;

    // Number of threads of the shared pool.
    static int concurrency() noexcept;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace brindleaf
