#pragma once

#include <optional>
#include <string>
#include <string_view>

class QMimeData;

namespace brindleaf {

// Characters that would break a line inside a row (U+2028, U+0085, VT, FF) or that Qt's text
// layouts take for structure (U+2029, CR, U+FDD0, U+FDD1) are shown as a visible single-width
// stand-in. The text keeps the original character: only its layout draws the stand-in (see
// PaneTextLayout), so every row keeps one line height, offsets stay the same, and what is read,
// saved and copied is the original text exactly.
namespace PlaceholderCharacters {

// Whether `character` is shown through a stand-in; inline, as every laid-out character passes here.
inline bool isReplaced(char16_t character) noexcept {
    if (character >= 0x20 && character < 0x85) return false;
    return character == 0x0B || character == 0x0C || character == 0x0D || character == 0x85 || character == 0x2028 ||
           character == 0x2029 || character == 0xFDD0 || character == 0xFDD1;
}

// The stand-in shown for `character`, or nothing when it is shown as itself.
std::optional<char16_t> placeholder(char16_t character) noexcept;
bool needsPlaceholder(std::u16string_view text) noexcept;

// The plain text a paste or drop of `source` inserts: its line breaks of any convention as line
// feeds, as a loaded file's are; nothing when it holds no text.
std::optional<std::u16string> pastedText(const QMimeData& source);

}  // namespace PlaceholderCharacters

}  // namespace brindleaf
