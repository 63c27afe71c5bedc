/*
 * Drives the find bar inside a real comparison window and checks two sides at once: what the bar's
 * widgets show and what the session's search holds. The flow is to open two small files, wait for
 * their diff, have the search shown, and act on widgets found by object name. Showing or hiding
 * the search makes the content view create or delete the bar, so a bar pointer holds good only
 * until the next hide. Matches arrive later through the event loop and are awaited before they are
 * counted.
 */
#include "app/ui/find_bar.h"
#include "app/requests/comparison_request.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTest>

#include "app/comparison_window/comparison_window.h"
#include "app/comparison_window/file_compare_view.h"
#include "app/editor/compare_editor_controller.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_test.h"
#include "app/shell/recording_alerts.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

class FindBarTest : public testing::AppTest {
protected:
    // Returns with the bar already built, which is why callers take `findBar()` straight away
    // without running the event loop. The diff is awaited first, so that both texts are loaded
    // before a search can start.
    std::unique_ptr<ComparisonWindow> openWithFindBar() {
        auto window = std::make_unique<ComparisonWindow>(ComparisonRequest{
            .left = folder.write("a.txt", "Apple apple\n"), .right = folder.write("b.txt", "pineapple\n")});
        window->resize(1100, 700);
        window->show();
        // EXPECT and not ASSERT, because a fatal assertion needs a function returning void.
        EXPECT_TRUE(testing::processEventsUntil([&] { return window->session().isDiffCurrent(); }));
        window->session().search().showSearch();
        return window;
    }

    // Looks a check box up afresh in the bar it is given, so it also works after the bar has been
    // replaced. A missing box is reported under its object name.
    static QCheckBox* box(QWidget& bar, const char* name) {
        auto* found = bar.findChild<QCheckBox*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

TEST_F(FindBarTest, TheOptionsSitBetweenTheMatchButtonsAndDone) {
    auto window = openWithFindBar();
    QWidget* bar = window->content().findBar();
    ASSERT_NE(bar, nullptr);
    QWidget* next = bar->findChild<QWidget*>("nextMatchButton");
    QCheckBox* matchCase = box(*bar, "matchCaseCheckBox");
    QCheckBox* wholeWords = box(*bar, "wholeWordsCheckBox");
    QWidget* done = bar->findChild<QWidget*>("findDoneButton");
    ASSERT_TRUE(next && matchCase && wholeWords && done);
    EXPECT_EQ(matchCase->text(), "Match Case");
    EXPECT_EQ(wholeWords->text(), "Whole Words");
    EXPECT_EQ(matchCase->accessibleName(), "Match Case");
    // Left to right in the first row, with the flexible space only between Whole Words and Done.
    QLayout* row = bar->layout()->itemAt(0)->layout();
    ASSERT_NE(row, nullptr);
    // Positions are counted from the next-match button, so the test does not depend on what stands
    // before it. With that button at index n, the row must hold Match Case at n+1, Whole Words at
    // n+2, the spacer at n+3 and Done at n+4.
    const int nextAt = row->indexOf(next);
    EXPECT_EQ(row->indexOf(matchCase), nextAt + 1);
    EXPECT_EQ(row->indexOf(wholeWords), nextAt + 2);
    EXPECT_NE(row->itemAt(nextAt + 3)->spacerItem(), nullptr);
    EXPECT_EQ(row->indexOf(done), nextAt + 4);
}

// Left "Apple apple", right "pineapple": each case is the hits of "apple" under the options.
TEST_F(FindBarTest, TurningAnOptionSearchesAgainAtOnce) {
    auto window = openWithFindBar();
    ComparisonSession& session = window->session();
    QWidget* bar = window->content().findBar();
    ASSERT_NE(bar, nullptr);
    QTest::keyClicks(bar->findChild<QLineEdit*>("findField"), "apple");
    // With both options off the search covers both panes and ignores case: "Apple" and "apple" on
    // the left, and the tail of "pineapple" on the right, make three.
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.search().searchMatches().size() == 3; }));

    struct Case {
        const char* name;
        bool matchCase;
        bool wholeWords;
        std::size_t hits;
    };
    // The order matters: each case differs from the one before in exactly one box, starting from
    // both off, so each round is a single click and a single new search. Match Case drops "Apple"
    // (3 to 2), Whole Words then drops "pineapple" (2 to 1), releasing Match Case brings "Apple"
    // back (2), and releasing Whole Words restores all 3.
    for (const Case& c : {Case{"match case", true, false, 2}, Case{"both", true, true, 1},
                          Case{"whole words", false, true, 2}, Case{"neither", false, false, 3}}) {
        SCOPED_TRACE(c.name);
        QCheckBox* matchCase = box(*bar, "matchCaseCheckBox");
        QCheckBox* wholeWords = box(*bar, "wholeWordsCheckBox");
        // A click toggles, so a box that already has the wanted state must be left alone.
        if (matchCase->isChecked() != c.matchCase) matchCase->click();
        if (wholeWords->isChecked() != c.wholeWords) wholeWords->click();
        EXPECT_EQ(session.search().searchOptions(),
                  (TextSearch::Options{.caseSensitive = c.matchCase, .wholeWords = c.wholeWords}));
        // No pause as after typing: the search is already under way.
        EXPECT_TRUE(session.search().isSearching());
        // The hits are counted only once the search has ended, so that the count belongs to the
        // new options.
        ASSERT_TRUE(testing::processEventsUntil([&] { return !session.search().isSearching(); }));
        EXPECT_EQ(session.search().searchMatches().size(), c.hits);
        // The "both" case has one hit and so covers the singular, "1 match".
        EXPECT_EQ(bar->findChild<QLabel*>("findStatus")->text().toStdString(),
                  std::to_string(c.hits) + (c.hits == 1 ? " match" : " matches"));
    }
}

