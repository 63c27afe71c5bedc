/*
 * Runs the highlighter over short texts and compares the coloured pieces with tables written by
 * hand. `spans` turns the scanner's offsets into pairs of text and kind, and `check` does this for
 * each row of a table, at the default line length. Text that no pair mentions is expected to stay
 * plain, so a stray token fails a row just as a missing one does. The tests on length, long lines
 * and cancellation need other inputs or limits and call the scanner or `spans` themselves.
 */
#include "core/text/syntax_highlighter.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "core/base/cancellation.h"
#include "core/base/error.h"
#include "core/base/unicode.h"

namespace brindleaf {
namespace {

using Kind = SyntaxTokenKind;
using Spans = std::vector<std::pair<std::string, Kind>>;

// The tokens as (text, kind) pairs, which reads far better in a table than offsets.
Spans spans(std::u16string_view text, const SyntaxLanguage& language,
            std::size_t longestLine = SyntaxHighlighter::maximumLength) {
    // Ranges count UTF-16 units of `text`, so each piece is cut from the UTF-16 view first and
    // turned into UTF-8 afterwards. Offsets applied to converted text would slip after the first
    // non-ASCII unit.
    const SyntaxTokens tokens = SyntaxHighlighter::tokens(text, language, longestLine);
    Spans out;
    for (std::size_t i = 0; i < tokens.count(); ++i) {
        // The result is dereferenced without a test because `i` stays below `count()`. The range
        // is half-open, which makes `length()` the right size for `substr`; kinds are stored in
        // parallel, under the same index.
        const TextRange range = *tokens.range(i);
        out.emplace_back(unicode::toUtf8(text.substr(range.lower, range.length())), tokens.kinds[i]);
    }
    return out;
}

// One row of a table. `language` is a reference, so it must be bound to something that outlives
// the row; the catalogue functions return function-local statics, which last until the program
// ends.
struct Case {
    const char* name;
    const SyntaxLanguage& language;
    std::u16string text;
    Spans expected;
};

// The expectation does not end the test, so a failing row still lets the later rows run. The trace
// names the row and the language id, since the failure message alone shows just two lists of
// pairs.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " (" + c.language.id + ")");
        EXPECT_EQ(spans(c.text, c.language), c.expected);
    }
}

TEST(SyntaxHighlighterTest, CommentsAndStrings) {
    check({
        {"line comment", SyntaxLanguage::c(), u"a // b\nc", {{"// b", Kind::comment}}},
        {"unclosed block comment", SyntaxLanguage::c(), u"x /* y\nz", {{"/* y\nz", Kind::comment}}},
        {"nested comments", SyntaxLanguage::swift(), u"/* a /* b */ c */ d", {{"/* a /* b */ c */", Kind::comment}}},
        {"comments that do not nest", SyntaxLanguage::c(), u"/* a /* b */ c */", {{"/* a /* b */", Kind::comment}}},
        {"escaped quote", SyntaxLanguage::c(), u"\"a\\\"b\" x", {{"\"a\\\"b\"", Kind::string}}},
        {"escaped line feed", SyntaxLanguage::c(), u"\"a\\\nb\"", {{"\"a\\\nb\"", Kind::string}}},
        {"final backslash", SyntaxLanguage::c(), u"\"a\\", {{"\"a\\", Kind::string}}},
        {"single-line string stops before LF",
         SyntaxLanguage::c(),
         u"\"ab\ncd\"",
         {{"\"ab", Kind::string}, {"\"", Kind::string}}},
        {"multiline string", SyntaxLanguage::python(), u"'''a\nb''' c", {{"'''a\nb'''", Kind::string}}},
        {"first opener wins", SyntaxLanguage::swift(), u"\"\"\"x\"\"\"", {{"\"\"\"x\"\"\"", Kind::string}}},
        {"opener must fit", SyntaxLanguage::c(), u"/", {}},
        {"string keys",
         SyntaxLanguage::json(),
         u"{\"name\" : 1, \"x\", \"k\"\n: 2}",
         {{"\"name\"", Kind::property},
          {"1", Kind::number},
          {"\"x\"", Kind::string},
          {"\"k\"", Kind::string},
          {"2", Kind::number}}},
        {"string key at the end", SyntaxLanguage::json(), u"\"k\"", {{"\"k\"", Kind::string}}},
    });
}

