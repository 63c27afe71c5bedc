#include "app/text/line_index_edit.h"

#include <algorithm>

namespace brindleaf {

bool applyEdit(LineIndex& index, std::size_t location, std::size_t removedLength, std::size_t insertedLength,
               const std::vector<std::size_t>& insertedStarts) {
    if (location > index.length || removedLength > index.length - location) return false;
    auto& starts = index.starts;
    // Starts after the edit's location up to and including the end of the removed range go.
    const auto first = std::upper_bound(starts.begin(), starts.end(), location);
    const auto last = std::upper_bound(first, starts.end(), location + removedLength);
    const auto tail = starts.erase(first, last);
    const std::ptrdiff_t delta =
        static_cast<std::ptrdiff_t>(insertedLength) - static_cast<std::ptrdiff_t>(removedLength);
    for (auto it = tail; it != starts.end(); ++it)
        *it = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(*it) + delta);
    starts.insert(tail, insertedStarts.begin(), insertedStarts.end());
    index.length = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(index.length) + delta);
    return true;
}

LineEdit lineEdit(const PaneText& text, const PaneText::Change& change) {
    // The lines the edit replaced, as the text was before it: whole lines when it started at a
    // line's start, ended at one and put whole lines in their place.
    const std::u16string_view inserted = text.slice(change.position, change.position + change.added);
    const bool startsLine = change.position == text.lineStart(change.firstLine);
    const bool endsAtLineStart =
        change.removedBreaks == 0 ? change.removed == 0 && startsLine : change.removedEndsWithBreak;
    const bool wholeLines = startsLine && endsAtLineStart && (inserted.empty() || inserted.back() == u'\n');
    return LineEdit{.after = wholeLines ? change.firstLine - 1 : change.firstLine,
                    .removed = change.removedBreaks,
                    .inserted = change.addedBreaks};
}

}  // namespace brindleaf
