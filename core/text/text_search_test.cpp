/*
 * Checks the search through one helper, `find`, so a test states little more than needle, text and
 * expected ranges. A table of short texts covers word boundaries and case folding. Long texts are
 * compared with `bruteForce`, a plain position-by-position search, with needles placed around
 * multiples of 65 536. The search takes no stop token: the cancellation tests set a
 * `CancellationScope` on the searching thread before they call it.
 */
#include "core/text/text_search.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/base/cancellation.h"
#include "core/base/error.h"

namespace brindleaf {
namespace {

using Ranges = std::vector<TextRange>;

// Unlike `Options`, this is case-sensitive by default, so a call with two arguments compares exact
// units, just as `bruteForce` does.
Ranges find(std::u16string_view needle, std::u16string_view text, bool caseSensitive = true, bool wholeWords = false,
            std::size_t limit = TextSearch::maximumMatches) {
    // The options are filled by position; swapping the two flags would still compile.
    return TextSearch::ranges(needle, text, {caseSensitive, wholeWords}, limit);
}

TEST(TextSearchTest, Matches) {
    struct Case {
        const char* name;
        std::u16string needle;
        std::u16string text;
        bool caseSensitive;
        bool wholeWords;
        // Half-open ranges counted in UTF-16 units, so a letter beyond the BMP covers two: after
        // the "a" at 0, the Deseret letter is {1, 3}.
        Ranges expected;
    };
    // In "concatenate cat" the first "cat", at 3, has letters on both sides and is dropped; the
    // second starts at 12, after eleven letters and a space. A rejected candidate must not use up
    // its units: in "aab ab" the one at 1 fails because of the "a" before it, and the scan still
    // reaches 4.
    const std::vector<Case> cases = {
        {"empty needle", u"", u"abc", true, false, {}},
        {"empty text", u"a", u"", true, false, {}},
        {"no overlaps", u"aa", u"aaaa", true, false, {{0, 2}, {2, 4}}},
        {"whole word inside a longer word", u"cat", u"concatenate cat", true, true, {{12, 15}}},
        {"underscore is a word character", u"cat", u"cat_x", true, true, {}},
        {"punctuation is not", u"cat", u"(cat)", true, true, {{1, 4}}},
        {"digits are word characters", u"cat", u"cat1 2cat cat", true, true, {{10, 13}}},
        {"non-ASCII letters are word characters", u"cat", u"\u00e9cat cat\u4e2d", true, true, {}},
        {"next to a letter beyond the BMP", u"cat", u"\U0001D400cat", true, true, {}},
        {"next to any surrogate", u"cat", u"cat\U0001F600", true, true, {}},
        {"needle may end in punctuation", u"cat ", u"cats cat  dog", true, true, {{5, 9}}},
        {"retry inside a rejected candidate", u"aba", u"xababa", true, true, {}},
        {"retry inside a rejected candidate finds the later one", u"ab", u"aab ab", true, true, {{4, 6}}},
        {"case sensitive", u"CAT", u"cat Cat", true, false, {}},
        {"ignoring case", u"CAT", u"cat Cat", false, false, {{0, 3}, {4, 7}}},
        {"ignoring case beyond ASCII", u"\u00c9T\u00c9", u"\u00e9t\u00e9", false, false, {{0, 3}}},
        {"simple folding keeps lengths", u"\u00df", u"STRASSE stra\u00dfe", false, false, {{12, 13}}},
        {"simple folding: sharp s is not ss", u"ss", u"\u00df", false, false, {}},
        {"Deseret letters fold", u"\U00010400", u"a\U00010428", false, false, {{1, 3}}},
        {"no normalisation", u"e\u0301", u"\u00e9", true, false, {}},
    };
    for (const Case& c : cases) {
        // All rows share this line, so the name tells which one failed.
        EXPECT_EQ(find(c.needle, c.text, c.caseSensitive, c.wholeWords), c.expected) << c.name;
    }
}

TEST(TextSearchTest, Limit) {
    std::u16string ten;
    for (int i = 0; i < 10; ++i) ten += u"ab ";
    // Each "ab " takes three units, so match k starts at 3k, and a limit of 3 keeps the first
    // three, at 0, 3 and 6.
    EXPECT_EQ(find(u"ab", ten, true, false, 3), (Ranges{{0, 2}, {3, 5}, {6, 8}}));
    EXPECT_TRUE(find(u"ab", ten, true, false, 0).empty());

    std::u16string many(20'000, u'x');
    // There are 20 000 one-unit matches here, so the default limit is what ends the search.
    EXPECT_EQ(find(u"x", many).size(), TextSearch::maximumMatches);
}

TEST(TextSearchTest, Cancellation) {
    std::stop_source source;
    source.request_stop();
    CancellationScope scope(source.get_token());
    // Noticed at the first step even without any occurrence.
    EXPECT_THROW(find(u"zzz", u"abc"), CancellationError);
    // No step at all: an empty text or needle ends at once.
    EXPECT_TRUE(find(u"a", u"").empty());
    EXPECT_TRUE(find(u"", u"abc").empty());
}

// Every match, by comparing at each position: the oracle for the scanning strategies.
Ranges bruteForce(std::u16string_view needle, std::u16string_view text) {
    // The needle must not be empty: `i` would never advance, and the result would fill up with
    // empty ranges.
    Ranges out;
    // Adding on the left avoids an unsigned underflow when the needle is longer than the text. The
    // cap equals the default limit of `find`, so both lists stop at the same match.
    for (std::size_t i = 0; i + needle.size() <= text.size() && out.size() < TextSearch::maximumMatches;) {
        if (text.substr(i, needle.size()) == needle) {
            out.push_back({i, i + needle.size()});
            i += needle.size();
        } else {
            ++i;
        }
    }
    return out;
}

TEST(TextSearchTest, MatchesAcrossScanWindowsAndForLongNeedles) {
    const std::u16string shortNeedle = u"abc", longNeedle = u"abcabcabcabcabcabcabX";
    for (const std::u16string& needle : {shortNeedle, longNeedle}) {
        // With 21 units, the long needle at 65 536 - 20 has just its last unit beyond the
        // boundary, as the short one has at 65 536 - 2. At 199 979 the long needle ends exactly at
        // the end of the text.
        for (std::size_t at : {std::size_t{0}, std::size_t{65536 - 20}, std::size_t{65536 - 2}, std::size_t{65535},
                               std::size_t{65536}, std::size_t{131072 - 7}, std::size_t{199'979}}) {
            SCOPED_TRACE(testing::Message() << needle.size() << " units at " << at);
            std::u16string text(200'000, u'a');
            text.replace(at, needle.size(), needle);
            EXPECT_EQ(find(needle, text), bruteForce(needle, text));
            // Agreement alone would also hold if both searches found nothing.
            EXPECT_EQ(find(needle, text).size(), 1u);
        }
    }
    // Overlapping and periodic text: matches never overlap, in increasing order.
    std::u16string periodic;
    // Every seventh piece adds a "b", leaving runs of 14 "a" between them. "aa" occurs 20 000
    // times without overlap, so that needle also reaches the limit.
    for (int i = 0; i < 20'000; ++i) periodic += (i % 7 == 3) ? u"aab" : u"aa";
    for (std::u16string needle :
         {std::u16string(u"aa"), std::u16string(u"aaaaaaaaaaaaaaaaab"), std::u16string(u"aabaaaaaaaaaaaaaab")}) {
        SCOPED_TRACE(testing::Message() << needle.size() << " units");
        EXPECT_EQ(find(needle, periodic), bruteForce(needle, periodic));
    }
    EXPECT_EQ(find(u"ABCABCABCABCABCABCABX", std::u16string(70'000, u'a') + u"abcabcabcabcabcabcabx", false),
              (Ranges{{70'000, 70'021}}));
}

TEST(TextSearchTest, ALongScanNoticesCancellationWhileItRuns) {
    // Without an occurrence the match count never grows, so only polls inside the scan can notice.
    const std::u16string text(4'000'000, u'a');
    // The text has no "b", yet wherever the needle fits, its first 2000 units agree.
    const std::u16string needle = std::u16string(2000, u'a') + u"b";
    bool noticedMidway = false;
    // The stop may arrive between two searches, which shows nothing about polls inside one, so
    // there are up to three attempts.
    for (int attempt = 0; attempt < 3 && !noticedMidway; ++attempt) {
        std::stop_source source;
        std::atomic<bool> started = false;
        std::thread worker([&] {
            CancellationScope scope(source.get_token());
            while (true) {
                // Read before the search starts: a stop already visible here would be noticed at
                // the first step, so it does not count as midway.
                const bool stoppedBefore = source.stop_requested();
                started = true;
                try {
                    // The result is dropped and the search repeated; only the exception ends this
                    // loop.
                    find(needle, text);
                } catch (const CancellationError&) {
                    noticedMidway = !stoppedBefore;
                    return;
                }
            }
        });
        while (!started) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        source.request_stop();
        // Joining also makes the plain `noticedMidway` fit to read here, while `started`, polled
        // during the run, has to be atomic.
        worker.join();
    }
    EXPECT_TRUE(noticedMidway);
}

TEST(TextSearchTest, OptionsEqualityAndHash) {
    const TextSearch::Options a{true, false};
    const TextSearch::Options b{true, true};
    EXPECT_NE(a, b);
    // Each option has its own bit, so the hashes are 1 and 3.
    EXPECT_NE(std::hash<TextSearch::Options>()(a), std::hash<TextSearch::Options>()(b));
    EXPECT_EQ(a, (TextSearch::Options{true, false}));
}

}  // namespace
}  // namespace brindleaf
