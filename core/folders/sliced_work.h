#pragma once

#include <cstddef>
#include <functional>

namespace brindleaf::SlicedWork {

// Runs `work(begin, end)` over [0, count) in slices of `slice` items. Work of one slice runs on the
// calling thread; more runs in an arena of the shared pool as wide as the work needs, one thread
// per `perThread` items up to the pool's width, so that a short job wakes few workers and leaves
// few to spin when it ends. Cancellation follows the calling thread's stop token; the first
// failure of a slice is rethrown once every slice has ended.
void run(std::size_t count, std::size_t slice, std::size_t perThread,
         const std::function<void(std::size_t begin, std::size_t end)>& work);

}  // namespace brindleaf::SlicedWork
