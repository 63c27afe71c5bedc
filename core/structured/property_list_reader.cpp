#include "core/structured/property_list_reader.h"

#include <libxml/xmlreader.h>
#include <plist/plist.h>
#include <xxhash.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/c_locale.h"
#include "core/base/unicode.h"
#include "core/structured/text_support.h"

namespace brindleaf::PropertyListReader {

namespace {

constexpr std::string_view kUnreadable = "The data couldn\u2019t be read because it isn\u2019t in the correct format.";
constexpr std::string_view kTooDeep = "The data couldn\u2019t be read because it is nested too deeply.";
constexpr std::string_view kTooManyValues =
    "The data couldn\u2019t be read because it expands to more than 1,000,000 values.";

// Values below this depth are replaced by one scalar that stands for their content.
constexpr int kDepthLimit = 200;
// Deeper documents are refused, so that neither our readers nor the library run out of stack.
constexpr int kNestingLimit = 1000;
// Shared objects are copied once per reference; beyond this many copies a list is refused.
constexpr std::uint64_t kExpansionLimit = 1'000'000;

// Seconds between 1970-01-01 and 2001-01-01, the epoch of property-list dates.
constexpr std::int64_t kReferenceDateOffset = 978307200;

[[noreturn]] void fail(std::string_view message) {
    throw StructuredParseError(StructuredFormat::propertyList, std::string(message));
}

struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistHandle = std::unique_ptr<void, PlistDeleter>;

PlistHandle handle(plist_t node) {
    return PlistHandle(node);
}

// --- The old-style text form ------------------------------------------------------------------

class TextReader {
public:
    explicit TextReader(std::string_view text) : m_text(text) {}

