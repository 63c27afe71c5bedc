#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/base/pane_side.h"
#include "core/diff/diff_options.h"
#include "core/diff/index_range.h"
#include "core/diff/line_diff_result.h"

namespace brindleaf {

// The changed stretches inside one changed block, in UTF-16 units of each side's block text (its
// lines joined by one LF each): ascending, never empty, never overlapping or touching.
struct InlineChanges {
    std::vector<IndexRange> left;
    std::vector<IndexRange> right;

    const std::vector<IndexRange>& ranges(PaneSide side) const noexcept {
        return side == PaneSide::left ? left : right;
    }
    bool operator==(const InlineChanges&) const = default;
};

// Word-level changes: tokens (words, whitespace runs, line breaks, single symbols) compared with the
// Myers engine and widened so that small islands of agreement do not split a change. Of the options
// only `whitespace` and `ignoreCase` act here.
namespace InlineDiffer {

inline constexpr std::int64_t maximumBlockLength = 32'000;
inline constexpr std::int64_t workLimit = 4'000'000;

struct Token {
    enum class Kind { word, whitespace, newline, symbol };
    Kind kind = Kind::word;
    std::u16string_view text;  // a view into the tokenised line ("\n" for a line break)
    IndexRange range;
    bool operator==(const Token&) const = default;
};

struct TokenList {
    std::vector<Token> tokens;
    std::int64_t length = 0;  // UTF-16 units of the whole block text
};

struct Run {
    bool isEqual = false;
    std::optional<IndexRange> left;  // absent when the run covers no token on that side
    std::optional<IndexRange> right;
    bool operator==(const Run&) const = default;
};

// One entry per difference of `diff`, in order: nothing for blocks that are not `changed`, that lie
// beyond the given lines, that are too long or whose comparison ran out of work. Throws CancellationError.
std::vector<std::optional<InlineChanges>> changes(const LineDiffResult& diff,
                                                  std::span<const std::u16string_view> leftLines,
                                                  std::span<const std::u16string_view> rightLines,
                                                  const DiffOptions& options);

std::optional<InlineChanges> changes(std::span<const std::u16string_view> left,
                                     std::span<const std::u16string_view> right, const DiffOptions& options);

TokenList tokens(std::span<const std::u16string_view> lines);
std::vector<Run> semanticCleanup(std::vector<Run> runs);

}  // namespace InlineDiffer

}  // namespace brindleaf
