#pragma once

#include <cstdint>
#include <string>

namespace brindleaf {

// Sizes as the file manager shows them: decimal units (1 KB = 1,000 bytes), "bytes" below 1 KB,
// no decimals for KB, one for MB, two for GB and above, trailing zeros dropped.
// 0 → "Zero KB", 1 → "1 byte", 67,108,864 → "67.1 MB", 2,000,000,000 → "2 GB".
std::string formatByteCount(std::uint64_t bytes);

// The exact count with "," grouping, for sizes that must not round alike: 67,108,865 → "67,108,865 bytes".
std::string formatExactByteCount(std::uint64_t bytes);

}  // namespace brindleaf
