/*
 * Checks parsing through the public parse function: JSON conversion, error texts, byte-order
 * marks, and above all property lists in their XML, binary and old-style forms. Ordinary binary
 * lists are serialised by libplist, while hostile shapes such as very deep nesting, shared
 * references or keys with NUL are assembled byte by byte with small builders. Failing input goes
 * through parseError, which turns the exception into a value whose message can be compared.
 * Results are mostly judged by display, the text shown to people, or by comparisonKey, the text
 * that decides equality.
 */
#include "core/structured/structured_document.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include "core/base/unicode.h"
#include "core/structured/plist_test_support.h"

namespace brindleaf {
namespace {

using Kind = StructuredScalar::Kind;

// Returns the error so that a test can look at its message and line. If parsing succeeds, the test
// is marked as failed and an error with an empty message comes back, so the caller's own
// comparison still runs.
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
        "b":true,"z":null,"k":1,"k":2})"),
                                                  StructuredFormat::json);
    const auto& entries = v.entries();
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[0].value, entries[1].value);
    EXPECT_EQ(entries[0].value.scalarValue().display, "\"A\"");
    const auto& numbers = entries[2].value.elements();
    EXPECT_EQ(numbers[0], numbers[1]);
    EXPECT_EQ(numbers[0], numbers[2]);
    EXPECT_EQ(numbers[2].scalarValue().display, "1e0");
    // 0.50 loses its trailing zero in the key but would keep it in the display.
    EXPECT_EQ(numbers[3].scalarValue().comparisonKey, "0.5");
    EXPECT_EQ(entries[3].value.scalarValue().kind, Kind::boolean);
    EXPECT_EQ(entries[4].value.scalarValue().kind, Kind::null);
    EXPECT_EQ(entries[5].key, "k");  // duplicates kept in document order
    EXPECT_EQ(entries[6].value.scalarValue().display, "2");
}

