#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/comparison/comparison_session.h"
#include "app/comparison_window/comparison_window.h"
#include "app/comparison_window/file_compare_view.h"
#include "app/comparison_window/ignore_rules_sheet.h"
#include "app/comparison_window/status_bar_view.h"
#include "app/comparison_window/structure_compare_view.h"
#include "app/editor/editor_pane.h"
#include "app/editor/editor_test_support.h"
#include "app/requests/comparison_request.h"
#include "app/shell/app_test.h"
#include "app/shell/menu_bar.h"
#include "app/shell/menu_test_support.h"
#include "app/shell/reserved_shortcuts.h"
#include "app/shell/window_manager.h"
#include "app/ui/find_bar.h"
#include "app/ui/go_to_line_sheet.h"
#include "core/base/test_support.h"
#include "core/text/safe_file_writer.h"

namespace brindleaf {
namespace {

// The comparison window from the keyboard alone: menus, panes and bars.
class ComparisonKeyboardTest : public testing::AppTest {
protected:
    ComparisonKeyboardTest() { ComparisonWindow::registerScene(manager); }

    std::unique_ptr<ComparisonWindow> openShown(const std::string& left, const std::string& right) {
        auto window = std::make_unique<ComparisonWindow>(
            ComparisonRequest{.left = folder.write("a.txt", left), .right = folder.write("b.txt", right)});
        window->resize(1100, 700);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        EXPECT_TRUE(testing::processEventsUntil([&] { return window->session().isDiffCurrent(); }));
        MenuBar::attach(window.get());
        QCoreApplication::processEvents();
        return window;
    }

    PaneTextView* view(ComparisonWindow& window, PaneSide side) { return window.editor().pane(side).textView(); }

    QMenu* openMenu(ComparisonWindow& window) {
        for (QMenu* menu : window.findChildren<QMenu*>()) {
            if (menu->isVisible()) return menu;
        }
        return nullptr;
    }

