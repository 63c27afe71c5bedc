/*
 * Drives a session's text search over two small files and checks the order of the hits, the status
 * wording, the stepping and what the editor panes show. The fixture has both sides loaded and
 * compared before a test body starts. Comparing and searching finish through the event loop, so
 * the tests change the query, the options or a text, call settle(), and then read the results.
 * Stepping and hiding take effect at once and are read without settling.
 */
#include <gtest/gtest.h>

#include "app/comparison/comparison_session.h"
#include "app/comparison/comparison_test_support.h"
#include "app/shell/app_defaults.h"
#include "app/shell/recording_alerts.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"
#include "core/base/unicode.h"

namespace brindleaf {
namespace {

using Match = ComparisonSession::SearchMatch;

using testing::run;

// The right side's first line is inserted and the left side's last line deleted, so the right
// side's hit stands on the first row and the left side's on the last.
constexpr const char* kLeft = "keep\nkeep\ntwo\n";
// Aligned, row 0 holds the right "two", rows 1 and 2 the shared "keep" lines, and row 3 the left
// "two". Changing either text shifts the offsets and rows spelled out in the tests.
constexpr const char* kRight = "two\nkeep\nkeep\n";

class ComparisonSessionSearchTest : public testing::ComparisonSessionFixture {
protected:
    void SetUp() override {
        // The base fixture goes first, because the files below are written through its folder.
        ComparisonSessionFixture::SetUp();
        // The window's editor aligns the rows that hits are ordered down and shows the hits.
        session = makeEditorSession();
        run(session->load(folder.write("left.txt", kLeft), PaneSide::left));
        run(session->load(folder.write("right.txt", kRight), PaneSide::right));
        settle();
    }
    // Waits for the comparison, a current diff and the search together: hits are ordered by
    // aligned rows, so a search that ended over an outdated diff would not give the final order. A
    // timeout is a fatal failure, but it leaves just this helper and the test body carries on.
    void settle() {
        ASSERT_TRUE(testing::processEventsUntil(
            [&] { return !session->isComparing() && session->isDiffCurrent() && !session->search().isSearching(); }));
    }

    // Reads what the pane itself holds, not the session's list, so a test can tell that hits
    // reached the editor.
    const std::vector<TextRange>& shownMatches(PaneSide side) const { return widget->pane(side).searchMatches(); }
    const std::optional<TextRange>& shownCurrentMatch(PaneSide side) const {
        return widget->pane(side).currentSearchMatch();
    }