TEST(StructuredDocumentTest, Errors) {
    StructuredParseError e = parseError("[1,\n", StructuredFormat::json);
    EXPECT_EQ(e.errorDescription(), "Invalid JSON at line 2: Expected a value (column 1)");
    EXPECT_EQ(parseError("\xFF[]", StructuredFormat::json).errorDescription(),
              "Invalid JSON: The file isn't UTF-8 text.");
    // C3 opens a two-byte sequence that never gets its second byte, so this is a truncated
    // character rather than an impossible byte like FF above.
    EXPECT_EQ(parseError("a: \xC3", StructuredFormat::yaml).errorDescription(),
              "Invalid YAML: The file isn't UTF-8 text.");
    StructuredParseError plist = parseError("<plist><dict><key>a</key></plist>", StructuredFormat::propertyList);
    // Property list errors name a line inside the message, if at all, and leave the line field
    // empty. Otherwise the description would give the line twice.
    EXPECT_EQ(plist.line(), std::nullopt);
    EXPECT_TRUE(plist.errorDescription().starts_with("Invalid Property List: ")) << plist.errorDescription();
    EXPECT_EQ(parseError("{ a = b; ", StructuredFormat::propertyList).message(), "Unexpected end of file at line 1");
    EXPECT_EQ(parseError("{ a = b }", StructuredFormat::propertyList).message(), "Missing \u201C;\u201D at line 1");
    EXPECT_EQ(parseError("(\n\"open", StructuredFormat::propertyList).message(),
              "Unterminated quoted string starting on line 2");
    EXPECT_EQ(parseError("bplist00garbage", StructuredFormat::propertyList).message(),
              "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
}

using testing::Plist;
using testing::serialised;

TEST(PropertyListTest, XMLAndBinaryGiveTheSameTree) {
    Plist dict{plist_new_dict()};
    plist_dict_set_item(dict.node, "name", plist_new_string("Brindleaf"));
    plist_dict_set_item(dict.node, "count", plist_new_uint(42));
    plist_dict_set_item(dict.node, "ratio", plist_new_real(3.14));
    plist_dict_set_item(dict.node, "on", plist_new_bool(1));
    // The library counts seconds from the start of 2001: 8766 days make 757382400, and 3 h 4 min 5
    // s add 11045.
    plist_dict_set_item(dict.node, "when", plist_new_date(757393445, 0));  // 2025-01-01T03:04:05Z
    plist_dict_set_item(dict.node, "blob", plist_new_data("\x0a\x0b\x0c", 3));
    plist_dict_set_item(dict.node, "empty", plist_new_data("", 0));
    // The dictionary takes over the nodes put into it, so this list needs no owner of its own once
    // it is set below.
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
    // Entries come out sorted by key, not in the order they were set above; the indexes used below
    // depend on this.
    EXPECT_EQ(keys, (std::vector<std::string>{"blob", "count", "empty", "list", "name", "on", "ratio", "when"}));
    EXPECT_EQ(entries[0].value.scalarValue().display, "<3 bytes: 0a0b0c>");
    // Data is compared by the Base64 of its bytes: 0a 0b 0c split into six-bit groups gives 2, 32,
    // 44, 12, which is CgsM. The display is cut for long data, so it could not serve as the key.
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
    // The length is given as a number because the data starts with a NUL byte. Of the 20 bytes, 16
    // appear as 32 hex digits, and the ellipsis stands for the other four.
    Plist data{plist_new_data("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13", 20)};
    StructuredValue v = StructuredDocument::parse(serialised(data.node, false), StructuredFormat::propertyList);
    EXPECT_EQ(v.scalarValue().display, "<20 bytes: 000102030405060708090a0b0c0d0e0f\u2026>");
}

TEST(PropertyListTest, OldStyleTextAndStringsFiles) {
    // Six assignments give five entries, because the second b replaces the first. Sorted, they are
    // b, bytes, list, name, nested, which the indexes below follow. The comma before the closing
    // bracket adds no third element to the list.
    StructuredValue v = StructuredDocument::parse(std::string_view(R"(// settings
{
    name = "Brindleaf \"B\"\n";
    list = (one, "two", /* three */ );
    nested = { key = value; };
    bytes = <0a0B 0c>;
    b = last; b = again;
})"),
                                                  StructuredFormat::propertyList);
    ASSERT_TRUE(v.isDictionary());
    ASSERT_EQ(v.entries().size(), 5u);
    EXPECT_EQ(v.entries()[0].key, "b");
    EXPECT_EQ(v.entries()[0].value.scalarValue().comparisonKey, "again");
    EXPECT_EQ(v.entries()[1].value.scalarValue().display, "<3 bytes: 0a0b0c>");
    EXPECT_EQ(v.entries()[2].value.elements().size(), 2u);
    EXPECT_EQ(v.entries()[3].value.scalarValue().comparisonKey, "Brindleaf \"B\"\n");

    // A strings file has no outer braces, yet it reads as a dictionary. The doubled backslash puts
    // a literal \U00e9 into the text, so the reader has to decode the escape in keys as well as in
    // values, whatever the case of its hex digits.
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
    // Each unit is written low byte first, so the mark becomes FF FE. Those bytes are not UTF-8
    // and only get through because property lists skip that check.
    for (char16_t u : wide) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    StructuredValue fromWide = StructuredDocument::parse(bytes, StructuredFormat::propertyList);
    ASSERT_EQ(fromWide.entries().size(), 1u);
    EXPECT_EQ(fromWide.entries()[0].value.scalarValue().comparisonKey, "v\u00E9");
    // Text with nothing but a comment counts as an empty dictionary, not as an error.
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
    // The root is the first array, so 199 steps down lead to the 200th. Its one element would be
    // the 201st array, and in its place stands a scalar showing an ellipsis.
    StructuredValue v = StructuredDocument::parse(nestedArrays(201, ""), StructuredFormat::propertyList);
    const StructuredValue* node = &v;
    for (int depth = 0; depth < 199; ++depth) node = &node->elements()[0];
    EXPECT_EQ(node->summary(), "[1 item]");
    EXPECT_EQ(node->elements()[0].scalarValue().display, "\u2026");
    EXPECT_TRUE(node->elements()[0].isScalar());

    // The two strings sit below the level where the tree is cut. The scalar that replaces the deep
    // part must therefore carry its content in the comparison key, or a and b would look equal.
    StructuredValue a =
        StructuredDocument::parse(nestedArrays(230, "<string>a</string>"), StructuredFormat::propertyList);
    StructuredValue b =
        StructuredDocument::parse(nestedArrays(230, "<string>b</string>"), StructuredFormat::propertyList);
    StructuredValue a2 =
        StructuredDocument::parse(nestedArrays(230, "<string>a</string>"), StructuredFormat::propertyList);
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a, a2);

    // Nesting has a second, higher limit: 230 levels are cut and still accepted, 5000 are refused
    // outright.
    EXPECT_EQ(parseError(nestedArrays(5000, ""), StructuredFormat::propertyList).message(),
              "The data couldn\u2019t be read because it is nested too deeply.");
    // The brackets are never closed, so this message also shows that the depth limit is hit before
    // the end of the text is noticed.
    EXPECT_EQ(parseError(std::string(5000, '('), StructuredFormat::propertyList).message(),
              "The data couldn\u2019t be read because it is nested too deeply.");
}