    // Escape closes the menu, and again leaves the menu bar.
    void closeMenus(ComparisonWindow& window) {
        for (int i = 0; i < 5 && openMenu(window); ++i) QTest::keyClick(openMenu(window), Qt::Key_Escape);
        QMenuBar* bar = window.findChild<MenuBar*>()->bar();
        if (bar->activeAction()) QTest::keyClick(bar, Qt::Key_Escape);
        // The offscreen platform does not give the activation back by itself.
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    WindowManager manager;
};

// The letters of one menu's shown entries, submenus' entries in their own menus.
void expectMnemonicsOfTheirOwn(QMenu& menu) {
    std::map<QChar, QString> seen;
    std::vector<QAction*> without;
    for (QAction* action : menu.actions()) {
        if (!action->isVisible() || action->isSeparator() || action->text().isEmpty()) continue;
        // The window list names the test's windows.
        if (action->objectName().isEmpty() && !action->menu()) continue;
        const QChar letter = testing::mnemonicOf(action->text());
        if (letter.isNull()) {
            without.push_back(action);
            continue;
        }
        auto [at, inserted] = seen.emplace(letter, action->text());
        EXPECT_TRUE(inserted) << menu.objectName().toStdString() << ": " << action->text().toStdString() << " and "
                              << at->second.toStdString();
        if (action->menu() && action->menu()->objectName() != "openRecent") expectMnemonicsOfTheirOwn(*action->menu());
    }
    // The Compare menu has more entries than letters: an entry goes without only when it has keys
    // or every letter of its title is taken.
    for (QAction* action : without) {
        bool lettersLeft = false;
        for (QChar c : action->text())
            lettersLeft = lettersLeft || (c.isLetterOrNumber() && !seen.contains(c.toLower()));
        EXPECT_TRUE(!action->shortcut().isEmpty() || !lettersLeft)
            << menu.objectName().toStdString() << ": " << action->text().toStdString();
    }
}

TEST_F(ComparisonKeyboardTest, EveryMenuHasMnemonicsOfItsOwn) {
    auto window = openShown("one\ntwo\n", "one\nTWO\n");
    MenuBar* bar = window->findChild<MenuBar*>();
    ASSERT_NE(bar, nullptr);
    bar->refresh();
    QString letters;
    for (QAction* top : bar->bar()->actions()) {
        letters += testing::mnemonicOf(top->text());
        expectMnemonicsOfTheirOwn(*top->menu());
    }
    EXPECT_EQ(letters, "fevcwh");
}

// Alt with a menu's letter opens the menu; Alt with any letter types nothing into the pane.
TEST_F(ComparisonKeyboardTest, AltWithALetterInAPaneOpensItsMenuAndTypesNothing) {
    auto window = openShown("one\ntwo\n", "one\nTWO\n");
    PaneTextView* left = view(*window, PaneSide::left);
    left->setFocus();
    const struct {
        Qt::Key key;
        const char* menu;
    } cases[] = {{Qt::Key_E, "edit"}, {Qt::Key_F, "file"},    {Qt::Key_E, "edit"},
                 {Qt::Key_V, "view"}, {Qt::Key_C, "compare"}, {Qt::Key_W, "window"},
                 {Qt::Key_H, "help"}, {Qt::Key_Q, nullptr},   {Qt::Key_Z, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString() + (c.menu ? c.menu : ""));
        left->setFocus();
        QTest::keyClick(left, c.key, Qt::AltModifier);
        QMenu* shown = openMenu(*window);
        if (c.menu) {
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->objectName().toStdString(), c.menu);
        } else {
            EXPECT_EQ(shown, nullptr);
        }
        closeMenus(*window);
        EXPECT_EQ(testing::plainText(*left), "one\ntwo\n");
        EXPECT_FALSE(window->session().left().isDirty);
    }
}

TEST_F(ComparisonKeyboardTest, F10OpensTheFirstMenu) {
    auto window = openShown("one\n", "two\n");
    view(*window, PaneSide::right)->setFocus();
    QTest::keyClick(view(*window, PaneSide::right), Qt::Key_F10);
    QMenu* shown = openMenu(*window);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->objectName().toStdString(), "file");
    closeMenus(*window);
}

// Every key the window answers, the menu bar's and its own, reaches it on the common desktops,
// and no two of its commands share one.
TEST_F(ComparisonKeyboardTest, TheWindowsKeysAreItsOwnAndEachOnce) {
    auto window = openShown("one\n", "two\n");
    std::map<QString, QString> seen;
    for (QAction* action : window->findChildren<QAction*>()) {
        for (const QKeySequence& keys : action->shortcuts()) {
            EXPECT_FALSE(ReservedShortcuts::isReserved(keys)) << action->objectName().toStdString();
            // The second keys of one command (Ctrl+Shift+Backtab beside Ctrl+Shift+Tab) are its own.
            auto [at, inserted] = seen.emplace(keys.toString(), action->objectName());
            EXPECT_TRUE(inserted || at->second == action->objectName())
                << keys.toString().toStdString() << " of " << action->objectName().toStdString() << " and "
                << at->second.toStdString();
        }
    }
    for (const char* keys : {"F10", "Ctrl+Tab", "Ctrl+Shift+Tab", "Alt+PgDown", "Alt+PgUp", "Alt+Down", "Ctrl+S"})
        EXPECT_TRUE(seen.contains(keys)) << keys;
}

// Ctrl+Tab leaves a text along the focus chain, by the other pane's header buttons to its text;
// Ctrl+Shift+Tab comes back; Alt+PgDn and Alt+PgUp go straight to the other pane.
TEST_F(ComparisonKeyboardTest, TheKeyboardMovesBetweenThePanes) {
    auto window = openShown("one\ntwo\n", "one\nTWO\n");
    PaneTextView* left = view(*window, PaneSide::left);
    PaneTextView* right = view(*window, PaneSide::right);
    left->setFocus();
    auto steps = [&](Qt::KeyboardModifiers modifiers, PaneTextView* to) {
        for (int step = 1; step <= 12; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            if (QApplication::focusWidget() == to) return step;
        }
        return 0;
    };
    EXPECT_GT(steps(Qt::ControlModifier, right), 0);
    EXPECT_EQ(window->session().focusedSide(), PaneSide::right);
    EXPECT_GT(steps(Qt::ControlModifier | Qt::ShiftModifier, left), 0);
    EXPECT_EQ(testing::plainText(*left), "one\ntwo\n");

    QTest::keyClick(left, Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), right);
    QTest::keyClick(right, Qt::Key_PageUp, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), left);
    QTest::keyClick(left, Qt::Key_PageUp, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), right);
}

