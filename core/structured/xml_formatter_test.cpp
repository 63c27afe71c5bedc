/*
 * Checks the XML formatter's output against exact UTF-8 literals, through a wrapper that converts
 * to and from UTF-16. The cases cover layout, content that must not change, entities that must not
 * be loaded, failures and the prefix check.
 */
#include "core/structured/xml_formatter.h"

#include <gtest/gtest.h>

#include "core/base/test_support.h"
#include "core/base/unicode.h"

namespace brindleaf {
namespace {

std::string format(const std::string& text) {
    return unicode::toUtf8(XMLFormatter::format(unicode::toUtf16(text)));
}

TEST(XMLFormatterTest, IndentsAndKeepsEmptyElementFormsAndCDATA) {
    // The input has no line breaks, so those expected come from the printer. Elements holding only
    // text or CDATA stay on one line.
    EXPECT_EQ(format("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root a=\"1\"><empty></empty><compact/>"
                     "<t>hello &amp; bye</t><c><![CDATA[x < y]]></c><!-- note --><n><m>1</m></n></root>"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<root a=\"1\">\n"
              "  <empty></empty>\n"
              "  <compact/>\n"
              "  <t>hello &amp; bye</t>\n"
              "  <c><![CDATA[x < y]]></c>\n"
              "  <!-- note -->\n"
              "  <n>\n"
              "    <m>1</m>\n"
              "  </n>\n"
              "</root>\n");
}

// In the mixed case only the tags of p and q are indented: q holds text, so its <e/> keeps the two
// spaces it came with instead of the four its depth would give.
TEST(XMLFormatterTest, LeadingSpacesOfContentAreKept) {
    // Only the printer's own indentation is laid out; text and CDATA lines keep their spaces.
    EXPECT_EQ(format("<a>\n  <b><![CDATA[line\n     five\n\ttab]]></b>\n  <c>x\n    y</c>\n</a>"),
              "<a>\n  <b><![CDATA[line\n     five\n\ttab]]></b>\n  <c>x\n    y</c>\n</a>\n");
    // Text beside elements is content: such an element keeps its layout, also further down.
    EXPECT_EQ(format("<doc><p>Hello <b>big\n <i>wide</i></b> world!</p><q>\n  text\n  <e/>\n</q></doc>"),
              "<doc>\n  <p>Hello <b>big\n <i>wide</i></b> world!</p>\n  <q>\n  text\n  <e/>\n</q>\n</doc>\n");
    // Formatting its own output changes nothing.
    std::string once = format("<r><a><b/></a><c>t</c></r>");
    EXPECT_EQ(format(once), once);
}

TEST(XMLFormatterTest, ExternalEntitiesAreNotLoaded) {
    testing::TemporaryFolder folder;
    // The file really exists, so its text can be missing from the output only because the entity
    // wasn't loaded, not because it wasn't found.
    std::filesystem::path secret = folder.write("secret.txt", "TOP-SECRET");
    std::string document = "<!DOCTYPE a [<!ENTITY e SYSTEM \"file://" + secret.string() + "\">]><a>&e;</a>";
    std::string out = format(document);
    EXPECT_EQ(out.find("TOP-SECRET"), std::string::npos) << out;
    // The reference must survive as well; output that simply dropped it would pass the check
    // above.
    EXPECT_NE(out.find("<a>&e;</a>"), std::string::npos) << out;
    EXPECT_NE(out.find("<!DOCTYPE a"), std::string::npos) << out;
}

TEST(XMLFormatterTest, MalformedTextFails) {
    try {
        format("<a><b></a>");
        // Reached only when nothing was thrown.
        FAIL();
    } catch (const XMLFormatter::Failure& failure) {
        EXPECT_FALSE(failure.message().empty());
        EXPECT_EQ(failure.description(), failure.message());
    }
    // An element left open and a text without any root both count as malformed.
    EXPECT_THROW(format("<a>"), XMLFormatter::Failure);
    EXPECT_THROW(format(""), XMLFormatter::Failure);
}

// The prefix <svgfoo> shows that the rest of the tag name isn't looked at, and "x<?xml" that only
// white space and a byte order mark may come first.
TEST(XMLFormatterTest, LooksLikeXML) {
    const std::pair<std::u16string, bool> cases[] = {
        {u"\uFEFF  \n<?xml version=\"1.0\"?>", true},
        {u"<html><body/></html>", false},
        {u"<!DOCTYPE html>", false},
        {u"<!DOCTYPE plist PUBLIC>", true},
        {u"<Project>", true},
        {u"<project>", true},
        {u"<svgfoo>", true},
        {u"", false},
        {u"   ", false},
        {u"x<?xml", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(XMLFormatter::looksLikeXML(text), expected) << unicode::toUtf8(text);
}

}  // namespace
}  // namespace brindleaf
