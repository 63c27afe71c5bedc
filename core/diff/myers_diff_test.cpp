/*
 * Diff scripts are judged here in three ways. Small inputs are compared with literal op lists;
 * random ones are walked by checkScript, which proves the script complete and returns its cost to
 * be held against the dynamic-programming distance; runs on several threads must equal the
 * single-threaded result. Random inputs come from generators with fixed seeds, so a failing round
 * can be repeated. The cancellation tests need their scope in place before the search starts,
 * because the search looks at the token of the running task.
 */
#include "core/diff/myers_diff.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <random>
#include <stop_token>
#include <thread>

#include "core/base/cancellation.h"
#include "core/base/error.h"

namespace brindleaf {
namespace {

using Kind = MyersDiff::OpKind;
using Op = MyersDiff::Op;
// Serves as the budget that never runs out; with it a plain diff is expected to be exact.
constexpr std::int64_t kLarge = std::numeric_limits<std::int64_t>::max();

// Bounds are half-open, first sequence before second. An insert has a0 == a1: op(Kind::insert, 2,
// 2, 1, 2) puts b[1] in front of a[2].
Op op(Kind kind, std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
    return Op{kind, {a0, a1}, {b0, b1}};
}

// Insertions plus deletions of a shortest edit script, by dynamic programming.
std::int64_t editDistance(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
    // lcs[i][j] is the length of the longest common subsequence of the first i keys of a and the
    // first j of b. Row 0 and column 0 stay 0 for the empty prefixes, so empty inputs need no
    // special case. The table grows with the product of the lengths, which limits this check to
    // small inputs.
    std::vector<std::vector<std::int64_t>> lcs(a.size() + 1, std::vector<std::int64_t>(b.size() + 1, 0));
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j)
            lcs[i][j] = a[i - 1] == b[j - 1] ? lcs[i - 1][j - 1] + 1 : std::max(lcs[i - 1][j], lcs[i][j - 1]);
    // A common key saves one deletion and one insertion, hence the factor 2. For {1,2,3,4} and
    // {5,2,3,6} the common part is {2,3}, giving 4 + 4 - 2·2 = 4.
    return static_cast<std::int64_t>(a.size() + b.size()) - 2 * lcs[a.size()][b.size()];
}

// Checks that the ops tile both sequences, that equal ops really match, and answers the script's cost.
std::int64_t checkScript(const MyersDiff::Result& result, const std::vector<std::int32_t>& a,
                         const std::vector<std::int32_t>& b) {
    // ai and bi are where the previous op ended. The checks below are EXPECT because the fatal
    // ASSERT forms work only in functions returning void.
    std::int64_t ai = 0, bi = 0, cost = 0;
    for (const Op& o : result.ops) {
        EXPECT_EQ(o.a.lowerBound, ai);
        EXPECT_EQ(o.b.lowerBound, bi);
        // An op that is empty on both sides would pass the tiling checks unnoticed, so it is
        // refused separately.
        EXPECT_FALSE(o.a.isEmpty() && o.b.isEmpty());
        switch (o.kind) {
            case Kind::equal:
                EXPECT_EQ(o.a.count(), o.b.count());
                for (std::int64_t k = 0; k < o.a.count(); ++k) EXPECT_EQ(a[o.a.lowerBound + k], b[o.b.lowerBound + k]);
                break;
            // Cost counts keys, not ops: removing three keys in one op costs 3.
            case Kind::remove:
                EXPECT_TRUE(o.b.isEmpty());
                cost += o.a.count();
                break;
            case Kind::insert:
                EXPECT_TRUE(o.a.isEmpty());
                cost += o.b.count();
                break;
        }
        ai = o.a.upperBound;
        bi = o.b.upperBound;
    }
    // Without these two end checks a script that stops early would pass; an empty op list is right
    // only for two empty inputs.
    EXPECT_EQ(ai, static_cast<std::int64_t>(a.size()));
    EXPECT_EQ(bi, static_cast<std::int64_t>(b.size()));
    return cost;
}

TEST(MyersDiffTest, OpListsOfSmallCases) {
    struct Case {
        std::vector<std::int32_t> a, b;
        std::int64_t limit;
        std::vector<Op> ops;
        bool approximate;
    };
    // Identical inputs must come out exact even with limit 0, so stripping a common prefix may not
    // depend on the budget. In a replaced stretch the removal precedes the insertion. {1,2,3,4}
    // against {5,2,3,6} has no common prefix or suffix, so at limit 2 it becomes one removal and
    // one insertion although 2 and 3 match.
    const std::vector<Case> cases = {
        {{}, {}, kLarge, {}, false},
        {{}, {1, 2, 3}, kLarge, {op(Kind::insert, 0, 0, 0, 3)}, false},
        {{1, 2, 3}, {}, kLarge, {op(Kind::remove, 0, 3, 0, 0)}, false},
        {{1, 2, 3}, {1, 2, 3}, 0, {op(Kind::equal, 0, 3, 0, 3)}, false},
        {{1, 2, 3},
         {1, 4, 3},
         kLarge,
         {op(Kind::equal, 0, 1, 0, 1), op(Kind::remove, 1, 2, 1, 1), op(Kind::insert, 2, 2, 1, 2),
          op(Kind::equal, 2, 3, 2, 3)},
         false},
        {{1, 2}, {3, 4, 5}, kLarge, {op(Kind::remove, 0, 2, 0, 0), op(Kind::insert, 2, 2, 0, 3)}, false},
        {{1, 2, 3, 4}, {5, 2, 3, 6}, 2, {op(Kind::remove, 0, 4, 0, 0), op(Kind::insert, 4, 4, 0, 4)}, true},
        {{1, 2, 3, 4},
         {5, 2, 3, 6},
         kLarge,
         {op(Kind::remove, 0, 1, 0, 0), op(Kind::insert, 1, 1, 0, 1), op(Kind::equal, 1, 3, 1, 3),
          op(Kind::remove, 3, 4, 3, 3), op(Kind::insert, 4, 4, 3, 4)},
         false},
        // A budget of 2 refuses the bisection, but prefix and suffix are still stripped.
        {{7, 1, 2, 8},
         {7, 3, 8},
         2,
         {op(Kind::equal, 0, 1, 0, 1), op(Kind::remove, 1, 3, 1, 1), op(Kind::insert, 3, 3, 1, 2),
          op(Kind::equal, 3, 4, 2, 3)},
         true},
    };
    for (const Case& c : cases) {
        // All cases share the same assertion lines, so the trace is what tells which inputs and
        // limit failed.
        SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(c.a) << " vs " << ::testing::PrintToString(c.b)
                                          << ", limit " << c.limit);
        MyersDiff::Result result = MyersDiff::diff(c.a, c.b, c.limit);
        EXPECT_EQ(result.ops, c.ops);
        EXPECT_EQ(result.isApproximate, c.approximate);
    }
}

