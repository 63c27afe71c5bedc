#include "core/structured/yaml_parser.h"

#include <unordered_map>

#include "core/base/cancellation.h"
#include "core/base/unicode.h"
#include "core/structured/text_support.h"
#include "core/structured/yaml_flow_parser.h"
#include "core/structured/yaml_scalars.h"
#include "core/structured/yaml_text.h"

namespace brindleaf::YAMLParser {

namespace {

// Aliases share their target, but everything that walks the tree sees the expansion; these bound
// it, so a small file cannot stand for billions of values or an unbounded depth.
constexpr std::size_t kAliasExpansionLimit = 1'000'000;
constexpr int kNestingLimit = 100;

struct Line {
    int number = 0;
    int indent = 0;
    YAMLText text;
    YAMLText content;  // the text without its comment, kept because every step asks for it
};

bool isSpaceSeparatorOrTab(char32_t c) {
    return c == U'\t' || c == U' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

YAMLText trimmed(const YAMLText& text) {
    std::size_t end = text.size();
    while (end > 0 && (text.is(end - 1, u' ') || text.is(end - 1, u'\t'))) --end;
    return text.slice(0, end);
}

YAMLText trimmedWhiteSpace(const YAMLText& text) {
    std::size_t start = 0, end = text.size();
    while (start < end && text.isSingle(start) && isSpaceSeparatorOrTab(text.scalar(start))) ++start;
    while (end > start && text.isSingle(end - 1) && isSpaceSeparatorOrTab(text.scalar(end - 1))) --end;
    return text.slice(start, end);
}

YAMLText stripComment(const YAMLText& text) {
    enum class State { outside, inDouble, inSingle } state = State::outside;
    auto prevIs = [&](std::size_t i, std::initializer_list<char16_t> set) {
        if (i == 0) {
            for (char16_t c : set)
                if (c == u' ') return true;
            return false;
        }
        for (char16_t c : set)
            if (text.is(i - 1, c)) return true;
        return false;
    };
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        switch (state) {
            case State::outside:
                if (text.is(i, u'#') && prevIs(i, {u' ', u'\t'})) return trimmed(text.slice(0, i));
                if (text.is(i, u'"') && prevIs(i, {u' ', u'[', u'{', u',', u':'})) state = State::inDouble;
                else if (text.is(i, u'\'') && prevIs(i, {u' ', u'[', u'{', u',', u':'})) state = State::inSingle;
                ++i;
                break;
            case State::inDouble:
                while (i < n && text.is(i, u'\\')) i += 2;
                if (i >= n) return trimmed(text);
                if (text.is(i, u'"')) state = State::outside;
                ++i;
                break;
            case State::inSingle:
                if (text.is(i, u'\'')) state = State::outside;
                ++i;
                break;
        }
    }
    return trimmed(text);
}

void setText(Line& line, YAMLText text) {
    line.content = stripComment(text);
    line.text = std::move(text);
}

bool isMarker(const YAMLText& text, std::string_view marker) {
    return text.startsWith(marker) && (text.size() == 3 || text.is(3, u' '));
}

bool isEntry(const YAMLText& c) { return c.equals("-") || c.startsWith("- "); }

struct KeySplit {
    std::string key;
    YAMLText rest;
};

std::optional<KeySplit> splitKey(const YAMLText& c) {
    if (c.empty() || c.is(0, u'[') || c.is(0, u'{') || c.startsWith("- ")) return std::nullopt;
    if (c.is(0, u'"') || c.is(0, u'\'')) {
        FlowParser reader(c, 0);
        StructuredScalar scalar;
        try {
            scalar = reader.quoted();
        } catch (const StructuredParseError&) {
            return std::nullopt;
        }
        std::size_t i = reader.position();
        while (c.is(i, u' ')) ++i;
        if (!c.is(i, u':')) return std::nullopt;
        if (i + 1 < c.size() && !c.is(i + 1, u' ')) return std::nullopt;
        return KeySplit{scalar.kind == StructuredScalar::Kind::string ? scalar.comparisonKey : scalar.display,
                        c.slice(i + 1)};
    }
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (!c.is(i, u':')) continue;
        if (i + 1 != c.size() && !c.is(i + 1, u' ')) continue;
        YAMLText key = trimmed(c.slice(0, i));
        if (key.empty()) return std::nullopt;
        return KeySplit{key.utf8(), c.slice(i + 1)};
    }
    return std::nullopt;
}

class Parser : private YAMLAnchors {
public:
    explicit Parser(std::u16string_view text) {
        m_endsWithoutLineFeed = !text.empty() && text.back() != u'\n';
        unicode::GraphemeBreaker breaker;
        std::size_t start = 0;
        int number = 1;
        while (true) {
            std::size_t end = text.find(u'\n', start);
            std::u16string_view piece = text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
            if (!piece.empty() && piece.back() == u'\r') piece.remove_suffix(1);
            YAMLText raw = YAMLText::from(piece, breaker);
            Line line;
            line.number = number++;
            std::size_t indent = 0;
            while (raw.is(indent, u' ')) ++indent;
            line.indent = static_cast<int>(indent);
            setText(line, raw.slice(indent));
            m_raws.push_back(std::move(raw));
            m_lines.push_back(std::move(line));
            if (end == std::u16string_view::npos) break;
            start = end + 1;
        }
    }

