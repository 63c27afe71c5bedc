/*
 * Checks the word-level comparison from single tokens up to whole line diffs: token borders and
 * offsets, the widening of changes, the options, and the blocks that must give nothing. Tests of
 * one block go through `compare`, and expected ranges are in UTF-16 units of the joined block
 * text.
 */
#include "core/diff/inline_differ.h"

#include <gtest/gtest.h>

namespace brindleaf {
namespace {

using Kind = InlineDiffer::Token::Kind;
using Lines = std::vector<std::u16string_view>;

std::optional<InlineChanges> compare(Lines left, Lines right, const DiffOptions& options = {}) {
    return InlineDiffer::changes(left, right, options);
}

// The returned views point at the text itself, not at the by-value list, so they stay valid after
// the call as long as that text does.
std::vector<std::u16string_view> tokenTexts(Lines lines) {
    std::vector<std::u16string_view> texts;
    for (const auto& token : InlineDiffer::tokens(lines).tokens) texts.push_back(token.text);
    return texts;
}

TEST(InlineDifferTest, Tokens) {
    EXPECT_EQ(tokenTexts({u"foo_bar2"}), (Lines{u"foo_bar2"}));
    EXPECT_EQ(tokenTexts({u"a+=b"}), (Lines{u"a", u"+", u"=", u"b"}));
    EXPECT_EQ(tokenTexts({u"x  y"}), (Lines{u"x", u"  ", u"y"}));
    EXPECT_EQ(tokenTexts({u"e\u0301\u0302t"}), (Lines{u"e\u0301\u0302t"}));
    EXPECT_EQ(tokenTexts({u"\U0001F44D\U0001F3FD!"}), (Lines{u"\U0001F44D\U0001F3FD", u"!"}));
    EXPECT_EQ(tokenTexts({u"\U0001F468\u200D\U0001F469\u200D\U0001F467"}),
              (Lines{u"\U0001F468\u200D\U0001F469\u200D\U0001F467"}));
    // Without a joiner between them, two emoji are two symbols.
    EXPECT_EQ(tokenTexts({u"\U0001F600\U0001F601"}), (Lines{u"\U0001F600", u"\U0001F601"}));
    EXPECT_EQ(tokenTexts({u"\u2764\uFE0F"}), (Lines{u"\u2764\uFE0F"}));
    EXPECT_EQ(tokenTexts({u"\u0301a"}), (Lines{u"\u0301", u"a"}));  // a mark with nothing before it

    // The emoji takes two units, so "a" lies at {2, 3}, the break at {3, 4}, and the whole block
    // has 3 + 1 + 3 = 7.
    const Lines twoLines = {u"\U0001F600a", u"b c"};
    const InlineDiffer::TokenList list = InlineDiffer::tokens(twoLines);
    ASSERT_EQ(list.tokens.size(), 6u);
    EXPECT_EQ(list.tokens[1].range, (IndexRange{2, 3}));
    EXPECT_EQ(list.tokens[2].kind, Kind::newline);
    EXPECT_EQ(list.tokens[2].range, (IndexRange{3, 4}));
    EXPECT_EQ(list.tokens[3].range, (IndexRange{4, 5}));
    EXPECT_EQ(list.length, 7);
}

TEST(InlineDifferTest, SemanticCleanupAndRanges) {
    // The shared " e " has 3 units between changes of 4 and is absorbed; " def " below has 5
    // between changes of 3 and survives.
    EXPECT_EQ(compare({u"abcd e fghi"}, {u"wxyz e stuv"}), (InlineChanges{{{0, 11}}, {{0, 11}}}));
    EXPECT_EQ(compare({u"abc def ghi"}, {u"xyz def uvw"}), (InlineChanges{{{0, 3}, {8, 11}}, {{0, 3}, {8, 11}}}));
    // The second line of a block starts after the first line's length plus one.
    EXPECT_EQ(compare({u"same", u"one two"}, {u"same", u"one six"}), (InlineChanges{{{9, 12}}, {{9, 12}}}));
    // A pure insertion leaves the left list empty; the blank and the "b" form one range.
    EXPECT_EQ(compare({u"a"}, {u"a b"}), (InlineChanges{{}, {{1, 3}}}));
}

TEST(InlineDifferTest, OptionsThatHideTheChange) {
    const DiffOptions ignoreCase{.ignoreCase = true};
    // The expected value is a result with two empty lists, not a missing one.
    EXPECT_EQ(compare({u"Foo"}, {u"foo"}, ignoreCase), InlineChanges{});
    EXPECT_EQ(compare({u"Foo"}, {u"foo"}), (InlineChanges{{{0, 3}}, {{0, 3}}}));
    const DiffOptions changes{.whitespace = WhitespaceComparison::ignoreChanges};
    EXPECT_EQ(compare({u"a  b"}, {u"a b"}, changes), InlineChanges{});
    const DiffOptions leading{.whitespace = WhitespaceComparison::ignoreLeading};
    EXPECT_EQ(compare({u"    x = 1"}, {u"  x = 1"}, leading), InlineChanges{});
    // A whitespace run is one token, so the whole indentation is marked on both sides, not just
    // the two extra spaces.
    EXPECT_EQ(compare({u"    x = 1"}, {u"  x = 1"}), (InlineChanges{{{0, 4}}, {{0, 2}}}));
    const DiffOptions trailing{.whitespace = WhitespaceComparison::ignoreTrailing};
    EXPECT_EQ(compare({u"x ", u"y"}, {u"x", u"y"}, trailing), InlineChanges{});
    const DiffOptions all{.whitespace = WhitespaceComparison::ignoreAll};
    // Skipping the blank does not join the words: the keys for "a" and "b" match nothing in "ab",
    // and the range from first to last takes in the blank.
    EXPECT_EQ(compare({u"a b"}, {u"ab"}, all), (InlineChanges{{{0, 3}}, {{0, 2}}}));
}

TEST(InlineDifferTest, BlockLengthLimit) {
    const std::u16string exact(32000, u'a'), over(32001, u'a');
    EXPECT_TRUE(compare({exact}, {u"b"}));
    EXPECT_FALSE(compare({over}, {u"b"}));
    const std::u16string half(15999, u'a');
    // Line breaks count one unit each: 15,999 + 1 + 15,999 + 1 = 32,000.
    EXPECT_TRUE(compare({half, half.substr(1), u"a"}, {u"b"}));
    // One unit too many: 15,999 + 1 + 15,999 + 1 + 1 = 32,001.
    EXPECT_FALSE(compare({half, half, u"a"}, {u"b"}));
}

TEST(InlineDifferTest, OneEntryPerDifference) {
    const std::vector<std::u16string_view> left = {u"a", u"b x", u"c"}, right = {u"a", u"b y", u"c", u"d"};
    const LineDiffResult diff({{DiffBlockKind::equal, {0, 1}, {0, 1}},
                               {DiffBlockKind::changed, {1, 2}, {1, 2}},
                               {DiffBlockKind::equal, {2, 3}, {2, 3}},
                               {DiffBlockKind::inserted, {3, 3}, {3, 4}},
                               {DiffBlockKind::changed, {3, 3}, {4, 9}}},
                              3, 4, false);
    const auto entries = InlineDiffer::changes(diff, left, right, DiffOptions());
    // Five blocks, but the two equal ones get no entry.
    ASSERT_EQ(entries.size(), 3u);
    // Offsets count from the start of the block's own text, so the lines before it play no part.
    EXPECT_EQ(entries[0], (InlineChanges{{{2, 3}}, {{2, 3}}}));
    EXPECT_EQ(entries[1], std::nullopt);
    EXPECT_EQ(entries[2], std::nullopt);  // beyond the given lines
}

TEST(InlineDifferTest, TooCostlyBlocksGetNothing) {
    // Each side has 12,000 units, well within the length limit, so it is the work limit that
    // refuses them. Blanks never match hyphens, which forces at least 6,000 removals and 6,000
    // insertions.
    std::u16string left, right;
    for (int i = 0; i < 6000; ++i) {
        left += static_cast<char16_t>(u'a' + i % 3);
        left += u' ';
        right += static_cast<char16_t>(u'a' + (i * 7 + 1) % 3);
        right += u'-';
    }
    EXPECT_FALSE(compare({left}, {right}));
}

}  // namespace
}  // namespace brindleaf
