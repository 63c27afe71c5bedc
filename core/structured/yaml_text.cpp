/*
 * Builds and edits texts that are indexed by user-perceived character while being stored as UTF-16
 * units. A text stays in a simple form, where index and unit offset coincide, until a character of
 * several units or a text with a boundary list is added; from then on the boundary list must grow
 * and shrink together with the units.
 */
#include "core/structured/yaml_text.h"

namespace brindleaf {

YAMLText YAMLText::from(std::u16string_view text, unicode::GraphemeBreaker& breaker) {
    YAMLText out;
    out.m_units.assign(text);
    bool ascii = true;
    for (std::size_t i = 0; i < text.size() && ascii; ++i) {
        // A carriage return before a line feed is one character.
        if (text[i] >= 0x80 || (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) ascii = false;
    }
    if (ascii) return out;
    out.m_simple = false;
    for (std::size_t b : breaker.boundaries(text)) out.m_bounds.push_back(static_cast<std::uint32_t>(b));
    // The list must run from 0 to the text's length, as size() and start() depend on it. If the
    // breaker's result does not, the whole text becomes one character.
    if (out.m_bounds.empty() || out.m_bounds.front() != 0 || out.m_bounds.back() != text.size()) {
        out.m_bounds.clear();
        out.m_bounds.push_back(0);
        if (!text.empty()) out.m_bounds.push_back(static_cast<std::uint32_t>(text.size()));
    }
    return out;
}

YAMLText YAMLText::ascii(std::string_view text) {
    YAMLText out;
    // Going through unsigned char prevents sign extension where char is signed.
    for (char c : text) out.m_units.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

void YAMLText::materialize() {
    if (!m_simple) return;
    // One more boundary than characters, so an empty text gets the single entry 0 and size() still
    // yields 0.
    m_bounds.resize(m_units.size() + 1);
    for (std::size_t i = 0; i <= m_units.size(); ++i) m_bounds[i] = static_cast<std::uint32_t>(i);
    m_simple = false;
}

YAMLText YAMLText::slice(std::size_t from, std::size_t to) const {
    YAMLText out;
    out.append(*this, from, to);
    return out;
}

bool YAMLText::startsWith(std::string_view ascii) const noexcept {
    if (ascii.size() > size()) return false;
    for (std::size_t i = 0; i < ascii.size(); ++i)
        if (!is(i, static_cast<char16_t>(ascii[i]))) return false;
    return true;
}

void YAMLText::append(const YAMLText& other) {
    append(other, 0, other.size());
}

// Takes character indexes, with `to` at most other.size(). Boundaries are copied, not recomputed,
// so characters never merge at the join.
void YAMLText::append(const YAMLText& other, std::size_t from, std::size_t to) {
    if (from >= to) return;
    const std::size_t begin = other.start(from), end = other.start(to);
    if (m_simple && other.m_simple) {
        m_units.append(other.m_units, begin, end - begin);
        return;
    }
    materialize();
    const std::uint32_t base = static_cast<std::uint32_t>(m_units.size());
    m_units.append(other.m_units, begin, end - begin);
    const std::size_t first = m_bounds.size();
    m_bounds.resize(first + (to - from));
    std::uint32_t* out = m_bounds.data() + first;
    // Shifts each end boundary to its new place: with 3 units already here and a slice starting at
    // unit 5, an end at 7 becomes 5.
    for (std::size_t i = from + 1; i <= to; ++i) *out++ = base + static_cast<std::uint32_t>(other.start(i) - begin);
}

void YAMLText::appendUnit(char16_t c) {
    m_units.push_back(c);
    if (!m_simple) m_bounds.push_back(static_cast<std::uint32_t>(m_units.size()));
}

void YAMLText::appendCodePoint(char32_t c) {
    if (c < 0x10000) {
        appendUnit(static_cast<char16_t>(c));
        return;
    }
    // A surrogate pair is two units but one character, which the simple form cannot express.
    // U+1F600 becomes D83D DE00 with one new boundary.
    materialize();
    c -= 0x10000;
    m_units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    m_units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    m_bounds.push_back(static_cast<std::uint32_t>(m_units.size()));
}

void YAMLText::removeLast() {
    if (empty()) return;
    if (m_simple) {
        m_units.pop_back();
        return;
    }
    // The boundary before the removed character is now last and gives the new length: {0, 1, 3}
    // becomes {0, 1}, dropping two units.
    m_bounds.pop_back();
    m_units.resize(m_bounds.back());
}

}  // namespace brindleaf
