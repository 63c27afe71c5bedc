#include "core/structured/yaml_flow_parser.h"

#include <algorithm>
#include <unordered_map>

#include "core/base/unicode.h"
#include "core/structured/text_support.h"
#include "core/structured/yaml_scalars.h"

namespace brindleaf {

namespace {

int hexDigit(const YAMLText& text, std::size_t i) {
    if (!text.isSingle(i)) return -1;
    char16_t c = text.unit(i);
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

void FlowParser::fail(const std::string& message) const {
    throw StructuredParseError(StructuredFormat::yaml, message, m_startLine);
}

bool FlowParser::isWhiteSpaceAt(std::size_t i) const noexcept { return unicode::isWhiteSpace(m_text.scalar(i)); }

void FlowParser::skipWhiteSpace() {
    while (!atEnd() && isWhiteSpaceAt(m_position)) ++m_position;
}

std::string FlowParser::key(const StructuredValue& value) {
    if (value.isContainer()) return value.canonical();
    const StructuredScalar& scalar = value.scalarValue();
    return scalar.kind == StructuredScalar::Kind::string ? scalar.comparisonKey : scalar.display;
}

StructuredValue FlowParser::value(int depth) {
    if (depth > 99) fail("Nested too deeply");
    skipWhiteSpace();
    ++m_valuesMade;
    m_deepest = std::max(m_deepest, depth + (at(u'[') || at(u'{') ? 1 : 0));
    if (atEnd()) return StructuredValue();
    if (at(u'[')) {
        ++m_position;
        std::vector<StructuredValue> items;
        while (true) {
            skipWhiteSpace();
            if (atEnd()) fail("A \u201C[\u201D is never closed");
            if (at(u']')) {
                ++m_position;
                return StructuredValue::array(std::move(items));
            }
            StructuredValue item = value(depth + 1);
            skipWhiteSpace();
            if (at(u':')) {
                ++m_position;
                StructuredValue v = value(depth + 1);
                ++m_valuesMade;
                item = StructuredValue::dictionary({{key(item), std::move(v)}});
                skipWhiteSpace();
            }
            items.push_back(std::move(item));
            if (at(u',')) {
                ++m_position;
                continue;
            }
            skipWhiteSpace();
            if (at(u']')) continue;
            fail("Expected \u201C,\u201D or \u201C]\u201D");
        }
    }
    if (at(u'{')) {
        ++m_position;
        std::vector<StructuredValue::Entry> pairs;
        std::unordered_map<std::string, std::size_t> index;
        while (true) {
            skipWhiteSpace();
            if (atEnd()) fail("A \u201C{\u201D is never closed");
            if (at(u'}')) {
                ++m_position;
                return StructuredValue::dictionary(std::move(pairs));
            }
            std::string k = key(value(depth + 1));
            skipWhiteSpace();
            StructuredValue v;
            if (at(u':')) {
                ++m_position;
                v = value(depth + 1);
                skipWhiteSpace();
            }
            auto [it, inserted] = index.try_emplace(unicode::nfc(k), pairs.size());
            if (inserted)
                pairs.push_back({std::move(k), std::move(v)});
            else
                pairs[it->second].value = std::move(v);
            if (at(u',')) {
                ++m_position;
                continue;
            }
            skipWhiteSpace();
            if (at(u'}')) continue;
            fail("Expected \u201C,\u201D or \u201C}\u201D");
        }
    }
    if (at(u'"') || at(u'\'')) return StructuredValue::scalar(quoted());
    return plain();
}

StructuredValue FlowParser::plain() {
    const std::size_t start = m_position;
    while (!atEnd()) {
        if (at(u',') || at(u']') || at(u'}')) break;
        if (at(u':')) {
            std::size_t next = m_position + 1;
            if (next >= m_text.size() || m_text.is(next, u' ') || m_text.is(next, u',') || m_text.is(next, u']') ||
                m_text.is(next, u'}') || m_text.is(next, u'\n'))
                break;
        }
        if (at(u'#') && (m_position == start || isWhiteSpaceAt(m_position - 1))) break;
        ++m_position;
    }
    // Fold white space (line breaks included) into single spaces.
    std::string folded;
    std::size_t i = start;
    while (i < m_position) {
        while (i < m_position && isWhiteSpaceAt(i)) ++i;
        std::size_t wordStart = i;
        while (i < m_position && !isWhiteSpaceAt(i)) ++i;
        if (i > wordStart) {
            if (!folded.empty()) folded.push_back(' ');
            folded += m_text.utf8(wordStart, i);
        }
    }
    return StructuredValue::scalar(YAMLScalars::resolvePlain(folded));
}

StructuredScalar FlowParser::quoted() {
    const char16_t quote = m_text.unit(m_position);
    ++m_position;
    YAMLText result;
    std::size_t pending = 0;
    auto flush = [&] {
        if (pending == 1) {
            result.appendUnit(u' ');
        } else if (pending >= 2) {
            for (std::size_t k = 1; k < pending; ++k) result.appendUnit(u'\n');
        }
        pending = 0;
    };
    auto skipSpacesAndTabs = [&] {
        while (at(u' ') || at(u'\t')) ++m_position;
    };
    while (!atEnd()) {
        std::size_t c = m_position++;
        if (m_text.is(c, u'\n')) {
            while (result.endsWith(u' ') || result.endsWith(u'\t')) result.removeLast();
            ++pending;
            skipSpacesAndTabs();
            continue;
        }
        if (quote == u'\'') {
            if (m_text.is(c, u'\'')) {
                if (at(u'\'')) {
                    ++m_position;
                    flush();
                    result.appendUnit(u'\'');
                    continue;
                }
                return StructuredScalar::string(result.utf8());
            }
            flush();
            result.appendCharacter(m_text, c);
            continue;
        }
        if (m_text.is(c, u'"')) return StructuredScalar::string(result.utf8());
        if (!m_text.is(c, u'\\')) {
            flush();
            result.appendCharacter(m_text, c);
            continue;
        }
        if (atEnd()) break;
        std::size_t e = m_position++;
        if (m_text.is(e, u'\n')) {
            while (at(u' ')) ++m_position;
            continue;
        }
        auto invalid = [&] { fail("Invalid escape \u201C\\" + m_text.utf8(e, e + 1) + "\u201D"); };
        char32_t appended = 0;
        if (!m_text.isSingle(e)) invalid();
        switch (m_text.unit(e)) {
            case u'n': appended = U'\n'; break;
            case u't':
            case u'\t': appended = U'\t'; break;
            case u'r': appended = U'\r'; break;
            case u'0': appended = 0; break;
            case u'a': appended = 0x07; break;
            case u'b': appended = 0x08; break;
            case u'e': appended = 0x1B; break;
            case u'f': appended = 0x0C; break;
            case u'v': appended = 0x0B; break;
            case u' ': appended = U' '; break;
            case u'/': appended = U'/'; break;
            case u'\\': appended = U'\\'; break;
            case u'"': appended = U'"'; break;
            case u'N': appended = 0x85; break;
            case u'_': appended = 0xA0; break;
            case u'x':
            case u'u':
            case u'U': {
                std::size_t digits = m_text.unit(e) == u'x' ? 2 : m_text.unit(e) == u'u' ? 4 : 8;
                if (m_position + digits > m_text.size()) invalid();
                char32_t code = 0;
                for (std::size_t k = 0; k < digits; ++k) {
                    int d = hexDigit(m_text, m_position + k);
                    if (d < 0) invalid();
                    code = code * 16 + static_cast<char32_t>(d);
                }
                if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) invalid();
                m_position += digits;
                appended = code;
                break;
            }
            default: invalid();
        }
        flush();
        result.appendCodePoint(appended);
    }
    fail("A quoted string is never closed");
}

void FlowParser::Balance::feed(const YAMLText& text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (m_inDouble) {
            if (m_escape)
                m_escape = false;
            else if (text.is(i, u'\\'))
                m_escape = true;
            else if (text.is(i, u'"'))
                m_inDouble = false;
        } else if (m_inSingle) {
            if (text.is(i, u'\'')) m_inSingle = false;
        } else if (text.is(i, u'"')) {
            m_inDouble = true;
        } else if (text.is(i, u'\'')) {
            m_inSingle = true;
        } else if (text.is(i, u'[') || text.is(i, u'{')) {
            ++m_depth;
        } else if (text.is(i, u']') || text.is(i, u'}')) {
            --m_depth;
        }
    }
}

void FlowParser::QuoteClosure::feed(const YAMLText& text, std::size_t from) {
    for (std::size_t i = from; i < text.size() && !m_closed; ++i) {
        if (!m_started) {  // the opening quote
            m_started = true;
            continue;
        }
        if (m_quote == u'\'') {
            if (m_pendingQuote) {
                // A quote followed by another is an escaped quote; by anything else, the end.
                m_pendingQuote = false;
                if (text.is(i, u'\'')) continue;
                m_closed = true;
                return;
            }
            if (text.is(i, u'\'')) m_pendingQuote = true;
        } else {
            if (m_skipNext) {
                m_skipNext = false;
            } else if (text.is(i, u'\\')) {
                m_skipNext = true;
            } else if (text.is(i, u'"')) {
                m_closed = true;
            }
        }
    }
}

bool FlowParser::isBalanced(const YAMLText& text) {
    Balance balance;
    balance.feed(text);
    return balance.isBalanced();
}

bool FlowParser::quoteIsClosed(const YAMLText& text, char16_t quote) {
    QuoteClosure closure(quote);
    closure.feed(text);
    return closure.isClosed();
}

}  // namespace brindleaf
