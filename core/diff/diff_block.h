#pragma once

#include <cstddef>
#include <functional>

#include "core/base/pane_side.h"
#include "core/diff/index_range.h"

namespace brindleaf {

enum class DiffBlockKind { equal, inserted, deleted, changed };

// One block of a line comparison: its kind and its line ranges on both sides. In a block list the
// ranges of each side tile that side from line 0 to its line count.
struct DiffBlock {
    DiffBlockKind kind = DiffBlockKind::equal;
    IndexRange left;
    IndexRange right;

    const IndexRange& lines(PaneSide side) const noexcept { return side == PaneSide::left ? left : right; }
    bool operator==(const DiffBlock&) const = default;
};

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::DiffBlock> {
    std::size_t operator()(const brindleaf::DiffBlock& block) const noexcept {
        std::size_t seed = static_cast<std::size_t>(block.kind);
        brindleaf::hashCombine(seed, std::hash<brindleaf::IndexRange>{}(block.left));
        brindleaf::hashCombine(seed, std::hash<brindleaf::IndexRange>{}(block.right));
        return seed;
    }
};
