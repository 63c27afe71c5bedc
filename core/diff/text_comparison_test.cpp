/*
 * Checks that the optional stages of a comparison act when the settings ask for them and otherwise
 * leave the result alone. Small literal texts go through compute(), and the tests read the
 * differences, flags and layout from the one result. A table covers combinations of option and
 * language, and the last test forces a pairing that the search would not choose.
 */
#include "core/diff/text_comparison.h"

#include <gtest/gtest.h>

namespace brindleaf {
namespace {

using Settings = TextComparison::Settings;

TEST(TextComparisonTest, CommentsAreCutOnlyWithTheOptionAndALanguage) {
    const SyntaxLanguage* swift = &SyntaxLanguage::swift();
    const DiffOptions comments{.ignoreComments = true};
    struct Case {
        const char* name;
        Settings settings;
        std::size_t differences;
    };
    // The comment stands on the left, so taking away the left language is enough to make its line
    // count as a difference.
    const Case cases[] = {
        {"option and languages", {.options = comments, .leftLanguage = swift, .rightLanguage = swift}, 0},
        {"no language on the side with the comment", {.options = comments, .rightLanguage = swift}, 1},
        {"languages without the option", {.leftLanguage = swift, .rightLanguage = swift}, 1},
    };
    for (const Case& test : cases) {
        const TextComparison result = TextComparison::compute(u"a()\n// added\nb()\n", u"a()\nb()\n", test.settings);
        EXPECT_EQ(result.diff.differences().size(), test.differences) << test.name;
        // Identity is judged on the raw texts, so it is false in the first row as well, where no
        // difference is left.
        EXPECT_FALSE(result.textsAreIdentical) << test.name;
        EXPECT_FALSE(result.leftCommentsKept || result.rightCommentsKept) << test.name;
    }
}

TEST(TextComparisonTest, IdenticalTextsAndTheirLayout) {
    const TextComparison same = TextComparison::compute(u"a\nb\n", u"a\nb\n", {});
    EXPECT_TRUE(same.textsAreIdentical);
    EXPECT_TRUE(same.diff.differences().empty());
    EXPECT_EQ(same.layout.rowCount(), 2);

    // Equal under the options is not identical.
    const TextComparison spaced =
        TextComparison::compute(u"a \nb\n", u"a\nb\n", {.options = {.whitespace = WhitespaceComparison::ignoreAll}});
    EXPECT_FALSE(spaced.textsAreIdentical);
    EXPECT_TRUE(spaced.diff.differences().empty());
}

TEST(TextComparisonTest, InlineChangesAndMovesOnlyWhenAskedFor) {
    const std::u16string left = u"func helper() {\n  return 42\n}\na\nb\nc\nd\nlet x = 1\n";
    const std::u16string right = u"a\nb\nc\nd\nfunc helper() {\n  return 42\n}\nlet y = 1\n";
    const TextComparison plain = TextComparison::compute(left, right, {});
    EXPECT_TRUE(plain.inlineChanges.empty());
    EXPECT_TRUE(plain.moved.empty());

    const TextComparison full =
        TextComparison::compute(left, right, {.findsInlineChanges = true, .detectsMovedLines = true});
    // Asking for inline changes and moves adds to the result without altering the line diff.
    EXPECT_EQ(full.diff, plain.diff);
    ASSERT_EQ(full.inlineChanges.size(), full.diff.differences().size());
    EXPECT_TRUE(full.inlineChanges.back().has_value());  // "let x = 1" against "let y = 1"
    EXPECT_EQ(full.moved, (std::vector<MovedBlock>{{{0, 3}, {4, 7}}}));
    EXPECT_EQ(full.layout.rowCount(), DiffLayout(full.diff).rowCount());
}

TEST(TextComparisonTest, AlignedLinesAreMatched) {
    // Aligning the left "x" with the right "x" pairs those two lines; the search alone would pair "a" and "b".
    const TextComparison aligned =
        TextComparison::compute(u"x\na\nb\n", u"a\nb\nx\n", {.syncPoints = {{.left = 0, .right = 2}}});
    EXPECT_EQ(aligned.diff.differences(), (std::vector<DiffBlock>{{DiffBlockKind::inserted, {0, 0}, {0, 2}},
                                                                  {DiffBlockKind::deleted, {1, 3}, {3, 3}}}));
}

}  // namespace
}  // namespace brindleaf
