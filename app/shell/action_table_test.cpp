/*
 * Checks the menu table in two forms, the shared items alone and the same table with three made-up
 * window kinds added, against contexts with no window, a plain window and windows with a session.
 * The fixture's recorder supplies an environment that notes commands instead of carrying them out,
 * and the fake sessions log their own calls, so a test runs an item by id and then reads those
 * logs. Later tests build real menu bars on a main window, where opening a menu is played by
 * emitting its signals and a published session arrives only after events are processed. The rest
 * cover the helpers around the table: title text, selection lines, session lookup and the keys
 * desktops reserve.
 */
#include "app/shell/action_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWindow>

#include "app/requests/comparison_request.h"
#include "app/requests/folder_request.h"
#include "app/requests/git_requests.h"
#include "app/requests/merge_request.h"
#include "app/requests/patch_request.h"
#include "app/shell/menu_bar.h"
#include "app/shell/menu_test_support.h"
#include "app/shell/reserved_shortcuts.h"
#include "app/shell/symbol_images.h"
#include "app/shell/test_application.h"
#include "app/shell/text_finder.h"
#include "app/shell/window_helpers.h"

namespace brindleaf {
namespace {

using testing::allItems;
using testing::item;
using testing::Recorder;
using testing::run;
using testing::words;

// Two made-up window kinds that prove the mechanism: a folder-like one that answers shared items
// only, and a merge-like one with items of its own, shown only in its windows, that also hides an
// item of a third kind there.
class FakeFolder : public QObject {
public:
    // bothFolders alone turns on "saveSession", result turns on "exportReport" and "print". A
    // window that has its folders but no comparison yet is therefore bothFolders true with result
    // false.
    bool result = false, bothFolders = false;
    std::vector<std::string> calls;
};

// Stands for a window whose commands depend on three separate states, so a test can move from the
// setup form to loaded conflicts to a selected conflict by setting fields.
class FakeMerge : public QObject {
public:
    bool loaded = false;
    // A count above zero enables stepping between conflicts and "useLeftForAll"; "save" looks at
    // loaded instead, so a loaded merge with zero conflicts can still be saved.
    int conflicts = 0;
    // Optional rather than a plain number because index 0 is a real selection: the enabling check
    // asks has_value(), so 0 enables "useLeftForConflict" and only an empty value disables it.
    std::optional<int> current;
    std::vector<std::string> calls;
};

// The third kind exists to put items into slots next to the merge-like kind's. Its log is written
// by "copyAllToRight" alone; "wrapLines" does nothing when run.
class FakeText : public QObject {
public:
    std::vector<std::string> calls;
};

// Builds a predicate that tells the kind by which session type the context yields. The lambda
// keeps the bare pointer, so the argument must outlive the menu items, as string literals do. A
// name other than "folder" or "merge" is treated as the text kind.
MenuItem::Predicate is(const char* kind) {
    return [kind](const MenuContext& c) {
        if (std::string_view(kind) == "folder") return c.session<FakeFolder>() != nullptr;
        if (std::string_view(kind) == "merge") return c.session<FakeMerge>() != nullptr;
        return c.session<FakeText>() != nullptr;
    };
}

// Makes an answer that overrides as little as possible: title, visible and checked stay unset, so
// the shared item's own are kept, and an empty enabled predicate likewise leaves the shared one in
// force.
MenuItem answer(std::string id, MenuItem::Predicate enabled, std::function<void(const MenuContext&)> run = {}) {
    MenuItem item{.id = std::move(id), .enabled = std::move(enabled)};
    // Wrapped only when a function was given. Wrapping an empty one would produce a run that
    // counts as set, which would replace the shared command and throw std::bad_function_call when
    // triggered.
    if (run) item.run = [run](const MenuContext& c, bool) { run(c); };
    return item;
}

// The lambdas here use the session pointer without a null check. That holds because answers are
// consulted only while applies is true, which for this kind means the context has a FakeFolder; a
// slot item would need its own check.
WindowCommands folderCommands(std::shared_ptr<const MenuEnvironment> env) {
    auto folder = [](const MenuContext& c) { return c.session<FakeFolder>(); };
    auto never = [](const MenuContext&) { return false; };
    WindowCommands commands{.applies = is("folder"), .slotItems = {}, .answers = {}};
    // The empty enabled predicate keeps "find" available as the shared item has it, while title
    // and run are replaced: the same keys now filter the folder list and no longer reach the text
    // finder.
    MenuItem find =
        answer("find", {}, [folder](const MenuContext& c) { folder(c)->calls.push_back("requestNameFilterFocus"); });
    find.title = ActionTable::fixedTitle("Filter by Name…");
    commands.answers.push_back(std::move(find));
    // A folder window has no text to search, so the remaining find commands are switched off
    // there. They carry no run of their own, only the predicate that is false.
    for (const char* id : {"findAndReplace", "findNext", "findPrevious", "useSelectionForFind", "jumpToSelection"})
        commands.answers.push_back(answer(id, never));
    commands.answers.push_back(answer(
        "saveSession", [folder](const MenuContext& c) { return folder(c)->bothFolders; },
        [folder](const MenuContext& c) { folder(c)->calls.push_back("saveSession"); }));
    auto hasResult = [folder](const MenuContext& c) { return folder(c)->result; };
    // Only the enabled state is answered here, so the shared item's title and run remain in use
    // for the report.
    commands.answers.push_back(answer("exportReport", hasResult));
    // The item captures the shared pointer to the environment, which keeps the environment alive
    // for as long as the menu item that prints through it.
    commands.answers.push_back(answer(
        "print", hasResult, [env](const MenuContext& c) { env->print("<p>folders</p>", "old ↔ new", c.window); }));
    commands.answers.push_back(answer(
        "recompare", [](const MenuContext&) { return true; },
        [folder](const MenuContext& c) { folder(c)->calls.push_back("compare"); }));
    return commands;
}

WindowCommands mergeCommands(std::shared_ptr<const MenuEnvironment>) {
    auto merge = [](const MenuContext& c) { return c.session<FakeMerge>(); };
    WindowCommands commands{.applies = is("merge"), .slotItems = {}, .answers = {}};
    std::vector<MenuItem> resolutions;
    // Runs false first, so the item for one conflict comes before the one for all conflicts; the
    // slot test expects exactly this order in the Compare menu.
    for (bool all : {false, true}) {
        MenuItem item = ActionTable::command(
            all ? "useLeftForAll" : "useLeftForConflict",
            all ? "Use Left for All Conflicts" : "Use Left for This Conflict",
            all ? QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Left)
                : QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Left),
            [merge, all](const MenuContext& c) {
                // Slot items are asked about contexts of other kinds too, unlike answers, so the
                // session may be null and is tested first. With conflicts = 2 and no current
                // conflict, the item for all is enabled and the one for this conflict is not.
                return merge(c) && (all ? merge(c)->conflicts != 0 : merge(c)->current.has_value());
            },
            [merge, all](const MenuContext& c) {
                // Guarded like the predicate, because running an item directly does not depend on
                // the predicate having been asked first.
                if (merge(c)) merge(c)->calls.push_back(all ? "resolveAll left" : "resolveCurrent left");
            });
        // Without this the two items would appear, disabled, in windows of other kinds, since an
        // empty visible predicate means shown.
        item.visible = is("merge");
        resolutions.push_back(std::move(item));
    }
    commands.slotItems.push_back({ActionTable::kCompareChangesSlot, std::move(resolutions)});
    commands.answers.push_back(answer(
        "save", [merge](const MenuContext& c) { return merge(c)->loaded; },
        [merge](const MenuContext& c) { merge(c)->calls.push_back("save"); }));
    for (bool forward : {false, true}) {
        MenuItem step = answer(
            forward ? "nextDifference" : "previousDifference",
            [merge](const MenuContext& c) { return merge(c)->conflicts > 0; },
            [merge, forward](const MenuContext& c) {
                merge(c)->calls.push_back(forward ? "goToNextConflict" : "goToPreviousConflict");
            });
        // Only the wording and the target change; the shared items' keys stay, so Alt+Down goes to
        // the next conflict in a merge window and to the next difference elsewhere.
        step.title = ActionTable::fixedTitle(forward ? "Next Conflict" : "Previous Conflict");
        commands.answers.push_back(std::move(step));
    }
    // The other kind's copy item shares its keys: never both at once.
    commands.answers.push_back(MenuItem{.id = "copyAllToRight", .visible = [](const MenuContext&) { return false; }});
    return commands;
}