    PlistHandle read() {
        skipSpaceAndComments();
        if (atEnd()) return handle(plist_new_dict());
        std::size_t start = m_position;
        // A document that is a bare string followed by "=" is the brace-less strings form.
        if (isStringStart(current())) {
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

    int lineNumber() const {
        return 1 + static_cast<int>(std::count(
                       m_text.begin(),
                       m_text.begin() + static_cast<std::ptrdiff_t>(std::min(m_position, m_text.size())), '\n'));
    }

    std::string unexpected() const {
        if (atEnd()) return "Unexpected end of file at line " + std::to_string(lineNumber());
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

    static bool isStringStart(char c) { return c == '"' || c == '\'' || isUnquotedCharacter(c); }

    PlistHandle value(int depth) {
        if (depth >= kNestingLimit) fail(kTooDeep);
        skipSpaceAndComments();
        if (atEnd()) fail(unexpected());
        char c = current();
        if (c == '{') {
            ++m_position;
            PlistHandle dict = pairs(false, depth);
            if (atEnd() || current() != '}') fail(unexpected());
            ++m_position;
            return dict;
        }
        if (c == '(') return array(depth);
        if (c == '<') return data();
        if (isStringStart(c)) return handle(plist_new_string(string().c_str()));
        fail(unexpected());
    }

    // Pairs "key = value;" (or "key;" in the strings form) up to "}" or the end.
    PlistHandle pairs(bool topLevel, int depth = 0) {
        PlistHandle dict = handle(plist_new_dict());
        while (true) {
            skipSpaceAndComments();
            if (atEnd()) {
                if (topLevel) return dict;
                fail(unexpected());
            }
            if (!topLevel && current() == '}') return dict;
            if (!isStringStart(current())) fail(unexpected());
            std::string key = string();
            skipSpaceAndComments();
            PlistHandle item;
            if (topLevel && !atEnd() && current() == ';') {
                item = handle(plist_new_string(key.c_str()));
            } else {
                if (atEnd() || current() != '=') fail(unexpected());
                ++m_position;
                item = value(depth + 1);
                skipSpaceAndComments();
            }
            if (atEnd() || current() != ';') fail("Missing \u201C;\u201D at line " + std::to_string(lineNumber()));
            ++m_position;
            plist_dict_set_item(dict.get(), key.c_str(), item.release());
        }
    }

    PlistHandle array(int depth) {
        ++m_position;
        PlistHandle list = handle(plist_new_array());
        while (true) {
            skipSpaceAndComments();
            if (atEnd()) fail(unexpected());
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
                    while (count < 4 && !atEnd() && hexDigit(current()) >= 0) {
                        code = code * 16 + static_cast<char32_t>(hexDigit(current()));
                        ++m_position;
                        ++count;
                    }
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
                    if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
                    out += unicode::utf8FromCodePoint(code);
                    break;
                }
                default:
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
    std::size_t m_position = 0;
};

// --- Bytes to a library tree -------------------------------------------------------------------

std::uint64_t bigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < width; ++k) value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
    return value;
}

// The object table of a binary property list, read before the library (which recurses and copies
// every shared object once per reference) sees the bytes. Structures that make no sense are left
// to the library to refuse.
class BinaryLayout {
public:
    explicit BinaryLayout(std::string_view bytes) : m_bytes(bytes) {
        if (bytes.size() < 8 + 32) return;
        m_trailer = bytes.size() - 32;
        m_offsetSize = static_cast<unsigned char>(bytes[m_trailer + 6]);
        m_refSize = static_cast<unsigned char>(bytes[m_trailer + 7]);
        m_objects = bigEndian(bytes, m_trailer + 8, 8);
        m_top = bigEndian(bytes, m_trailer + 16, 8);
        m_table = bigEndian(bytes, m_trailer + 24, 8);
        m_valid = m_offsetSize >= 1 && m_offsetSize <= 8 && m_refSize >= 1 && m_refSize <= 8 && m_objects > 0 &&
                  m_objects <= bytes.size() && m_top < m_objects && m_table < m_trailer &&
                  (m_trailer - m_table) / m_offsetSize >= m_objects;
    }

    bool valid() const { return m_valid; }
    std::uint64_t objects() const { return m_objects; }
    std::uint64_t top() const { return m_top; }

    // Where the object starts, or nothing when that is outside the data. The library also reads an
    // object that starts inside the eight-byte header when `inHeader` allows it.
    std::optional<std::size_t> offset(std::uint64_t object, bool inHeader = false) const {
        std::uint64_t at = bigEndian(m_bytes, static_cast<std::size_t>(m_table + object * m_offsetSize), m_offsetSize);
        if ((at < 8 && !inHeader) || at >= m_trailer) return std::nullopt;
        return static_cast<std::size_t>(at);
    }

    // The count in a marker's low four bits, or in the integer that follows; `at` moves past it.
    std::optional<std::uint64_t> count(unsigned char marker, std::size_t& at) const {
        std::uint64_t count = marker & 0x0F;
        if (count != 0x0F) return count;
        if (at >= m_trailer) return std::nullopt;
        unsigned char intMarker = static_cast<unsigned char>(m_bytes[at]);
        std::size_t width = std::size_t{1} << (intMarker & 0x0F);
        if ((intMarker >> 4) != 1 || width > 8 || at + 1 + width > m_trailer) return std::nullopt;
        count = bigEndian(m_bytes, at + 1, width);
        at += 1 + width;
        return count;
    }

    // The objects an array, set or dictionary refers to (a dictionary's keys, then its values).
    void children(std::uint64_t object, std::vector<std::uint64_t>& out) const {
        out.clear();
        std::optional<std::size_t> start = offset(object);
        if (!start) return;
        unsigned char marker = static_cast<unsigned char>(m_bytes[*start]);
        unsigned type = marker >> 4;
        if (type != 0xA && type != 0xC && type != 0xD) return;
        std::size_t at = *start + 1;
        std::optional<std::uint64_t> items = count(marker, at);
        if (!items || *items > m_trailer) return;
        std::uint64_t refs = type == 0xD ? *items * 2 : *items;
        if (refs > (m_trailer - at) / m_refSize) return;
        for (std::uint64_t k = 0; k < refs; ++k) {
            std::uint64_t child = bigEndian(m_bytes, at + static_cast<std::size_t>(k) * m_refSize, m_refSize);
            if (child < m_objects) out.push_back(child);
        }
    }

    std::size_t trailer() const { return m_trailer; }

private:
    std::string_view m_bytes;
    std::size_t m_trailer = 0;
    std::size_t m_offsetSize = 0, m_refSize = 0;
    std::uint64_t m_objects = 0, m_top = 0, m_table = 0;
    bool m_valid = false;
};

// Refuses a binary list that nests too deeply, or whose shared containers would expand, once
// every reference is a copy, to more values than the file itself holds by over `kExpansionLimit`.
// Walked without recursion; each object is measured once.
void checkBinaryShape(const BinaryLayout& layout) {
    if (!layout.valid()) return;
    const auto objects = static_cast<std::size_t>(layout.objects());
    constexpr std::uint64_t kSaturated = std::uint64_t{1} << 62;
    std::vector<int> depth(objects, -1);
    std::vector<std::uint64_t> expanded(objects, 0);  // values of the subtree once copied out
    std::vector<char> onPath(objects, 0);
    std::uint64_t written = 1;  // the values the file holds: the top object and every reference
    struct Frame {
        std::uint64_t object;
        std::vector<std::uint64_t> children;
        std::size_t next = 0;
        int deepest = 0;
        std::uint64_t values = 1;
    };
    std::vector<Frame> stack;
    auto enter = [&](std::uint64_t object) {
        Frame frame{object, {}, 0, 0, 1};
        layout.children(object, frame.children);
        written += frame.children.size();
        onPath[object] = 1;
        stack.push_back(std::move(frame));
    };
    auto add = [&](std::uint64_t& values, std::uint64_t more) { values = std::min(kSaturated, values + more); };
    enter(layout.top());
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.children.size()) {
            std::uint64_t child = frame.children[frame.next++];
            if (onPath[child]) return;  // a cycle: the library refuses it
            if (depth[child] >= 0) {
                frame.deepest = std::max(frame.deepest, depth[child] + 1);
                add(frame.values, expanded[child]);
                continue;
            }
            if (stack.size() > static_cast<std::size_t>(kNestingLimit)) fail(kTooDeep);
            enter(child);
            continue;
        }
        int result = frame.children.empty() ? 0 : std::max(frame.deepest, 1);
        std::uint64_t values = frame.values;
        depth[frame.object] = result;
        expanded[frame.object] = values;
        onPath[frame.object] = 0;
        stack.pop_back();
        if (result > kNestingLimit) fail(kTooDeep);
        if (!stack.empty()) {
            stack.back().deepest = std::max(stack.back().deepest, result + 1);
            add(stack.back().values, values);
        } else if (values > written && values - written > kExpansionLimit) {
            fail(kTooManyValues);
        }
    }
}

// The library drops a lone surrogate from a UTF-16 string, so "\uD800a" would read as "a". A copy of
// the bytes with each one replaced by U+FFFD keeps such strings distinct; nothing when there is none.
std::optional<std::string> withLoneSurrogatesReplaced(std::string_view bytes, const BinaryLayout& layout) {
    if (!layout.valid()) return std::nullopt;
    std::optional<std::string> copy;
    for (std::uint64_t object = 0; object < layout.objects(); ++object) {
        std::optional<std::size_t> start = layout.offset(object);
        if (!start) continue;
        unsigned char marker = static_cast<unsigned char>(bytes[*start]);
        if ((marker >> 4) != 0x6) continue;
        std::size_t at = *start + 1;
        std::optional<std::uint64_t> units = layout.count(marker, at);
        if (!units || *units > (layout.trailer() - at) / 2) continue;
        auto unit = [&](std::uint64_t k) {
            return static_cast<char16_t>(bigEndian(bytes, at + static_cast<std::size_t>(k) * 2, 2));
        };
        for (std::uint64_t k = 0; k < *units; ++k) {
            char16_t u = unit(k);
            if (u < 0xD800 || u > 0xDFFF) continue;
            if (u <= 0xDBFF && k + 1 < *units && unit(k + 1) >= 0xDC00 && unit(k + 1) <= 0xDFFF) {
                ++k;
                continue;
            }
            if (!copy) copy.emplace(bytes);
            (*copy)[at + static_cast<std::size_t>(k) * 2] = '\xFF';
            (*copy)[at + static_cast<std::size_t>(k) * 2 + 1] = '\xFD';
        }
    }
    return copy;
}

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a));
    }
    auto converted = unicode::toUtf8Strict(units);
    if (!converted) fail(kUnreadable);
    return *converted;
}