    StructuredValue parse() {
        std::vector<StructuredValue> documents = readDocuments();
        if (documents.empty()) return StructuredValue();
        if (documents.size() == 1) return documents[0];
        return StructuredValue::array(std::move(documents));
    }

private:
    [[noreturn]] void fail(const std::string& message, int line) const {
        throw StructuredParseError(StructuredFormat::yaml, message, line);
    }

    const Target& alias(const std::string& name, int level, int line) override {
        auto found = m_anchors.find(unicode::nfc(name));
        if (found == m_anchors.end()) fail("Unknown alias \u201C*" + name + "\u201D", line);
        const Target& target = found->second;
        m_aliasValues += target.values;
        if (m_aliasValues > kAliasExpansionLimit) fail("Aliases expand to more than 1,000,000 values", line);
        if (level + target.depth > kNestingLimit) fail("Nested too deeply", line);
        return target;
    }

    void anchor(const std::string& name, Target target) override {
        m_anchors[unicode::nfc(name)] = std::move(target);
    }
    int currentLineNumber() const {
        return m_cursor < m_lines.size() ? m_lines[m_cursor].number : m_lines.back().number;
    }
    int lastLineNumber() const { return m_lines.back().number; }
    bool atEnd() const { return m_cursor >= m_lines.size(); }

    void skipBlank() {
        while (m_cursor < m_lines.size() && m_lines[m_cursor].content.empty()) {
            ++m_cursor;
            if ((m_cursor & 1023) == 0) checkCancellation();
        }
    }

    bool isDocumentBoundary(std::size_t i) const {
        if (m_lines[i].indent != 0) return false;
        const YAMLText& c = m_lines[i].content;
        return isMarker(c, "---") || isMarker(c, "...");
    }

    std::vector<StructuredValue> readDocuments() {
        std::vector<StructuredValue> documents;
        while (true) {
            skipBlank();
            if (atEnd()) break;
            Line& line = m_lines[m_cursor];
            YAMLText c = line.content;
            if (line.indent == 0) {
                if (c.is(0, u'%')) {
                    ++m_cursor;
                    continue;
                }
                if (isMarker(c, "---")) {
                    std::size_t restStart = 3;
                    while (c.is(restStart, u' ')) ++restStart;
                    if (restStart < c.size()) {
                        line.indent = 4;
                        setText(line, c.slice(restStart));
                    } else {
                        ++m_cursor;
                    }
                    documents.push_back(document());
                    continue;
                }
                if (isMarker(c, "...")) {
                    ++m_cursor;
                    continue;
                }
            }
            documents.push_back(document());
        }
        return documents;
    }

