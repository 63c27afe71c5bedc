/*
 * Checks scalar resolution directly and block scalars through the whole parser. Plain scalars are
 * compared by kind, display and comparison key, while block scalars are written as small mappings
 * whose first value is extracted by a helper. Header failures are checked through the exceptions
 * that the parser lets out.
 */
#include "core/structured/yaml_scalars.h"

#include <gtest/gtest.h>

#include "core/base/unicode.h"
#include "core/structured/yaml_parser.h"

namespace brindleaf {
namespace {

using Kind = StructuredScalar::Kind;

// Display and key are checked apart because they may differ: 0x1F is shown as written but keyed as
// 31, and strings are displayed in quotes but keyed without them. The hexadecimal cases sit on
// both sides of the 64-bit limit, where sixteen F digits are a number and seventeen a string.
TEST(YAMLScalarsTest, PlainResolution) {
    struct Case {
        std::string text;
        Kind kind;
        std::string display, key;
    };
    const Case cases[] = {
        {"~", Kind::null, "null", "null"},
        {"Null", Kind::null, "null", "null"},
        {"", Kind::null, "null", "null"},
        {"TRUE", Kind::boolean, "true", "true"},
        {"False", Kind::boolean, "false", "false"},
        {"Yes", Kind::string, "\"Yes\"", "Yes"},
        {"off", Kind::string, "\"off\"", "off"},
        {"0x1F", Kind::number, "0x1F", "31"},
        {"0o17", Kind::number, "0o17", "15"},
        {"0xFFFFFFFFFFFFFFFF", Kind::number, "0xFFFFFFFFFFFFFFFF", "18446744073709551615"},
        {"0x" + std::string(17, 'F'), Kind::string, "\"0x" + std::string(17, 'F') + "\"", "0x" + std::string(17, 'F')},
        {"0X1F", Kind::string, "\"0X1F\"", "0X1F"},
        {"1e3", Kind::number, "1e3", "1000"},
        {"1.50", Kind::number, "1.50", "1.5"},
        {".5", Kind::number, ".5", "0.5"},
        {"1.", Kind::number, "1.", "1"},
        {"+5", Kind::number, "5", "5"},
        {"007", Kind::number, "007", "7"},
        {"-.inf", Kind::number, "-.inf", "-inf"},
        {"+.Inf", Kind::number, "+.Inf", "inf"},
        {".NaN", Kind::number, ".NaN", "nan"},
        {"Infinity", Kind::string, "\"Infinity\"", "Infinity"},
        {"1_000", Kind::string, "\"1_000\"", "1_000"},
        {"12abc", Kind::string, "\"12abc\"", "12abc"},
        {"1e", Kind::string, "\"1e\"", "1e"},
        {"\u0661", Kind::string, "\"\u0661\"", "\u0661"},  // only ASCII digits are numbers
    };
    // Streaming the input text identifies the failing row, since all rows share the same
    // assertions.
    for (const Case& c : cases) {
        StructuredScalar s = YAMLScalars::resolvePlain(c.text);
        EXPECT_EQ(s.kind, c.kind) << c.text;
        EXPECT_EQ(s.display, c.display) << c.text;
        EXPECT_EQ(s.comparisonKey, c.key) << c.text;
    }
    // Equality has to hold across notations even though the displayed spellings differ.
    EXPECT_EQ(YAMLScalars::resolvePlain("0x1F"), YAMLScalars::resolvePlain("31"));
}

// Reads only the first entry's value, so a case may add a second key, such as "b: 1", to end the
// block scalar.
std::string blockValue(const std::string& text) {
    StructuredValue v = YAMLParser::parse(unicode::toUtf16(text));
    return v.entries().at(0).value.scalarValue().comparisonKey;
}

// The cases cover chomping, folding, explicit indentation and empty scalars. In the "|2" case four
// spaces minus two leave "  x", and in the "|+" case with x the line's own break plus one blank
// line gives two line feeds.
TEST(YAMLScalarsTest, BlockScalars) {
    const std::pair<std::string, std::string> cases[] = {
        {"a: |\n  a\n  b\n", "a\nb\n"},
        {"a: |-\n  a\n  b\n", "a\nb"},
        {"a: |\n  a\n  b", "a\nb"},
        {"a: >\n  a\n  b\n\n  c\n", "a b\nc\n"},
        {"a: >\n  a\n    b\n  c\n", "a\n  b\nc\n"},
        {"a: |+\n  x\n\nb: 1\n", "x\n\n"},
        {"a: |2\n    x\n", "  x\n"},
        {"a: |\nb: 1\n", ""},
        {"a: |+\n\nb: 1\n", "\n"},
        {"a: >-\n  one\n  two\n", "one two"},
        {"a: |\n  x\n   \n  y\n", "x\n \ny\n"},
        {"a: |\n  \tx\n", "\tx\n"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(blockValue(text), expected) << text;
    // The line that ends a block scalar is read by the caller.
    EXPECT_EQ(YAMLParser::parse(u"a: |\n  x\nb: 2\n").entries().size(), 2u);
    // Only the ASCII digits 1-9 are indentation indicators.
    try {
        // U+0663 is a digit in Unicode but lies outside '1' to '9', so it lands in the
        // invalid-header branch and must reappear unchanged in the message.
        YAMLParser::parse(u"a: |\u0663\n  x\n");
        FAIL();
    } catch (const StructuredParseError& error) {
        EXPECT_EQ(error.message(), "Invalid block scalar header \u201C|\u0663\u201D");
    }
    // Zero is refused as well, because an indicator has to be at least 1.
    EXPECT_THROW(YAMLParser::parse(u"a: |0\n  x\n"), StructuredParseError);
    // Only a comment may follow a header.
    EXPECT_THROW(YAMLParser::parse(u"a: | trailing words\n  x\n"), StructuredParseError);
    // blockScalar itself would reject the space and the "#", so this passes only if the parser
    // strips the comment before handing over the header.
    EXPECT_EQ(blockValue("a: | # note\n  x\n"), "x\n");
}

}  // namespace
}  // namespace brindleaf