// Whether a dictionary key holds a NUL character. The library keeps keys as C strings and stops
// the process on such a key, so these lists are refused before it sees them.
bool hasKeyWithNul(std::string_view bytes, const BinaryLayout& layout) {
    if (!layout.valid()) return false;
    std::vector<std::uint64_t> children;
    for (std::uint64_t object = 0; object < layout.objects(); ++object) {
        std::optional<std::size_t> start = layout.offset(object);
        if (!start || (static_cast<unsigned char>(bytes[*start]) >> 4) != 0xD) continue;
        layout.children(object, children);
        for (std::size_t k = 0; k < children.size() / 2; ++k) {
            std::optional<std::size_t> keyStart = layout.offset(children[k], /*inHeader=*/true);
            if (!keyStart) continue;
            const auto marker = static_cast<unsigned char>(bytes[*keyStart]);
            const unsigned type = marker >> 4;
            if (type != 0x5 && type != 0x6) continue;
            std::size_t at = *keyStart + 1;
            std::optional<std::uint64_t> units = layout.count(marker, at);
            const std::size_t width = type == 0x5 ? 1 : 2;
            if (!units || *units > (layout.trailer() - at) / width) continue;
            for (std::uint64_t u = 0; u < *units; ++u) {
                if (bigEndian(bytes, at + static_cast<std::size_t>(u) * width, width) == 0) return true;
            }
        }
    }
    return false;
}

