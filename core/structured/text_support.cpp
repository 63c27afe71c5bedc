#include "core/structured/text_support.h"

#include "core/base/unicode.h"

namespace brindleaf::structured_text {

bool isAscii(std::string_view text) noexcept {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::string composed(std::string_view text) {
    if (isAscii(text)) return std::string(text);
    return unicode::nfc(text);
}

bool equal(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (isAscii(a) && isAscii(b)) return false;
    return unicode::nfc(a) == unicode::nfc(b);
}

int compare(std::string_view a, std::string_view b) {
    if (isAscii(a) && isAscii(b)) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    // UTF-8 byte order is code-point order.
    std::string ca = unicode::nfc(a), cb = unicode::nfc(b);
    return ca.compare(cb) < 0 ? -1 : (ca == cb ? 0 : 1);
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
    if (bounds.size() <= count + 1) return std::string(text);
    return unicode::toUtf8(std::u16string_view(wide).substr(0, bounds[count]));
}

void appendCodePoint(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace brindleaf::structured_text
