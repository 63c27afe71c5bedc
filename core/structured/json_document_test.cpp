/*
 * Pins down how JSON text is parsed, formatted, decoded, recognised and summarised, down to the
 * exact wording and position of each expected error. The tests keep no state between them and
 * share only a helper that turns a thrown syntax error into a value. Parsing takes UTF-8, while
 * formatting and recognition take UTF-16, so the formatting test converts on the way in and out.
 */
#include "core/structured/json_document.h"

#include <gtest/gtest.h>

#include "core/base/unicode.h"

namespace brindleaf {
namespace {

using unicode::toUtf16;
using unicode::toUtf8;

// Returns the thrown error by value so that its fields can be checked after the catch. When the
// text parses after all, the failure is recorded without stopping the test, and the blank error at
// 0, 0 makes the caller's comparisons fail too.
JSONSyntaxError parseError(const std::string& text) {
    try {
        JSONDocument::parse(std::string_view(text));
    } catch (const JSONSyntaxError& error) {
        return error;
    }
    ADD_FAILURE() << "parsed: " << text;
    return JSONSyntaxError("", 0, 0);
}

TEST(JSONDocumentTest, ErrorsCarryMessageLineAndColumn) {
    struct Case {
        std::string text;
        std::string message;
        int line, column;
    };
    const Case cases[] = {
        {"", "Expected a value", 1, 1},
        {"   ", "Expected a value", 1, 4},
        {"[1,]", "Unexpected character \u201C]\u201D", 1, 4},
        {"{\"a\":1,}", "Expected a key in double quotes", 1, 8},
        {"{\n  \"a\": tru\n}", "Expected \u201Ctrue\u201D", 2, 8},
        {"-", "Expected a digit", 1, 2},
        {"1.2.3", "\u201C1.2.3\u201D isn't a valid number", 1, 6},
        {"1e", "\u201C1e\u201D isn't a valid number", 1, 3},
        {"\"a\tb\"", "Control characters must be escaped in strings", 1, 3},
        {"\"abc", "The string is never closed", 1, 5},
        {"\"ab\\", "The string is never closed", 1, 5},
        {"{\"a\" 1}", "Expected \u201C:\u201D after the key", 1, 6},
        {"{\"a\":1 \"b\"}", "Expected \u201C,\u201D or \u201C}\u201D", 1, 8},
        {"[1 2]", "Expected \u201C,\u201D or \u201C]\u201D", 1, 4},
        {"[1", "Expected \u201C,\u201D or \u201C]\u201D", 1, 3},
        {"1 2", "Unexpected text after the JSON value", 1, 3},
        {"trueX", "Unexpected text after the JSON value", 1, 5},
        {"\xEF\xBB\xBF{}", "Unexpected character \u201C\uFEFF\u201D", 1, 1},
        // Columns count scalar values, not bytes: é and 😀 are one column each.
        {"[\"\u00E9\U0001F600\", x]", "Unexpected character \u201Cx\u201D", 1, 8},
        {"[\r\n x]", "Unexpected character \u201Cx\u201D", 2, 2},
    };
    for (const Case& c : cases) {
        JSONSyntaxError error = parseError(c.text);
        EXPECT_EQ(error.message(), c.message) << c.text;
        EXPECT_EQ(error.line(), c.line) << c.text;
        EXPECT_EQ(error.column(), c.column) << c.text;
    }
    EXPECT_EQ(parseError("[1,]").errorDescription(),
              "Invalid JSON at line 1, column 4: Unexpected character \u201C]\u201D");
}

TEST(JSONDocumentTest, NestingStopsAtOneHundredLevels) {
    // The limit is inclusive: 100 open brackets parse, and the 101st is refused at its own column.
    std::string hundred = std::string(100, '[') + std::string(100, ']');
    EXPECT_NO_THROW(JSONDocument::parse(std::string_view(hundred)));
    JSONSyntaxError error = parseError(std::string(101, '[') + std::string(101, ']'));
    EXPECT_EQ(error.message(), "Nesting is deeper than 100 levels");
    EXPECT_EQ(error.column(), 101);
    // Far deeper input fails the same way instead of exhausting the stack.
    EXPECT_EQ(parseError(std::string(1000000, '[')).column(), 101);
}

TEST(JSONDocumentTest, TreeKeepsRawTextAndDecodesKeys) {
    // The raw string literal hands the backslashes to the parser untouched, so the escapes are
    // decoded by the code under test and not by the C++ compiler.
    JSONNode root =
        JSONDocument::parse(std::string_view(R"({"a\u0041": 1.50, "x\q": "\u00e9", "a": [true, null], "a": -0})"));
    ASSERT_EQ(root.kind(), JSONNode::Kind::object);
    ASSERT_EQ(root.members().size(), 4u);
    EXPECT_EQ(root.members()[0].key, "aA");
    EXPECT_EQ(root.members()[0].rawKey, R"("a\u0041")");
    EXPECT_EQ(root.members()[0].value.raw(), "1.50");
    EXPECT_EQ(root.members()[1].key, R"(x\q)");  // undefined escape: the text as written
    EXPECT_EQ(root.members()[1].value.raw(), R"("\u00e9")");
    EXPECT_EQ(root.members()[2].value.elements().size(), 2u);
    EXPECT_EQ(root.members()[3].key, "a");  // duplicates are kept

    // Equality ignores raw keys but not raw scalars.
    EXPECT_EQ(JSONDocument::parse(std::string_view(R"({"\u0061": 1})")),
              JSONDocument::parse(std::string_view(R"({"a": 1})")));
    // The two numbers are equal in value but written differently, and scalars compare by their raw
    // text.
    EXPECT_FALSE(JSONDocument::parse(std::string_view("1")) == JSONDocument::parse(std::string_view("1.0")));
}

TEST(JSONDocumentTest, DecodingJoinsSurrogatesAndFallsBackToTheWrittenText) {
    // The pair joins as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    EXPECT_EQ(JSONDocument::decode(R"("\ud83d\ude00")"), "\U0001F600");
    EXPECT_EQ(JSONDocument::decode(R"("a\"b\\c\/d\n")"), "a\"b\\c/d\n");
    EXPECT_EQ(JSONDocument::decode(R"("\ud800x")"), R"(\ud800x)");
    EXPECT_EQ(JSONDocument::decode(R"("\u12")"), R"(\u12)");
    EXPECT_EQ(JSONDocument::decode(R"("plain")"), "plain");
}

TEST(JSONDocumentTest, FormatKeepsTokensAndIndents) {
    auto format = [](const std::string& text, int indent, bool sort) {
        return toUtf8(JSONDocument::format(toUtf16(text), indent, sort));
    };
    EXPECT_EQ(format(R"({"b":[1,2],"a":{}})", 2, false), "{\n  \"b\": [\n    1,\n    2\n  ],\n  \"a\": {}\n}\n");
    // Number tokens pass through unchanged: leading zeros, trailing zeros and the case of the
    // exponent all survive.
    EXPECT_EQ(format("007", 2, false), "007\n");
    EXPECT_EQ(format("1.50", 4, false), "1.50\n");
    EXPECT_EQ(format(R"(["\u00e9", 1E3])", 2, false), "[\n  \"\\u00e9\",\n  1E3\n]\n");
    EXPECT_EQ(format(R"({"a":{},"b":[]})", 2, false), "{\n  \"a\": {},\n  \"b\": []\n}\n");
    // An indent of 0 still puts each element on its own line; only the leading spaces go.
    EXPECT_EQ(format(R"({"a":[1]})", 0, false), "{\n\"a\": [\n1\n]\n}\n");
    EXPECT_EQ(format(R"({"a":1,"Z":2,"a":0,"\u0042":3})", 1, true),
              "{\n \"\\u0042\": 3,\n \"Z\": 2,\n \"a\": 1,\n \"a\": 0\n}\n");
    // Formatting is idempotent.
    std::string once = format(R"({"k": [ {"x" : 1e-5}, "s" , [ ] ] })", 3, true);
    EXPECT_EQ(format(once, 3, true), once);
    // Invalid text raises the parser's error instead of being returned unformatted.
    EXPECT_THROW(format("{", 2, false), JSONSyntaxError);
}

TEST(JSONDocumentTest, LooksLikeJSON) {
    // A lone scalar is valid JSON but doesn't count; the text has to open with a bracket or brace
    // and also parse.
    EXPECT_FALSE(JSONDocument::looksLikeJSON(u"1"));
    EXPECT_FALSE(JSONDocument::looksLikeJSON(u""));
    EXPECT_FALSE(JSONDocument::looksLikeJSON(u"{ hello"));
    EXPECT_FALSE(JSONDocument::looksLikeJSON(u"\uFEFF{}"));
    EXPECT_TRUE(JSONDocument::looksLikeJSON(u"\n\n  {\"a\": [1]}\n"));
    EXPECT_FALSE(JSONDocument::looksLikeJSON(u"\u00A0[]"));  // skipped, but not JSON white space
}

// The cheap half decides alone for texts that do not open like a document; the rest need the parse.
TEST(JSONDocumentTest, StartsLikeJSONReadsOnlyTheOpening) {
    for (std::u16string_view text : {u"", u"1", u"  x{}", u"\uFEFF{}", u"\n\n"})
        EXPECT_FALSE(JSONDocument::startsLikeJSON(text)) << unicode::toUtf8(text);
    // These only have to open with a bracket or brace after skipped space, so "{ hello" passes
    // here although the full check refuses it. A no-break space, or a space carrying a combining
    // accent, is skipped as well.
    for (std::u16string_view text : {u"{", u"{ hello", u"\n\t [1]", u"\u00A0[]", u" \u0301{}"})
        EXPECT_TRUE(JSONDocument::startsLikeJSON(text)) << unicode::toUtf8(text);
}

TEST(JSONDocumentTest, SummaryCutsLongScalars) {
    EXPECT_EQ(JSONDocument::parse(std::string_view("{\"a\":1}")).summary(), "{1 key}");
    EXPECT_EQ(JSONDocument::parse(std::string_view("[]")).summary(), "[0 items]");
    EXPECT_EQ(JSONDocument::parse(std::string_view("[1,2]")).summary(), "[2 items]");
    // 78 letters and two quotes make exactly 80 characters, the longest scalar shown whole.
    std::string eighty = "\"" + std::string(78, 'x') + "\"";
    EXPECT_EQ(JSONDocument::parse(std::string_view(eighty)).summary(), eighty);
    std::string longer = "\"" + std::string(79, 'x') + "\"";
    // At 81 characters the text is cut to its first 77, here the opening quote and 76 letters, and
    // the ellipsis makes 78.
    EXPECT_EQ(JSONDocument::parse(std::string_view(longer)).summary(), longer.substr(0, 77) + "\u2026");
    // Characters, not bytes, are counted.
    std::string accented = "\"";
    // Each round adds one visible character made of two code points and three bytes. The total is
    // 80 characters but 236 bytes, so counting either bytes or code points would cut it.
    for (int i = 0; i < 78; ++i) accented += "e\u0301";
    accented += "\"";
    EXPECT_EQ(JSONDocument::parse(std::string_view(accented)).summary(), accented);
}

}  // namespace
}  // namespace brindleaf