PlistHandle binaryTree(std::string_view bytes) {
    const BinaryLayout layout(bytes);
    checkBinaryShape(layout);
    if (hasKeyWithNul(bytes, layout)) fail(kUnreadable);
    std::optional<std::string> replaced = withLoneSurrogatesReplaced(bytes, layout);
    if (replaced) bytes = *replaced;
    plist_t root = nullptr;
    plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root) fail(kUnreadable);
    return handle(root);
}

// The text of a list that is not binary: UTF-16 with a byte-order mark becomes UTF-8 in
// `converted`, and a UTF-8 mark is dropped.
std::string_view listText(std::string_view bytes, std::string& converted) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        converted = utf16ToUtf8(bytes.substr(2), bytes[0] == '\xFE');
        return converted;
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return bytes;
}

bool isXml(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '<' && first + 1 < text.size() &&
           (text[first + 1] == '?' || text[first + 1] == '!' || text[first + 1] == 'p');
}

// --- Library tree to values -----------------------------------------------------------------

std::string hex(const unsigned char* bytes, std::size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

std::string base64(const unsigned char* bytes, std::size_t count) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((count + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < count; i += 3) {
        std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], alphabet[v & 63]};
    }
    if (i + 1 == count) {
        std::uint32_t v = bytes[i] << 16;
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == count) {
        std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], '='};
    }
    return out;
}

StructuredScalar realScalar(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return StructuredScalar::number(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

StructuredScalar dataScalar(const unsigned char* bytes, std::size_t length) {
    std::string display = "<" + std::to_string(length) + " bytes";
    if (length > 0) {
        display += ": " + hex(bytes, std::min<std::size_t>(length, 16));
        if (length > 16) display += "\u2026";
    }
    display += ">";
    return StructuredScalar(StructuredScalar::Kind::data, display, base64(bytes, length));
}

// Shown as "…", but keyed by its content so that differences further down still count.
StructuredScalar cutOff(const std::string& contentHash) {
    return StructuredScalar(StructuredScalar::Kind::string, "\u2026", "\u2026" + contentHash);
}

std::string isoDate(std::int64_t seconds) {
    std::int64_t days = seconds / 86400, rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    days += 719468;
    std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    std::int64_t doe = days - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t year = yoe + era * 400;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    if (month <= 2) ++year;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return buffer;
}

std::string keyText(const char* key) {
    return key ? std::string(key) : std::string();
}

void hashInto(XXH3_state_t* state, std::string_view text) {
    std::uint64_t size = text.size();
    XXH3_128bits_update(state, &size, sizeof size);
    XXH3_128bits_update(state, text.data(), text.size());
}

std::string hashText(XXH128_hash_t hash) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%016llx%016llx", static_cast<unsigned long long>(hash.high64),
                  static_cast<unsigned long long>(hash.low64));
    return buffer;
}

StructuredScalar leaf(plist_t node);

// Calls `visit(key, child)` for each entry of a dictionary node, in the library's order.
template <typename Visit>
void forEachEntry(plist_t dictionary, Visit&& visit) {
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(dictionary, &it);
    while (true) {
        char* key = nullptr;
        plist_t child = nullptr;
        plist_dict_next_item(dictionary, it, &key, &child);
        if (!child) {
            free(key);
            break;
        }
        std::string text = keyText(key);
        free(key);
        visit(std::move(text), child);
    }
    free(it);
}