// A binary property list of `depth` arrays, each holding the next, written by hand.
std::string nestedBinaryArrays(std::uint32_t depth) {
    // Numbers in a binary property list are stored with the highest byte first; width is the count
    // of bytes to write.
    auto bigEndian = [](std::string& out, std::uint64_t value, int width) {
        for (int k = width - 1; k >= 0; --k) out.push_back(static_cast<char>(value >> (8 * k)));
    };
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (std::uint32_t i = 0; i < depth; ++i) {
        offsets.push_back(out.size());
        // A1 marks an array with one element, and the four bytes after it are the number of the
        // object it holds. Each object takes five bytes, so object i starts at offset 8 + 5i.
        out.push_back(static_cast<char>(0xA1));
        bigEndian(out, i + 1, 4);
    }
    offsets.push_back(out.size());
    // A0 is an empty array, the innermost one, which ends the chain of references.
    out.push_back(static_cast<char>(0xA0));
    std::uint64_t table = out.size();
    for (std::uint64_t offset : offsets) bigEndian(out, offset, 4);
    // From here on comes the trailer, which must be exactly 32 bytes at the very end: six zero
    // bytes, the sizes of an offset and of a reference, then the object count, the top object and
    // the position of the offset table.
    out += std::string(6, '\0');
    out.push_back(4);
    out.push_back(4);
    bigEndian(out, offsets.size(), 8);
    bigEndian(out, 0, 8);
    bigEndian(out, table, 8);
    return out;
}

TEST(PropertyListTest, DeepBinaryListsAreRefusedBeforeReading) {
    // 250 levels are past the display cut but still accepted. With 100000 levels the list must be
    // refused without using up the stack.
    StructuredValue shallow = StructuredDocument::parse(nestedBinaryArrays(250), StructuredFormat::propertyList);
    EXPECT_EQ(shallow.summary(), "[1 item]");
    EXPECT_EQ(parseError(nestedBinaryArrays(100000), StructuredFormat::propertyList).message(),
              "The data couldn\u2019t be read because it is nested too deeply.");
}

// A binary property list of the given objects (object 0 on top), with four-byte offsets and references.
std::string binaryList(const std::vector<std::string>& objects) {
    auto bigEndian = [](std::string& out, std::uint64_t value, int width) {
        for (int k = width - 1; k >= 0; --k) out.push_back(static_cast<char>(value >> (8 * k)));
    };
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const std::string& object : objects) {
        // The position in the vector is the object's number, so references can point forward to
        // objects not yet written.
        offsets.push_back(out.size());
        out += object;
    }
    std::uint64_t table = out.size();
    for (std::uint64_t offset : offsets) bigEndian(out, offset, 4);
    out += std::string(6, '\0');
    // The second 4 is the reference size and must match the four bytes that reference() produces.
    out.push_back(4);
    out.push_back(4);
    bigEndian(out, offsets.size(), 8);
    bigEndian(out, 0, 8);
    bigEndian(out, table, 8);
    return out;
}

// For example, 30000 is 7530 in hex and becomes the bytes 00 00 75 30.
std::string reference(std::uint32_t object) {
    return {static_cast<char>(object >> 24), static_cast<char>(object >> 16), static_cast<char>(object >> 8),
            static_cast<char>(object)};
}

// `levels` arrays, each holding the next one twice: 2^(levels + 1) - 1 values once expanded.
std::string doublingBinaryList(std::uint32_t levels) {
    std::vector<std::string> objects;
    // A2 marks an array with two elements. Both references name the same next object, so the file
    // grows by nine bytes a level while the expanded tree doubles.
    for (std::uint32_t i = 0; i < levels; ++i) objects.push_back("\xA2" + reference(i + 1) + reference(i + 1));
    objects.push_back("\x10\x01");  // the integer 1
    return binaryList(objects);
}

