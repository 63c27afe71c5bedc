/*
 * Checks the path from the stored text to the palette on screen, first the plain conversions and
 * then their effect on a running application. Tests that store a choice first point the shared
 * settings at a file in a temporary folder. The applied look and the remembered desktop scheme
 * last for the whole process, so tests that repaint first bring about a known look instead of
 * counting on a fresh start. Desktop changes are made by calling systemSettingChanged() directly,
 * which needs no session bus.
 */
#include "app/shell/app_appearance.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QProxyStyle>
#include <QStyle>
#include <QtDBus/QDBusVariant>

#include "app/shell/app_defaults.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

using AppAppearances::Look;

QApplication& application() {
    // QApplication keeps referring to argc and argv, so they are static and live as long as it
    // does.
    static int argc = 1;
    static char name[] = "app_shell_tests";
    static char* argv[] = {name, nullptr};
    // A process can hold only one application object, so an existing one is reused. A new one is
    // never deleted and lasts until the process ends.
    static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                                   ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                   : new QApplication(argc, argv);
    return *app;
}

TEST(AppAppearanceTest, SavedChoiceFallsBackToSystem) {
    testing::TemporaryFolder folder;
    AppDefaults::useFileForShared(folder / "settings.json");
    EXPECT_EQ(AppAppearances::saved(), AppAppearance::system);
    struct Case {
        nlohmann::json stored;
        AppAppearance expected;
    };
    // Besides the three exact texts, these are near misses: a capital, a leading space and two
    // values that aren't text. The number 2 is the position of dark in the enum and still gives
    // system.
    for (const Case& c :
         {Case{"dark", AppAppearance::dark}, Case{"light", AppAppearance::light}, Case{"system", AppAppearance::system},
          Case{"Dark", AppAppearance::system}, Case{" dark", AppAppearance::system}, Case{true, AppAppearance::system},
          Case{2, AppAppearance::system}}) {
        SCOPED_TRACE(c.stored.dump());
        AppDefaults::shared().setValue("AppAppearance", c.stored);
        EXPECT_EQ(AppAppearances::saved(), c.expected);
    }
}

TEST(AppAppearanceTest, RawValuesRoundTripInListOrder) {
    std::vector<std::string_view> raws;
    for (AppAppearance appearance : AppAppearances::allCases) {
        // Keeping these views is fine, because rawValue() returns string literals.
        raws.push_back(AppAppearances::rawValue(appearance));
        EXPECT_EQ(AppAppearances::fromRawValue(raws.back()), appearance);
    }
    // Pins the order as well as the texts, since the settings window lists the cases in the order
    // of allCases.
    EXPECT_EQ(raws, (std::vector<std::string_view>{"system", "light", "dark"}));
    EXPECT_EQ(AppAppearances::fromRawValue("LIGHT"), std::nullopt);
    EXPECT_EQ(AppAppearances::fromRawValue(""), std::nullopt);
}

TEST(AppAppearanceTest, SystemLookFollowsThePortalElseLight) {
    EXPECT_EQ(AppAppearances::look(AppAppearance::system, std::nullopt), Look::light);
    EXPECT_EQ(AppAppearances::look(AppAppearance::system, 0u), Look::light);
    EXPECT_EQ(AppAppearances::look(AppAppearance::system, 1u), Look::dark);
    EXPECT_EQ(AppAppearances::look(AppAppearance::system, 2u), Look::light);
    // An explicit choice wins over the desktop.
    EXPECT_EQ(AppAppearances::look(AppAppearance::light, 1u), Look::light);
    EXPECT_EQ(AppAppearances::look(AppAppearance::dark, 2u), Look::dark);
}

TEST(AppAppearanceTest, PalettesKeepTextReadable) {
    for (Look look : {Look::light, Look::dark}) {
        QPalette palette = AppAppearances::palette(look);
        int window = palette.color(QPalette::Window).lightness();
        int text = palette.color(QPalette::WindowText).lightness();
        // Lightness runs from 0 to 255. In the light palette the window is about 240 and the text
        // 30, in the dark one 44 and 233, so the distances are about 210 and 189.
        EXPECT_GT(std::abs(window - text), 128);
        EXPECT_EQ(window > 128, look == Look::light);
    }
}

TEST(AppAppearanceTest, ApplyingChangesTheLookOnlyWhenTheChoiceChanges) {
    application();
    testing::TemporaryFolder folder;
    AppDefaults::useFileForShared(folder / "settings.json");
    AppDefaults::shared().setString("AppAppearance", "dark");
    // The result is not checked, because an earlier test in the same process may have applied dark
    // already.
    AppAppearances::applySaved();
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    // Style names are compared in lower case, so the spelling Qt reports doesn't matter.
    EXPECT_EQ(style->baseStyle()->name().toLower(), "fusion");
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 128);
    // The choice is unchanged, so nothing is repainted and the result is false.
    EXPECT_FALSE(AppAppearances::applySaved());

    AppDefaults::shared().setString("AppAppearance", "light");
    EXPECT_TRUE(AppAppearances::applySaved());
    EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 128);
    EXPECT_FALSE(AppAppearances::applySaved());

    AppDefaults::shared().setString("AppAppearance", "dark");
    EXPECT_TRUE(AppAppearances::applySaved());
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 128);
}

TEST(AppAppearanceTest, TheSystemLookFollowsTheDesktopLive) {
    application();
    testing::TemporaryFolder folder;
    AppDefaults::useFileForShared(folder / "settings.json");
    AppDefaults::shared().setString("AppAppearance", "system");
    // Reads the palette the application really uses; 128 lies well between the two window colours.
    auto windowIsDark = [] { return QApplication::palette().color(QPalette::Window).lightness() < 128; };
    // Also fills the remembered scheme, so the next check gets 1 without asking a portal.
    AppAppearances::systemSettingChanged("org.freedesktop.appearance", "color-scheme", QVariant(1u));
    EXPECT_EQ(AppAppearances::systemColorScheme(), 1u);
    EXPECT_TRUE(windowIsDark());
    // Other settings of the desktop change nothing.
    AppAppearances::systemSettingChanged("org.freedesktop.appearance", "accent-color", QVariant(2u));
    // This call has the right key in another namespace, the one before the right namespace with
    // another key. The value 2 would turn the window light if either check were missing.
    AppAppearances::systemSettingChanged("org.gnome.desktop.interface", "color-scheme", QVariant(2u));
    EXPECT_TRUE(windowIsDark());
    // The portal wraps the value in a variant of its own.
    AppAppearances::systemSettingChanged("org.freedesktop.appearance", "color-scheme",
                                         QVariant::fromValue(QDBusVariant(QVariant(2u))));
    EXPECT_FALSE(windowIsDark());
    // An explicit choice is not overridden by the desktop.
    AppDefaults::shared().setString("AppAppearance", "dark");
    AppAppearances::applySaved();
    // 2 prefers light, so a window that stays dark shows that the stored choice decided.
    AppAppearances::systemSettingChanged("org.freedesktop.appearance", "color-scheme", QVariant(2u));
    EXPECT_TRUE(windowIsDark());
}

}  // namespace
}  // namespace brindleaf