// A hash of a subtree's content that, like the conversion, ignores the order of dictionary keys.
// Nesting is bounded by `kNestingLimit`, so the recursion is too.
std::string contentHash(plist_t node) {
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
    XXH3_128bits_reset(state.get());
    switch (plist_get_node_type(node)) {
        case PLIST_DICT: {
            std::vector<std::pair<std::string, std::string>> children;
            forEachEntry(node, [&](std::string key, plist_t child) {
                children.emplace_back(unicode::nfc(key), contentHash(child));
            });
            std::stable_sort(children.begin(), children.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            hashInto(state.get(), "{");
            for (const auto& [key, hash] : children) {
                hashInto(state.get(), key);
                hashInto(state.get(), hash);
            }
            break;
        }
        case PLIST_ARRAY: {
            hashInto(state.get(), "[");
            uint32_t count = plist_array_get_size(node);
            for (uint32_t i = 0; i < count; ++i) hashInto(state.get(), contentHash(plist_array_get_item(node, i)));
            break;
        }
        default: {
            StructuredScalar scalar = leaf(node);
            hashInto(state.get(), StructuredScalar::rawValue(scalar.kind));
            hashInto(state.get(), scalar.comparisonKey);
        }
    }
    return hashText(XXH3_128bits_digest(state.get()));
}

// The same hash of a value already converted: dictionaries hold their entries sorted by key.
std::string contentHash(const StructuredValue& value) {
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
    XXH3_128bits_reset(state.get());
    if (value.isDictionary()) {
        hashInto(state.get(), "{");
        for (const StructuredValue::Entry& entry : value.entries()) {
            hashInto(state.get(), unicode::nfc(entry.key));
            hashInto(state.get(), contentHash(entry.value));
        }
    } else if (value.isArray()) {
        hashInto(state.get(), "[");
        for (const StructuredValue& element : value.elements()) hashInto(state.get(), contentHash(element));
    } else {
        const StructuredScalar& scalar = value.scalarValue();
        hashInto(state.get(), StructuredScalar::rawValue(scalar.kind));
        hashInto(state.get(), scalar.comparisonKey);
    }
    return hashText(XXH3_128bits_digest(state.get()));
}

StructuredScalar leaf(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_STRING:
        case PLIST_KEY: {
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            return StructuredScalar::string(text ? std::string_view(text, length) : std::string_view());
        }
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return StructuredScalar::boolean(value != 0);
        }
        case PLIST_UINT: {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            // The library keeps integers in 64 bits; negative ones come back in two's complement.
            return StructuredScalar::number(std::to_string(static_cast<std::int64_t>(value)));
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return realScalar(value);
        }
        case PLIST_DATE: {
            int32_t seconds = 0, microseconds = 0;
            plist_get_date_val(node, &seconds, &microseconds);
            std::int64_t whole = static_cast<std::int64_t>(seconds) + (microseconds < 0 ? -1 : 0);
            std::string text = isoDate(whole + kReferenceDateOffset);
            return StructuredScalar(StructuredScalar::Kind::date, text, text);
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const auto* bytes = reinterpret_cast<const unsigned char*>(plist_get_data_ptr(node, &length));
            return dataScalar(bytes, static_cast<std::size_t>(length));
        }
        case PLIST_UID: {
            uint64_t value = 0;
            plist_get_uid_val(node, &value);
            std::string text = "<UID " + std::to_string(value) + ">";
            return StructuredScalar(StructuredScalar::Kind::string, text, text);
        }
        default: return StructuredScalar(StructuredScalar::Kind::string, "<unknown>", "<unknown>");
    }
}

