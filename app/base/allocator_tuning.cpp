#include "app/base/allocator_tuning.h"

#include <malloc.h>

namespace brindleaf {

namespace {

// The C library's own starting threshold; setting it keeps it from moving.
constexpr int kMappedBlockThreshold = 128 * 1024;

}  // namespace

void AllocatorTuning::returnLargeBlocksPromptly() noexcept {
    ::mallopt(M_MMAP_THRESHOLD, kMappedBlockThreshold);
}

}  // namespace brindleaf
