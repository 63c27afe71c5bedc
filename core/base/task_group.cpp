/*
 * Runs child tasks on TBB and adds a stop token and error passing on top. A group links its stop
 * source to the token current at its construction, and each child runs with the group's token
 * installed, so a group made inside a child is linked in turn and a stop travels down the tree.
 * Failures are caught in the child, and the first is kept under a lock until the wait hands it to
 * the caller.
 */
#include "core/base/task_group.h"

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "core/base/cancellation.h"
#include "core/base/error.h"

namespace brindleaf {

struct TaskGroup::State {
    tbb::task_group group;
    std::stop_source source;
    // Declared after source so that it is destroyed first: its callback holds a pointer to source.
    std::optional<std::stop_callback<std::function<void()>>> parentLink;
    std::mutex errorLock;
    std::exception_ptr firstError;
    bool waited = false;
};

TaskGroup::TaskGroup() : m_state(std::make_unique<State>()) {
    std::stop_token parent = currentStopToken();
    if (parent.stop_possible()) {
        std::stop_source* source = &m_state->source;
        // If the parent has already been stopped, the callback runs at once and the group starts
        // out cancelled.
        m_state->parentLink.emplace(parent, std::function<void()>([source] { source->request_stop(); }));
    }
}

TaskGroup::~TaskGroup() {
    if (!m_state->waited) {
        m_state->source.request_stop();
        m_state->group.wait();
    }
}

void TaskGroup::run(std::function<void()> task) {
    // A new child makes an earlier wait out of date, so the destructor must wait again.
    m_state->waited = false;
    State* state = m_state.get();
    std::stop_token token = state->source.get_token();
    state->group.run([state, token, task = std::move(task)] {
        CancellationScope scope(token);
        // An exception that reached TBB would cancel the siblings still queued in the group.
        try {
            // A child that starts after the stop skips its work but still records a failure, so
            // wait() reports the cancellation.
            if (token.stop_requested()) throw CancellationError();
            task();
        } catch (...) {
            std::lock_guard lock(state->errorLock);
            if (!state->firstError) state->firstError = std::current_exception();
        }
    });
}

void TaskGroup::wait() {
    m_state->group.wait();
    m_state->waited = true;
    std::exception_ptr error;
    {
        std::lock_guard lock(m_state->errorLock);
        // Taking the error out leaves the slot empty, so a later round of run() and wait() does
        // not report it again.
        error = std::exchange(m_state->firstError, nullptr);
    }
    if (error) std::rethrow_exception(error);
}

void TaskGroup::cancel() noexcept {
    m_state->source.request_stop();
}

std::stop_token TaskGroup::token() const noexcept {
    return m_state->source.get_token();
}

int TaskGroup::concurrency() noexcept {
    return tbb::this_task_arena::max_concurrency();
}

}  // namespace brindleaf
