#pragma once

#include <cstddef>
#include <functional>

namespace brindleaf::SlicedWork {

// Runs `work(begin, end)` over [0, count) in slices of `slice` items. Work of one slice runs on the
// calling thread; more runs on it and on helper threads started for the job, one thread per
// `perThread` items up to the pool's width (counting every job running at once), which end with
// it, so that nothing spins once it is done. Cancellation follows the calling thread's stop token;
// the first failure of a slice is rethrown once every slice has ended.
//
// With `Descriptors::ownTable`, each helper thread keeps its descriptors in a table of its own, so
// that threads opening and closing many files do not wait for each other on one table's lock. The
// work must then close every descriptor it opens before its slice ends (others are lost with the
// helper), though it may use those opened before the run.
enum class Descriptors { shared, ownTable };

void run(std::size_t count, std::size_t slice, std::size_t perThread,
         const std::function<void(std::size_t begin, std::size_t end)>& work,
         Descriptors descriptors = Descriptors::shared);

}  // namespace brindleaf::SlicedWork
