/*
 * Trims a large buffer to its whole pages and advises the kernel to use huge pages for them.
 */
#include "core/text/large_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace brindleaf {

void adviseLargeBuffer(void* data, std::size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE)
    constexpr std::size_t kWorthIt = 8u << 20;
    if (bytes < kWorthIt || data == nullptr) return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // madvise needs a page-aligned start, so the start rounds up: with 4096-byte pages, 5000
    // becomes 8192.
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t last = (begin + bytes) & ~(page - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace brindleaf