StructuredValue convert(plist_t node, int depth) {
    if (depth >= kDepthLimit) {
        return StructuredValue::scalar(cutOff(contentHash(node)));
    }
    switch (plist_get_node_type(node)) {
        case PLIST_DICT: {
            std::vector<std::pair<std::string, StructuredValue::Entry>> sorted;
            forEachEntry(node, [&](std::string text, plist_t child) {
                std::string sortKey = unicode::nfc(text);
                sorted.emplace_back(std::move(sortKey),
                                    StructuredValue::Entry{std::move(text), convert(child, depth + 1)});
            });
            std::stable_sort(sorted.begin(), sorted.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<StructuredValue::Entry> entries;
            entries.reserve(sorted.size());
            for (auto& item : sorted) entries.push_back(std::move(item.second));
            return StructuredValue::dictionary(std::move(entries));
        }
        case PLIST_ARRAY: {
            std::vector<StructuredValue> elements;
            uint32_t count = plist_array_get_size(node);
            elements.reserve(count);
            for (uint32_t i = 0; i < count; ++i) elements.push_back(convert(plist_array_get_item(node, i), depth + 1));
            return StructuredValue::array(std::move(elements));
        }
        default: return StructuredValue::scalar(leaf(node));
    }
}

// --- The XML form ---------------------------------------------------------------------------

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Decimal (leading zeros and all) or "0x" hexadecimal, with an optional sign, from -2^63 to
// 2^64 - 1; the value in decimal, or nothing for anything else.
std::optional<std::string> integerText(std::string_view text) {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (negative && magnitude > std::uint64_t{1} << 63) return std::nullopt;
    return (negative && magnitude != 0 ? "-" : "") + std::to_string(magnitude);
}

// "2001-01-01T00:00:00Z", fields in range: already the display form of a date.
bool isValidDate(std::string_view text) {
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return false;
    auto field = [&](std::size_t at, std::size_t width) -> int {
        int value = 0;
        for (std::size_t k = at; k < at + width; ++k) {
            if (text[k] < '0' || text[k] > '9') return -1;
            value = value * 10 + (text[k] - '0');
        }
        return value;
    };
    const int year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const int hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return false;
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= (month == 2 && !leap ? 28 : kDays[month - 1]);
}

// Base64 with white space anywhere and "=" padding only at the end; nothing when malformed.
std::optional<std::string> base64Decoded(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    std::size_t digits = 0, padding = 0;
    for (char c : text) {
        if (isSpace(c)) continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        int value = c >= 'A' && c <= 'Z'   ? c - 'A'
                    : c >= 'a' && c <= 'z' ? c - 'a' + 26
                    : c >= '0' && c <= '9' ? c - '0' + 52
                    : c == '+'             ? 62
                    : c == '/'             ? 63
                                           : -1;
        if (value < 0 || padding > 0) return std::nullopt;
        group = group << 6 | static_cast<std::uint32_t>(value);
        if (++digits % 4 == 0) {
            bytes += {static_cast<char>(group >> 16), static_cast<char>(group >> 8), static_cast<char>(group)};
            group = 0;
        }
    }
    if (padding > 2 || (digits + padding) % 4 != 0 || (padding > 0 && digits % 4 == 0)) return std::nullopt;
    if (digits % 4 == 2) bytes.push_back(static_cast<char>(group >> 4));
    if (digits % 4 == 3) bytes += {static_cast<char>(group >> 10), static_cast<char>(group >> 2)};
    return bytes;
}

struct XmlReaderDeleter {
    void operator()(xmlTextReaderPtr reader) const { xmlFreeTextReader(reader); }
};

void ignoreXmlError(void*, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {}

// Reads an XML property list straight into values, one node at a time (so nesting costs no
// stack), with the values the format allows and nothing else: a malformed value is refused
// rather than read as some other value.
class XmlListReader {
public:
    // `utf8` overrides the declared encoding, for text converted from UTF-16.
    XmlListReader(std::string_view text, bool utf8) {
        static std::once_flag initialised;
        std::call_once(initialised, [] { xmlInitParser(); });
        if (text.size() > static_cast<std::size_t>(INT_MAX)) fail(kUnreadable);
        // No entity substitution, no DTD loading, no network.
        m_reader.reset(xmlReaderForMemory(text.data(), static_cast<int>(text.size()), nullptr, utf8 ? "UTF-8" : nullptr,
                                          XML_PARSE_NONET | XML_PARSE_HUGE));
        if (!m_reader) fail(kUnreadable);
        xmlTextReaderSetErrorHandler(m_reader.get(), ignoreXmlError, nullptr);
    }

    StructuredValue read() {
        xmlTextReaderPtr reader = m_reader.get();
        int status;
        while ((status = xmlTextReaderRead(reader)) == 1) {
            switch (xmlTextReaderNodeType(reader)) {
                case XML_READER_TYPE_ELEMENT: {
                    const auto* name = reinterpret_cast<const char*>(xmlTextReaderConstName(reader));
                    const bool empty = xmlTextReaderIsEmptyElement(reader) == 1;
                    element(name ? name : "");
                    if (empty) endElement();
                    break;
                }
                case XML_READER_TYPE_END_ELEMENT: endElement(); break;
                case XML_READER_TYPE_TEXT:
                case XML_READER_TYPE_CDATA:
                case XML_READER_TYPE_WHITESPACE:
                case XML_READER_TYPE_SIGNIFICANT_WHITESPACE: {
                    const auto* value = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader));
                    text(value ? value : "");
                    break;
                }
                case XML_READER_TYPE_ENTITY_REFERENCE: fail(kUnreadable);  // entities are not expanded
                default: break;  // comments, processing instructions, the document type
            }
        }
        if (status != 0 || !m_stack.empty() || !m_result) fail(kUnreadable);
        return std::move(*m_result);
    }

private:
    enum class Scalar { none, key, string, integer, real, date, data, yes, no };

    struct Frame {
        enum class Kind { plist, dictionary, array } kind;
        int depth;                                                                 // of the container's own value
        std::vector<std::pair<std::string, StructuredValue::Entry>> entries = {};  // sort key, entry
        std::unordered_map<std::string, std::size_t> positions = {};               // of each key in `entries`
        std::optional<std::string> key = std::nullopt;                             // waiting for its value
        std::vector<StructuredValue> elements = {};
        bool holdsValue = false;  // of a plist element
    };

    // The depth of the next value, or nothing when no value may come here.
    std::optional<int> nextValueDepth() const {
        if (m_stack.empty()) return m_result ? std::nullopt : std::optional<int>(0);
        const Frame& parent = m_stack.back();
        switch (parent.kind) {
            case Frame::Kind::plist:
                if (parent.holdsValue) return std::nullopt;
                return 0;
            case Frame::Kind::dictionary:
                if (!parent.key) return std::nullopt;
                return parent.depth + 1;
            case Frame::Kind::array: return parent.depth + 1;
        }
        return std::nullopt;
    }

    void element(std::string_view name) {
        if (m_open != Scalar::none) fail(kUnreadable);  // no markup inside a value
        if (name == "plist" && m_stack.empty() && !m_result && !m_seenRoot) {
            m_seenRoot = true;
            m_stack.push_back(Frame{.kind = Frame::Kind::plist, .depth = -1});
            return;
        }
        m_seenRoot = true;
        if (name == "key") {
            if (m_stack.empty() || m_stack.back().kind != Frame::Kind::dictionary || m_stack.back().key)
                fail(kUnreadable);
            open(Scalar::key);
            return;
        }
        std::optional<int> depth = nextValueDepth();
        if (!depth) fail(kUnreadable);
        if (name == "dict" || name == "array") {
            // Deeper documents are refused, so that nothing that walks the values runs out of stack.
            if (*depth >= kNestingLimit) fail(kTooDeep);
            m_stack.push_back(
                Frame{.kind = name == "dict" ? Frame::Kind::dictionary : Frame::Kind::array, .depth = *depth});
            return;
        }
        static constexpr std::pair<std::string_view, Scalar> kScalars[] = {
            {"string", Scalar::string}, {"integer", Scalar::integer}, {"real", Scalar::real}, {"date", Scalar::date},
            {"data", Scalar::data},     {"true", Scalar::yes},        {"false", Scalar::no},
        };
        for (const auto& [scalarName, scalar] : kScalars) {
            if (name == scalarName) {
                open(scalar);
                return;
            }
        }
        fail(kUnreadable);
    }

    void open(Scalar scalar) {
        m_open = scalar;
        m_content.clear();
    }

    void text(std::string_view value) {
        if (m_open != Scalar::none) {
            m_content += value;
        } else if (!trimmed(value).empty()) {
            fail(kUnreadable);  // text between values
        }
    }

    void endElement() {
        if (m_open != Scalar::none) {
            Scalar scalar = std::exchange(m_open, Scalar::none);
            if (scalar == Scalar::key) {
                m_stack.back().key = std::move(m_content);
                return;
            }
            int depth = *nextValueDepth();
            deliver(StructuredValue::scalar(scalarValue(scalar, m_content)), depth);
            return;
        }
        if (m_stack.empty()) fail(kUnreadable);
        Frame frame = std::move(m_stack.back());
        m_stack.pop_back();
        switch (frame.kind) {
            case Frame::Kind::plist:
                if (!frame.holdsValue) fail(kUnreadable);
                return;
            case Frame::Kind::dictionary: {
                if (frame.key) fail(kUnreadable);  // a key without a value
                std::stable_sort(frame.entries.begin(), frame.entries.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                std::vector<StructuredValue::Entry> entries;
                entries.reserve(frame.entries.size());
                for (auto& item : frame.entries) entries.push_back(std::move(item.second));
                deliver(StructuredValue::dictionary(std::move(entries)), frame.depth);
                return;
            }
            case Frame::Kind::array: deliver(StructuredValue::array(std::move(frame.elements)), frame.depth); return;
        }
    }

    static StructuredScalar scalarValue(Scalar scalar, std::string_view content) {
        switch (scalar) {
            case Scalar::string: return StructuredScalar::string(content);
            case Scalar::integer: {
                std::optional<std::string> value = integerText(content);
                if (!value) fail(kUnreadable);
                return StructuredScalar::number(*value);
            }
            case Scalar::real: {
                std::optional<double> value = cLocale::parseDouble(trimmed(content));
                if (!value) fail(kUnreadable);
                return realScalar(*value);
            }
            case Scalar::date: {
                std::string_view date = trimmed(content);
                if (!isValidDate(date)) fail(kUnreadable);
                return StructuredScalar(StructuredScalar::Kind::date, std::string(date), std::string(date));
            }
            case Scalar::data: {
                std::optional<std::string> bytes = base64Decoded(content);
                if (!bytes) fail(kUnreadable);
                return dataScalar(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size());
            }
            case Scalar::yes:
            case Scalar::no:
                if (!trimmed(content).empty()) fail(kUnreadable);
                return StructuredScalar::boolean(scalar == Scalar::yes);
            case Scalar::key:
            case Scalar::none: break;
        }
        fail(kUnreadable);
    }

    void deliver(StructuredValue value, int depth) {
        // The value at the depth limit stands for everything below it, as in a converted tree.
        if (depth == kDepthLimit) value = StructuredValue::scalar(cutOff(contentHash(value)));
        if (m_stack.empty()) {
            m_result = std::move(value);
            return;
        }
        Frame& parent = m_stack.back();
        switch (parent.kind) {
            case Frame::Kind::plist:
                parent.holdsValue = true;
                m_result = std::move(value);
                return;
            case Frame::Kind::array: parent.elements.push_back(std::move(value)); return;
            case Frame::Kind::dictionary: {
                std::string key = std::move(*parent.key);
                parent.key.reset();
                // A repeated key keeps its first place and takes the last value.
                auto [at, added] = parent.positions.try_emplace(key, parent.entries.size());
                if (!added) {
                    parent.entries[at->second].second.value = std::move(value);
                    return;
                }
                std::string sortKey = unicode::nfc(key);
                parent.entries.emplace_back(std::move(sortKey),
                                            StructuredValue::Entry{std::move(key), std::move(value)});
                return;
            }
        }
    }

    std::unique_ptr<xmlTextReader, XmlReaderDeleter> m_reader;
    std::vector<Frame> m_stack;
    std::optional<StructuredValue> m_result;
    bool m_seenRoot = false;
    Scalar m_open = Scalar::none;
    std::string m_content;
};

// The deepest nesting of a library tree, walked without recursion.
bool treeNestsTooDeeply(plist_t root) {
    std::vector<std::pair<plist_t, int>> stack{{root, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (depth > kNestingLimit) return true;
        plist_type type = plist_get_node_type(node);
        if (type == PLIST_ARRAY) {
            uint32_t count = plist_array_get_size(node);
            for (uint32_t i = 0; i < count; ++i) stack.emplace_back(plist_array_get_item(node, i), depth + 1);
        } else if (type == PLIST_DICT) {
            forEachEntry(node,
                         [&, depth = depth](std::string, plist_t child) { stack.emplace_back(child, depth + 1); });
        }
    }
    return false;
}

}  // namespace

StructuredValue read(std::string_view bytes) {
    if (bytes.size() > UINT32_MAX) fail(kUnreadable);
    PlistHandle root;
    if (bytes.starts_with("bplist00")) {
        root = binaryTree(bytes);
    } else {
        std::string converted;
        std::string_view text = listText(bytes, converted);
        if (isXml(text)) return XmlListReader(text, /*utf8=*/!converted.empty()).read();
        if (!unicode::isValidUtf8(text)) fail(kUnreadable);
        root = TextReader(text).read();
    }
    if (treeNestsTooDeeply(static_cast<plist_t>(root.get()))) fail(kTooDeep);
    return convert(static_cast<plist_t>(root.get()), 0);
}

}  // namespace brindleaf::PropertyListReader
