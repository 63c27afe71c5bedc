#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "core/text/text_range.h"

// Finds every occurrence of a plain search string in a text, as UTF-16 ranges.
namespace brindleaf::TextSearch {

struct Options {
    bool caseSensitive = false;  // false: case is ignored
    bool wholeWords = false;     // a match counts only when no word character touches it
    bool operator==(const Options&) const = default;
};

// The most matches the find bar asks for.
inline constexpr std::size_t maximumMatches = 10'000;

// The matches of `needle` in `text`, in increasing order and never overlapping, at most `limit`
// of them. Ignoring case compares code point by code point after simple case folding, so a match
// covers exactly the units of the text it was found at. Polls for cancellation before the first
// step, whenever the match count is a multiple of 256, and at least every 64 K positions scanned
// (throws `CancellationError`).
std::vector<TextRange> ranges(std::u16string_view needle, std::u16string_view text, const Options& options,
                              std::size_t limit);

}  // namespace brindleaf::TextSearch

template <>
struct std::hash<brindleaf::TextSearch::Options> {
    std::size_t operator()(const brindleaf::TextSearch::Options& options) const noexcept {
        return (options.caseSensitive ? 1u : 0u) | (options.wholeWords ? 2u : 0u);
    }
};
