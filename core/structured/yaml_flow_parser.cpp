#include "core/structured/yaml_flow_parser.h"

#include <algorithm>
#include <optional>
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

bool FlowParser::isWhiteSpaceAt(std::size_t i) const noexcept {
    return unicode::isWhiteSpace(m_text.scalar(i));
}

void FlowParser::skipWhiteSpace() {
    while (!atEnd() && isWhiteSpaceAt(m_position)) ++m_position;
}

std::string FlowParser::key(const StructuredValue& value) {
    if (value.isContainer()) return value.canonical();
    const StructuredScalar& scalar = value.scalarValue();
    return scalar.kind == StructuredScalar::Kind::string ? scalar.comparisonKey : scalar.display;
}

bool appendMergedPairs(const StructuredValue& value, std::vector<StructuredValue::Entry>& merged) {
    if (value.isDictionary()) {
        merged.insert(merged.end(), value.entries().begin(), value.entries().end());
        return true;
    }
    if (!value.isArray()) return false;
    for (const StructuredValue& element : value.elements())
        if (element.isDictionary()) merged.insert(merged.end(), element.entries().begin(), element.entries().end());
    return true;
}

void YAMLMappingBuilder::add(std::string key, StructuredValue value) {
    auto [it, inserted] = m_index.try_emplace(unicode::nfc(key), m_pairs.size());
    if (inserted)
        m_pairs.push_back({std::move(key), std::move(value)});
    else
        m_pairs[it->second].value = std::move(value);
}

StructuredValue YAMLMappingBuilder::finish() {
    for (auto& pair : m_merged) {
        auto [it, inserted] = m_index.try_emplace(unicode::nfc(pair.key), m_pairs.size());
        if (inserted) m_pairs.push_back(std::move(pair));
    }
    m_merged.clear();
    m_index.clear();
    return StructuredValue::dictionary(std::move(m_pairs));
}

std::string FlowParser::word() {
    const std::size_t start = m_position;
    while (!atEnd() && !isWhiteSpaceAt(m_position) && !at(u',') && !at(u'[') && !at(u']') && !at(u'{') && !at(u'}'))
        ++m_position;
    return m_text.utf8(start, m_position);
}

StructuredValue FlowParser::value(int depth) {
    if (depth > 99) fail("Nested too deeply");
    skipWhiteSpace();
    std::optional<std::string> anchor, tag;
    while (at(u'&') || at(u'!')) {
        const bool isAnchor = at(u'&');
        std::string w = word();
        if (isAnchor)
            anchor = w.substr(1);
        else
            tag = std::move(w);
        skipWhiteSpace();
    }
    if (at(u'*')) {
        ++m_position;
        std::string name = word();
        if (!m_anchors) fail("Unknown alias \u201C*" + name + "\u201D");
        const YAMLAnchors::Target& target = m_anchors->alias(name, depth, m_startLine);
        m_valuesMade += target.values;
        m_deepest = std::max(m_deepest, depth + target.depth);
        return target.value;
    }
    const std::size_t valuesBefore = m_valuesMade;
    const int deepestBefore = m_deepest;
    m_deepest = depth;
    const bool empty = atEnd() || at(u',') || at(u']') || at(u'}') || (at(u':') && (anchor || tag));
    StructuredValue result = empty ? (++m_valuesMade, StructuredValue()) : node(depth);
    int treeDepth = m_deepest - depth;
    m_deepest = std::max(deepestBefore, m_deepest);
    if (tag == "!!str" && result.isScalar() && result.scalarValue().kind != StructuredScalar::Kind::string) {
        result = StructuredValue::scalar(StructuredScalar::string(empty ? "" : result.scalarValue().display));
    } else if (tag == "!!null") {
        result = StructuredValue();
        treeDepth = 0;
    }
    if (anchor && m_anchors) m_anchors->anchor(*anchor, {result, m_valuesMade - valuesBefore, treeDepth});
    return result;
}

StructuredValue FlowParser::node(int depth) {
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
            if (at(u',')) fail("Expected a value before \u201C,\u201D");
            const bool explicitKey = skipExplicitKey();
            const std::size_t itemStart = m_position;
            StructuredValue item = value(depth + 1);
            skipWhiteSpace();
            if (at(u':')) {
                // A key without "?" stays on one line.
                if (!explicitKey && crossesLine(itemStart, m_position)) fail("Expected \u201C,\u201D or \u201C]\u201D");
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
        YAMLMappingBuilder pairs;
        while (true) {
            skipWhiteSpace();
            if (atEnd()) fail("A \u201C{\u201D is never closed");
            if (at(u'}')) {
                ++m_position;
                return pairs.finish();
            }
            if (at(u',')) fail("Expected a value before \u201C,\u201D");
            skipExplicitKey();
            std::string k = key(value(depth + 1));
            skipWhiteSpace();
            StructuredValue v;
            if (at(u':')) {
                ++m_position;
                v = value(depth + 1);
                skipWhiteSpace();
            }
            if (k == "<<") {
                if (!pairs.merge(v)) fail("A merge key (<<) needs a mapping");
            } else {
                pairs.add(std::move(k), std::move(v));
            }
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

bool FlowParser::skipExplicitKey() {
    if (!at(u'?') || (m_position + 1 < m_text.size() && !isWhiteSpaceAt(m_position + 1))) return false;
    ++m_position;
    skipWhiteSpace();
    return true;
}

bool FlowParser::crossesLine(std::size_t from, std::size_t to) const {
    for (std::size_t i = from; i < to; ++i)
        if (m_text.is(i, u'\n')) return true;
    return false;
}

StructuredValue FlowParser::plain() {
    const std::size_t start = m_position;
    // "-", "?" and ":" begin a plain scalar only when a character other than white space or a flow
    // indicator follows.
    if (at(u'-') || at(u'?') || at(u':')) {
        const std::size_t next = m_position + 1;
        if (next >= m_text.size() || isWhiteSpaceAt(next) || m_text.is(next, u',') || m_text.is(next, u']') ||
            m_text.is(next, u'}') || m_text.is(next, u'[') || m_text.is(next, u'{'))
            fail("A plain value can't begin with \u201C" + m_text.utf8(m_position, next) + "\u201D");
    }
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
    std::size_t escapedLength = 0;  // white space written as an escape is never trimmed
    while (!atEnd()) {
        std::size_t c = m_position++;
        if (m_text.is(c, u'\n')) {
            while (result.size() > escapedLength && (result.endsWith(u' ') || result.endsWith(u'\t')))
                result.removeLast();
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
                flush();
                return StructuredScalar::string(result.utf8());
            }
            flush();
            result.appendCharacter(m_text, c);
            continue;
        }
        if (m_text.is(c, u'"')) {
            flush();
            return StructuredScalar::string(result.utf8());
        }
        if (!m_text.is(c, u'\\')) {
            flush();
            result.appendCharacter(m_text, c);
            continue;
        }
        if (atEnd()) break;
        std::size_t e = m_position++;
        if (m_text.is(e, u'\n')) {
            skipSpacesAndTabs();
            escapedLength = result.size();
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
        escapedLength = result.size();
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
            if (text.is(i, u'\'')) {
                m_pendingQuote = true;
                m_quoteAt = i;
            }
        } else {
            if (m_skipNext) {
                m_skipNext = false;
            } else if (text.is(i, u'\\')) {
                m_skipNext = true;
            } else if (text.is(i, u'"')) {
                m_closed = true;
                m_quoteAt = i;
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
