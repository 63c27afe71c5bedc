/*
 * Builds the application's menus as data: items that carry titles, shortcuts, state tests and
 * actions as closures over a shared environment. `menus` first makes the items that all windows
 * share, with slots among them, then puts the window kinds' own items into the slots, and last
 * wraps the answered items so that a kind's fields hold in its windows. Kinds come from a
 * main-thread registry of factories, run anew for each table, or from the caller. Shortcut lookups
 * build such a table and search it, so they follow the same rules as the menus.
 */
#include "app/shell/action_table.h"

#include <utility>

#include <QUndoStack>
#include <QWidget>

#include "app/shell/text_finder.h"
#include "app/shell/window_helpers.h"
#include "app/shell/window_intents.h"

namespace brindleaf::ActionTable {

using Kind = MenuItem::Kind;

namespace {

using Env = std::shared_ptr<const MenuEnvironment>;

QKeySequence keys(QKeyCombination combination) {
    return QKeySequence(combination);
}

constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Alt = Qt::AltModifier;
constexpr auto Shift = Qt::ShiftModifier;

MenuItem slot(const char* id) {
    return MenuItem{.kind = Kind::slot, .id = id};
}

// The items every window shares. Where a window kind answers one, the answer's fields take over
// in that kind's windows (see `WindowCommands`); what is written here is the behaviour elsewhere.
std::vector<MenuItem> fileItems(const Env& env) {
    // Items with this test stay disabled until a window kind's answer brings an enabled test of
    // its own. An answer that fills only `run` would leave them disabled, as this test would still
    // be in force.
    auto never = [](const MenuContext&) { return false; };
    const WindowIntents& intents = WindowIntents::shared();
    std::vector<MenuItem> items;
    items.push_back(command("newFileComparison", "New File Comparison", keys(Ctrl | Qt::Key_N), {},
                            [env, &intents](const MenuContext&) { intents.newFileComparison(env->openWindow); }));
    items.push_back(command("newTextComparison", "New Text Comparison", keys(Ctrl | Alt | Qt::Key_N), {},
                            [env, &intents](const MenuContext&) { intents.newTextComparison(env->openWindow); }));
    items.push_back(command("newFolderComparison", "New Folder Comparison", keys(Ctrl | Shift | Qt::Key_N), {},
                            [env, &intents](const MenuContext&) { intents.newFolderComparison(env->openWindow); }));
    items.push_back(command("newThreeWayMerge", "New Three-Way Merge", keys(Ctrl | Alt | Qt::Key_M), {},
                            [env, &intents](const MenuContext&) { intents.newMerge(env->openWindow); }));
    items.push_back(
        command("openPatch", "Open Patch…", keys(Ctrl | Alt | Qt::Key_O), {}, [env, &intents](const MenuContext& c) {
            if (std::optional<std::filesystem::path> patch = env->choosePatch(c.window))
                intents.openPatch(env->openWindow, *patch);
        }));
    items.push_back(MenuItem{.kind = Kind::recentItems, .id = "openRecent", .title = fixedTitle("Open Recent")});
    items.push_back(separator());
    items.push_back(slot(kFileDocumentsSlot));
    items.push_back(command(
        "closeWindow", "Close Window", keys(Ctrl | Qt::Key_W), [](const MenuContext& c) { return c.window != nullptr; },
        [env](const MenuContext& c) {
            // Running the item does not consult its enabled test, so a null window is ruled out
            // here as well.
            if (c.window) env->closeWindow(c.window);
        }));
    items.push_back(command("save", "Save", keys(Ctrl | Qt::Key_S), never, {}));
    items.push_back(slot(kFileSavingSlot));
    items.push_back(separator());
    items.push_back(command("saveSession", "Save Session…", {}, never, {}));
    items.push_back(slot(kFileExportSlot));
    items.push_back(command("exportReport", "Export Report…", keys(Ctrl | Alt | Qt::Key_E), never, {}));
    items.push_back(separator());
    items.push_back(command("print", "Print…", keys(Ctrl | Qt::Key_P), never, {}));
    items.push_back(separator());
    items.push_back(command("quit", "Quit", keys(Ctrl | Qt::Key_Q), {}, [env](const MenuContext&) { env->quit(); }));
    return items;
}

// Without a window kind's answer the find commands go to the focused text view's text finder.
std::vector<MenuItem> findItems(const Env& env) {
    // Makes one closure per finder action. The inner lambda copies env and the action number,
    // because it runs after this function and its locals are gone.
    auto finder = [env](int action) {
        return [env, action](const MenuContext& c) { env->sendToTextFinder(action, c.window); };
    };
    std::vector<MenuItem> items;
    items.push_back(command("find", "Find…", keys(Ctrl | Qt::Key_F), {}, finder(TextFinder::showFindInterface)));
    items.push_back(command("findAndReplace", "Find and Replace…", keys(Ctrl | Alt | Qt::Key_F), {},
                            finder(TextFinder::showReplaceInterface)));
    items.push_back(command("findNext", "Find Next", keys(Ctrl | Qt::Key_G), {}, finder(TextFinder::nextMatch)));
    items.back().alternateShortcut = keys(Qt::Key_F3);
    items.push_back(command("findPrevious", "Find Previous", keys(Ctrl | Shift | Qt::Key_G), {},
                            finder(TextFinder::previousMatch)));
    items.back().alternateShortcut = keys(Shift | Qt::Key_F3);
    items.push_back(command("useSelectionForFind", "Use Selection for Find", keys(Ctrl | Qt::Key_E), {},
                            finder(TextFinder::setSearchStringFromSelection)));
    items.push_back(command("jumpToSelection", "Jump to Selection", keys(Ctrl | Qt::Key_J), {},
                            [env](const MenuContext& c) { env->jumpToSelection(c.window); }));
    return items;
}

// "Undo Use Left": the step the key window's undo stack would take back (or do again) next.
std::function<std::string(const MenuContext&)> undoTitle(bool redo) {
    return [redo](const MenuContext& c) -> std::string {
        std::string title = redo ? "Redo" : "Undo";
        if (!c.window) return title;
        // A guard without an undo stack is passed over. The first one with a stack settles the
        // title, even when it has no step to name and the plain word stays.
        for (WindowCloseGuard* guard : c.window->findChildren<WindowCloseGuard*>(Qt::FindDirectChildrenOnly)) {
            if (QUndoStack* stack = guard->undoStack()) {
                const QString step = redo ? stack->redoText() : stack->undoText();
                if (!step.isEmpty()) title += " " + step.toStdString();
                break;
            }
        }
        return title;
    };
}

std::vector<MenuItem> editItems(const Env& env) {
    auto edit = [env](std::string id, std::string title, QKeySequence shortcut) {
        // Copied before `id` is moved into the item, since both closures below need it.
        std::string name = id;
        MenuItem item = command(std::move(id), std::move(title), std::move(shortcut), {},
                                [env, name](const MenuContext& c) { env->edit(name, c.window); });
        item.availableInMenu = [env, name](const MenuContext& c) {
            // The context's focus comes first, then the window's own focus widget, then null. If
            // the environment has no `canEdit`, the edit commands count as available.
            QWidget* focus = c.focus ? c.focus : c.window ? c.window->focusWidget() : nullptr;
            return !env->canEdit || env->canEdit(name, focus);
        };
        return item;
    };
    std::vector<MenuItem> items;
    items.push_back(edit("undo", "Undo", keys(Ctrl | Qt::Key_Z)));
    // Replaces the fixed title with one worked out on each call, so it follows the undo stack as
    // it changes.
    items.back().title = undoTitle(false);
    items.push_back(edit("redo", "Redo", keys(Ctrl | Shift | Qt::Key_Z)));
    items.back().title = undoTitle(true);
    items.push_back(separator());
    items.push_back(edit("cut", "Cut", keys(Ctrl | Qt::Key_X)));
    items.push_back(edit("copy", "Copy", keys(Ctrl | Qt::Key_C)));
    items.push_back(edit("paste", "Paste", keys(Ctrl | Qt::Key_V)));
    items.push_back(edit("selectAll", "Select All", keys(Ctrl | Qt::Key_A)));
    items.push_back(separator());
    items.push_back(
        MenuItem{.kind = Kind::submenu, .id = "findMenu", .title = fixedTitle("Find"), .children = findItems(env)});
    items.push_back(separator());
    items.push_back(command("settings", "Settings…", keys(Ctrl | Qt::Key_Comma), {},
                            [env](const MenuContext&) { env->showSettings(); }));
    return items;
}

std::vector<MenuItem> compareItems(const Env& env) {
    // The items with this test have no action either; both have to come from a window kind.
    auto never = [](const MenuContext&) { return false; };
    std::vector<MenuItem> items;
    items.push_back(command("previousDifference", "Previous Difference", keys(Alt | Qt::Key_Up), never, {}));
    items.push_back(command("nextDifference", "Next Difference", keys(Alt | Qt::Key_Down), never, {}));
    items.push_back(separator());
    items.push_back(slot(kCompareChangesSlot));
    items.push_back(command("showGitChanges", "Show Git Changes…", keys(Ctrl | Alt | Shift | Qt::Key_G), {},
                            [env](const MenuContext& c) {
                                if (auto folder = env->chooseGitFolder(c.window, std::nullopt))
                                    WindowIntents::shared().showGitChanges(env->openWindow, *folder);
                            }));
    items.push_back(separator());
    items.push_back(slot(kCompareOptionsSlot));
    items.push_back(command("recompare", "Recompare", keys(Ctrl | Qt::Key_R), never, {}));
    // The refresh key of file managers and of the other comparison tools.
    items.back().alternateShortcut = keys(Qt::Key_F5);
    return items;
}

std::vector<MenuItem> windowItems(const Env& env) {
    auto hasWindow = [](const MenuContext& c) { return c.window != nullptr; };
    std::vector<MenuItem> items;
    items.push_back(command("minimize", "Minimize", keys(Ctrl | Qt::Key_M), hasWindow, [env](const MenuContext& c) {
        if (c.window) env->minimize(c.window);
    }));
    items.push_back(command("zoom", "Maximize", {}, hasWindow, [env](const MenuContext& c) {
        if (c.window) env->zoom(c.window);
    }));
    items.push_back(separator());
    items.push_back(command("home", "Home", keys(Ctrl | Qt::Key_0), {},
                            [env](const MenuContext&) { env->openWindow(Scenes::home, {}); }));
    items.push_back(separator());
    items.push_back(MenuItem{.kind = Kind::windowList, .id = "windowList"});
    return items;
}

std::vector<MenuItem> helpItems(const Env& env) {
    std::vector<MenuItem> items;
    items.push_back(command("help", "Brindleaf Help", keys(Ctrl | Qt::Key_Question), {},
                            [env](const MenuContext&) { env->openWindow(Scenes::help, {}); }));
    // F1 is where Linux programs keep their help.
    items.back().alternateShortcut = keys(Qt::Key_F1);
    items.push_back(separator());
    items.push_back(command("checkForUpdates", "Check for Updates…", {}, {},
                            [env](const MenuContext&) { env->checkForUpdates(); }));
    items.push_back(command("installCommandLineTool", "Install Command Line Tool…", {}, {},
                            [env](const MenuContext&) { env->installCommandLineTool(); }));
    items.push_back(separator());
    items.push_back(command("about", "About Brindleaf", {}, {}, [env](const MenuContext&) { env->showAbout(); }));
    return items;
}

// Runs `answer` while `applies` holds, `fallback` otherwise; a field a table item leaves empty reads
// as `otherwise`.
MenuItem::Predicate answered(MenuItem::Predicate applies, MenuItem::Predicate answer, MenuItem::Predicate fallback,
                             bool otherwise) {
    // All four values are copied into the closure, so it does not depend on the kind or the item
    // living on. Take `home`, which has no enabled test: if a kind answers `enabled`, its test
    // decides in its windows and `true` holds elsewhere.
    return [applies, answer, fallback, otherwise](const MenuContext& c) {
        if (applies(c)) return answer(c);
        return fallback ? fallback(c) : otherwise;
    };
}

// Wraps the fields that `by` fills and leaves the rest, shortcuts included, as they were. Each
// wrapper keeps the item's former closure as its fallback. When kinds A and B both answer `save`,
// in that order, B's wrapper is the outer one: B is asked first, then A, then the shared item, so
// the later kind wins where both apply.
void answer(MenuItem& item, const MenuItem::Predicate& applies, const MenuItem& by) {
    if (by.title) {
        // The title's fallback is called without a check, so an answered item needs a title
        // already; `command` and `toggle` give one.
        item.title = [applies, answer = by.title, fallback = item.title](const MenuContext& c) {
            return applies(c) ? answer(c) : fallback(c);
        };
    }
    if (by.enabled) item.enabled = answered(applies, by.enabled, item.enabled, true);
    if (by.visible) item.visible = answered(applies, by.visible, item.visible, true);
    if (by.checked) item.checked = answered(applies, by.checked, item.checked, false);
    // After this, `run` is set even for an item that had none, so a filled `run` does not tell
    // whether the item acts in a given window.
    if (by.run) {
        item.run = [applies, answer = by.run, fallback = item.run](const MenuContext& c, bool on) {
            if (applies(c))
                answer(c, on);
            else if (fallback)
                fallback(c, on);
        };
    }
}

// Puts the kinds' items into the slots.
std::vector<MenuItem> expand(std::vector<MenuItem> items, const std::vector<WindowCommands>& kinds) {
    // Slots are filled in the order of the kinds, and a slot that no kind fills vanishes. A kind's
    // items are copied in as they are: this pass does not look for further slots within them.
    std::vector<MenuItem> expanded;
    for (MenuItem& item : items) {
        if (item.kind != Kind::slot) {
            if (item.kind == Kind::submenu) item.children = expand(std::move(item.children), kinds);
            expanded.push_back(std::move(item));
            continue;
        }
        for (const WindowCommands& kind : kinds) {
            for (const auto& [id, slotItems] : kind.slotItems) {
                if (id == item.id) expanded.insert(expanded.end(), slotItems.begin(), slotItems.end());
            }
        }
    }
    return expanded;
}

// Lays the kinds' answers over the items, the shared ones and other kinds' alike (a kind may hide
// another's items in its windows).
void applyAnswers(std::vector<MenuItem>& items, const std::vector<WindowCommands>& kinds) {
    for (MenuItem& item : items) {
        if (item.kind == Kind::submenu) applyAnswers(item.children, kinds);
        for (const WindowCommands& kind : kinds) {
            // Answers whose id matches no item are ignored. An id answered twice by one kind is
            // wrapped twice, with the later answer outermost.
            for (const MenuItem& by : kind.answers) {
                if (by.id == item.id) answer(item, kind.applies, by);
            }
        }
    }
}

// Visits a parent before its children. `path` names the container, not the item: `find` is visited
// with `edit/findMenu`, while `findMenu` itself gets `edit`.
void visitItems(const std::string& path, const std::vector<MenuItem>& items,
                const std::function<void(const std::string&, const MenuItem&)>& visit) {
    for (const MenuItem& item : items) {
        visit(path, item);
        if (item.kind == Kind::submenu) visitItems(path + "/" + item.id, item.children, visit);
    }
}

struct Registered {
    std::string kind;
    WindowCommandsFactory factory;
};

// A static inside the function is made on first use, so registration works even from another
// file's static initialiser.
std::vector<Registered>& registry() {
    static std::vector<Registered> registered;  // main thread
    return registered;
}

std::vector<WindowCommands> registeredKinds(const Env& env) {
    std::vector<WindowCommands> kinds;
    // Registration order sets both the order of slot items and which answer wins. A factory must
    // not register or unregister kinds, as that would change the vector during this loop.
    for (const Registered& entry : registry()) kinds.push_back(entry.factory(env));
    return kinds;
}

}  // namespace

std::function<std::string(const MenuContext&)> fixedTitle(std::string title) {
    return [title = std::move(title)](const MenuContext&) { return title; };
}

MenuItem separator() {
    return MenuItem{.kind = Kind::separator};
}

// The action is wrapped to take the on/off argument that `MenuItem::run` carries and a plain
// command ignores. An empty `run` must not be wrapped: the item would look runnable, and choosing
// it would throw.
MenuItem command(std::string id, std::string title, QKeySequence shortcut, MenuItem::Predicate enabled,
                 std::function<void(const MenuContext&)> run) {
    MenuItem item{.id = std::move(id),
                  .title = fixedTitle(std::move(title)),
                  .shortcut = std::move(shortcut),
                  .enabled = std::move(enabled)};
    // Without `run` the item does nothing until a window kind answers it.
    if (run) item.run = [run = std::move(run)](const MenuContext& context, bool) { run(context); };
    return item;
}

MenuItem toggle(std::string id, std::string title, QKeySequence shortcut, MenuItem::Predicate enabled,
                MenuItem::Predicate checked, std::function<void(const MenuContext&, bool)> run) {
    return MenuItem{.kind = Kind::toggle,
                    .id = std::move(id),
                    .title = fixedTitle(std::move(title)),
                    .shortcut = std::move(shortcut),
                    .enabled = std::move(enabled),
                    .checked = std::move(checked),
                    .run = std::move(run)};
}

// Registering a known kind swaps its factory in place, so the kind keeps its rank in the order.
// Tables built earlier keep their items and closures until the menus are built again.
void registerWindowCommands(const std::string& kind, WindowCommandsFactory factory) {
    for (Registered& entry : registry()) {
        if (entry.kind == kind) {
            entry.factory = std::move(factory);
            return;
        }
    }
    registry().push_back({kind, std::move(factory)});
}

void unregisterWindowCommands(const std::string& kind) {
    std::erase_if(registry(), [&](const Registered& entry) { return entry.kind == kind; });
}

// For two recent items the result is both entries, a separator and an enabled `Clear Menu`, four
// in all; for none it is just a disabled `Clear Menu`. The entries and the emptiness are copied
// now, so the list has to be built again after the recent items change.
std::vector<MenuItem> recentEntries(const std::vector<RecentItem>& recent, Env env) {
    std::vector<MenuItem> items;
    for (const RecentItem& entry : recent) {
        items.push_back(command("recent:" + entry.id(), entry.title(), {}, {},
                                [env, entry](const MenuContext&) { env->openRecent(entry); }));
    }
    if (!items.empty()) items.push_back(separator());
    items.push_back(command(
        "clearRecent", "Clear Menu", {}, [empty = recent.empty()](const MenuContext&) { return !empty; },
        [env](const MenuContext&) { env->clearRecentItems(); }));
    return items;
}

std::vector<Menu> menus(Env env) {
    return menus(env, registeredKinds(env));
}

std::vector<Menu> menus(Env env, const std::vector<WindowCommands>& kinds) {
    std::vector<Menu> table = {
        {"file", "File", fileItems(env)},       {"edit", "Edit", editItems(env)},
        {"view", "View", {slot(kViewSlot)}},    {"compare", "Compare", compareItems(env)},
        {"window", "Window", windowItems(env)}, {"help", "Help", helpItems(env)},
    };
    for (Menu& menu : table) {
        // Expansion comes first because answers are matched against the items present: an answer
        // to an item that another kind puts in a slot would find nothing if the order were
        // reversed.
        menu.items = expand(std::move(menu.items), kinds);
        applyAnswers(menu.items, kinds);
    }
    return table;
}

QKeySequence shortcut(std::string_view id) {
    // A default-made environment will do, since building the shared items only stores it in
    // closures and runs none of them. The factories get it too, so they must not count on a
    // working environment while they build.
    auto env = std::make_shared<MenuEnvironment>();
    return shortcut(id, registeredKinds(env));
}

QKeySequence shortcut(std::string_view id, const std::vector<WindowCommands>& kinds) {
    std::vector<Menu> table = menus(std::make_shared<MenuEnvironment>(), kinds);
    // The pointer leads into the local table, so the shortcut is returned as a copy. An unknown id
    // and an item without a key both give an empty sequence.
    const MenuItem* item = find(table, id);
    return item ? item->shortcut : QKeySequence();
}

QKeySequence alternateShortcut(std::string_view id) {
    auto env = std::make_shared<MenuEnvironment>();
    std::vector<Menu> table = menus(env, registeredKinds(env));
    const MenuItem* item = find(table, id);
    return item ? item->alternateShortcut : QKeySequence();
}

void forEachItem(const std::vector<Menu>& menus,
                 const std::function<void(const std::string& path, const MenuItem& item)>& visit) {
    for (const Menu& menu : menus) visitItems(menu.id, menu.items, visit);
}

// If an id occurs twice, the first in menu order wins, though the walk still runs to the end. The
// result points into `menus` and is good only while that vector lives unchanged; it is null when
// nothing matches.
const MenuItem* find(const std::vector<Menu>& menus, std::string_view id) {
    const MenuItem* found = nullptr;
    forEachItem(menus, [&](const std::string&, const MenuItem& item) {
        if (!found && item.id == id) found = &item;
    });
    return found;
}

}  // namespace brindleaf::ActionTable
