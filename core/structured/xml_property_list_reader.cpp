/*
 * Turns an XML property list into the library's value tree in one forward pass over libxml2's
 * streaming reader. Each node updates a stack of open containers and the text of the one scalar
 * that may be open; a finished value is handed to the container on top of the stack or becomes the
 * result. The place of a value is checked when its element opens, its content when it closes.
 * Integers, dates and base64 have strict parsers of their own, and whatever doesn't fit the format
 * ends the read with a failure.
 */
#include "core/structured/xml_property_list_reader.h"

#include <libxml/xmlreader.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/c_locale.h"
#include "core/base/unicode.h"
#include "core/structured/property_list_reader_support.h"

namespace brindleaf::XMLPropertyListReader {

using namespace property_list_reader_support;

namespace {

// These four are all the white space XML knows; other Unicode spaces count as content.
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
    // Only one sign is removed. The parser below accepts none for an unsigned type, so "--5" and
    // "+-5" are refused.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // A bare "0x" is too short to pass, so it is read as decimal and refused at the "x".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // The error covers values above 2^64 - 1 as well as text without digits; an early end means
    // trailing characters, as in "12a".
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // The magnitude 2^63 is still allowed, as it gives the lowest signed 64-bit value.
    if (negative && magnitude > std::uint64_t{1} << 63) return std::nullopt;
    // "-0x1F" gives "-31", "007" gives "7", and "-0" gives "0" without its sign.
    return (negative && magnitude != 0 ? "-" : "") + std::to_string(magnitude);
}

// "2001-01-01T00:00:00Z", fields in range: already the display form of a date.
bool isValidDate(std::string_view text) {
    // The length is tested first, so the fixed positions read here and below exist.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return false;
    // Gives -1 when a character isn't a digit, which fails the range checks below for whichever
    // field it was.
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
    // February stands at its leap-year length and is cut to 28 below.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month is known to be 1 to 12 here, so the index is in range. 2000-02-29 passes, since
    // 2000 divides by 400; 1900-02-29 doesn't.
    return day <= (month == 2 && !leap ? 28 : kDays[month - 1]);
}

// Base64 with white space anywhere and "=" padding only at the end; nothing when malformed.
std::optional<std::string> base64Decoded(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    // Collects six bits per digit and is emptied after four digits, when it holds three whole
    // bytes.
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
        // Refuses foreign characters, and also any digit that follows padding.
        if (value < 0 || padding > 0) return std::nullopt;
        group = group << 6 | static_cast<std::uint32_t>(value);
        if (++digits % 4 == 0) {
            // Each cast keeps the low eight bits. "TWFu" has the digits 19, 22, 5 and 46, which
            // make 0x4D616E, the bytes of "Man".
            bytes += {static_cast<char>(group >> 16), static_cast<char>(group >> 8), static_cast<char>(group)};
            group = 0;
        }
    }
    // Digits and padding together must fill groups of four, and padding may only complete a group:
    // "TQ=" and "TWFu==" are refused. A single leftover digit would need three "=", which is too
    // many. Empty text passes and gives no bytes.
    if (padding > 2 || (digits + padding) % 4 != 0 || (padding > 0 && digits % 4 == 0)) return std::nullopt;
    // Two leftover digits carry 12 bits, of which the last four are filler: "TQ==" gives 1232, and
    // shifted by 4 that is 77, "M". Three digits carry 18 bits, two bytes and two bits of filler.
    if (digits % 4 == 2) bytes.push_back(static_cast<char>(group >> 4));
    if (digits % 4 == 3) bytes += {static_cast<char>(group >> 10), static_cast<char>(group >> 2)};
    return bytes;
}

struct XmlReaderDeleter {
    void operator()(xmlTextReaderPtr reader) const { xmlFreeTextReader(reader); }
};

