#pragma once

#include <optional>
#include <string_view>
#include <utility>

namespace brindleaf {

// Where a caret steps in a line of text, found from the text around it rather than from an
// analysis of the whole line, so that a step in a line of millions of characters costs what it
// costs in a short one. `line` is one line's text (no line feed) with the pane's stand-ins already
// in place or not: U+2028, U+0085, VT, FF, U+2029, CR, U+FDD0 and U+FDD1 are classed as their
// stand-ins are (see PlaceholderCharacters). The answers are those a Qt text cursor gives on the
// same line, for left-to-right text.
namespace TextBoundaries {

// The next or previous grapheme cluster boundary from `position` (0 ≤ position ≤ line.size()), as
// QTextCursor::NextCharacter and PreviousCharacter move; nothing at the line's edge.
std::optional<int> nextCharacter(std::u16string_view line, int position);
std::optional<int> previousCharacter(std::u16string_view line, int position);

// A step by words as QTextCursor::NextWord and PreviousWord take it: forward, separators or a
// word, then the white space after it; backward, the white space before, then separators or a
// word. Nothing at the line's edge.
std::optional<int> nextWord(std::u16string_view line, int position);
std::optional<int> previousWord(std::u16string_view line, int position);

// The units a double click at `position` selects, as QTextCursor::select(WordUnderCursor) does:
// [from, to), empty where it selects nothing.
std::pair<int, int> wordAt(std::u16string_view line, int position);

}  // namespace TextBoundaries

}  // namespace brindleaf
