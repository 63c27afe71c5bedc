/*
 * Drives a real settings window against the shared store and checks both directions: a change made
 * in a control must appear under its key with the right JSON type, and a value written to the
 * store must appear in the control without being written back. The fixture builds a fresh window
 * per test from a fixed font list, and tests find controls by object name. Tests that depend on
 * shortcuts first wait for the window to be active. The last two tests use no fixture: one scans
 * include lines, the other opens the window through a manager.
 */
#include "app/settings/settings_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>

#include "app/settings/editor_settings_tab.h"
#include "app/settings/help_topic.h"
#include "app/settings/help_window.h"
#include "app/shell/app_appearance.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_test.h"
#include "app/shell/menu_bar.h"
#include "app/shell/symbol_images.h"
#include "app/shell/updater.h"
#include "app/shell/window_manager.h"
#include "app/ui/editor_metrics.h"
#include "core/diff/diff_options.h"

namespace brindleaf {
namespace {

using nlohmann::json;

// A fixed list keeps the font rows independent of the machine. "DejaVu Sans" is there to be left
// out: the font picker must not offer it.
const QStringList kFamilies = {"DejaVu Sans", "DejaVu Sans Mono", "Noto Sans Mono", "Courier New"};

class SettingsWindowTest : public testing::AppTest {
protected:
    // Built in the body, so the base fixture is already set up when the tabs first read the store.
    SettingsWindowTest() { window = std::make_unique<SettingsWindow>(kFamilies); }
    ~SettingsWindowTest() override {
        // The window goes before the appearance is applied again, and both happen while the base
        // fixture still exists.
        window.reset();
        AppAppearances::applySaved();
    }

