/*
 * Checks copying a single diff block from one text to the other, and computing the one replacement
 * that turns a text into another. Fixed examples pin the edge cases first; then random texts put
 * the general promise to the test, by diffing, applying the result and comparing with the target.
 * The generators have constant seeds, so a failing round comes back on every run.
 */
#include "core/diff/change_transfer.h"

#include <gtest/gtest.h>

#include <random>

#include "core/diff/line_differ.h"
#include "core/text/text_lines.h"

namespace brindleaf {
namespace {

using K = DiffBlockKind;

TEST(ChangeTransferTest, CopiesOneBlockEitherWay) {
    // Ranges are half-open line indices. Left {1, 1} is the empty spot before "c" and right {1, 3}
    // covers "x" and "y", so copying to the left inserts two lines and copying to the right
    // deletes them.
    const DiffBlock inserted{K::inserted, {1, 1}, {1, 3}};
    EXPECT_EQ(ChangeTransfer::apply(inserted, TransferDirection::rightToLeft, u"a\nc\n", u"a\nx\ny\nc\n"),
              u"a\nx\ny\nc\n");
    EXPECT_EQ(ChangeTransfer::apply(inserted, TransferDirection::leftToRight, u"a\nc\n", u"a\nx\ny\nc\n"), u"a\nc\n");
    // The source's final-newline flag goes with the last block only.
    const DiffBlock last{K::changed, {1, 2}, {1, 2}};
    EXPECT_EQ(ChangeTransfer::apply(last, TransferDirection::leftToRight, u"a\nb", u"a\nc\n"), u"a\nb");
    const DiffBlock first{K::changed, {0, 1}, {0, 1}};
    EXPECT_EQ(ChangeTransfer::apply(first, TransferDirection::leftToRight, u"x\nb", u"a\nb\n"), u"x\nb\n");
    EXPECT_EQ(
        ChangeTransfer::apply(DiffBlock{K::changed, {0, 1}, {0, 3}}, TransferDirection::leftToRight, u"a\n", u"x\ny\n"),
        std::nullopt);
    EXPECT_EQ(
        ChangeTransfer::apply(DiffBlock{K::inserted, {-1, 0}, {0, 1}}, TransferDirection::leftToRight, u"a\n", u"x\n"),
        std::nullopt);
    EXPECT_EQ(
        ChangeTransfer::apply(DiffBlock{K::inserted, {0, 0}, {0, 2}}, TransferDirection::rightToLeft, u"", u"p\nq"),
        u"p\nq");
}

TEST(ChangeTransferTest, CopyingEveryDifferenceMakesTheTextsEqual) {
    std::mt19937 random(5);
    auto make = [&] {
        std::u16string text;
        const int lines = static_cast<int>(random() % 8);
        // Only four different letters, so lines often repeat and the differ has to choose between
        // several matches.
        for (int i = 0; i < lines; ++i) text += std::u16string(1, static_cast<char16_t>(u'a' + random() % 4)) + u"\n";
        if (!text.empty() && random() % 2) text.pop_back();
        return text;
    };
    for (int round = 0; round < 500; ++round) {
        const std::u16string left = make();
        std::u16string right = make();
        const LineDiffResult diff = LineDiffer::diff(left, right, DiffOptions());
        // From the last difference back, so the earlier blocks stay valid.
        for (auto it = diff.differences().rbegin(); it != diff.differences().rend(); ++it) {
            auto copied = ChangeTransfer::apply(*it, TransferDirection::leftToRight, left, right);
            ASSERT_TRUE(copied);
            right = *copied;
        }
        // Exact equality needs a difference that reaches left's last line. With left "a\nb" and
        // right "c\nb\n" only the first line is copied, so right keeps its final newline and just
        // the lines can be compared.
        if (!diff.isIdentical() && diff.differences().back().left.upperBound == diff.leftLineCount()) {
            EXPECT_EQ(right, left) << round;
        } else {
            EXPECT_EQ(TextLines(right).lines, TextLines(left).lines) << round;
        }
    }
}

TEST(TextReplacementTest, MinimalReplacements) {
    struct Case {
        std::u16string from, to;
        TextReplacement replacement;
    };
    // The common prefix is taken first, so "aaa" to "aa" deletes the last unit, {2, 1}. The two
    // emoji share their high surrogate, yet the replacement must cover the whole pair.
    const std::vector<Case> cases = {
        {u"abc", u"abc", {3, 0, u""}},
        {u"abc", u"abXc", {2, 0, u"X"}},
        {u"aaa", u"aa", {2, 1, u""}},
        {u"", u"x", {0, 0, u"x"}},
        {u"x\U0001F600", u"x\U0001F601", {1, 2, u"\U0001F601"}},
        {u"\U0001F600y", u"\U0001F601y", {0, 2, u"\U0001F601"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.from) + " -> " + ::testing::PrintToString(c.to));
        EXPECT_EQ(TextReplacement::minimal(c.from, c.to), c.replacement);
    }
    std::mt19937 random(9);
    const std::u16string alphabet = u"ab\U0001F600\U0001F601";
    for (int round = 0; round < 2000; ++round) {
        auto make = [&] {
            std::u16string text;
            for (int i = static_cast<int>(random() % 6); i > 0; --i) {
                const std::size_t k = random() % 4;
                // The alphabet holds six UTF-16 units: k of 2 or 3 takes the pair at 2 or 4, never
                // half of one.
                text += k < 2 ? alphabet.substr(k, 1) : alphabet.substr(2 + (k - 2) * 2, 2);
            }
            return text;
        };
        const std::u16string from = make(), to = make();
        const TextReplacement r = TextReplacement::minimal(from, to);
        std::u16string applied = from;
        applied.replace(static_cast<std::size_t>(r.location), static_cast<std::size_t>(r.length), r.replacement);
        ASSERT_EQ(applied, to);
        // A low surrogate at either edge of the replaced range would mean that the edit cuts a
        // pair in two.
        auto isLow = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
        if (r.location < static_cast<std::int64_t>(from.size())) {
            ASSERT_FALSE(isLow(from[static_cast<std::size_t>(r.location)]));
        }
        const std::size_t end = static_cast<std::size_t>(r.location + r.length);
        if (end < from.size()) {
            ASSERT_FALSE(isLow(from[end]));
        }
    }
}

}  // namespace
}  // namespace brindleaf