// A kind with one item in a slot that the merge-like kind fills too, registered after it.
WindowCommands textCommands(std::shared_ptr<const MenuEnvironment>) {
    // No answers and no visible predicates: these items show in other kinds' windows as disabled
    // entries, until another kind hides one with an answer, as the merge-like kind does for
    // "copyAllToRight".
    WindowCommands commands{.applies = is("text"), .slotItems = {}, .answers = {}};
    commands.slotItems.push_back(
        {ActionTable::kCompareChangesSlot,
         {ActionTable::command("copyAllToRight", "Copy All to Right",
                               QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Right), is("text"),
                               [](const MenuContext& c) { c.session<FakeText>()->calls.push_back("copyAll"); })}});
    // The View menu consists of this slot alone, so with the three fake kinds this one item is its
    // whole content.
    commands.slotItems.push_back(
        {ActionTable::kViewSlot,
         {ActionTable::command("wrapLines", "Wrap Lines", {}, is("text"), [](const MenuContext&) {})}});
    return commands;
}

// The menus as titles and keys, one line an item, submenus indented.
std::string layoutOf(const std::vector<Menu>& menus) {
    std::string layout;
    // An empty context makes titles that depend on the session fall back to the wording used with
    // no window.
    MenuContext none;
    for (const Menu& menu : menus) {
        layout += menu.title + ":\n";
        // Walks one menu at a time so that its heading can be written before its items.
        ActionTable::forEachItem({menu}, [&](const std::string& path, const MenuItem& entry) {
            // The number of slashes in the path is the nesting depth. No slash gives 2 * (0 + 1) =
            // 2 spaces, and one slash, as for the entries inside Find, gives 2 * (1 + 1) = 4.
            std::string indent(2 * static_cast<std::size_t>(std::count(path.begin(), path.end(), '/') + 1), ' ');
            // These kinds are written out before the title is asked for, because an item's title
            // function may be empty and calling an empty one throws.
            switch (entry.kind) {
                case MenuItem::Kind::separator: layout += indent + "---\n"; return;
                case MenuItem::Kind::windowList: layout += indent + "(windows)\n"; return;
                default: break;
            }
            layout += indent + entry.title(none);
            // Keys are bracketed only when there are some, so an item that gains or loses its
            // shortcut changes the layout text and fails the comparison.
            if (!entry.shortcut.isEmpty()) layout += " [" + entry.shortcut.toString().toStdString() + "]";
            layout += "\n";
        });
    }
    return layout;
}

class ActionTableTest : public ::testing::Test {
protected:
    // Members are initialized in declaration order, and this one must stay first: a QWidget such
    // as window cannot be created before the QApplication exists. In the same way recorder
    // precedes env, and env precedes both tables.
    QApplication& app = testing::application();
    Recorder recorder;
    std::shared_ptr<MenuEnvironment> env = recorder.environment();
    // The explicit empty list selects the overload that takes the kinds from its argument, so
    // kinds registered globally by other code cannot change what the tests see.
    std::vector<Menu> menus = ActionTable::menus(env, {});
    std::vector<Menu> withKinds = ActionTable::menus(env, {folderCommands(env), mergeCommands(env), textCommands(env)});
    QWidget window;
};