// Covers words and what stands before them. `key` in `a key: value` is not the first word of its
// line and stays plain, while a list dash in front does not count as a word. `true: x` shows that
// a keyword beats a line key. Capitalised types need A-Z, so neither the accented `É` nor `_`
// starts one. In `@1` the prefix is followed by a digit rather than a word, which leaves the `@`
// plain and colours just the number. `#x` after `int a;` is no directive, as it is not first on
// its line.
TEST(SyntaxHighlighterTest, WordsAndKeys) {
    check({
        {"whole words only", SyntaxLanguage::c(), u"format for If if", {{"for", Kind::keyword}, {"if", Kind::keyword}}},
        {"case-insensitive keywords",
         SyntaxLanguage::sql(),
         u"SELECT Select select VARCHAR",
         {{"SELECT", Kind::keyword}, {"Select", Kind::keyword}, {"select", Kind::keyword}, {"VARCHAR", Kind::type}}},
        {"capitalised types", SyntaxLanguage::swift(), u"Foo \u00c9mile foo _Bar", {{"Foo", Kind::type}}},
        {"line keys",
         SyntaxLanguage::yaml(),
         u"key: value\n- key: value\na key: value\ntrue: x\n  k2 = 1",
         {{"key", Kind::property},
          {"key", Kind::property},
          {"true", Kind::keyword},
          {"k2", Kind::property},
          {"1", Kind::number}}},
        {"line key after a string", SyntaxLanguage::yaml(), u"'a' key: x", {{"'a'", Kind::string}}},
        {"preprocessor",
         SyntaxLanguage::c(),
         u"#define X\nint a; #x\n  # define Y\n#",
         {{"#define", Kind::attribute}, {"int", Kind::keyword}, {"# define", Kind::attribute}, {"#", Kind::attribute}}},
        {"markdown lines",
         SyntaxLanguage::markdown(),
         u"# Title\n> quote\na # b > c",
         {{"# Title", Kind::keyword}, {"> quote", Kind::comment}}},
        {"attribute prefixes need a word start",
         SyntaxLanguage::swift(),
         u"@objc @1 @ x #if",
         {{"@objc", Kind::attribute}, {"1", Kind::number}, {"#if", Kind::attribute}}},
    });
}

// A dot starts a number when a digit follows and no word stands directly before it: `.5` is one
// token, but `x.5` gives `5` alone. In `1..2` the first number ends before the dots and the second
// dot begins `.2`. Digits within a word, as in `b2c`, belong to the word.
TEST(SyntaxHighlighterTest, Numbers) {
    check({
        {"forms",
         SyntaxLanguage::c(),
         u"0x1F 1e10 10L 1_000 3.14",
         {{"0x1F", Kind::number},
          {"1e10", Kind::number},
          {"10L", Kind::number},
          {"1_000", Kind::number},
          {"3.14", Kind::number}}},
        {"leading dot",
         SyntaxLanguage::c(),
         u".5\nx.5 1..2",
         {{".5", Kind::number}, {"5", Kind::number}, {"1", Kind::number}, {".2", Kind::number}}},
        {"digits inside a word", SyntaxLanguage::c(), u"a1 b2c", {}},
        {"not highlighted", SyntaxLanguage::markdown(), u"2024", {}},
    });
}

