#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Unicode helpers shared by every subsystem: conversions, canonical equivalence, orders,
// grapheme clusters, case mapping and character properties. All of it is locale-independent
// except `localizedStandardCompare`, which follows the file manager's order of the user's locale.
namespace brindleaf::unicode {

// --- Conversions. The lenient forms replace ill-formed input with U+FFFD.
std::u16string toUtf16(std::string_view utf8);
std::optional<std::u16string> toUtf16Strict(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);
std::optional<std::string> toUtf8Strict(std::u16string_view utf16);
std::u32string toUtf32(std::u16string_view utf16);
std::u32string toUtf32(std::string_view utf8);
std::u16string utf16FromUtf32(std::u32string_view utf32);
std::string utf8FromUtf32(std::u32string_view utf32);
std::string utf8FromCodePoint(char32_t codePoint);
bool isValidUtf8(std::string_view bytes) noexcept;

// The code point starting at `index` (a lone surrogate is returned as itself) and the index after it.
char32_t codePointAt(std::u16string_view text, std::size_t index) noexcept;
std::size_t nextIndex(std::u16string_view text, std::size_t index) noexcept;
// The index of the code point that ends just before `index`.
std::size_t previousIndex(std::u16string_view text, std::size_t index) noexcept;

// --- Canonical equivalence.
std::u16string nfc(std::u16string_view text);
std::string nfc(std::string_view utf8);
std::u16string nfd(std::u16string_view text);
bool isNfc(std::u16string_view text);
bool canonicallyEqual(std::u16string_view a, std::u16string_view b);
bool canonicallyEqual(std::string_view a, std::string_view b);

// --- Orders. Both return a negative number, zero or a positive number.
// Code-point ("scalar value") order; differs from UTF-16 code-unit order above U+FFFF.
int compareCodePointOrder(std::u16string_view a, std::u16string_view b) noexcept;
int compareCodePointOrder(std::string_view utf8a, std::string_view utf8b) noexcept;
// The file manager's order: collation of the current locale with numeric ordering ("Item 2" before
// "Item 10"), secondary strength (case ignored), ties broken by the bytes so the order is total.
int localizedStandardCompare(std::string_view utf8a, std::string_view utf8b);
int localizedStandardCompare(std::u16string_view a, std::u16string_view b);
// Bytes whose order (as unsigned bytes) is that of `localizedStandardCompare` before its tie-break:
// for sorting many texts, compute each key once and compare keys, then the texts' bytes.
std::string localizedStandardSortKey(std::string_view utf8);
// The positions of `texts` in the order of `localizedStandardCompare` (equal texts by position).
// Each text's key is made once and the sort compares bytes, so many names sort in a fraction of
// the time that collating them at every comparison takes.
std::vector<std::size_t> localizedStandardOrder(const std::vector<std::string_view>& texts);
// Loads the collation library and its data for the current locale (and makes the calling thread's
// collator and the weights that order ASCII texts): a thread can call it while another gathers the
// texts it will order first.
void prepareLocalizedStandardOrder();

// --- Grapheme clusters (user-perceived characters).
// Reusable breaker; making one is costly, so keep it for a whole document.
class GraphemeBreaker {
public:
    GraphemeBreaker();
    ~GraphemeBreaker();
    GraphemeBreaker(const GraphemeBreaker&) = delete;
    GraphemeBreaker& operator=(const GraphemeBreaker&) = delete;

    // Boundaries of the clusters of `text`, from 0 to text.size() inclusive.
    std::vector<std::size_t> boundaries(std::u16string_view text);

private:
    struct Impl;
    Impl* m_impl;
};

std::vector<std::u16string_view> graphemeClusters(std::u16string_view text);
std::size_t graphemeCount(std::u16string_view text);

// --- Case mapping with the root locale (full mappings: "ß" upper-cases to "SS").
std::u16string lowercased(std::u16string_view text);
std::string lowercased(std::string_view utf8);
std::u16string uppercased(std::u16string_view text);
// Simple case folding, code point by code point, so the length in code points is kept.
std::u16string caseFoldedSimple(std::u16string_view text);
// The text for matching that ignores case and diacritics: decomposed (NFD), combining marks
// dropped, then lower-cased with the full mappings ("Résumé" and "RESUME" both give "resume").
// ASCII text takes a fast path.
std::string foldedIgnoringCaseAndDiacritics(std::string_view utf8);

// --- Character properties.
bool isWhiteSpace(char32_t c) noexcept;    // Unicode White_Space
bool isNewline(char32_t c) noexcept;       // LF, VT, FF, CR, NEL, LS, PS
bool isAlphabetic(char32_t c) noexcept;    // Unicode Alphabetic
bool isLetter(char32_t c) noexcept;        // general category L*
bool isMark(char32_t c) noexcept;          // general category M*
bool isDecimalDigit(char32_t c) noexcept;  // general category Nd
bool isNumeric(char32_t c) noexcept;       // numeric type other than none
bool isAlphanumeric(char32_t c) noexcept;  // letters, marks and numbers
bool isPunctuation(char32_t c) noexcept;   // general category P*
bool isSymbol(char32_t c) noexcept;        // general category S*
bool isControl(char32_t c) noexcept;       // general category Cc
bool isEmoji(char32_t c) noexcept;
bool isEmojiPresentation(char32_t c) noexcept;
bool isEmojiModifier(char32_t c) noexcept;
bool isVariationSelector(char32_t c) noexcept;
// Characters that would be invisible or reorder a shown name: C1 controls, bidirectional
// formatting characters, zero-width spaces, the byte-order mark and the line and paragraph
// separators. Names show them as "<U+202E>". Joiners (U+200C, U+200D) are not among them.
bool isShownAsCodePoint(char32_t c) noexcept;

}  // namespace brindleaf::unicode