// The shared items alone, as every window shows them when no kind is registered.
TEST_F(ActionTableTest, TheSharedItemsComeInOrder) {
    // The whole text is compared, so order, dividers, nesting, titles and keys are fixed together.
    // "View:" has nothing below it because its items come from window kinds only, and the window
    // list appears as its placeholder.
    EXPECT_EQ(layoutOf(menus),
              "File:\n"
              "  New File Comparison [Ctrl+N]\n"
              "  New Text Comparison [Ctrl+Alt+N]\n"
              "  New Folder Comparison [Ctrl+Shift+N]\n"
              "  New Three-Way Merge [Ctrl+Alt+M]\n"
              "  Open Patch… [Ctrl+Alt+O]\n"
              "  Open Recent\n"
              "  ---\n"
              "  Close Window [Ctrl+W]\n"
              "  Save [Ctrl+S]\n"
              "  ---\n"
              "  Save Session…\n"
              "  Export Report… [Ctrl+Alt+E]\n"
              "  ---\n"
              "  Print… [Ctrl+P]\n"
              "  ---\n"
              "  Quit [Ctrl+Q]\n"
              "Edit:\n"
              "  Undo [Ctrl+Z]\n"
              "  Redo [Ctrl+Shift+Z]\n"
              "  ---\n"
              "  Cut [Ctrl+X]\n"
              "  Copy [Ctrl+C]\n"
              "  Paste [Ctrl+V]\n"
              "  Select All [Ctrl+A]\n"
              "  ---\n"
              "  Find\n"
              "    Find… [Ctrl+F]\n"
              "    Find and Replace… [Ctrl+Alt+F]\n"
              "    Find Next [Ctrl+G]\n"
              "    Find Previous [Ctrl+Shift+G]\n"
              "    Use Selection for Find [Ctrl+E]\n"
              "    Jump to Selection [Ctrl+J]\n"
              "  ---\n"
              "  Settings… [Ctrl+,]\n"
              "View:\n"
              "Compare:\n"
              "  Previous Difference [Alt+Up]\n"
              "  Next Difference [Alt+Down]\n"
              "  ---\n"
              "  Show Git Changes… [Ctrl+Alt+Shift+G]\n"
              "  ---\n"
              "  Recompare [Ctrl+R]\n"
              "Window:\n"
              "  Minimize [Ctrl+M]\n"
              "  Maximize\n"
              "  ---\n"
              "  Home [Ctrl+0]\n"
              "  ---\n"
              "  (windows)\n"
              "Help:\n"
              "  Brindleaf Help [Ctrl+?]\n"
              "  ---\n"
              "  Check for Updates…\n"
              "  Install Command Line Tool…\n"
              "  ---\n"
              "  About Brindleaf\n");
}

// Kinds fill a slot in the order they were registered, each slot where the shell put it.
TEST_F(ActionTableTest, KindsFillTheSlotsInTheirOrder) {
    // Dividers are written as "---" so that their positions are part of the comparison. Index 3 is
    // the Compare menu, after File, Edit and View.
    std::vector<std::string> compare;
    for (const MenuItem& entry : withKinds[3].items)
        compare.push_back(entry.kind == MenuItem::Kind::separator ? "---" : entry.id);
    EXPECT_EQ(compare,
              (std::vector<std::string>{"previousDifference", "nextDifference", "---", "useLeftForConflict",
                                        "useLeftForAll", "copyAllToRight", "showGitChanges", "---", "recompare"}));
    ASSERT_EQ(withKinds[2].items.size(), 1u);
    EXPECT_EQ(withKinds[2].items[0].id, "wrapLines");

    // With the kinds given the other way round the slot's items swap. The slot starts at index 3,
    // after the two difference items and the divider.
    std::vector<Menu> reversed = ActionTable::menus(env, {textCommands(env), mergeCommands(env)});
    EXPECT_EQ(reversed[3].items[3].id, "copyAllToRight");
    EXPECT_EQ(reversed[3].items[4].id, "useLeftForConflict");
}

