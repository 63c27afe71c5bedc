#pragma once

// Helpers for the tests of menu commands only (header-only, not part of the library): the shell's
// table and every window kind's commands are tested through the same records.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <QString>

#include "app/shell/action_table.h"

namespace brindleaf::testing {

// A record of what the commands asked of the application.
struct Recorder {
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, SceneValue>> opened;
    std::optional<std::filesystem::path> chosen;
    std::optional<std::filesystem::path> gitPanelStart;
    std::optional<std::u16string> selection;
    std::vector<RecentItem> recent;
    std::vector<std::tuple<std::string, std::string>> printed;

    std::shared_ptr<MenuEnvironment> environment() {
        auto env = std::make_shared<MenuEnvironment>();
        env->openWindow = [this](std::string_view scene, SceneValue value) {
            opened.emplace_back(std::string(scene), std::move(value));
        };
        env->beep = [this] { calls.push_back("beep"); };
        env->choosePatch = [this](QWidget*) { return chosen; };
        env->chooseGitFolder = [this](QWidget*, std::optional<std::filesystem::path> startIn) {
            gitPanelStart = startIn;
            return chosen;
        };
        env->installCommandLineTool = [this] { calls.push_back("install"); };
        env->checkForUpdates = [this] { calls.push_back("checkForUpdates"); };
        env->showAbout = [this] { calls.push_back("about"); };
        env->showSettings = [this] { calls.push_back("settings"); };
        env->print = [this](std::string html, std::string title, QWidget*) { printed.emplace_back(html, title); };
        env->sendToTextFinder = [this](int action, QWidget*) {
            calls.push_back("textFinder " + std::to_string(action));
        };
        env->selectedText = [this](QWidget*) { return selection; };
        env->jumpToSelection = [this](QWidget*) { calls.push_back("jumpToSelection"); };
        env->recentItems = [this] { return recent; };
        env->clearRecentItems = [this] { calls.push_back("clearRecent"); };
        env->openRecent = [this](const RecentItem& item) { calls.push_back("openRecent " + item.title()); };
        env->edit = [this](std::string_view command, QWidget*) { calls.push_back("edit " + std::string(command)); };
        env->closeWindow = [this](QWidget*) { calls.push_back("close"); };
        env->minimize = [this](QWidget*) { calls.push_back("minimize"); };
        env->zoom = [this](QWidget*) { calls.push_back("zoom"); };
        env->quit = [this] { calls.push_back("quit"); };
        return env;
    }
};

// Every item of the table with its menu path, submenus' children included.
inline std::vector<std::pair<std::string, const MenuItem*>> allItems(const std::vector<Menu>& menus) {
    std::vector<std::pair<std::string, const MenuItem*>> items;
    ActionTable::forEachItem(menus, [&](const std::string& path, const MenuItem& item) {
        if (!item.id.empty()) items.emplace_back(path, &item);
    });
    return items;
}

inline const MenuItem& item(const std::vector<Menu>& menus, std::string_view id) {
    if (const MenuItem* found = ActionTable::find(menus, id)) return *found;
    throw std::runtime_error("no item " + std::string(id));
}

// Runs an enabled item; a disabled one fails the test.
inline void run(const std::vector<Menu>& menus, std::string_view id, const MenuContext& context, bool checked = false) {
    const MenuItem& entry = item(menus, id);
    ASSERT_TRUE(entry.isEnabled(context)) << id;
    entry.run(context, checked);
}

inline std::set<std::string> words(std::string_view text) {
    std::set<std::string> set;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;) set.insert(word);
    return set;
}

// A menu entry's text without its mnemonic mark: the title as shown, "&" still doubled.
inline QString withoutMnemonic(const QString& text) {
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
                result += text.at(++i);
            else
                continue;
        }
        result += text.at(i);
    }
    return result;
}

// The mnemonic letter of a menu entry's text, lower case; none without one.
inline QChar mnemonicOf(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&')) continue;
        if (text.at(i + 1) != QLatin1Char('&')) return text.at(i + 1).toLower();
        ++i;
    }
    return {};
}

}  // namespace brindleaf::testing
