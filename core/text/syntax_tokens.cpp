/*
 * Stores coloured spans in parallel arrays and carries them across text edits without a new scan.
 * Tokens are appended in text order, which keeps the ends ascending, and the binary search that
 * finds where an edit begins to matter depends on that. Offsets are computed in 64 bits and
 * narrowed only after a range check.
 */
#include "core/text/syntax_tokens.h"

#include <algorithm>
#include <limits>

namespace brindleaf {

namespace {

// Edits come from callers; out-of-range values must not overflow, only drop tokens.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // Addition overflows only when both operands have the same sign, so the sign of b tells which
    // limit was passed.
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t saturatingSubtract(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t difference;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace

std::optional<SyntaxTokenKind> syntaxTokenKindFromRawValue(std::uint8_t raw) noexcept {
    // Works because raw values run from 0 without gaps; a new kind must also join the array or its
    // value is refused.
    if (raw >= kAllSyntaxTokenKinds.size()) return std::nullopt;
    return static_cast<SyntaxTokenKind>(raw);
}

std::optional<TextRange> SyntaxTokens::range(std::size_t index) const noexcept {
    if (index >= count() || index >= starts.size() || index >= ends.size()) return std::nullopt;
    return TextRange{static_cast<std::size_t>(starts[index]), static_cast<std::size_t>(ends[index])};
}

void SyntaxTokens::append(TextRange range, SyntaxTokenKind kind) {
    constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    // Checking the upper bound is enough, since lower is already known to be smaller. Order
    // against earlier tokens is not checked, so callers must keep it.
    if (range.lower >= range.upper || range.upper > kMax) return;
    starts.push_back(static_cast<std::int32_t>(range.lower));
    ends.push_back(static_cast<std::int32_t>(range.upper));
    kinds.push_back(kind);
}

std::size_t SyntaxTokens::firstIndex(std::int64_t endingAfter) const noexcept {
    // With ends 3, 8 and 12, offset 3 gives index 1: a token ending exactly at the offset is
    // passed over.
    auto it = std::upper_bound(ends.begin(), ends.end(), endingAfter,
                               [](std::int64_t offset, std::int32_t end) { return offset < end; });
    return static_cast<std::size_t>(it - ends.begin());
}

void SyntaxTokens::adjustForEdit(std::int64_t location, std::int64_t removedLength, std::int64_t insertedLength) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::int64_t delta = saturatingSubtract(insertedLength, removedLength);
    const std::int64_t editEnd = saturatingAdd(location, removedLength);
    const std::size_t size = std::min({starts.size(), ends.size(), kinds.size()});
    std::size_t kept = std::min(firstIndex(location), size);
    // Compacts in place; kept never passes i, so no unread token is overwritten. With tokens 0-3,
    // 5-8 and 10-12, replacing 1 unit at 6 with 4 keeps the first, drops the second and moves the
    // third to 13-15.
    for (std::size_t i = kept; i < size; ++i) {
        if (starts[i] < editEnd) continue;  // overlaps the edited range or straddles its start
        const std::int64_t start = saturatingAdd(starts[i], delta);
        const std::int64_t end = saturatingAdd(ends[i], delta);
        if (start < 0 || end > kMax) continue;
        starts[kept] = static_cast<std::int32_t>(start);
        ends[kept] = static_cast<std::int32_t>(end);
        kinds[kept] = kinds[i];
        ++kept;
    }
    starts.resize(kept);
    ends.resize(kept);
    kinds.resize(kept);
}

}  // namespace brindleaf
