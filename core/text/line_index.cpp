/*
 * Builds the list of line starts in one forward pass over the LFs, then answers offset and line
 * queries from that list without the text. The view isn't kept, so the index may outlive it.
 */
#include "core/text/line_index.h"

#include <limits>
#include <stdexcept>

#include "core/text/unit_search.h"

namespace brindleaf {

LineIndex::LineIndex(std::u16string_view text) : length(text.size()) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("The text is too long to index its lines.");
    // The text is scanned where it lies; a UTF-16 view needs no copy.
    for (std::size_t at = unitSearch::find(text, 0, u'\n'); at != std::u16string_view::npos;
         at = unitSearch::find(text, at + 1, u'\n')) {
        // An LF's offset plus one is at most the text's size, so the limit checked above keeps
        // this cast lossless.
        starts.push_back(static_cast<std::uint32_t>(at + 1));
    }
}

std::size_t LineIndex::line(std::ptrdiff_t offset) const noexcept {
    if (starts.size() < 2 || offset <= 0) return 0;
    const auto x = static_cast<std::size_t>(offset);
    std::size_t lo = 0;
    std::size_t hi = starts.size() - 1;
    while (lo < hi) {
        // Rounding up guarantees progress: with lo 0 and hi 1, rounding down would pick 0 and `lo
        // = mid` would loop forever.
        std::size_t mid = (lo + hi + 1) / 2;
        if (x < starts[mid]) {
            hi = mid - 1;
        } else {
            lo = mid;
        }
    }
    return lo;
}

std::optional<std::size_t> LineIndex::start(std::ptrdiff_t line) const noexcept {
    if (line < 0 || static_cast<std::size_t>(line) >= starts.size()) return std::nullopt;
    return starts[static_cast<std::size_t>(line)];
}

std::size_t LineIndex::lineCount() const noexcept {
    // Empty text still has the entry 0, which would otherwise count as a line.
    if (length == 0) return 0;
    return endsWithNewline() ? starts.size() - 1 : starts.size();
}

bool LineIndex::endsWithNewline() const noexcept {
    return length > 0 && !starts.empty() && starts.back() == length;
}

}  // namespace brindleaf