    // GoogleTest's ASSERT macros need a function returning void, so a missing control is recorded
    // as a failure and null is still returned to the caller.
    template <typename T>
    T* control(const char* name) {
        T* found = window->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Chooses a picker's row as the user does.
    void choose(const char* name, const QString& row) {
        QComboBox* picker = control<QComboBox>(name);
        const int index = picker->findText(row);
        // A failed ASSERT leaves only this helper; the test that called it runs on.
        ASSERT_GE(index, 0) << row.toStdString();
        // Setting the index from code does not emit activated, the signal that the pickers write
        // on, so it is emitted by hand afterwards.
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    }
    AppDefaults& store() { return AppDefaults::shared(); }

    std::unique_ptr<SettingsWindow> window;
};

TEST_F(SettingsWindowTest, AnEmptyStoreShowsEveryDefaultAndWritesNothing) {
    window->show();
    // Each tab becomes current once, so its showEvent runs a refresh; the check for a store file
    // at the end covers these refreshes too.
    for (int tab = 0; tab < window->tabs()->count(); ++tab) window->tabs()->setCurrentIndex(tab);
    QStringList labels;
    for (int tab = 0; tab < window->tabs()->count(); ++tab) labels << window->tabs()->tabText(tab);
    EXPECT_EQ(labels, QStringList({"Editor", "Comparison", "Folders", "Windows"}));
    EXPECT_EQ(window->tabs()->width(), 500);

    const std::pair<const char*, QString> pickers[] = {
        {"settingsFontPicker", "System Monospaced"},
        {"settingsTabWidth", "4 spaces"},
        {"settingsContextLines", "3"},
        {"settingsWhitespace", "Compare Whitespace"},
        {"settingsCompareMethod", "Contents (byte by byte)"},
        {"settingsDateTolerance", "Exact"},
    };
    for (const auto& [name, text] : pickers) EXPECT_EQ(control<QComboBox>(name)->currentText(), text) << name;
    EXPECT_EQ(control<QSpinBox>("settingsFontSize")->text(), "12 pt");
    const std::pair<const char*, bool> toggles[] = {
        {"settingsSyntaxHighlighting", true}, {"settingsWrapLines", false},        {"settingsSyncScrolling", true},
        {"settingsIgnoreCase", false},        {"settingsIgnoreBlankLines", false}, {"settingsIgnoreComments", false},
        {"settingsReloadFiles", true},        {"settingsFollowLinks", false},
    };
    for (const auto& [name, on] : toggles) EXPECT_EQ(control<QCheckBox>(name)->isChecked(), on) << name;
    EXPECT_EQ(control<QLineEdit>("settingsExclusions")->text(), ".DS_Store, .git, .svn, .hg, .Trash");
    // The default method compares contents, not dates, so the tolerance starts disabled although
    // it already shows "Exact".
    EXPECT_FALSE(control<QComboBox>("settingsDateTolerance")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("settingsAppearance_system")->isChecked());
    EXPECT_FALSE(control<QPushButton>("settingsAppearance_dark")->isChecked());
    EXPECT_TRUE(control<QComboBox>("settingsContextLines")->toolTip().startsWith("How many unchanged lines"));

    // Options with no effect here are not offered.
    for (QCheckBox* box : window->findChildren<QCheckBox*>()) {
        EXPECT_NE(box->text(), "Skip packages (apps and bundles)");
        EXPECT_NE(box->text(), "Open new windows as tabs");
    }
    // The store's file must still be absent after all the reading above, which shows that no
    // refresh wrote a default.
    EXPECT_FALSE(std::filesystem::exists(store().file())) << "showing wrote the store";
}

TEST_F(SettingsWindowTest, EveryTabShowsASymbolOfTheSharedTable) {
    // In tab order, since the loop below uses the tab's index to pick the symbol.
    const std::string_view symbols[] = {"textformat", "rectangle.split.2x1", "folder", "macwindow.on.rectangle"};
    // Asserted, not just expected: with more tabs than symbols the loop would read past the array.
    ASSERT_EQ(window->tabs()->count(), static_cast<int>(std::size(symbols)));
    for (int tab = 0; tab < window->tabs()->count(); ++tab) {
        SCOPED_TRACE(window->tabs()->tabText(tab).toStdString());
        EXPECT_TRUE(SymbolImages::isKnown(symbols[tab]));
        const QIcon icon = window->tabs()->tabIcon(tab);
        EXPECT_EQ(icon.name().toStdString(), symbols[tab]);
        // A name alone does not prove that there is a picture, so a 16 by 16 pixmap must come out
        // as well.
        EXPECT_FALSE(icon.pixmap(QSize(16, 16)).isNull());
    }
}

TEST_F(SettingsWindowTest, EachControlWritesItsKeyWithItsType) {
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string_view key;
        // Holds the expected type as well as the value: 13.0 is a real number, 8 an integer.
        json stored;
    };
    // The rows share one window and run in order, each starting from what the earlier ones left.
    // The named font comes before "System Monospaced", so going back to the system font is a real
    // change, and "size" steps up from the default 12 to 13.
    const Case cases[] = {
        {"font", [&] { choose("settingsFontPicker", "Noto Sans Mono"); }, "EditorFontName", "Noto Sans Mono"},
        {"system font", [&] { choose("settingsFontPicker", "System Monospaced"); }, "EditorFontName", "System"},
        {"size", [&] { control<QSpinBox>("settingsFontSize")->stepUp(); }, "EditorFontSize", 13.0},
        {"tab width", [&] { choose("settingsTabWidth", "8 spaces"); }, "EditorTabWidth", 8},
        {"syntax", [&] { control<QCheckBox>("settingsSyntaxHighlighting")->click(); }, "SyntaxHighlighting", false},
        {"wrap", [&] { control<QCheckBox>("settingsWrapLines")->click(); }, "WrapLines", true},
        {"sync", [&] { control<QCheckBox>("settingsSyncScrolling")->click(); }, "SyncHorizontalScrolling", false},
        {"context none", [&] { choose("settingsContextLines", "None"); }, "FoldContextLines", 0},
        {"context 20", [&] { choose("settingsContextLines", "20"); }, "FoldContextLines", 20},
        {"reload", [&] { control<QCheckBox>("settingsReloadFiles")->click(); }, "ReloadChangedFiles", false},
        {"method", [&] { choose("settingsCompareMethod", "Size Only"); }, "FolderCompareMethod", "size"},
        {"tolerance", [&] { choose("settingsDateTolerance", "1 hour (daylight saving time)"); }, "FolderDateTolerance",
         3600.0},
        {"links", [&] { control<QCheckBox>("settingsFollowLinks")->click(); }, "FolderFollowsSymbolicLinks", true},
        {"dark", [&] { control<QPushButton>("settingsAppearance_dark")->click(); }, "AppAppearance", "dark"},
        {"light", [&] { control<QPushButton>("settingsAppearance_light")->click(); }, "AppAppearance", "light"},
        {"match system", [&] { control<QPushButton>("settingsAppearance_system")->click(); }, "AppAppearance",
         "system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        const std::optional<json> stored = store().value(c.key);
        // Stops before the optional is dereferenced when the control wrote nothing.
        ASSERT_TRUE(stored);
        EXPECT_EQ(*stored, c.stored);
        // nlohmann::json finds 8 and 8.0 equal, so the comparison above would accept an integer
        // stored as a real number; the types are compared separately.
        EXPECT_EQ(stored->type(), c.stored.type()) << stored->dump();
    }
    // Whitespace goes into the options, as the comparison session reads them.
    choose("settingsWhitespace", "Ignore Indentation");
    // The expected text comes from DiffOptions itself, so the test does not depend on how the
    // whitespace mode is spelled in JSON.
    EXPECT_EQ(store().value("DiffOptions")->at("whitespace"),
              DiffOptions{.whitespace = WhitespaceComparison::ignoreLeading}.toJson().at("whitespace"));
}

TEST_F(SettingsWindowTest, AFractionalSizeShowsWholeAndStaysStored) {
    store().setDouble(EditorMetrics::kFontSizeKey, 12.7);
    // The fraction is cut off, not rounded: 12.7 shows as 12, where rounding would give 13.
    EXPECT_EQ(control<QSpinBox>("settingsFontSize")->text(), "12 pt");
    // Writing the size made the form refresh and set the spin box to 12; the store must still hold
    // 12.7.
    EXPECT_EQ(store().value(EditorMetrics::kFontSizeKey), json(12.7));
    QSpinBox* size = control<QSpinBox>("settingsFontSize");
    // The same range, 9 to 28, to which the editors' reading clamps a stored size in the next
    // test.
    EXPECT_EQ(size->minimum(), 9);
    EXPECT_EQ(size->maximum(), 28);
}

// The preview takes the size through the editors' own reading, so a stored 0, −3 or 1e6 can
// neither break it nor make huge glyphs.
TEST_F(SettingsWindowTest, ThePreviewClampsTheStoredSize) {
    QWidget* preview = control<QWidget>("settingsFontPreview");
    EXPECT_EQ(preview->accessibleName(), "Font preview");
    // Pairs of stored and expected size: 0 and -3 rise to 9, 1e6 falls to 28, while 12.7 and 20
    // lie in range and pass unchanged, fraction included.
    const std::pair<double, double> cases[] = {{0, 9}, {-3, 9}, {1e6, 28}, {12.7, 12.7}, {20, 20}};
    for (const auto& [stored, shown] : cases) {
        SCOPED_TRACE(stored);
        store().setDouble(EditorMetrics::kFontSizeKey, stored);
        // Read straight after the write with no events processed between, so the preview must have
        // taken the new font during the store's change signal.
        const QSize hint = preview->sizeHint();
        // A ceiling that does not come from the clamped font, so huge glyphs fail even if the
        // editors' reading and the preview went wrong together.
        EXPECT_LT(hint.height(), 80);
        EXPECT_DOUBLE_EQ(EditorMetrics::fromSettings(store()).font.pointSizeF(), shown);
        // The preview's height is its font's line plus its padding.
        QFont font = EditorMetrics::fromSettings(store()).font;
        EXPECT_EQ(hint.height(), QFontMetrics(font).height() + 12);
    }
}

// At the largest size the line is wider than the tab: it wraps within the row, nothing cut off.
TEST_F(SettingsWindowTest, ThePreviewWrapsALineWiderThanTheTab) {
    window->show();
    QWidget* preview = control<QWidget>("settingsFontPreview");
    // Measured at the default size, before the store changes: one line of text plus the preview's
    // 12 pixels of padding.
    const int oneLine = QFontMetrics(EditorMetrics::fromSettings(store()).font).height() + 12;
    EXPECT_EQ(preview->height(), oneLine);
    store().setDouble(EditorMetrics::kFontSizeKey, 28);
    // The new height arrives through the layout, which works on posted events; without this the
    // old height would be read.
    QCoreApplication::processEvents();
    const QFont font = EditorMetrics::fromSettings(store()).font;
    // A precondition of the wrap: the hint is wider than the widget really is. If the line fitted,
    // the height check below would say nothing about wrapping.
    ASSERT_GT(preview->sizeHint().width(), preview->width());
    // Two lines with the padding counted once; more lines are allowed, since the font decides
    // where the text breaks.
    EXPECT_GE(preview->height(), 2 * QFontMetrics(font).height() + 12);
    EXPECT_LE(preview->geometry().right(), window->tabs()->currentWidget()->width());
}

TEST_F(SettingsWindowTest, FontRowsAreTheInstalledCandidatesInOrder) {
    // With no families only "System" remains. The fixture's list loses "DejaVu Sans", and in the
    // last case "liberation mono" matches whatever its case and is offered in the candidate's
    // spelling, while "Menlo" is not offered.
    const std::pair<QStringList, std::vector<std::string>> cases[] = {
        {{}, {"System"}},
        {kFamilies, {"System", "DejaVu Sans Mono", "Noto Sans Mono", "Courier New"}},
        {{"liberation mono", "Menlo"}, {"System", "Liberation Mono"}},
    };
    for (const auto& [families, offered] : cases) EXPECT_EQ(EditorSettingsTab::offeredFonts(families), offered);
    QComboBox* font = control<QComboBox>("settingsFontPicker");
    QStringList rows;
    for (int row = 0; row < font->count(); ++row) rows << font->itemText(row);
    // The picker shows "System Monospaced" for the candidate named "System"; the other rows show
    // the family name itself.
    EXPECT_EQ(rows, QStringList({"System Monospaced", "DejaVu Sans Mono", "Noto Sans Mono", "Courier New"}));
    // A font no longer installed selects no row and names itself; nothing is written.
    store().setString(EditorMetrics::kFontNameKey, "Gone Mono");
    // No row matches, so the selection is cleared to -1 and the placeholder carries the stored
    // name.
    EXPECT_EQ(font->currentIndex(), -1);
    EXPECT_EQ(font->placeholderText(), "Gone Mono");
    EXPECT_EQ(store().stringValue(EditorMetrics::kFontNameKey), "Gone Mono");
}

TEST_F(SettingsWindowTest, AnOptionChangeKeepsEveryOtherStoredField) {
    // Whitespace, blank lines and patterns all get values whose loss would show below. In the raw
    // string the JSON escape "\\d+" stands for the pattern \d+.
    store().setValue("DiffOptions", json::parse(R"({"whitespace":"ignoreAll","ignoreCase":false,
        "ignoreBlankLines":true,"ignoredPatterns":["\\d+"],"ignoreComments":false})"));
    EXPECT_EQ(control<QComboBox>("settingsWhitespace")->currentText(), "Ignore All Whitespace");
    EXPECT_TRUE(control<QCheckBox>("settingsIgnoreBlankLines")->isChecked());
    // One click must change this field alone, so the control has to start from the stored options
    // and not from fresh ones.
    control<QCheckBox>("settingsIgnoreCase")->click();
    const DiffOptions stored = DiffOptions::fromJson(*store().value("DiffOptions"));
    EXPECT_TRUE(stored.ignoreCase);
    EXPECT_TRUE(stored.ignoreBlankLines);
    EXPECT_EQ(stored.whitespace, WhitespaceComparison::ignoreAll);
    EXPECT_EQ(stored.ignoredPatterns, std::vector<std::string>{"\\d+"});
    // The stored JSON is checked as well as the parsed options, so a pattern that was rewritten on
    // its way back into the store would be noticed.
    EXPECT_EQ(store().value("DiffOptions")->at("ignoredPatterns"), json::parse(R"(["\\d+"])"));
}

TEST_F(SettingsWindowTest, GarbageOptionsShowTheDefaultsUntilOneChangeWritesValidOnes) {
    // Three kinds of bad value: a JSON text, an object whose whitespace mode is unknown, and a
    // number. The first is valid JSON, just not an object.
    for (const json& garbage : {json("not json"), json::parse(R"({"whitespace":"sideways"})"), json(42)}) {
        SCOPED_TRACE(garbage.dump());
        store().setValue("DiffOptions", garbage);
        EXPECT_EQ(control<QComboBox>("settingsWhitespace")->currentText(), "Compare Whitespace");
        EXPECT_FALSE(control<QCheckBox>("settingsIgnoreCase")->isChecked());
        // The refresh after setValue fell back to defaults for display only; the bad value itself
        // must stay until the user changes something.
        EXPECT_EQ(store().value("DiffOptions"), garbage) << "showing replaced it";
        // Each pass needs the box unchecked at this point. The bad value written at the top of the
        // pass resets it; if it kept the last pass's check, this click would turn the option off
        // and the comparison below would fail.
        control<QCheckBox>("settingsIgnoreComments")->click();
        const DiffOptions stored = DiffOptions::fromJson(*store().value("DiffOptions"));
        // Compares whole options, so every field but ignoreComments must be at its default.
        EXPECT_EQ(stored, DiffOptions{.ignoreComments = true});
    }
}

TEST_F(SettingsWindowTest, TheToleranceIsForTheDateMethodsOnlyAndKeepsItsValue) {
    QComboBox* tolerance = control<QComboBox>("settingsDateTolerance");
    // Stored reals find their rows by exact value: 60 is "1 minute" and 1 is "1 second". The
    // second value stays in place for the loop below.
    store().setDouble("FolderDateTolerance", 60);
    EXPECT_EQ(tolerance->currentText(), "1 minute");
    store().setDouble("FolderDateTolerance", 1);
    EXPECT_EQ(tolerance->currentText(), "1 second");
    // Only the two methods that compare modification dates enable the tolerance. The rows
    // alternate between the two states at first, so the picker has to switch both on and off.
    const std::pair<const char*, bool> methods[] = {{"Size and Modification Date", true},
                                                    {"Size Only", false},
                                                    {"Modification Date Only", true},
                                                    {"Name Only", false},
                                                    {"Contents (byte by byte)", false}};
    for (const auto& [method, enabled] : methods) {
        SCOPED_TRACE(method);
        choose("settingsCompareMethod", method);
        EXPECT_EQ(tolerance->isEnabled(), enabled);
        // A disabled tolerance keeps both its row and its stored value, so going back to a date
        // method finds the earlier choice.
        EXPECT_EQ(tolerance->currentText(), "1 second");
        EXPECT_EQ(store().value("FolderDateTolerance"), json(1.0));
    }
}

TEST_F(SettingsWindowTest, DarkRepaintsOpenWindowsAtOnce) {
    // A plain top-level widget without a parent stands for another open window, so the palette can
    // reach it only through the application.
    QWidget other;
    other.show();
    control<QPushButton>("settingsAppearance_dark")->click();
    EXPECT_EQ(store().stringValue(AppAppearances::kSettingKey), "dark");
    // What the application delegate does on every change of the store.
    AppAppearances::applySaved();
    // Lightness runs from 0 to 255; below 100 counts as dark and above 150 as light, which leaves
    // room for different styles.
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 100);
    // Delivers the events posted by the palette change before the widgets' own palettes are read.
    QCoreApplication::sendPostedEvents();
    EXPECT_LT(other.palette().color(QPalette::Window).lightness(), 100);
    EXPECT_LT(window->palette().color(QPalette::Window).lightness(), 100);
    // Back to light in the same test, so the repaint is shown to work in both directions and not
    // just from the initial state.
    control<QPushButton>("settingsAppearance_light")->click();
    AppAppearances::applySaved();
    QCoreApplication::sendPostedEvents();
    EXPECT_GT(other.palette().color(QPalette::Window).lightness(), 150);
}

TEST_F(SettingsWindowTest, AValueWrittenElsewhereShowsAtOnce) {
    // These writes go to the store directly, as from another window. The form's handler runs
    // inside the changed signal, so the checks below need no event processing.
    store().setBool("WrapLines", true);
    store().setValue("EditorTabWidth", 2);
    store().setString("FolderCompareMethod", "date");
    store().setString("DefaultFolderExclusions", "build, *.o");
    store().setString(AppAppearances::kSettingKey, "dark");
    EXPECT_TRUE(control<QCheckBox>("settingsWrapLines")->isChecked());
    EXPECT_EQ(control<QComboBox>("settingsTabWidth")->currentText(), "2 spaces");
    EXPECT_EQ(control<QComboBox>("settingsCompareMethod")->currentText(), "Modification Date Only");
    // The stored method "date" must enable the tolerance as well as select its row: a refresh
    // updates what depends on a value too.
    EXPECT_TRUE(control<QComboBox>("settingsDateTolerance")->isEnabled());
    EXPECT_EQ(control<QLineEdit>("settingsExclusions")->text(), "build, *.o");
    EXPECT_TRUE(control<QPushButton>("settingsAppearance_dark")->isChecked());
    // A value of no row names itself.
    store().setValue("FoldContextLines", 7);
    // No row holds 7, so showInteger finds no index and the number itself becomes the placeholder.
    EXPECT_EQ(control<QComboBox>("settingsContextLines")->currentIndex(), -1);
    EXPECT_EQ(control<QComboBox>("settingsContextLines")->placeholderText(), "7");
}

TEST_F(SettingsWindowTest, AnEmptiedExcludeFieldShowsItsPromptAndStoresEmpty) {
    window->show();
    // Tab 2 is "Folders"; the field has to be on the visible tab to take the focus and the keys.
    window->tabs()->setCurrentIndex(2);
    QLineEdit* field = control<QLineEdit>("settingsExclusions");
    field->setFocus();
    field->selectAll();
    // With everything selected, one Backspace empties the field as a user would, through the key
    // handling and not through setText.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(field->placeholderText(), ".git, build, *.o");
    // The key keeps an empty text and is not removed, so an emptied field can be told from one
    // that was never set.
    EXPECT_EQ(store().value("DefaultFolderExclusions"), json(""));
    QTest::keyClicks(field, "a, b");
    EXPECT_EQ(store().value("DefaultFolderExclusions"), json("a, b"));
    // Writing to the store refreshes the form while the user is typing. A cursor at 4, behind the
    // four characters of "a, b", shows that the refresh did not move it.
    EXPECT_EQ(field->cursorPosition(), 4);
}

TEST_F(SettingsWindowTest, CtrlTabAndCtrlPageKeysStepThroughTheTabsFromAnyControl) {
    window->show();
    // Shortcuts fire only in the active window, so the test waits until activation has really
    // happened.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    struct Step {
        QKeyCombination key;
        int tab;
    };
    // Starts from tab 0 of four. Stepping forward gives 1, 2, 3 and wraps to 0; stepping back from
    // 0 gives (0 - 1 + 4) % 4 = 3, then 2.
    const Step steps[] = {
        {Qt::CTRL | Qt::Key_Tab, 1},
        {Qt::CTRL | Qt::Key_PageDown, 2},
        {Qt::CTRL | Qt::Key_Tab, 3},
        {Qt::CTRL | Qt::Key_Tab, 0},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, 3},
        {Qt::CTRL | Qt::Key_PageUp, 2},
    };
    // A focused picker takes Page Up and typed characters for itself.
    QComboBox* tabWidth = control<QComboBox>("settingsTabWidth");
    // The picker sits on the first tab, so the first key goes to a control that has uses of its
    // own for keys.
    tabWidth->setFocus();
    for (const Step& step : steps) {
        // Asked anew for each step: changing tabs hides the focused control, and the focus moves
        // elsewhere.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, step.key.key(), step.key.keyboardModifiers());
        EXPECT_EQ(window->tabs()->currentIndex(), step.tab) << QKeySequence(step.key).toString().toStdString();
    }
    // The keys must have moved the tabs without also changing the picker's row, and the next line
    // shows that nothing was written for it.
    EXPECT_EQ(tabWidth->currentText(), "4 spaces");
    EXPECT_FALSE(store().value(EditorMetrics::kTabWidthKey));
}

