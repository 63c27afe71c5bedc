#include "app/shell/action_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenuBar>

#include "app/shell/menu_bar.h"
#include "app/shell/test_application.h"
#include "app/shell/text_finder.h"

namespace brindleaf {
namespace {

// A comparison session whose every answer the test sets; calls are logged.
class FakeComparison : public QObject, public ComparisonMenuSession {
public:
    Pane panes[2] = {};
    PaneSide focused = PaneSide::left;
    bool texts = false, current = false, sessionSavable = false, searchVisible = false;
    std::u16string query;
    std::optional<int> difference;
    bool previous = false, next = false;
    bool copyTo[2] = {false, false};  // indexed by target side
    bool syncPoint = false, alignmentHere = false;
    std::size_t syncPoints = 0;
    bool swap = false, lock[2] = {false, false}, adjacent[2] = {false, false};  // [backward, forward]
    bool bytes = false, json = false, xml = false, structured[2] = {false, false}, structure = false, gitHead = false;
    bool lineNavigation = false;
    std::optional<std::filesystem::path> working;
    std::string alignTitle = "Align Lines";
    DiffOptions diffOptions;
    bool highlighting = false, onlyDifferences = false, wraps = false, moved = false, whitespace = false, syncs = false;
    int context = 3;
    std::vector<std::string> calls;