// Holds a save at the moment its new file is in place, until released.
std::atomic<bool> gSaveHeld{false};
std::atomic<bool> gSaveWaiting{false};
void holdSave(const std::filesystem::path&) {
    gSaveWaiting = true;
    while (gSaveHeld) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gSaveWaiting = false;
}

// Save and then Close Window at once: the window closes once the text is on disk, without asking.
TEST_F(ComparisonKeyboardTest, SaveAndCloseAtOnceClosesWithoutAskingOnceSaved) {
    auto window = openShown("one\n", "two\n");
    PaneTextView* left = view(*window, PaneSide::left);
    left->setFocus();
    QTest::keyClicks(left, "x");
    ASSERT_TRUE(window->session().left().isDirty);
    // The menu's items follow the edit from the event loop.
    QCoreApplication::processEvents();
    gSaveHeld = true;
    SafeFileWriter::forTesting::setAfterPlacingHook(holdSave);
    QTest::keyClick(left, Qt::Key_S, Qt::ControlModifier);
    const bool held = testing::processEventsUntil([] { return gSaveWaiting.load(); });
    QTest::keyClick(left, Qt::Key_W, Qt::ControlModifier);
    testing::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    const bool openDuringSave = window->isVisible();
    gSaveHeld = false;
    ASSERT_TRUE(held);
    EXPECT_TRUE(openDuringSave);
    EXPECT_TRUE(testing::processEventsUntil([&] { return !window->isVisible(); }));
    SafeFileWriter::forTesting::setAfterPlacingHook(nullptr);
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(testing::readFile(folder / "a.txt"), "xone\n");
}

