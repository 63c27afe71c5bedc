#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/unicode.h"

namespace brindleaf {

// A text as a sequence of user-perceived characters (grapheme clusters), the unit the YAML
// reader counts in. A character "is" an ASCII character only when it is that one code unit
// alone, so a space carrying a combining mark is not a space. Texts whose characters are all
// single code units (the common, ASCII case) keep no boundary list.
class YAMLText {
public:
    YAMLText() = default;
    // Breaks the text into characters; all-ASCII text needs no break iterator.
    static YAMLText from(std::u16string_view text, unicode::GraphemeBreaker& breaker);
    static YAMLText ascii(std::string_view text);

    std::size_t size() const noexcept { return m_simple ? m_units.size() : m_bounds.size() - 1; }
    bool empty() const noexcept { return size() == 0; }

    bool is(std::size_t i, char16_t c) const noexcept { return i < size() && isSingle(i) && m_units[start(i)] == c; }
    // The first Unicode scalar value of character i.
    char32_t scalar(std::size_t i) const noexcept { return unicode::codePointAt(m_units, start(i)); }
    // True when character i is a single code unit (then `unit` is that unit).
    bool isSingle(std::size_t i) const noexcept { return m_simple || m_bounds[i + 1] - m_bounds[i] == 1; }
    char16_t unit(std::size_t i) const noexcept { return m_units[start(i)]; }

    std::u16string_view view(std::size_t from, std::size_t to) const noexcept {
        return std::u16string_view(m_units).substr(start(from), start(to) - start(from));
    }
    std::u16string_view view() const noexcept { return m_units; }
    std::string utf8(std::size_t from, std::size_t to) const { return unicode::toUtf8(view(from, to)); }
    std::string utf8() const { return unicode::toUtf8(std::u16string_view(m_units)); }

    YAMLText slice(std::size_t from, std::size_t to) const;
    YAMLText slice(std::size_t from) const { return slice(from, size()); }
    bool startsWith(std::string_view ascii) const noexcept;
    bool equals(std::string_view ascii) const noexcept { return size() == ascii.size() && startsWith(ascii); }

    void append(const YAMLText& other);
    void append(const YAMLText& other, std::size_t from, std::size_t to);
    void appendUnit(char16_t c);
    void appendCharacter(const YAMLText& other, std::size_t i) { append(other, i, i + 1); }
    void appendCodePoint(char32_t c);
    void removeLast();
    bool endsWith(char16_t c) const noexcept { return !empty() && is(size() - 1, c); }

private:
    std::size_t start(std::size_t i) const noexcept { return m_simple ? i : m_bounds[i]; }
    // Switches to an explicit boundary list.
    void materialize();

    std::u16string m_units;
    std::vector<std::uint32_t> m_bounds;  // only when not simple: from 0 to m_units.size()
    bool m_simple = true;
};

}  // namespace brindleaf
