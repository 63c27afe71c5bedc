/*
 * Checks which removed and added lines are paired as a move, and where the limits on length,
 * weight and candidates lie. Most tests run the real line comparison and pass its result to the
 * detector; those that depend on an exact block layout build the result by hand. Expected blocks
 * are half-open ranges, left first, so {0, 3} with {4, 7} pairs three lines.
 */
#include "core/diff/moved_lines.h"

#include <gtest/gtest.h>

#include "core/diff/line_differ.h"

namespace brindleaf {
namespace {

using Lines = std::vector<std::u16string_view>;

// The same options go to both stages, so lines the comparison treats as equal also have equal keys
// in the detector. `Lines` holds views, so the strings behind them must outlive the call.
std::vector<MovedBlock> detect(const Lines& left, const Lines& right, const DiffOptions& options = {}) {
    const LineDiffResult diff = LineDiffer::diff(std::span<const std::u16string_view>(left),
                                                 std::span<const std::u16string_view>(right), options);
    return MovedLines::detect(diff, left, right, options);
}

// The four single letters form the longer common run and stay matched, which leaves the function
// as a deletion at the top and an insertion at the bottom.
TEST(MovedLinesTest, FindsAMovedFunction) {
    const Lines left = {u"func helper() {", u"  return 42", u"}", u"a", u"b", u"c", u"d"};
    const Lines right = {u"a", u"b", u"c", u"d", u"func helper() {", u"  return 42", u"}"};
    EXPECT_EQ(detect(left, right), (std::vector<MovedBlock>{{{0, 3}, {4, 7}}}));
}

TEST(MovedLinesTest, WeightAndLengthThresholds) {
    // Two lines of 5 characters each weigh 10: not enough. 6 + 6 is.
    EXPECT_TRUE(detect({u"abcde", u"fghij", u"x", u"y"}, {u"x", u"y", u"abcde", u"fghij"}).empty());
    // 6 + 6 reaches the minimum of 12 exactly, and the minimum itself is enough.
    EXPECT_EQ(detect({u"abcdef", u"ghijkl", u"x", u"y"}, {u"x", u"y", u"abcdef", u"ghijkl"}),
              (std::vector<MovedBlock>{{{0, 2}, {2, 4}}}));
    // A single moved line is never reported, however long.
    EXPECT_TRUE(
        detect({u"a very long line that moved", u"x", u"y"}, {u"x", u"y", u"a very long line that moved"}).empty());
}

TEST(MovedLinesTest, LinesEditedInPlaceAreNotMoves) {
    const Lines left = {u"first line here", u"second line here"};
    // Both sides lie in the same difference, number 0, so identical lines that are long and heavy
    // enough still do not pair.
    EXPECT_TRUE(MovedLines::detect(LineDiffResult({{DiffBlockKind::changed, {0, 2}, {0, 2}}}, 2, 2, false), left, left,
                                   DiffOptions())
                    .empty());
}

TEST(MovedLinesTest, OptionsApplyAndWeightCountsTheLeftLine) {
    // Weight counts the non-whitespace characters of the left line as written, not of its key: 9 +
    // 10 = 19 here.
    const Lines left = {u"Alpha Beta", u"Gamma  Delta", u"x", u"y"};
    const Lines right = {u"x", u"y", u"alpha beta", u"gamma delta"};
    // With default options the capitals and the double space keep the keys apart.
    EXPECT_TRUE(detect(left, right).empty());
    const DiffOptions loose{.whitespace = WhitespaceComparison::ignoreChanges, .ignoreCase = true};
    EXPECT_EQ(detect(left, right, loose), (std::vector<MovedBlock>{{{0, 2}, {2, 4}}}));
}

TEST(MovedLinesTest, EarlierRightCopyWinsAndBlankLinesJoinRuns) {
    // The block stands once among the left side's differences and twice among the right side's.
    const Lines left = {u"moved line one", u"", u"moved line two", u"k1", u"k2", u"k3", u"k4"};
    const Lines right = {u"k1",
                         u"k2",
                         u"k3",
                         u"k4",
                         u"moved line one",
                         u"",
                         u"moved line two",
                         u"z",
                         u"moved line one",
                         u"",
                         u"moved line two"};
    // Both copies give runs of three lines, and only a strictly longer run replaces the first one
    // found. The blank line weighs nothing and could not start a run, but it continues one.
    EXPECT_EQ(detect(left, right), (std::vector<MovedBlock>{{{0, 3}, {4, 7}}}));
}

// The limit is 64 right lines per key. With 65 copies the repeated line is passed over, and its
// follower alone makes a run of one line, below the minimum of two.
TEST(MovedLinesTest, KeysSharedByTooManyRightLinesDoNotStartRuns) {
    std::vector<std::u16string> storage;
    Lines left = {u"repeated line", u"unique follower line"};
    Lines right = {u"anchor"};
    for (int i = 0; i < 65; ++i) right.push_back(u"repeated line");
    right.push_back(u"unique follower line");
    left.push_back(u"anchor");
    const LineDiffResult diff({{DiffBlockKind::deleted, {0, 2}, {0, 0}},
                               {DiffBlockKind::equal, {2, 3}, {0, 1}},
                               {DiffBlockKind::inserted, {3, 3}, {1, 67}}},
                              3, 67, false);
    EXPECT_TRUE(MovedLines::detect(diff, left, right, DiffOptions()).empty());
    right.erase(right.begin() + 1);  // 64 copies: now the run may start
    const LineDiffResult fewer({{DiffBlockKind::deleted, {0, 2}, {0, 0}},
                                {DiffBlockKind::equal, {2, 3}, {0, 1}},
                                {DiffBlockKind::inserted, {3, 3}, {1, 66}}},
                               3, 66, false);
    // Copies now stand at 1 to 64 and the follower at 65, so only the copy at 64 extends to two
    // lines.
    EXPECT_EQ(MovedLines::detect(fewer, left, right, DiffOptions()), (std::vector<MovedBlock>{{{0, 2}, {64, 66}}}));
}

TEST(MovedLinesTest, LongLinesCompareByTheirWholeKeys) {
    // Lines far longer than a key kept whole: equal keys still pair, keys of one length that differ in
    // their last unit do not, and the options and canonical equivalence apply as to short lines.
    const std::u16string body(5'000, u'a');
    const std::u16string first = u"Start " + body + u" caf\u00e9";
    const std::u16string second = body + u" second";
    // Differs from `first` in the capital S and in the decomposed accent. NFC removes only the
    // second difference, so the pair matches only when case is ignored.
    const std::u16string firstDecomposed = u"start " + body + u" cafe\u0301";
    // Same length as `first`, so the length check alone cannot tell the two apart.
    std::u16string firstOtherEnd = first;
    firstOtherEnd.back() = u'x';
    struct Case {
        std::u16string_view movedFirst;
        DiffOptions options;
        bool moved;
    };
    const DiffOptions ignoreCase{.ignoreCase = true};
    for (const Case& c :
         {Case{first, {}, true}, Case{firstDecomposed, {}, false}, Case{firstDecomposed, ignoreCase, true},
          Case{firstOtherEnd, {}, false}, Case{firstOtherEnd, ignoreCase, false}}) {
        const Lines left = {first, second, u"x", u"y"};
        // `second` moves unchanged in each case; if the line before it does not match, a single
        // line remains and no move is reported.
        const Lines right = {u"x", u"y", c.movedFirst, second};
        const std::vector<MovedBlock> expected =
            c.moved ? std::vector<MovedBlock>{{{0, 2}, {2, 4}}} : std::vector<MovedBlock>{};
        EXPECT_EQ(detect(left, right, c.options), expected) << c.movedFirst.size() << " " << c.options.ignoreCase;
    }
}

}  // namespace
}  // namespace brindleaf
