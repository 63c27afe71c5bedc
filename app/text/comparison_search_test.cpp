/*
 * Checks the search in two layers: the pure rules with hand-made hits, and the ComparisonSearch
 * object against a host backed by two small texts. The object tests change the fixture's texts,
 * start a search, wait in settled() and then read the hits, the status and what the host was told.
 * Waiting matters because hits arrive through the event loop, so reading them right after a call
 * shows the old state. The host records highlights, revealed hits and beeps, which lets a test
 * tell a quiet update from a step.
 */
#include "app/text/comparison_search.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/shell/test_application.h"
#include "core/text/line_index.h"

namespace brindleaf {
namespace {

using namespace std::chrono_literals;
using ComparisonSearchRules::currentAfter;
using ComparisonSearchRules::orderedMatches;

// The ranges go in out of order, and three of them share row 9, so row, side and start are each
// needed to reach the expected order.
TEST(ComparisonSearchRulesTest, HitsRunDownTheRowsLeftBeforeRightThenByStart) {
    // Left lines sit on rows 0, 9, 9; right lines on rows 8 and 9.
    std::map<std::size_t, std::int64_t> leftRows = {{0, 0}, {10, 9}, {20, 9}};
    std::map<std::size_t, std::int64_t> rightRows = {{5, 8}, {30, 9}};
    // at() throws for an offset that is not listed, so looking up a row by anything but a hit's
    // start fails the test.
    auto matches = orderedMatches(
        {{20, 22}, {0, 2}, {10, 12}}, {{30, 32}, {5, 7}}, [&](std::size_t offset) { return leftRows.at(offset); },
        [&](std::size_t offset) { return rightRows.at(offset); });
    std::vector<SearchMatch> expected = {
        {PaneSide::left, {0, 2}, 0},   {PaneSide::right, {5, 7}, 8},   {PaneSide::left, {10, 12}, 9},
        {PaneSide::left, {20, 22}, 9}, {PaneSide::right, {30, 32}, 9},
    };
    EXPECT_EQ(matches, expected);
}

TEST(ComparisonSearchRulesTest, TheCurrentHitFollowsItsRowAndSide) {
    // By row and side these are 2 left, 2 right, 5 left and 7 right. A previous hit on the right
    // of row 5 comes after 5 left, so index 3 follows; one on row 3 leads to index 2.
    const std::vector<SearchMatch> matches = {{PaneSide::left, {0, 1}, 2},
                                              {PaneSide::right, {4, 5}, 2},
                                              {PaneSide::left, {8, 9}, 5},
                                              {PaneSide::right, {12, 13}, 7}};
    struct Case {
        const char* name;
        std::optional<SearchMatch> previous;
        std::optional<std::size_t> expected;
    };
    const std::vector<Case> cases = {
        {"no previous hit", std::nullopt, std::nullopt},
        {"same row and side, other start", SearchMatch{PaneSide::right, {99, 100}, 2}, 1},
        {"row between hits", SearchMatch{PaneSide::left, {0, 1}, 3}, 2},
        {"right side of a row moves to the next row", SearchMatch{PaneSide::right, {0, 1}, 5}, 3},
        {"after every hit: the last", SearchMatch{PaneSide::left, {0, 1}, 40}, 3},
        {"before every hit: the first", SearchMatch{PaneSide::left, {0, 1}, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(currentAfter(matches, c.previous), c.expected);
    }
    // An empty list gives no index even with a previous hit, where "the last" would have nothing
    // to point at.
    EXPECT_EQ(currentAfter({}, SearchMatch{}), std::nullopt);
}

TEST(ComparisonSearchRulesTest, StatusTexts) {
    struct Case {
        std::u16string query;
        std::size_t count;
        std::optional<std::size_t> current;
        bool truncated;
        std::string expected;
    };
    // The first case has hits and a current index, yet expects no text, because the empty query is
    // decided first. Indexes count from 0 and the text from 1, so index 2 of 12 reads "3 of 12".
    const std::vector<Case> cases = {
        {u"", 3, 1, false, ""},
        {u"x", 0, std::nullopt, false, "No matches"},
        {u"x", 1, std::nullopt, false, "1 match"},
        {u"x", 2, std::nullopt, false, "2 matches"},
        {u"x", 12, std::nullopt, false, "12 matches"},
        {u"x", 10000, std::nullopt, true, "10000+ matches"},
        {u"x", 12, 2, false, "3 of 12"},
        {u"x", 1, 0, false, "1 of 1"},
        {u"x", 10000, 0, true, "1 of 10000+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ComparisonSearchRules::status(c.query, c.count, c.current, c.truncated), c.expected);
    }
}

TEST(ComparisonSearchRulesTest, SteppingWrapsAround) {
    using ComparisonSearchRules::next;
    using ComparisonSearchRules::previous;
    EXPECT_EQ(next(0, std::nullopt), std::nullopt);
    EXPECT_EQ(previous(0, std::nullopt), std::nullopt);
    // Without a current hit, stepping forward starts at the first and stepping back at the last.
    EXPECT_EQ(next(3, std::nullopt), 0u);
    EXPECT_EQ(previous(3, std::nullopt), 2u);
    EXPECT_EQ(next(3, 2), 0u);
    EXPECT_EQ(previous(3, 0), 2u);
    EXPECT_EQ(next(3, 1), 2u);
    EXPECT_EQ(previous(3, 1), 0u);
}

// Two texts whose rows are their line numbers, shifted on the right by `rightShift`.
class ComparisonSearchTest : public ::testing::Test {
protected:
    // The delay timer needs an application object and its event loop.
    void SetUp() override { testing::application(); }

    // The functions read the fixture's members when called, so a text changed in a test is seen by
    // the next scheduled search. No caret is given, so a first step starts from the end of the
    // list it moves away from.
    ComparisonSearchHost host() {
        return {
            .searchableText = [this](PaneSide side) -> std::optional<std::u16string> {
                return side == PaneSide::left ? left : right;
            },
            .rowOfOffset =
                [this](PaneSide side, std::size_t offset) {
                    // The text is dereferenced without a check. That holds because rows are asked
                    // for hits only, and a side without text has none.
                    auto line = static_cast<std::int64_t>(
                        LineIndex(side == PaneSide::left ? *left : *right).line(static_cast<std::ptrdiff_t>(offset)));
                    return side == PaneSide::left ? line : line + rightShift;
                },
            .showMatches =
                [this](const std::vector<TextRange>& l, const std::vector<TextRange>& r,
                       std::optional<std::pair<PaneSide, TextRange>> current) {
                    shownLeft = l;
                    shownRight = r;
                    shownCurrent = current;
                    ++highlightUpdates;
                },
            .reveal = [this](PaneSide side, TextRange range) { revealed.emplace_back(side, range); },
            .beep = [this] { ++beeps; },
        };
    }
    // isSearching() covers the delay as well as the background work, and the hits are applied in
    // the same turn in which the count drops. The wait therefore ends with the results in place.
    bool settled(ComparisonSearch& search) {
        return testing::processEventsUntil([&] { return !search.isSearching(); });
    }

    std::optional<std::u16string> left = u"alpha\nbeta alpha\n";
    std::optional<std::u16string> right = u"alpha\ngamma\n";
    std::int64_t rightShift = 0;
    std::vector<TextRange> shownLeft;
    std::vector<TextRange> shownRight;
    std::optional<std::pair<PaneSide, TextRange>> shownCurrent;
    int highlightUpdates = 0;
    std::vector<std::pair<PaneSide, TextRange>> revealed;
    int beeps = 0;
};

TEST_F(ComparisonSearchTest, ShowingSearchesBothSidesAndSteppingWraps) {
    ComparisonSearch search(host());
    int focusChanges = 0;
    QObject::connect(&search, &ComparisonSearch::searchFocusRequestChanged, [&] { ++focusChanges; });
    search.setSearchQuery(u"alpha");
    EXPECT_TRUE(search.searchMatches().empty());  // the bar is hidden: nothing searched
    search.showSearch();
    ASSERT_TRUE(settled(search));
    EXPECT_EQ(focusChanges, 1);
    // Both sides have a hit on row 0, and the left one comes first although both start at 0.
    std::vector<SearchMatch> expected = {
        {PaneSide::left, {0, 5}, 0}, {PaneSide::right, {0, 5}, 0}, {PaneSide::left, {11, 16}, 1}};
    EXPECT_EQ(search.searchMatches(), expected);
    EXPECT_EQ(search.searchStatus(), "3 matches");
    EXPECT_EQ(shownLeft, (std::vector<TextRange>{{0, 5}, {11, 16}}));
    EXPECT_EQ(shownRight, (std::vector<TextRange>{{0, 5}}));
    EXPECT_TRUE(revealed.empty());  // applying hits never scrolls

    // Nothing is current yet, so going back takes the last of the three, index 2. The next step
    // forward wraps to (2 + 1) % 3 = 0.
    search.findPrevious();
    EXPECT_EQ(search.currentSearchIndex(), 2u);
    EXPECT_EQ(search.searchStatus(), "3 of 3");
    search.findNext();
    EXPECT_EQ(search.currentSearchIndex(), 0u);
    search.findNext();
    EXPECT_EQ(search.currentSearchIndex(), 1u);
    ASSERT_TRUE(shownCurrent);
    EXPECT_EQ(shownCurrent->first, PaneSide::right);
    EXPECT_EQ(revealed.back(), std::pair(PaneSide::right, TextRange{0, 5}));
    EXPECT_EQ(beeps, 0);
}

TEST_F(ComparisonSearchTest, OneHitReadsInTheSingular) {
    ComparisonSearch search(host());
    // search() shows the bar by itself, so the test needs no showSearch().
    search.search(u"gamma");
    ASSERT_TRUE(settled(search));
    EXPECT_EQ(search.searchStatus(), "1 match");
}

TEST_F(ComparisonSearchTest, AReSearchKeepsTheCurrentHitByRowAndSide) {
    ComparisonSearch search(host());
    search.search(u"alpha");
    ASSERT_TRUE(settled(search));
    search.findNext();
    search.findNext();  // the right hit on row 0
    ASSERT_EQ(search.currentSearchIndex(), 1u);

    // An edit moves the right text two rows down: the current hit is the first at or after
    // row 0 on the right, which is now the left hit on row 1.
    right = u"\n\nalpha\n";
    // The text has to change before this call, since the search copies both texts when it is
    // scheduled, not when the delay ends.
    search.scheduleSearch(ComparisonSearch::kEditDelay);
    ASSERT_TRUE(settled(search));
    // The previous hit was on the right of row 0. The left hit on row 0 sorts before that, so
    // index 1, on the left of row 1, is the first that qualifies.
    std::vector<SearchMatch> expected = {
        {PaneSide::left, {0, 5}, 0}, {PaneSide::left, {11, 16}, 1}, {PaneSide::right, {2, 7}, 2}};
    EXPECT_EQ(search.searchMatches(), expected);
    EXPECT_EQ(search.currentSearchIndex(), 1u);

    // When no hit is left at or after it, the last hit becomes current.
    search.findNext();
    // The step above made the right hit on row 2 current. Now only the left hit on row 0 remains,
    // which lies before it, so the fallback to the last hit gives index 0.
    right = u"none\n";
    left = u"alpha\n";
    search.scheduleSearch();
    ASSERT_TRUE(settled(search));
    EXPECT_EQ(search.searchMatches().size(), 1u);
    EXPECT_EQ(search.currentSearchIndex(), 0u);
}

TEST_F(ComparisonSearchTest, HidingDropsTheHitsAndShowingRepeatsTheSearch) {
    ComparisonSearch search(host());
    search.search(u"alpha");
    ASSERT_TRUE(settled(search));
    search.findNext();
    search.hideSearch();
    EXPECT_FALSE(search.isSearchVisible());
    EXPECT_TRUE(search.searchMatches().empty());
    EXPECT_EQ(search.currentSearchIndex(), std::nullopt);
    EXPECT_TRUE(shownLeft.empty());
    EXPECT_FALSE(shownCurrent);
    EXPECT_EQ(search.searchQuery(), u"alpha");
    // Hiding emptied the list, so there is nothing to step to and the host beeps.
    search.findNext();
    EXPECT_EQ(beeps, 1);

    // A query change while hidden searches nothing; showing searches at once.
    search.scheduleSearch(ComparisonSearch::kEditDelay);
    // While the bar is hidden the call returns before starting the timer, even though a delay was
    // given.
    EXPECT_FALSE(search.isSearching());
    search.showSearch();
    ASSERT_TRUE(settled(search));
    EXPECT_EQ(search.searchMatches().size(), 3u);
}

TEST_F(ComparisonSearchTest, RefusalsBeepAndChangeNothing) {
    ComparisonSearch search(host());
    search.search(u"");
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(search.isSearchVisible());
    search.search(u"zebra");
    ASSERT_TRUE(settled(search));
    EXPECT_EQ(search.searchStatus(), "No matches");
    search.findNext();
    search.findPrevious();
    // One beep came from the empty text and one from each of the two steps without hits.
    EXPECT_EQ(beeps, 3);
    // An empty query clears at once and starts no timer, so the wait below has nothing to wait
    // for.
    search.setSearchQuery(u"");
    ASSERT_TRUE(settled(search));
    EXPECT_EQ(search.searchStatus(), "");
}

TEST_F(ComparisonSearchTest, QueryChangesAreCoalescedAndSidesWithoutTextHaveNoHits) {
    right.reset();  // a binary or empty side
    ComparisonSearch search(host());
    search.showSearch();
    ASSERT_TRUE(settled(search));
    int changes = 0;
    QObject::connect(&search, &ComparisonSearch::searchMatchesChanged, [&] { ++changes; });
    // Each change restarts the delay, so only "alp" is searched. The list goes from empty straight
    // to its two hits, which is why a single change signal is expected.
    search.setSearchQuery(u"a");
    search.setSearchQuery(u"al");
    search.setSearchQuery(u"alp");
    EXPECT_TRUE(search.isSearching());
    EXPECT_TRUE(search.searchMatches().empty());
    ASSERT_TRUE(settled(search));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(search.searchMatches().size(), 2u);
    for (const SearchMatch& match : search.searchMatches()) EXPECT_EQ(match.side, PaneSide::left);
}

TEST_F(ComparisonSearchTest, ASideAtTheHitLimitMarksTheCountAsALowerBound) {
    std::u16string many;
    // Each line holds one hit, five more than a side may return. The left side is cut at the limit
    // and the right adds its one hit, which makes the total one above the limit.
    for (std::size_t i = 0; i < TextSearch::maximumMatches + 5; ++i) many += u"x\n";
    left = many;
    right = u"x\n";
    ComparisonSearch search(host());
    search.search(u"x");
    ASSERT_TRUE(settled(search));
    EXPECT_TRUE(search.isSearchTruncated());
    EXPECT_EQ(search.searchMatches().size(), TextSearch::maximumMatches + 1);
    EXPECT_EQ(search.searchStatus(), "10001+ matches");
    // The plus sign stays once a hit is current, as the total is still only a lower bound.
    search.findNext();
    EXPECT_EQ(search.searchStatus(), "1 of 10001+");
    // Whole words: a query found only inside words finds nothing.
    search.setSearchQuery(u"lph");
    left = u"alpha";
    // Setting the query scheduled a delayed search with the old left text. This call replaces it
    // with one that reads the new text and starts at once.
    search.setSearchOptions({.wholeWords = true});
    ASSERT_TRUE(settled(search));
    EXPECT_EQ(search.searchStatus(), "No matches");
}

}  // namespace
}  // namespace brindleaf