// A budget equal to the cost already counts as exhausted: 23 leaves one unit over and stays exact,
// 22 leaves none and is approximate.
TEST(MyersDiffTest, TheWorkedExampleCostsTwentyTwoUnits) {
    const std::vector<std::int32_t> a = {1, 2, 3, 4}, b = {5, 2, 3, 6};
    EXPECT_FALSE(MyersDiff::diff(a, b, 23).isApproximate);
    EXPECT_TRUE(MyersDiff::diff(a, b, 22).isApproximate);
}

TEST(MyersDiffTest, ShortestScriptOnRandomSmallAlphabetPairs) {
    std::mt19937 random(12345);
    for (int round = 0; round < 4000; ++round) {
        // Between one and five different keys: with one, every key matches every other; with few,
        // many shortest scripts tie. That is why the cost is compared and not the op list.
        const int alphabet = 1 + static_cast<int>(random() % 5);
        auto make = [&] {
            std::vector<std::int32_t> keys(random() % 20);
            for (auto& key : keys) key = static_cast<std::int32_t>(random() % alphabet);
            return keys;
        };
        const std::vector<std::int32_t> a = make(), b = make();
        MyersDiff::Result result = MyersDiff::diff(a, b, kLarge);
        ASSERT_FALSE(result.isApproximate);
        ASSERT_EQ(checkScript(result, a, b), editDistance(a, b)) << "round " << round;
    }
}

