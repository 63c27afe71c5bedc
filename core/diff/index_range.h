/*
 * Gives the diff code one value type for stretches of lines, tokens or text, with a hash over both
 * bounds so that a range can key an unordered container.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/base/hash_combine.h"

namespace brindleaf {

// A half-open range of indices (lines, tokens, UTF-16 offsets): lowerBound ..< upperBound.
struct IndexRange {
    std::int64_t lowerBound = 0;
    std::int64_t upperBound = 0;

    // Negative when the bounds are reversed: nothing here checks their order, so whoever builds a
    // range has to keep it.
    constexpr std::int64_t count() const noexcept { return upperBound - lowerBound; }
    constexpr bool isEmpty() const noexcept { return upperBound == lowerBound; }
    constexpr bool contains(std::int64_t index) const noexcept { return index >= lowerBound && index < upperBound; }
    bool operator==(const IndexRange&) const = default;
};

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::IndexRange> {
    std::size_t operator()(const brindleaf::IndexRange& r) const noexcept {
        std::size_t seed = std::hash<std::int64_t>{}(r.lowerBound);
        brindleaf::hashCombine(seed, std::hash<std::int64_t>{}(r.upperBound));
        return seed;
    }
};
