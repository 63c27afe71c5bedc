#include "core/structured/structured_document.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include "core/base/unicode.h"

namespace brindleaf {
namespace {

using Kind = StructuredScalar::Kind;

StructuredParseError parseError(std::string_view bytes, StructuredFormat format) {
    try {
        StructuredDocument::parse(bytes, format);
    } catch (const StructuredParseError& error) {
        return error;
    }
    ADD_FAILURE() << "parsed: " << bytes;
    return StructuredParseError(format, "");
}

TEST(StructuredDocumentTest, JSONConversion) {
    StructuredValue v = StructuredDocument::parse(std::string_view(R"({"s":"\u0041","t":"A","n":[1,1.0,1e0,0.50],
        "b":true,"z":null,"k":1,"k":2})"), StructuredFormat::json);
    const auto& entries = v.entries();
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[0].value, entries[1].value);
    EXPECT_EQ(entries[0].value.scalarValue().display, "\"A\"");
    const auto& numbers = entries[2].value.elements();
    EXPECT_EQ(numbers[0], numbers[1]);
    EXPECT_EQ(numbers[0], numbers[2]);
    EXPECT_EQ(numbers[2].scalarValue().display, "1e0");
    EXPECT_EQ(numbers[3].scalarValue().comparisonKey, "0.5");
    EXPECT_EQ(entries[3].value.scalarValue().kind, Kind::boolean);
    EXPECT_EQ(entries[4].value.scalarValue().kind, Kind::null);
    EXPECT_EQ(entries[5].key, "k");  // duplicates kept in document order
    EXPECT_EQ(entries[6].value.scalarValue().display, "2");
}

TEST(StructuredDocumentTest, Errors) {
    StructuredParseError e = parseError("[1,\n", StructuredFormat::json);
    EXPECT_EQ(e.errorDescription(), "Invalid JSON at line 2: Expected a value (column 1)");
    EXPECT_EQ(parseError("\xFF[]", StructuredFormat::json).errorDescription(), "Invalid JSON: The file isn't UTF-8 text.");
    EXPECT_EQ(parseError("a: \xC3", StructuredFormat::yaml).errorDescription(), "Invalid YAML: The file isn't UTF-8 text.");
    StructuredParseError plist = parseError("<plist><dict><key>a</key></plist>", StructuredFormat::propertyList);
    EXPECT_EQ(plist.line(), std::nullopt);
    EXPECT_TRUE(plist.errorDescription().starts_with("Invalid Property List: ")) << plist.errorDescription();
    EXPECT_EQ(parseError("{ a = b; ", StructuredFormat::propertyList).message(), "Unexpected end of file at line 1");
    EXPECT_EQ(parseError("{ a = b }", StructuredFormat::propertyList).message(), "Missing \u201C;\u201D at line 1");
    EXPECT_EQ(parseError("(\n\"open", StructuredFormat::propertyList).message(),
              "Unterminated quoted string starting on line 2");
    EXPECT_EQ(parseError("bplist00garbage", StructuredFormat::propertyList).message(),
              "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
}

struct Plist {
    plist_t node;
    ~Plist() { plist_free(node); }
};

std::string serialised(plist_t node, bool binary) {
    char* bytes = nullptr;
    uint32_t length = 0;
    if (binary)
        plist_to_bin(node, &bytes, &length);
    else
        plist_to_xml(node, &bytes, &length);
    std::string out(bytes, length);
    free(bytes);
    return out;
}

TEST(PropertyListTest, XMLAndBinaryGiveTheSameTree) {
    Plist dict{plist_new_dict()};
    plist_dict_set_item(dict.node, "name", plist_new_string("Brindleaf"));
    plist_dict_set_item(dict.node, "count", plist_new_uint(42));
    plist_dict_set_item(dict.node, "ratio", plist_new_real(3.14));
    plist_dict_set_item(dict.node, "on", plist_new_bool(1));
    plist_dict_set_item(dict.node, "when", plist_new_date(757393445, 0));  // 2025-01-01T03:04:05Z
    plist_dict_set_item(dict.node, "blob", plist_new_data("\x0a\x0b\x0c", 3));
    plist_dict_set_item(dict.node, "empty", plist_new_data("", 0));
    plist_t list = plist_new_array();
    plist_array_append_item(list, plist_new_string("x"));
    plist_array_append_item(list, plist_new_real(-0.25));
    plist_dict_set_item(dict.node, "list", list);

    StructuredValue fromXML = StructuredDocument::parse(serialised(dict.node, false), StructuredFormat::propertyList);
    StructuredValue fromBinary = StructuredDocument::parse(serialised(dict.node, true), StructuredFormat::propertyList);
    EXPECT_EQ(fromXML, fromBinary);
    EXPECT_EQ(fromXML.canonical(), fromBinary.canonical());

    const auto& entries = fromXML.entries();
    std::vector<std::string> keys;
    for (const auto& e : entries) keys.push_back(e.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"blob", "count", "empty", "list", "name", "on", "ratio", "when"}));
    EXPECT_EQ(entries[0].value.scalarValue().display, "<3 bytes: 0a0b0c>");
    EXPECT_EQ(entries[0].value.scalarValue().comparisonKey, "CgsM");
    EXPECT_EQ(entries[1].value.scalarValue().display, "42");
    EXPECT_EQ(entries[2].value.scalarValue().display, "<0 bytes>");
    EXPECT_EQ(entries[3].value.elements()[1].scalarValue().display, "-0.25");
    EXPECT_EQ(entries[6].value.scalarValue().display, "3.14");
    EXPECT_EQ(entries[7].value.scalarValue().kind, Kind::date);
    EXPECT_EQ(entries[7].value.scalarValue().display, "2025-01-01T03:04:05Z");
}

