#include "core/structured/yaml_flow_parser.h"

#include <gtest/gtest.h>

#include "core/base/unicode.h"
#include "core/structured/yaml_parser.h"

namespace brindleaf {
namespace {

YAMLText text(const std::string& s) {
    unicode::GraphemeBreaker breaker;
    return YAMLText::from(unicode::toUtf16(s), breaker);
}

std::string flow(const std::string& s) {
    YAMLText characters = text(s);
    FlowParser parser(characters, 7);
    return parser.value(0).canonical();
}

std::string flowError(const std::string& s) {
    YAMLText characters = text(s);
    try {
        FlowParser(characters, 7).value(0);
    } catch (const StructuredParseError& error) {
        EXPECT_EQ(error.line(), 7);
        return error.message();
    }
    ADD_FAILURE() << s;
    return "";
}

TEST(FlowParserTest, Collections) {
    const std::pair<std::string, std::string> cases[] = {
        {"[1, 2, 3]", "[number:1,number:2,number:3]"},
        {"[]", "[]"},
        {"[1, 2,]", "[number:1,number:2]"},
        {"{a: 1, b}", R"({"a":number:1,"b":null:null})"},
        {"{a: 1, a: 2}", R"({"a":number:2})"},
        {"{a:1}", R"({"a:1":null:null})"},
        {"[a: 1, b]", R"([{"a":number:1},string:b])"},
        {"{[1, 2]: x}", R"({"[number:1,number:2]":string:x})"},
        {"{0x1F: a}", R"({"0x1F":string:a})"},
        {"{null: a}", R"({"null":string:a})"},
        {"{~: a}", R"({"null":string:a})"},
        {"[a:b]", "[string:a:b]"},
        {"[\n  one,\n  two\n  words,\n]", "[string:one,string:two words]"},
        {"[\"a\\tb\", \"\\x41\\u00e9\", 'it''s \\n']", "[string:a\tb,string:A\u00E9,string:it's \\n]"},
        {"\"a  \n   b\"", "string:a b"},
        {"\"a\n\n b\"", "string:a\nb"},
        {"\"a\\\n   b\"", "string:ab"},
        {"\"\\ \\/\\\"\\N\\_\"", "string: /\"\u0085\u00A0"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(flow(input), expected) << input;
}

TEST(FlowParserTest, Errors) {
    const std::pair<std::string, std::string> cases[] = {
        {"[1, 2,", "A \u201C[\u201D is never closed"},
        {"{a: 1,", "A \u201C{\u201D is never closed"},
        {"[1, 2", "Expected \u201C,\u201D or \u201C]\u201D"},
        {"[a, , b]", "Expected a value before \u201C,\u201D"},
        {"[\"a\" b]", "Expected \u201C,\u201D or \u201C]\u201D"},
        {"{a: 1 b: 2}", "Expected \u201C,\u201D or \u201C}\u201D"},
        {"\"abc", "A quoted string is never closed"},
        {"\"abc\\", "A quoted string is never closed"},
        {"\"\\ud800\"", "Invalid escape \u201C\\u\u201D"},
        {"\"\\q\"", "Invalid escape \u201C\\q\u201D"},
        {"\"\\x4\"", "Invalid escape \u201C\\x\u201D"},
        {"\"\\U00110000\"", "Invalid escape \u201C\\U\u201D"},
        {std::string(101, '['), "Nested too deeply"},
        {"[*a]", "Unknown alias \u201C*a\u201D"},  // no anchors are known to a lone flow text
    };
    for (const auto& [input, message] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(flowError(input), message);
    }
}

TEST(FlowParserTest, ClosureTests) {
    EXPECT_TRUE(FlowParser::isBalanced(text("[a, {b: c}]")));
    EXPECT_FALSE(FlowParser::isBalanced(text("[a, {b: c}")));
    EXPECT_FALSE(FlowParser::isBalanced(text("[don't]")));
    EXPECT_TRUE(FlowParser::isBalanced(text("[\"]\\\"\"]")));
    EXPECT_TRUE(FlowParser::quoteIsClosed(text("'it''s'"), u'\''));
    EXPECT_FALSE(FlowParser::quoteIsClosed(text("'it''"), u'\''));  // a doubled quote
    EXPECT_TRUE(FlowParser::quoteIsClosed(text("'it'"), u'\''));
    EXPECT_FALSE(FlowParser::quoteIsClosed(text("'it"), u'\''));
    EXPECT_FALSE(FlowParser::quoteIsClosed(text("\"a\\\""), u'"'));
    EXPECT_TRUE(FlowParser::quoteIsClosed(text("\"a\\\\\""), u'"'));

    // Gathering line by line gives the same answers as scanning the whole text.
    FlowParser::Balance balance;
    YAMLText first = text("[a, 'b"), second = text("', c]");
    balance.feed(first);
    EXPECT_FALSE(balance.isBalanced());
    balance.feed(second);
    EXPECT_TRUE(balance.isBalanced());
}

}  // namespace
}  // namespace brindleaf
