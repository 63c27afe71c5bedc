#include "core/text/text_lines.h"

#include "core/text/unit_search.h"

namespace brindleaf {

TextLines::Slices TextLines::split(std::u16string_view text) {
    Slices result;
    if (text.empty()) return result;
    // Counting first costs one fast pass and saves the repeated growth of a vector that can hold
    // tens of millions of lines.
    std::size_t breaks = 0;
    for (std::size_t at = unitSearch::find(text, 0, u'\n'); at != std::u16string_view::npos;
         at = unitSearch::find(text, at + 1, u'\n'))
        ++breaks;
    result.lines.reserve(breaks + 1);
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = unitSearch::find(text, start, u'\n');
        if (lf == std::u16string_view::npos) break;
        result.lines.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    if (start == text.size()) {
        result.endsWithNewline = true;
    } else {
        result.lines.push_back(text.substr(start));
    }
    return result;
}

TextLines::TextLines(std::u16string_view text) {
    Slices slices = split(text);
    lines.reserve(slices.lines.size());
    for (std::u16string_view line : slices.lines) lines.emplace_back(line);
    endsWithNewline = slices.endsWithNewline;
}

}  // namespace brindleaf