    Pane pane(PaneSide side) const override { return panes[static_cast<int>(side)]; }
    PaneSide focusedSide() const override { return focused; }
    bool canSave(PaneSide side) const override {
        const Pane& p = panes[static_cast<int>(side)];
        return p.isLoaded && !p.isBinary && p.isDirty && !p.hasRevision && !p.hasDocumentKind && !p.isLockedByUser;
    }
    bool bothTextsLoaded() const override { return texts; }
    bool isDiffCurrent() const override { return current; }
    std::string windowTitle() const override { return "a.txt ↔ b.txt"; }
    QWidget* window() const override { return nullptr; }
    void chooseFile(PaneSide side) override { log("chooseFile", side); }
    QCoro::Task<> pasteText(PaneSide side) override {
        log("pasteText", side);
        co_return;
    }
    void saveFocusedPane() override { calls.push_back("saveFocusedPane"); }
    void saveFocusedPaneAs() override { calls.push_back("saveFocusedPaneAs"); }
    void saveAllPanes() override { calls.push_back("saveAllPanes"); }
    void revertFocusedPane() override { calls.push_back("revertFocusedPane"); }
    bool canSaveSession() const override { return sessionSavable; }
    void saveSession() override { calls.push_back("saveSession"); }
    void exportPatch() override { calls.push_back("exportPatch"); }
    void exportReport() override { calls.push_back("exportReport"); }
    std::optional<std::string> reportHTML() const override {
        if (!texts || !current) return std::nullopt;
        return "<p>report</p>";
    }
    void showSearch() override { calls.push_back("showSearch"); }
    bool isSearchVisible() const override { return searchVisible; }
    std::u16string searchQuery() const override { return query; }
    void findNext() override { calls.push_back("findNext"); }
    void findPrevious() override { calls.push_back("findPrevious"); }
    void search(const std::u16string& text) override {
        calls.push_back("search " + QString::fromStdU16String(text).toStdString());
    }
    bool isSyntaxHighlightingEnabled() const override { return highlighting; }
    void setSyntaxHighlightingEnabled(bool on) override { highlighting = on; }
    bool showsOnlyDifferences() const override { return onlyDifferences; }
    void setShowsOnlyDifferences(bool on) override { onlyDifferences = on; }
    int contextLines() const override { return context; }
    void setContextLines(int lines) override { context = lines; }
    bool wrapsLines() const override { return wraps; }
    void setWrapsLines(bool on) override { wraps = on; }
    bool detectsMovedLines() const override { return moved; }
    void setDetectsMovedLines(bool on) override { moved = on; }
    bool showsWhitespace() const override { return whitespace; }
    void setShowsWhitespace(bool on) override { whitespace = on; }
    bool syncsHorizontalScrolling() const override { return syncs; }
    void setSyncsHorizontalScrolling(bool on) override { syncs = on; }
    std::optional<int> currentDifference() const override { return difference; }
    bool canGoToPreviousDifference() const override { return previous; }
    bool canGoToNextDifference() const override { return next; }
    void goToPreviousDifference() override { calls.push_back("goToPreviousDifference"); }
    void selectDifference(int index, bool reveal) override {
        calls.push_back("selectDifference " + std::to_string(index) + (reveal ? " reveal" : ""));
    }
    bool canCopy(TransferDirection direction) const override {
        return copyTo[static_cast<int>(TransferDirections::target(direction))];
    }
    void copyDifference(int index, TransferDirection direction) override {
        calls.push_back("copyDifference " + std::to_string(index) +
                        (direction == TransferDirection::leftToRight ? " toRight" : " toLeft"));
    }
    void copyAll(TransferDirection direction) override {
        calls.push_back(direction == TransferDirection::leftToRight ? "copyAll toRight" : "copyAll toLeft");
    }
    void scheduleComparison(std::optional<std::chrono::milliseconds> delay) override {
        calls.push_back(delay ? "scheduleComparison later" : "scheduleComparison now");
    }
    std::string alignLinesTitle() const override { return alignTitle; }
    bool hasCursorSyncPoint() const override { return syncPoint; }
    void alignCursorLines() override { calls.push_back("alignCursorLines"); }
    bool hasAlignmentAtCursor() const override { return alignmentHere; }
    void removeAlignmentAtCursor() override { calls.push_back("removeAlignmentAtCursor"); }
    std::size_t syncPointCount() const override { return syncPoints; }
    void removeAllSyncPoints() override {
        syncPoints = 0;
        calls.push_back("removeAllSyncPoints");
    }
    bool canSwapSides() const override { return swap; }
    void swapSides() override { calls.push_back("swapSides"); }
    bool canToggleLock(PaneSide side) const override { return lock[static_cast<int>(side)]; }
    void toggleLock(PaneSide side) override { log("toggleLock", side); }
    bool hasAdjacentFolderFile(bool forward) const override { return adjacent[forward ? 1 : 0]; }
    QCoro::Task<> openAdjacentFolderFile(bool forward) override {
        calls.push_back(forward ? "openAdjacentFolderFile forward" : "openAdjacentFolderFile backward");
        co_return;
    }
    bool canCompareBytes() const override { return bytes; }
    void compareBytes() override { calls.push_back("compareBytes"); }
    void copyPatch() override { calls.push_back("copyPatch"); }
    bool isJSONComparison() const override { return json; }
    void formatJSON(bool sortKeys) override { calls.push_back(sortKeys ? "formatJSON sorted" : "formatJSON"); }
    bool isXMLComparison() const override { return xml; }
    void formatXML() override { calls.push_back("formatXML"); }
    bool hasStructuredFormat(PaneSide side) const override { return structured[static_cast<int>(side)]; }
    bool showsStructure() const override { return structure; }
    void setShowsStructure(bool on) override { structure = on; }
    bool canCompareWithGitHead() const override { return gitHead; }
    void compareFocusedFileWithGitHead() override { calls.push_back("compareFocusedFileWithGitHead"); }
    void showFileHistory() override { calls.push_back("showFileHistory"); }
    std::optional<std::filesystem::path> workingFile(PaneSide) const override { return working; }
    DiffOptions options() const override { return diffOptions; }
    void setOptions(const DiffOptions& options) override { diffOptions = options; }
    void showIgnoreRules() override { calls.push_back("showIgnoreRules"); }
    bool canGoToLine() const override { return lineNavigation; }
    void showGoToLine() override { calls.push_back("showGoToLine"); }

private:
    void log(const char* what, PaneSide side) {
        calls.push_back(std::string(what) + " " + std::string(PaneSides::rawValue(side)));
    }
};

class FakeFolder : public QObject, public FolderMenuSession {
public:
    bool result = false, bothFolders = false;
    std::vector<std::string> calls;
    bool hasResult() const override { return result; }
    bool canSaveSession() const override { return bothFolders; }
    void saveSession() override { calls.push_back("saveSession"); }
    void exportReport() override { calls.push_back("exportReport"); }
    std::optional<std::string> reportHTML() const override {
        if (!result) return std::nullopt;
        return "<p>folders</p>";
    }
    std::string windowTitle() const override { return "old ↔ new"; }
    QWidget* window() const override { return nullptr; }
    void compare() override { calls.push_back("compare"); }
    void requestNameFilterFocus() override { calls.push_back("requestNameFilterFocus"); }
};

class FakeMerge : public QObject, public MergeMenuSession {
public:
    bool loaded = false;
    int conflicts = 0;
    std::optional<int> current;
    std::vector<std::string> calls;
    bool isLoaded() const override { return loaded; }
    QCoro::Task<bool> save() override {
        calls.push_back("save");
        co_return true;
    }
    int conflictCount() const override { return conflicts; }
    std::optional<int> currentConflict() const override { return current; }
    void goToPreviousConflict() override { calls.push_back("goToPreviousConflict"); }
    void goToNextConflict() override { calls.push_back("goToNextConflict"); }
    void resolveCurrent(ConflictResolution resolution) override {
        calls.push_back("resolveCurrent " + std::to_string(static_cast<int>(resolution)));
    }
    void resolveAll(ConflictResolution resolution) override {
        calls.push_back("resolveAll " + std::to_string(static_cast<int>(resolution)));
    }
};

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
std::vector<std::pair<std::string, const MenuItem*>> allItems(const std::vector<Menu>& menus) {
    std::vector<std::pair<std::string, const MenuItem*>> items;
    ActionTable::forEachItem(menus, [&](const std::string& path, const MenuItem& item) {
        if (!item.id.empty()) items.emplace_back(path, &item);
    });
    return items;
}

const MenuItem& item(const std::vector<Menu>& menus, std::string_view id) {
    for (auto& [path, entry] : allItems(menus)) {
        if (entry->id == id) return *entry;
    }
    throw std::runtime_error("no item " + std::string(id));
}

void run(const std::vector<Menu>& menus, std::string_view id, const MenuContext& context, bool checked = false) {
    const MenuItem& entry = item(menus, id);
    ASSERT_TRUE(entry.isEnabled(context)) << id;
    entry.run(context, checked);
}

std::set<std::string> words(std::string_view text) {
    std::set<std::string> set;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;) set.insert(word);
    return set;
}

class ActionTableTest : public ::testing::Test {
protected:
    QApplication& app = testing::application();
    Recorder recorder;
    std::vector<Menu> menus = ActionTable::menus(recorder.environment());
    QWidget window;
};

// The whole menu bar as it stands with no window: every menu, title, shortcut in order.
TEST_F(ActionTableTest, TheMenuBarHoldsEveryCommandInOrder) {
    std::string layout;
    MenuContext none;
    for (const Menu& menu : menus) {
        layout += menu.title + ":\n";
        ActionTable::forEachItem({menu}, [&](const std::string& path, const MenuItem& entry) {
            std::string indent(2 * static_cast<std::size_t>(std::count(path.begin(), path.end(), '/') + 1), ' ');
            switch (entry.kind) {
                case MenuItem::Kind::separator: layout += indent + "---\n"; return;
                case MenuItem::Kind::windowList: layout += indent + "(windows)\n"; return;
                default: break;
            }
            layout += indent + entry.title(none);
            if (!entry.shortcut.isEmpty()) layout += " [" + entry.shortcut.toString().toStdString() + "]";
            layout += "\n";
        });
    }
    EXPECT_EQ(layout,
              "File:\n"
              "  New File Comparison [Ctrl+N]\n"
              "  New Text Comparison [Ctrl+Alt+N]\n"
              "  New Folder Comparison [Ctrl+Shift+N]\n"
              "  New Three-Way Merge [Ctrl+Alt+M]\n"
              "  Open Patch… [Ctrl+Alt+O]\n"
              "  Open Recent\n"
              "  ---\n"
              "  Open Left File… [Ctrl+O]\n"
              "  Open Right File… [Ctrl+Shift+O]\n"
              "  ---\n"
              "  Paste Text as Left\n"
              "  Paste Text as Right\n"
              "  ---\n"
              "  Close Window [Ctrl+W]\n"
              "  Save [Ctrl+S]\n"
              "  Save As… [Ctrl+Shift+S]\n"
              "  Save All [Ctrl+Alt+S]\n"
              "  ---\n"
              "  Revert to Saved\n"
              "  ---\n"
              "  Save Session…\n"
              "  Export Patch… [Ctrl+Shift+E]\n"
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
              "  Syntax Highlighting\n"
              "  Show Only Differences [Ctrl+Shift+D]\n"
              "  Lines Around Differences\n"
              "    None\n"
              "    1\n"
              "    2\n"
              "    3\n"
              "    5\n"
              "    10\n"
              "    20\n"
              "  Wrap Lines [Meta+Ctrl+W]\n"
              "  Show Moved Lines\n"
              "  Show Whitespace\n"
              "  Synchronize Horizontal Scrolling\n"
              "Compare:\n"
              "  Previous Difference [Ctrl+Alt+Up]\n"
              "  Next Difference [Ctrl+Alt+Down]\n"
              "  ---\n"
              "  Use Left for This Conflict [Ctrl+Alt+Left]\n"
              "  Use Right for This Conflict [Ctrl+Alt+Right]\n"
              "  Use Both, Left First [Ctrl+Alt+Shift+Down]\n"
              "  Use Left for All Conflicts [Ctrl+Alt+Shift+Left]\n"
              "  Use Right for All Conflicts [Ctrl+Alt+Shift+Right]\n"
              "  Copy Difference to Right [Ctrl+Alt+Right]\n"
              "  Copy Difference to Left [Ctrl+Alt+Left]\n"
              "  Copy All to Right [Ctrl+Alt+Shift+Right]\n"
              "  Copy All to Left [Ctrl+Alt+Shift+Left]\n"
              "  ---\n"
              "  Align Lines [Ctrl+Alt+L]\n"
              "  Remove Alignment\n"
              "  Remove All Alignments\n"
              "  ---\n"
              "  Swap Sides [Ctrl+Alt+X]\n"
              "  Lock Left Side\n"
              "  Lock Right Side\n"
              "  Previous Changed File [Ctrl+Alt+[]\n"
              "  Next Changed File [Ctrl+Alt+]]\n"
              "  ---\n"
              "  Compare Bytes (Hex) [Ctrl+Alt+B]\n"
              "  Copy Patch [Ctrl+Alt+Shift+C]\n"
              "  ---\n"
              "  Format JSON [Meta+Ctrl+J]\n"
              "  Compare Structure [Ctrl+Alt+J]\n"
              "  Format XML [Meta+Ctrl+X]\n"
              "  ---\n"
              "  Compare with Git HEAD [Meta+Ctrl+G]\n"
              "  Show File History [Meta+Ctrl+H]\n"
              "  Show Git Changes… [Meta+Ctrl+Shift+G]\n"
              "  ---\n"
              "  Whitespace\n"
              "    Compare Whitespace\n"
              "    Ignore Whitespace Changes\n"
              "    Ignore All Whitespace\n"
              "    Ignore Indentation\n"
              "    Ignore Trailing Whitespace\n"
              "  Ignore Case\n"
              "  Ignore Blank Lines\n"
              "  Ignore Comments\n"
              "  Ignore Rules… [Ctrl+Alt+I]\n"
              "  ---\n"
              "  Go to Line… [Ctrl+L]\n"
              "  ---\n"
              "  Recompare [Ctrl+R]\n"
              "Window:\n"
              "  Minimize [Ctrl+M]\n"
              "  Zoom\n"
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

// For each kind of key window and a few session states: every item's title, whether it is shown,
// whether it is enabled and whether its switch is on.
TEST_F(ActionTableTest, EveryItemFollowsTheKeyWindow) {
    const std::string always =
        "newFileComparison newTextComparison newFolderComparison newThreeWayMerge openPatch quit undo redo "
        "cut copy "
        "paste selectAll findMenu find settings showGitChanges home help checkForUpdates "
        "installCommandLineTool about ";
    const std::string textFinding = "findAndReplace findNext findPrevious useSelectionForFind jumpToSelection ";
    const std::string aWindow = "closeWindow minimize zoom ";
    const std::string viewItems =
        "syntaxHighlighting showOnlyDifferences linesAroundDifferences contextLines0 contextLines1 "
        "contextLines2 "
        "contextLines3 contextLines5 contextLines10 contextLines20 wrapLines showMovedLines showWhitespace "
        "syncHorizontalScrolling ";
    const std::string comparisonBasics =
        "openLeftFile openRightFile pasteTextAsLeft pasteTextAsRight whitespace whitespace.exact "
        "whitespace.ignoreChanges whitespace.ignoreAll whitespace.ignoreLeading whitespace.ignoreTrailing "
        "ignoreCase "
        "ignoreBlankLines ignoreComments ignoreRules recompare ";
    const std::string mergeItems =
        "useLeftForConflict useRightForConflict useBothLeftFirst useLeftForAll useRightForAll";
    const std::string copyItems = "copyDifferenceToRight copyDifferenceToLeft copyAllToRight copyAllToLeft";

    // Two loaded texts, compared, nothing selected or changed.
    auto makeLoaded = [](FakeComparison& session) {
        session.panes[0] = session.panes[1] = {.isLoaded = true};
        session.texts = session.current = session.sessionSavable = session.previous = session.next = true;
        session.copyTo[0] = session.copyTo[1] = true;
        session.swap = session.lock[0] = session.lock[1] = session.bytes = session.gitHead = true;
        session.lineNavigation = true;
    };
    FakeComparison loaded;
    makeLoaded(loaded);

    FakeComparison edited;  // the right pane was just edited; the re-comparison is pending
    makeLoaded(edited);
    edited.panes[1].isDirty = true;
    edited.current = false;
    edited.difference = 1;
    edited.syncPoint = edited.alignmentHere = true;
    edited.syncPoints = 2;
    edited.alignTitle = "Align Left Line 3 with Right Line 4";

    FakeComparison revision;  // the right pane shows a Git revision; two JSON documents
    makeLoaded(revision);
    revision.panes[1].hasRevision = true;
    revision.copyTo[1] = false;
    revision.lock[1] = false;
    revision.difference = 0;
    revision.panes[0].isDirty = true;
    revision.json = revision.structured[0] = revision.structured[1] = revision.structure = true;
    revision.adjacent[1] = true;
    revision.highlighting = true;
    revision.context = 5;
    revision.diffOptions = {.whitespace = WhitespaceComparison::ignoreLeading, .ignoreCase = true};

    FakeComparison locked;  // the focused left pane is locked by the user, one side is XML
    makeLoaded(locked);
    locked.panes[0].isLockedByUser = true;
    locked.copyTo[0] = false;
    locked.xml = true;
    locked.structured[0] = true;  // only one side structured: no structure view
    locked.next = false;

    FakeFolder folderWaiting;
    folderWaiting.bothFolders = true;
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

    struct Case {
        const char* name;
        MenuContext context;
        std::string enabled;                          // ids of the enabled items
        std::map<std::string, std::string> titles{};  // titles that differ from the ones with no window
        std::string checked = "contextLines3 whitespace.exact";
    };
    const std::string comparisonShown = always + textFinding + aWindow + viewItems + comparisonBasics;
    const std::vector<Case> cases = {
        {"no window", {}, always + textFinding},
        {"another kind of window", {.window = &window}, always + textFinding + aWindow},
        {"folder window before its first result",
         {.window = &window, .folderSession = &folderWaiting},
         always + aWindow + "saveSession recompare",
         {{"find", "Filter by Name…"}}},
        {"folder window with a result",
         {.window = &window, .folderSession = &folderDone},
         always + aWindow + "saveSession exportReport print recompare",
         {{"find", "Filter by Name…"}}},
        {"merge window at its setup form",
         {.window = &window, .mergeSession = &mergeSetup},
         always + textFinding + aWindow,
         {{"previousDifference", "Previous Conflict"}, {"nextDifference", "Next Conflict"}}},
        {"merge window with conflicts, none selected",
         {.window = &window, .mergeSession = &mergeLoaded},
         always + textFinding + aWindow + "save previousDifference nextDifference useLeftForAll useRightForAll",
         {{"previousDifference", "Previous Conflict"}, {"nextDifference", "Next Conflict"}}},
        {"merge window with a selected conflict",
         {.window = &window, .mergeSession = &mergeSelected},
         always + textFinding + aWindow + "save previousDifference nextDifference " + mergeItems,
         {{"previousDifference", "Previous Conflict"}, {"nextDifference", "Next Conflict"}}},
        {"comparison, loaded and unchanged",
         {.window = &window, .session = &loaded},
         comparisonShown + "saveAs saveSession exportPatch exportReport print previousDifference nextDifference "
                           "copyAllToRight copyAllToLeft swapSides lockLeftSide lockRightSide compareBytes copyPatch "
                           "compareWithGitHead showFileHistory goToLine",
         {{"find", "Find in Both Panes…"}}},
        {"comparison just edited on the unfocused side",
         {.window = &window, .session = &edited},
         comparisonShown + "saveAs saveAll saveSession exportPatch previousDifference nextDifference copyAllToRight "
                           "copyAllToLeft alignLines removeAlignment removeAllAlignments swapSides lockLeftSide "
                           "lockRightSide compareBytes copyPatch compareWithGitHead showFileHistory goToLine",
         {{"find", "Find in Both Panes…"}, {"alignLines", "Align Left Line 3 with Right Line 4"}}},
        {"comparison with a Git revision on the right and a selected difference",
         {.window = &window, .session = &revision},
         comparisonShown + "save saveAs saveAll revertToSaved saveSession exportPatch exportReport print "
                           "previousDifference nextDifference copyDifferenceToLeft copyAllToLeft swapSides "
                           "lockLeftSide nextChangedFile compareBytes copyPatch formatJSON compareStructure "
                           "compareWithGitHead showFileHistory goToLine",
         {{"find", "Find in Both Panes…"}},
         "syntaxHighlighting contextLines5 compareStructure whitespace.ignoreLeading ignoreCase"},
        {"comparison with the focused side locked",
         {.window = &window, .session = &locked},
         comparisonShown + "saveSession exportPatch exportReport print previousDifference copyAllToRight swapSides "
                           "lockLeftSide lockRightSide compareBytes copyPatch formatXML compareWithGitHead "
                           "showFileHistory goToLine",
         {{"find", "Find in Both Panes…"}},
         "lockLeftSide contextLines3 whitespace.exact"},
    };
    MenuContext none;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::set<std::string> enabled = words(c.enabled);
        const std::set<std::string> checked = words(c.checked);
        const bool merge = c.context.mergeSession != nullptr;
        for (auto& [path, entry] : allItems(menus)) {
            if (entry->kind == MenuItem::Kind::recentItems || entry->kind == MenuItem::Kind::windowList) continue;
            SCOPED_TRACE(entry->id);
            bool mergeOnly = words(mergeItems).contains(entry->id);
            bool copyOnly = words(copyItems).contains(entry->id);
            EXPECT_EQ(entry->isVisible(c.context), mergeOnly ? merge : copyOnly ? !merge : true);
            EXPECT_EQ(entry->isEnabled(c.context), enabled.contains(entry->id));
            auto title = c.titles.find(entry->id);
            EXPECT_EQ(entry->title(c.context), title != c.titles.end() ? title->second : entry->title(none));
            if (entry->checked) {
                EXPECT_EQ(entry->checked(c.context), checked.contains(entry->id));
            }
        }
        for (const std::string& id : enabled) EXPECT_NO_THROW(item(menus, id)) << id;
    }
}

// The shortcuts in force for a key window: those of the shown items, each once.
TEST_F(ActionTableTest, TheKeyMapHasNoDuplicates) {
    FakeComparison comparison;
    FakeFolder folder;
    FakeMerge merge;
    const MenuContext contexts[] = {{},
                                    {.window = &window},
                                    {.window = &window, .session = &comparison},
                                    {.window = &window, .folderSession = &folder},
                                    {.window = &window, .mergeSession = &merge}};
    for (const MenuContext& context : contexts) {
        std::map<QString, std::string> seen;
        std::size_t count = 0;
        for (auto& [path, entry] : allItems(menus)) {
            if (entry->shortcut.isEmpty() || !entry->isVisible(context)) continue;
            ++count;
            auto [at, inserted] = seen.emplace(entry->shortcut.toString(), entry->id);
            EXPECT_TRUE(inserted) << entry->shortcut.toString().toStdString() << " of " << entry->id << " and "
                                  << at->second;
        }
        EXPECT_GT(count, 50u);
    }
}

TEST_F(ActionTableTest, NewWindowCommandsOpenAFreshEmptyRequestEachTime) {
    MenuContext none;
    for (int i = 0; i < 2; ++i) {
        for (const char* id : {"newFileComparison", "newTextComparison", "newFolderComparison", "newThreeWayMerge"})
            run(menus, id, none);
    }
    ASSERT_EQ(recorder.opened.size(), 8u);
    const auto& file = std::get<ComparisonRequest>(recorder.opened[0].second);
    EXPECT_EQ(recorder.opened[0].first, "comparison");
    EXPECT_FALSE(file.isTextComparison);
    EXPECT_EQ(file.gitRevision, "HEAD");
    EXPECT_FALSE(file.left || file.right || file.options || file.folderSession);
    EXPECT_TRUE(std::get<ComparisonRequest>(recorder.opened[1].second).isTextComparison);
    EXPECT_EQ(recorder.opened[2].first, "folders");
    EXPECT_EQ(std::get<FolderRequest>(recorder.opened[2].second),
              (FolderRequest{.id = std::get<FolderRequest>(recorder.opened[2].second).id}));
    EXPECT_EQ(recorder.opened[3].first, "merge");
    // The second round made new requests: new windows.
    EXPECT_NE(file.id, std::get<ComparisonRequest>(recorder.opened[4].second).id);
    EXPECT_NE(std::get<MergeRequest>(recorder.opened[3].second).id,
              std::get<MergeRequest>(recorder.opened[7].second).id);
}

TEST_F(ActionTableTest, PatchAndGitPanelsOpenAWindowOnlyWhenSomethingIsChosen) {
    FakeComparison session;
    session.working = std::filesystem::path("/repo/src/main.c");
    MenuContext context{.window = &window, .session = &session};
    run(menus, "openPatch", context);
    run(menus, "showGitChanges", context);
    EXPECT_TRUE(recorder.opened.empty());  // both panels cancelled
    EXPECT_EQ(recorder.gitPanelStart, std::filesystem::path("/repo/src"));

    recorder.chosen = "/work/fix.patch";
    run(menus, "openPatch", context);
    run(menus, "openPatch", context);
    ASSERT_EQ(recorder.opened.size(), 2u);
    const auto& patch = std::get<PatchRequest>(recorder.opened[0].second);
    EXPECT_EQ(patch.patch, std::filesystem::path("/work/fix.patch"));
    EXPECT_FALSE(patch.base);
    EXPECT_NE(patch.id, std::get<PatchRequest>(recorder.opened[1].second).id);

    recorder.chosen = "/repo";
    run(menus, "showGitChanges", MenuContext{});
    EXPECT_FALSE(recorder.gitPanelStart);
    ASSERT_EQ(recorder.opened.size(), 3u);
    EXPECT_EQ(recorder.opened[2].first, "git");
    EXPECT_EQ(std::get<GitRequest>(recorder.opened[2].second).folder, std::filesystem::path("/repo"));
}

TEST_F(ActionTableTest, CompareCommandsCallTheKeySession) {
    FakeComparison session;
    session.panes[0] = session.panes[1] = {.isLoaded = true};
    session.texts = session.current = session.next = session.previous = true;
    session.copyTo[0] = session.copyTo[1] = true;
    session.syncPoints = 1;
    session.diffOptions = {.ignoredPatterns = {"^#"}};
    MenuContext context{.window = &window, .session = &session};

    run(menus, "nextDifference", context);  // none selected: the first
    session.difference = 2;
    run(menus, "nextDifference", context);
    session.next = false;
    item(menus, "nextDifference").run(context, false);  // at the last: a sound, nothing else
    run(menus, "copyDifferenceToLeft", context);
    run(menus, "copyAllToRight", context);
    run(menus, "removeAllAlignments", context);
    run(menus, "ignoreCase", context, /*checked=*/true);
    run(menus, "whitespace.ignoreAll", context, /*checked=*/true);
    run(menus, "recompare", context);
    session.structure = true;  // the structure view can always be left
    run(menus, "compareStructure", context, /*checked=*/false);
    EXPECT_FALSE(session.structure);
    EXPECT_EQ(session.calls,
              (std::vector<std::string>{"selectDifference 0 reveal", "selectDifference 3 reveal",
                                        "copyDifference 2 toLeft", "copyAll toRight", "removeAllSyncPoints",
                                        "scheduleComparison now", "scheduleComparison now"}));
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"beep"});
    // Each switch changed its own field only; the ignored patterns stayed.
    EXPECT_EQ(
        session.diffOptions,
        (DiffOptions{.whitespace = WhitespaceComparison::ignoreAll, .ignoreCase = true, .ignoredPatterns = {"^#"}}));