    std::unique_ptr<ComparisonSession> session;
};

TEST_F(ComparisonSessionSearchTest, OrdersHitsDownTheAlignedRowsAndStepsWithWrapAround) {
    session->search().showSearch();
    session->search().setSearchQuery(u"two");
    settle();
    // On the left, two "keep\n" lines take 10 units, so "two" covers 10 up to but not including
    // 13.
    const std::vector<Match> expected{
        {.side = PaneSide::right, .range = {0, 3}, .row = 0},
        {.side = PaneSide::left, .range = {10, 13}, .row = 3},
    };
    EXPECT_EQ(session->search().searchMatches(), expected);
    EXPECT_EQ(session->search().searchStatus(), "2 matches");
    EXPECT_EQ(shownMatches(PaneSide::left), (std::vector<TextRange>{{10, 13}}));
    EXPECT_EQ(shownMatches(PaneSide::right), (std::vector<TextRange>{{0, 3}}));
    // A fresh search marks no hit as current, so the first findNext() below lands on index 0.
    EXPECT_FALSE(shownCurrentMatch(PaneSide::left));
    EXPECT_FALSE(shownCurrentMatch(PaneSide::right));

    struct Step {
        bool next;
        std::size_t index;
        std::string status;
    };
    const std::vector<Step> steps{
        {.next = true, .index = 0, .status = "1 of 2"},
        {.next = true, .index = 1, .status = "2 of 2"},
        {.next = true, .index = 0, .status = "1 of 2"},   // wraps to the first
        {.next = false, .index = 1, .status = "2 of 2"},  // wraps back to the last
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        steps[i].next ? session->search().findNext() : session->search().findPrevious();
        EXPECT_EQ(session->search().currentSearchIndex(), steps[i].index);
        EXPECT_EQ(session->search().searchStatus(), steps[i].status);
        const Match& match = expected[steps[i].index];
        // Revealed: selected in its side.
        EXPECT_EQ(widget->pane(match.side).textView()->selection(),
                  (PaneSelection{static_cast<int>(match.range.lower), static_cast<int>(match.range.upper)}));
        EXPECT_EQ(shownCurrentMatch(match.side), match.range);
        // Stepping across to the other side has to clear the mark on the side it left.
        EXPECT_FALSE(shownCurrentMatch(PaneSides::opposite(match.side)));
    }
}

TEST_F(ComparisonSessionSearchTest, StatusCountsBothSides) {
    session->search().showSearch();
    struct Case {
        std::string query;
        TextSearch::Options options;
        std::string status;
    };
    // Each side has two "keep" lines, hence 4. The query across lines needs a "t" after both of
    // them, which the left side alone has. "kee" is no whole word because "p" follows, and an
    // empty query gives an empty status, not "No matches".
    const std::vector<Case> cases{
        {.query = "keep", .options = {}, .status = "4 matches"},
        {.query = "keep\nkeep\nt", .options = {}, .status = "1 match"},
        {.query = "KEEP", .options = {}, .status = "4 matches"},
        {.query = "KEEP", .options = {.caseSensitive = true}, .status = "No matches"},
        {.query = "kee", .options = {.wholeWords = true}, .status = "No matches"},
        {.query = "", .options = {}, .status = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // The session carries over from case to case, so options are set even when they are the
        // defaults.
        session->search().setSearchOptions(c.options);
        session->search().setSearchQuery(unicode::toUtf16(c.query));
        settle();
        EXPECT_EQ(session->search().searchStatus(), c.status);
    }
}

TEST_F(ComparisonSessionSearchTest, SearchesWhenShownWhenOptionsChangeAndOnNewResults) {
    // The query is kept while the bar is hidden: showSearch() below finds hits without it being
    // set again.
    session->search().setSearchQuery(u"TWO");
    settle();
    EXPECT_TRUE(session->search().searchMatches().empty()) << "the bar is hidden";

    session->search().showSearch();
    EXPECT_EQ(session->search().searchFocusRequest(), 1);
    settle();
    EXPECT_EQ(session->search().searchMatches().size(), 2u);

    session->search().setSearchOptions({.caseSensitive = true});
    settle();
    EXPECT_EQ(session->search().searchStatus(), "No matches");
    session->search().setSearchOptions({});
    settle();

    // An edit re-compares, and the hits follow the new text.
    testing::edit(*session, u"two two\n", PaneSide::left);
    settle();
    // Two hits in the new left text plus the untouched one on the right.
    EXPECT_EQ(session->search().searchMatches().size(), 3u);
    EXPECT_EQ(shownMatches(PaneSide::left), (std::vector<TextRange>{{0, 3}, {4, 7}}));

    session->search().hideSearch();
    EXPECT_FALSE(session->search().isSearchVisible());
    EXPECT_TRUE(session->search().searchMatches().empty());
    EXPECT_TRUE(shownMatches(PaneSide::left).empty());
    EXPECT_TRUE(shownMatches(PaneSide::right).empty());
}

TEST_F(ComparisonSessionSearchTest, MenuCommandsReachTheSession) {
    session->search().search(u"keep");
    EXPECT_TRUE(session->search().isSearchVisible());
    settle();
    EXPECT_EQ(session->search().searchStatus(), "4 matches");
    // With no current hit yet, stepping back starts at the last one, and stepping on from there
    // wraps to the first.
    session->search().findPrevious();
    EXPECT_EQ(session->search().searchStatus(), "4 of 4");
    session->search().findNext();
    EXPECT_EQ(session->search().searchStatus(), "1 of 4");
}

}  // namespace
}  // namespace brindleaf
