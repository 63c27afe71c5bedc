#include <gtest/gtest.h>

#include <QUndoStack>

#include "app/comparison/comparison_session.h"
#include "app/comparison/comparison_test_support.h"
#include "core/base/unicode.h"

namespace brindleaf {
namespace {

using testing::run;

// Replacing in the focused pane, over the stand-in editor and over the window's own.
class ComparisonSessionReplaceTest : public testing::EitherEditorSessionFixture {
protected:
    void open(const std::string& left, const std::string& right) {
        session = makeSession();
        session->setBeeper([this] { ++beeps; });
        run(session->load(folder.write("left.txt", left), PaneSide::left));
        run(session->load(folder.write("right.txt", right), PaneSide::right));
        settle();
    }
    void find(const std::string& query, TextSearch::Options options = {}) {
        session->search().showReplace();
        session->search().setSearchOptions(options);
        session->search().setSearchQuery(unicode::toUtf16(query));
        settle();
    }
    void settle() {
        ASSERT_TRUE(testing::processEventsUntil(
            [&] { return !session->isComparing() && session->isDiffCurrent() && !session->search().isSearching(); }));
    }
    std::string shown(PaneSide side) const { return unicode::toUtf8(text(side)); }

    std::unique_ptr<ComparisonSession> session;
    int beeps = 0;
};

INSTANTIATE_TEST_SUITE_P(Editors, ComparisonSessionReplaceTest,
                         ::testing::Values(testing::EditorKind::none, testing::EditorKind::widget),
                         testing::editorKindName);

TEST_P(ComparisonSessionReplaceTest, ReplaceAllTakesEveryHitOfTheFocusedSideAsOneStep) {
    struct Case {
        std::string text;
        std::string query;
        TextSearch::Options options;
        std::string replacement;
        std::string expected;
    };
    for (const Case& c : {
             Case{"apple Apple APPLE\n", "apple", {}, "pear", "pear pear pear\n"},
             Case{"apple Apple APPLE\n", "apple", {.caseSensitive = true}, "pear", "pear Apple APPLE\n"},
             Case{"pineapple apple\n", "apple", {.wholeWords = true}, "fig", "pineapple fig\n"},
             // Hits never overlap; a replacement holding the query is not replaced again.
             Case{"aaaaa\n", "aa", {}, "a", "aaa\n"},
             Case{"apple\napple\n", "apple", {}, "apple pie", "apple pie\napple pie\n"},
             Case{"one apple two\n", "apple ", {}, "", "one two\n"},
             Case{"ünïcode ÜNÏCODE\n", "ünïcode", {}, "x", "x x\n"},
         }) {
        SCOPED_TRACE(c.text + " / " + c.query);
        open(c.text, "apple\n");
        find(c.query, c.options);
        const int steps = undoStack().count();
        session->replaceAllMatches(c.replacement);
        EXPECT_EQ(shown(PaneSide::left), c.expected);
        EXPECT_EQ(shown(PaneSide::right), "apple\n");
        EXPECT_TRUE(session->left().isDirty);
        EXPECT_FALSE(session->right().isDirty);
        EXPECT_EQ(undoStack().count(), steps + 1);
        EXPECT_EQ(beeps, 0);
        undoStack().undo();
        EXPECT_EQ(shown(PaneSide::left), c.text);
    }
}

// Replace first shows the hit it will take, then replaces and goes on to the next; the hits on the
// other side are left alone.
TEST_P(ComparisonSessionReplaceTest, ReplaceStepsThroughTheFocusedSidesHits) {
    open("apple\nfig apple\n", "keep\nkeep\n");
    ASSERT_EQ(session->focusedSide(), PaneSide::left);
    find("apple");
    ASSERT_EQ(session->search().searchMatches().size(), 2u);

    session->replaceMatch("pear");
    EXPECT_EQ(shown(PaneSide::left), "apple\nfig apple\n");
    EXPECT_EQ(session->search().searchStatus(), "1 of 2");

    session->replaceMatch("pear");
    EXPECT_EQ(shown(PaneSide::left), "pear\nfig apple\n");
    settle();
    EXPECT_EQ(session->search().searchStatus(), "1 of 1");
    EXPECT_TRUE(session->left().isDirty);

    session->replaceMatch("pear");
    EXPECT_EQ(shown(PaneSide::left), "pear\nfig pear\n");
    settle();
    EXPECT_EQ(session->search().searchStatus(), "No matches");
    EXPECT_EQ(beeps, 0);
    session->replaceMatch("pear");
    EXPECT_EQ(beeps, 1);

    // Each replacement is a step of its own.
    undoStack().undo();
    EXPECT_EQ(shown(PaneSide::left), "pear\nfig apple\n");
    EXPECT_EQ(shown(PaneSide::right), "keep\nkeep\n");
}

// Replace right after Replace, before the search of the edited text is in: the session's current
// hit is then that of the text before, and what stands there now is left alone.
TEST_P(ComparisonSessionReplaceTest, AHitLeftOverFromBeforeAnEditIsNotReplaced) {
    open("apple apple apple\n", "x\n");
    find("apple");
    session->replaceMatch("pear");
    session->replaceMatch("pear");
    ASSERT_EQ(shown(PaneSide::left), "pear apple apple\n");
    ASSERT_TRUE(session->search().isSearching());
    session->replaceMatch("pear");
    EXPECT_EQ(shown(PaneSide::left), "pear apple apple\n");
    settle();
    session->replaceMatch("pear");
    EXPECT_EQ(shown(PaneSide::left), "pear pear apple\n");
}

// Whole words: a step goes past the word inside another, as the search does.
TEST_P(ComparisonSessionReplaceTest, ReplacingWholeWordsSkipsAWordInsideAnother) {
    open("apple pineapple apple\n", "x\n");
    find("apple", {.wholeWords = true});
    for (int i = 0; i < 3; ++i) {
        session->replaceMatch("pear");
        settle();
    }
    EXPECT_EQ(shown(PaneSide::left), "pear pineapple pear\n");
    session->replaceMatch("pear");
    EXPECT_EQ(beeps, 1);
}

// A current hit on the other side is not replaced from this one: the focused side's own hit is
// shown first.
TEST_P(ComparisonSessionReplaceTest, TheCurrentHitOfTheOtherSideIsNotReplaced) {
    open("apple\n", "x\napple\n");
    find("apple");
    session->search().findNext();
    session->search().findNext();
    ASSERT_EQ(session->search().searchMatches()[*session->search().currentSearchIndex()].side, PaneSide::right);
    session->replaceMatch("pear");
    EXPECT_EQ(shown(PaneSide::right), "x\napple\n");
    EXPECT_EQ(shown(PaneSide::left), "apple\n");
    EXPECT_EQ(session->search().searchMatches()[*session->search().currentSearchIndex()].side, PaneSide::left);
    session->replaceMatch("pear");
    EXPECT_EQ(shown(PaneSide::left), "pear\n");
    EXPECT_EQ(shown(PaneSide::right), "x\napple\n");
}

// Nothing to replace, or a side that takes no edits: the beep, and the texts stay.
TEST_P(ComparisonSessionReplaceTest, RefusesWithABeepWhereNothingCanBeReplaced) {
    open("apple\n", "apple\n");
    session->replaceAllMatches("pear");  // the bar is hidden
    EXPECT_EQ(beeps, 1);
    find("");
    session->replaceMatch("pear");
    EXPECT_EQ(beeps, 2);
    find("plum");
    session->replaceAllMatches("pear");
    EXPECT_EQ(beeps, 3);
    find("apple");
    session->toggleLock(PaneSide::left);
    ASSERT_TRUE(session->left().isLockedByUser);
    session->replaceAllMatches("pear");
    session->replaceMatch("pear");
    EXPECT_EQ(beeps, 5);
    EXPECT_EQ(shown(PaneSide::left), "apple\n");
    EXPECT_FALSE(session->left().isDirty);
}

// The replace row comes with "Find and Replace…" and goes with the bar.
TEST_P(ComparisonSessionReplaceTest, TheReplaceRowGoesWithTheBar) {
    open("a\n", "b\n");
    session->search().showSearch();
    EXPECT_FALSE(session->search().isReplaceVisible());
    session->search().showReplace();
    EXPECT_TRUE(session->search().isReplaceVisible());
    EXPECT_TRUE(session->search().isSearchVisible());
    session->search().showSearch();  // Find again keeps it
    EXPECT_TRUE(session->search().isReplaceVisible());
    session->search().hideSearch();
    EXPECT_FALSE(session->search().isReplaceVisible());
    session->search().showSearch();
    EXPECT_FALSE(session->search().isReplaceVisible());
}

}  // namespace
}  // namespace brindleaf
