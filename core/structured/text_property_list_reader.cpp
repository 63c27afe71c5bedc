/*
 * Parses the text form of a property list in one forward pass and builds the library's node tree
 * as it goes. The entry point makes a reader for one text; the reader first decides whether the
 * document is a lone string, a brace-less list of pairs or an ordinary value, and values then
 * recurse through dictionaries and arrays. All the parsing methods share one position and advance
 * it past what they accept. Errors go through fail(), which doesn't return, so the code after a
 * check can rely on it. A new node stays in its handle until it is released into its parent.
 */
#include "core/structured/text_property_list_reader.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "core/base/unicode.h"

namespace brindleaf::TextPropertyListReader {

using namespace property_list_reader_support;

namespace {

// Reads the text form by recursive descent, straight into the library's tree; the nesting limit
// bounds the recursion.
class TextReader {
public:
    // Keeps a view and no copy, so the text must outlive the reader.
    explicit TextReader(std::string_view text) : m_text(text) {}

    PlistHandle read() {
        skipSpaceAndComments();
        // A text that is empty or holds only space and comments is an empty dictionary, not an
        // error.
        if (atEnd()) return handle(plist_new_dict());
        std::size_t start = m_position;
        // A document that is a bare string followed by "=" is the brace-less strings form.
        if (isStringStart(current())) {
            // For "a = 1;" this reads "a", sees "=", and goes back to the start so that pairs()
            // can read the first key again like the others. A lone "a" is a string document, and
            // "a b" fails at the b.
            std::string first = string();
            skipSpaceAndComments();
            if (!atEnd() && (current() == '=' || current() == ';')) {
                m_position = start;
                return pairs(true);
            }
            if (atEnd()) return handle(plist_new_string(first.c_str()));
            fail(unexpected());
        }
        PlistHandle root = value(0);
        skipSpaceAndComments();
        if (!atEnd()) fail(unexpected());
        return root;
    }

private:
    bool atEnd() const { return m_position >= m_text.size(); }
    char current() const { return m_text[m_position]; }

    // Counts the newlines before the position, so the result describes the current position and
    // not where a construct began. Callers that want the starting line must ask before they
    // advance.
    int lineNumber() const {
        return 1 + static_cast<int>(std::count(
                       m_text.begin(),
                       m_text.begin() + static_cast<std::ptrdiff_t>(std::min(m_position, m_text.size())), '\n'));
    }

    std::string unexpected() const {
        if (atEnd()) return "Unexpected end of file at line " + std::to_string(lineNumber());
        // Takes in the UTF-8 continuation bytes (binary 10xxxxxx) so that the message quotes a
        // whole character: for é, bytes C3 A9, the end moves from one byte to two.
        std::size_t end = m_position + 1;
        while (end < m_text.size() && (static_cast<unsigned char>(m_text[end]) & 0xC0) == 0x80) ++end;
        return "Unexpected character \u201C" + std::string(m_text.substr(m_position, end - m_position)) +
               "\u201D at line " + std::to_string(lineNumber());
    }

    void skipSpaceAndComments() {
        while (!atEnd()) {
            char c = current();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++m_position;
            } else if (c == '/' && m_position + 1 < m_text.size() && m_text[m_position + 1] == '/') {
                while (!atEnd() && current() != '\n') ++m_position;
            } else if (c == '/' && m_position + 1 < m_text.size() && m_text[m_position + 1] == '*') {
                std::size_t end = m_text.find("*/", m_position + 2);
                if (end == std::string_view::npos) fail("Unterminated comment at line " + std::to_string(lineNumber()));
                m_position = end + 2;
            } else {
                return;
            }
        }
    }

    static bool isUnquotedCharacter(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
               c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
    }

    // Callers test this before string(), which guarantees that an unquoted token has at least one
    // character.
    static bool isStringStart(char c) { return c == '"' || c == '\'' || isUnquotedCharacter(c); }

    PlistHandle value(int depth) {
        // The root has depth 0 and each container passes depth + 1 to its children, so the check
        // stops the recursion before a level at the limit is read.
        if (depth >= kNestingLimit) fail(kTooDeep);
        skipSpaceAndComments();
        if (atEnd()) fail(unexpected());
        char c = current();
        if (c == '{') {
            ++m_position;
            PlistHandle dict = pairs(false, depth);
            // pairs() stops in front of the closing brace and leaves it for this caller to
            // consume.
            if (atEnd() || current() != '}') fail(unexpected());
            ++m_position;
            return dict;
        }
        if (c == '(') return array(depth);
        if (c == '<') return data();
        // The text form has no numbers or booleans of its own here: 12 and YES both become string
        // nodes.
        if (isStringStart(c)) return handle(plist_new_string(string().c_str()));
        fail(unexpected());
    }

    // Pairs "key = value;" (or "key;" in the strings form) up to "}" or the end.
    PlistHandle pairs(bool topLevel, int depth = 0) {
        PlistHandle dict = handle(plist_new_dict());
        while (true) {
            skipSpaceAndComments();
            if (atEnd()) {
                // Only the brace-less form may finish at the end of the text; inside braces the
                // end is an error. A "}" in the brace-less form isn't a string start and fails
                // below.
                if (topLevel) return dict;
                fail(unexpected());
            }
            if (!topLevel && current() == '}') return dict;
            if (!isStringStart(current())) fail(unexpected());
            std::string key = string();
            skipSpaceAndComments();
            PlistHandle item;
            // A key without a value stands for itself: "OK"; maps OK to OK.
            if (topLevel && !atEnd() && current() == ';') {
                item = handle(plist_new_string(key.c_str()));
            } else {
                if (atEnd() || current() != '=') fail(unexpected());
                ++m_position;
                item = value(depth + 1);
                skipSpaceAndComments();
            }
            // The last pair needs its semicolon too, so {a = 1} is rejected.
            if (atEnd() || current() != ';') fail("Missing \u201C;\u201D at line " + std::to_string(lineNumber()));
            ++m_position;
            // The dictionary takes over the released node. A repeated key replaces the earlier
            // value, so the last one wins.
            plist_dict_set_item(dict.get(), key.c_str(), item.release());
        }
    }