// Errors are noticed through the reader's status instead; without a handler libxml2 would print
// them to standard error.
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
        // The size must fit the int that libxml2 takes. The "huge" option below lifts the parser's
        // own limits on depth and text length, which leaves nesting to be limited by the check in
        // element().
        if (text.size() > static_cast<std::size_t>(INT_MAX)) fail(kUnreadable);
        // No entity substitution, no DTD loading, no network.
        m_reader.reset(xmlReaderForMemory(text.data(), static_cast<int>(text.size()), nullptr, utf8 ? "UTF-8" : nullptr,
                                          XML_PARSE_NONET | XML_PARSE_HUGE));
        if (!m_reader) fail(kUnreadable);
        xmlTextReaderSetErrorHandler(m_reader.get(), ignoreXmlError, nullptr);
    }

    // Works once per object, since the result is moved out and the reader has reached its end.
    StructuredValue read() {
        xmlTextReaderPtr reader = m_reader.get();
        int status;
        while ((status = xmlTextReaderRead(reader)) == 1) {
            switch (xmlTextReaderNodeType(reader)) {
                case XML_READER_TYPE_ELEMENT: {
                    const auto* name = reinterpret_cast<const char*>(xmlTextReaderConstName(reader));
                    const bool empty = xmlTextReaderIsEmptyElement(reader) == 1;
                    element(name ? name : "");
                    // The reader sends no end event for <string/>, so it is supplied here. The
                    // value then has empty content, which a string accepts and an integer doesn't.
                    if (empty) endElement();
                    break;
                }
                case XML_READER_TYPE_END_ELEMENT: endElement(); break;
                // White space is passed on too: between values it is ignored, but in <string>
                // </string> it is the value.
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
        // A status other than 0 means malformed XML. The other two tests make sure that a complete
        // value is there before it is moved from.
        if (status != 0 || !m_stack.empty() || !m_result) fail(kUnreadable);
        return std::move(*m_result);
    }

private:
    // A key is handled like a value element while its text is gathered, but ends up in the
    // dictionary's frame instead of becoming a value.
    enum class Scalar { none, key, string, integer, real, date, data, yes, no };

    // One open container. A dictionary uses the entries, positions and key, an array the elements,
    // and a plist only the flag.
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
        // A document may do without the plist element, in which case its root value gets depth 0
        // here; a second root value is refused.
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
        // An open value takes text alone, so <string><b/></string> fails.
        if (m_open != Scalar::none) fail(kUnreadable);  // no markup inside a value
        // Accepted only as the very first element. Anywhere else the name falls through to the
        // checks below, which know no such value, and is refused.
        if (name == "plist" && m_stack.empty() && !m_result && !m_seenRoot) {
            m_seenRoot = true;
            // The depth of -1 is never used: a plist gives its value depth 0 and isn't delivered
            // as a value itself.
            m_stack.push_back(Frame{.kind = Frame::Kind::plist, .depth = -1});
            return;
        }
        m_seenRoot = true;
        if (name == "key") {
            // A key must stand directly in a dictionary, and not after another key that still
            // lacks its value.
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

    // The text of the previous value may still be in the buffer, so it is cleared before new text
    // is added.
    void open(Scalar scalar) {
        m_open = scalar;
        m_content.clear();
    }

    void text(std::string_view value) {
        if (m_open != Scalar::none) {
            // Appended, not assigned, because one value can arrive in several pieces, such as text
            // around a CDATA section.
            m_content += value;
        } else if (!trimmed(value).empty()) {
            fail(kUnreadable);  // text between values
        }
    }

    void endElement() {
        if (m_open != Scalar::none) {
            // No element can open inside a value, so the first end event after it opened is its
            // own.
            Scalar scalar = std::exchange(m_open, Scalar::none);
            if (scalar == Scalar::key) {
                m_stack.back().key = std::move(m_content);
                return;
            }
            // Can't be empty: element() checked the place before it opened the scalar, and nothing
            // has changed the stack since.
            int depth = *nextValueDepth();
            deliver(StructuredValue::scalar(scalarValue(scalar, m_content)), depth);
            return;
        }
        if (m_stack.empty()) fail(kUnreadable);
        // Taken off the stack before the value is delivered, so that the top is then the parent.
        Frame frame = std::move(m_stack.back());
        m_stack.pop_back();
        switch (frame.kind) {
            case Frame::Kind::plist:
                if (!frame.holdsValue) fail(kUnreadable);
                return;
            case Frame::Kind::dictionary: {
                if (frame.key) fail(kUnreadable);  // a key without a value
                // Sorted only now because the positions refer to document order while entries are
                // still being added. The stable sort keeps that order for keys whose normalised
                // forms are equal.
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
            // Strings keep their surrounding white space, unlike numbers and dates.
            case Scalar::string: return StructuredScalar::string(content);
            case Scalar::integer: {
                std::optional<std::string> value = integerText(content);
                if (!value) fail(kUnreadable);
                return StructuredScalar::number(*value);
            }
            case Scalar::real: {
                // Parsed by the C locale's rules, so the decimal separator is a point whatever the
                // user's settings are.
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
                // White space is tolerated between the tags, but <true>x</true> is refused.
                if (!trimmed(content).empty()) fail(kUnreadable);
                return StructuredScalar::boolean(scalar == Scalar::yes);
            case Scalar::key:
            case Scalar::none: break;
        }
        // Keys are handled before this function is called, so no valid scalar gets here.
        fail(kUnreadable);
    }

    // Takes a finished value. Containers finish from the inside out, so one at the depth limit is
    // complete when it is hashed, and the hash covers all that it held.
    void deliver(StructuredValue value, int depth) {
        // The value at the depth limit stands for everything below it, as in a converted tree.
        if (depth == kDepthLimit) value = StructuredValue::scalar(cutOff(contentHash(value)));
        // An empty stack means the document's root value came without a plist element.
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
                // The key is present, as a value is refused where none is waiting. Resetting it
                // lets the next key element in.
                std::string key = std::move(*parent.key);
                parent.key.reset();
                // A repeated key keeps its first place and takes the last value.
                auto [at, added] = parent.positions.try_emplace(key, parent.entries.size());
                // For the keys a, b, a the positions are 0 and 1, and the third value replaces the
                // one in entry 0.
                if (!added) {
                    parent.entries[at->second].second.value = std::move(value);
                    return;
                }
                // Sorting goes by the normalised form, so that composed and decomposed spellings
                // fall in the same place, while the entry keeps the key as it was written.
                std::string sortKey = unicode::nfc(key);
                parent.entries.emplace_back(std::move(sortKey),
                                            StructuredValue::Entry{std::move(key), std::move(value)});
                return;
            }
        }
    }

    // Reads from the text given to the constructor, which must stay alive until read() returns.
    std::unique_ptr<xmlTextReader, XmlReaderDeleter> m_reader;
    std::vector<Frame> m_stack;
    std::optional<StructuredValue> m_result;
    // Set by the first element, whatever its name.
    bool m_seenRoot = false;
    Scalar m_open = Scalar::none;
    std::string m_content;
};

}  // namespace

// Each call gets a reader of its own, which is freed on failure too.
StructuredValue read(std::string_view text, bool utf8) {
    return XmlListReader(text, utf8).read();
}

}  // namespace brindleaf::XMLPropertyListReader