// Covers the markup grammar, where comments, CDATA, entities and tags are found although the
// language entries list no openers for them. A tag comes out in pieces: its opening with the name,
// then each attribute name and quoted value, then the end `>`, `/>` or `?>`. An unquoted value is
// coloured like a name, so `w=100` gives two properties. In `<a <b>` the second `<` ends the first
// tag, and no `>` is reported for that one.
TEST(SyntaxHighlighterTest, Markup) {
    // Dropping one unit from this name gives 31, the longest entity name accepted between `&` and
    // `;`. With the full 32 units the text stays plain, so the two rows sit on either side of the
    // limit.
    const std::u16string longName(32, u'a');
    check({
        {"comment", SyntaxLanguage::xml(), u"<!-- a --> b", {{"<!-- a -->", Kind::comment}}},
        {"unclosed comment", SyntaxLanguage::xml(), u"<!-- a", {{"<!-- a", Kind::comment}}},
        {"cdata", SyntaxLanguage::xml(), u"<![CDATA[<x>]]>", {{"<![CDATA[<x>]]>", Kind::string}}},
        {"entity",
         SyntaxLanguage::html(),
         u"&amp; &#x20; & b",
         {{"&amp;", Kind::attribute}, {"&#x20;", Kind::attribute}}},
        {"entity of 31 name units",
         SyntaxLanguage::xml(),
         u"&" + longName.substr(1) + u";",
         {{"&" + std::string(31, 'a') + ";", Kind::attribute}}},
        {"entity of 32 name units", SyntaxLanguage::xml(), u"&" + longName + u";", {}},
        {"tag with an attribute",
         SyntaxLanguage::html(),
         u"<a href=\"x\">",
         {{"<a", Kind::tag}, {"href", Kind::property}, {"\"x\"", Kind::string}, {">", Kind::tag}}},
        {"self-closing", SyntaxLanguage::html(), u"<br/>", {{"<br", Kind::tag}, {"/>", Kind::tag}}},
        {"less-than is no tag", SyntaxLanguage::xml(), u"1 < 2", {}},
        {"declaration",
         SyntaxLanguage::xml(),
         u"<?xml version='1.0'?>",
         {{"<?xml", Kind::tag}, {"version", Kind::property}, {"'1.0'", Kind::string}, {"?>", Kind::tag}}},
        {"doctype, closer, namespaces",
         SyntaxLanguage::xml(),
         u"<!DOCTYPE html></div><svg:rect w=100/>",
         {{"<!DOCTYPE", Kind::tag},
          {"html", Kind::property},
          {">", Kind::tag},
          {"</div", Kind::tag},
          {">", Kind::tag},
          {"<svg:rect", Kind::tag},
          {"w", Kind::property},
          {"100", Kind::property},
          {"/>", Kind::tag}}},
        {"a tag ended by another",
         SyntaxLanguage::xml(),
         u"<a <b>",
         {{"<a", Kind::tag}, {"<b", Kind::tag}, {">", Kind::tag}}},
        {"tags span lines",
         SyntaxLanguage::xml(),
         u"<a\n  b=\"1\"\n>",
         {{"<a", Kind::tag}, {"b", Kind::property}, {"\"1\"", Kind::string}, {">", Kind::tag}}},
        {"unclosed tag",
         SyntaxLanguage::xml(),
         u"<a b=\"x",
         {{"<a", Kind::tag}, {"b", Kind::property}, {"\"x", Kind::string}}},
    });
}