    PlistHandle array(int depth) {
        ++m_position;
        PlistHandle list = handle(plist_new_array());
        while (true) {
            skipSpaceAndComments();
            if (atEnd()) fail(unexpected());
            // Testing for the end before each element accepts both () and a trailing comma, as in
            // (a,). Two elements without a comma, as in (a b), fail further down.
            if (current() == ')') {
                ++m_position;
                return list;
            }
            plist_array_append_item(list.get(), value(depth + 1).release());
            skipSpaceAndComments();
            if (atEnd()) fail(unexpected());
            if (current() == ',') {
                ++m_position;
            } else if (current() != ')') {
                fail(unexpected());
            }
        }
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    PlistHandle data() {
        ++m_position;
        std::string bytes;
        // Holds the first digit of a byte until its partner arrives; -1 means none is waiting.
        // Space and comments may separate the two, so <4 8 69> gives the bytes 0x48 and 0x69.
        int high = -1;
        while (true) {
            skipSpaceAndComments();
            if (atEnd()) fail(unexpected());
            if (current() == '>') break;
            int digit = hexDigit(current());
            if (digit < 0) fail(unexpected());
            if (high < 0) {
                high = digit;
            } else {
                bytes.push_back(static_cast<char>(high * 16 + digit));
                high = -1;
            }
            ++m_position;
        }
        // An odd number of digits leaves half a byte, and the error then points at the ">".
        if (high >= 0) fail(unexpected());
        ++m_position;
        return handle(plist_new_data(bytes.data(), bytes.size()));
    }

    std::string string() {
        char c = current();
        if (c != '"' && c != '\'') {
            std::size_t start = m_position;
            while (!atEnd() && isUnquotedCharacter(current())) ++m_position;
            return std::string(m_text.substr(start, m_position - start));
        }
        // Taken before scanning, since an unterminated string is noticed only at the end of the
        // text, where lineNumber() would give the last line.
        const int startLine = lineNumber();
        const char quote = c;
        ++m_position;
        std::string out;
        while (true) {
            if (atEnd()) fail("Unterminated quoted string starting on line " + std::to_string(startLine));
            char d = current();
            ++m_position;
            if (d == quote) return out;
            if (d != '\\') {
                out.push_back(d);
                continue;
            }
            if (atEnd()) fail("Unterminated quoted string starting on line " + std::to_string(startLine));
            char e = current();
            ++m_position;
            switch (e) {
                case 'a': out.push_back('\a'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'v': out.push_back('\v'); break;
                case 'U':
                case 'u': {
                    char32_t code = 0;
                    int count = 0;
                    // Takes up to four hex digits and stops early at another character, so \U41
                    // followed by a space is "A".
                    while (count < 4 && !atEnd() && hexDigit(current()) >= 0) {
                        code = code * 16 + static_cast<char32_t>(hexDigit(current()));
                        ++m_position;
                        ++count;
                    }
                    // A high surrogate needs a second escape, six characters long, to form one
                    // code point. \UD83D\UDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. If
                    // the second half doesn't fit, the position stays put and that text is read
                    // again on its own.
                    if (code >= 0xD800 && code <= 0xDBFF && m_position + 6 <= m_text.size() &&
                        m_text[m_position] == '\\' &&
                        (m_text[m_position + 1] == 'U' || m_text[m_position + 1] == 'u')) {
                        char32_t low = 0;
                        bool ok = true;
                        for (int k = 0; k < 4; ++k) {
                            int v = hexDigit(m_text[m_position + 2 + static_cast<std::size_t>(k)]);
                            if (v < 0) ok = false;
                            low = low * 16 + static_cast<char32_t>(v < 0 ? 0 : v);
                        }
                        if (ok && low >= 0xDC00 && low <= 0xDFFF) {
                            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                            m_position += 6;
                        }
                    }
                    // A surrogate without its partner has no valid UTF-8 form, so it becomes the
                    // replacement character U+FFFD.
                    if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
                    out += unicode::utf8FromCodePoint(code);
                    break;
                }
                default:
                    // Up to three octal digits give a code point: \101 is 64 + 1 = 65, "A". The
                    // mask keeps the low eight bits, so \777, or 511, becomes 255. Values from 128
                    // up are written as two UTF-8 bytes, not as one raw byte.
                    if (e >= '0' && e <= '7') {
                        int code = e - '0';
                        for (int k = 0; k < 2 && !atEnd() && current() >= '0' && current() <= '7'; ++k)
                            code = code * 8 + (m_text[m_position++] - '0');
                        out += unicode::utf8FromCodePoint(static_cast<char32_t>(code & 0xFF));
                    } else {
                        out.push_back(e);  // \" \\ \' and any other character stand for themselves
                    }
            }
        }
    }

    std::string_view m_text;
    // Byte offset of the next unread character, from 0 to the size of the text. Only read() moves
    // it back, to reread the first key.
    std::size_t m_position = 0;
};

}  // namespace

// The nodes hold their own copies of strings and data, so the text is needed only during the call.
PlistHandle tree(std::string_view text) {
    return TextReader(text).read();
}

}  // namespace brindleaf::TextPropertyListReader