TEST_F(SettingsWindowTest, ReturnInAControlPressesNoButton) {
    // Stored dark, so a press of the system or light segment by Return would change the value and
    // be noticed.
    store().setString(AppAppearances::kSettingKey, "dark");
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Tab 3 is "Windows", which holds the appearance segments; they are examined while their tab
    // is in view.
    window->tabs()->setCurrentIndex(3);
    for (const char* name : {"settingsAppearance_system", "settingsAppearance_light", "settingsAppearance_dark"})
        EXPECT_FALSE(control<QPushButton>(name)->isDefault()) << name;
    // Return is then sent from tab 2, "Folders", where no appearance segment is in view.
    window->tabs()->setCurrentIndex(2);
    QCheckBox* checks = control<QCheckBox>("settingsFollowLinks");
    const bool wasChecked = checks->isChecked();
    checks->setFocus();
    QTest::keyClick(checks, Qt::Key_Return);
    // The keypad's Enter arrives with KeypadModifier set, which keyPressEvent leaves out when it
    // looks for modifiers; both keys must be swallowed.
    QTest::keyClick(checks, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(store().stringValue(AppAppearances::kSettingKey, ""), "dark");
    // Return must not toggle the box either.
    EXPECT_EQ(checks->isChecked(), wasChecked);
    EXPECT_TRUE(alerts.shown.empty());  // nor "Check Now"
    // An accepted or rejected dialog would have closed, so staying visible shows that Return did
    // neither.
    EXPECT_TRUE(window->isVisible());
}

// Brindleaf never goes online and the package manager updates it: no switch offers checks or
// downloads, and the section, "Check Now" and the help say the same.
TEST_F(SettingsWindowTest, EveryUpdateTextSaysThePackageManagerUpdatesIt) {
    // findChildren searches the whole window, so buttons on tabs that are not in view are covered
    // too.
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        EXPECT_FALSE(button->text().contains("automatically", Qt::CaseInsensitive)) << button->text().toStdString();
        EXPECT_FALSE(button->text().contains("Download", Qt::CaseInsensitive)) << button->text().toStdString();
    }
    QStringList texts;
    for (QLabel* label : window->findChildren<QLabel*>()) texts.push_back(label->text());
    control<QPushButton>("settingsCheckNow")->click();
    // Exactly one alert must have been recorded; asserted because its first entry is read next.
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "Brindleaf is updated by your package manager.");
    texts.push_back(QString::fromStdString(alerts.shown[0].information));
    // The help's safety topic joins the labels and the alert, so a contradiction in any of these
    // texts is found by the same search.
    for (const HelpSection& section : HelpTopics::sections(HelpTopic::safety))
        texts.push_back(QString::fromStdString(section.body));
    // Joined with line breaks, so a phrase cannot be matched by the end of one text and the start
    // of the next.
    const QString all = texts.join('\n');
    EXPECT_TRUE(all.contains("Brindleaf never goes online. Updates come from your package manager"))
        << all.toStdString();
    EXPECT_TRUE(all.contains("collects no data and never goes online")) << all.toStdString();
    // Phrases that would promise network use or updates by the application itself, searched
    // without regard to case.
    for (const char* contradiction : {"connect to the internet", "check for updates, if", "updates automatically",
                                      "downloads updates", "Download and install"})
        EXPECT_FALSE(all.contains(contradiction, Qt::CaseInsensitive)) << contradiction;
}

