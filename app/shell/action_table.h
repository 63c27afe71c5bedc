#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QKeySequence>

#include "app/shell/app_scenes.h"
#include "app/shell/focused_sessions.h"
#include "app/shell/recent_items.h"

class QWidget;

namespace brindleaf {

// What the menu commands reach outside the sessions: opening windows, panels, the alert sound and
// the application's own services. `standard()` is the real application; tests replace members.
struct MenuEnvironment {
    using Path = std::filesystem::path;

    OpenWindowAction openWindow;
    std::function<void()> beep;
    // The patch panel and the folder panel of "Show Git Changes…"; none when cancelled.
    std::function<std::optional<Path>(QWidget* window)> choosePatch;
    std::function<std::optional<Path>(QWidget* window, std::optional<Path> startIn)> chooseGitFolder;
    std::function<void()> installCommandLineTool;
    std::function<void()> checkForUpdates;
    std::function<void()> showAbout;
    std::function<void()> showSettings;
    std::function<void(std::string html, std::string title, QWidget* window)> print;
    std::function<void(int action, QWidget* window)> sendToTextFinder;
    std::function<std::optional<std::u16string>(QWidget* window)> selectedText;
    std::function<void(QWidget* window)> jumpToSelection;
    std::function<std::vector<RecentItem>()> recentItems;
    std::function<void()> clearRecentItems;
    std::function<void(const RecentItem& item)> openRecent;
    // "undo", "redo", "cut", "copy", "paste" or "selectAll" for the focused widget of the window.
    std::function<void(std::string_view command, QWidget* window)> edit;
    std::function<void(QWidget* window)> closeWindow;
    std::function<void(QWidget* window)> minimize;
    std::function<void(QWidget* window)> zoom;
    std::function<void()> quit;

    static MenuEnvironment standard();
};

// One entry of the declarative menu table: a command, a switch, a divider or a submenu. Empty
// predicates mean always: enabled, visible. Titles are plain text (the menu bar doubles "&").
struct MenuItem {
    enum class Kind { action, toggle, separator, submenu, recentItems, windowList };
    using Predicate = std::function<bool(const MenuContext&)>;

    Kind kind = Kind::action;
    std::string id{};  // the action's objectName
    std::function<std::string(const MenuContext&)> title{};
    QKeySequence shortcut{};
    Predicate enabled{};
    Predicate visible{};
    Predicate checked{};  // toggles: whether the switch or picker row is on
    std::function<void(const MenuContext&, bool checked)> run{};
    std::vector<MenuItem> children{};  // submenus

    bool isEnabled(const MenuContext& context) const { return !enabled || enabled(context); }
    bool isVisible(const MenuContext& context) const { return !visible || visible(context); }
};

struct Menu {
    std::string id;
    std::string title;
    std::vector<MenuItem> items;
};

// The whole menu bar, the same for every window: File, Edit, View, Compare, Window, Help. Every
// command reads the key window's session from the context it is run with.
namespace ActionTable {

std::vector<Menu> menus(std::shared_ptr<const MenuEnvironment> environment);

// The rows of "Lines Around Differences", in order.
inline constexpr int kContextLineChoices[] = {0, 1, 2, 3, 5, 10, 20};

// A report can be printed or exported: a current comparison of two loaded texts, or a folder
// comparison that has finished at least once.
bool canMakeReport(const MenuContext& context);

// The entries of "Open Recent" for a recent list.
std::vector<MenuItem> recentEntries(const std::vector<RecentItem>& items,
                                    std::shared_ptr<const MenuEnvironment> environment);

// Calls `visit` for every item of the table, submenus' children included, with its menu path.
void forEachItem(const std::vector<Menu>& menus,
                 const std::function<void(const std::string& path, const MenuItem& item)>& visit);

}  // namespace ActionTable

}  // namespace brindleaf