TEST(PropertyListTest, SharedObjectsExpandWithinABound) {
    // 12 levels expand to 2^13 - 1 = 8191 values, well within the bound.
    StructuredValue small = StructuredDocument::parse(doublingBinaryList(12), StructuredFormat::propertyList);
    EXPECT_EQ(small.summary(), "[2 items]");
    EXPECT_EQ(small.elements()[0], small.elements()[1]);
    // 20 levels already mean 2^21 - 1 = 2097151 values from 21 objects, and with 40 any attempt to
    // expand first and count later would not finish. At 2000 the depth limit answers before the
    // value limit.
    for (std::uint32_t levels : {20u, 40u, 2000u}) {
        SCOPED_TRACE(levels);
        EXPECT_EQ(parseError(doublingBinaryList(levels), StructuredFormat::propertyList).message(),
                  levels > 1000 ? "The data couldn\u2019t be read because it is nested too deeply."
                                : "The data couldn\u2019t be read because it expands to more than 1,000,000 values.");
    }
    // A leaf that many references share costs no more than the references themselves.
    std::string many = "\xAF\x12" + reference(30000);
    for (int k = 0; k < 30000; ++k) many += reference(1);
    EXPECT_EQ(StructuredDocument::parse(binaryList({many, "\x51x"}), StructuredFormat::propertyList).summary(),
              "[30000 items]");
}

