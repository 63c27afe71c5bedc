#include <gtest/gtest.h>

#include <map>
#include <set>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "app/comparison/comparison_session.h"
#include "app/comparison_window/comparison_window.h"
#include "app/editor/diff_text_view.h"
#include "app/editor/editor_pane.h"
#include "app/shell/app_test.h"
#include "app/shell/menu_bar.h"
#include "app/shell/menu_test_support.h"
#include "app/shell/window_manager.h"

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

    DiffTextView* view(ComparisonWindow& window, PaneSide side) { return window.editor().pane(side).textView(); }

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
    DiffTextView* left = view(*window, PaneSide::left);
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
        EXPECT_EQ(left->toPlainText(), "one\ntwo\n");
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

}  // namespace
}  // namespace brindleaf