TEST(MyersDiffTest, TinyBudgetsStillCoverBothSides) {
    std::mt19937 random(99);
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::int32_t> a(random() % 40), b(random() % 40);
        for (auto& key : a) key = static_cast<std::int32_t>(random() % 4);
        for (auto& key : b) key = static_cast<std::int32_t>(random() % 4);
        // Limits from 0 to 199 for sides of up to 39 keys let some rounds finish and make others
        // run out.
        const std::int64_t limit = static_cast<std::int64_t>(random() % 200);
        MyersDiff::Result result = MyersDiff::diff(a, b, limit);
        const std::int64_t cost = checkScript(result, a, b);
        ASSERT_GE(cost, editDistance(a, b));
        // An unset flag promises a shortest script. A set flag promises nothing about the cost,
        // which may still happen to be minimal, so only the lower bound above holds then.
        if (!result.isApproximate) {
            ASSERT_EQ(cost, editDistance(a, b));
        }
        // Neighbouring ops of one kind are always merged.
        for (std::size_t i = 1; i < result.ops.size(); ++i) ASSERT_NE(result.ops[i - 1].kind, result.ops[i].kind);
    }
}

TEST(MyersDiffTest, LargeUnrelatedInputsStopAtTheBudget) {
    std::vector<std::int32_t> a(200000), b(200000);
    // Keys of a lie in 0 to 999 and those of b in 1000 to 1976, so nothing matches and nothing can
    // be stripped. Whatever the search had split before the budget ended must merge back into one
    // removal and one insertion.
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<std::int32_t>(i % 1000);
        b[i] = static_cast<std::int32_t>(1000 + i % 977);
    }
    MyersDiff::Result result = MyersDiff::diff(a, b, 1'000'000);
    EXPECT_TRUE(result.isApproximate);
    EXPECT_EQ(result.ops,
              (std::vector<Op>{op(Kind::remove, 0, 200000, 0, 0), op(Kind::insert, 200000, 200000, 0, 200000)}));
}

TEST(MyersDiffTest, BoundedBisectionsGiveCompleteScripts) {
    std::mt19937 random(31);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::int32_t> a(random() % 60), b(random() % 60);
        const int alphabet = 1 + static_cast<int>(random() % 6);
        for (auto& key : a) key = static_cast<std::int32_t>(random() % alphabet);
        for (auto& key : b) key = static_cast<std::int32_t>(random() % alphabet);
        // Caps from 0 to 7 include values below the minimum of 2 named in the header; the script
        // must be complete for these too.
        const std::int64_t cap = static_cast<std::int64_t>(random() % 8);
        // Every tenth round gets a budget of 0 to 99, so that running out of work is mixed with
        // hitting the cap. The variable is passed by reference and lowered by the call.
        std::int64_t work = round % 10 == 0 ? static_cast<std::int64_t>(random() % 100) : kLarge;
        const std::int64_t before = work;
        MyersDiff::Result result = MyersDiff::diffBounded(a, b, work, cap);
        SCOPED_TRACE(round);
        // The flag is expected in every round, even where the script turns out to be shortest.
        ASSERT_TRUE(result.isApproximate);
        ASSERT_GE(checkScript(result, a, b), editDistance(a, b));
        ASSERT_LE(work, before);
        for (std::size_t i = 1; i < result.ops.size(); ++i) ASSERT_NE(result.ops[i - 1].kind, result.ops[i].kind);
    }
}