// Escape in the find bar or in a sheet gives the focus back to the pane it came from.
TEST_F(ComparisonKeyboardTest, EscapeGivesTheFocusBackToThePane) {
    auto window = openShown("apple\npear\n", "apple\nplum\n");
    PaneTextView* right = view(*window, PaneSide::right);
    right->setFocus();
    QCoreApplication::processEvents();
    window->session().search().showSearch();
    QWidget* bar = window->content().findBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isAncestorOf(QApplication::focusWidget()));
    ASSERT_TRUE(testing::processEventsUntil([&] { return bar->isVisible(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(testing::processEventsUntil([&] { return window->content().findBar() == nullptr; }));
    EXPECT_EQ(QApplication::focusWidget(), right);

    window->session().setGoToLineVisible(true);
    QWidget* sheet = window->content().goToLineSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(testing::processEventsUntil([&] { return QApplication::focusWidget() == right; }));
}

// The header's borderless buttons show where the keyboard is.
TEST_F(ComparisonKeyboardTest, AHeaderButtonShowsItsFocus) {
    auto window = openShown("one\n", "two\n");
    auto* open = window->findChildren<QToolButton*>("comparisonOpenFileButton").value(0);
    ASSERT_NE(open, nullptr);
    view(*window, PaneSide::left)->setFocus();
    const QImage unfocused = open->grab().toImage();
    open->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(open->hasFocus());
    EXPECT_NE(open->grab().toImage(), unfocused);
}

// Return right after typing goes to the first hit after the caret; F3 and Shift+F3 step on.
TEST_F(ComparisonKeyboardTest, TheFindBarFindsFromTheCaret) {
    auto window = openShown("x\napple\nx\nx\napple\nx\nx\napple\n", "y\n");
    PaneTextView* left = view(*window, PaneSide::left);
    left->setFocus();
    testing::placeCaretAtLine(*left, 5);
    QCoreApplication::processEvents();
    window->session().search().showSearch();
    ASSERT_TRUE(testing::processEventsUntil([&] { return window->content().findBar()->isVisible(); }));
    QWidget* field = QApplication::focusWidget();
    QTest::keyClicks(field, "apple");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(
        testing::processEventsUntil([&] { return window->session().search().currentSearchIndex().has_value(); }));
    EXPECT_EQ(window->session().search().searchStatus(), "3 of 3");
    QTest::keyClick(field, Qt::Key_F3);
    EXPECT_EQ(window->session().search().searchStatus(), "1 of 3");
    QTest::keyClick(field, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(window->session().search().searchStatus(), "3 of 3");
    QTest::keyClick(field, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(window->session().search().searchStatus(), "2 of 3");
}

// Find and Replace from the keyboard: the replace row under the query, Return replacing hit by hit
// in the focused pane, Replace All as one step to undo, Escape back to the pane.
TEST_F(ComparisonKeyboardTest, FindAndReplaceWorksFromTheKeyboard) {
    auto window = openShown("apple pie\nplum\napple tart\napple jam\n", "apple\n");
    ComparisonSession& session = window->session();
    PaneTextView* left = view(*window, PaneSide::left);
    left->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(left, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(testing::processEventsUntil([&] { return window->content().findBar() != nullptr; }));
    auto* bar = qobject_cast<FindBar*>(window->content().findBar());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(testing::processEventsUntil([&] { return bar->replaceField()->isVisible(); }));
    EXPECT_EQ(QApplication::focusWidget(), bar->field());
    EXPECT_EQ(testing::plainText(*left), "apple pie\nplum\napple tart\napple jam\n");  // nothing typed into the pane

    QTest::keyClicks(bar->field(), "apple");
    QTest::keyClick(bar->field(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), bar->replaceField());
    QTest::keyClicks(bar->replaceField(), "pear");
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.search().searchMatches().size() == 4; }));

    // The first Return shows the hit it will take; each further one replaces and moves on.
    QTest::keyClick(bar->replaceField(), Qt::Key_Return);
    EXPECT_EQ(testing::plainText(*left), "apple pie\nplum\napple tart\napple jam\n");
    QTest::keyClick(bar->replaceField(), Qt::Key_Return);
    EXPECT_EQ(testing::plainText(*left), "pear pie\nplum\napple tart\napple jam\n");
    ASSERT_TRUE(testing::processEventsUntil([&] { return !session.search().isSearching(); }));
    EXPECT_EQ(testing::selectedText(*left), "apple");
    EXPECT_EQ(testing::caretLine(*left), 2);
    EXPECT_TRUE(session.left().isDirty);

    // Replace All through its button, reached with Tab.
    QTest::keyClick(bar->replaceField(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget()->objectName(), "replaceAllButton");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(testing::plainText(*left), "pear pie\nplum\npear tart\npear jam\n");
    EXPECT_EQ(testing::plainText(*view(*window, PaneSide::right)), "apple\n");
    window->editor().undoManager().undo();
    EXPECT_EQ(testing::plainText(*left), "pear pie\nplum\napple tart\napple jam\n");

    // A locked pane takes no replacement: both buttons are off until it is unlocked.
    auto* replaceButton = bar->findChild<QPushButton*>("replaceButton");
    auto* replaceAllButton = bar->findChild<QPushButton*>("replaceAllButton");
    ASSERT_TRUE(replaceButton && replaceAllButton);
    ASSERT_TRUE(testing::processEventsUntil([&] { return replaceAllButton->isEnabled(); }));
    session.toggleLock(PaneSide::left);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !replaceAllButton->isEnabled(); }));
    EXPECT_FALSE(replaceButton->isEnabled());
    session.toggleLock(PaneSide::left);
    ASSERT_TRUE(testing::processEventsUntil([&] { return replaceAllButton->isEnabled(); }));
    EXPECT_TRUE(replaceButton->isEnabled());
    replaceAllButton->setFocus();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(testing::processEventsUntil([&] { return window->content().findBar() == nullptr; }));
    EXPECT_EQ(QApplication::focusWidget(), left);
}

// A replace button that turns off under the focus (no hits left) hands it to the replacement's
// field, so the next keys stay in the bar and don't flip an option.
TEST_F(ComparisonKeyboardTest, ReplaceAllThatLeavesNoHitsKeepsTheFocusInTheReplaceField) {
    auto window = openShown("apple pie\napple tart\n", "plum\n");
    ComparisonSession& session = window->session();
    PaneTextView* left = view(*window, PaneSide::left);
    left->setFocus();
    QTest::keyClick(left, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(testing::processEventsUntil([&] { return window->content().findBar() != nullptr; }));
    auto* bar = qobject_cast<FindBar*>(window->content().findBar());
    ASSERT_NE(bar, nullptr);
    QTest::keyClicks(bar->field(), "apple");
    QTest::keyClick(bar->field(), Qt::Key_Tab);
    QTest::keyClicks(bar->replaceField(), "pear");
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.search().searchMatches().size() == 2; }));
    auto* replaceAll = bar->findChild<QPushButton*>("replaceAllButton");
    ASSERT_TRUE(testing::processEventsUntil([&] { return replaceAll->isEnabled(); }));
    replaceAll->setFocus();
    QTest::keyClick(replaceAll, Qt::Key_Space);
    ASSERT_EQ(testing::plainText(*left), "pear pie\npear tart\n");
    ASSERT_TRUE(testing::processEventsUntil([&] { return !replaceAll->isEnabled(); }));
    EXPECT_EQ(QApplication::focusWidget(), bar->replaceField());
    // Space goes into the field, not to the Match Case box after the buttons.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(session.search().searchOptions().caseSensitive);
}