// For each kind of key window and a few session states: every item's title, whether it is shown,
// whether it is enabled. Answers take over only in their own kind's windows.
TEST_F(ActionTableTest, EveryItemFollowsTheKeyWindow) {
    // These ids are enabled in all the contexts below, with or without a window. Each case adds
    // the ids its own state enables, and an id left out of the sum is expected to be disabled.
    const std::string always =
        "newFileComparison newTextComparison newFolderComparison newThreeWayMerge openPatch quit undo redo "
        "cut copy paste selectAll findMenu find settings showGitChanges home help checkForUpdates "
        "installCommandLineTool about ";
    // Kept apart from the list above because the folder-like kind disables exactly these five,
    // while "find" itself stays enabled there under another title.
    const std::string textFinding = "findAndReplace findNext findPrevious useSelectionForFind jumpToSelection ";
    const std::string aWindow = "closeWindow minimize zoom ";
    const std::string mergeItems = "useLeftForConflict useLeftForAll";

    FakeFolder folderWaiting;
    folderWaiting.bothFolders = true;
    // The four session states are separate objects, not one changed in between, because the
    // contexts in the case table hold pointers to them and are evaluated only later in the loop.
    FakeFolder folderDone;
    folderDone.bothFolders = folderDone.result = true;
    FakeMerge mergeSetup;
    FakeMerge mergeLoaded;
    mergeLoaded.loaded = true;
    mergeLoaded.conflicts = 2;
    FakeMerge mergeSelected;
    mergeSelected.loaded = true;
    mergeSelected.conflicts = 2;
    mergeSelected.current = 1;
    FakeText text;

    struct Case {
        const char* name;
        MenuContext context;
        std::string enabled;                          // ids of the enabled items
        std::map<std::string, std::string> titles{};  // titles that differ from the ones with no window
    };
    // Expected in each merge case, even at the setup form where both items are disabled: a title
    // answer applies by kind of window and does not depend on the enabled state.
    const std::map<std::string, std::string> conflictTitles = {{"previousDifference", "Previous Conflict"},
                                                               {"nextDifference", "Next Conflict"}};
    const std::vector<Case> cases = {
        {"no window", {}, always + textFinding},
        {"another kind of window", {.window = &window}, always + textFinding + aWindow},
        {"folder window before its first result",
         {.window = &window, .sessionObject = &folderWaiting},
         always + aWindow + "saveSession recompare",
         {{"find", "Filter by Name…"}}},
        {"folder window with a result",
         {.window = &window, .sessionObject = &folderDone},
         always + aWindow + "saveSession exportReport print recompare",
         {{"find", "Filter by Name…"}}},
        {"merge window at its setup form",
         {.window = &window, .sessionObject = &mergeSetup},
         always + textFinding + aWindow,
         conflictTitles},
        {"merge window with conflicts, none selected",
         {.window = &window, .sessionObject = &mergeLoaded},
         always + textFinding + aWindow + "save previousDifference nextDifference useLeftForAll",
         conflictTitles},
        {"merge window with a selected conflict",
         {.window = &window, .sessionObject = &mergeSelected},
         always + textFinding + aWindow + "save previousDifference nextDifference " + mergeItems,
         conflictTitles},
        {"the third kind's window",
         {.window = &window, .sessionObject = &text},
         always + textFinding + aWindow + "copyAllToRight wrapLines"},
    };
    MenuContext none;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::set<std::string> enabled = words(c.enabled);
        const bool merge = c.context.session<FakeMerge>() != nullptr;
        for (auto& [path, entry] : allItems(withKinds)) {
            // These two are places for entries that depend on the recent list and on the open
            // windows, so they have no fixed title or state to compare.
            if (entry->kind == MenuItem::Kind::recentItems || entry->kind == MenuItem::Kind::windowList) continue;
            SCOPED_TRACE(entry->id);
            bool mergeOnly = words(mergeItems).contains(entry->id);
            bool hiddenInMerge = entry->id == "copyAllToRight";
            // Three groups: the two resolution items show only in merge windows, "copyAllToRight"
            // shows everywhere but there, and the others are shown in each context.
            EXPECT_EQ(entry->isVisible(c.context), mergeOnly ? merge : hiddenInMerge ? !merge : true);
            EXPECT_EQ(entry->isEnabled(c.context), enabled.contains(entry->id));
            auto title = c.titles.find(entry->id);
            // An item without an expected title of its own must read as it does with no window,
            // which catches an answer that leaks into another kind's windows.
            EXPECT_EQ(entry->title(c.context), title != c.titles.end() ? title->second : entry->title(none));
        }
        // The loop above starts from the table's items, so a misspelled or vanished id in the
        // expected list would not be noticed there. Looking the expected ids up in the table
        // covers that direction.
        for (const std::string& id : enabled) EXPECT_NO_THROW(item(withKinds, id)) << id;
    }
}

TEST_F(ActionTableTest, AnswersRunInTheirKindsWindowsAndTheSharedCommandsElsewhere) {
    FakeFolder folder;
    // The folder answers for "print" require a result; the other two commands run here do not look
    // at it.
    folder.result = true;
    run(withKinds, "recompare", {.window = &window, .sessionObject = &folder});
    run(withKinds, "find", {.window = &window, .sessionObject = &folder});
    run(withKinds, "print", {.window = &window, .sessionObject = &folder});
    EXPECT_EQ(folder.calls, (std::vector<std::string>{"compare", "requestNameFilterFocus"}));
    EXPECT_EQ(recorder.printed, (std::vector<std::tuple<std::string, std::string>>{{"<p>folders</p>", "old ↔ new"}}));

    FakeMerge merge;
    merge.loaded = true;
    merge.conflicts = 1;
    // Index 0, the first conflict, must count as a selection.
    merge.current = 0;
    MenuContext mergeContext{.window = &window, .sessionObject = &merge};
    for (const char* id : {"save", "previousDifference", "nextDifference", "useLeftForConflict", "useLeftForAll"})
        run(withKinds, id, mergeContext);
    EXPECT_EQ(merge.calls, (std::vector<std::string>{"save", "goToPreviousConflict", "goToNextConflict",
                                                     "resolveCurrent left", "resolveAll left"}));

    // Elsewhere the find commands go to the text finder.
    for (const char* id :
         {"find", "findAndReplace", "findNext", "findPrevious", "useSelectionForFind", "jumpToSelection"})
        run(withKinds, id, MenuContext{.window = &window, .sessionObject = &merge});
    for (const char* id :
         {"find", "findAndReplace", "findNext", "findPrevious", "useSelectionForFind", "jumpToSelection"})
        run(menus, id, MenuContext{});
    // The same six lines twice: once from the merge window, whose kind gives no answers for the
    // find commands, and once from the shared table without a window. The earlier print is not in
    // this list because the recorder keeps printed pages separately.
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"textFinder 1", "textFinder 12", "textFinder 2", "textFinder 3", "textFinder 7",
                                        "jumpToSelection", "textFinder 1", "textFinder 12", "textFinder 2",
                                        "textFinder 3", "textFinder 7", "jumpToSelection"}));
}