TEST(MyersDiffTest, BoundedBisectionsBelowTheCapAreThePlainOnes) {
    std::mt19937 random(32);
    for (int round = 0; round < 1000; ++round) {
        std::vector<std::int32_t> a(random() % 40), b(random() % 40);
        for (auto& key : a) key = static_cast<std::int32_t>(random() % 4);
        for (auto& key : b) key = static_cast<std::int32_t>(random() % 4);
        std::int64_t work = kLarge;
        // Two sides of at most 39 keys need at most 78 edits, and two paths that each advance one
        // edit per step meet within 39 steps, so a cap of 64 is never reached. Only the ops are
        // compared, since the bounded result is flagged approximate regardless.
        EXPECT_EQ(MyersDiff::diffBounded(a, b, work, 64).ops, MyersDiff::diff(a, b, kLarge).ops) << round;
    }
    // The worked example charges the same 22 units either way.
    std::int64_t work = 100;
    // The temporary vectors live until the end of this statement, long enough for the spans; the
    // result is dropped because only the charge matters.
    MyersDiff::diffBounded(std::vector<std::int32_t>{1, 2, 3, 4}, std::vector<std::int32_t>{5, 2, 3, 6}, work, 64);
    EXPECT_EQ(work, 78);
}

TEST(MyersDiffTest, BoundedBisectionsOfLargeUnrelatedInputsStayCheap) {
    // A plain search would need about 2·100,000² units; capped at 64 steps, a few hundred million at most.
    std::vector<std::int32_t> a(200000), b(200000);
    // The first 977 keys agree, then the two periods drift apart, so matches exist but rarely line
    // up for long.
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<std::int32_t>(i % 1000);
        b[i] = static_cast<std::int32_t>(i % 977);
    }
    std::int64_t work = kLarge;
    MyersDiff::Result result = MyersDiff::diffBounded(a, b, work, 64);
    // The call matters for the checks inside checkScript; a distance table for 200,000 keys a side
    // would be far too large to compare with.
    EXPECT_GE(checkScript(result, a, b), 0);
    EXPECT_GT(work, kLarge - 200'000'000);
    EXPECT_GT(result.ops.size(), 2u);  // far finer than one removal and one insertion
}

// Inputs whose rounds are wide: long runs of a few keys with scattered edits, so that many diagonals
// stay open; with small thresholds every round and every split goes through the shared paths.
std::vector<std::int32_t> editedCopy(std::mt19937& random, const std::vector<std::int32_t>& base, int edits,
                                     int alphabet) {
    std::vector<std::int32_t> copy = base;
    // Stops once erasures have emptied the copy, since the modulo below would divide by zero. An
    // empty base therefore comes back empty.
    for (int e = 0; e < edits && !copy.empty(); ++e) {
        const std::size_t at = random() % copy.size();
        switch (random() % 3) {
            // May draw the key already there, so `edits` is an upper limit on the real changes.
            case 0: copy[at] = static_cast<std::int32_t>(random() % alphabet); break;
            case 1: copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(at)); break;
            default:
                copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(at),
                            static_cast<std::int32_t>(random() % alphabet));
        }
    }
    return copy;
}

TEST(MyersDiffTest, SharedSearchGivesTheSequentialResult) {
    const MyersDiff::Threading sequential{.threads = 1};
    struct Setting {
        const char* name;
        MyersDiff::Threading threading;
    };
    // A threshold of 1 << 30 is beyond any input made here and so turns one kind of sharing off,
    // which lets the first two settings test each kind alone.
    const std::vector<Setting> settings = {
        {"directions side by side from step 2", {.threads = 4, .minRoundWidth = 2, .minForkLines = 1 << 30}},
        {"halves forked from 8 lines", {.threads = 4, .minRoundWidth = 1 << 30, .minForkLines = 8, .maxForkDepth = 6}},
        {"both, many threads", {.threads = 16, .minRoundWidth = 3, .minForkLines = 16, .maxForkDepth = 3}},
    };
    std::mt19937 random(4242);
    // Input kinds repeat every 4 rounds and small budgets every 5, so within 20 rounds each kind
    // also meets a small budget.
    for (int round = 0; round < 400; ++round) {
        const int alphabet = 2 + static_cast<int>(random() % 40);
        std::vector<std::int32_t> a(random() % 600);
        for (auto& key : a) key = static_cast<std::int32_t>(random() % alphabet);
        std::vector<std::int32_t> b;
        switch (round % 4) {
            case 0: b = editedCopy(random, std::vector<std::int32_t>(random() % 600, 0), 50, alphabet); break;
            case 1:
                // Sides of very different lengths, so that paths run off the shorter one's end.
                b.resize(random() % 40);
                for (auto& key : b) key = static_cast<std::int32_t>(random() % 3);
                if (random() % 2) std::swap(a, b);
                break;
            default: b = editedCopy(random, a, 1 + static_cast<int>(random() % 120), alphabet);
        }
        // Mostly enough budget; every fifth round runs out somewhere in the middle.
        const std::int64_t limit = round % 5 == 0 ? static_cast<std::int64_t>(random() % 40000) : kLarge;
        const MyersDiff::Result expected = MyersDiff::diff(a, b, limit, sequential);
        for (const Setting& setting : settings) {
            SCOPED_TRACE(::testing::Message() << "round " << round << ", " << setting.name << ", limit " << limit);
            const MyersDiff::Result result = MyersDiff::diff(a, b, limit, setting.threading);
            // Equality covers the flag as well as the ops, so a search that runs out of budget
            // must give up the same regions on any number of threads.
            ASSERT_EQ(result, expected);
        }
        // Keeps the distance table near 90,000 cells, for example 300 by 300 keys; larger rounds
        // are compared with the sequential result only.
        if (!expected.isApproximate && a.size() * b.size() <= 90000) {
            ASSERT_EQ(checkScript(expected, a, b), editDistance(a, b)) << "round " << round;
        }
    }
}

