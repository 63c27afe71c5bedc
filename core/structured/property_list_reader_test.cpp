/*
 * Checks how property lists are read, mostly in XML: the forms of scalars, which documents are
 * refused, the order of dictionaries, text encodings and entities. Most inputs are XML written out
 * by hand, and the last test builds trees with libplist, serialises them both ways and compares
 * the results. Refusals are judged by the error message, with an empty message standing for a
 * document that was read.
 */
#include "core/structured/property_list_reader.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>

#include "core/structured/plist_test_support.h"

namespace brindleaf {
namespace {

using Kind = StructuredScalar::Kind;

// A separate copy of the message, so that a changed wording in the reader fails these tests.
const std::string kUnreadable = "The data couldn\u2019t be read because it isn\u2019t in the correct format.";

// Wraps `body` in a complete document. The body goes in unescaped, so a case can supply several
// elements, stray text or none at all.
std::string xmlList(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
           "1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">" +
           body + "</plist>\n";
}

// The message of the error reading `bytes` fails with, or "" when it reads.
std::string readError(const std::string& bytes) {
    // Only the expected error type is caught; another exception would escape and fail the test. A
    // document that reads returns "", which can't match an expected message.
    try {
        PropertyListReader::read(bytes);
    } catch (const StructuredParseError& error) {
        EXPECT_EQ(error.format(), StructuredFormat::propertyList);
        return error.message();
    }
    return "";
}

TEST(PropertyListReaderTest, XMLScalars) {
    struct Case {
        std::string item;
        Kind kind;
        std::string display;
    };
    // The integers cover both ends of the signed and unsigned 64-bit ranges, in decimal and
    // hexadecimal. 1901-12-13T20:45:51Z is one second earlier than a signed 32-bit Unix time can
    // hold. Strings keep their white space and are displayed in quotes with escapes, whereas data
    // ignores line breaks and comments between its characters.
    const Case cases[] = {
        // Integers are decimal whatever their leading zeros; unsigned ones keep their value.
        {"<integer>010</integer>", Kind::number, "10"},
        {"<integer>09</integer>", Kind::number, "9"},
        {"<integer>-010</integer>", Kind::number, "-10"},
        {"<integer>0000000000000000000000042</integer>", Kind::number, "42"},
        {"<integer>-0</integer>", Kind::number, "0"},
        {"<integer>9223372036854775807</integer>", Kind::number, "9223372036854775807"},
        {"<integer>9223372036854775808</integer>", Kind::number, "9223372036854775808"},
        {"<integer>18446744073709551615</integer>", Kind::number, "18446744073709551615"},
        {"<integer>0xFFFFFFFFFFFFFFFF</integer>", Kind::number, "18446744073709551615"},
        {"<integer>-0x10</integer>", Kind::number, "-16"},
        {"<integer>\n\t-9223372036854775808 </integer>", Kind::number, "-9223372036854775808"},
        // Dates keep their value over the whole four-digit range.
        {"<date>1900-01-01T00:00:00Z</date>", Kind::date, "1900-01-01T00:00:00Z"},
        {"<date>1901-12-13T20:45:51Z</date>", Kind::date, "1901-12-13T20:45:51Z"},
        {"<date>2100-06-30T12:00:00Z</date>", Kind::date, "2100-06-30T12:00:00Z"},
        {"<date>0001-01-01T00:00:00Z</date>", Kind::date, "0001-01-01T00:00:00Z"},
        {"<date>9999-12-31T23:59:59Z</date>", Kind::date, "9999-12-31T23:59:59Z"},
        {"<real>1.5</real>", Kind::number, "1.5"},
        {"<real> -0.25\n</real>", Kind::number, "-0.25"},
        {"<real>1e3</real>", Kind::number, "1000"},
        {"<real>0.1</real>", Kind::number, "0.1"},
        {"<real>-inf</real>", Kind::number, "-inf"},
        {"<true/>", Kind::boolean, "true"},
        {"<false></false>", Kind::boolean, "false"},
        {"<string/>", Kind::string, "\"\""},
        {"<string>  a  b\t</string>", Kind::string, "\"  a  b\\t\""},
        {"<string>a&amp;b&lt;&#65;&#x42;&#13;</string>", Kind::string, "\"a&b<AB\\r\""},
        {"<string>a<!-- note -->b<![CDATA[<c>]]></string>", Kind::string, "\"ab<c>\""},
        {"<data>AA&#10;EC</data>", Kind::data, "<3 bytes: 000102>"},
        {"<data>AA<!-- note -->EC</data>", Kind::data, "<3 bytes: 000102>"},
        {"<data>AAECAw==</data>", Kind::data, "<4 bytes: 00010203>"},
        {"<data>AAECAwQ=</data>", Kind::data, "<5 bytes: 0001020304>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // The array around each item lets one check work for all kinds of scalar.
        StructuredValue value = PropertyListReader::read(xmlList("<array>" + c.item + "</array>"));
        // This has to stop the test on a mismatch, since the next line reads the first element.
        ASSERT_EQ(value.elements().size(), 1u);
        const StructuredScalar& scalar = value.elements()[0].scalarValue();
        EXPECT_EQ(scalar.kind, c.kind);
        EXPECT_EQ(scalar.display, c.display);
    }
    // Leading zeros do not make two integers differ; a sign of zero does not either.
    EXPECT_EQ(PropertyListReader::read(xmlList("<integer>010</integer>")),
              PropertyListReader::read(xmlList("<integer>10</integer>")));
    // Both have the same 64 bits, so a reader that dropped the sign information would make them
    // equal.
    EXPECT_NE(PropertyListReader::read(xmlList("<integer>18446744073709551615</integer>")),
              PropertyListReader::read(xmlList("<integer>-1</integer>")));
}

TEST(PropertyListReaderTest, XMLThatIsNotAPropertyListIsRefused) {
    // These bodies are well-formed XML and break only the rules of property lists: a key without a
    // value, a value without a key, loose text inside a container, an unknown or misplaced
    // element, or a number of top-level values other than one.
    const char* refused[] = {
        "<real>abc</real>",
        "<real>1.5x</real>",
        "<real/>",
        "<real>1,5</real>",
        "<true>yes</true>",
        "<dict><key>a</key></dict>",
        "<dict><key>a</key><key>b</key><string>x</string></dict>",
        "<dict><string>x</string></dict>",
        "<dict>text<key>a</key><string>x</string></dict>",
        "<array>text</array>",
        "<array><key>a</key></array>",
        "<array><unknown/></array>",
        "<array><plist><string>x</string></plist></array>",
        "<array><string>a<b/></string></array>",
        "<string>one</string><string>two</string>",
        "",
    };
    for (const char* body : refused) {
        SCOPED_TRACE(body);
        EXPECT_EQ(readError(xmlList(body)), kUnreadable);
    }
    // Here the fault lies outside the plist element, so these documents are written without the
    // wrapper. The second has no XML declaration and is still recognised as XML by its "<p".
    EXPECT_EQ(readError("<?xml version=\"1.0\"?><plist><string>x</string></plist>junk"), kUnreadable);
    EXPECT_EQ(readError("<plist/>"), kUnreadable);
}

TEST(PropertyListReaderTest, XMLDictionaries) {
    // The keys are out of order on purpose. The decomposed and composed forms of é differ in bytes
    // but share a canonical key, so both entries stay, in document order, while "b" occurs twice
    // with the same bytes. The spaces in " k " belong to the key.
    StructuredValue value = PropertyListReader::read(
        xmlList("<dict><key>b</key><integer>1</integer><key>e\xCC\x81</key><string>decomposed</string>"
                "<key></key><true/><key>a</key><integer>2</integer><key>b</key><integer>3</integer>"
                "<key>\xC3\xA9</key><string>composed</string><key> k </key><dict/></dict>"));
    std::vector<std::pair<std::string, std::string>> entries;
    for (const StructuredValue::Entry& entry : value.entries())
        entries.emplace_back(entry.key, entry.value.isScalar() ? entry.value.scalarValue().display : "{}");
    // Sorted by canonical key, equivalent keys in document order; a repeated key takes its last value.
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{{"", "true"},
                                                                         {" k ", "{}"},
                                                                         {"a", "2"},
                                                                         {"b", "3"},
                                                                         {"e\xCC\x81", "\"decomposed\""},
                                                                         {"\xC3\xA9", "\"composed\""}}));
    // A bare value with no plist element around it, and text in UTF-16 with a mark.
    EXPECT_EQ(PropertyListReader::read("<?xml version=\"1.0\"?><dict><key>k</key><string>v</string></dict>"),
              PropertyListReader::read(xmlList("<dict><key>k</key><string>v</string></dict>")));
    // Builds little-endian UTF-16 by hand, adding a zero byte after each ASCII character. The two
    // UTF-8 bytes of é, C3 A9, become the single unit E9 00: the first is skipped and the second
    // replaced. The XML declaration inside still names UTF-8, so the byte-order mark has to win.
    std::string wide = "\xFF\xFE";
    for (char c : xmlList("<string>caf\xC3\xA9</string>")) {
        if (c == '\xC3') continue;
        wide += c == '\xA9' ? '\xE9' : c;
        wide += '\0';
    }
    EXPECT_EQ(PropertyListReader::read(wide).scalarValue().comparisonKey, "caf\xC3\xA9");
    // With no mark, the encoding named in the declaration applies, and the single byte E9 is read
    // as é.
    EXPECT_EQ(PropertyListReader::read("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><string>caf\xE9"
                                       "</string></plist>")
                  .scalarValue()
                  .comparisonKey,
              "caf\xC3\xA9");
}

TEST(PropertyListReaderTest, XMLEntitiesAreNeitherExpandedNorLoaded) {
    // An entity defined in the document is refused when it is used, even though its text is
    // harmless.
    const std::string internal =
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e \"text\">]>"
        "<plist><string>&e;</string></plist>";
    // Refusing the document shows that the file named by the entity never becomes part of a value.
    const std::string external =
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e SYSTEM \"/etc/hostname\">]>"
        "<plist><string>&e;</string></plist>";
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a0 \"ha\">";
    // Each of the nine levels refers ten times to the one below, so expanding a9 would produce
    // 10^9 copies of "ha", or two billion characters.
    for (int k = 1; k < 10; ++k) {
        laughs += "<!ENTITY a" + std::to_string(k) + " \"";
        for (int n = 0; n < 10; ++n) laughs += "&a" + std::to_string(k - 1) + ";";
        laughs += "\">";
    }
    for (const std::string& document : {internal, external, laughs + "]><plist><string>&a9;</string></plist>"}) {
        SCOPED_TRACE(document);
        EXPECT_EQ(readError(document), kUnreadable);
    }
    // Declarations alone do no harm.
    EXPECT_EQ(PropertyListReader::read(laughs + "]><plist><string>x</string></plist>").scalarValue().comparisonKey,
              "x");
}

using testing::Plist;
using testing::serialised;

// Arrays nested `depth` deep around a dictionary: the XML and binary forms read as equal values,
// also where the nesting is cut off.
TEST(PropertyListReaderTest, XMLAndBinaryFormsReadAlike) {
    // The depths lie on both sides of the limit of 200. At 3 no value is cut off; at 199 the
    // dictionary is kept but its values are cut; at 200 the dictionary itself is cut; at 230 an
    // array above it is.
    for (int depth : {3, 199, 200, 230}) {
        SCOPED_TRACE(depth);
        for (const char* leaf : {"a", "b"}) {
            Plist root{plist_new_dict()};
            // The keys go in from z down to u, so the two forms agree only if each reader sorts
            // them. The dictionary takes ownership of the nodes it is given.
            plist_dict_set_item(root.node, "z", plist_new_string(leaf));
            plist_dict_set_item(root.node, "y", plist_new_uint(7));
            plist_dict_set_item(root.node, "x", plist_new_data("\x01\x02", 2));
            plist_dict_set_item(root.node, "w", plist_new_real(2.5));
            plist_dict_set_item(root.node, "v", plist_new_bool(0));
            plist_dict_set_item(root.node, "u", plist_new_date(757393445, 0));
            for (int k = 0; k < depth; ++k) {
                plist_t array = plist_new_array();
                // The new array takes ownership of the old top, and `root.node` then moves to the
                // array, so the destructor frees the whole tree exactly once.
                plist_array_append_item(array, root.node);
                root.node = array;
            }
            StructuredValue fromXML = PropertyListReader::read(serialised(root.node, false));
            StructuredValue fromBinary = PropertyListReader::read(serialised(root.node, true));
            EXPECT_EQ(fromXML, fromBinary);
            // Compared separately from equality, so that the canonical forms have to agree as
            // well.
            EXPECT_EQ(fromXML.canonical(), fromBinary.canonical());
        }
        // The two lists differ only in their innermost string. From depth 200 on, that string lies
        // at or below the cut, and only the content hash in the replacing scalar can tell the
        // lists apart.
        Plist a{plist_new_string("a")}, b{plist_new_string("b")};
        for (int k = 0; k < depth; ++k) {
            // The loop goes over pointers because a copied `Plist` would free the same node a
            // second time.
            for (Plist* list : {&a, &b}) {
                plist_t array = plist_new_array();
                plist_array_append_item(array, list->node);
                list->node = array;
            }
        }
        EXPECT_NE(PropertyListReader::read(serialised(a.node, false)),
                  PropertyListReader::read(serialised(b.node, false)));
    }
}

}  // namespace
}  // namespace brindleaf