// F1 opens the help, as in other Linux programs, beside Ctrl+?.
TEST_F(SettingsWindowTest, F1OpensTheHelp) {
    // The shortcut opens the help through the shared manager, which needs the scene registered
    // first.
    HelpWindow::registerScene(WindowManager::shared());
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Sent to the tab's page and not to the window, so the key has to work from inside the
    // content.
    QTest::keyClick(control<QTabWidget>("settingsTabs")->currentWidget(), Qt::Key_F1);
    QCoreApplication::processEvents();
    const std::vector<QWidget*> help = WindowManager::shared().windows(Scenes::help);
    ASSERT_EQ(help.size(), 1u);
    EXPECT_TRUE(qobject_cast<HelpWindow*>(help.front()));
    EXPECT_TRUE(help.front()->isVisible());
    // The test removes the window it caused to open, so the shared manager does not carry it into
    // later tests.
    delete help.front();
}

// The menu bar is the same in every window, the settings window included: its keys close it and
// reach the application's commands from there too.
TEST_F(SettingsWindowTest, TheSharedMenuBarCommandsWorkFromTheSettingsWindow) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The constructor creates the MenuBar with the window as its owner, so it can be found among
    // the window's children.
    auto* bar = window->findChild<MenuBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->action("quit"), nullptr);
    EXPECT_EQ(bar->action("quit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Its Window menu lists it, as every window's does.
    auto* windowMenu = bar->bar()->findChild<QMenu*>("window");
    ASSERT_NE(windowMenu, nullptr);
    // The menu is never opened on screen, so its signals are emitted by hand. The entries are
    // collected between aboutToShow and aboutToHide, while the menu counts as open.
    emit windowMenu->aboutToShow();
    QStringList listed;
    for (QAction* action : windowMenu->actions())
        if (action->isChecked()) listed.push_back(action->text());
    emit windowMenu->aboutToHide();
    // Only checked entries were collected, so the list must name this window alone.
    EXPECT_EQ(listed, QStringList{"Settings"});
    // Ctrl+W goes to the tab's page, and the shared bar's command must close the settings window.
    QTest::keyClick(control<QTabWidget>("settingsTabs")->currentWidget(), Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
}

// The settings window reads every kind's settings through their types below the kinds, so it
// builds on no window kind's folder.
TEST(SettingsSources, IncludeNoOtherWindowKind) {
#ifndef BRINDLEAF_SOURCE_DIR
    // The scan needs the source folder's path as a macro set by the build; without it the test is
    // skipped, not passed.
    GTEST_SKIP() << "no source folder known";
#else
    // The folder must follow "app/" directly and end in a slash, so
    // "app/settings/comparison_settings_tab.h" is allowed while a header under "app/comparison/"
    // is not.
    static const std::regex kOtherKind(
        R"(#include "app/(comparison|comparison_window|home|folder_[a-z_]*|merge|git_[a-z_]*|patch_[a-z_]*|media_[a-z_]*)/)");
    int read = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(BRINDLEAF_SOURCE_DIR) / "app/settings")) {
        const std::string name = entry.path().filename().string();
        // Tests may include what they like; the rule is for the window's own sources.
        if (name.ends_with("_test.cpp")) continue;
        std::ifstream file(entry.path());
        std::string line;
        for (int number = 1; std::getline(file, line); ++number) {
            EXPECT_FALSE(std::regex_search(line, kOtherKind)) << name << ":" << number << ": " << line;
        }
        ++read;
    }
    // Without this, a folder in which no file was read would pass, since the loop would have
    // nothing to check.
    EXPECT_GT(read, 0);
#endif
}

TEST(SettingsScene, RegistersAsTheSingleSettingsWindow) {
    // There is no fixture here, so the test asks for the application itself before the first
    // widget is made.
    testing::application();
    // A manager of its own keeps the registration and the window out of the shared one.
    WindowManager manager;
    SettingsWindow::registerScene(manager);
    QWidget* first = manager.open(Scenes::settings);
    ASSERT_NE(qobject_cast<SettingsWindow*>(first), nullptr);
    EXPECT_EQ(first->windowTitle(), "Settings");
    // The scene's kind is single, so a second open returns the existing window, and the manager
    // still counts one.
    EXPECT_EQ(manager.open(Scenes::settings), first);
    EXPECT_EQ(manager.windows(Scenes::settings).size(), 1u);
    // Deleted while the manager still exists, since the local manager is destroyed at the end of
    // the test.
    delete first;
}

}  // namespace
}  // namespace brindleaf
