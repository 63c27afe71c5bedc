#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/base/pane_side.h"
#include "core/diff/diff_options.h"
#include "core/diff/index_range.h"
#include "core/diff/line_diff_result.h"

namespace brindleaf {

// Lines removed in one place and added in another, paired as a move.
struct MovedBlock {
    IndexRange left;
    IndexRange right;  // the same length as `left`
    const IndexRange& lines(PaneSide side) const noexcept { return side == PaneSide::left ? left : right; }
    bool operator==(const MovedBlock&) const = default;
};

namespace MovedLines {

inline constexpr std::int64_t minimumLines = 2;
inline constexpr std::int64_t minimumCharacters = 12;
// Keys shared by more right lines than this do not start a run, which bounds the work per left line.
inline constexpr std::size_t maximumCandidates = 64;

// Moved blocks in ascending order of their left ranges; neither their left nor their right ranges
// overlap. Lines compare by their keys under the options, as in the line comparison.
std::vector<MovedBlock> detect(const LineDiffResult& diff, std::span<const std::u16string_view> leftLines,
                               std::span<const std::u16string_view> rightLines, const DiffOptions& options);

}  // namespace MovedLines

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::MovedBlock> {
    std::size_t operator()(const brindleaf::MovedBlock& b) const noexcept {
        std::size_t seed = std::hash<brindleaf::IndexRange>{}(b.left);
        brindleaf::hashCombine(seed, std::hash<brindleaf::IndexRange>{}(b.right));
        return seed;
    }
};