    // Without a selected difference the copy step only sounds.
    session.difference.reset();
    item(menus, "copyDifferenceToRight").run(context, false);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"beep", "beep"}));

    FakeFolder folder;
    run(menus, "recompare", {.window = &window, .folderSession = &folder});
    run(menus, "find", {.window = &window, .folderSession = &folder});
    EXPECT_EQ(folder.calls, (std::vector<std::string>{"compare", "requestNameFilterFocus"}));

    FakeMerge merge;
    merge.loaded = true;
    merge.conflicts = 1;
    merge.current = 0;
    MenuContext mergeContext{.window = &window, .mergeSession = &merge};
    for (const char* id : {"save", "previousDifference", "nextDifference", "useBothLeftFirst", "useRightForAll"})
        run(menus, id, mergeContext);
    EXPECT_EQ(merge.calls, (std::vector<std::string>{"save", "goToPreviousConflict", "goToNextConflict",
                                                     "resolveCurrent 2", "resolveAll 1"}));
}

TEST_F(ActionTableTest, FindCommandsUseTheFindBarOrTheTextFinder) {
    FakeComparison session;
    MenuContext context{.window = &window, .session = &session};
    run(menus, "find", context);
    run(menus, "findNext", context);  // the find bar is hidden: the text finder
    session.searchVisible = true;
    run(menus, "findNext", context);  // shown but empty: the text finder too
    session.query = u"alpha";
    run(menus, "findNext", context);
    run(menus, "findPrevious", context);
    run(menus, "useSelectionForFind", context);  // no selection: a sound
    recorder.selection = u"  alpha";
    run(menus, "useSelectionForFind", context);
    EXPECT_EQ(session.calls, (std::vector<std::string>{"showSearch", "findNext", "findPrevious", "search   alpha"}));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"textFinder 2", "textFinder 2", "beep"}));

    recorder.calls.clear();
    for (const char* id :
         {"find", "findAndReplace", "findNext", "findPrevious", "useSelectionForFind", "jumpToSelection"})
        run(menus, id, MenuContext{});
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"textFinder 1", "textFinder 12", "textFinder 2", "textFinder 3",
                                                        "textFinder 7", "jumpToSelection"}));
}