// The shortcuts in force for a key window: those of the shown items, each once.
TEST_F(ActionTableTest, TheKeyMapHasNoDuplicates) {
    FakeFolder folder;
    FakeMerge merge;
    FakeText text;
    const MenuContext contexts[] = {{},
                                    {.window = &window},
                                    {.window = &window, .sessionObject = &folder},
                                    {.window = &window, .sessionObject = &merge},
                                    {.window = &window, .sessionObject = &text}};
    for (const MenuContext& context : contexts) {
        std::map<QString, std::string> seen;
        for (auto& [path, entry] : allItems(withKinds)) {
            // A hidden item's keys are not in force, so two items may share keys if they are never
            // shown together. Disabled items still count, since they are shown.
            if (entry->shortcut.isEmpty() || !entry->isVisible(context)) continue;
            // emplace leaves an existing entry alone and returns it, so on a clash at->second is
            // the item that took the keys first and the message can name both.
            auto [at, inserted] = seen.emplace(entry->shortcut.toString(), entry->id);
            EXPECT_TRUE(inserted) << entry->shortcut.toString().toStdString() << " of " << entry->id << " and "
                                  << at->second;
        }
    }
}

TEST_F(ActionTableTest, NewWindowCommandsOpenAFreshEmptyRequestEachTime) {
    MenuContext none;
    // Two rounds of four commands fill opened[0] to opened[3] and then opened[4] to opened[7], so
    // the same command's two requests lie four apart.
    for (int i = 0; i < 2; ++i) {
        for (const char* id : {"newFileComparison", "newTextComparison", "newFolderComparison", "newThreeWayMerge"})
            run(menus, id, none);
    }
    ASSERT_EQ(recorder.opened.size(), 8u);
    const auto& file = (*recorder.opened[0].second.get<ComparisonRequest>());
    EXPECT_EQ(recorder.opened[0].first, "comparison");
    EXPECT_FALSE(file.isTextComparison);
    EXPECT_EQ(file.gitRevision, "HEAD");
    EXPECT_FALSE(file.left || file.right || file.options || file.folderSession);
    EXPECT_TRUE(recorder.opened[1].second.get<ComparisonRequest>()->isTextComparison);
    EXPECT_EQ(recorder.opened[2].first, "folders");
    // The expected value borrows the id of the opened request, the one field that differs from
    // request to request, so the rest is compared with a default request.
    EXPECT_EQ((*recorder.opened[2].second.get<FolderRequest>()),
              (FolderRequest{.id = recorder.opened[2].second.get<FolderRequest>()->id}));
    EXPECT_EQ(recorder.opened[3].first, "merge");
    // The second round made new requests: new windows.
    EXPECT_NE(file.id, recorder.opened[4].second.get<ComparisonRequest>()->id);
    EXPECT_NE(recorder.opened[3].second.get<MergeRequest>()->id, recorder.opened[7].second.get<MergeRequest>()->id);
}

TEST_F(ActionTableTest, PatchAndGitPanelsOpenAWindowOnlyWhenSomethingIsChosen) {
    MenuContext context{.window = &window};
    // The recorder's chosen path is still unset, so both panels return nothing, as when cancelled.
    run(menus, "openPatch", context);
    run(menus, "showGitChanges", context);
    EXPECT_TRUE(recorder.opened.empty());  // both panels cancelled

    // The recorder's two panels share this value, which is why it is set again before the folder
    // panel is used.
    recorder.chosen = "/work/fix.patch";
    run(menus, "openPatch", context);
    run(menus, "openPatch", context);
    ASSERT_EQ(recorder.opened.size(), 2u);
    const auto& patch = (*recorder.opened[0].second.get<PatchRequest>());
    EXPECT_EQ(patch.patch, std::filesystem::path("/work/fix.patch"));
    EXPECT_FALSE(patch.base);
    // Opening the same patch twice gives two requests with different ids, so the second is not
    // taken for the first.
    EXPECT_NE(patch.id, recorder.opened[1].second.get<PatchRequest>()->id);

    recorder.chosen = "/repo";
    run(menus, "showGitChanges", MenuContext{});
    // Run without a window, the command has no folder to suggest, so the panel receives an empty
    // start.
    EXPECT_FALSE(recorder.gitPanelStart);
    ASSERT_EQ(recorder.opened.size(), 3u);
    EXPECT_EQ(recorder.opened[2].first, "git");
    EXPECT_EQ(recorder.opened[2].second.get<GitRequest>()->folder, std::filesystem::path("/repo"));
}

TEST_F(ActionTableTest, UseSelectionForFindTakesTheFirstNonEmptyLine) {
    struct Case {
        std::u16string selection;
        std::optional<std::u16string> found;
    };
    // Leading blanks belong to the line and are kept, and the carriage return of "\r\n" is not
    // part of it. Empty lines are passed over, so "\n\ngamma" gives "gamma", and a selection made
    // only of line breaks gives nothing.
    const Case cases[] = {
        {u"  alpha\r\nbeta", u"  alpha"},
        {u"\n\ngamma", u"gamma"},
        {u"\r\n\u2028\u2029\v\f\u0085", std::nullopt},
        {u"", std::nullopt},
        {u"\tone\u2029two", u"\tone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.selection).toStdString());
        EXPECT_EQ(TextFinder::firstSelectedLine(c.selection), c.found);
    }
}

TEST_F(ActionTableTest, RecentEntriesEndWithClearMenu) {
    // Hides the fixture's member of the same name; both write to the same recorder, so the calls
    // checked at the end are found there.
    auto env = recorder.environment();
    std::vector<MenuItem> empty = ActionTable::recentEntries({}, env);
    ASSERT_EQ(empty.size(), 1u);  // only a disabled "Clear Menu", without a divider
    EXPECT_EQ(empty[0].title({}), "Clear Menu");
    EXPECT_FALSE(empty[0].isEnabled({}));

    std::vector<RecentItem> recent = {{.kind = RecentItem::Kind::files, .paths = {"/a/x.txt", "/b/y.txt"}},
                                      {.kind = RecentItem::Kind::folders, .paths = {"/old", "/new"}}};
    std::vector<MenuItem> entries = ActionTable::recentEntries(recent, env);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].title({}), recent[0].title());
    EXPECT_EQ(entries[1].title({}), recent[1].title());
    EXPECT_EQ(entries[2].kind, MenuItem::Kind::separator);
    EXPECT_TRUE(entries[3].isEnabled({}));
    // The context is empty, so the entry must carry its own recent item. Running the second of two
    // shows that the entries do not share one.
    entries[1].run({}, false);
    entries[3].run({}, false);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"openRecent " + recent[1].title(), "clearRecent"}));
}