TEST(PropertyListTest, LoneSurrogatesOfBinaryStringsStayDistinct) {
    struct Case {
        std::string units;  // UTF-16 big-endian
        std::string text;
    };
    // Lengths are spelled out because many of these units contain NUL bytes. In the fourth case
    // the halves stand in the wrong order, so each becomes its own replacement character, while
    // the last case is a proper pair and must stay one character.
    const std::vector<Case> cases = {
        {std::string("\xD8\x00\x00\x61", 4), "\uFFFDa"},
        {std::string("\x00\x61\xDC\x00", 4), "a\uFFFD"},
        {std::string("\xDB\xFF", 2), "\uFFFD"},
        {std::string("\xDC\x00\xD8\x00", 4), "\uFFFD\uFFFD"},
        {std::string("\xD8\x3D\xDE\x00\x00\x61", 6), "\U0001F600a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The low half of the marker holds the number of UTF-16 units, so four bytes give 62. This
        // works for fewer than 15 units, which is enough here.
        std::string object(1, static_cast<char>(0x60 | (c.units.size() / 2)));
        StructuredValue v = StructuredDocument::parse(binaryList({object + c.units}), StructuredFormat::propertyList);
        EXPECT_EQ(v.scalarValue().comparisonKey, c.text);
    }
    // A lone surrogate must not simply vanish, or this string would equal the plain "a". The
    // second literal is split because the a would otherwise be read as a further hex digit.
    EXPECT_NE(
        StructuredDocument::parse(binaryList({std::string("\x62\xD8\x00\x00\x61", 5)}), StructuredFormat::propertyList),
        StructuredDocument::parse(binaryList({"\x51"
                                              "a"}),
                                  StructuredFormat::propertyList));
}

// The library behind binary lists keeps keys as C strings and aborts on a key holding NUL; such
// lists are refused instead, while NUL inside a string value is kept.
TEST(PropertyListTest, BinaryKeysHoldingNulAreRefused) {
    const std::string value = "\x10\x01";  // the integer 1
    const std::vector<std::string> keys = {
        std::string("\x52\x61\x00", 3),          // ASCII "a\0"
        std::string("\x51\x00", 2),              // ASCII "\0"
        std::string("\x62\x00\x61\x00\x00", 5),  // UTF-16 "a\0"
    };
    for (const std::string& key : keys) {
        // The size names the failing case, since the keys themselves hold NUL and the three sizes
        // 3, 2 and 5 differ.
        SCOPED_TRACE(key.size());
        EXPECT_EQ(
            parseError(binaryList({"\xD1" + reference(1) + reference(2), key, value}), StructuredFormat::propertyList)
                .message(),
            "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
    }
    // A key that starts inside the header, where the reader of the library also looks.
    const std::string found(
        "\x62\x70\x6C\x69\x73\x74\x30\x30\xD2\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x03\x00"
        "\x00\x00\x03\x51\x61\x51\x62\xA3\x00\x00\x00\x04\x00\x00\x00\x04\x00\x00\x00\x04\xD1\x00"
        "\x00\x40\x01\x00\x00\x00\x05\x62\xD8\x00\x00\x67\x00\x00\x00\x08\x00\x00\x00\x19\x00\x00"
        "\x00\x03\x00\x00\x00\x03\x51\x61\x51\x62\xA3\x00\x00\x00\x04\x00\x00\x00\x04\x00\x00\x00"
        "\x04\xD1\x00\x00\x40\x01\x00\x00\x00\x05\x62\xD8\x00\x00\x67\x00\x00\x00\x08\x00\x00\x00"
        "\x19\x00\x00\x00\x1B\x00\x00\x00\x1D\x00\x00\x00\x2A\x00\x00\x1B\x00\x00\x00\x1D\x00\x00"
        "\x00\x2A\x00\x00\x00\x33\x00\x26\x00\x00\x00\x00\x04\x04\x00\x00\x00\x00\x00\x00\x00\x06"
        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x38",
        170);
    EXPECT_EQ(parseError(found, StructuredFormat::propertyList).message(),
              "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
    StructuredValue fine = StructuredDocument::parse(
        binaryList({"\xD1" + reference(1) + reference(2), "\x51k", std::string("\x52\x61\x00", 3)}),
        StructuredFormat::propertyList);
    EXPECT_EQ(fine.summary(), "{1 key}");
}

TEST(PropertyListTest, XMLValuesTheFormatDoesNotAllowAreRefused) {
    auto list = [](const std::string& item) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>" + item + "</array></plist>";
    };
    // The first and third integers lie just outside the range: 2^64 is one too many for an
    // unsigned 64-bit number, and the other is one below the signed minimum, which is accepted
    // further down. Among the dates, one has month 13, one a leap day in 2021, one no Z and one
    // hour 24. The data items have stray characters, missing padding, a digit after the padding or
    // padding after a full group.
    const char* refused[] = {
        "<integer>18446744073709551616</integer>",
        "<integer>99999999999999999999</integer>",
        "<integer>-9223372036854775809</integer>",
        "<integer>12abc</integer>",
        "<integer></integer>",
        "<integer/>",
        "<integer>1.5</integer>",
        "<date>junk</date>",
        "<date>2020-13-01T00:00:00Z</date>",
        "<date>2021-02-29T00:00:00Z</date>",
        "<date>2020-01-02T03:04:05</date>",
        "<date>2020-01-02T24:00:00Z</date>",
        "<date/>",
        "<data>!!!!</data>",
        "<data>AAE</data>",
        "<data>A</data>",
        "<data>AA=B</data>",
        "<data>AAAA==</data>",
        "<string>&#xD800;a</string>",
        "<string>a</strin>",
    };
    for (const char* item : refused) {
        SCOPED_TRACE(item);
        // Each item is wrapped in an array, so this also shows that one bad value fails the whole
        // list instead of being dropped.
        EXPECT_EQ(parseError(list(item), StructuredFormat::propertyList).message(),
                  "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
    }
    struct Accepted {
        std::string item;
        std::string display;
    };
    // White space is allowed around numbers and dates and even inside Base64, where AA and EC join
    // to AAEC, the bytes 00 01 02. Integers may have a plus sign or be written in hex, and are
    // shown in plain decimal.
    const std::vector<Accepted> accepted = {
        {"<integer>-9223372036854775808</integer>", "-9223372036854775808"},
        {"<integer> 42\n</integer>", "42"},
        {"<integer>+5</integer>", "5"},
        {"<integer>0x10</integer>", "16"},
        {"<date>2020-02-29T23:59:59Z</date>", "2020-02-29T23:59:59Z"},
        {"<date>\n\t2001-01-01T00:00:00Z\n</date>", "2001-01-01T00:00:00Z"},
        {"<data>\n\tAA\n EC\n</data>", "<3 bytes: 000102>"},
        {"<data>AA==</data>", "<1 bytes: 00>"},
        {"<data/>", "<0 bytes>"},
        {"<data><![CDATA[AAEC]]></data>", "<3 bytes: 000102>"},
    };
    for (const Accepted& c : accepted) {
        SCOPED_TRACE(c.item);
        StructuredValue v = StructuredDocument::parse(list(c.item), StructuredFormat::propertyList);
        // An assertion, not an expectation, so that the element is not read when the array is
        // empty.
        ASSERT_EQ(v.elements().size(), 1u);
        EXPECT_EQ(v.elements()[0].scalarValue().display, c.display);
    }
}

TEST(StructuredDocumentTest, AUTF8ByteOrderMarkIsSkipped) {
    struct Case {
        StructuredFormat format;
        std::string text;
    };
    const std::vector<Case> cases = {
        {StructuredFormat::json, "{\"a\": [1, \"x\"]}"},
        {StructuredFormat::yaml, "a:\n  - 1\n  - x\n"},
        {StructuredFormat::propertyList, "<plist><dict><key>a</key><string>x</string></dict></plist>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // For JSON and YAML the mark is removed by parse itself; a property list reaches its
        // reader with the mark still in front, so the third case tests that reader.
        StructuredValue marked = StructuredDocument::parse("\xEF\xBB\xBF" + c.text, c.format);
        EXPECT_EQ(marked, StructuredDocument::parse(c.text, c.format));
        EXPECT_EQ(marked.entries()[0].key, "a");
    }
}

}  // namespace
}  // namespace brindleaf
