/*
 * Compares and counts UTF-8 text from its bytes when it is all ASCII, and turns to the Unicode
 * helpers when it isn't; cutting goes through UTF-16.
 */
#include "core/structured/text_support.h"

#include "core/base/unicode.h"

namespace brindleaf::structured_text {

bool isAscii(std::string_view text) noexcept {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool equal(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // ASCII texts that differ in bytes can't be canonically equivalent, so the costly comparison
    // isn't needed.
    if (isAscii(a) && isAscii(b)) return false;
    return unicode::canonicallyEqual(a, b);
}

std::size_t characterCount(std::string_view text) {
    if (isAscii(text)) {
        // A carriage return before a line feed is one user-perceived character.
        std::size_t count = text.size();
        for (std::size_t i = 1; i < text.size(); ++i)
            if (text[i] == '\n' && text[i - 1] == '\r') --count;
        return count;
    }
    return unicode::graphemeCount(unicode::toUtf16(text));
}

std::string firstCharacters(std::string_view text, std::size_t count) {
    std::u16string wide = unicode::toUtf16(text);
    unicode::GraphemeBreaker breaker;
    std::vector<std::size_t> bounds = breaker.boundaries(wide);
    // Three characters give four bounds, both ends included: a count of 3 returns the text whole,
    // a count of 2 cuts at bounds[2].
    if (bounds.size() <= count + 1) return std::string(text);
    return unicode::toUtf8(std::u16string_view(wide).substr(0, bounds[count]));
}

}  // namespace brindleaf::structured_text
