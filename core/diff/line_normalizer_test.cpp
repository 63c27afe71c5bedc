/*
 * Checks line keys by mode, the order in which the key's steps run, and the pattern rules they
 * rely on. Key tests mostly go through one helper that builds the options and the compiled rules
 * from the same pattern list, since a key is only meaningful when the two agree.
 */
#include "core/diff/line_normalizer.h"

#include <gtest/gtest.h>

#include "core/diff/ignore_rules.h"

namespace brindleaf {
namespace {

std::u16string keyOf(std::u16string_view line, WhitespaceComparison mode, bool ignoreCase = false,
                     std::vector<std::string> patterns = {}) {
    const DiffOptions options{.whitespace = mode, .ignoreCase = ignoreCase, .ignoredPatterns = patterns};
    return LineNormalizer::key(line, options, IgnoreRules(patterns));
}

TEST(LineNormalizerTest, WhitespaceModes) {
    struct Case {
        std::u16string line;
        WhitespaceComparison mode;
        std::u16string key;
    };
    // Has a run at the start, in the middle and at the end, so each mode leaves a different
    // result.
    const std::u16string spaced = u"  a \t b  ";
    const std::vector<Case> cases = {
        {spaced, WhitespaceComparison::exact, spaced},
        {spaced, WhitespaceComparison::ignoreChanges, u"a b"},
        {spaced, WhitespaceComparison::ignoreAll, u"ab"},
        {spaced, WhitespaceComparison::ignoreLeading, u"a \t b  "},
        {spaced, WhitespaceComparison::ignoreTrailing, u"  a \t b"},
        {u"x\r", WhitespaceComparison::ignoreChanges, u"x"},
        {u"x\r", WhitespaceComparison::ignoreAll, u"x"},
        {u"x\r", WhitespaceComparison::ignoreTrailing, u"x"},
        {u"x\r", WhitespaceComparison::ignoreLeading, u"x\r"},
        {u"   ", WhitespaceComparison::ignoreChanges, u""},
        {u"   ", WhitespaceComparison::ignoreAll, u""},
        {u"a\tb", WhitespaceComparison::ignoreChanges, u"a b"},
        // No-break and ideographic spaces are whitespace; a zero-width space is not.
        {u"\u00A0a\u3000", WhitespaceComparison::ignoreAll, u"a"},
        {u"\u200Ba", WhitespaceComparison::ignoreLeading, u"\u200Ba"},
        // A combining mark on a leading space belongs to that space's character.
        {u" \u0301a", WhitespaceComparison::ignoreLeading, u"a"},
        {u"a \u0301", WhitespaceComparison::ignoreTrailing, u"a"},
        {u"e\u0301 ", WhitespaceComparison::ignoreTrailing, u"e\u0301"},
    };
    for (const Case& c : cases) {
        // All cases share one expectation, so the trace tells which line and mode failed.
        SCOPED_TRACE(::testing::PrintToString(c.line) + " " + std::string(WhitespaceComparisons::rawValue(c.mode)));
        EXPECT_EQ(keyOf(c.line, c.mode), c.key);
    }
}

TEST(LineNormalizerTest, PatternsComeBeforeWhitespaceAndCase) {
    // Cutting 12 and 7 leaves "r build " with a new trailing space, which only a later whitespace
    // step can drop.
    EXPECT_EQ(keyOf(u"r12 build 7", WhitespaceComparison::ignoreChanges, false, {"[0-9]+"}), u"r build");
    // The pattern sees the original capitals and does not match; folding case first would have
    // left an empty key.
    EXPECT_EQ(keyOf(u"ABC", WhitespaceComparison::exact, true, {"abc"}), u"abc");
    // Patterns apply in turn, each to what the one before left: "abc" becomes "ac", which the
    // second then removes.
    EXPECT_EQ(keyOf(u"abc", WhitespaceComparison::exact, false, {"b", "ac"}), u"");
    // Full lowercase mapping without locale rules: capital I with dot above becomes two code points.
    EXPECT_EQ(keyOf(u"\u0130", WhitespaceComparison::exact, true), u"i\u0307");
    // Exact options (blank-line handling aside) answer the line itself.
    DiffOptions blankOnly{.ignoreBlankLines = true};
    std::u16string buffer;
    const std::u16string line = u" X ";
    // Compares addresses, not text, because an equal copy would hide a lost shortcut.
    EXPECT_EQ(LineNormalizer::key(line, blankOnly, IgnoreRules(), buffer).data(), line.data());
}

TEST(IgnoreRulesTest, CompilesWhatItCanAndExplainsProblems) {
    // The unclosed group does not compile and is left out, while "x" still works, hence a count of
    // 1.
    IgnoreRules rules({"(", "x"});
    EXPECT_EQ(rules.count(), 1u);
    EXPECT_EQ(rules.removingMatches(u"axbx"), u"ab");
    EXPECT_TRUE(IgnoreRules(std::vector<std::string>{}).isEmpty());
    EXPECT_EQ(IgnoreRules::problem("("), "This isn't a valid regular expression.");
    EXPECT_EQ(IgnoreRules::problem(""), "The pattern is empty.");
    // A lone space is a valid pattern; only a truly empty one is refused.
    EXPECT_EQ(IgnoreRules::problem(" "), std::nullopt);
    // Copies share the patterns but match on their own.
    IgnoreRules copy = rules;
    // The copy matches first, then the original, to show that using one does not disturb the
    // other.
    EXPECT_EQ(copy.removingMatches(u"xyx"), u"y");
    EXPECT_EQ(rules.removingMatches(u"x1"), u"1");
}

}  // namespace
}  // namespace brindleaf
