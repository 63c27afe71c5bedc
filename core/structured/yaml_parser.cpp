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
    bool hasComment = false;
    // The indentation of the node that owns what the line holds: one less than `indent`, except on
    // lines rewritten for a sequence entry (the dash's column) or a "---" line (-1).
    int parentIndent = -1;
    bool onMarker = false;  // a "---" line that carries its document's content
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
                if (text.is(i, u'"') && prevIs(i, {u' ', u'[', u'{', u',', u':'}))
                    state = State::inDouble;
                else if (text.is(i, u'\'') && prevIs(i, {u' ', u'[', u'{', u',', u':'}))
                    state = State::inSingle;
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
    std::size_t end = text.size();
    while (end > 0 && (text.is(end - 1, u' ') || text.is(end - 1, u'\t'))) --end;
    line.hasComment = line.content.size() < end;
    line.text = std::move(text);
}

bool isSeparator(const YAMLText& text, std::size_t i) {
    return text.is(i, u' ') || text.is(i, u'\t');
}

bool isMarker(const YAMLText& text, std::string_view marker) {
    return text.startsWith(marker) && (text.size() == 3 || isSeparator(text, 3));
}

// An indicator character ("-", "?", ":") that stands alone or before white space.
bool isIndicator(const YAMLText& c, char16_t indicator) {
    return c.is(0, indicator) && (c.size() == 1 || isSeparator(c, 1));
}

bool isEntry(const YAMLText& c) {
    return isIndicator(c, u'-');
}

struct KeySplit {
    std::string key;
    YAMLText rest;
    // Node properties written before the key, and an alias standing for the key.
    std::optional<std::string> anchor, tag, alias;
    bool quoted = false;
};

// Skips node properties ("&anchor", "!tag") and the white space after each.
std::size_t skipProperties(const YAMLText& c, std::size_t i, KeySplit* split = nullptr) {
    while (c.is(i, u'&') || c.is(i, u'!')) {
        std::size_t end = i;
        while (end < c.size() && !isSeparator(c, end)) ++end;
        if (split) {
            if (c.is(i, u'&'))
                split->anchor = c.utf8(i + 1, end);
            else
                split->tag = c.utf8(i, end);
        }
        i = end;
        while (isSeparator(c, i)) ++i;
    }
    return i;
}

// A colon that ends a block key: followed by white space or the end.
bool isKeyColon(const YAMLText& c, std::size_t i) {
    return c.is(i, u':') && (i + 1 == c.size() || isSeparator(c, i + 1));
}