TEST_F(FindBarTest, TheBoxesFollowTheSessionsOptionsAndKeepThemWhenShownAgain) {
    auto window = openWithFindBar();
    ComparisonSession& session = window->session();
    // One option is set through the session and the other, further down, by a click. The bar shown
    // again must carry both, whichever way they were set.
    session.search().setSearchOptions({.caseSensitive = true, .wholeWords = false});
    QWidget* bar = window->content().findBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(box(*bar, "matchCaseCheckBox")->isChecked());
    EXPECT_FALSE(box(*bar, "wholeWordsCheckBox")->isChecked());

    box(*bar, "wholeWordsCheckBox")->click();
    session.search().hideSearch();
    session.search().showSearch();
    // Hiding deleted the first bar, so the pointer is fetched again. The new bar can know the
    // options only from the session.
    bar = window->content().findBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(box(*bar, "matchCaseCheckBox")->isChecked());
    EXPECT_TRUE(box(*bar, "wholeWordsCheckBox")->isChecked());
    EXPECT_EQ(session.search().searchOptions(), (TextSearch::Options{.caseSensitive = true, .wholeWords = true}));
}

// Showing the bar, and asking for it while it shows, puts the keyboard focus in its field.
TEST_F(FindBarTest, TheFieldTakesTheFocusEachTimeTheBarIsAskedFor) {
    // The helper is not used here, because the first step needs a window whose bar has not been
    // shown yet.
    auto window = std::make_unique<ComparisonWindow>(ComparisonRequest{.left = folder.write("a.txt", "Apple apple\n"),
                                                                       .right = folder.write("b.txt", "pineapple\n")});
    window->show();
    window->activateWindow();
    // Qt reports a focus widget only while one of the application's windows is active; without
    // this wait the focus checks below could fail by chance.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(testing::processEventsUntil([&] { return window->session().isDiffCurrent(); }));
    ComparisonSession& session = window->session();
    // Set through the session while no bar exists, so the first bar shown already has a query to
    // select.
    session.search().setSearchQuery(u"apple");
    // Focused with the last query selected, so that typing replaces it.
    auto fieldHasFocus = [&] {
        // The bar is looked up on each call, since the last step replaces it and a kept pointer
        // would dangle.
        QWidget* bar = window->content().findBar();
        auto* field = bar ? bar->findChild<QLineEdit*>("findField") : nullptr;
        return field && QApplication::focusWidget() == field && field->selectedText() == "apple";
    };
    // Three routes to the same result: a newly built bar, a bar that is already there, and a bar
    // rebuilt after hiding.
    for (const char* step : {"shown", "asked for again while shown", "shown again"}) {
        SCOPED_TRACE(step);
        // The focus is first moved away to the editor, and checked to be gone, so that a step
        // cannot pass on the focus left by the one before it.
        window->editor().focus(PaneSide::left);
        QCoreApplication::processEvents();
        ASSERT_FALSE(fieldHasFocus());
        // The text is compared through a string view, because `==` on two `const char*` compares
        // addresses.
        if (std::string_view(step) == "shown again") session.search().hideSearch();
        session.search().showSearch();
        EXPECT_TRUE(testing::processEventsUntil(fieldHasFocus, std::chrono::seconds(2)));
    }
}

