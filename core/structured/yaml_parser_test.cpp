/*
 * Checks the YAML reader from the outside: each case feeds UTF-8 text through `yaml` and inspects
 * the resulting value or the error. Accepted text is compared through `canonical`, which also
 * shows scalar kinds, or against a value parsed from JSON; since sorted output hides key order,
 * `keys` covers that separately. Rejected text goes through `yamlError`, so message and line
 * number are pinned as well as the refusal. The later tests set the bounds on nesting, alias
 * expansion and very long unclosed values.
 */
#include "core/structured/yaml_parser.h"

#include <gtest/gtest.h>

#include "core/base/unicode.h"
#include "core/structured/structured_document.h"

namespace brindleaf {
namespace {

// The UTF-16 text is a temporary that dies when the return expression ends, so the returned value
// has to own its strings rather than point into the input.
StructuredValue yaml(const std::string& text) {
    return YAMLParser::parse(unicode::toUtf16(text));
}

// The notation puts the kind before each scalar, so `number:123` and `string:123` can't be
// confused. Strings are written unescaped: an expected line break is a real one, which is why some
// expectations aren't raw literals.
std::string canonical(const std::string& text) {
    return yaml(text).canonical();
}

// Hands the caught error back so callers can check its parts. Text that parses is recorded as a
// non-fatal failure and an error with an empty message is returned, because the fatal gtest macros
// need a void function. Other exception types pass through.
StructuredParseError yamlError(const std::string& text) {
    try {
        yaml(text);
    } catch (const StructuredParseError& error) {
        return error;
    }
    ADD_FAILURE() << "parsed: " << text;
    return StructuredParseError(StructuredFormat::yaml, "");
}

// Key order matters to the reader's users, and `canonical` sorts keys, so list them too.
std::vector<std::string> keys(const StructuredValue& value) {
    std::vector<std::string> out;
    for (const auto& entry : value.entries()) out.push_back(entry.key);
    return out;
}

TEST(YAMLParserTest, Documents) {
    // Folding turns a single line break into a space and n blank lines into n line breaks: `one`,
    // `two`, blank, `three` gives "one two\nthree". A `#` starts a comment after a space, so `a#b`
    // stays whole. A line indented deeper than its item continues the plain value, hence `b - c`
    // as one string. `!!str` keeps the source spelling (`0x1F`), `!!null` discards the value, and
    // an unknown tag leaves the usual reading in place.
    const std::pair<std::string, std::string> cases[] = {
        {"", "null:null"},
        {"# only a comment\n\n   \n", "null:null"},
        {"---\na: 1\n...\n", R"({"a":number:1})"},
        {"%YAML 1.2\n---\na: 1\n", R"({"a":number:1})"},
        {"a: 1\n---\n", R"([{"a":number:1},null:null])"},
        {"---\na: 1\n", R"({"a":number:1})"},
        {"--- hello", "string:hello"},
        {"a: 1\n---\nb: 2\n", R"([{"a":number:1},{"b":number:2}])"},
        {"a: 1\na: 2\n", R"({"a":number:2})"},
        {"key:\n- a\n- b\n", R"({"key":[string:a,string:b]})"},
        {"- a: 1\n  b: 2\n", R"([{"a":number:1,"b":number:2}])"},
        {"- - x\n  - y\n- z", "[[string:x,string:y],string:z]"},
        {"-\n  a: 1\n-\n- # c\n", R"([{"a":number:1},null:null,null:null])"},
        {"key: value # note", R"({"key":string:value})"},
        {"key: a#b", R"({"key":string:a#b})"},
        {"a: 'x # y'\nb: \"p # q\"", R"({"a":string:x # y,"b":string:p # q})"},
        {"text: one\n  two\n\n  three\n", "{\"text\":string:one two\nthree}"},
        {"a:b: c", R"({"a:b":string:c})"},
        {"\"quoted key\": 1\n'it''s': 2", R"({"it's":number:2,"quoted key":number:1})"},
        {"url: http://example.com/x", R"({"url":string:http://example.com/x})"},
        {"s: !!str 123\nt: !!str 0x1F\nu: !!str ~\nn: !!null [1]\no: !custom 5",
         R"({"n":null:null,"o":number:5,"s":string:123,"t":string:0x1F,"u":string:null})"},
        {"x: [1, 2,\n  3]\n", R"({"x":[number:1,number:2,number:3]})"},
        {"x: \"a\n  b\n\n  c\"\n", "{\"x\":string:a b\nc}"},
        {"x: \"a\n  b\n\n\n  c\"\n", "{\"x\":string:a b\n\nc}"},
        {"a:\n  - b\n   - c\n", "{\"a\":[string:b - c]}"},
        {"x: [a, # note\n  b]\n", R"({"x":[string:a,string:b]})"},
        {"x: <<\n", R"({"x":string:<<})"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(canonical(text), expected) << text;
    // A repeated key keeps its first position but takes the last value: `b` stays ahead of `a`
    // although it is set again at the end.
    EXPECT_EQ(keys(yaml("b: 1\na: 2\nb: 3\n")), (std::vector<std::string>{"b", "a"}));
}

TEST(YAMLParserTest, AnchorsAliasesAndMergeKeys) {
    StructuredValue doc = yaml("base: &b\n  x: 1\n  y: 2\nitem:\n  <<: *b\n  y: 3\n");
    const StructuredValue& item = doc.entries()[1].value;
    // Merged keys are added after the mapping's own, wherever `<<` stands, and never replace them.
    // Here `y: 3` beats the merged `y: 2`, and `x` comes last although the merge was written
    // first.
    EXPECT_EQ(keys(item), (std::vector<std::string>{"y", "x"}));
    EXPECT_EQ(item.canonical(), R"({"x":number:1,"y":number:3})");
    // An alias takes the latest anchor of that name above it, so redefining `a` changes `d` but
    // not `b`.
    EXPECT_EQ(canonical("a: &a 1\nb: *a\nc: &a 2\nd: *a\n"),
              R"({"a":number:1,"b":number:1,"c":number:2,"d":number:2})");
    EXPECT_EQ(canonical("a: &x\n  k: 1\nb: &y\n  k: 2\n  j: 3\nc:\n  <<: [*x]\n"),
              R"({"a":{"k":number:1},"b":{"j":number:3,"k":number:2},"c":{"k":number:1}})");
    // When several mappings are merged, the earlier one wins: `k` is 1 from `*x`, not 2 from `*y`,
    // while `j` is still picked up from `*y`.
    EXPECT_EQ(canonical("a: &x\n  k: 1\nb: &y\n  k: 2\n  j: 3\nc:\n  <<:\n    - *x\n    - *y\n"),
              R"({"a":{"k":number:1},"b":{"j":number:3,"k":number:2},"c":{"j":number:3,"k":number:1}})");
    EXPECT_EQ(yamlError("a: &s 1\n<<: *s\n").message(), "A merge key (<<) needs a mapping");
    StructuredParseError unknown = yamlError("x: *nope");
    EXPECT_EQ(unknown.message(), "Unknown alias \u201C*nope\u201D");
    EXPECT_EQ(unknown.line(), 1);
    EXPECT_EQ(yamlError("a: &a 1\n---\nb: *a\n").line(), 3);  // anchors end with their document
}

// Texts from the YAML 1.2 examples and shapes seen in real files, each with the JSON value a YAML
// 1.2 reader gives.
TEST(YAMLParserTest, AgreesWithYAML12) {
    // For block scalars, `|` keeps one final line break, `|-` drops it and `|+` keeps the trailing
    // blank lines too. A digit sets the indentation: `|1` over two spaces and `text` leaves one
    // space in the value. Under `>`, lines indented further than the rest keep their breaks, as
    // the bullets show. Anchor names may contain a colon, so in `&a: key: &a value` the names `a:`
    // and `a` are distinct, and `*a:` yields "key".
    const std::pair<std::string, std::string> cases[] = {
        {"keep: |+\n  text\n", R"({"keep": "text\n"})"},
        {"|\n \n  \n  literal\n   \n  \n  text\n\n # Comment\n", R"("\n\nliteral\n \n\ntext\n")"},
        {"\" 1st non-empty\n\n 2nd non-empty \n\t3rd non-empty \"",
         R"(" 1st non-empty\n2nd non-empty 3rd non-empty ")"},
        {"' 1st non-empty\n\n 2nd non-empty \n\t3rd non-empty '", R"(" 1st non-empty\n2nd non-empty 3rd non-empty ")"},
        {"1st non-empty\n\n 2nd non-empty \n\t3rd non-empty\n", R"("1st non-empty\n2nd non-empty 3rd non-empty")"},
        {"\"folded \nto a space,\t\n \nto a line feed, or \t\\\n \\ \tnon-content\"",
         R"("folded to a space,\nto a line feed, or \t \tnon-content")"},
        {"\"3 trailing\\\t\n    tab\"", R"("3 trailing\t tab")"},
        {"\"\n  foo \n \n  \t bar\n\n  baz\n\"", R"(" foo\nbar\nbaz ")"},
        {"a: '\n\n  '\nb: \"\n  \"\n", R"({"a": "\n", "b": " "})"},
        {"--- |\n  ab\n", R"("ab\n")"},
        {"- |1\n  text\n", R"([" text\n"])"},
        {"- |\n detected\n- >\n \n  \n  # detected\n", R"(["detected\n", "\n\n# detected\n"])"},
        {"strip: |-\n  text\nclip: |\n  text\nkeep: |+\n  text\n",
         R"({"strip": "text", "clip": "text\n", "keep": "text\n"})"},
        {"- |+\n\n\n", R"(["\n\n"])"},
        {"a: |\n  b: c\n  - d\n", R"({"a": "b: c\n- d\n"})"},
        {">\n folded\n line\n\n next\n line\n   * bullet\n\n   * list\n   * lines\n\n last\n line\n\n# "
         "Comment\n",
         R"("folded line\nnext line\n  * bullet\n\n  * list\n  * lines\n\nlast line\n")"},
        {">\n Sammy Sosa completed another\n fine season.\n\n   63 Home Runs\n   0.288 Batting Average\n\n "
         "What a year!\n",
         R"("Sammy Sosa completed another fine season.\n\n  63 Home Runs\n  0.288 Batting Average\n\nWhat a year!\n")"},
        {"--- >\n  Mark McGwire's\n  year was crippled\n  by a knee injury.\n",
         R"("Mark McGwire's year was crippled by a knee injury.\n")"},
        {"block:\t|\n  void main() {\n  \tprintf(\"x\");\n  }\n",
         R"({"block": "void main() {\n\tprintf(\"x\");\n}\n"})"},
        {"key: &a\n- x\n", R"({"key": ["x"]})"},
        {"seq:\n &anchor\n- a\n- b\n", R"({"seq": ["a", "b"]})"},
        {"&a a: &b b\n*b : *a\n", R"({"a": "b", "b": "a"})"},
        {"&a: key: &a value\nfoo:\n  *a:\n", R"({"key": "value", "foo": "key"})"},
        {"!!str a: b\nc: !!int 42\n!!str 23: !!bool false\n", R"({"a": "b", "c": 42, "23": false})"},
        {"top1: &node1\n  &k1 key1: one\ntop2:\n  &node2\n  &k2 key2: two\n",
         R"({"top1": {"key1": "one"}, "top2": {"key2": "two"}})"},
        {"- ! 12\n- 12\n- !!str\n", R"(["12", 12, ""])"},
        {"--- !shape\n- !circle\n  center: &ORIGIN {x: 73, y: 129}\n- !line\n  start: *ORIGIN\n",
         R"([{"center": {"x": 73, "y": 129}}, {"start": {"x": 73, "y": 129}}])"},
        {"- foo:\t bar\n- - baz\n  -\tbaz\n", R"([{"foo": "bar"}, ["baz", "baz"]])"},
        {"foo:\n \tbar\n", R"({"foo": "bar"})"},
        {"---\tscalar\n", R"("scalar")"},
        {"-\t-1\n", "[-1]"},
        {"%YAML 1.2\n---\nplain: a\n b\n\n c\n", R"({"plain": "a b\nc"})"},
        {"- single multiline\n - sequence entry\n", R"(["single multiline - sequence entry"])"},
        {"[\n? foo\n bar : baz\n]", R"([{"foo bar": "baz"}])"},
        {"{\n  foo : !!str,\n  !!str : bar,\n}", R"({"foo": "", "": "bar"})"},
        {"\t[\n\t]\n", "[]"},
    };
    for (const auto& [text, json] : cases) {
        SCOPED_TRACE(text);
        // Expected values are written as JSON and read by the project's own JSON parser, so both
        // sides have the same type and compare directly. This stays outside the `try`, so a
        // mistake in the expected JSON isn't reported as a YAML error.
        StructuredValue expected = StructuredDocument::parse(std::string_view(json), StructuredFormat::json);
        try {
            StructuredValue value = yaml(text);
            EXPECT_EQ(value, expected) << value.canonical() << "\nwanted " << expected.canonical();
        } catch (const StructuredParseError& error) {
            // A parse error counts against its own case, and the loop carries on with the rest.
            ADD_FAILURE() << error.errorDescription();
        }
    }
}

TEST(YAMLParserTest, RefusesWhatYAML12Refuses) {
    struct Case {
        std::string text;
        std::string message;
        int line;
    };
    const std::string runsOn = "Unexpected indentation, or a value that runs on into \u201Ckey:\u201D";
    // Several cases sit close to accepted input. `--- hello` is fine, but a block mapping can't
    // start on the marker line. A tab may separate `-` from a scalar (`-\t-1`) but not from a
    // nested `-`. A comment ends a plain value, so the `word2` after it is left over instead of
    // being folded in. In `%YAML 1.1#...` no space precedes the `#`, so it belongs to the version
    // and spoils it.
    const Case cases[] = {
        {"key: - a\n     - b\n", "A plain value can't begin with \u201C-\u201D", 1},
        {"&anchor - sequence entry\n", "A plain value can't begin with \u201C-\u201D", 1},
        {"a: b: c: d\n", runsOn, 1},
        {"---\nkey: value\n... invalid\n", "Unexpected text: \u201C... invalid\u201D", 3},
        {"%YAML 1.2\n", "A directive must be followed by \u201C---\u201D", 1},
        {"%YAML 1.2\n%YAML 1.2\n---\n", "Invalid directive \u201C%YAML 1.2\u201D", 2},
        {"%YAML 1.1#...\n---\n", "Invalid directive \u201C%YAML 1.1#...\u201D", 1},
        {"---\n\"\n---\n\"\n", "Unexpected text: \u201C---\u201D", 3},
        {"--- key1: value1\n    key2: value2\n", "Unexpected text: \u201Ckey1: value1\u201D", 1},
        {"---\nquoted: \"a\nb\nc\"\n", "A quoted string is never closed", 3},
        {"---\nflow: [a,\nb,\nc]\n", "A \u201C[\u201D or \u201C{\u201D is never closed", 3},
        {"[ , a, b ]", "Expected a value before \u201C,\u201D", 1},
        {"[-]", "A plain value can't begin with \u201C-\u201D", 1},
        {"[ key\n  : value ]", "Expected \u201C,\u201D or \u201C]\u201D", 1},
        {"key1: &a value\nkey2: &b *a\n", "An alias can't have an anchor or a tag", 2},
        {"key1: &alias value1\n&b *alias : value2\n", "An alias can't have an anchor or a tag", 2},
        {"word1  # comment\nword2\n", "Unexpected text: \u201Cword2\u201D", 2},
        {"folded: > first line\n  second line\n", "Invalid block scalar header \u201C> first line\u201D", 1},
        {"block scalar: |\n     \n  more spaces at the beginning\n", "Unexpected indentation", 3},
        {"-\t-\n", "Tabs can't be used for indentation", 1},
        {"!invalid{}tag scalar\n", "Invalid tag \u201C!invalid{}tag\u201D", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StructuredParseError error = yamlError(c.text);
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(error.line(), c.line);
    }
}

TEST(YAMLParserTest, AnchorsAndAliasesInFlowCollections) {
    // Aliases also work as flow keys, where the scalar becomes the key's text: with `&x 1`, `{*x :
    // v}` has the key "1". A tag with nothing after it still makes a value, so `!!str ]` adds an
    // empty string.
    const std::pair<std::string, std::string> cases[] = {
        {"a: &a {x: 1}\nlist: [*a, *a]\n", R"({"a":{"x":number:1},"list":[{"x":number:1},{"x":number:1}]})"},
        {"b: &b\n  x: 1\nweb: {<<: [*b], y: 2}\n", R"({"b":{"x":number:1},"web":{"x":number:1,"y":number:2}})"},
        {"b: &b {x: 1, y: 1}\nc: {y: 2, <<: *b}\n",
         R"({"b":{"x":number:1,"y":number:1},"c":{"x":number:1,"y":number:2}})"},
        {"a: &a 1\nb: &b 2\nm:\n  <<: [*a, {z: 0}]\n", R"({"a":number:1,"b":number:2,"m":{"z":number:0}})"},
        {"[&x 1, *x, {*x : v}]", R"([number:1,number:1,{"1":string:v}])"},
        {"[&x [a, b], *x]", "[[string:a,string:b],[string:a,string:b]]"},
        {"x: [!!str 1, !!null a, !custom 2, !!str ]", "{\"x\":[string:1,null:null,number:2,string:]}"},
        {"a: &a 1\nb: [*a]\nc: &a 2\nd: [*a]\n", R"({"a":number:1,"b":[number:1],"c":number:2,"d":[number:2]})"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(canonical(text), expected);
    }
    // Flow mappings follow the block rule for order: own keys `y` and `z` first, then the merged
    // `x`, even though `<<` is written between them.
    EXPECT_EQ(keys(yaml("b: &b {x: 1, y: 1}\nc: {y: 2, <<: *b, z: 3}\n").entries()[1].value),
              (std::vector<std::string>{"y", "z", "x"}));

    const std::pair<std::string, std::string> errors[] = {
        {"x: [1,\n  *nope]", "Unknown alias \u201C*nope\u201D"},
        {"a: &a 1\nb: {<<: *a}", "A merge key (<<) needs a mapping"},
        {"---\na: &a 1\n---\nb: [*a]\n", "Unknown alias \u201C*a\u201D"},
    };
    for (const auto& [text, message] : errors) {
        SCOPED_TRACE(text);
        EXPECT_EQ(yamlError(text).message(), message);
    }
    EXPECT_EQ(yamlError("x: [1,\n  *nope]").line(), 1);
}

TEST(YAMLParserTest, Errors) {
    struct Case {
        std::string text;
        std::string message;
        int line;
    };
    const Case cases[] = {
        {"a: b\n  c: d\n", "Unexpected indentation, or a value that runs on into \u201Ckey:\u201D", 2},
        {"\ta: 1\n", "Tabs can't be used for indentation", 1},
        {"a:\n\t- b\n", "Tabs can't be used for indentation", 2},
        {"? a\n", "Complex keys (\u201C? \u201D) aren't supported", 1},
        {"x: [1, 2] y", "Unexpected text after a value: \u201Cy\u201D", 1},
        {"a: 1\nb\n", "Expected \u201Ckey: value\u201D, found \u201Cb\u201D", 2},
        {"a:\n  b: 1\n c: 2\n", "Unexpected indentation", 3},
        {"a: 1\n- b\n", "Unexpected text: \u201C- b\u201D", 2},
        {"x: [1, 2\ny: 3\n", "A \u201C[\u201D or \u201C{\u201D is never closed", 2},
        {"x: \"abc\ny: 3\n", "A quoted string is never closed", 2},
        {"x: [don't]\n", "A \u201C[\u201D or \u201C{\u201D is never closed", 2},
        {"x: |x\n  a\n", "Invalid block scalar header \u201C|x\u201D", 1},
        {"a: 1\n\nb: {c: \"1\" d}\n", "Expected \u201C,\u201D or \u201C}\u201D", 3},
    };
    for (const Case& c : cases) {
        // Printing the text escaped keeps tabs and line breaks visible in a failure report, and
        // those are what many of these cases turn on.
        SCOPED_TRACE(::testing::PrintToString(c.text));
        StructuredParseError error = yamlError(c.text);
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(error.line(), c.line);
        EXPECT_EQ(error.format(), StructuredFormat::yaml);
    }
    EXPECT_EQ(yamlError("x: *nope").errorDescription(), "Invalid YAML at line 1: Unknown alias \u201C*nope\u201D");
}

TEST(YAMLParserTest, NestingLimit) {
    // Puts each `k:` one space deeper than the last and ends with a leaf mapping, so `depth` gives
    // depth + 1 mappings: `nested(2)` is three.
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += std::string(static_cast<std::size_t>(i), ' ') + "k:\n";
        return text + std::string(static_cast<std::size_t>(depth), ' ') + "leaf: 1\n";
    };
    EXPECT_NO_THROW(yaml(nested(98)));  // 99 mappings
    EXPECT_EQ(yamlError(nested(99)).message(), "Nested too deeply");
    // Flow brackets share the limit: 99 levels parse and 100 fail.
    EXPECT_NO_THROW(yaml(std::string(99, '[') + std::string(99, ']')));
    EXPECT_EQ(yamlError(std::string(100, '[') + std::string(100, ']')).message(), "Nested too deeply");
}

TEST(YAMLParserTest, LineEndingsDoNotMatter) {
    std::string text = "a: 1\nlist:\n  - x\n  - |\n    lit\n    eral\nq: \"two\n  lines\"\n";
    std::string crlf;
    for (char c : text) {
        // Every line break becomes CRLF. The sample has a literal block and a quoted value over
        // two lines, where a stray carriage return would end up in the string.
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    EXPECT_EQ(canonical(crlf), canonical(text));
    EXPECT_EQ(keys(yaml(crlf)), keys(yaml(text)));
}

TEST(YAMLParserTest, ReadsUserPerceivedCharacters) {
    // A space that carries a combining mark is not indentation, and é keys match their NFD form.
    EXPECT_EQ(canonical("caf\u00E9: 1\ncafe\u0301: 2\n"), "{\"caf\u00E9\":number:2}");
    // The combining accent joins the space before it, so the colon isn't followed by a plain space
    // and the whole line is one string, not a mapping.
    EXPECT_EQ(canonical("k: \u0301x"), "string:k: \u0301x");
}

TEST(YAMLParserTest, AliasExpansionIsBounded) {
    // Forty doubling anchors would stand for 2^40 values.
    std::string laughs = "l0: &l0 [lol, lol]\n";
    // Each list names the previous one twice, so `l19` would already hold 2^20 = 1,048,576
    // strings. The text itself stays tiny, so the bound has to count expanded values.
    for (int i = 1; i <= 40; ++i) {
        laughs += "l" + std::to_string(i) + ": &l" + std::to_string(i) + "\n";
        laughs += "  - *l" + std::to_string(i - 1) + "\n  - *l" + std::to_string(i - 1) + "\n";
    }
    StructuredParseError error = yamlError(laughs);
    EXPECT_EQ(error.message(), "Aliases expand to more than 1,000,000 values");

    // Each alias nests the previous one a level deeper.
    std::string chain = "a0: &a0 x\n";
    // The source never goes deeper than a list inside a mapping, yet `a150` stands for 150 nested
    // lists. Depth must therefore be counted through aliases too.
    for (int i = 1; i <= 150; ++i)
        chain += "a" + std::to_string(i) + ": &a" + std::to_string(i) + "\n  - *a" + std::to_string(i - 1) + "\n";
    EXPECT_EQ(yamlError(chain).message(), "Nested too deeply");

    // The same inside flow collections.
    std::string flowLaughs = "l0: &l0 [lol, lol]\n";
    for (int i = 1; i <= 40; ++i)
        flowLaughs += "l" + std::to_string(i) + ": &l" + std::to_string(i) + " [*l" + std::to_string(i - 1) + ", *l" +
                      std::to_string(i - 1) + "]\n";
    EXPECT_EQ(yamlError(flowLaughs).message(), "Aliases expand to more than 1,000,000 values");
    std::string flowMerges = "m0: &m0 {a: 1, b: 2}\n";
    // Doubling happens under `x`, while the merge carries `a` and `b` along; the merged `x` loses
    // to the mapping's own. Large values must be counted in mappings that also use merge keys.
    for (int i = 1; i <= 40; ++i)
        flowMerges += "m" + std::to_string(i) + ": &m" + std::to_string(i) + " {x: [*m" + std::to_string(i - 1) +
                      ", *m" + std::to_string(i - 1) + "], <<: [*m" + std::to_string(i - 1) + "]}\n";
    EXPECT_EQ(yamlError(flowMerges).message(), "Aliases expand to more than 1,000,000 values");
    std::string flowChain = "a0: &a0 x\n";
    for (int i = 1; i <= 150; ++i)
        flowChain += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [*a" + std::to_string(i - 1) + "]\n";
    EXPECT_EQ(yamlError(flowChain).message(), "Nested too deeply");

    // A few shared aliases are fine.
    EXPECT_NO_THROW(yaml("a: &a {x: 1}\nb: [1]\nc: *a\nd: *a\n"));
}

// Rescanning the gathered text for every added line would take about 20 billion line visits here
// (200,000² / 2). The assertions check the error, so a slowdown shows up in the test's running
// time.
TEST(YAMLParserTest, UnclosedFlowInALargeFileFailsQuickly) {
    std::string text = "x: [\n";
    for (int i = 0; i < 200000; ++i) text += "  item" + std::to_string(i) + ",\n";
    StructuredParseError error = yamlError(text);
    EXPECT_EQ(error.message(), "A \u201C[\u201D or \u201C{\u201D is never closed");
    // One opening line, 200,000 items, and the empty line after the final line break, where the
    // search for `]` gives up.
    EXPECT_EQ(error.line(), 200002);
    std::string quoted = "x: \"";
    for (int i = 0; i < 200000; ++i) quoted += "  word" + std::to_string(i) + "\n";
    EXPECT_EQ(yamlError(quoted).message(), "A quoted string is never closed");
}

}  // namespace
}  // namespace brindleaf
