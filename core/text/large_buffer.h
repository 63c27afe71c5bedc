#pragma once

#include <cstddef>

namespace brindleaf {

// Asks the system to back a large, not yet touched buffer with huge pages, so that filling it
// costs a few hundred page faults instead of tens of thousands. A hint only: nothing changes for
// small buffers or where the system declines.
void adviseLargeBuffer(void* data, std::size_t bytes) noexcept;

}  // namespace brindleaf
