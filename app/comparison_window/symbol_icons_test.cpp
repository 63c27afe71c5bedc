/*
 * Checks that symbol icons agree with the shared symbol table, first by looking up each listed
 * name and then by walking the actions and buttons of a real comparison window.
 */
#include "app/ui/symbol_icons.h"
#include "app/requests/comparison_request.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QToolBar>
#include <QWidgetAction>

#include "app/comparison/comparison_session.h"
#include "app/comparison_window/comparison_window.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_test.h"
#include "app/shell/symbol_images.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

class SymbolIconsTest : public testing::AppTest {};

// Each icon must exist, carry the symbol as its name and render at 16 by 16; an unknown name must
// give a null icon.
TEST_F(SymbolIconsTest, NamesComeFromTheSharedTable) {
    for (std::string_view symbol : SymbolImages::allSymbols()) {
        SCOPED_TRACE(std::string(symbol));
        const QIcon icon = symbolIcon(symbol);
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.name().toStdString(), symbol);
        EXPECT_FALSE(icon.pixmap(QSize(16, 16)).isNull());
    }
    EXPECT_TRUE(symbolIcon("no.such.symbol").isNull());
}

TEST_F(SymbolIconsTest, EveryIconOfTheWindowIsOneOfTheTable) {
    // The two files differ in their second line, so the window has a real change to show.
    ComparisonWindow window(
        ComparisonRequest{.left = folder.write("a.txt", "1\nx\n"), .right = folder.write("b.txt", "1\ny\n")});
    window.resize(1100, 700);
    window.show();
    // The icons are inspected only once the diff is current; going on earlier could test a
    // half-filled window.
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.session().isDiffCurrent(); }));

    auto* toolbar = window.findChild<QToolBar*>("compare");
    ASSERT_NE(toolbar, nullptr);
    int toolbarItems = 0;
    for (QAction* action : toolbar->actions()) {
        // The view picker is words ("Text", "Structure"), not a symbol.
        if (action->isSeparator() || qobject_cast<QWidgetAction*>(action)) continue;
        SCOPED_TRACE(action->objectName().toStdString());
        ++toolbarItems;
        EXPECT_FALSE(action->icon().isNull());
    }
    // Without this, a toolbar holding only separators and widgets would pass with nothing checked.
    EXPECT_GT(toolbarItems, 0);

    // A null icon passes, since text-only actions and buttons are allowed; only a named icon from
    // elsewhere fails.
    auto fromTable = [](const QIcon& icon) {
        return icon.isNull() || SymbolImages::isKnown(icon.name().toStdString());
    };
    for (QAction* action : window.findChildren<QAction*>()) {
        SCOPED_TRACE(action->objectName().toStdString() + " " + action->text().toStdString());
        EXPECT_TRUE(fromTable(action->icon())) << action->icon().name().toStdString();
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        // Qt's own controls, such as the toolbar's overflow button, draw the style's arrows.
        if (button->objectName().startsWith(QLatin1String("qt_"))) continue;
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_TRUE(fromTable(button->icon())) << button->icon().name().toStdString();
    }
}

}  // namespace
}  // namespace brindleaf