// Each entry of Open Recent shows its kind's symbol; Clear Menu shows none.
TEST_F(ActionTableTest, OpenRecentShowsEachEntrysKindSymbol) {
    recorder.recent = {{.kind = RecentItem::Kind::files, .paths = {"/a/x.txt", "/b/y.txt"}},
                       {.kind = RecentItem::Kind::folders, .paths = {"/old", "/new"}},
                       {.kind = RecentItem::Kind::merge, .paths = {"/b", "/l", "/r", "/o"}},
                       {.kind = RecentItem::Kind::patch, .paths = {"/p.diff"}}};
    QMainWindow main;
    auto* bar = new MenuBar(main.menuBar(), &main, recorder.environment());
    auto* recent = main.menuBar()->findChild<QMenu*>("openRecent");
    ASSERT_NE(recent, nullptr);
    // Emitting the signal plays the opening of the menu without a popup, and the actions are read
    // only afterwards.
    emit recent->aboutToShow();
    const QImage cases[] = {
        SymbolImages::icon("doc.on.doc", SymbolImages::Tone::secondary).pixmap(16).toImage(),
        SymbolImages::icon("folder", SymbolImages::Tone::secondary).pixmap(16).toImage(),
        SymbolImages::icon("arrow.triangle.merge", SymbolImages::Tone::secondary).pixmap(16).toImage(),
        SymbolImages::icon("bandage", SymbolImages::Tone::secondary).pixmap(16).toImage()};
    QList<QAction*> actions = recent->actions();
    // Stops the test on a wrong count, because the checks below index up to actions[5].
    ASSERT_EQ(actions.size(), 6);  // four entries, a divider, Clear Menu
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(actions[i]->icon().isNull());
        // QIcon has no equality operator, so both icons are rendered at 16 and their images
        // compared.
        EXPECT_EQ(actions[i]->icon().pixmap(16).toImage(), cases[i]);
    }
    EXPECT_TRUE(actions[5]->icon().isNull());
    (void)bar;
}

