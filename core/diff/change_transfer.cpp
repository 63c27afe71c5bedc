/*
 * Moves one diff block between two texts by rebuilding the receiving text line by line, and
 * reduces a whole-text change to one small edit. The two parts share no state: the first yields a
 * complete new text, and the second can compare it with the old one to find the span that differs.
 */
#include "core/diff/change_transfer.h"

#include <algorithm>
#include <vector>

#include "core/text/text_lines.h"

namespace brindleaf {

namespace ChangeTransfer {

std::optional<std::u16string> apply(const DiffBlock& block, TransferDirection direction, std::u16string_view left,
                                    std::u16string_view right) {
    const TextLines::Slices leftLines = TextLines::split(left);
    const TextLines::Slices rightLines = TextLines::split(right);
    const bool fromLeft = direction == TransferDirection::leftToRight;
    const TextLines::Slices& source = fromLeft ? leftLines : rightLines;
    const TextLines::Slices& target = fromLeft ? rightLines : leftLines;
    const IndexRange sourceRange = fromLeft ? block.left : block.right;
    const IndexRange targetRange = fromLeft ? block.right : block.left;
    const auto sourceCount = static_cast<std::int64_t>(source.lines.size());
    const auto targetCount = static_cast<std::int64_t>(target.lines.size());
    // Rejects ranges outside either text or running backwards, since the iterator arithmetic below
    // would be undefined for them. Empty ranges pass, giving a pure insertion or deletion.
    if (sourceRange.lowerBound < 0 || sourceRange.upperBound > sourceCount || sourceRange.count() < 0 ||
        targetRange.lowerBound < 0 || targetRange.upperBound > targetCount || targetRange.count() < 0) {
        return std::nullopt;
    }
    std::vector<std::u16string_view> lines;
    lines.reserve(static_cast<std::size_t>(targetCount - targetRange.count() + sourceRange.count()));
    lines.insert(lines.end(), target.lines.begin(), target.lines.begin() + targetRange.lowerBound);
    lines.insert(lines.end(), source.lines.begin() + sourceRange.lowerBound,
                 source.lines.begin() + sourceRange.upperBound);
    lines.insert(lines.end(), target.lines.begin() + targetRange.upperBound, target.lines.end());
    // The final newline follows the source only when both ranges reach the end of their texts;
    // otherwise the target keeps its own.
    const bool atEnds = sourceRange.upperBound == sourceCount && targetRange.upperBound == targetCount;
    return TextLines::join(lines, atEnds ? source.endsWithNewline : target.endsWithNewline);
}

}  // namespace ChangeTransfer

TextReplacement TextReplacement::minimal(std::u16string_view from, std::u16string_view to) {
    const std::size_t n = std::min(from.size(), to.size());
    std::size_t p = 0;
    while (p < n && from[p] == to[p]) ++p;
    // Capping at n - p keeps the suffix from overlapping the prefix: "aa" to "aaa" gives p = 2, s
    // = 0, so "a" is inserted at 2.
    std::size_t s = 0;
    while (s < n - p && from[from.size() - 1 - s] == to[to.size() - 1 - s]) ++s;
    // A prefix ending in a high surrogate gives it back, so the whole pair is replaced even if
    // only its low half differs.
    if (p > 0 && from[p - 1] >= 0xD800 && from[p - 1] <= 0xDBFF) --p;
    if (s > 0 && from[from.size() - s] >= 0xDC00 && from[from.size() - s] <= 0xDFFF) --s;
    return TextReplacement{static_cast<std::int64_t>(p), static_cast<std::int64_t>(from.size() - s - p),
                           std::u16string(to.substr(p, to.size() - s - p))};
}

}  // namespace brindleaf
