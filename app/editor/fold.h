#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/diff/index_range.h"

namespace brindleaf {

// A folded run of unchanged rows: its first row shows the fold marker, the others are hidden.
struct Fold {
    // What identifies a fold across comparisons: the first line of the run on each side.
    struct Key {
        std::int64_t left = 0;
        std::int64_t right = 0;
        bool operator==(const Key&) const = default;
    };

    IndexRange rows;
    IndexRange leftLines;   // 0..<0 when the run has no left line
    IndexRange rightLines;  // 0..<0 when the run has no right line

    Key key() const noexcept { return Key{.left = leftLines.lowerBound, .right = rightLines.lowerBound}; }
    bool operator==(const Fold&) const = default;
};

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::Fold::Key> {
    std::size_t operator()(const brindleaf::Fold::Key& key) const noexcept {
        std::size_t seed = std::hash<std::int64_t>{}(key.left);
        brindleaf::hashCombine(seed, std::hash<std::int64_t>{}(key.right));
        return seed;
    }
};