TEST(PropertyListTest, UIDsShowTheirValue) {
    // Keyed archives hold UIDs; only the binary form keeps them as such.
    Plist list{plist_new_array()};
    plist_array_append_item(list.node, plist_new_uid(7));
    StructuredValue v = StructuredDocument::parse(serialised(list.node, true), StructuredFormat::propertyList);
    EXPECT_EQ(v.elements()[0].scalarValue().display, "<UID 7>");
    EXPECT_EQ(v, StructuredDocument::parse(serialised(list.node, true), StructuredFormat::propertyList));
}

TEST(PropertyListTest, DataDisplayIsCutAfterSixteenBytes) {
    Plist data{plist_new_data("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13", 20)};
    StructuredValue v = StructuredDocument::parse(serialised(data.node, false), StructuredFormat::propertyList);
    EXPECT_EQ(v.scalarValue().display, "<20 bytes: 000102030405060708090a0b0c0d0e0f\u2026>");
}

TEST(PropertyListTest, OldStyleTextAndStringsFiles) {
    StructuredValue v = StructuredDocument::parse(std::string_view(R"(// settings
{
    name = "Brindleaf \"B\"\n";
    list = (one, "two", /* three */ );
    nested = { key = value; };
    bytes = <0a0B 0c>;
    b = last; b = again;
})"), StructuredFormat::propertyList);
    ASSERT_TRUE(v.isDictionary());
    ASSERT_EQ(v.entries().size(), 5u);
    EXPECT_EQ(v.entries()[0].key, "b");
    EXPECT_EQ(v.entries()[0].value.scalarValue().comparisonKey, "again");
    EXPECT_EQ(v.entries()[1].value.scalarValue().display, "<3 bytes: 0a0b0c>");
    EXPECT_EQ(v.entries()[2].value.elements().size(), 2u);
    EXPECT_EQ(v.entries()[3].value.scalarValue().comparisonKey, "Brindleaf \"B\"\n");

    StructuredValue strings = StructuredDocument::parse(std::string_view("/* Title */\n\"greeting\" = \"Hello\";\n"
                                                                         "\"caf\\U00e9\" = \"Caf\\U00E9\";\nalone;\n"),
                                                        StructuredFormat::propertyList);
    ASSERT_EQ(strings.entries().size(), 3u);
    EXPECT_EQ(strings.entries()[0].key, "alone");
    EXPECT_EQ(strings.entries()[1].key, "caf\u00E9");
    EXPECT_EQ(strings.entries()[1].value.scalarValue().comparisonKey, "Caf\u00E9");
    EXPECT_EQ(strings.entries()[2].value.scalarValue().comparisonKey, "Hello");

    // UTF-16 with a byte-order mark, as strings files often are.
    std::u16string wide = u"\uFEFF\"k\" = \"v\u00E9\";";
    std::string bytes;
    for (char16_t u : wide) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    StructuredValue fromWide = StructuredDocument::parse(bytes, StructuredFormat::propertyList);
    ASSERT_EQ(fromWide.entries().size(), 1u);
    EXPECT_EQ(fromWide.entries()[0].value.scalarValue().comparisonKey, "v\u00E9");
    EXPECT_EQ(StructuredDocument::parse(std::string_view("// nothing\n"), StructuredFormat::propertyList).summary(),
              "{0 keys}");
}

std::string nestedArrays(int depth, const std::string& innermost) {
    std::string out = "<plist version=\"1.0\">";
    for (int i = 0; i < depth; ++i) out += "<array>";
    out += innermost;
    for (int i = 0; i < depth; ++i) out += "</array>";
    return out + "</plist>";
}

TEST(PropertyListTest, DeepNestingIsCutButStillCompared) {
    StructuredValue v = StructuredDocument::parse(nestedArrays(201, ""), StructuredFormat::propertyList);
    const StructuredValue* node = &v;
    for (int depth = 0; depth < 199; ++depth) node = &node->elements()[0];
    EXPECT_EQ(node->summary(), "[1 item]");
    EXPECT_EQ(node->elements()[0].scalarValue().display, "\u2026");
    EXPECT_TRUE(node->elements()[0].isScalar());

    StructuredValue a = StructuredDocument::parse(nestedArrays(230, "<string>a</string>"), StructuredFormat::propertyList);
    StructuredValue b = StructuredDocument::parse(nestedArrays(230, "<string>b</string>"), StructuredFormat::propertyList);
    StructuredValue a2 = StructuredDocument::parse(nestedArrays(230, "<string>a</string>"), StructuredFormat::propertyList);
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a, a2);

    EXPECT_EQ(parseError(nestedArrays(5000, ""), StructuredFormat::propertyList).message(),
              "The data couldn\u2019t be read because it is nested too deeply.");
    EXPECT_EQ(parseError(std::string(5000, '('), StructuredFormat::propertyList).message(),
              "The data couldn\u2019t be read because it is nested too deeply.");
}