// The window list shows titles as the title bars do: "[*]" is the modified mark or nothing, and
// "[*][*]" a literal "[*]".
TEST_F(ActionTableTest, TheWindowListShowsTitlesAsTheTitleBarDoes) {
    struct Case {
        const char* title;
        bool modified;
        const char* shown;
    };
    // Placeholders are paired from the left: in "three[*][*][*]" the first two make a literal
    // "[*]" and the third is the mark, giving "three[*]*" when modified. A title without a
    // placeholder, like "Home", shows no mark even then.
    const Case cases[] = {
        {"a.txt ↔ b.txt — 12 differences[*]", false, "a.txt ↔ b.txt — 12 differences"},
        {"a.txt ↔ b.txt — 12 differences[*]", true, "a.txt ↔ b.txt — 12 differences*"},
        {"odd[*][*].txt[*]", false, "odd[*].txt"},
        {"odd[*][*].txt[*]", true, "odd[*].txt*"},
        {"three[*][*][*]", true, "three[*]*"},
        {"Home", true, "Home"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QWidget window;
        window.setWindowTitle(QString::fromUtf8(c.title));
        window.setWindowModified(c.modified);
        EXPECT_EQ(MenuBar::shownTitle(window).toStdString(), c.shown);
    }

    QMainWindow main;
    main.setWindowTitle(QString::fromUtf8("x.txt ↔ y.txt — 2 differences[*]"));
    main.setWindowModified(true);
    auto* bar = new MenuBar(main.menuBar(), &main, recorder.environment());
    // A top-level widget has no windowHandle() until its native window is created, which showing
    // it ensures.
    main.show();
    auto* windowMenu = main.menuBar()->findChild<QMenu*>("window");
    ASSERT_NE(windowMenu, nullptr);
    // The same text Qt gives the platform's title bar.
    ASSERT_NE(main.windowHandle(), nullptr);
    EXPECT_EQ(MenuBar::shownTitle(main), main.windowHandle()->title());
    emit windowMenu->aboutToShow();
    QStringList titles;
    for (QAction* action : windowMenu->actions()) titles.push_back(action->text());
    EXPECT_TRUE(titles.contains(QString::fromUtf8("x.txt ↔ y.txt — 2 differences*"))) << titles.join("|").toStdString();
    (void)bar;
}

// The window's menu bar follows its published session; a registered kind's items are in it.
TEST_F(ActionTableTest, AWindowsMenuBarFollowsItsSession) {
    // The order matters: the kinds must be registered before the menu bar is built, since the bar
    // takes its items from the registry then. They are unregistered right after so that the
    // process-wide registry does not carry them into other tests.
    ActionTable::registerWindowCommands("test.merge", mergeCommands);
    ActionTable::registerWindowCommands("test.titles", [](std::shared_ptr<const MenuEnvironment>) {
        MenuItem align = ActionTable::command("alignLines", "", {}, {}, [](const MenuContext&) {});
        // Replaces the fixed title given above, so this item shows that a title computed from the
        // session is refreshed along with it.
        align.title = [](const MenuContext& c) { return c.session<FakeMerge>() ? "Align A&B" : "Align Lines"; };
        return WindowCommands{
            .applies = is("merge"), .slotItems = {{ActionTable::kCompareChangesSlot, {align}}}, .answers = {}};
    });
    QMainWindow main;
    auto* bar = new MenuBar(main.menuBar(), &main, recorder.environment());
    ActionTable::unregisterWindowCommands("test.merge");
    ActionTable::unregisterWindowCommands("test.titles");
    FakeMerge session;
    session.loaded = true;
    ASSERT_NE(bar->action("useLeftForConflict"), nullptr);
    // The loaded session exists but has not been published for this window, so the bar still
    // behaves as for a window without a session.
    EXPECT_FALSE(bar->action("save")->isEnabled());
    EXPECT_FALSE(bar->action("useLeftForConflict")->isVisible());
    EXPECT_EQ(testing::withoutMnemonic(bar->action("nextDifference")->text()), "Next Difference");

    FocusedSessions::shared().publish(&main, &session);
    // Publishing does not update the actions at once; the refresh arrives through the event loop,
    // so the test processes events until the first effect is seen and then checks the others.
    ASSERT_TRUE(testing::processEventsUntil([&] { return bar->action("save")->isEnabled(); }));
    EXPECT_EQ(testing::withoutMnemonic(bar->action("nextDifference")->text()), "Next Conflict");
    EXPECT_TRUE(bar->action("useLeftForConflict")->isVisible());
    // Shown because the window is a merge window, yet disabled because no conflict is selected.
    EXPECT_FALSE(bar->action("useLeftForConflict")->isEnabled());
    // A title with "&" is shown as it is, not as a mnemonic.
    EXPECT_EQ(testing::withoutMnemonic(bar->action("alignLines")->text()), "Align A&&B");

    // A shortcut that arrives before the refresh does nothing for a disabled command.
    session.loaded = false;
    // No events were processed since loaded changed, so the action itself is still enabled and its
    // trigger gets through. The command must ask the item's predicate again at that moment, and
    // the empty log shows that it did.
    bar->action("save")->trigger();
    EXPECT_TRUE(session.calls.empty());
    session.loaded = true;
    bar->action("save")->trigger();
    EXPECT_EQ(session.calls, std::vector<std::string>{"save"});
}

// While the Edit menu is open it shows what the focused field or the window's undo steps allow;
// once it closes, every item's keys work again.
TEST_F(ActionTableTest, TheOpenEditMenuShowsWhatItsTargetCanDo) {
    QUndoStack stack;  // outlives the window, whose guard hands it out until the window is gone
    QMainWindow main;
    auto* content = new QWidget(&main);
    auto* field = new QLineEdit(content);
    auto* button = new QPushButton("Other", content);
    auto* column = new QVBoxLayout(content);
    column->addWidget(field);
    column->addWidget(button);
    main.setCentralWidget(content);
    // Uses the real environment, not the recorder's, because this test is about what the actual
    // focused widgets report they can do.
    auto* bar = new MenuBar(main.menuBar(), &main, std::make_shared<MenuEnvironment>(MenuEnvironment::standard()));
    main.show();
    field->setFocus();
    QCoreApplication::processEvents();
    auto* edit = qobject_cast<QMenu*>(bar->action("undo")->parent());
    ASSERT_NE(edit, nullptr);
    // Opens and closes the menu by its signals and reads the states in between, one digit per id
    // in the given order: "10001" for the five ids means undo and paste are on. The closing signal
    // must follow, since the restricted states last only while the menu is open.
    auto shown = [&](std::initializer_list<const char*> ids) {
        emit edit->aboutToShow();
        std::string on;
        for (const char* id : ids) on += bar->action(id)->isEnabled() ? "1" : "0";
        emit edit->aboutToHide();
        return on;
    };
    const auto ids = {"undo", "redo", "cut", "copy", "paste"};
    // An empty, editable field has no undo steps and no selection, which leaves paste.
    EXPECT_EQ(shown(ids), "00001");
    EXPECT_TRUE(bar->action("undo")->isEnabled());  // closed: the keys reach the commands again
    EXPECT_TRUE(bar->action("cut")->isEnabled());

    field->insert("abc");
    field->selectAll();
    // The insertion can be undone and the selection can be cut or copied; redo stays off because
    // nothing was undone.
    EXPECT_EQ(shown(ids), "10111");
    // Driven from the keyboard, the menu bar takes the keys (the field drops its selection); the
    // items still speak of the field.
    main.menuBar()->setFocus(Qt::MenuBarFocusReason);
    QCoreApplication::processEvents();
    // Cut and copy go off with the lost selection, while undo and paste still answer for the field
    // and not for the menu bar that now has the focus.
    EXPECT_EQ(shown(ids), "10001");
    field->setFocus();
    QCoreApplication::processEvents();
    field->selectAll();
    field->setReadOnly(true);
    // Read-only text can still be copied, but the commands that would change it, undo included,
    // are off.
    EXPECT_EQ(shown(ids), "00010");

    // Outside a text field, a window with undo steps of its own answers from them.
    new WindowCloseGuard(
        &main, [] { return true; }, [&stack] { return &stack; });
    // The focus has to leave the text field first, because a focused field answers from its own
    // undo steps and the window's stack would not be asked.
    button->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown({"undo", "redo", "cut"}), "000");
    // Pushing hands the command to the stack, which owns and deletes it. That gives one step to
    // undo and none to redo; undoing it below turns "10" into "01".
    stack.push(new QUndoCommand("Typing"));
    EXPECT_EQ(shown({"undo", "redo"}), "10");
    stack.undo();
    EXPECT_EQ(shown({"undo", "redo"}), "01");
}