TEST_F(ActionTableTest, UseSelectionForFindTakesTheFirstNonEmptyLine) {
    struct Case {
        std::u16string selection;
        std::optional<std::u16string> found;
    };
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

TEST_F(ActionTableTest, PrintNeedsAReportPage) {
    FakeComparison session;
    session.texts = true;
    MenuContext context{.window = &window, .session = &session};
    EXPECT_FALSE(item(menus, "print").isEnabled(context));
    item(menus, "print").run(context, false);  // the comparison is not current: no page
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"beep"});
    session.current = true;
    run(menus, "print", context);
    FakeFolder folder;
    folder.result = true;
    run(menus, "print", {.window = &window, .folderSession = &folder});
    EXPECT_EQ(recorder.printed, (std::vector<std::tuple<std::string, std::string>>{{"<p>report</p>", "a.txt ↔ b.txt"},
                                                                                   {"<p>folders</p>", "old ↔ new"}}));
}

TEST_F(ActionTableTest, RecentEntriesEndWithClearMenu) {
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
    entries[1].run({}, false);
    entries[3].run({}, false);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"openRecent " + recent[1].title(), "clearRecent"}));
}

// The window's menu bar follows its published session; disabled commands keep their shortcuts off.
TEST_F(ActionTableTest, AWindowsMenuBarFollowsItsSession) {
    QMainWindow main;
    auto* bar = new MenuBar(main.menuBar(), &main, recorder.environment());
    FakeComparison session;
    session.panes[0] = {.isLoaded = true, .isDirty = true};
    EXPECT_FALSE(bar->action("save")->isEnabled());
    EXPECT_EQ(bar->action("find")->text(), "Find…");

    FocusedSessions::shared().publishComparison(&main, &session);
    ASSERT_TRUE(testing::processEventsUntil([&] { return bar->action("save")->isEnabled(); }));
    EXPECT_EQ(bar->action("find")->text(), "Find in Both Panes…");
    EXPECT_FALSE(bar->action("useLeftForConflict")->isVisible());

    // A title with "&" is shown as it is, not as a mnemonic.
    session.alignTitle = "Align A&B";
    session.syncPoint = true;
    FocusedSessions::shared().invalidate();
    ASSERT_TRUE(testing::processEventsUntil([&] { return bar->action("alignLines")->isEnabled(); }));
    EXPECT_EQ(bar->action("alignLines")->text(), "Align A&&B");

    bar->action("save")->trigger();
    EXPECT_EQ(session.calls, std::vector<std::string>{"saveFocusedPane"});

    // Picker rows are one choice: choosing a row sets the option and the row shows on alone.
    QAction* ignoreAll = bar->action("whitespace.ignoreAll");
    ASSERT_TRUE(ignoreAll->actionGroup() && ignoreAll->actionGroup()->isExclusive());
    ignoreAll->trigger();
    EXPECT_EQ(session.diffOptions.whitespace, WhitespaceComparison::ignoreAll);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !bar->action("whitespace.exact")->isChecked(); }));
    EXPECT_TRUE(ignoreAll->isChecked());
    ignoreAll->trigger();  // choosing it again keeps it
    EXPECT_TRUE(ignoreAll->isChecked());
    EXPECT_EQ(session.diffOptions.whitespace, WhitespaceComparison::ignoreAll);

    // Shortcuts of the shown actions are unique in the built menu bar too.
    std::set<QString> shortcuts;
    for (QAction* action : main.menuBar()->findChildren<QAction*>()) {
        if (action->shortcut().isEmpty() || !action->isVisible()) continue;
        EXPECT_TRUE(shortcuts.insert(action->shortcut().toString()).second) << action->objectName().toStdString();
    }
}

TEST_F(ActionTableTest, ADestroyedSessionReadsAsAbsent) {
    QMainWindow main;
    auto* session = new FakeComparison;
    FocusedSessions::shared().publishComparison(&main, session);
    EXPECT_EQ(FocusedSessions::shared().context(&main).session, session);
    delete session;
    EXPECT_EQ(FocusedSessions::shared().context(&main).session, nullptr);
    EXPECT_EQ(FocusedSessions::shared().context(nullptr).window, nullptr);
}

}  // namespace
}  // namespace brindleaf
