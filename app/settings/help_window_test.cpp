/*
 * Checks the handbook from its topic table and Markdown conversion up to the finished window, and
 * holds its text against the commands, menus and keys of the application. Tests that look up keys
 * first register the window kinds with a WindowManager, through the two helpers below. The help
 * window is driven through its sidebar and inspected by the object names its constructor and
 * showTopic() give the widgets, so renaming those breaks the lookups here.
 */
#include "app/settings/help_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QShortcut>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "app/comparison_window/comparison_window.h"
#include "app/folder_merge_window/folder_merge_window.h"
#include "app/folder_window/folder_window.h"
#include "app/git_windows/file_history_window.h"
#include "app/git_windows/git_changes_window.h"
#include "app/home/home_view.h"
#include "app/media_windows/byte_window.h"
#include "app/media_windows/image_window.h"
#include "app/media_windows/table_window.h"
#include "app/merge/merge_window.h"
#include "app/patch_window/patch_window.h"
#include "app/requests/comparison_request.h"
#include "app/requests/folder_request.h"
#include "app/requests/git_requests.h"
#include "app/requests/merge_request.h"
#include "app/requests/pair_requests.h"
#include "app/requests/patch_request.h"
#include "app/requests/requests_test_support.h"
#include "app/settings/help_markdown.h"
#include "app/settings/help_topic.h"
#include "app/settings/settings_window.h"
#include "app/shell/action_table.h"
#include "app/shell/app_test.h"
#include "app/shell/menu_bar.h"
#include "app/shell/reserved_shortcuts.h"
#include "app/shell/symbol_images.h"
#include "app/shell/window_manager.h"

