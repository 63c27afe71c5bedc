#pragma once

#include <cstddef>

namespace brindleaf {

// A half-open range lower ..< upper of UTF-16 offsets into a text.
struct TextRange {
    std::size_t lower = 0;
    std::size_t upper = 0;

    std::size_t length() const noexcept { return upper - lower; }
    bool operator==(const TextRange&) const = default;
};

}  // namespace brindleaf