TEST(MyersDiffTest, SharedSearchOfALargeInputIsTheSequentialOne) {
    // Wide enough for the default thresholds: a few thousand edits over a hundred thousand keys.
    std::mt19937 random(77);
    std::vector<std::int32_t> a(100000);
    for (auto& key : a) key = static_cast<std::int32_t>(random() % 50000);
    // Edits draw from 60,000 keys while a uses 50,000, so about a sixth of the drawn keys occur
    // nowhere in a.
    const std::vector<std::int32_t> b = editedCopy(random, a, 3000, 60000);
    // The second limit is written as std::int64_t because a braced list in a range-for must have a
    // single element type.
    for (const std::int64_t limit : {kLarge, std::int64_t{5'000'000}}) {
        SCOPED_TRACE(limit);
        const MyersDiff::Result expected = MyersDiff::diff(a, b, limit, MyersDiff::Threading{.threads = 1});
        EXPECT_EQ(MyersDiff::diff(a, b, limit, MyersDiff::Threading{.threads = 8}), expected);
        EXPECT_EQ(MyersDiff::diff(a, b, limit), expected);
        // Guards the test itself: the smaller limit has to run out, or the approximate path would
        // go uncompared.
        EXPECT_EQ(expected.isApproximate, limit != kLarge);
    }
}

TEST(MyersDiffTest, CancellationEndsASharedSearch) {
    std::vector<std::int32_t> a(60000), b(60000);
    // Keys 7 to 10 occur only in b and make up 4 of every 11, so over 21,000 insertions and as
    // many removals are needed. That keeps the search busy when the stop arrives.
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<std::int32_t>(i % 7);
        b[i] = static_cast<std::int32_t>(i % 11);
    }
    const MyersDiff::Threading threading{.threads = 8, .minRoundWidth = 2, .minForkLines = 8};
    std::stop_source source;
    CancellationScope scope(source.get_token());
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        source.request_stop();
    });
    EXPECT_THROW(MyersDiff::diff(a, b, kLarge, threading), CancellationError);
    // EXPECT_THROW continues after a failure, so this join is reached; leaving the test with the
    // thread still joinable would terminate the process.
    canceller.join();
}

TEST(MyersDiffTest, CancellationEndsTheRun) {
    std::vector<std::int32_t> a(100000), b(100000);
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<std::int32_t>(i % 7);
        b[i] = static_cast<std::int32_t>(i % 11);
    }
    std::stop_source source;
    // The stop is requested before the search begins, so no timing is involved. Polling happens
    // only every 64 steps, and these inputs need tens of thousands of edits, far more than it
    // takes to reach a poll.
    source.request_stop();
    CancellationScope scope(source.get_token());
    EXPECT_THROW(MyersDiff::diff(a, b, kLarge), CancellationError);
}

}  // namespace
}  // namespace brindleaf
