/*
 * Chooses a property-list reader from the opening bytes and returns the structured value. XML goes
 * straight to values, while the binary and old text forms first become a library tree, which is
 * checked for depth and then converted.
 */
#include "core/structured/property_list_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/unicode.h"
#include "core/structured/binary_property_list_reader.h"
#include "core/structured/property_list_reader_support.h"
#include "core/structured/text_property_list_reader.h"
#include "core/structured/xml_property_list_reader.h"

namespace brindleaf::PropertyListReader {

using namespace property_list_reader_support;

namespace {

// Pairs bytes into units: 00 41 is U+0041 in big-endian order, 41 00 in little-endian. The casts
// stop bytes above 0x7F from being sign-extended.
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

// The text of a list that is not binary: UTF-16 with a byte-order mark becomes UTF-8 in
// `converted`, and a UTF-8 mark is dropped.
std::string_view listText(std::string_view bytes, std::string& converted) {
    // The returned view points into `converted` or `bytes`, so both must outlive it.
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        converted = utf16ToUtf8(bytes.substr(2), bytes[0] == '\xFE');
        return converted;
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return bytes;
}

// Old-style data also opens with "<", but hexadecimal digits follow it, so the second character
// decides.
bool isXml(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '<' && first + 1 < text.size() &&
           (text[first + 1] == '?' || text[first + 1] == '!' || text[first + 1] == 'p');
}

}  // namespace

StructuredValue read(std::string_view bytes) {
    if (bytes.size() > UINT32_MAX) fail(kUnreadable);
    PlistHandle root;
    if (bytes.starts_with("bplist00")) {
        root = BinaryPropertyListReader::tree(bytes);
    } else {
        std::string converted;
        std::string_view text = listText(bytes, converted);
        // Transcoded text is UTF-8 whatever its XML declaration says.
        if (isXml(text)) return XMLPropertyListReader::read(text, /*utf8=*/!converted.empty());
        if (!unicode::isValidUtf8(text)) fail(kUnreadable);
        root = TextPropertyListReader::tree(text);
    }
    // This must come before `convert`, whose hashing of cut-off values recurses to the bottom of
    // the tree.
    if (treeNestsTooDeeply(static_cast<plist_t>(root.get()))) fail(kTooDeep);
    return convert(static_cast<plist_t>(root.get()), 0);
}

}  // namespace brindleaf::PropertyListReader
