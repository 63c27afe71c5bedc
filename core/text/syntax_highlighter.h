#pragma once

#include <cstddef>
#include <string_view>

#include "core/text/syntax_language.h"
#include "core/text/syntax_tokens.h"

// A single-pass scanner over UTF-16 units that colours comments, strings, numbers, keywords,
// types, attributes, keys and markup by the rules of a `SyntaxLanguage`. Not a parser: whatever
// it does not recognise stays uncoloured.
namespace brindleaf::SyntaxHighlighter {

// Longer texts are not highlighted at all.
inline constexpr std::size_t maximumLength = 16'000'000;

// The longest line the editor colours: a longer one is shown plain, so that a single line of
// millions of characters costs no more than its own text. Minified scripts and styles stay well
// within it.
inline constexpr std::size_t maximumLineLength = 1'000'000;

// The tokens of `text` (LF line ends). Polls for cancellation every 16,384 scan steps and then
// throws `CancellationError` without a result. Returns no tokens for a text above `maximumLength`,
// and none inside a line longer than `longestLine` units (LF not counted): the scan steps over such
// a line, and a comment or string that runs through it keeps its colour before and after it.
SyntaxTokens tokens(std::u16string_view text, const SyntaxLanguage& language, std::size_t longestLine = maximumLength);

}  // namespace brindleaf::SyntaxHighlighter