std::optional<KeySplit> splitKey(const YAMLText& whole) {
    KeySplit split;
    const std::size_t start = skipProperties(whole, 0, &split);
    if (start == whole.size()) return std::nullopt;
    YAMLText afterProperties;
    if (start > 0) afterProperties = whole.slice(start);
    const YAMLText& c = start > 0 ? afterProperties : whole;
    if (c.empty() || c.is(0, u'[') || c.is(0, u'{') || isEntry(c)) return std::nullopt;
    if (c.is(0, u'*')) {
        std::size_t end = 1;
        while (end < c.size() && !isSeparator(c, end)) ++end;
        std::size_t i = end;
        while (isSeparator(c, i)) ++i;
        if (end == 1 || i == end || !isKeyColon(c, i)) return std::nullopt;
        split.alias = c.utf8(1, end);
        split.rest = c.slice(i + 1);
        return split;
    }
    if (c.is(0, u'"') || c.is(0, u'\'')) {
        FlowParser reader(c, 0);
        StructuredScalar scalar;
        try {
            scalar = reader.quoted();
        } catch (const StructuredParseError&) {
            return std::nullopt;
        }
        std::size_t i = reader.position();
        while (isSeparator(c, i)) ++i;
        if (!c.is(i, u':')) return std::nullopt;
        if (i + 1 < c.size() && !isSeparator(c, i + 1)) return std::nullopt;
        split.key = scalar.kind == StructuredScalar::Kind::string ? scalar.comparisonKey : scalar.display;
        split.rest = c.slice(i + 1);
        split.quoted = true;
        return split;
    }
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (!isKeyColon(c, i)) continue;
        YAMLText key = trimmed(c.slice(0, i));
        if (key.empty()) return std::nullopt;
        split.key = key.utf8();
        split.rest = c.slice(i + 1);
        return split;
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
            std::u16string_view piece =
                text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
            if (!piece.empty() && piece.back() == u'\r') piece.remove_suffix(1);
            YAMLText raw = YAMLText::from(piece, breaker);
            Line line;
            line.number = number++;
            std::size_t indent = 0;
            while (raw.is(indent, u' ')) ++indent;
            line.indent = static_cast<int>(indent);
            line.parentIndent = line.indent - 1;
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

    void anchor(const std::string& name, Target target) override { m_anchors[unicode::nfc(name)] = std::move(target); }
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

    // A "%YAML" directive names one version, once per document.
    void directive(const YAMLText& c, bool& sawVersion) {
        const int number = m_lines[m_cursor].number;
        if (!(c.startsWith("%YAML") && (c.size() == 5 || isSeparator(c, 5)))) return;
        std::size_t i = 5;
        while (isSeparator(c, i)) ++i;
        std::size_t digits = 0, dots = 0;
        for (; i < c.size() && !isSeparator(c, i); ++i) {
            if (c.is(i, u'.'))
                ++dots;
            else if (c.isSingle(i) && c.unit(i) >= u'0' && c.unit(i) <= u'9')
                ++digits;
            else
                digits = 0, dots = 2;
        }
        while (isSeparator(c, i)) ++i;
        if (sawVersion || dots != 1 || digits < 2 || i < c.size())
            fail("Invalid directive \u201C" + c.utf8() + "\u201D", number);
        sawVersion = true;
    }

    std::vector<StructuredValue> readDocuments() {
        std::vector<StructuredValue> documents;
        bool directives = false, sawVersion = false;
        int directiveLine = 0;
        while (true) {
            skipBlank();
            if (atEnd()) break;
            Line& line = m_lines[m_cursor];
            YAMLText c = line.content;
            if (line.indent == 0) {
                if (c.is(0, u'%')) {
                    directive(c, sawVersion);
                    directives = true;
                    directiveLine = line.number;
                    ++m_cursor;
                    continue;
                }
                if (isMarker(c, "---")) {
                    directives = sawVersion = false;
                    std::size_t restStart = 3;
                    while (isSeparator(c, restStart)) ++restStart;
                    if (restStart < c.size()) {
                        line.indent = static_cast<int>(restStart);
                        line.parentIndent = -1;
                        line.onMarker = true;
                        setText(line, c.slice(restStart));
                    } else {
                        ++m_cursor;
                    }
                    documents.push_back(document());
                    continue;
                }
                if (isMarker(c, "...")) {
                    if (directives) break;
                    if (c.size() > 3) fail("Unexpected text: \u201C" + c.utf8() + "\u201D", line.number);
                    ++m_cursor;
                    continue;
                }
            }
            if (directives) break;
            documents.push_back(document());
        }
        if (directives) fail("A directive must be followed by \u201C---\u201D", directiveLine);
        return documents;
    }

    StructuredValue document() {
        m_anchors.clear();
        skipBlank();
        if (atEnd() || isDocumentBoundary(m_cursor)) return StructuredValue();
        StructuredValue root = node(0);
        skipBlank();
        if (!atEnd() && !isDocumentBoundary(m_cursor))
            fail("Unexpected text: \u201C" + m_lines[m_cursor].content.utf8() + "\u201D", m_lines[m_cursor].number);
        return root;
    }

    struct NestingScope {
        explicit NestingScope(int& n) : nesting(n) { ++nesting; }
        ~NestingScope() { --nesting; }
        int& nesting;
    };

    // `keyIndent`: the indentation of the key whose value this node is, if any; a sequence may
    // stand at that indentation after a line of node properties.
    StructuredValue node(int minimumIndent, std::optional<int> keyIndent = std::nullopt) {
        NestingScope scope(m_nesting);
        if (m_nesting > kNestingLimit - 1) fail("Nested too deeply", currentLineNumber());
        skipBlank();
        if (atEnd() || m_lines[m_cursor].indent < minimumIndent || isDocumentBoundary(m_cursor))
            return made(StructuredValue());
        checkIndentation();
        const Line& line = m_lines[m_cursor];
        const YAMLText& c = line.content;  // a rewrite of this line happens only inside `sequence`
        if (isIndicator(c, u'?')) fail("Complex keys (\u201C? \u201D) aren't supported", currentLineNumber());
        // Block collections start on a line of their own, not on a "---" line.
        if (line.onMarker && (isEntry(c) || splitKey(c)))
            fail("Unexpected text: \u201C" + c.utf8() + "\u201D", line.number);
        if (isEntry(c)) return sequence(line.indent);
        if (splitKey(c)) return mapping(line.indent);
        const int parentIndent = line.parentIndent;
        ++m_cursor;
        if (keyIndent && skipProperties(c, 0) == c.size()) return inlineValue(c, *keyIndent, true);
        return inlineValue(c, parentIndent, false);
    }

    // Tabs may separate, but never indent a block collection.
    void checkIndentation() const {
        const Line& line = m_lines[m_cursor];
        const YAMLText& raw = m_raws[m_cursor];
        if (!raw.is(static_cast<std::size_t>(line.indent), u'\t') && !(line.text.is(0, u'\t') && !line.content.empty()))
            return;
        std::size_t i = 0;
        while (isSeparator(line.content, i)) ++i;
        YAMLText rest = line.content.slice(i);
        if (rest.empty()) return;
        if (isEntry(rest) || isIndicator(rest, u'?') || splitKey(rest))
            fail("Tabs can't be used for indentation", line.number);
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
            bool tab = false;
            while (isSeparator(line.text, spaces)) {
                tab = tab || line.text.is(spaces, u'\t');
                ++spaces;
            }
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
                if (tab && (isEntry(stripComment(rest)) || splitKey(stripComment(rest))))
                    fail("Tabs can't be used for indentation", line.number);
                line.indent = indent + static_cast<int>(spaces);
                line.parentIndent = indent;
                setText(line, std::move(rest));
                entry = node(indent + 1);
            }
            if (fromNode) deepest = std::max(deepest, m_lastDepth);
            entries.push_back(std::move(entry));
            skipBlank();
        }
        return made(StructuredValue::array(std::move(entries)), deepest + 1);
    }

    // The text of a key, with its anchor stored and an alias resolved.
    std::string keyText(KeySplit& split, int lineNumber) {
        if (split.alias) {
            if (split.anchor || split.tag) fail("An alias can't have an anchor or a tag", lineNumber);
            const Target& target = alias(*split.alias, m_nesting, lineNumber);
            return FlowParser::key(target.value);
        }
        if (split.tag) checkTag(*split.tag, lineNumber);
        if (split.anchor) {
            StructuredScalar scalar = split.quoted || split.tag == "!!str" || split.tag == "!"
                                          ? StructuredScalar::string(split.key)
                                          : YAMLScalars::resolvePlain(split.key);
            anchor(*split.anchor, {StructuredValue::scalar(std::move(scalar)), 1, 0});
        }
        return std::move(split.key);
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
            if (isIndicator(c, u'?')) fail("Complex keys (\u201C? \u201D) aren't supported", line.number);
            std::optional<KeySplit> split = splitKey(c);
            if (!split) fail("Expected \u201Ckey: value\u201D, found \u201C" + c.utf8() + "\u201D", line.number);
            const int lineNumber = line.number;
            ++m_cursor;
            std::string key = keyText(*split, lineNumber);
            StructuredValue value = inlineValue(split->rest, indent, true);
            if (key == "<<") {
                // Merged pairs sit one level below the value (two below an array of mappings).
                deepest = std::max(deepest, m_lastDepth - (value.isArray() ? 2 : 1));
                if (!pairs.merge(value)) fail("A merge key (<<) needs a mapping", lineNumber);
            } else {
                deepest = std::max(deepest, m_lastDepth);
                pairs.add(std::move(key), std::move(value));
            }
            skipBlank();
        }
        return made(pairs.finish(), deepest + 1);
    }

    // Tag characters exclude the flow indicators, except in the verbatim form "!<…>".
    void checkTag(const std::string& tag, int lineNumber) const {
        if (tag.starts_with("!<")) return;
        if (tag.find_first_of("{}[],") != std::string::npos) fail("Invalid tag \u201C" + tag + "\u201D", lineNumber);
    }

    StructuredValue inlineValue(const YAMLText& input, int parentIndent, bool allowsSequenceAtSameIndent) {
        const int lineNumber = m_lines[m_cursor - 1].number;
        std::size_t i = 0;
        while (isSeparator(input, i)) ++i;
        std::optional<std::string> anchor;
        std::optional<std::string> tag;
        while (i < input.size() && (input.is(i, u'&') || input.is(i, u'!'))) {
            std::size_t end = i;
            while (end < input.size() && !isSeparator(input, end)) ++end;
            if (input.is(i, u'&'))
                anchor = input.utf8(i + 1, end);
            else
                tag = input.utf8(i, end);
            i = end;
            while (isSeparator(input, i)) ++i;
        }
        if (tag) checkTag(*tag, lineNumber);
        const std::size_t valuesBefore = m_values;
        StructuredValue value;
        bool empty = false;
        if (i < input.size()) {
            if (input.is(i, u'*') && (anchor || tag)) fail("An alias can't have an anchor or a tag", lineNumber);
            value = scalarOrFlow(input.slice(i), parentIndent);
        } else {
            skipBlank();
            if (atEnd() || isDocumentBoundary(m_cursor)) {
                value = made(StructuredValue());
                empty = true;
            } else {
                const Line& next = m_lines[m_cursor];
                if (next.indent <= parentIndent) {
                    if (allowsSequenceAtSameIndent && next.indent == parentIndent && isEntry(next.content)) {
                        value = node(next.indent);
                    } else {
                        value = made(StructuredValue());
                        empty = true;
                    }
                } else {
                    value =
                        node(next.indent, allowsSequenceAtSameIndent ? std::optional<int>(parentIndent) : std::nullopt);
                }
            }
        }
        int depth = m_lastDepth;
        if ((tag == "!!str" || tag == "!") && value.isScalar() &&
            value.scalarValue().kind != StructuredScalar::Kind::string) {
            value = StructuredValue::scalar(StructuredScalar::string(empty ? "" : value.scalarValue().display));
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

    // The lines from the cursor on; a final line feed ends the last line rather than starting one.
    std::span<const YAMLText> remainingLines() const {
        std::span<const YAMLText> lines(m_raws);
        if (!m_endsWithoutLineFeed && !lines.empty()) lines = lines.first(lines.size() - 1);
        return m_cursor < lines.size() ? lines.subspan(m_cursor) : std::span<const YAMLText>();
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
            YAMLScalars::BlockScalar block =
                YAMLScalars::blockScalar(text, parentIndent, valueLine, remainingLines(), m_endsWithoutLineFeed);
            m_cursor += block.linesTaken;
            return made(StructuredValue::scalar(StructuredScalar::string(block.text)));
        }
        if (text.is(0, u'[') || text.is(0, u'{') || text.is(0, u'"') || text.is(0, u'\'')) {
            YAMLText gathered = text.is(0, u'[') || text.is(0, u'{') ? gatherFlow(text, parentIndent)
                                                                     : gatherQuoted(text, text.unit(0), parentIndent);
            FlowParser reader(gathered, valueLine, this);
            StructuredValue value = reader.value(m_nesting);
            reader.skipWhiteSpace();
            if (reader.position() < gathered.size())
                fail("Unexpected text after a value: \u201C" + gathered.utf8(reader.position(), gathered.size()) +
                         "\u201D",
                     valueLine);
            m_values += reader.valuesMade();
            m_lastDepth = reader.deepest() - m_nesting;
            return value;
        }
        return plainScalar(text, parentIndent);
    }

    // Plain scalars cannot begin with an indicator, nor hold ": " (that would be a key).
    void checkPlain(const YAMLText& c, int lineNumber) const {
        if (isEntry(c) || isIndicator(c, u'?') || isIndicator(c, u':') || c.is(0, u'%') || c.is(0, u'@') ||
            c.is(0, u'`') || c.is(0, u',') || c.is(0, u']') || c.is(0, u'}'))
            fail("A plain value can't begin with \u201C" + c.utf8(0, 1) + "\u201D", lineNumber);
        for (std::size_t i = 0; i < c.size(); ++i)
            if (isKeyColon(c, i))
                fail("Unexpected indentation, or a value that runs on into \u201Ckey:\u201D", lineNumber);
    }

    StructuredValue plainScalar(const YAMLText& text, int parentIndent) {
        static const YAMLText kLineBreak = YAMLText::ascii("\n");
        checkPlain(text, m_lines[m_cursor - 1].number);
        std::vector<YAMLText> parts{text};
        std::vector<bool> isBreak{false};
        std::size_t i = m_cursor, after = m_cursor;
        // A comment ends a plain scalar.
        bool ended = m_lines[m_cursor - 1].hasComment;
        while (i < m_lines.size() && !ended) {
            const Line& line = m_lines[i];
            if (!(line.indent > parentIndent || line.text.empty())) break;
            const YAMLText& c = line.content;
            if (line.indent == 0 && (isMarker(c, "---") || isMarker(c, "..."))) break;
            if (!c.empty()) {
                if (splitKey(c))
                    fail("Unexpected indentation, or a value that runs on into \u201Ckey:\u201D", line.number);
                std::size_t lead = 0;
                while (isSeparator(c, lead)) ++lead;
                parts.push_back(lead ? c.slice(lead) : c);
                isBreak.push_back(false);
                after = ++i;
                ended = line.hasComment;
            } else {
                if (line.hasComment) break;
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

    // A continuation line of a flow collection or a quoted scalar stands inside its parent, and
    // no document marker interrupts it.
    void checkContinuation(int parentIndent, bool allowsClosingBracket, const char* unclosed) const {
        const Line& line = m_lines[m_cursor];
        if (line.indent == 0 && (isMarker(line.content, "---") || isMarker(line.content, "...")))
            fail("Unexpected text: \u201C" + line.content.utf8() + "\u201D", line.number);
        if (line.indent > parentIndent || line.content.empty()) return;
        std::size_t i = 0;
        while (isSeparator(line.content, i)) ++i;
        if (allowsClosingBracket && (line.content.is(i, u']') || line.content.is(i, u'}'))) return;
        fail(unclosed, line.number);
    }

    YAMLText gatherFlow(const YAMLText& text, int parentIndent) {
        YAMLText gathered = text;
        FlowParser::Balance balance;
        balance.feed(gathered);
        while (!balance.isBalanced()) {
            if (atEnd()) fail("A \u201C[\u201D or \u201C{\u201D is never closed", lastLineNumber());
            checkCancellation();
            checkContinuation(parentIndent, /*allowsClosingBracket=*/true,
                              "A \u201C[\u201D or \u201C{\u201D is never closed");
            std::size_t from = gathered.size();
            gathered.appendUnit(u'\n');
            gathered.append(m_lines[m_cursor].content);
            balance.feed(gathered, from);
            ++m_cursor;
        }
        return gathered;
    }

    // Gathers raw lines, so that the quoted scalar folds them itself.
    YAMLText gatherQuoted(const YAMLText& text, char16_t quote, int parentIndent) {
        YAMLText gathered = text;
        FlowParser::QuoteClosure closure(quote);
        closure.feed(gathered);
        if (closure.isClosed()) return gathered;
        const Line& first = m_lines[m_cursor - 1];
        if (!first.hasComment) gathered.append(first.text, first.content.size(), first.text.size());
        while (!closure.isClosed()) {
            if (atEnd()) fail("A quoted string is never closed", lastLineNumber());
            checkCancellation();
            checkContinuation(parentIndent, /*allowsClosingBracket=*/false, "A quoted string is never closed");
            std::size_t from = gathered.size();
            gathered.appendUnit(u'\n');
            gathered.append(m_raws[m_cursor]);
            closure.feed(gathered, from);
            ++m_cursor;
        }
        // A comment may follow the closing quote.
        for (std::size_t i = closure.closedAt() + 1; i < gathered.size(); ++i)
            if (gathered.is(i, u'#') && isSeparator(gathered, i - 1)) return gathered.slice(0, i);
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

StructuredValue parse(std::u16string_view text) {
    return Parser(text).parse();
}

}  // namespace brindleaf::YAMLParser
