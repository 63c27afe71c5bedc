#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>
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
    // Whether that command has something to act on now (an undo step, a selection to cut).
    std::function<bool(std::string_view command, QWidget* focus)> canEdit;
    std::function<void(QWidget* window)> closeWindow;
    std::function<void(QWidget* window)> minimize;
    std::function<void(QWidget* window)> zoom;
    std::function<void()> quit;

    static MenuEnvironment standard();
};

// One entry of the declarative menu table: a command, a switch, a divider, a submenu or a slot.
// Empty predicates mean always: enabled, visible. Titles are plain text (the menu bar doubles "&").
struct MenuItem {
    // `slot`: the place where the window kinds' items for the slot named by `id` go.
    enum class Kind { action, toggle, separator, submenu, recentItems, windowList, slot };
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
    QKeySequence alternateShortcut{};  // second keys of the same command (F3 beside Ctrl+G)
    // Checked only while the item's menu is open, so the menu shows what the target can do now;
    // its keys stay on meanwhile, and the command beeps when it cannot act.
    Predicate availableInMenu{};

    bool isEnabled(const MenuContext& context) const { return !enabled || enabled(context); }
    bool isVisible(const MenuContext& context) const { return !visible || visible(context); }
};

struct Menu {
    std::string id;
    std::string title;
    std::vector<MenuItem> items;
};

// What a window kind brings to the menu bar: its own items for the table's slots, and answers for
// the shared items. An answer is an item with a shared item's id; each of its fields that is set
// (title, enabled, visible, checked, run) replaces the shared item's while `applies` holds, that is
// while the key window is of the kind.
struct WindowCommands {
    MenuItem::Predicate applies;
    std::vector<std::pair<std::string, std::vector<MenuItem>>> slotItems;  // slot id, items in order
    std::vector<MenuItem> answers;
};
using WindowCommandsFactory = std::function<WindowCommands(std::shared_ptr<const MenuEnvironment> environment)>;

// The whole menu bar, the same for every window: File, Edit, View, Compare, Window, Help. The shell
// holds the items every window shares; every registered window kind adds its own. Every command
// reads the key window's session from the context it is run with.
namespace ActionTable {

// The slots, in menu order.
inline constexpr const char* kFileDocumentsSlot = "file.documents";    // after Open Recent
inline constexpr const char* kFileSavingSlot = "file.saving";          // after Save
inline constexpr const char* kFileExportSlot = "file.export";          // after Save Session…
inline constexpr const char* kViewSlot = "view";                       // the whole View menu
inline constexpr const char* kCompareChangesSlot = "compare.changes";  // after Next Difference
inline constexpr const char* kCompareOptionsSlot = "compare.options";  // before Recompare

// Adds a window kind's commands to every menu bar built from now on; registering a kind again
// replaces its commands. Kinds fill each slot in the order they were first registered.
void registerWindowCommands(const std::string& kind, WindowCommandsFactory factory);
void unregisterWindowCommands(const std::string& kind);

// The table with the registered kinds, or with the given ones.
std::vector<Menu> menus(std::shared_ptr<const MenuEnvironment> environment);
std::vector<Menu> menus(std::shared_ptr<const MenuEnvironment> environment, const std::vector<WindowCommands>& kinds);

// The keys of an item of the table with the registered kinds, or with the given ones; none for an
// unknown id. For texts that name a command's keys.
QKeySequence shortcut(std::string_view id);
QKeySequence shortcut(std::string_view id, const std::vector<WindowCommands>& kinds);
// The second keys of an item of the table with the registered kinds (F1 beside Ctrl+?); none when
// it has none.
QKeySequence alternateShortcut(std::string_view id);

// Building blocks of the table and of window kinds' commands.
MenuItem separator();
MenuItem command(std::string id, std::string title, QKeySequence shortcut, MenuItem::Predicate enabled,
                 std::function<void(const MenuContext&)> run);
MenuItem toggle(std::string id, std::string title, QKeySequence shortcut, MenuItem::Predicate enabled,
                MenuItem::Predicate checked, std::function<void(const MenuContext&, bool)> run);
std::function<std::string(const MenuContext&)> fixedTitle(std::string title);

// The entries of "Open Recent" for a recent list.
std::vector<MenuItem> recentEntries(const std::vector<RecentItem>& items,
                                    std::shared_ptr<const MenuEnvironment> environment);

// Calls `visit` for every item of the table, submenus' children included, with its menu path.
void forEachItem(const std::vector<Menu>& menus,
                 const std::function<void(const std::string& path, const MenuItem& item)>& visit);
// The item with `id`, submenus' children included; nullptr when there is none.
const MenuItem* find(const std::vector<Menu>& menus, std::string_view id);

// A main-thread task that nobody keeps or awaits: it started when made and runs on after its
// handle is dropped. The sessions report their own failures.
inline void detach(QCoro::Task<> task) {
    (void)task;
}

}  // namespace ActionTable

}  // namespace brindleaf
