#include "core/structured/yaml_text.h"

namespace brindleaf {

YAMLText YAMLText::from(std::u16string_view text, unicode::GraphemeBreaker& breaker) {
    YAMLText out;
    out.m_units.assign(text);
    bool ascii = true;
    for (std::size_t i = 0; i < text.size() && ascii; ++i) {
        // A carriage return before a line feed is one character; lines hold no line feed, but
        // gathered texts can.
        if (text[i] >= 0x80 || (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) ascii = false;
    }
    out.m_bounds.clear();
    if (ascii) {
        out.m_bounds.reserve(text.size() + 1);
        for (std::size_t i = 0; i <= text.size(); ++i) out.m_bounds.push_back(static_cast<std::uint32_t>(i));
        return out;
    }
    for (std::size_t b : breaker.boundaries(text)) out.m_bounds.push_back(static_cast<std::uint32_t>(b));
    if (out.m_bounds.empty() || out.m_bounds.back() != text.size()) {
        out.m_bounds.clear();
        out.m_bounds.push_back(0);
        if (!text.empty()) out.m_bounds.push_back(static_cast<std::uint32_t>(text.size()));
    }
    return out;
}

YAMLText YAMLText::ascii(std::string_view text) {
    YAMLText out;
    for (char c : text) out.appendUnit(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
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

void YAMLText::append(const YAMLText& other) { append(other, 0, other.size()); }

void YAMLText::append(const YAMLText& other, std::size_t from, std::size_t to) {
    if (from >= to) return;
    const std::uint32_t base = static_cast<std::uint32_t>(m_units.size());
    const std::uint32_t start = other.m_bounds[from];
    m_units.append(other.m_units, start, other.m_bounds[to] - start);
    for (std::size_t i = from + 1; i <= to; ++i) m_bounds.push_back(base + other.m_bounds[i] - start);
}

void YAMLText::appendUnit(char16_t c) {
    m_units.push_back(c);
    m_bounds.push_back(static_cast<std::uint32_t>(m_units.size()));
}

void YAMLText::appendCodePoint(char32_t c) {
    if (c < 0x10000) {
        m_units.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        m_units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        m_units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
    m_bounds.push_back(static_cast<std::uint32_t>(m_units.size()));
}

void YAMLText::removeLast() {
    if (empty()) return;
    m_bounds.pop_back();
    m_units.resize(m_bounds.back());
}

}  // namespace brindleaf