    StructuredValue document() {
        m_anchors.clear();
        skipBlank();
        if (atEnd() || isDocumentBoundary(m_cursor)) return StructuredValue();
        StructuredValue root = node(0);
        skipBlank();
        if (!atEnd() && !isDocumentBoundary(m_cursor))
            fail("Unexpected text: \u201C" + m_lines[m_cursor].content.utf8() + "\u201D",
                 m_lines[m_cursor].number);
        return root;
    }

    struct NestingScope {
        explicit NestingScope(int& n) : nesting(n) { ++nesting; }
        ~NestingScope() { --nesting; }
        int& nesting;
    };

    StructuredValue node(int minimumIndent) {
        NestingScope scope(m_nesting);
        if (m_nesting > kNestingLimit - 1) fail("Nested too deeply", currentLineNumber());
        skipBlank();
        if (atEnd() || m_lines[m_cursor].indent < minimumIndent || isDocumentBoundary(m_cursor)) return made(StructuredValue());
        checkIndentation();
        const Line& line = m_lines[m_cursor];
        const YAMLText& c = line.content;  // a rewrite of this line happens only inside `sequence`
        if (isEntry(c)) return sequence(line.indent);
        if (c.equals("?") || c.startsWith("? ")) fail("Complex keys (\u201C? \u201D) aren't supported", currentLineNumber());
        if (splitKey(c)) return mapping(line.indent);
        int indent = line.indent;
        ++m_cursor;
        return inlineValue(c, indent - 1, false);
    }

    void checkIndentation() const {
        const Line& line = m_lines[m_cursor];
        const YAMLText& raw = m_raws[m_cursor];
        bool tab = raw.is(static_cast<std::size_t>(line.indent), u'\t') ||
                   (line.text.is(0, u'\t') && !line.content.empty());
        if (tab) fail("Tabs can't be used for indentation", line.number);
    }

    StructuredValue sequence(int indent) {
        std::vector<StructuredValue> entries;
        int deepest = 0;
        skipBlank();
        while (!atEnd() && !isDocumentBoundary(m_cursor)) {
            Line& line = m_lines[m_cursor];
            const YAMLText& c = line.content;
            if (line.indent > indent) fail("Unexpected indentation", line.number);
            if (line.indent < indent || !isEntry(c)) break;
            std::size_t spaces = 1;
            while (line.text.is(spaces, u' ')) ++spaces;
            YAMLText rest = line.text.slice(spaces);
            StructuredValue entry;
            bool fromNode = true;
            if (stripComment(rest).empty()) {
                ++m_cursor;
                skipBlank();
                if (!atEnd() && m_lines[m_cursor].indent > indent)
                    entry = node(indent + 1);
                else
                    fromNode = false;
            } else {
                line.indent = indent + 1 + static_cast<int>(spaces - 1);
                setText(line, std::move(rest));
                entry = node(indent + 1);
            }
            if (fromNode) deepest = std::max(deepest, m_lastDepth);
            entries.push_back(std::move(entry));
            skipBlank();
        }
        return made(StructuredValue::array(std::move(entries)), deepest + 1);
    }

