/*
 * Parses JSON by recursive descent over UTF-8 bytes, and decodes, compares, summarizes and
 * re-indents the result. One parser template serves two builders: the first keeps tokens as
 * written, for formatting and comparison, and the second makes structured values without an
 * intermediate tree. The parser passes tokens to its builder as slices of the input, and string
 * escapes are interpreted apart from the syntax check, by the decoding step. Syntax errors leave
 * through one throwing function, which works out line and column from the byte position.
 */
#include "core/structured/json_document.h"

#include <algorithm>

#include "core/base/unicode.h"
#include "core/structured/json_value_reader.h"
#include "core/structured/text_support.h"

namespace brindleaf {

namespace {

constexpr int kMaximumDepth = 100;

std::string describeError(const std::string& message, int line, int column) {
    return "Invalid JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Builds the raw-token tree.
struct TreeBuilder {
    using Node = JSONNode;
    using Member = JSONMember;
    static Node string(std::string_view raw) { return JSONNode::scalar(std::string(raw)); }
    static Node number(std::string_view raw) { return JSONNode::scalar(std::string(raw)); }
    static Node literal(std::string_view word) { return JSONNode::scalar(std::string(word)); }
    static Member member(std::string_view rawKey, Node value) {
        // The decoded key serves lookup and comparison; the raw one lets the writer reproduce the
        // key exactly.
        return JSONMember{JSONDocument::decode(rawKey), std::string(rawKey), std::move(value)};
    }
    static Node object(std::vector<Member> members) { return JSONNode::object(std::move(members)); }
    static Node array(std::vector<Node> elements) { return JSONNode::array(std::move(elements)); }
};

// Builds structured values directly, as converting the raw-token tree would.
struct ValueBuilder {
    using Node = StructuredValue;
    using Member = StructuredValue::Entry;
    static Node string(std::string_view raw) {
        // Without escapes the token is already the quoted display form of its text.
        if (raw.find('\\') == std::string_view::npos)
            return StructuredValue::scalar(StructuredScalar(StructuredScalar::Kind::string, std::string(raw),
                                                            std::string(raw.substr(1, raw.size() - 2))));
        return StructuredValue::scalar(StructuredScalar::string(JSONDocument::decode(raw)));
    }
    static Node number(std::string_view raw) { return StructuredValue::scalar(StructuredScalar::number(raw)); }
    static Node literal(std::string_view word) {
        if (word == "null") return StructuredValue();
        // The parser passes just null, true and false, so whatever is left after the two
        // comparisons is false.
        return StructuredValue::scalar(StructuredScalar::boolean(word == "true"));
    }
    static Member member(std::string_view rawKey, Node value) {
        return Member{JSONDocument::decode(rawKey), std::move(value)};
    }
    static Node object(std::vector<Member> members) { return StructuredValue::dictionary(std::move(members)); }
    static Node array(std::vector<Node> elements) { return StructuredValue::array(std::move(elements)); }
};

// Works on UTF-8 bytes; positions are turned into scalar counts only when an error is reported.
template <typename Builder>
class Parser {
public:
    using Node = typename Builder::Node;
    using Member = typename Builder::Member;

    explicit Parser(std::string_view text) : m_text(text) {}

    Node parse() {
        skipWhiteSpace();
        Node root = value(0);
        skipWhiteSpace();
        // A document holds one value: in "1 2" the second number is refused here.
        if (m_position < m_text.size()) fail("Unexpected text after the JSON value");
        return root;
    }

private:
    [[noreturn]] void fail(const std::string& message) { failAt(message, m_position); }

    [[noreturn]] void failAt(const std::string& message, std::size_t position) {
        // Keeps the scans below inside the text for any position passed in.
        position = std::min(position, m_text.size());
        int line = 1;
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < position; ++i)
            if (m_text[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        // Both numbers start at 1. UTF-8 continuation bytes are not counted, so a character
        // outside ASCII takes one column: in ["é" 1] the digit is at byte offset 6 but in column
        // 6, where counting bytes would give 7.
        int column = 1;
        for (std::size_t i = lineStart; i < position; ++i)
            if ((static_cast<unsigned char>(m_text[i]) & 0xC0) != 0x80) ++column;
        throw JSONSyntaxError(message, line, column);
    }

    void skipWhiteSpace() {
        while (m_position < m_text.size()) {
            char c = m_text[m_position];
            // These four are the white space JSON allows. Others, such as a no-break space, are
            // left for the caller to refuse.
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++m_position;
        }
    }

    bool atEnd() const { return m_position >= m_text.size(); }
    // Has no bounds check, so callers must rule out the end of the text first.
    char current() const { return m_text[m_position]; }

    // Takes the continuation bytes along with the lead byte, so the error message never quotes
    // half a character.
    std::string currentScalar() const {
        std::size_t end = m_position + 1;
        while (end < m_text.size() && (static_cast<unsigned char>(m_text[end]) & 0xC0) == 0x80) ++end;
        return std::string(m_text.substr(m_position, end - m_position));
    }

    Node value(int depth) {
        // Bounds the recursion and with it the stack use. The root has depth 0, so a scalar may
        // sit inside 99 arrays but not 100, while 100 nested arrays pass if the innermost is
        // empty, since that one never asks for a child.
        if (depth > kMaximumDepth - 1) fail("Nesting is deeper than " + std::to_string(kMaximumDepth) + " levels");
        if (atEnd()) fail("Expected a value");
        char c = current();
        switch (c) {
            case '"': return Builder::string(string());
            case '[': return array(depth);
            case '{': return object(depth);
            case 't': return literal("true");
            case 'f': return literal("false");
            case 'n': return literal("null");
            default:
                if (c == '-' || isDigit(c)) return Builder::number(number());
                fail("Unexpected character \u201C" + currentScalar() + "\u201D");
        }
    }

    // Children are gathered on a reused stack per level and then moved once into a vector of
    // exactly their size.
    template <typename T>
    static std::vector<T> take(std::vector<T>& scratch) {
        std::vector<T> out;
        out.reserve(scratch.size());
        for (T& item : scratch) out.push_back(std::move(item));
        // Clearing keeps the capacity, so the next container at this level reuses the allocation.
        // It also restores the rule that a level's list is empty when a container starts filling
        // it.
        scratch.clear();
        return out;
    }

    Node object(int depth) {
        ++m_position;
        skipWhiteSpace();
        if (!atEnd() && current() == '}') {
            ++m_position;
            return Builder::object({});
        }
        // Each depth has its own list, so a nested object can't mix its members with those of the
        // one around it.
        if (m_memberScratch.size() <= static_cast<std::size_t>(depth))
            m_memberScratch.resize(static_cast<std::size_t>(depth) + 1);
        while (true) {
            skipWhiteSpace();
            // Also refuses a trailing comma, because after a comma the loop comes back here and
            // needs another key.
            if (atEnd() || current() != '"') fail("Expected a key in double quotes");
            std::string_view rawKey = string();
            skipWhiteSpace();
            if (atEnd() || current() != ':') fail("Expected \u201C:\u201D after the key");
            ++m_position;
            skipWhiteSpace();
            Node child = value(depth + 1);
            // The list is looked up again after the child is parsed. A deeper object may have
            // resized the outer vector, which would leave a reference taken earlier dangling.
            m_memberScratch[static_cast<std::size_t>(depth)].push_back(Builder::member(rawKey, std::move(child)));
            skipWhiteSpace();
            if (atEnd()) fail("Expected \u201C,\u201D or \u201C}\u201D");
            if (current() == ',') {
                ++m_position;
                continue;
            }
            if (current() == '}') {
                ++m_position;
                return Builder::object(take(m_memberScratch[static_cast<std::size_t>(depth)]));
            }
            fail("Expected \u201C,\u201D or \u201C}\u201D");
        }
    }

    Node array(int depth) {
        ++m_position;
        skipWhiteSpace();
        if (!atEnd() && current() == ']') {
            ++m_position;
            return Builder::array({});
        }
        if (m_elementScratch.size() <= static_cast<std::size_t>(depth))
            m_elementScratch.resize(static_cast<std::size_t>(depth) + 1);
        while (true) {
            skipWhiteSpace();
            // After a trailing comma, as in [1,], this call meets the closing bracket and reports
            // it as an unexpected character.
            Node child = value(depth + 1);
            m_elementScratch[static_cast<std::size_t>(depth)].push_back(std::move(child));
            skipWhiteSpace();
            if (atEnd()) fail("Expected \u201C,\u201D or \u201C]\u201D");
            if (current() == ',') {
                ++m_position;
                continue;
            }
            if (current() == ']') {
                ++m_position;
                return Builder::array(take(m_elementScratch[static_cast<std::size_t>(depth)]));
            }
            fail("Expected \u201C,\u201D or \u201C]\u201D");
        }
    }

    // Returns the token with both quotes, as a slice of the input. It finds the closing quote
    // without judging escapes; what an escape means is settled in decode.
    std::string_view string() {
        std::size_t start = m_position++;
        const std::size_t n = m_text.size();
        while (true) {
            if (m_position >= n) failAt("The string is never closed", n);
            // Unsigned, so that UTF-8 bytes from 0x80 up don't compare as negative and get taken
            // for control characters.
            unsigned char c = static_cast<unsigned char>(m_text[m_position]);
            if (c == '\\') {
                // Steps over the escaped byte too, so \" doesn't end the string. If the backslash
                // is the last byte, the position passes the end and the check at the top of the
                // loop reports an unclosed string.
                m_position += 2;
            } else if (c == '"') {
                ++m_position;
                return m_text.substr(start, m_position - start);
            } else if (c < 0x20) {
                fail("Control characters must be escaped in strings");
            } else {
                ++m_position;
            }
        }
    }

    // The C-locale decimal conversion accepts exactly: -?digits(.digits*)?([eE][+-]?digits)?
    static bool convertsToDouble(std::string_view token) {
        std::size_t i = 0, n = token.size();
        if (i < n && token[i] == '-') ++i;
        std::size_t digitsStart = i;
        while (i < n && isDigit(token[i])) ++i;
        // At least one digit must come before any point or exponent.
        if (i == digitsStart) return false;
        if (i < n && token[i] == '.') {
            ++i;
            while (i < n && isDigit(token[i])) ++i;
        }
        if (i < n && (token[i] == 'e' || token[i] == 'E')) {
            ++i;
            if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
            std::size_t exponentStart = i;
            while (i < n && isDigit(token[i])) ++i;
            // An exponent needs digits of its own, so 1e and 1e+ are refused.
            if (i == exponentStart) return false;
        }
        // Anything left over, as in 1.2.3 or 1-2, makes the token invalid.
        return i == n;
    }

    // Gathers every character that can occur in a number and checks the token afterwards, so that
    // the message quotes all of it. For 1-2 the error names the whole token and its position is
    // just behind it, at column 4.
    std::string_view number() {
        std::size_t start = m_position;
        if (current() == '-') ++m_position;
        if (atEnd() || !isDigit(current())) fail("Expected a digit");
        while (!atEnd()) {
            char c = current();
            if (!isDigit(c) && c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') break;
            ++m_position;
        }
        std::string_view token = m_text.substr(start, m_position - start);
        if (!convertsToDouble(token)) fail("\u201C" + std::string(token) + "\u201D isn't a valid number");
        return token;
    }

    Node literal(std::string_view word) {
        // Near the end of the text substr returns a shorter slice, so "tru" simply compares
        // unequal. What follows the word isn't examined here: the x of nullx is left for the
        // caller, which refuses it.
        if (m_text.substr(m_position, word.size()) != word) fail("Expected \u201C" + std::string(word) + "\u201D");
        m_position += word.size();
        return Builder::literal(word);
    }

    // Borrowed, so the bytes must stay alive until parsing ends.
    std::string_view m_text;
    std::size_t m_position = 0;
    // Indexed by nesting depth. Members and elements need separate lists because their types
    // differ.
    std::vector<std::vector<Member>> m_memberScratch;
    std::vector<std::vector<Node>> m_elementScratch;
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads four hexadecimal digits, most significant first: 00E9 gives 14 * 16 + 9 = 233. On false
// the output may hold a partial number and must not be used.
bool readHex4(std::string_view s, std::size_t at, char32_t& out) {
    if (at + 4 > s.size()) return false;
    out = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        int v = hexValue(s[at + k]);
        if (v < 0) return false;
        out = out * 16 + static_cast<char32_t>(v);
    }
    return true;
}

// Standard JSON string decoding of the text between the quotes; false when the standard refuses it.
bool decodeStrictly(std::string_view inner, std::string& out) {
    // Decoding never lengthens the text: a six-byte escape yields at most three bytes and a
    // twelve-byte surrogate pair yields four. One reservation is therefore enough.
    out.reserve(inner.size());
    for (std::size_t i = 0; i < inner.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(inner[i]);
        if (c < 0x20 || c == '"') return false;
        if (c != '\\') {
            out.push_back(static_cast<char>(c));
            continue;
        }
        if (++i >= inner.size()) return false;
        switch (inner[i]) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '/': out.push_back('/'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                char32_t unit;
                if (!readHex4(inner, i + 1, unit)) return false;
                // Moves from the u to the last digit; the loop increment then steps past the
                // escape.
                i += 4;
                if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // unpaired low surrogate
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    char32_t low;
                    // A high surrogate means something only with a low one directly behind it, so
                    // the next six bytes must be a second escape in the low range.
                    if (i + 2 >= inner.size() || inner[i + 1] != '\\' || inner[i + 2] != 'u' ||
                        !readHex4(inner, i + 3, low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    i += 6;
                    // Each half carries ten bits. For D83D and DE00 this is 0x10000 + 0xF400 +
                    // 0x200 = 0x1F600.
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
                out += unicode::utf8FromCodePoint(unit);
                break;
            }
            default: return false;
        }
    }
    return true;
}

// Appends a node starting at the current end of the output. The caller has already indented that
// line, and level is the depth at which the closing bracket goes.
void write(const JSONNode& node, std::string& out, int level, const std::string& unit, bool sortKeys) {
    auto indentation = [&](int count) {
        for (int k = 0; k < count; ++k) out += unit;
    };
    switch (node.kind()) {
        case JSONNode::Kind::scalar: out += node.raw(); return;
        case JSONNode::Kind::object: {
            if (node.members().empty()) {
                out += "{}";
                return;
            }
            std::vector<const JSONMember*> members;
            members.reserve(node.members().size());
            for (const auto& m : node.members()) members.push_back(&m);
            // Pointers are sorted instead of nodes, so the tree stays untouched. Each key is
            // normalized once and compared bytewise, which puts B before a, and the stable sort
            // keeps duplicate keys in document order.
            if (sortKeys) {
                std::vector<std::pair<std::string, const JSONMember*>> keyed;
                keyed.reserve(members.size());
                for (const JSONMember* m : members) keyed.emplace_back(unicode::nfc(m->key), m);
                std::stable_sort(keyed.begin(), keyed.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                for (std::size_t k = 0; k < keyed.size(); ++k) members[k] = keyed[k].second;
            }
            out += "{\n";
            for (std::size_t k = 0; k < members.size(); ++k) {
                indentation(level + 1);
                out += members[k]->rawKey;
                out += ": ";
                write(members[k]->value, out, level + 1, unit, sortKeys);
                out += k + 1 < members.size() ? ",\n" : "\n";
            }
            indentation(level);
            out += "}";
            return;
        }
        case JSONNode::Kind::array: {
            if (node.elements().empty()) {
                out += "[]";
                return;
            }
            out += "[\n";
            for (std::size_t k = 0; k < node.elements().size(); ++k) {
                indentation(level + 1);
                write(node.elements()[k], out, level + 1, unit, sortKeys);
                out += k + 1 < node.elements().size() ? ",\n" : "\n";
            }
            indentation(level);
            out += "]";
            return;
        }
    }
}

}  // namespace

JSONNode JSONNode::object(std::vector<JSONMember> members) {
    JSONNode node;
    node.m_content = std::move(members);
    return node;
}

JSONNode JSONNode::array(std::vector<JSONNode> elements) {
    JSONNode node;
    node.m_content = std::move(elements);
    return node;
}

JSONNode JSONNode::scalar(std::string raw) {
    JSONNode node;
    node.m_content = std::move(raw);
    return node;
}

JSONNode::Kind JSONNode::kind() const noexcept {
    // The numbers follow the order of the variant's alternatives: string, members, elements.
    // Reordering those means changing this switch.
    switch (m_content.index()) {
        case 1: return Kind::object;
        case 2: return Kind::array;
        default: return Kind::scalar;
    }
}

const std::vector<JSONMember>& JSONNode::members() const noexcept {
    // A shared empty list lets the function return a reference for nodes of other kinds as well.
    // For an object the reference points into the node itself and lives no longer than it does.
    static const std::vector<JSONMember> none;
    auto* members = std::get_if<std::vector<JSONMember>>(&m_content);
    return members ? *members : none;
}

const std::vector<JSONNode>& JSONNode::elements() const noexcept {
    static const std::vector<JSONNode> none;
    auto* elements = std::get_if<std::vector<JSONNode>>(&m_content);
    return elements ? *elements : none;
}

const std::string& JSONNode::raw() const noexcept {
    static const std::string none;
    auto* raw = std::get_if<std::string>(&m_content);
    return raw ? *raw : none;
}

std::string JSONNode::summary() const {
    switch (kind()) {
        case Kind::object: return members().size() == 1 ? "{1 key}" : "{" + std::to_string(members().size()) + " keys}";
        case Kind::array:
            return elements().size() == 1 ? "[1 item]" : "[" + std::to_string(elements().size()) + " items]";
        case Kind::scalar: break;
    }
    const std::string& text = raw();
    // The byte count is tested first because it is cheap, and 80 bytes can't hold more than 80
    // characters. Longer texts are cut to 77 characters and an ellipsis.
    if (text.size() <= 80 || structured_text::characterCount(text) <= 80) return text;
    return structured_text::firstCharacters(text, 77) + "\u2026";
}

// Stricter than the change list: members must come in the same order, and numbers compare by
// spelling, so 1 and 1.0 are unequal here.
bool JSONNode::operator==(const JSONNode& other) const {
    if (kind() != other.kind()) return false;
    switch (kind()) {
        case Kind::object: return members() == other.members();
        case Kind::array: return elements() == other.elements();
        case Kind::scalar: return structured_text::equal(raw(), other.raw());
    }
    return false;
}

bool JSONMember::operator==(const JSONMember& other) const {
    return structured_text::equal(key, other.key) && value == other.value;
}

// The base class is initialized before the members, so the description is built while the message
// is still intact, and only then is the message moved.
JSONSyntaxError::JSONSyntaxError(std::string message, int line, int column)
    : Error(describeError(message, line, column)), m_message(std::move(message)), m_line(line), m_column(column) {}

namespace JSONDocument {

JSONNode parse(std::string_view utf8) {
    return Parser<TreeBuilder>(utf8).parse();
}

JSONNode parse(std::u16string_view text) {
    // The converted text can be local, because the tree copies the tokens it keeps.
    std::string utf8 = unicode::toUtf8(text);
    return parse(std::string_view(utf8));
}

std::string decode(std::string_view rawToken) {
    // Too short to have two quotes, so there is nothing to strip.
    if (rawToken.size() < 2) return std::string(rawToken);
    std::string_view inner = rawToken.substr(1, rawToken.size() - 2);
    if (inner.find('\\') == std::string_view::npos) return std::string(inner);
    std::string out;
    // On failure the partly filled buffer is dropped and the text between the quotes is returned
    // as written. The token "\q" gives a backslash and a q, and an unpaired surrogate escape stays
    // spelled out.
    if (decodeStrictly(inner, out)) return out;
    return std::string(inner);
}

std::u16string format(std::u16string_view text, int indent, bool sortKeys) {
    JSONNode root = parse(text);
    // Zero and negative widths give an empty unit, so lines still break but aren't indented.
    // Without the test a negative width would turn into a huge size.
    std::string unit(indent > 0 ? static_cast<std::size_t>(indent) : 0, ' ');
    std::string out;
    write(root, out, 0, unit, sortKeys);
    out.push_back('\n');
    return unicode::toUtf16(out);
}

bool startsLikeJSON(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && unicode::isWhiteSpace(unicode::codePointAt(text, i))) i = unicode::nextIndex(text, i);
    if (i >= text.size()) return false;
    if (text[i] != u'{' && text[i] != u'[') {
        // A mark joined to the white space before it belongs to that character, which is skipped.
        if (i == 0) return false;
        // Limits the clustering to 64 code units past the white space, however long the text is.
        // For a space, a combining accent and a brace, the scan above stops at the accent. The
        // space and accent then form one cluster, which is skipped, and the brace decides.
        std::size_t end = std::min(text.size(), i + 64);
        auto clusters = unicode::graphemeClusters(text.substr(0, end));
        bool found = false;
        for (auto cluster : clusters) {
            if (!unicode::isWhiteSpace(unicode::codePointAt(cluster, 0))) {
                found = cluster[0] == u'{' || cluster[0] == u'[';
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

bool looksLikeJSON(std::u16string_view text) {
    // Spares a full parse for most other text, and also means that a bare number or string doesn't
    // count, although it is valid JSON.
    if (!startsLikeJSON(text)) return false;
    try {
        parse(text);
        return true;
    } catch (const JSONSyntaxError&) {
        return false;
    }
}

}  // namespace JSONDocument

namespace json_detail {

// Accepts the same grammar and throws the same errors as the tree parse, since just the builder
// differs.
StructuredValue parseValue(std::string_view utf8) {
    return Parser<ValueBuilder>(utf8).parse();
}

}  // namespace json_detail

}  // namespace brindleaf
