/*
 * Drives the toolbar of a real FolderWindow and checks what reaches the session, and the other way
 * round. Each test builds a window over two small folders, operates a button, a field or a menu
 * action found by object name or text, then reads the session's settings and comparison counts; or
 * it changes the session and reads the controls back. Menus are never opened on screen: a test
 * emits aboutToShow or calls the fill method, and does so again after a change before it looks an
 * action up. Comparisons finish through the event loop, so a result is there only once events have
 * been processed.
 */
#include "app/folder_window/folder_toolbar.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "app/folder_session/folder_comparison_session.h"
#include "app/folder_window/folder_window.h"
#include "app/requests/folder_request.h"
#include "app/shell/app_test.h"
#include "app/shell/menu_test_support.h"
#include "app/shell/symbol_images.h"

namespace brindleaf {
namespace {

// Searches all descendants, so a menu's actions and a toolbar's buttons are found alike. A missing
// name is recorded as a failure and null is still returned, because EXPECT_NE does not end the
// test.
template <class Widget>
Widget* child(QObject& parent, const QString& name) {
    Widget* found = parent.findChild<Widget*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// The action of a menu (or its submenus) with this text, ignoring "&&".
QAction* entry(QMenu* menu, const QString& text) {
    // Depth first in menu order, and the first match wins: an entry is tested before its own
    // submenu, and a submenu before the entries below it. A name that occurs twice therefore gives
    // the upper one.
    for (QAction* action : menu->actions()) {
        // Qt reads a single & as a mnemonic mark, so a literal one is stored doubled: "Web &&
        // Docs" in the action matches "Web & Docs" here.
        if (action->text().replace(QStringLiteral("&&"), QStringLiteral("&")) == text) return action;
        if (action->menu()) {
            if (QAction* inner = entry(action->menu(), text)) return inner;
        }
    }
    // No failure is recorded, unlike in child, so that tests can assert that an entry is absent.
    return nullptr;
}

class FolderToolbarTest : public testing::AppTest {
protected:
    FolderToolbarTest() {
        // The a.txt pair has equal sizes (3 bytes) and different contents; the x.log pair differs
        // in size as well, 3 bytes against 4.
        folder.write("L/a.txt", "one");
        folder.write("R/a.txt", "two");
        folder.write("L/x.log", "log");
        folder.write("R/x.log", "log2");
    }

    std::unique_ptr<FolderWindow> open(bool withFolders = true) {
        auto window = withFolders
                          ? std::make_unique<FolderWindow>(FolderRequest{.left = folder / "L", .right = folder / "R"})
                          : std::make_unique<FolderWindow>(std::nullopt);
        // With both folders the window starts comparing by itself. Waiting for that first
        // comparison lets the tests take counts and enabled states from an idle session.
        if (withFolders) compared(window->session());
        return window;
    }

    // The count is the session's running total, not an increment. The comparison awaited in open
    // is number 1, so a test that starts one more waits for 2.
    bool compared(FolderComparisonSession& session, std::int64_t count = 1) {
        return testing::processEventsUntil([&] { return session.finishedComparisonCount() >= count; });
    }
};

// The date tolerance applies to the two methods that look at dates, and ignoring line endings to
// the one that reads contents. Size and name use neither.
TEST_F(FolderToolbarTest, TheMethodEnablesTheToleranceAndLineEndings) {
    struct Case {
        FolderCompareMethod method;
        bool tolerance;
        bool lineEndings;
    };
    const Case cases[] = {
        {FolderCompareMethod::contents, false, true}, {FolderCompareMethod::sizeAndDate, true, false},
        {FolderCompareMethod::size, false, false},    {FolderCompareMethod::date, true, false},
        {FolderCompareMethod::name, false, false},
    };
    auto window = open();
    FolderToolbar& toolbar = window->toolbar();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(FolderCompareMethods::title(c.method)));
        window->session().setCompareMethod(c.method);
        // Stands in for opening the menu, which brings its actions up to date with the method just
        // set. The actions are looked up after it, in every pass.
        toolbar.optionsMenu()->aboutToShow();
        QMenu* menu = toolbar.optionsMenu();
        EXPECT_EQ(child<QAction>(*menu, "folderDateTolerance")->isEnabled(), c.tolerance);
        EXPECT_EQ(child<QAction>(*menu, "folderIgnoreLineEndings")->isEnabled(), c.lineEndings);
        // The object name is built from the method's raw value, as in "folderMethod.size".
        // fromUtf8 gets a pointer without a length here, so the raw value must be null-terminated.
        QAction* chosen =
            child<QAction>(*menu, "folderMethod." + QString::fromUtf8(FolderCompareMethods::rawValue(c.method).data()));
        EXPECT_TRUE(chosen->isChecked());
    }
    // Resource forks and packages have no meaning here.
    EXPECT_EQ(entry(toolbar.optionsMenu(), "Resource Forks"), nullptr);
    EXPECT_EQ(entry(toolbar.optionsMenu(), "Skip Packages"), nullptr);
    // An entry that does exist shows that the menu was filled, so the two absences above mean
    // something.
    EXPECT_NE(entry(toolbar.optionsMenu(), "Tags"), nullptr);
}

// Every section title of the options menu fits inside the menu, the long one about text files too.
TEST_F(FolderToolbarTest, OptionsMenuIsWideEnoughForItsSectionTitles) {
    auto window = open();
    QMenu* menu = window->toolbar().optionsMenu();
    menu->aboutToShow();
    // A menu that is not shown has no final size yet; this lays it out so that actionGeometry can
    // be measured.
    menu->adjustSize();
    int sections = 0;
    for (QAction* action : menu->actions()) {
        // A section is a separator with a text; plain separators have none and are skipped.
        if (!action->isSeparator() || action->text().isEmpty()) continue;
        ++sections;
        SCOPED_TRACE(action->text().toStdString());
        // The style insets a title by 5 pixels on each side.
        EXPECT_GE(menu->actionGeometry(action).width(), menu->fontMetrics().horizontalAdvance(action->text()) + 10);
    }
    // Without this count the test would also pass if the loop had found no section at all.
    EXPECT_EQ(sections, 4);
}

// 0, 2 and 3600 seconds have wording of the toolbar's own. 1 and 60 must come out as
// FolderDateTolerance words them, so they are compared with its title and not with a literal.
TEST_F(FolderToolbarTest, ToleranceTitles) {
    EXPECT_EQ(FolderToolbar::toleranceTitle(0), "Exact");
    EXPECT_EQ(FolderToolbar::toleranceTitle(1), FolderDateTolerance::title(1));
    EXPECT_EQ(FolderToolbar::toleranceTitle(2), "2 seconds (FAT and network volumes)");
    EXPECT_EQ(FolderToolbar::toleranceTitle(60), FolderDateTolerance::title(60));
    EXPECT_EQ(FolderToolbar::toleranceTitle(3600), "1 hour (daylight saving time)");
}

TEST_F(FolderToolbarTest, ChoosingTheMethodAlreadyChosenComparesNothing) {
    auto window = open();
    FolderToolbar& toolbar = window->toolbar();
    toolbar.optionsMenu()->aboutToShow();
    // compareCount rises when a comparison starts, so it can be checked right after a trigger,
    // without waiting for a result.
    const std::int64_t before = window->session().compareCount();
    child<QAction>(*toolbar.optionsMenu(), "folderMethod.contents")->trigger();
    EXPECT_EQ(window->session().compareCount(), before);
    // A different method does compare, exactly once, which shows that the count above stayed put
    // because contents was already chosen.
    child<QAction>(*toolbar.optionsMenu(), "folderMethod.size")->trigger();
    EXPECT_EQ(window->session().settings().compareMethod, FolderCompareMethod::size);
    EXPECT_EQ(window->session().compareCount(), before + 1);
}

TEST_F(FolderToolbarTest, StopAndCompareAgain) {
    auto empty = open(false);
    QToolButton* compare = child<QToolButton>(empty->toolbar(), "folderCompareAgain");
    EXPECT_EQ(compare->text(), QStringLiteral("Compare Again"));
    EXPECT_FALSE(compare->isEnabled());

    auto window = open();
    compare = child<QToolButton>(window->toolbar(), "folderCompareAgain");
    EXPECT_TRUE(compare->isEnabled());
    EXPECT_EQ(compare->toolTip(), QStringLiteral("Compare the folders again (Ctrl+R)"));
    // One button serves both actions. No events are processed between the two clicks, so the
    // comparison cannot finish in between; if it did, the second click would start another one
    // instead of stopping.
    compare->click();
    EXPECT_TRUE(window->session().isComparing());
    EXPECT_EQ(compare->text(), QStringLiteral("Stop"));
    EXPECT_EQ(compare->toolTip(), QStringLiteral("Stop comparing"));
    compare->click();
    EXPECT_FALSE(window->session().isComparing());
    EXPECT_EQ(compare->text(), QStringLiteral("Compare Again"));
}

TEST_F(FolderToolbarTest, NeitherShowButtonIsCheckedForTheOtherFilters) {
    auto window = open();
    QToolButton* all = child<QToolButton>(window->toolbar(), "folderShowAll");
    QToolButton* differences = child<QToolButton>(window->toolbar(), "folderShowDifferences");
    EXPECT_TRUE(all->isChecked());
    // These three filters have no button here, so both buttons must go off. A plain exclusive
    // button group could not do that, since Qt refuses to uncheck the group's checked button.
    for (FolderShowFilter filter :
         {FolderShowFilter::matches, FolderShowFilter::orphans, FolderShowFilter::noOrphans}) {
        window->session().setShowFilter(filter);
        EXPECT_FALSE(all->isChecked());
        EXPECT_FALSE(differences->isChecked());
    }
    differences->click();
    EXPECT_EQ(window->session().settings().showFilter, FolderShowFilter::differences);
    EXPECT_TRUE(differences->isChecked());
    EXPECT_FALSE(all->isChecked());
    child<QToolButton>(window->toolbar(), "folderLayoutSideBySide")->click();
    EXPECT_EQ(window->session().settings().layout, FolderLayout::sideBySide);
}

TEST_F(FolderToolbarTest, EveryExcludeEditIsStoredAndReturnCompares) {
    auto window = open();
    QLineEdit* exclude = child<QLineEdit>(window->toolbar(), "folderExclude");
    exclude->clear();
    // Taken after the field is cleared, so that the count covers just the typing and the Return
    // key.
    const std::int64_t before = window->session().compareCount();
    QTest::keyClicks(exclude, "*.log");
    EXPECT_EQ(window->session().settings().excludedPatternsText, "*.log");
    // Typing stores the text but must not compare, or each of the five keystrokes would start a
    // comparison.
    EXPECT_EQ(window->session().compareCount(), before);
    QTest::keyClick(exclude, Qt::Key_Return);
    EXPECT_EQ(window->session().compareCount(), before + 1);
}

TEST_F(FolderToolbarTest, TheFiltersMenuFollowsTheSavedSets) {
    auto window = open();
    FolderToolbar& toolbar = window->toolbar();
    toolbar.fillFiltersMenu();
    EXPECT_EQ(entry(toolbar.filtersMenu(), "Saved Filters"), nullptr);
    EXPECT_EQ(entry(toolbar.filtersMenu(), "Delete Saved Filter"), nullptr);
    EXPECT_NE(entry(toolbar.filtersMenu(), "Exclusion Rules…"), nullptr);

    // The prompt: "none" without exclusions, and the trimmed name.
    window->session().setExcludedPatternsText("");
    // The answer the test gives to the next name prompt. Its outer spaces must be gone from the
    // stored name, while the & inside stays.
    alerts.names = {"  Web & Docs  "};
    toolbar.saveFilter();
    // The set may arrive after saveFilter has returned, so events are processed until it is
    // listed.
    testing::processEventsUntil([&] { return !window->session().filterPresets().empty(); });
    // ASSERT and not EXPECT, because front() on an empty list is undefined.
    ASSERT_EQ(alerts.prompts.size(), 1u);
    EXPECT_EQ(alerts.prompts.front().message, "Save Filter Set");
    EXPECT_EQ(alerts.prompts.front().information, "Saves the exclusions (none) and the comparison mode.");
    EXPECT_EQ(alerts.prompts.front().placeholder, "Name, for example “Xcode project”");
    EXPECT_EQ(alerts.prompts.front().name, "");
    ASSERT_EQ(window->session().filterPresets().size(), 1u);
    EXPECT_EQ(window->session().filterPresets().front().name, "Web & Docs");

    toolbar.fillFiltersMenu();
    // The name also occurs under Delete Saved Filter. The entry that applies the set comes first
    // in the menu, so it is the one found.
    QAction* saved = entry(toolbar.filtersMenu(), "Web & Docs");
    ASSERT_NE(saved, nullptr);
    // A set is checked while the current settings equal it, which holds right after saving.
    EXPECT_TRUE(saved->isChecked());
    EXPECT_NE(entry(toolbar.filtersMenu(), "Delete Saved Filter"), nullptr);
    // The show filter is not part of a set; a covered option is.
    window->session().setShowFilter(FolderShowFilter::differences);
    toolbar.fillFiltersMenu();
    EXPECT_TRUE(entry(toolbar.filtersMenu(), "Web & Docs")->isChecked());
    // The size filter belongs to a set, so the settings no longer equal the saved one and its
    // check mark goes.
    window->session().setSizeFilter(FolderSizeFilter::over1MB);
    toolbar.fillFiltersMenu();
    EXPECT_FALSE(entry(toolbar.filtersMenu(), "Web & Docs")->isChecked());
    EXPECT_EQ(child<QToolButton>(toolbar, "folderFiltersMenu")->property("symbol").toString(),
              QStringLiteral("line.3.horizontal.decrease.circle.fill"));

    // Reset keeps the show filter and compares once.
    const std::int64_t before = window->session().compareCount();
    child<QAction>(*toolbar.filtersMenu(), "folderResetFilters")->trigger();
    // Reset changes both the size filter and the exclusions here, yet they must lead to one
    // comparison, not one for each setting.
    EXPECT_EQ(window->session().compareCount(), before + 1);
    EXPECT_EQ(window->session().settings().showFilter, FolderShowFilter::differences);
    EXPECT_EQ(window->session().settings().sizeFilter, FolderSizeFilter::any);
    EXPECT_EQ(window->session().settings().excludedPatternsText, FolderComparisonSession::defaultExcludedText());
    // The filled symbol marks active filters. It is gone although the show filter is still
    // differences, so the show filter does not count as one.
    EXPECT_EQ(child<QToolButton>(toolbar, "folderFiltersMenu")->property("symbol").toString(),
              QStringLiteral("line.3.horizontal.decrease.circle"));

    // Deleting at once.
    toolbar.fillFiltersMenu();
    QMenu* remove = entry(toolbar.filtersMenu(), "Delete Saved Filter")->menu();
    // Searched within the submenu: from the top of the menu, entry would find the action that
    // applies the set.
    entry(remove, "Web & Docs")->trigger();
    EXPECT_TRUE(window->session().filterPresets().empty());
}

// Without both folders there is nothing to compare: resetting the filters only resets them.
TEST_F(FolderToolbarTest, ResetAllFiltersComparesNothingWhileAFolderIsMissing) {
    FolderWindow window(FolderRequest{.left = folder / "L"});
    FolderComparisonSession& session = window.session();
    session.setSizeFilter(FolderSizeFilter::over1MB);
    window.toolbar().fillFiltersMenu();
    child<QAction>(*window.toolbar().filtersMenu(), "folderResetFilters")->trigger();
    // Gives a comparison started by mistake the chance to run and show up in the checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(session.settings().sizeFilter, FolderSizeFilter::any);
    EXPECT_FALSE(session.isComparing());
    EXPECT_EQ(session.finishedComparisonCount(), 0);
    EXPECT_FALSE(session.result());
    EXPECT_FALSE(session.errorMessage());
}

// A set saved in one window is in another window's menu the next time it opens.
TEST_F(FolderToolbarTest, ASetSavedInAnotherWindowIsListedWhenTheMenuOpens) {
    auto first = open();
    auto second = open();
    // Fills the second menu before the set exists, so the entry found later can only come from a
    // refill.
    second->toolbar().fillFiltersMenu();
    first->session().saveCurrentFilter("Shared");
    QCoreApplication::processEvents();
    // Emits the signal instead of calling fillFiltersMenu, which also checks that opening the menu
    // triggers the refill.
    second->toolbar().filtersMenu()->aboutToShow();
    EXPECT_NE(entry(second->toolbar().filtersMenu(), "Shared"), nullptr);
}

TEST_F(FolderToolbarTest, TheRulesEntryCountsActiveRulesOnly) {
    auto window = open();
    // Four rules, the last with an empty text. That one is not active, so the entry shows 3.
    FolderRuleSet rules;
    rules.rules = {FolderRule::make(FolderRule::Field::name, FolderRule::Comparison::endsWith, ".log"),
                   FolderRule::make(FolderRule::Field::name, FolderRule::Comparison::contains, "tmp"),
                   FolderRule::make(FolderRule::Field::name, FolderRule::Comparison::contains, "~"),
                   FolderRule::make(FolderRule::Field::name, FolderRule::Comparison::contains, "")};
    window->session().setExclusionRules(rules);
    window->toolbar().fillFiltersMenu();
    EXPECT_NE(entry(window->toolbar().filtersMenu(), "Exclusion Rules (3)…"), nullptr);
    entry(window->toolbar().filtersMenu(), "Exclusion Rules (3)…")->trigger();
    EXPECT_TRUE(window->session().isEditingRules());
}

// The button's help names a reason for followed links and for archives. With no folders, or during
// a comparison, sync is off too but the standard text stays.
TEST_F(FolderToolbarTest, TheSyncMenuFollowsWhetherTheSessionCanSync) {
    const QString standard =
        QStringLiteral("Copy files between the folders. You review every change before anything is written.");
    auto empty = open(false);
    QToolButton* sync = child<QToolButton>(empty->toolbar(), "folderSyncMenu");
    EXPECT_FALSE(sync->isEnabled());
    EXPECT_EQ(sync->property("help").toString(), standard);

    auto window = open();
    sync = child<QToolButton>(window->toolbar(), "folderSyncMenu");
    EXPECT_TRUE(sync->isEnabled());
    EXPECT_EQ(sync->property("help").toString(), standard);
    window->toolbar().syncMenu()->aboutToShow();
    EXPECT_NE(entry(window->toolbar().syncMenu(), "Update Both Sides — newer file wins"), nullptr);
    EXPECT_EQ(entry(window->toolbar().syncMenu(), "Forget Last Sync"), nullptr);

    // The button must go off as soon as the comparison starts, so nothing is awaited before the
    // check.
    window->session().compare();
    EXPECT_FALSE(sync->isEnabled());
    EXPECT_EQ(sync->property("help").toString(), standard);
    window->session().stop();

    window->session().setFollowsSymbolicLinks(true);
    EXPECT_FALSE(sync->isEnabled());
    EXPECT_EQ(sync->property("help").toString(),
              QStringLiteral("Sync and file operations are off while symbolic links are followed."));
    window->session().setFollowsSymbolicLinks(false);
    compared(window->session(), 3);

    const std::filesystem::path archive = folder.write("pack.zip", "zip");
    FolderWindow archived(FolderRequest{.left = folder / "L", .right = archive});
    // No comparison is awaited: the pair alone, with an archive on one side, decides the button's
    // state and help.
    QToolButton* archivedSync = child<QToolButton>(archived.toolbar(), "folderSyncMenu");
    EXPECT_FALSE(archivedSync->isEnabled());
    EXPECT_EQ(archivedSync->property("help").toString(), QStringLiteral("Archives are compared read-only."));
}

// Typed exclusions not yet compared with would let a sync act on what they now exclude.
TEST_F(FolderToolbarTest, SyncWaitsForTypedExclusionsToBeApplied) {
    auto window = open();
    ASSERT_TRUE(window->session().sync().canPrepare());
    QLineEdit* exclude = child<QLineEdit>(window->toolbar(), "folderExclude");
    // The leading comma separates the new pattern from the exclusions already in the field.
    QTest::keyClicks(exclude, ",*.log");
    EXPECT_FALSE(window->session().sync().canPrepare());
    QToolButton* sync = child<QToolButton>(window->toolbar(), "folderSyncMenu");
    EXPECT_FALSE(sync->isEnabled());
    EXPECT_EQ(sync->property("help").toString(),
              QStringLiteral("Press Return in Exclude to apply the new exclusions first."));
    QTest::keyClick(exclude, Qt::Key_Return);
    // The second comparison, started by Return, has to finish before sync is available again.
    ASSERT_TRUE(compared(window->session(), 2));
    EXPECT_TRUE(window->session().sync().canPrepare());
    EXPECT_TRUE(sync->isEnabled());
}

// The list is kept by hand and not read from the toolbar, so a symbol newly used there has to be
// added here to be checked.
TEST_F(FolderToolbarTest, EverySymbolOfTheToolbarIsInTheTable) {
    for (std::string_view symbol :
         {"folder.badge.plus", "list.bullet", "rectangle.split.2x1", "line.3.horizontal.decrease.circle",
          "line.3.horizontal.decrease.circle.fill", "slider.horizontal.3", "stop.circle", "arrow.clockwise",
          "arrow.triangle.2.circlepath"})
        EXPECT_TRUE(SymbolImages::isKnown(symbol)) << symbol;
}

}  // namespace
}  // namespace brindleaf