    StructuredValue mapping(int indent) {
        YAMLMappingBuilder pairs;
        int deepest = 0;
        skipBlank();
        while (!atEnd() && !isDocumentBoundary(m_cursor)) {
            const Line& line = m_lines[m_cursor];
            if (line.indent > indent) fail("Unexpected indentation", line.number);
            if (line.indent < indent) break;
            checkIndentation();
            const YAMLText& c = line.content;
            if (isEntry(c)) break;
            std::optional<KeySplit> split = splitKey(c);
            if (!split) fail("Expected \u201Ckey: value\u201D, found \u201C" + c.utf8() + "\u201D", line.number);
            const int lineNumber = line.number;
            ++m_cursor;
            StructuredValue value = inlineValue(split->rest, indent, true);
            if (split->key == "<<") {
                // Merged pairs sit one level below the value (two below an array of mappings).
                deepest = std::max(deepest, m_lastDepth - (value.isArray() ? 2 : 1));
                if (!pairs.merge(value)) fail("A merge key (<<) needs a mapping", lineNumber);
            } else {
                deepest = std::max(deepest, m_lastDepth);
                pairs.add(std::move(split->key), std::move(value));
            }
            skipBlank();
        }
        return made(pairs.finish(), deepest + 1);
    }

    StructuredValue inlineValue(const YAMLText& input, int parentIndent, bool allowsSequenceAtSameIndent) {
        std::size_t i = 0;
        while (input.is(i, u' ')) ++i;
        std::optional<std::string> anchor;
        std::optional<std::string> tag;
        while (i < input.size() && (input.is(i, u'&') || input.is(i, u'!'))) {
            std::size_t end = i;
            while (end < input.size() && !input.is(end, u' ')) ++end;
            if (input.is(i, u'&'))
                anchor = input.utf8(i + 1, end);
            else
                tag = input.utf8(i, end);
            i = end;
            while (input.is(i, u' ')) ++i;
        }
        const std::size_t valuesBefore = m_values;
        StructuredValue value;
        if (i < input.size()) {
            value = scalarOrFlow(input.slice(i), parentIndent);
        } else {
            skipBlank();
            if (atEnd() || isDocumentBoundary(m_cursor)) {
                value = made(StructuredValue());
            } else {
                const Line& next = m_lines[m_cursor];
                if (next.indent <= parentIndent) {
                    if (allowsSequenceAtSameIndent && next.indent == parentIndent && isEntry(next.content))
                        value = node(next.indent);
                    else
                        value = made(StructuredValue());
                } else {
                    value = node(next.indent);
                }
            }
        }
        int depth = m_lastDepth;
        if (tag == "!!str" && value.isScalar() && value.scalarValue().kind != StructuredScalar::Kind::string) {
            value = StructuredValue::scalar(StructuredScalar::string(value.scalarValue().display));
        } else if (tag == "!!null") {
            value = StructuredValue();
            depth = 0;
        }
        m_lastDepth = depth;
        if (anchor) this->anchor(*anchor, {value, m_values - valuesBefore, depth});
        return value;
    }

    // Every value built passes here, with the depth of its tree.
    StructuredValue made(StructuredValue value, int depth = 0) {
        ++m_values;
        m_lastDepth = depth;
        return value;
    }

    StructuredValue scalarOrFlow(const YAMLText& text, int parentIndent) {
        const int valueLine = m_lines[m_cursor - 1].number;
        if (text.is(0, u'*')) {
            const Target& target = alias(text.utf8(1, text.size()), m_nesting, valueLine);
            m_values += target.values;
            m_lastDepth = target.depth;
            return target.value;
        }
        if (text.is(0, u'|') || text.is(0, u'>')) {
            YAMLScalars::BlockScalar block = YAMLScalars::blockScalar(
                text, parentIndent, valueLine, std::span<const YAMLText>(m_raws).subspan(m_cursor), m_endsWithoutLineFeed);
            m_cursor += block.linesTaken;
            return made(StructuredValue::scalar(StructuredScalar::string(block.text)));
        }
        if (text.is(0, u'[') || text.is(0, u'{') || text.is(0, u'"') || text.is(0, u'\'')) {
            YAMLText gathered = text.is(0, u'[') || text.is(0, u'{') ? gatherFlow(text) : gatherQuoted(text, text.unit(0));
            FlowParser reader(gathered, valueLine, this);
            StructuredValue value = reader.value(m_nesting);
            reader.skipWhiteSpace();
            if (reader.position() < gathered.size())
                fail("Unexpected text after a value: \u201C" + gathered.utf8(reader.position(), gathered.size()) + "\u201D",
                     valueLine);
            m_values += reader.valuesMade();
            m_lastDepth = reader.deepest() - m_nesting;
            return value;
        }
        return plainScalar(text, parentIndent);
    }

