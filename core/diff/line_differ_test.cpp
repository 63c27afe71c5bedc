/*
 * Checks the line comparison and the alignment points against expected blocks, independent
 * calculations and external patch tools. Small tables state exact block ranges, while seeded
 * random inputs are judged by properties: a script must cover both sides in order, its equal
 * stretches must really match, and its cost is held against a plain Myers search and a
 * dynamic-programming distance. Generated pairs of integer ids drive the engine directly, and the
 * same pairs turned into text go through the patch writer, GNU patch and git apply. The last tests
 * cover how points are filtered, moved by edits and stored as JSON. The tests share only the
 * helpers for building blocks, running a comparison and measuring scripts.
 */
#include "core/diff/line_differ.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <stop_token>

#include "core/base/cancellation.h"
#include "core/base/error.h"

#include <nlohmann/json.hpp>

#include "core/base/decoding_error.h"
#include "core/base/test_support.h"
#include "core/base/unicode.h"
#include "core/diff/unified_diff.h"
#include "core/text/line_index.h"
#include "core/text/text_lines.h"

namespace brindleaf {
namespace {

using K = DiffBlockKind;

DiffBlock blk(K kind, std::int64_t l0, std::int64_t l1, std::int64_t r0, std::int64_t r1) {
    return DiffBlock{kind, {l0, l1}, {r0, r1}};
}

// Taking vectors lets the tests pass braced lists of literals. The small limits some tests need go
// in as the last argument.
LineDiffResult run(const std::vector<std::u16string>& left, const std::vector<std::u16string>& right,
                   const DiffOptions& options = {}, std::int64_t limit = LineDiffer::defaultWorkLimit) {
    return LineDiffer::diff(left, right, options, limit);
}

const DiffOptions kBlank{.ignoreBlankLines = true};

// Each case expects the full list of blocks, equal ones included, so a wrong boundary fails even
// where the differences alone would look right. Two empty sides give no blocks at all. In the
// pattern case "(" is not a valid expression, yet "[0-9]+" beside it must still take effect, which
// makes "v1 x" and "v22 x" equal.
TEST(LineDifferTest, BlocksOfThePlainComparison) {
    struct Case {
        std::vector<std::u16string> left, right;
        DiffOptions options;
        std::vector<DiffBlock> blocks;
    };
    const std::vector<Case> cases = {
        {{u"a", u"b", u"c"},
         {u"a", u"x", u"c"},
         {},
         {blk(K::equal, 0, 1, 0, 1), blk(K::changed, 1, 2, 1, 2), blk(K::equal, 2, 3, 2, 3)}},
        {{u"a", u"b"}, {u"a", u"b", u"c"}, {}, {blk(K::equal, 0, 2, 0, 2), blk(K::inserted, 2, 2, 2, 3)}},
        {{u"a", u"b", u"c"}, {u"b", u"c"}, {}, {blk(K::deleted, 0, 1, 0, 0), blk(K::equal, 1, 3, 0, 2)}},
        {{}, {}, {}, {}},
        {{}, {u"x"}, {}, {blk(K::inserted, 0, 0, 0, 1)}},
        {{u"a", u"b", u"c", u"d"},
         {u"x", u"b", u"c", u"y"},
         {},
         {blk(K::changed, 0, 1, 0, 1), blk(K::equal, 1, 3, 1, 3), blk(K::changed, 3, 4, 3, 4)}},
        // Canonically equivalent lines match in the interactive comparison.
        {{u"caf\u00E9"}, {u"cafe\u0301"}, {}, {blk(K::equal, 0, 1, 0, 1)}},
        {{u"Foo  bar"},
         {u"foo bar"},
         DiffOptions{.whitespace = WhitespaceComparison::ignoreChanges, .ignoreCase = true},
         {blk(K::equal, 0, 1, 0, 1)}},
        {{u"v1 x"}, {u"v22 x"}, DiffOptions{.ignoredPatterns = {"[0-9]+", "("}}, {blk(K::equal, 0, 1, 0, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.left) + " vs " + ::testing::PrintToString(c.right));
        LineDiffResult result = run(c.left, c.right, c.options);
        EXPECT_EQ(result.blocks(), c.blocks);
        EXPECT_FALSE(result.isApproximate());
        EXPECT_EQ(result.leftLineCount(), static_cast<std::int64_t>(c.left.size()));
    }
    // The first and last lines differ, so no common prefix or suffix can be trimmed, and the exact
    // script costs 4 (two lines replaced). A limit of 2 cannot pay for that search: the whole
    // range becomes one changed block, the matches of "b" and "c" are given up, and the result
    // must say it is approximate.
    LineDiffResult coarse = run({u"a", u"b", u"c", u"d"}, {u"x", u"b", u"c", u"y"}, {}, 2);
    EXPECT_EQ(coarse.blocks(), (std::vector<DiffBlock>{blk(K::changed, 0, 4, 0, 4)}));
    EXPECT_TRUE(coarse.isApproximate());
}

// An unpaired blank line becomes an equal block that is empty on the other side, so both sides
// stay fully covered without showing a difference. Its position matters: in X, blank, A against X,
// C the blank stands before the changed line and is absorbed into the change 1-3 against 1-2,
// while a blank after the change, as in A, blank against B, stays a separate equal block.
TEST(LineDifferTest, BlankLineMode) {
    struct Case {
        std::vector<std::u16string> left, right;
        std::vector<DiffBlock> blocks;
    };
    const std::vector<Case> cases = {
        {{u"a", u"", u"b"},
         {u"a", u"b"},
         {blk(K::equal, 0, 1, 0, 1), blk(K::equal, 1, 2, 1, 1), blk(K::equal, 2, 3, 1, 2)}},
        {{u"a", u"", u"", u"b"},
         {u"a", u"", u"b"},
         {blk(K::equal, 0, 2, 0, 2), blk(K::equal, 2, 3, 2, 2), blk(K::equal, 3, 4, 2, 3)}},
        {{u"X", u"", u"A"}, {u"X", u"C"}, {blk(K::equal, 0, 1, 0, 1), blk(K::changed, 1, 3, 1, 2)}},
        {{u"A", u""}, {u"B"}, {blk(K::changed, 0, 1, 0, 1), blk(K::equal, 1, 2, 1, 1)}},
        {{u"", u""}, {u""}, {blk(K::equal, 0, 1, 0, 1), blk(K::equal, 1, 2, 1, 1)}},
        // A no-break space is blank; a zero-width space is not.
        {{u"a", u"\u00A0"}, {u"a"}, {blk(K::equal, 0, 1, 0, 1), blk(K::equal, 1, 2, 1, 1)}},
        {{u"a", u"\u200B"}, {u"a"}, {blk(K::equal, 0, 1, 0, 1), blk(K::deleted, 1, 2, 1, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.left) + " vs " + ::testing::PrintToString(c.right));
        LineDiffResult result = run(c.left, c.right, kBlank);
        EXPECT_EQ(result.blocks(), c.blocks);
    }
    // One-sided equal blocks must not count as differences, or texts that differ only in ignored
    // blank lines would be reported as different.
    EXPECT_TRUE(run({u"a", u"", u"b"}, {u"a", u"b"}, kBlank).isIdentical());
    // Ignoring comments leaves blank lines out of the pairing too.
    DiffOptions comments{.ignoreComments = true};
    EXPECT_TRUE(run({u"a", u"", u"b"}, {u"a", u"b"}, comments).isIdentical());
    // A line that a pattern empties is not blank: it pairs like any line with an empty key.
    DiffOptions emptied{.ignoreBlankLines = true, .ignoredPatterns = {"z+"}};
    EXPECT_EQ(run({u"a", u"zz"}, {u"a"}, emptied).blocks(),
              (std::vector<DiffBlock>{blk(K::equal, 0, 1, 0, 1), blk(K::deleted, 1, 2, 1, 1)}));
    // Both "zz" and "z" are reduced to an empty key, so they match each other and join the equal
    // stretch 0-2. In the check before this one "zz" has no partner and remains a deletion, where
    // a truly blank line would have been forgiven.
    EXPECT_EQ(run({u"a", u"zz"}, {u"a", u"z"}, emptied).blocks(), (std::vector<DiffBlock>{blk(K::equal, 0, 2, 0, 2)}));
}

TEST(LineDifferTest, TextFormSplitsAtLineFeeds) {
    LineDiffResult result = LineDiffer::diff(u"a\nb\n", u"a\nc", DiffOptions());
    EXPECT_EQ(result.blocks(), (std::vector<DiffBlock>{blk(K::equal, 0, 1, 0, 1), blk(K::changed, 1, 2, 1, 2)}));
}

// The stop is requested before the comparison starts, so even one-line inputs must notice it. No
// token is passed to the call; it takes effect through the scope object, which has to stay alive
// around both checks. The second check repeats this with options that add work on the lines before
// the search.
TEST(LineDifferTest, CancellationEndsTheComparison) {
    std::stop_source source;
    source.request_stop();
    CancellationScope scope(source.get_token());
    EXPECT_THROW(run({u"a"}, {u"b"}), CancellationError);
    EXPECT_THROW(run({u"a"}, {u"b"}, DiffOptions{.ignoreBlankLines = true, .ignoredPatterns = {"x"}}),
                 CancellationError);
}

TEST(LineDifferTest, CallerInternedIds) {
    // Ids outside the promised range are still compared correctly (just without setting lines aside).
    std::vector<std::int32_t> a(1500, 0), b(1500, 0);
    a[700] = -5;
    b[900] = 3;
    // With idCount 1 only id 0 is in range, so -5 and 3 both break the promise. The best script
    // removes a[700], matches the 200 zeros a[701..900] with b[700..899], and inserts b[900]: two
    // separate differences of one line each.
    const LineDiffResult result = LineDiffer::diffIds(a, b, 1, LineDiffer::defaultWorkLimit);
    EXPECT_EQ(result.statistics().differenceCount, 2);
    EXPECT_FALSE(result.isApproximate());
}

// Cost of a script: lines removed plus lines inserted.
std::int64_t cost(const MyersDiff::Result& result) {
    // An op with lines on both sides counts both of them, so replacing one line by one line costs
    // 2, the same as a deletion followed by an insertion. Scripts that group their edits
    // differently stay comparable that way.
    std::int64_t total = 0;
    for (const auto& op : result.ops)
        if (op.kind != MyersDiff::OpKind::equal) total += op.a.count() + op.b.count();
    return total;
}

// Compares the shortened search with the plain engine on the same ids. Passing 0 as the set-aside
// minimum forces the shortcut on inputs far below its normal threshold, so thousands of small
// cases can exercise it quickly.
TEST(LineDifferTest, SettingAsideOneSidedLinesNeverCostsMore) {
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        // Between 2 and 13 distinct ids over at most 29 lines give many repeats as well as ids
        // found on one side only. A length of 0 is possible, so empty sides are covered too.
        const int alphabet = 2 + static_cast<int>(random() % 12);
        std::vector<std::int32_t> a(random() % 30), b(random() % 30);
        for (auto& id : a) id = static_cast<std::int32_t>(random() % alphabet);
        for (auto& id : b) id = static_cast<std::int32_t>(random() % alphabet);
        MyersDiff::Result plain = MyersDiff::diff(a, b, LineDiffer::defaultWorkLimit);
        MyersDiff::Result fast =
            LineDiffer::detail::editScript(a, b, static_cast<std::size_t>(alphabet), LineDiffer::defaultWorkLimit, 0);
        // The cost comparison only means something if the plain result is exact, so this has to
        // hold first.
        ASSERT_FALSE(plain.isApproximate);
        ASSERT_LE(cost(fast), cost(plain));
        // Still a complete script: equal ops match and the ranges tile both sides.
        std::int64_t ai = 0, bi = 0;
        // ai and bi hold where the previous op ended. Each op must start exactly there on both
        // sides, which rules out gaps, overlaps and ops out of order; the checks after the loop
        // make sure that no tail is left over.
        for (const auto& op : fast.ops) {
            ASSERT_EQ(op.a.lowerBound, ai);
            ASSERT_EQ(op.b.lowerBound, bi);
            if (op.kind == MyersDiff::OpKind::equal) {
                for (std::int64_t k = 0; k < op.a.count(); ++k)
                    ASSERT_EQ(a[op.a.lowerBound + k], b[op.b.lowerBound + k]);
            }
            ai = op.a.upperBound;
            bi = op.b.upperBound;
        }
        ASSERT_EQ(ai, static_cast<std::int64_t>(a.size()));
        ASSERT_EQ(bi, static_cast<std::int64_t>(b.size()));
    }
}

// Insertions plus deletions of a shortest edit script, by dynamic programming.
std::int64_t editDistance(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
    // row[j] is the length of the longest common subsequence of the lines of a handled so far and
    // the first j lines of b. Two rows suffice because a cell needs only its left, upper and
    // upper-left neighbours. Index 0 stays 0 in both rows, standing for an empty prefix of b.
    std::vector<std::int64_t> row(b.size() + 1, 0), next(b.size() + 1, 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j)
            next[j] = a[i - 1] == b[j - 1] ? row[j - 1] + 1 : std::max(row[j], next[j - 1]);
        // After the swap row holds the finished line and next holds old values, which the
        // following pass overwrites from left to right before it reads them.
        std::swap(row, next);
    }
    // Every common line saves one deletion and one insertion. For 1 2 3 against 2 3 4 the common
    // part has length 2, so the distance is 3 + 3 - 2 * 2 = 2.
    return static_cast<std::int64_t>(a.size() + b.size()) - 2 * row[b.size()];
}

// Checks that a script tiles both sides and that its equal ops match; answers its cost.
std::int64_t checkedCost(const MyersDiff::Result& result, const std::vector<std::int32_t>& a,
                         const std::vector<std::int32_t>& b) {
    // The checks are EXPECT rather than ASSERT because a fatal GoogleTest assertion can only be
    // used in a function that returns void, and this one returns the cost.
    std::int64_t ai = 0, bi = 0;
    for (const auto& op : result.ops) {
        EXPECT_EQ(op.a.lowerBound, ai);
        EXPECT_EQ(op.b.lowerBound, bi);
        if (op.kind == MyersDiff::OpKind::equal) {
            // The counts are compared first because the loop below walks only a's range; a longer
            // range in b would otherwise pass unnoticed.
            EXPECT_EQ(op.a.count(), op.b.count());
            for (std::int64_t k = 0; k < op.a.count(); ++k) EXPECT_EQ(a[op.a.lowerBound + k], b[op.b.lowerBound + k]);
        }
        ai = op.a.upperBound;
        bi = op.b.upperBound;
    }
    EXPECT_EQ(ai, static_cast<std::int64_t>(a.size()));
    EXPECT_EQ(bi, static_cast<std::int64_t>(b.size()));
    return cost(result);
}

// Inputs of the shapes that make a search hard: few distinct lines, long runs of one line, blocks or
// lines in another order, one-sided lines among them.
struct HardPair {
    std::vector<std::int32_t> a, b;
    // Exclusive upper bound of the ids on both sides, as editScript and diffIds expect it.
    std::size_t idCount;
};

// Ids below the alphabet size (2 to 7) are lines that repeat; alphabet + i is a line that occurs
// once in a, at position i. The length must be above 0, since the last shape takes a remainder by
// it. Sides are not always exactly that long: runs can overshoot by up to 11 lines, and the
// reordered blocks can add up to any size.
HardPair makeHardPair(std::mt19937& random, int shape, std::size_t length) {
    HardPair pair;
    // Bound by reference, so filling a, b and idCount fills the pair that is returned.
    auto& [a, b, idCount] = pair;
    const auto alphabet = static_cast<std::int32_t>(2 + random() % 6);
    auto line = [&] { return static_cast<std::int32_t>(random() % static_cast<unsigned>(alphabet)); };
    switch (shape) {
        case 0:  // many repeated lines
            for (std::size_t i = 0; i < length; ++i) a.push_back(line());
            for (std::size_t i = 0; i < length; ++i) b.push_back(line());
            break;
        case 1:  // long runs of one line, of other lengths on the other side
            while (a.size() < length) a.insert(a.end(), 1 + random() % 12, line());
            while (b.size() < length) b.insert(b.end(), 1 + random() % 12, line());
            break;
        case 2: {  // the same blocks in another order
            for (std::size_t i = 0; i < length; ++i)
                a.push_back(random() % 3 == 0 ? line() : alphabet + static_cast<std::int32_t>(i));
            // Starts advance by 1 to 8 lines and each block is 1 to 8 lines long, independently of
            // each other. Blocks can therefore overlap or leave gaps, so b repeats some lines of a
            // and lacks others besides having them in another order.
            std::vector<std::vector<std::int32_t>> blocks;
            for (std::size_t i = 0; i < a.size(); i += 1 + random() % 8)
                blocks.emplace_back(a.begin() + static_cast<std::ptrdiff_t>(i),
                                    a.begin() + static_cast<std::ptrdiff_t>(std::min(a.size(), i + 1 + random() % 8)));
            std::shuffle(blocks.begin(), blocks.end(), random);
            for (const auto& block : blocks) b.insert(b.end(), block.begin(), block.end());
            break;
        }
        default:  // the same lines shuffled, some replaced by lines of one side only
            for (std::size_t i = 0; i < length; ++i)
                a.push_back(random() % 2 == 0 ? line() : alphabet + static_cast<std::int32_t>(i));
            b = a;
            std::shuffle(b.begin(), b.end(), random);
            // Replacement ids start at alphabet + length, above every id used in a, so about a
            // fifth of b's lines cannot match anything.
            for (auto& id : b)
                if (random() % 5 == 0) id = alphabet + static_cast<std::int32_t>(length + random() % length);
            break;
    }
    // The largest possible id is alphabet + 2 * length - 1, from the replacements above, so this
    // bound holds for all shapes.
    idCount = static_cast<std::size_t>(alphabet) + 2 * length;
    return pair;
}

// Holds each result against two references: the true distance, and the plain search under the same
// limit. The shapes take turns by round number, so each gets 750 of the 3000 rounds.
TEST(LineDifferTest, HardInputsGetCompleteScriptsNeverWorseThanAPlainSearchWithinBudget) {
    std::mt19937 random(11);
    int finer = 0, coarse = 0;
    for (int round = 0; round < 3000; ++round) {
        const int shape = round % 4;
        const HardPair pair = makeHardPair(random, shape, 10 + random() % 70);
        // Small limits, so that the lines' counts often prove that a plain search cannot finish.
        const std::int64_t limit = 20 + static_cast<std::int64_t>(random() % 3000);
        SCOPED_TRACE(::testing::Message() << "round " << round << " shape " << shape << " limit " << limit);
        const MyersDiff::Result plain = MyersDiff::diff(pair.a, pair.b, limit);
        const MyersDiff::Result fast = LineDiffer::detail::editScript(pair.a, pair.b, pair.idCount, limit, 0);
        const std::int64_t distance = editDistance(pair.a, pair.b);
        const std::int64_t fastCost = checkedCost(fast, pair.a, pair.b);
        // No complete script can cost less than the true distance; a lower value would mean that
        // the script or the measurement is wrong.
        ASSERT_GE(fastCost, distance);
        // Where the plain search finishes within the limit, the other path has no excuse: it must
        // be just as short and must not call itself approximate.
        if (!plain.isApproximate) {
            ASSERT_EQ(fastCost, distance);
            ASSERT_FALSE(fast.isApproximate);
        } else {
            ++coarse;
            // Adds 1 only when the bounded search is strictly cheaper than the plain engine's
            // coarse result; a tie counts as no gain.
            finer += fastCost < cost(plain);
        }
        // Also covers the rounds in which the plain search ran out: a result that claims to be
        // exact must be minimal there too.
        if (!fast.isApproximate) {
            ASSERT_EQ(fastCost, distance);
        }
    }
    // The budget ran out often, and the bounded search mostly did better than the coarse pairs.
    EXPECT_GT(coarse, 1000);
    // Guards the test itself along with the check before it. Were the limits to become generous
    // enough for the plain search, the approximate branch would hardly run and the rounds would
    // prove little.
    EXPECT_GT(finer, coarse / 2);
}

// An approximate script may be longer than needed but must still describe the right side exactly.
// Two independent tools apply the written patch to the left text, and the outcome is compared byte
// for byte.
TEST(LineDifferTest, PatchesOfHardInputsRebuildTheRightSide) {
    // Large enough that the writer's budget cannot cover a plain search.
    std::mt19937 random(5);
    testing::TemporaryFolder folder;
    // Ids 0 to 5 become lines that are typical repeats in source code, the empty line among them;
    // other ids become "line N". Different ids give different texts, so comparing ids and
    // comparing the text lines agree.
    const std::vector<std::u16string> common = {u"", u"}", u"#endif", u"  return 0;", u" */", u"{"};
    for (int shape = 0; shape < 4; ++shape) {
        const HardPair pair = makeHardPair(random, shape, 40000);
        auto text = [&](const std::vector<std::int32_t>& ids) {
            std::u16string out;
            for (const std::int32_t id : ids) {
                out += id < static_cast<std::int32_t>(common.size()) ? common[static_cast<std::size_t>(id)]
                                                                     : u"line " + unicode::toUtf16(std::to_string(id));
                out += u'\n';
            }
            return out;
        };
        const std::u16string left = text(pair.a), right = text(pair.b);
        SCOPED_TRACE(shape);
        // Uses the patch writer's own limit, so that the approximate result confirmed here
        // reflects the budget the writer works under.
        const LineDiffResult result = LineDiffer::diffIds(pair.a, pair.b, pair.idCount, UnifiedDiff::workLimit);
        EXPECT_TRUE(result.isApproximate());
        if (shape >= 2) {
            // Reordered lines: their counts prove the budget short, and the bounded search still
            // matches many of them.
            std::int64_t changed = 0;
            for (const DiffBlock& block : result.differences()) changed += block.left.count() + block.right.count();
            // A script that matched nothing would count every line of both sides. For two sides of
            // 40,000 lines the bound is 72,000 of 80,000, so at least a tenth of the lines must be
            // matched.
            EXPECT_LT(changed, static_cast<std::int64_t>(pair.a.size() + pair.b.size()) * 9 / 10);
        }

        const std::string name = "f" + std::to_string(shape);
        const std::string leftBytes = unicode::toUtf8(left), rightBytes = unicode::toUtf8(right);
        // Each tool changes its file in place, so each gets its own copy of the left text. The
        // headers name a/f0 and b/f0, and -p1 strips the first folder, which leaves the name
        // inside the folder the command changes to.
        folder.write("gnu/" + name, leftBytes);
        folder.write("git/" + name, leftBytes);
        const auto patchFile =
            folder.write(name + ".patch", UnifiedDiff::patch({left, "a/" + name, "\n"}, {right, "b/" + name, "\n"}, 3));
        const std::string gnu = "cd '" + (folder / "gnu").string() + "' && patch -s -p1 --no-backup-if-mismatch -i '" +
                                patchFile.string() + "' >/dev/null 2>&1";
        const std::string git =
            "cd '" + (folder / "git").string() + "' && git apply -p1 '" + patchFile.string() + "' >/dev/null 2>&1";
        // Zero means that both the change of folder and the tool succeeded. That alone is not
        // enough, because GNU patch may place a hunk at an offset and still report success; the
        // file contents are compared for that reason.
        ASSERT_EQ(std::system(gnu.c_str()), 0);
        ASSERT_EQ(std::system(git.c_str()), 0);
        EXPECT_EQ(testing::readFile(folder / "gnu" / name), rightBytes);
        EXPECT_EQ(testing::readFile(folder / "git" / name), rightBytes);
    }
}

TEST(LineDifferTest, LargeInputsWithOneSidedChangesStayExact) {
    // 1 % of 200,000 lines changed: the changed lines occur on one side only and are set aside, so
    // the search finishes well within the default budget.
    std::vector<std::u16string> left, right;
    for (int i = 0; i < 200000; ++i) {
        // i % 5000 and i / 5000 together determine i, so every line of the left side is unique.
        // The code units stay between 0x4E00 and 0x6187, outside the surrogate range, so each is a
        // complete character.
        std::u16string line = u"line " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u" " +
                              std::u16string(1, static_cast<char16_t>(0x4E00 + i % 5000)) +
                              std::u16string(1, static_cast<char16_t>(0x4E00 + i / 5000));
        left.push_back(line);
        right.push_back(i % 100 == 0 ? line + u" changed" : line);
    }
    LineDiffResult result = run(left, right);
    EXPECT_FALSE(result.isApproximate());
    // Every hundredth line changes, 200,000 / 100 = 2000, and 99 equal lines separate neighbouring
    // changes, so no two of them merge into one block.
    EXPECT_EQ(result.statistics().changedBlocks, 2000);
}

TEST(SyncPointTest, ComparisonWithAlignmentPoints) {
    const std::vector<std::u16string> leftLines = {u"a", u"b", u"c", u"d", u"e"};
    const std::vector<std::u16string> rightLines = {u"a", u"x", u"c", u"d", u"b"};
    // The views point into the string vectors above, which must outlive them and stay unmodified.
    std::vector<std::u16string_view> left(leftLines.begin(), leftLines.end()),
        right(rightLines.begin(), rightLines.end());
    auto withPoints = [&](std::vector<SyncPoint> points) {
        return LineDiffer::diff(std::span<const std::u16string_view>(left), std::span<const std::u16string_view>(right),
                                DiffOptions(), points);
    };
    const LineDiffResult plain = run(leftLines, rightLines);
    EXPECT_EQ(withPoints({}), plain);
    // None of these points lies inside the five lines of both sides: 9 is past the end and -1
    // before the start. They are dropped, and the result equals a comparison without points.
    EXPECT_EQ(withPoints({{9, 0}, {0, 9}, {-1, 2}}), plain);
    // Equal point lines join the equal stretch around them; adjacent points need no comparison between them.
    EXPECT_EQ(withPoints({{0, 0}, {2, 2}, {3, 3}}).blocks(),
              (std::vector<DiffBlock>{blk(K::equal, 0, 1, 0, 1), blk(K::changed, 1, 2, 1, 2), blk(K::equal, 2, 4, 2, 4),
                                      blk(K::changed, 4, 5, 4, 5)}));
    // Different point lines become a one-line change even where a match existed elsewhere.
    EXPECT_EQ(withPoints({{1, 1}}).blocks(),
              (std::vector<DiffBlock>{blk(K::equal, 0, 1, 0, 1), blk(K::changed, 1, 2, 1, 2), blk(K::equal, 2, 4, 2, 4),
                                      blk(K::changed, 4, 5, 4, 5)}));
    // Points are used in left order; a point on the last lines leaves no tail.
    EXPECT_EQ(
        withPoints({{4, 4}, {1, 0}}).blocks(),
        (std::vector<DiffBlock>{blk(K::deleted, 0, 1, 0, 0), blk(K::changed, 1, 2, 0, 1), blk(K::inserted, 2, 2, 1, 2),
                                blk(K::equal, 2, 4, 2, 4), blk(K::changed, 4, 5, 4, 5)}));
    EXPECT_EQ(withPoints({{4, 4}}).blocks().back(), blk(K::changed, 4, 5, 4, 5));
    // The point lines compare by key under the options.
    const std::vector<std::u16string> upper = {u"A"}, lower = {u"a"};
    std::vector<std::u16string_view> u(upper.begin(), upper.end()), l(lower.begin(), lower.end());
    EXPECT_TRUE(LineDiffer::diff(std::span<const std::u16string_view>(u), std::span<const std::u16string_view>(l),
                                 DiffOptions{.ignoreCase = true}, {{0, 0}})
                    .isIdentical());
}

// Usable points must rise strictly on both sides. Filtering goes in left order and keeps the
// earlier point, so {4, 3} loses to {2, 5}, which it crosses. Adding favours the new point
// instead: {4, 3} pushes out {2, 5}, and {4, 4} replaces {4, 1} on the same left line. With 10
// lines a side, {2, 10} is out of range.
TEST(SyncPointTest, AddingAndFilteringPoints) {
    EXPECT_EQ(SyncPoint::usable({{2, 5}, {4, 3}}, 10, 10), (std::vector<SyncPoint>{{2, 5}}));
    EXPECT_EQ(SyncPoint::adding({4, 3}, {{2, 5}}), (std::vector<SyncPoint>{{4, 3}}));
    EXPECT_EQ(SyncPoint::adding({4, 4}, {{6, 6}, {2, 2}, {4, 1}}), (std::vector<SyncPoint>{{2, 2}, {4, 4}, {6, 6}}));
    EXPECT_EQ(SyncPoint::usable({{3, 1}, {3, 2}}, 10, 10), (std::vector<SyncPoint>{{3, 1}}));
    EXPECT_EQ(SyncPoint::usable({{5, 1}, {1, 1}, {2, 10}}, 10, 10), (std::vector<SyncPoint>{{1, 1}}));
}

TEST(SyncPointTest, LineEditsMovePoints) {
    // Six lines "l0" .. "l5", each 2 units plus its line feed: line i starts at 3i.
    const std::u16string text = u"l0\nl1\nl2\nl3\nl4\nl5\nl6";
    const LineIndex index(text);
    struct Case {
        std::int64_t location, length;
        std::u16string replacement;
        LineEdit edit;
    };
    const std::vector<Case> cases = {
        {15, 0, u"\n", {4, 0, 1}},  // Return at the start of line 5
        {16, 0, u"\n", {5, 0, 1}},  // Return in the middle of line 5
        {15, 3, u"", {4, 1, 0}},    // the whole of line 5
        {17, 1, u"", {5, 1, 0}},    // the line feed that ends line 5
        {0, 0, u"x", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.location << "+" << c.length << " by " << ::testing::PrintToString(c.replacement));
        EXPECT_EQ(LineEdit::replacing(c.location, c.length, index, c.replacement), c.edit);
        // Both forms must agree, so that a caller holding an index of the replacement can pass it
        // in.
        EXPECT_EQ(LineEdit::replacing(c.location, c.length, index, c.replacement, LineIndex(c.replacement)), c.edit)
            << "with the replacement's lines counted beforehand";
    }
    const LineEdit returnAtStart{4, 0, 1}, wholeLine{4, 1, 0}, join{5, 1, 0};
    EXPECT_EQ((SyncPoint{5, 2}.adjusted(returnAtStart, PaneSide::left)), (SyncPoint{6, 2}));
    EXPECT_EQ((SyncPoint{1, 5}.adjusted(LineEdit{5, 0, 1}, PaneSide::right)), (SyncPoint{1, 5}));
    EXPECT_EQ((SyncPoint{5, 2}.adjusted(wholeLine, PaneSide::left)), std::nullopt);
    EXPECT_EQ((SyncPoint{6, 2}.adjusted(wholeLine, PaneSide::left)), (SyncPoint{5, 2}));
    EXPECT_EQ((SyncPoint{6, 2}.adjusted(join, PaneSide::left)), std::nullopt);
    EXPECT_EQ((SyncPoint{5, 2}.adjusted(join, PaneSide::left)), (SyncPoint{5, 2}));
}

TEST(SyncPointTest, Json) {
    // Unknown keys such as "x" are ignored, while both line numbers are required and must be
    // numbers: a string "4" is refused rather than converted.
    EXPECT_EQ(SyncPoint::fromJson(nlohmann::json::parse(R"({"left":3,"right":4,"x":0})")), (SyncPoint{3, 4}));
    EXPECT_THROW(SyncPoint::fromJson(nlohmann::json::parse(R"({"left":3})")), DecodingError);
    EXPECT_THROW(SyncPoint::fromJson(nlohmann::json::parse(R"({"left":3,"right":"4"})")), DecodingError);
    EXPECT_EQ(SyncPoint::fromJson(SyncPoint{7, 8}.toJson()), (SyncPoint{7, 8}));
}

}  // namespace
}  // namespace brindleaf
