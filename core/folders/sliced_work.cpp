#include "core/folders/sliced_work.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/base/cancellation.h"
#include "core/base/error.h"

namespace brindleaf::SlicedWork {

namespace {

// The pool's width as the task pool counts it (the processors this process may run on), known
// without starting the pool: a comparison whose work is all sliced never loads it.
int poolWidth() {
    static const int width = [] {
        cpu_set_t processors;
        if (::sched_getaffinity(0, sizeof processors, &processors) == 0) return std::max(1, CPU_COUNT(&processors));
        return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    }();
    return width;
}

// Helper threads running sliced work right now, over every caller: jobs that run at once (the
// folders of a level, nested levels) together start no more than the pool is wide.
std::atomic<int> helpersRunning{0};

int borrowHelpers(int wanted) {
    const int limit = std::max(0, poolWidth() - 1);
    int running = helpersRunning.load(std::memory_order_relaxed);
    for (;;) {
        int granted = std::min(wanted, limit - running);
        if (granted <= 0) return 0;
        if (helpersRunning.compare_exchange_weak(running, running + granted, std::memory_order_relaxed)) return granted;
    }
}

}  // namespace

void run(std::size_t count, std::size_t slice, std::size_t perThread,
         const std::function<void(std::size_t begin, std::size_t end)>& work, Descriptors descriptors) {
    if (count == 0) return;
    std::size_t threads =
        std::min<std::size_t>((count + perThread - 1) / perThread, static_cast<std::size_t>(poolWidth()));
    if (count <= slice || threads <= 1) {
        work(0, count);
        return;
    }
    // Threads of their own rather than the pool's: a pool's workers spin for more work after a short
    // job ends, and file-system calls keep them waiting in the kernel anyway.
    const int helpers = borrowHelpers(static_cast<int>(threads) - 1);
    const std::stop_token token = currentStopToken();
    std::atomic<std::size_t> next{0};
    std::mutex errorLock;
    std::exception_ptr firstError;
    auto drain = [&] {
        CancellationScope scope(token);
        for (;;) {
            const std::size_t begin = next.fetch_add(slice, std::memory_order_relaxed);
            if (begin >= count) return;
            try {
                if (token.stop_requested()) throw CancellationError();
                work(begin, std::min(count, begin + slice));
            } catch (...) {
                std::lock_guard lock(errorLock);
                if (!firstError) firstError = std::current_exception();
            }
        }
    };
    {
        std::vector<std::jthread> started;
        started.reserve(static_cast<std::size_t>(helpers));
        try {
            for (int i = 0; i < helpers; ++i) {
                started.emplace_back([&] {
                    // A failure leaves the helper on the shared table, which is only slower.
                    if (descriptors == Descriptors::ownTable) ::unshare(CLONE_FILES);
                    drain();
                });
            }
        } catch (const std::system_error&) {
            // Fewer threads than hoped for: the others do the work.
        }
        drain();
    }
    helpersRunning.fetch_sub(helpers, std::memory_order_relaxed);
    if (firstError) std::rethrow_exception(firstError);
}

}  // namespace brindleaf::SlicedWork