// Checks the catalogue's data through the scanner, with texts that hang on each language's own
// settings. `MyType` is plain in C because that entry has no capitalised types, and lower-case
// `true` is plain in Python because its keywords respect case. Rust's `'a` opens no string, which
// lets `u8` and `return` after it keep their colours. SQL carries a single-quoted string over the
// line feed but stops a double-quoted one, so the closing `"` turns up as a string of its own.
// When an entry is changed, its row here is the first to look at.
TEST(SyntaxHighlighterTest, LanguageDefinitions) {
    check({
        {"c",
         SyntaxLanguage::c(),
         u"#include <stdio.h>\nNULL bool MyType",
         {{"#include", Kind::attribute}, {"NULL", Kind::keyword}, {"bool", Kind::keyword}}},
        {"swift",
         SyntaxLanguage::swift(),
         u"#if x\n@objc Int\n#\"a\\n\"#",
         {{"#if", Kind::attribute}, {"@objc", Kind::attribute}, {"Int", Kind::type}, {"#\"a\\n\"#", Kind::string}}},
        {"objective-c",
         SyntaxLanguage::objectiveC(),
         u"@\"text\" YES nil instancetype\n#import <x>",
         {{"@\"text\"", Kind::string},
          {"YES", Kind::keyword},
          {"nil", Kind::keyword},
          {"instancetype", Kind::keyword},
          {"#import", Kind::attribute}}},
        {"sql",
         SyntaxLanguage::sql(),
         u"-- x\n'a\nb' \"c\nd\"",
         {{"-- x", Kind::comment}, {"'a\nb'", Kind::string}, {"\"c", Kind::string}, {"\"", Kind::string}}},
        {"php",
         SyntaxLanguage::php(),
         u"$name ECHO # c\n// d",
         {{"$name", Kind::attribute}, {"ECHO", Kind::keyword}, {"# c", Kind::comment}, {"// d", Kind::comment}}},
        {"python",
         SyntaxLanguage::python(),
         u"\"\"\"a\nb\"\"\" @decorator True true",
         {{"\"\"\"a\nb\"\"\"", Kind::string}, {"@decorator", Kind::attribute}, {"True", Kind::keyword}}},
        {"ruby",
         SyntaxLanguage::ruby(),
         u"defined? :name @value\n=begin\nx\n=end",
         {{"defined?", Kind::keyword},
          {":name", Kind::attribute},
          {"@value", Kind::attribute},
          {"=begin\nx\n=end", Kind::comment}}},
        {"rust",
         SyntaxLanguage::rust(),
         u"r#\"a\n\"b\"# 'a u8 return",
         {{"r#\"a\n\"b\"#", Kind::string}, {"u8", Kind::type}, {"return", Kind::keyword}}},
        {"go", SyntaxLanguage::go(), u"`a\nb` string", {{"`a\nb`", Kind::string}, {"string", Kind::type}}},
        {"json",
         SyntaxLanguage::json(),
         u"{\"a\": 1} true",
         {{"\"a\"", Kind::property}, {"1", Kind::number}, {"true", Kind::keyword}}},
        {"yaml",
         SyntaxLanguage::yaml(),
         u"name: x\n- name: x\n&base *base !tag yes off",
         {{"name", Kind::property},
          {"name", Kind::property},
          {"&base", Kind::attribute},
          {"*base", Kind::attribute},
          {"!tag", Kind::attribute},
          {"yes", Kind::keyword},
          {"off", Kind::keyword}}},
        {"toml",
         SyntaxLanguage::toml(),
         u"key = \"v\"\n# c\n; d\nserver.port: 80",
         {{"key", Kind::property},
          {"\"v\"", Kind::string},
          {"# c", Kind::comment},
          {"; d", Kind::comment},
          {"server.port", Kind::property},
          {"80", Kind::number}}},
        {"css",
         SyntaxLanguage::css(),
         u"color: red;\n.main-nav #header @media !important",
         {{"color", Kind::property},
          {".main-nav", Kind::attribute},
          {"#header", Kind::attribute},
          {"@media", Kind::attribute},
          {"important", Kind::keyword}}},
        {"markdown",
         SyntaxLanguage::markdown(),
         u"# Title\n> quote\n`code` x\n```\nfenced\n```\n2024",
         {{"# Title", Kind::keyword},
          {"> quote", Kind::comment},
          {"`code`", Kind::string},
          {"```\nfenced\n```", Kind::string}}},
        {"markdown code span stops at the line end", SyntaxLanguage::markdown(), u"`a\nb", {{"`a", Kind::string}}},
    });
}

// Puts `int` into both lists to show that the keyword list wins, while `size_t`, found in `types`
// alone, is a type. The language is copied before it is changed, because `c()` hands out the one
// shared value that other tests use too.
TEST(SyntaxHighlighterTest, WordInBothListsIsAKeyword) {
    SyntaxLanguage language = SyntaxLanguage::c();
    language.types = {"int", "size_t"};
    EXPECT_EQ(spans(u"int size_t", language), (Spans{{"int", Kind::keyword}, {"size_t", Kind::type}}));
}