TEST_F(ActionTableTest, ADestroyedSessionReadsAsAbsent) {
    QMainWindow main;
    auto* session = new FakeFolder;
    FocusedSessions::shared().publish(&main, session);
    EXPECT_EQ(FocusedSessions::shared().context(&main).session<FakeFolder>(), session);
    // Asking for a type the published object does not have gives null, which is what the kinds'
    // predicates rely on.
    EXPECT_EQ(FocusedSessions::shared().context(&main).session<FakeMerge>(), nullptr);
    // Deleted while still published and without notice to the registry. The window's next context
    // must hold null here, not a dangling pointer.
    delete session;
    EXPECT_EQ(FocusedSessions::shared().context(&main).sessionObject, nullptr);
    EXPECT_EQ(FocusedSessions::shared().context(nullptr).window, nullptr);
}

// The combinations the desktops take for themselves, and close ones they leave.
TEST(ReservedShortcutsTest, TheDesktopsCombinationsAreKnown) {
    // The entries marked false sit close to reserved ones, so a rule that is too broad fails as
    // well. Ctrl+Alt+L is reserved, for example, but Ctrl+Shift+L and Ctrl+Alt+Shift+L are not,
    // and Alt+Shift+Up is while Alt+Up is free.
    const std::pair<QKeyCombination, bool> cases[] = {
        {Qt::CTRL | Qt::ALT | Qt::Key_Up, true},
        {Qt::CTRL | Qt::ALT | Qt::Key_Down, true},
        {Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Left, true},
        {Qt::CTRL | Qt::ALT | Qt::Key_L, true},
        {Qt::CTRL | Qt::ALT | Qt::Key_T, true},
        {Qt::CTRL | Qt::ALT | Qt::Key_D, true},
        {Qt::CTRL | Qt::ALT | Qt::Key_Delete, true},
        {Qt::CTRL | Qt::ALT | Qt::Key_Backspace, true},
        {Qt::CTRL | Qt::ALT | Qt::Key_Tab, true},
        {Qt::CTRL | Qt::ALT | Qt::Key_F2, true},
        {Qt::META | Qt::Key_W, true},
        {Qt::META | Qt::CTRL | Qt::Key_W, true},
        {Qt::ALT | Qt::Key_Tab, true},
        {Qt::ALT | Qt::Key_Space, true},
        {Qt::ALT | Qt::Key_F4, true},
        {Qt::CTRL | Qt::Key_Escape, true},
        // openbox: windows to other desktops, window cycling, screenshots.
        {Qt::ALT | Qt::SHIFT | Qt::Key_Left, true},
        {Qt::ALT | Qt::SHIFT | Qt::Key_Right, true},
        {Qt::ALT | Qt::SHIFT | Qt::Key_Up, true},
        {Qt::ALT | Qt::SHIFT | Qt::Key_Down, true},
        {Qt::ALT | Qt::Key_Escape, true},
        {Qt::Key_Print, true},
        {Qt::ALT | Qt::Key_Print, true},
        // GNOME: unmaximize, window moving and resizing, maximize, the application's windows.
        {Qt::ALT | Qt::Key_F5, true},
        {Qt::ALT | Qt::Key_F8, true},
        {Qt::ALT | Qt::Key_F10, true},
        {Qt::ALT | Qt::SHIFT | Qt::Key_F6, true},
        {Qt::ALT | Qt::Key_QuoteLeft, true},
        {Qt::CTRL | Qt::ALT | Qt::Key_Escape, true},
        {Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Tab, true},
        {Qt::ALT | Qt::Key_Up, false},
        {Qt::ALT | Qt::SHIFT | Qt::Key_Home, false},
        {Qt::ALT | Qt::SHIFT | Qt::Key_End, false},
        {Qt::ALT | Qt::SHIFT | Qt::Key_Insert, false},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_L, false},
        {Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_L, false},
        {Qt::CTRL | Qt::ALT | Qt::Key_W, false},
        {Qt::SHIFT | Qt::Key_F5, false},
        {Qt::Key_F1, false},
        {Qt::Key_F10, false},
        {Qt::CTRL | Qt::Key_Tab, false},
    };
    for (const auto& [combination, reserved] : cases)
        EXPECT_EQ(ReservedShortcuts::isReserved(QKeySequence(combination)), reserved)
            << QKeySequence(combination).toString().toStdString();
}

// The shared items alone leave the desktops' keys alone.
TEST_F(ActionTableTest, NoSharedShortcutIsOneTheDesktopsKeep) {
    // Goes through the table without kinds, submenu entries included, so a new shared item is
    // checked as soon as it gets a shortcut.
    for (auto& [path, entry] : allItems(menus)) {
        if (entry->shortcut.isEmpty()) continue;
        EXPECT_FALSE(ReservedShortcuts::isReserved(entry->shortcut)) << entry->id;
    }
}

TEST_F(ActionTableTest, AShortcutIsLookedUpById) {
    EXPECT_EQ(ActionTable::shortcut("nextDifference", {}), QKeySequence(Qt::ALT | Qt::Key_Down));
    // The kind is handed in directly, so its slot items can be looked up without registering it.
    EXPECT_EQ(ActionTable::shortcut("useLeftForAll", {mergeCommands(env)}),
              QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Left));
    // An unknown id gives an empty sequence and no error, so a caller that builds text from it
    // must be ready for no keys.
    EXPECT_TRUE(ActionTable::shortcut("noSuchItem", {}).isEmpty());
}

}  // namespace
}  // namespace brindleaf
