/*
 * Turns JSON, YAML or property list input into one StructuredValue tree, starting from raw bytes
 * or from UTF-16 text. JSON and YAML bytes lose a byte-order mark and must pass the UTF-8 check
 * before parseUtf8 picks the reader, while property list bytes go to their reader untouched. JSON
 * syntax errors are rethrown as StructuredParseError, the type the UTF-8 failure also uses, so
 * callers have one error type to catch.
 */
#include "core/structured/structured_document.h"

#include <cstdint>
#include <cstring>

#include "core/base/unicode.h"
#include "core/structured/json_value_reader.h"
#include "core/structured/property_list_reader.h"
#include "core/structured/yaml_parser.h"

namespace brindleaf::StructuredDocument {

namespace {

StructuredValue parseUtf8(std::string_view text, StructuredFormat format) {
    switch (format) {
        case StructuredFormat::json: try { return json_detail::parseValue(text);
            } catch (const JSONSyntaxError& error) {
                // The new error has room for a line but not for a column, so the column goes into
                // the message, as in "Expected a value (column 1)".
                throw StructuredParseError(StructuredFormat::json,
                                           error.message() + " (column " + std::to_string(error.column()) + ")",
                                           error.line());
            }
        case StructuredFormat::yaml: return YAMLParser::parse(unicode::toUtf16(text));
        case StructuredFormat::propertyList: return PropertyListReader::read(text);
    }
    return StructuredValue();
}

}  // namespace

// Large documents are mostly ASCII: only the part from the first other byte needs decoding.
bool isUtf8(std::string_view bytes) {
    // Eight bytes are tested at once: the mask picks each byte's top bit, which is zero in ASCII.
    // The byte loop then finds the exact spot, so the cut never falls inside a multi-byte
    // sequence.
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        if (word & 0x8080808080808080ULL) break;
    }
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
    return unicode::isValidUtf8(bytes.substr(i));
}

StructuredValue parse(std::string_view bytes, StructuredFormat format) {
    // This must come before the UTF-8 check, because a property list may be binary or UTF-16 and
    // would be refused there.
    if (format == StructuredFormat::propertyList) return PropertyListReader::read(bytes);
    // Editors on other systems often start UTF-8 files with a byte-order mark; it is no content.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (!isUtf8(bytes)) throw StructuredParseError(format, "The file isn't UTF-8 text.");
    return parseUtf8(bytes, format);
}

StructuredValue parse(std::u16string_view text, StructuredFormat format) {
    if (format == StructuredFormat::yaml) return YAMLParser::parse(text);
    std::string utf8 = unicode::toUtf8(text);
    return parseUtf8(utf8, format);
}

StructuredValue value(const JSONNode& node) {
    switch (node.kind()) {
        case JSONNode::Kind::object: {
            std::vector<StructuredValue::Entry> entries;
            entries.reserve(node.members().size());
            // Duplicate keys stay as separate entries in document order; comparing two
            // dictionaries later lets the last one count.
            for (const JSONMember& member : node.members()) entries.push_back({member.key, value(member.value)});
            return StructuredValue::dictionary(std::move(entries));
        }
        case JSONNode::Kind::array: {
            std::vector<StructuredValue> elements;
            elements.reserve(node.elements().size());
            for (const JSONNode& element : node.elements()) elements.push_back(value(element));
            return StructuredValue::array(std::move(elements));
        }
        case JSONNode::Kind::scalar: break;
    }
    const std::string& raw = node.raw();
    if (raw == "true") return StructuredValue::scalar(StructuredScalar::boolean(true));
    if (raw == "false") return StructuredValue::scalar(StructuredScalar::boolean(false));
    if (raw == "null") return StructuredValue::scalar(StructuredScalar::null());
    if (!raw.empty() && raw[0] == '"')
        return StructuredValue::scalar(StructuredScalar::string(JSONDocument::decode(raw)));
    // The raw spelling is passed on, so 1.0 is still shown as 1.0 although it compares equal to 1.
    return StructuredValue::scalar(StructuredScalar::number(raw));
}

}  // namespace brindleaf::StructuredDocument
