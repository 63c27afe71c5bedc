/*
 * Checks a token list that keeps ranges beside a parallel list of kinds: which ranges append
 * refuses, how an offset is looked up, and how an edit shifts or drops tokens. Lists are built
 * with make and read back with rangesOf, so a case can be written as plain ranges. Kinds are
 * compared separately, because ranges alone would not show a token that took over its neighbour's
 * kind.
 */
#include "core/text/syntax_tokens.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace brindleaf {
namespace {

using Kind = SyntaxTokenKind;

// Kinds cycle with the position: three ranges get keyword, string and comment, and a fourth would
// be keyword again. Neighbours therefore differ, so the edit test can notice a kind paired with
// the wrong range.
SyntaxTokens make(const std::vector<TextRange>& ranges) {
    SyntaxTokens tokens;
    Kind kinds[] = {Kind::keyword, Kind::string, Kind::comment};
    int i = 0;
    for (const TextRange& range : ranges) tokens.append(range, kinds[i++ % 3]);
    return tokens;
}

std::vector<TextRange> rangesOf(const SyntaxTokens& tokens) {
    std::vector<TextRange> ranges;
    for (std::size_t i = 0; i < tokens.count(); ++i) ranges.push_back(*tokens.range(i));
    return ranges;
}

TEST(SyntaxTokensTest, KindsAndRawValues) {
    // Raw values 0 to 7 are the valid ones; 8 is the first that gives nothing.
    for (std::uint8_t raw = 0; raw < 8; ++raw) {
        SCOPED_TRACE(static_cast<int>(raw));
        // An assertion, not an expectation, because the next lines dereference the optional.
        ASSERT_TRUE(syntaxTokenKindFromRawValue(raw).has_value());
        EXPECT_EQ(static_cast<std::uint8_t>(*syntaxTokenKindFromRawValue(raw)), raw);
        EXPECT_EQ(kAllSyntaxTokenKinds[raw], *syntaxTokenKindFromRawValue(raw));
    }
    EXPECT_EQ(syntaxTokenKindFromRawValue(8), std::nullopt);
    EXPECT_EQ(syntaxTokenKindFromRawValue(255), std::nullopt);
}

TEST(SyntaxTokensTest, AppendRangeAndBounds) {
    SyntaxTokens tokens;
    EXPECT_TRUE(tokens.isEmpty());
    tokens.append({2, 2}, Kind::tag);            // empty: ignored
    tokens.append({5, 3}, Kind::tag);            // reversed: ignored
    tokens.append({0, 3000000000u}, Kind::tag);  // beyond 32 bits: ignored
    EXPECT_TRUE(tokens.isEmpty());
    tokens.append({1, 4}, Kind::number);
    EXPECT_EQ(tokens.count(), 1u);
    EXPECT_EQ(tokens.range(0), (TextRange{1, 4}));
    EXPECT_EQ(tokens.kinds[0], Kind::number);
    EXPECT_EQ(tokens.range(1), std::nullopt);
    // The largest index wraps to 0 when one is added, so a bounds check written as index + 1 would
    // let it through.
    EXPECT_EQ(tokens.range(static_cast<std::size_t>(-1)), std::nullopt);
}

TEST(SyntaxTokensTest, FirstIndexEndingAfter) {
    const SyntaxTokens tokens = make({{0, 3}, {5, 8}});
    struct Case {
        std::int64_t offset;
        std::size_t index;
    };
    // Range ends are exclusive: offset 2 is still inside {0, 3} and gives 0, while 3 gives 1
    // although the next token starts only at 5. From 8 on the result is the count, 2.
    for (const Case& c : {Case{-5, 0}, Case{0, 0}, Case{2, 0}, Case{3, 1}, Case{7, 1}, Case{8, 2}, Case{100, 2}}) {
        EXPECT_EQ(tokens.firstIndex(c.offset), c.index) << c.offset;
    }
    EXPECT_EQ(SyntaxTokens().firstIndex(4), 0u);
}

TEST(SyntaxTokensTest, AdjustForEdit) {
    struct Case {
        const char* name;
        std::int64_t location, removed, inserted;
        std::vector<TextRange> expected;
    };
    // A token touched by the edit is dropped and later ones move by inserted minus removed.
    // Deleting 4 units at 2 covers 2 to 6, which cuts into the first two tokens, and {10, 12}
    // becomes {6, 8}.
    const std::vector<Case> cases = {
        {"insert inside a token", 6, 0, 2, {{0, 3}, {12, 14}}},
        {"insert at a token's start", 5, 0, 2, {{0, 3}, {7, 10}, {12, 14}}},
        {"insert at a token's end", 3, 0, 1, {{0, 3}, {6, 9}, {11, 13}}},
        {"delete across tokens", 2, 4, 0, {{6, 8}}},
        {"replace inside the gap", 3, 2, 5, {{0, 3}, {8, 11}, {13, 15}}},
        {"edit after every token", 12, 0, 4, {{0, 3}, {5, 8}, {10, 12}}},
        {"delete everything", 0, 12, 0, {}},
        // Nonsense from a caller drops tokens but never overflows.
        {"huge removal", 4, INT64_MAX, 0, {{0, 3}}},
        {"huge insertion", 4, 0, INT64_MAX, {{0, 3}}},
        {"huge negative change", 4, 0, INT64_MIN, {{0, 3}}},
        {"huge location", INT64_MAX, INT64_MAX, INT64_MIN, {{0, 3}, {5, 8}, {10, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyntaxTokens tokens = make({{0, 3}, {5, 8}, {10, 12}});
        const std::vector<Kind> before = tokens.kinds;
        tokens.adjustForEdit(c.location, c.removed, c.inserted);
        EXPECT_EQ(rangesOf(tokens), c.expected);
        // Starts and kinds are paired by index, so both must shrink together.
        EXPECT_EQ(tokens.starts.size(), tokens.kinds.size());
        // Kept tokens keep their kinds.
        if (c.expected.size() == 3) {
            EXPECT_EQ(tokens.kinds, before);
        }
    }
    // The later token keeps its own kind when an earlier one is dropped.
    SyntaxTokens tokens = make({{0, 3}, {5, 8}, {10, 12}});
    // Offset 6 lies inside {5, 8}, so the middle token goes and its string kind must go with it.
    tokens.adjustForEdit(6, 0, 2);
    EXPECT_EQ(tokens.kinds, (std::vector<Kind>{Kind::keyword, Kind::comment}));
}

}  // namespace
}  // namespace brindleaf
