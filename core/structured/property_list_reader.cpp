#include "core/structured/property_list_reader.h"

#include <plist/plist.h>
#include <xxhash.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/base/unicode.h"
#include "core/structured/text_support.h"

namespace brindleaf::PropertyListReader {

namespace {

constexpr std::string_view kUnreadable = "The data couldn\u2019t be read because it isn\u2019t in the correct format.";
constexpr std::string_view kTooDeep = "The data couldn\u2019t be read because it is nested too deeply.";

// Values below this depth are replaced by one scalar that stands for their content.
constexpr int kDepthLimit = 200;
// Deeper documents are refused, so that neither our readers nor the library run out of stack.
constexpr int kNestingLimit = 1000;

// Seconds between 1970-01-01 and 2001-01-01, the epoch of property-list dates.
constexpr std::int64_t kReferenceDateOffset = 978307200;

[[noreturn]] void fail(std::string_view message) {
    throw StructuredParseError(StructuredFormat::propertyList, std::string(message));
}

struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistHandle = std::unique_ptr<void, PlistDeleter>;

PlistHandle handle(plist_t node) { return PlistHandle(node); }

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
        return 1 + static_cast<int>(std::count(m_text.begin(), m_text.begin() + static_cast<std::ptrdiff_t>(
                                                                          std::min(m_position, m_text.size())), '\n'));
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
                        m_text[m_position] == '\\' && (m_text[m_position + 1] == 'U' || m_text[m_position + 1] == 'u')) {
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

// The deepest container nesting of an XML property list, counted from its tags.
bool xmlNestsTooDeeply(std::string_view text) {
    int depth = 0;
    for (std::size_t i = text.find('<'); i != std::string_view::npos; i = text.find('<', i + 1)) {
        std::string_view rest = text.substr(i + 1);
        if (rest.starts_with("dict>") || rest.starts_with("array>") || rest.starts_with("dict ") ||
            rest.starts_with("array ")) {
            if (++depth > kNestingLimit) return true;
        } else if (rest.starts_with("/dict") || rest.starts_with("/array")) {
            --depth;
        }
    }
    return false;
}

std::uint64_t bigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < width; ++k) value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
    return value;
}

// The container nesting of a binary property list, walked without recursion before the library
// (which recurses) reads it. Structures that make no sense are left to the library to refuse.
bool binaryNestsTooDeeply(std::string_view bytes) {
    if (bytes.size() < 8 + 32) return false;
    const std::size_t trailer = bytes.size() - 32;
    const std::size_t offsetSize = static_cast<unsigned char>(bytes[trailer + 6]);
    const std::size_t refSize = static_cast<unsigned char>(bytes[trailer + 7]);
    const std::uint64_t objects = bigEndian(bytes, trailer + 8, 8);
    const std::uint64_t top = bigEndian(bytes, trailer + 16, 8);
    const std::uint64_t table = bigEndian(bytes, trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || objects == 0 || objects > bytes.size() ||
        top >= objects || table >= trailer || (trailer - table) / offsetSize < objects)
        return false;

    auto children = [&](std::uint64_t object, std::vector<std::uint64_t>& out) {
        out.clear();
        std::uint64_t offset = bigEndian(bytes, static_cast<std::size_t>(table + object * offsetSize), offsetSize);
        if (offset >= trailer) return;
        unsigned char marker = static_cast<unsigned char>(bytes[offset]);
        unsigned type = marker >> 4;
        if (type != 0xA && type != 0xC && type != 0xD) return;
        std::uint64_t count = marker & 0x0F;
        std::size_t at = static_cast<std::size_t>(offset) + 1;
        if (count == 0x0F) {
            if (at >= trailer) return;
            unsigned char intMarker = static_cast<unsigned char>(bytes[at]);
            std::size_t width = std::size_t{1} << (intMarker & 0x0F);
            if ((intMarker >> 4) != 1 || width > 8 || at + 1 + width > trailer) return;
            count = bigEndian(bytes, at + 1, width);
            at += 1 + width;
        }
        std::uint64_t refs = type == 0xD ? count * 2 : count;
        if (count > trailer || refs > (trailer - at) / refSize) return;
        for (std::uint64_t k = 0; k < refs; ++k) {
            std::uint64_t child = bigEndian(bytes, at + static_cast<std::size_t>(k) * refSize, refSize);
            if (child < objects) out.push_back(child);
        }
    };

    // Longest path from the top object; objects reached twice are measured once.
    std::vector<int> depth(static_cast<std::size_t>(objects), -1);
    std::vector<char> onPath(static_cast<std::size_t>(objects), 0);
    struct Frame {
        std::uint64_t object;
        std::vector<std::uint64_t> children;
        std::size_t next = 0;
        int deepest = 0;
    };
    std::vector<Frame> stack;
    stack.push_back({top, {}, 0, 0});
    children(top, stack.back().children);
    onPath[top] = 1;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.children.size()) {
            std::uint64_t child = frame.children[frame.next++];
            if (onPath[child]) return false;  // a cycle: the library refuses it
            if (depth[child] >= 0) {
                frame.deepest = std::max(frame.deepest, depth[child] + 1);
                continue;
            }
            if (stack.size() > static_cast<std::size_t>(kNestingLimit)) return true;
            Frame next{child, {}, 0, 0};
            children(child, next.children);
            onPath[child] = 1;
            stack.push_back(std::move(next));
            continue;
        }
        int result = frame.children.empty() ? 0 : std::max(frame.deepest, 1);
        depth[frame.object] = result;
        onPath[frame.object] = 0;
        stack.pop_back();
        if (!stack.empty()) stack.back().deepest = std::max(stack.back().deepest, result + 1);
        if (result > kNestingLimit) return true;
    }
    return false;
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