// Left "Apple apple", right "pineapple": three hits of "apple".
TEST_F(FindBarTest, ReturnStepsForwardShiftReturnOnlyBackAndEscapeHidesTheBar) {
    auto window = openWithFindBar();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ComparisonSession& session = window->session();
    QWidget* bar = window->content().findBar();
    ASSERT_NE(bar, nullptr);
    auto* field = bar->findChild<QLineEdit*>("findField");
    auto* status = bar->findChild<QLabel*>("findStatus");
    QTest::keyClicks(field, "apple");
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.search().searchMatches().size() == 3; }));
    EXPECT_EQ(status->text(), "3 matches");
    EXPECT_TRUE(bar->findChild<QWidget*>("nextMatchButton")->isEnabled());
    // The label's colour while there are matches, kept to compare with its colour when there are
    // none.
    const QColor secondary = status->palette().color(QPalette::WindowText);

    struct Step {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        const char* status;
    };
    // The steps build on each other: nothing selected, then 1, 2, back to 1, round to 3, and round
    // again to 1. The third step shows that Shift+Return does not also step forward, which would
    // leave the status at "2 of 3".
    for (const Step& step :
         {Step{"Return selects the first", Qt::NoModifier, "1 of 3"}, Step{"Return the next", Qt::NoModifier, "2 of 3"},
          Step{"Shift+Return goes back once", Qt::ShiftModifier, "1 of 3"},
          Step{"and wraps to the last", Qt::ShiftModifier, "3 of 3"},
          Step{"Return wraps to the first", Qt::NoModifier, "1 of 3"}}) {
        SCOPED_TRACE(step.name);
        QTest::keyClick(field, Qt::Key_Return, step.modifiers);
        // Read directly after the key press, so a step has to update the status at once, without a
        // new search.
        EXPECT_EQ(status->text(), step.status);
    }

    // The added letters make a query that neither file contains.
    QTest::keyClicks(field, "zzz");
    ASSERT_TRUE(testing::processEventsUntil([&] { return status->text() == "No matches"; }));
    EXPECT_NE(status->palette().color(QPalette::WindowText), secondary);
    EXPECT_FALSE(bar->findChild<QWidget*>("previousMatchButton")->isEnabled());
    EXPECT_FALSE(bar->findChild<QWidget*>("nextMatchButton")->isEnabled());

    // The search's flag falls and the view's refresh then deletes the bar, so from here on `bar`,
    // `field` and `status` are not touched and only the view is asked.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(
        testing::processEventsUntil([&] { return !session.search().isSearchVisible(); }, std::chrono::seconds(2)));
    EXPECT_TRUE(
        testing::processEventsUntil([&] { return window->content().findBar() == nullptr; }, std::chrono::seconds(2)));
}

}  // namespace
}  // namespace brindleaf