    StructuredValue plainScalar(const YAMLText& text, int parentIndent) {
        static const YAMLText kLineBreak = YAMLText::ascii("\n");
        std::vector<YAMLText> parts{text};
        std::vector<bool> isBreak{false};
        std::size_t i = m_cursor, after = m_cursor;
        while (i < m_lines.size()) {
            const Line& line = m_lines[i];
            if (!(line.indent > parentIndent || line.text.empty())) break;
            const YAMLText& c = line.content;
            if (line.indent == 0 && (isMarker(c, "---") || isMarker(c, "..."))) break;
            if (!c.empty()) {
                if (splitKey(c)) fail("Unexpected indentation, or a value that runs on into \u201Ckey:\u201D", line.number);
                parts.push_back(c);
                isBreak.push_back(false);
                after = ++i;
            } else {
                if (line.text.is(0, u'#')) break;
                parts.push_back(kLineBreak);
                isBreak.push_back(true);
                ++i;
            }
            if ((i & 1023) == 0) checkCancellation();
        }
        m_cursor = after;
        while (isBreak.size() > 1 && isBreak.back()) {
            isBreak.pop_back();
            parts.pop_back();
        }
        YAMLText joined;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            if (isBreak[k]) {
                joined.appendUnit(u'\n');
                continue;
            }
            if (!joined.empty() && !joined.endsWith(u'\n')) joined.appendUnit(u' ');
            joined.append(parts[k]);
        }
        return made(StructuredValue::scalar(YAMLScalars::resolvePlain(trimmedWhiteSpace(joined).utf8())));
    }

    YAMLText gatherFlow(const YAMLText& text) {
        YAMLText gathered = text;
        FlowParser::Balance balance;
        balance.feed(gathered);
        while (!balance.isBalanced()) {
            if (atEnd()) fail("A \u201C[\u201D or \u201C{\u201D is never closed", lastLineNumber());
            checkCancellation();
            std::size_t from = gathered.size();
            gathered.appendUnit(u'\n');
            gathered.append(m_lines[m_cursor].content);
            balance.feed(gathered, from);
            ++m_cursor;
        }
        return gathered;
    }

    YAMLText gatherQuoted(const YAMLText& text, char16_t quote) {
        YAMLText gathered = text;
        FlowParser::QuoteClosure closure(quote);
        closure.feed(gathered);
        while (!closure.isClosed()) {
            if (atEnd()) fail("A quoted string is never closed", lastLineNumber());
            checkCancellation();
            std::size_t from = gathered.size();
            YAMLText piece = trimmedWhiteSpace(m_raws[m_cursor]);
            if (!piece.empty()) {
                if (!gathered.endsWith(u'\n')) gathered.appendUnit(u' ');
                gathered.append(piece);
            } else {
                gathered.appendUnit(u'\n');
            }
            closure.feed(gathered, from);
            ++m_cursor;
        }
        return gathered;
    }

    std::vector<YAMLText> m_raws;
    std::vector<Line> m_lines;
    std::size_t m_cursor = 0;
    std::unordered_map<std::string, Target> m_anchors;
    int m_nesting = 0;
    bool m_endsWithoutLineFeed = false;
    std::size_t m_values = 0;       // values built so far, aliases counted expanded
    std::size_t m_aliasValues = 0;  // values that aliases stood for
    int m_lastDepth = 0;            // depth of the tree of the value built last
};

}  // namespace

StructuredValue parse(std::u16string_view text) { return Parser(text).parse(); }

}  // namespace brindleaf::YAMLParser