PlistHandle libraryTree(std::string_view bytes) {
    if (bytes.size() > UINT32_MAX) fail(kUnreadable);
    plist_t root = nullptr;
    if (bytes.starts_with("bplist00")) {
        if (binaryNestsTooDeeply(bytes)) fail(kTooDeep);
        plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
        if (!root) fail(kUnreadable);
        return handle(root);
    }
    std::string converted;
    std::string_view text = bytes;
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
        converted = utf16ToUtf8(text.substr(2), text[0] == '\xFE');
        text = converted;
    } else if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && text[first] == '<' && first + 1 < text.size() &&
        (text[first + 1] == '?' || text[first + 1] == '!' || text[first + 1] == 'p')) {
        if (xmlNestsTooDeeply(text)) fail(kTooDeep);
        plist_from_xml(text.data(), static_cast<uint32_t>(text.size()), &root);
        if (!root) fail(kUnreadable);
        return handle(root);
    }
    if (!unicode::isValidUtf8(text)) fail(kUnreadable);
    return TextReader(text).read();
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

std::string keyText(const char* key) { return key ? std::string(key) : std::string(); }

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
            char buffer[64];
            auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
            return StructuredScalar::number(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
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
            std::string display = "<" + std::to_string(length) + " bytes";
            if (length > 0) {
                display += ": " + hex(bytes, std::min<uint64_t>(length, 16));
                if (length > 16) display += "\u2026";
            }
            display += ">";
            return StructuredScalar(StructuredScalar::Kind::data, display, base64(bytes, length));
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
        // Shown as "…", but keyed by its content so that differences further down still count.
        return StructuredValue::scalar(
            StructuredScalar(StructuredScalar::Kind::string, "\u2026", "\u2026" + contentHash(node)));
    }
    switch (plist_get_node_type(node)) {
        case PLIST_DICT: {
            std::vector<std::pair<std::string, StructuredValue::Entry>> sorted;
            forEachEntry(node, [&](std::string text, plist_t child) {
                std::string sortKey = unicode::nfc(text);
                sorted.emplace_back(std::move(sortKey), StructuredValue::Entry{std::move(text), convert(child, depth + 1)});
            });
            std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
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
            forEachEntry(node, [&, depth = depth](std::string, plist_t child) { stack.emplace_back(child, depth + 1); });
        }
    }
    return false;
}

}  // namespace

StructuredValue read(std::string_view bytes) {
    PlistHandle root = libraryTree(bytes);
    if (treeNestsTooDeeply(static_cast<plist_t>(root.get()))) fail(kTooDeep);
    return convert(static_cast<plist_t>(root.get()), 0);
}

}  // namespace brindleaf::PropertyListReader