namespace brindleaf {
namespace {

// The expected rows are written out a second time, in order, so a topic moved in the enum, in
// allCases or in the lookup table shows up as a mismatch.
TEST(HelpTopic, RawValuesAndTitles) {
    const std::tuple<HelpTopic, std::string_view, std::string_view> table[] = {
        {HelpTopic::gettingStarted, "gettingStarted", "Getting Started"},
        {HelpTopic::files, "files", "Comparing Files"},
        {HelpTopic::text, "text", "Comparing Pasted Text"},
        {HelpTopic::rules, "rules", "Rules, Moves and Formats"},
        {HelpTopic::media, "media", "Images and Tables"},
        {HelpTopic::folders, "folders", "Comparing Folders"},
        {HelpTopic::sync, "sync", "Syncing Folders"},
        {HelpTopic::merge, "merge", "Three-Way Merge"},
        {HelpTopic::git, "git", "Git and the Command Line"},
        {HelpTopic::sharing, "sharing", "Reports, Patches and Sessions"},
        {HelpTopic::shortcuts, "shortcuts", "Keyboard Shortcuts"},
        {HelpTopic::safety, "safety", "Safety and Privacy"},
    };
    // Stops the test on a different count, since the loop uses the same index for both arrays.
    ASSERT_EQ(std::size(table), HelpTopics::allCases.size());
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const auto& [topic, raw, title] = table[i];
        EXPECT_EQ(HelpTopics::allCases[i], topic);
        EXPECT_EQ(HelpTopics::rawValue(topic), raw);
        EXPECT_EQ(HelpTopics::title(topic), title);
        EXPECT_EQ(HelpTopics::fromRawValue(raw), topic);
    }
    EXPECT_EQ(HelpTopics::fromRawValue("files"), HelpTopic::files);
    // Matching is exact: another case or an empty string gives no topic rather than a default one.
    EXPECT_EQ(HelpTopics::fromRawValue("Files"), std::nullopt);
    EXPECT_EQ(HelpTopics::fromRawValue(""), std::nullopt);
}

// Marks inside backquotes stay literal, so "**c**" keeps its stars there, while '<' and '&' are
// escaped inside and outside code. A "**" that is never closed makes the rest bold.
TEST(HelpMarkdown, ConvertsTheInlineMarksAndEscapesTheRest) {
    const std::pair<std::string_view, std::string_view> table[] = {
        {"**Save** now", "<b>Save</b> now"},
        {"run `git apply` here", "run <code>git apply</code> here"},
        {"• one\n• two", "• one<br>• two"},
        {"line\nline\n\nnext", "line<br>line<br><br>next"},
        {"a < b", "a &lt; b"},
        {"this & that", "this &amp; that"},
        {"`a<b & **c**`", "<code>a&lt;b &amp; **c**</code>"},
        {"<b>not markup</b>", "&lt;b&gt;not markup&lt;/b&gt;"},
        {"**open", "<b>open</b>"},
    };
    for (const auto& [markdown, html] : table) EXPECT_EQ(HelpMarkdown::toHtml(markdown), html) << markdown;
}

class HelpWindowTest : public testing::AppTest {
protected:
    std::vector<QString> shownTexts(const HelpWindow& window) {
        std::vector<QString> texts;
        for (QLabel* label : window.findChildren<QLabel*>()) texts.push_back(label->text());
        return texts;
    }
};

// Another topic is shown between the two checks, so the second one proves that clearing the
// selection rebuilds Getting Started and does not just find it still in place.
TEST_F(HelpWindowTest, ANewViewShowsGettingStartedAlsoWithTheSelectionCleared) {
    HelpWindow window;
    EXPECT_EQ(window.topic(), HelpTopic::gettingStarted);
    ASSERT_EQ(window.sidebar()->count(), 12);
    EXPECT_EQ(window.sidebar()->currentRow(), 0);
    EXPECT_EQ(window.sidebar()->item(0)->text(), "Getting Started");
    auto check = [&] {
        EXPECT_EQ(window.findChild<QLabel*>("helpTitle")->text(), "Getting Started");
        // The counts also prove that showTopic() deletes the old widgets: Comparing Folders has
        // three sections of its own, which would be counted too if they stayed behind.
        EXPECT_EQ(window.findChildren<QWidget*>("helpSection").size(), 3);
        // The first section has no heading.
        EXPECT_EQ(window.findChildren<QLabel*>("helpHeading").size(), 2);
    };
    check();
    // Row 5, counted from 0, is the sixth entry of allCases.
    window.sidebar()->setCurrentRow(5);
    EXPECT_EQ(window.topic(), HelpTopic::folders);
    EXPECT_EQ(window.findChild<QLabel*>("helpTitle")->text(), "Comparing Folders");
    window.sidebar()->clearSelection();
    // topic() reports the empty selection, while the detail falls back to Getting Started through
    // shownTopic().
    EXPECT_EQ(window.topic(), std::nullopt);
    check();
    for (QLabel* body : window.findChildren<QLabel*>("helpBody")) {
        EXPECT_TRUE(body->wordWrap());
        EXPECT_TRUE(body->textInteractionFlags() & Qt::TextSelectableByMouse);
    }
}

// A symbol missing from the shared table leaves a blank where the topic's icon belongs.
TEST_F(HelpWindowTest, EveryTopicShowsASymbolOfTheSharedTable) {
    HelpWindow window;
    ASSERT_EQ(window.sidebar()->count(), static_cast<int>(HelpTopics::allCases.size()));
    for (std::size_t row = 0; row < HelpTopics::allCases.size(); ++row) {
        const std::string_view symbol = HelpTopics::symbol(HelpTopics::allCases[row]);
        SCOPED_TRACE(std::string(symbol));
        EXPECT_TRUE(SymbolImages::isKnown(symbol));
        const QIcon icon = window.sidebar()->item(static_cast<int>(row))->icon();
        // The name tells a real symbol from the blank that HelpWindow puts in its place. That
        // blank is made from a pixmap and has no name, yet its pixmap is not null, so the next
        // check alone would accept it.
        EXPECT_EQ(icon.name().toStdString(), symbol);
        EXPECT_FALSE(icon.pixmap(window.sidebar()->iconSize()).isNull());
    }
}

// The longest title in a wide desktop font was cut short ("Reports, Patches and Sessi…").
TEST_F(HelpWindowTest, TheSidebarShowsEveryTitleWhole) {
    HelpWindow window;
    window.resize(820, 600);
    // The widths below are final once the window is shown and the splitter has laid out its two
    // sides.
    window.show();
    QListWidget* sidebar = window.sidebar();
    EXPECT_GE(sidebar->width(), 210);
    for (int row = 0; row < sidebar->count(); ++row) {
        QListWidgetItem* item = sidebar->item(row);
        SCOPED_TRACE(item->text().toStdString());
        const int needed = sidebar->sizeHintForIndex(sidebar->model()->index(row, 0)).width();
        // The viewport leaves out the frame and any vertical scroll bar, so it is the room a row
        // really has. A row that asks for 200 with a spacing of 2 needs 204.
        EXPECT_LE(needed + 2 * sidebar->spacing(), sidebar->viewport()->width());
    }
}

// Registers every window kind's commands, as the application does, so that the table is whole.
void registerEveryKindWithCommands(WindowManager& manager) {
    ComparisonWindow::registerScene(manager);
    MergeWindow::registerScene(manager);
    GitChangesWindow::registerScene(manager);
    FileHistoryWindow::registerScene(manager);
    PatchWindow::registerScene(manager);
    FolderMergeWindow::registerScene(manager);
}

// Registers all thirteen window kinds, as the application does.
void registerEveryWindow(WindowManager& manager) {
    // One here, six from the helper and six below make the thirteen that the scene test counts. A
    // new window kind belongs in one of the two helpers, and that count changes with it.
    HomeWindow::registerScene(manager);
    registerEveryKindWithCommands(manager);
    FolderWindow::registerScene(manager);
    ByteWindow::registerScene(manager);
    ImageWindow::registerScene(manager);
    TableWindow::registerScene(manager);
    HelpWindow::registerScene(manager);
    SettingsWindow::registerScene(manager);
}

// Collects every command id and menu path from the real menus, then looks up each token of the
// written sections among them. A renamed menu item or a dropped command thus fails here until the
// help text follows.
TEST_F(HelpWindowTest, EveryKeyAndMenuPathTheHelpNamesExists) {
    WindowManager manager;
    registerEveryKindWithCommands(manager);
    const auto menus = ActionTable::menus(std::make_shared<MenuEnvironment>());
    std::set<std::string> paths;
    std::set<std::string> ids;
    const MenuContext context{};
    // A std::function, because the lambda calls itself by name for the children of an item.
    std::function<void(const std::string&, const std::vector<MenuItem>&)> walk =
        [&](const std::string& path, const std::vector<MenuItem>& items) {
            for (const MenuItem& item : items) {
                // An item "Save" in the menu "File" gives "File ▸ Save", the form a {menu:} token
                // uses. The arrow and the spaces around it have to match exactly. Titles are
                // computed from a default context, so the help must use the wording an item has in
                // that state.
                const std::string here = path + " ▸ " + (item.title ? item.title(context) : std::string());
                paths.insert(here);
                if (!item.id.empty()) ids.insert(item.id);
                walk(here, item.children);
            }
        };
    for (const Menu& menu : menus) walk(menu.title, menu.items);

    // Group 1 is the kind and group 2 all up to the closing brace: "{key:save}" gives "key" and
    // "save". A misspelt kind does not match, but resolved() leaves it in the text with its
    // braces, where the search for '{' below finds it.
    const std::regex token(R"(\{(key|alt|menu):([^}]*)\})");
    int keys = 0, menuPaths = 0;
    for (HelpTopic topic : HelpTopics::allCases) {
        for (const HelpSection& section : HelpTopics::writtenSections(topic)) {
            for (std::sregex_iterator it(section.body.begin(), section.body.end(), token), end; it != end; ++it) {
                const std::string kind = (*it)[1], name = (*it)[2];
                if (kind == "key") {
                    ++keys;
                    EXPECT_TRUE(ids.count(name)) << name;
                    // A command can exist without keys, and the help would then show a gap where
                    // they belong.
                    EXPECT_FALSE(ActionTable::shortcut(name).isEmpty()) << name << " has no keys";
                } else if (kind == "alt") {
                    EXPECT_FALSE(ActionTable::alternateShortcut(name).isEmpty()) << name << " has no second keys";
                } else {
                    ++menuPaths;
                    EXPECT_TRUE(paths.count(name)) << name;
                }
            }
            for (const HelpSection& shown : HelpTopics::sections(topic))
                EXPECT_EQ(shown.body.find('{'), std::string::npos) << shown.body;
        }
    }
    // Without these floors the test would also pass if the pattern matched nothing at all. They
    // are lower bounds, so adding text does not disturb them.
    EXPECT_GT(keys, 60);
    EXPECT_GT(menuPaths, 20);
    // Keys show in their native text.
    const std::vector<HelpSection> shortcuts = HelpTopics::sections(HelpTopic::shortcuts);
    // Both lines are expected in the last section of the topic, so a section added after it breaks
    // these checks.
    EXPECT_NE(shortcuts.back().body.find("**Ctrl+,** Settings"), std::string::npos) << shortcuts.back().body;
    EXPECT_NE(shortcuts.back().body.find("**Ctrl+?** or **F1** Help"), std::string::npos) << shortcuts.back().body;
}

// Every kind brings its scene: thirteen of them, each request read back by its own kind's decoder.
TEST_F(HelpWindowTest, EveryKindRegistersItsSceneAndTheDecoderOfItsRequest) {
    WindowManager manager;
    registerEveryWindow(manager);
    EXPECT_EQ(manager.scenes().size(), 13u);
    const Scenes::Scene* hex = manager.scene(Scenes::hex);
    ASSERT_NE(hex, nullptr);
    EXPECT_EQ(std::pair(hex->defaultWidth, hex->defaultHeight), std::pair(1120, 700));
    // One field set is enough to tell each request from an empty one, so a decoder that drops its
    // input fails the comparison below.
    const std::pair<std::string_view, SceneValue> requests[] = {
        {Scenes::comparison, ComparisonRequest{.left = "/a"}},
        {Scenes::folders, FolderRequest{.left = "/a"}},
        {Scenes::merge, MergeRequest{.left = "/a"}},
        {Scenes::images, ImageRequest{.left = "/a"}},
        {Scenes::tables, TableRequest{.left = "/a"}},
        {Scenes::hex, HexRequest{.left = "/a"}},
        {Scenes::git, GitRequest{.folder = "/a"}},
        {Scenes::patch, PatchRequest{.patch = "/a"}},
        {Scenes::history, FileHistoryRequest{.file = "/a"}},
    };
    for (const auto& [scene, value] : requests) {
        SCOPED_TRACE(std::string(scene));
        ASSERT_NE(manager.scene(scene), nullptr);
        EXPECT_EQ(manager.scene(scene)->kind, Scenes::Kind::valueGroup);
        // The request goes through JSON text and back, not just through a JSON object, so what is
        // compared has survived being written out and parsed.
        EXPECT_EQ(manager.decode(scene, nlohmann::ordered_json::parse(value.toJson().dump())), value);
    }
    // These four have no decoder. With the nine requests above they make up all thirteen kinds.
    for (std::string_view scene : {Scenes::home, Scenes::help, Scenes::settings, Scenes::folderMerge}) {
        SCOPED_TRACE(std::string(scene));
        ASSERT_NE(manager.scene(scene), nullptr);
        EXPECT_EQ(manager.scene(scene)->decode, nullptr);
    }
}

// Every key of every window reaches it under GNOME, KDE Plasma, Xfce and openbox with their default
// bindings, no two of a window's commands share one, and the commands the desktops once took away
// are among them, as the Keyboard Shortcuts topic shows them.
TEST_F(HelpWindowTest, EveryWindowsKeysReachItAndEachOnce) {
    WindowManager manager;
    registerEveryWindow(manager);
    std::map<std::string, std::set<std::string>> keysOf;  // window scene -> "id keys"
    // These ten kinds are opened without a request. Each turn starts with an empty map of seen
    // keys, so two windows may use the same keys, as home and comparison both do with F1 for help.
    for (std::string_view scene :
         {Scenes::home, Scenes::comparison, Scenes::folders, Scenes::merge, Scenes::hex, Scenes::images, Scenes::tables,
          Scenes::folderMerge, Scenes::help, Scenes::settings}) {
        SCOPED_TRACE(std::string(scene));
        QPointer<QWidget> window = manager.open(scene);
        ASSERT_TRUE(window);
        MenuBar::attach(window);
        MenuBar* bar = window->findChild<MenuBar*>();
        ASSERT_NE(bar, nullptr);
        // The loops below read which actions are visible and which keys they have, so the bar is
        // brought up to date first.
        bar->refresh();
        std::map<QString, QString> seen;
        auto check = [&](const QString& name, const QKeySequence& keys) {
            if (keys.isEmpty()) return;
            EXPECT_FALSE(ReservedShortcuts::isReserved(keys))
                << name.toStdString() << " " << keys.toString().toStdString();
            // emplace() keeps the first owner of the keys and returns it when they turn up again.
            // The same name twice is accepted, since one command may be found more than once. If
            // copyAllToRight and copyAllToLeft both had Alt+Shift+End, the second would find the
            // first one's name and fail.
            auto [at, inserted] = seen.emplace(keys.toString(), name);
            EXPECT_TRUE(inserted || at->second == name)
                << keys.toString().toStdString() << " of " << name.toStdString() << " and " << at->second.toStdString();
            // Stored as "help F1", the form of the entries in the table below. toString() without
            // a format gives the portable text.
            keysOf[std::string(scene)].insert(name.toStdString() + " " + keys.toString().toStdString());
        };
        for (QAction* action : window->findChildren<QAction*>()) {
            // Hidden actions are passed over, but disabled ones still count. Among the shortcuts
            // below, a disabled one is skipped.
            if (!action->isVisible()) continue;
            for (const QKeySequence& keys : action->shortcuts()) check(action->objectName(), keys);
        }
        for (QShortcut* shortcut : window->findChildren<QShortcut*>()) {
            if (!shortcut->isEnabled()) continue;
            for (const QKeySequence& keys : shortcut->keys()) check(shortcut->objectName(), keys);
        }
        // Through the QPointer this is harmless even if the window is already gone, since data()
        // is then null.
        delete window.data();
    }
    const std::pair<const char*, const char*> moved[] = {
        {"comparison", "copyAllToRight Alt+Shift+End"},
        {"comparison", "copyAllToLeft Alt+Shift+Home"},
        {"merge", "useRightForAll Alt+Shift+End"},
        {"merge", "useLeftForAll Alt+Shift+Home"},
        {"merge", "useBothLeftFirst Alt+Shift+Ins"},
        {"home", "help F1"},
        {"comparison", "help F1"},
    };
    // A scene that recorded no keys gets an empty set from operator[], so it fails the check
    // instead of ending the test.
    for (const auto& [scene, entry] : moved) EXPECT_TRUE(keysOf[scene].contains(entry)) << scene << ": " << entry;
    // All sections are joined, so a phrase is found whichever section it stands in.
    const std::string shown = [] {
        std::string all;
        for (const HelpSection& section : HelpTopics::sections(HelpTopic::shortcuts)) all += section.body + "\n";
        return all;
    }();
    for (const char* keys : {"**Alt+Shift+End** and **Alt+Shift+Home** copy all", "**Alt+Shift+Ins** use both",
                             "**Alt+Shift+Home** and **Alt+Shift+End** use left and right for every"})
        EXPECT_NE(shown.find(keys), std::string::npos) << keys << " in " << shown;
}

// Reads the sections as written, before any keys are filled in, so it judges the wording alone.
// The search takes parts of words and minds case: "Mac" would also be found in "Macro", but not in
// "machine".
TEST(HelpTexts, NameNothingOfAnotherPlatform) {
    for (HelpTopic topic : HelpTopics::allCases) {
        for (const HelpSection& section : HelpTopics::writtenSections(topic)) {
            // The braces copy both strings into a list that lives as long as the loop, so the
            // references stay valid.
            for (const std::string& text : {section.heading, section.body}) {
                for (std::string_view foreign : {"⌘", "⌥", "⇧", "⌃", "Finder", "Mac", "xcode-select", "Library/Logs"})
                    EXPECT_EQ(text.find(foreign), std::string::npos) << foreign << " in " << text;
            }
        }
    }
    // Each topic's number of sections.
    const std::pair<HelpTopic, std::size_t> counts[] = {
        {HelpTopic::gettingStarted, 3}, {HelpTopic::files, 9},     {HelpTopic::text, 1},
        {HelpTopic::rules, 5},          {HelpTopic::media, 2},     {HelpTopic::folders, 3},
        {HelpTopic::sync, 2},           {HelpTopic::merge, 1},     {HelpTopic::git, 3},
        {HelpTopic::sharing, 5},        {HelpTopic::shortcuts, 8}, {HelpTopic::safety, 2},
    };
    // Adding or removing a section means changing its number in this table, and for Getting
    // Started also the counts in the window test above.
    for (const auto& [topic, count] : counts) EXPECT_EQ(HelpTopics::writtenSections(topic).size(), count);
}

TEST(HelpScene, RegistersAsTheSingleHelpWindow) {
    // A plain TEST has no fixture to set up Qt, and widgets need an application object before they
    // are created.
    testing::application();
    WindowManager manager;
    HelpWindow::registerScene(manager);
    QWidget* first = manager.open(Scenes::help);
    ASSERT_NE(qobject_cast<HelpWindow*>(first), nullptr);
    EXPECT_EQ(first->windowTitle(), "Brindleaf Help");
    // Within the screen's available area, frame included (the offscreen screen is smaller).
    EXPECT_EQ(first->size(), QSize(820, 600).boundedTo(first->size()));
    EXPECT_TRUE(first->screen()->availableGeometry().contains(first->frameGeometry()));
    // A scene of the single kind hands back its open window instead of making a second one.
    EXPECT_EQ(manager.open(Scenes::help), first);
    // Shrunk as far as it goes, the sidebar and the topic's text keep a readable size.
    first->show();
    // Far below the minimum on purpose: Qt stops at the minimum size the splitter sets, and the
    // pending events are run so that the layout is settled before it is measured.
    first->resize(100, 100);
    QCoreApplication::processEvents();
    const QWidget* content = static_cast<HelpWindow*>(first)->centralWidget();
    EXPECT_GE(content->width(), HelpWindow::kMinimumWidth);
    EXPECT_GE(content->height(), HelpWindow::kMinimumHeight);
    // Deleted while the manager still exists, since the manager is destroyed at the end of the
    // test.
    delete first;
}

}  // namespace
}  // namespace brindleaf