// The limit is inclusive. The text has 15,999,998 units of `x`, a blank and a digit, 16,000,000 in
// all, and is still scanned; one more digit takes it over and no tokens come back. The default
// line limit equals the text limit, so this single huge line is not stepped over.
TEST(SyntaxHighlighterTest, LengthLimit) {
    EXPECT_TRUE(SyntaxHighlighter::tokens(u"", SyntaxLanguage::c()).isEmpty());
    // One long identifier is a single scan step, so this stays quick; the number at the very end
    // shows that all of the text was scanned.
    std::u16string exact(SyntaxHighlighter::maximumLength - 2, u'x');
    exact += u" 1";
    const SyntaxTokens tokens = SyntaxHighlighter::tokens(exact, SyntaxLanguage::c());
    // Must be fatal: the next line asks for the range of token 0, which exists just when the count
    // is right.
    ASSERT_EQ(tokens.count(), 1u);
    EXPECT_EQ(tokens.range(0), (TextRange{SyntaxHighlighter::maximumLength - 1, SyntaxHighlighter::maximumLength}));
    exact += u"2";
    EXPECT_TRUE(SyntaxHighlighter::tokens(exact, SyntaxLanguage::c()).isEmpty());
}

TEST(SyntaxHighlighterTest, LinesOverTheLongestLineStayPlain) {
    // With lines of at most 10 units coloured.
    const struct {
        const char* name;
        const SyntaxLanguage& language;
        std::u16string text;
        Spans expected;
    } cases[] = {
        {"the lines around a long one",
         SyntaxLanguage::c(),
         u"int a;\nint b = 1; int c;\nint d;",
         {{"int", Kind::keyword}, {"int", Kind::keyword}}},
        {"a line of exactly the length", SyntaxLanguage::c(), u"int abcdef\n", {{"int", Kind::keyword}}},
        {"a long last line", SyntaxLanguage::c(), u"int a;\nint b; int c;", {{"int", Kind::keyword}}},
        {"a long first line", SyntaxLanguage::c(), u"int b; int c;\n1", {{"1", Kind::number}}},
        {"a comment through a long line keeps its ends",
         SyntaxLanguage::c(),
         u"/* a\nint b; int c;\nb */ int",
         {{"/* a\n", Kind::comment}, {"\nb */", Kind::comment}, {"int", Kind::keyword}}},
        {"a comment ending inside a long line",
         SyntaxLanguage::c(),
         u"/* a\nb */ int c; int d;\nint",
         {{"/* a\n", Kind::comment}, {"int", Kind::keyword}}},
        {"a string opened in a long line is not carried on",
         SyntaxLanguage::python(),
         u"x = 1 + '''abc\n''' 2",
         {{"''' 2", Kind::string}}},
        {"markup around a long line",
         SyntaxLanguage::xml(),
         u"<a>\n<b>text</b>\n</a>",
         {{"<a", Kind::tag}, {">", Kind::tag}, {"</a", Kind::tag}, {">", Kind::tag}}},
        {"a tag running through a long line",
         SyntaxLanguage::xml(),
         u"<a\nx=\"1\" y=\"2\"\n>",
         {{"<a", Kind::tag}, {">", Kind::tag}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(spans(c.text, c.language, 10), c.expected);
    }
    // Without a limit on lines, every line is coloured.
    EXPECT_EQ(spans(u"int a;\nint b = 1; int c;", SyntaxLanguage::c()).size(), 4u);
}

// The stop is requested before the scan begins, so the outcome depends just on whether a poll is
// reached. With 16,382 blanks and one digit the scan takes 16,383 steps and returns its token in
// spite of the stop.
TEST(SyntaxHighlighterTest, CancellationIsPolledEvery16384Steps) {
    std::stop_source source;
    source.request_stop();
    // `tokens` has no parameter for a stop token; the scope is what brings it to the scanner, so
    // it has to stay alive through the calls below.
    CancellationScope scope(source.get_token());
    // Each blank is one step: 16,383 steps finish, the 16,384th polls.
    EXPECT_EQ(SyntaxHighlighter::tokens(std::u16string(16382, u' ') + u"1", SyntaxLanguage::c()).count(), 1u);
    EXPECT_THROW(SyntaxHighlighter::tokens(std::u16string(16384, u' '), SyntaxLanguage::c()), CancellationError);
    // A lone `<` starts no tag, so this text moves the markup grammar forward without colouring
    // anything. The throw shows that this path counts its steps as well.
    EXPECT_THROW(SyntaxHighlighter::tokens(std::u16string(20000, u'<'), SyntaxLanguage::xml()), CancellationError);
}

}  // namespace
}  // namespace brindleaf