// A binary property list of `depth` arrays, each holding the next, written by hand.
std::string nestedBinaryArrays(std::uint32_t depth) {
    auto bigEndian = [](std::string& out, std::uint64_t value, int width) {
        for (int k = width - 1; k >= 0; --k) out.push_back(static_cast<char>(value >> (8 * k)));
    };
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (std::uint32_t i = 0; i < depth; ++i) {
        offsets.push_back(out.size());
        out.push_back(static_cast<char>(0xA1));
        bigEndian(out, i + 1, 4);
    }
    offsets.push_back(out.size());
    out.push_back(static_cast<char>(0xA0));
    std::uint64_t table = out.size();
    for (std::uint64_t offset : offsets) bigEndian(out, offset, 4);
    out += std::string(6, '\0');
    out.push_back(4);
    out.push_back(4);
    bigEndian(out, offsets.size(), 8);
    bigEndian(out, 0, 8);
    bigEndian(out, table, 8);
    return out;
}

TEST(PropertyListTest, DeepBinaryListsAreRefusedBeforeReading) {
    StructuredValue shallow = StructuredDocument::parse(nestedBinaryArrays(250), StructuredFormat::propertyList);
    EXPECT_EQ(shallow.summary(), "[1 item]");
    EXPECT_EQ(parseError(nestedBinaryArrays(100000), StructuredFormat::propertyList).message(),
              "The data couldn\u2019t be read because it is nested too deeply.");
}

}  // namespace
}  // namespace brindleaf
