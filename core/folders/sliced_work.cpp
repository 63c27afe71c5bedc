#include "core/folders/sliced_work.h"

#include <tbb/task_arena.h>

#include <algorithm>

#include "core/base/task_group.h"

namespace brindleaf::SlicedWork {

void run(std::size_t count, std::size_t slice, std::size_t perThread,
         const std::function<void(std::size_t begin, std::size_t end)>& work) {
    if (count == 0) return;
    std::size_t threads =
        std::min<std::size_t>((count + perThread - 1) / perThread, static_cast<std::size_t>(TaskGroup::concurrency()));
    if (count <= slice || threads <= 1) {
        work(0, count);
        return;
    }
    // The groups made inside the arena use its threads only.
    tbb::task_arena arena(static_cast<int>(threads));
    arena.execute([&] {
        TaskGroup group;
        for (std::size_t begin = 0; begin < count; begin += slice) {
            group.run([&work, begin, end = std::min(count, begin + slice)] { work(begin, end); });
        }
        group.wait();
    });
}

}  // namespace brindleaf::SlicedWork