// The ignore-rules sheet from the keyboard: it opens from a pane, Tab reaches every control, Return
// in the new pattern adds it, Return elsewhere applies, Escape leaves the rules as they were; either
// way the focus goes back to the pane.
TEST_F(ComparisonKeyboardTest, TheIgnoreRulesSheetWorksFromTheKeyboard) {
    auto window = openShown("Build 12\nsame\n", "Build 13\nsame\n");
    ComparisonSession& session = window->session();
    PaneTextView* right = view(*window, PaneSide::right);
    right->setFocus();
    QCoreApplication::processEvents();
    auto openSheet = [&]() -> IgnoreRulesSheet* {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
        if (!testing::processEventsUntil([&] {
                IgnoreRulesSheet* sheet = window->content().ignoreRulesSheet();
                return sheet && sheet->isVisible() && sheet->isAncestorOf(QApplication::focusWidget());
            }))
            return nullptr;
        return window->content().ignoreRulesSheet();
    };

    IgnoreRulesSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(testing::plainText(*right), "Build 13\nsame\n");  // the keys typed nothing into the pane
    EXPECT_EQ(QApplication::focusWidget(), sheet->newPatternField());
    QTest::keyClicks(sheet->newPatternField(), "Build \\d+");
    QTest::keyClick(sheet->newPatternField(), Qt::Key_Return);
    ASSERT_EQ(sheet->rules().size(), 1u);
    EXPECT_TRUE(sheet->isVisible());
    QTest::keyClicks(sheet->newPatternField(), "x");  // so that Add takes the focus too

    // Tab goes round every control, and only to controls.
    const std::set<QString> controls{"comparisonPatternField",    "comparisonRemoveRuleButton",
                                     "comparisonNewPatternField", "comparisonAddPatternButton",
                                     "comparisonCommonRulesMenu", "comparisonIgnoreRulesCancelButton",
                                     "comparisonApplyButton"};
    std::set<QString> reached;
    for (int i = 0; i < 14; ++i) {
        reached.insert(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(reached, controls);

    // Return in a rule's own field applies.
    sheet->newPatternField()->clear();
    auto* rule = sheet->findChild<QLineEdit*>("comparisonPatternField");
    ASSERT_NE(rule, nullptr);
    rule->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rule, Qt::Key_Return);
    ASSERT_TRUE(testing::processEventsUntil([&] { return window->content().ignoreRulesSheet() == nullptr; }));
    EXPECT_EQ(session.options().ignoredPatterns, std::vector<std::string>{"Build \\d+"});
    // The window's focus (the offscreen platform leaves the window itself inactive after a sheet).
    EXPECT_TRUE(testing::processEventsUntil([&] { return window->focusWidget() == right; }));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->newPatternField()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(sheet->newPatternField(), "same");
    QTest::keyClick(sheet->newPatternField(), Qt::Key_Return);
    ASSERT_EQ(sheet->rules().size(), 2u);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(testing::processEventsUntil([&] { return window->content().ignoreRulesSheet() == nullptr; }));
    EXPECT_EQ(session.options().ignoredPatterns, std::vector<std::string>{"Build \\d+"});
    EXPECT_TRUE(testing::processEventsUntil([&] { return window->focusWidget() == right; }));
}

// A found hit and a go-to-line target far away show in the middle of the pane, not on its edge.
TEST_F(ComparisonKeyboardTest, AFoundHitAndALineTargetShowInTheMiddle) {
    std::string text;
    for (int line = 1; line <= 400; ++line) text += (line == 300 ? "needle " : "hay ") + std::to_string(line) + "\n";
    auto window = openShown(text, "other\n");
    PaneTextView* left = view(*window, PaneSide::left);
    left->setFocus();
    auto caretIsInTheMiddle = [&] {
        const double y = left->cursorRect().center().y();
        const double height = left->viewport()->height();
        return y > 0.35 * height && y < 0.65 * height;
    };
    window->session().search().search(u"needle");
    ASSERT_TRUE(testing::processEventsUntil([&] { return !window->session().search().searchMatches().empty(); }));
    window->session().search().findNext();
    QCoreApplication::processEvents();
    EXPECT_EQ(testing::caretLine(*left), 299);
    EXPECT_TRUE(caretIsInTheMiddle()) << left->cursorRect().center().y() << " of " << left->viewport()->height();

    window->session().search().hideSearch();
    window->editor().goToLine(99, PaneSide::left);
    QCoreApplication::processEvents();
    EXPECT_EQ(testing::caretLine(*left), 99);
    EXPECT_TRUE(caretIsInTheMiddle()) << left->cursorRect().center().y() << " of " << left->viewport()->height();
}

// In the structure view Alt+Down and Alt+Up step through its differences, opening the branch a
// difference is in and scrolling to it; the text stays as it was, and the copy keys do nothing.
TEST_F(ComparisonKeyboardTest, TheStructureViewsStepKeysMarkItsRowsAndLeaveTheText) {
    std::string left = "{\n";
    std::string right = "{\n";
    for (int key = 10; key < 70; ++key) {
        left += "\"k" + std::to_string(key) + "\": 1,\n";
        right += "\"k" + std::to_string(key) + "\": 1,\n";
    }
    left += "\"z\": {\"x\": 1, \"y\": 1}\n}\n";
    right += "\"z\": {\"x\": 1, \"y\": 2}\n}\n";
    auto window = std::make_unique<ComparisonWindow>(
        ComparisonRequest{.left = folder.write("a.json", left), .right = folder.write("b.json", right)});
    window->resize(1100, 700);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ComparisonSession& session = window->session();
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.isDiffCurrent(); }));
    MenuBar::attach(window.get());
    session.selectDifference(0, /*reveal=*/false);
    session.structure().setViewMode(ViewMode::structure);
    StructureCompareView* structure = window->content().structureView();
    ASSERT_NE(structure, nullptr);
    ASSERT_TRUE(
        testing::processEventsUntil([&] { return structure->display() == StructureCompareView::Display::table; }));
    structure->collapseAll();
    QListView* list = structure->list();
    list->setFocus();
    QCoreApplication::processEvents();
    StatusBarView* bar = window->content().statusBar();
    auto* position = bar->findChild<QLabel*>("positionLabel");
    ASSERT_NE(position, nullptr);
    EXPECT_TRUE(position->isHidden());
    EXPECT_TRUE(bar->findChild<QWidget*>("comparisonDiffStatChips")->isHidden()) << "the text's line counts";

    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
    const std::vector<StructureView::Difference>& differences = session.structure().steps().differences;
    ASSERT_EQ(differences.size(), 1u);
    EXPECT_EQ(differences[0].path, "$.z.y");
    EXPECT_EQ(session.structure().selection(), differences[0].id);
    const std::vector<StructureCompareView::Row>& rows = structure->rows();
    const auto marked =
        std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.node->id == differences[0].id; });
    ASSERT_NE(marked, rows.end()) << "its closed branch opened";
    const QModelIndex index = list->model()->index(static_cast<int>(marked - rows.begin()), 0);
    EXPECT_TRUE(list->selectionModel()->isSelected(index));
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(index))) << "scrolled into view";

    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Left}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        QTest::keyClick(list, key, Qt::AltModifier);
        EXPECT_EQ(session.structure().selection(), differences[0].id) << "nothing before or after the only one";
    }
    QCoreApplication::processEvents();  // the status bar redraws once the turn ends
    EXPECT_FALSE(position->isHidden());
    EXPECT_EQ(position->text(), "Current: 1 of 1");
    EXPECT_EQ(session.currentDifference(), 0);
    EXPECT_EQ(window->editor().currentDifference(), 0);
    EXPECT_EQ(window->editor().text(PaneSide::left), QString::fromStdString(left).toStdU16String());
    EXPECT_EQ(window->editor().text(PaneSide::right), QString::fromStdString(right).toStdU16String());
    EXPECT_FALSE(session.left().isDirty);
    EXPECT_FALSE(session.right().isDirty);

    // A row clicked is the one the steps go from.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_EQ(session.structure().selection(), rows.front().node->id);
    QCoreApplication::processEvents();
    EXPECT_TRUE(position->isHidden()) << "an unchanged row is no difference";
    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(session.structure().selection(), differences[0].id);
}

}  // namespace
}  // namespace brindleaf
