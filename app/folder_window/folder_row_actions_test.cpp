/*
 * Drives the result table's row actions against real files in a temporary folder and checks both
 * the menu offered and what choosing an entry does. A test starts from a finished comparison,
 * builds a menu for some paths, triggers an entry by object name, then looks at the disk, the
 * recorded dialogs or the session. An operation that changes files starts a new comparison, so
 * tests wait for a running total of finished ones before they build the next menu. The last tests
 * go through the visible table instead, with mouse, keyboard and context-menu signals.
 */
#include "app/folder_window/folder_row_actions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTreeView>

#include "app/folder_session/folder_comparison_session.h"
#include "app/folder_window/folder_compare_view.h"
#include "app/folder_window/folder_result_model.h"
#include "app/requests/comparison_request.h"
#include "app/requests/window_opener.h"
#include "app/shell/action_table.h"
#include "app/shell/app_test.h"
#include "core/base/test_support.h"
#include "core/folders/folder_item_operations.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using Paths = FolderRowActions::Paths;
using Strings = std::set<std::string>;
using namespace std::chrono_literals;

// Every entry of the menu and its submenus as "title", a submenu's as "Left Side/title", and
// whether it is enabled; separators as "-".
std::vector<std::string> entries(const QMenu& menu, const std::string& prefix = {}) {
    // Recurses with the submenu's title as prefix, so a separator inside "Left Side" comes out as
    // "Left Side/-". A submenu adds only its contents, not a line for itself. Disabled entries are
    // listed like enabled ones, which lets a test check the full order whatever the rows allow.
    std::vector<std::string> all;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            all.push_back(prefix + "-");
        } else if (QMenu* sub = action->menu()) {
            for (std::string& entry : entries(*sub, prefix + action->text().toStdString() + "/"))
                all.push_back(std::move(entry));
        } else {
            all.push_back(prefix + action->text().toStdString());
        }
    }
    return all;
}

// Same naming as entries(), but as an unordered set without separators, so a case can state what
// is enabled without repeating the menu's order. A submenu is descended into without asking
// whether it is enabled itself; only its entries' own states count.
Strings enabledEntries(const QMenu& menu, const std::string& prefix = {}) {
    Strings enabled;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) continue;
        if (QMenu* sub = action->menu()) {
            enabled.merge(enabledEntries(*sub, prefix + action->text().toStdString() + "/"));
        } else if (action->isEnabled()) {
            enabled.insert(prefix + action->text().toStdString());
        }
    }
    return enabled;
}

// The entry with that object name; a submenu's ("folderRowLeftSide") when given.
QAction* entry(QMenu& menu, const char* name, const char* submenu = nullptr) {
    // Looks only at the direct actions of one menu. Both side submenus use the same object names,
    // such as "folderRowRename", so a recursive search from the top could return the wrong side's
    // entry.
    QMenu* in = submenu ? menu.findChild<QMenu*>(QString::fromLatin1(submenu)) : &menu;
    QAction* found = nullptr;
    if (in) {
        for (QAction* action : in->actions())
            if (action->objectName() == QLatin1String(name)) found = action;
    }
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value. A
    // missing entry is reported by name and null is still returned.
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// What a side submenu enables when one row with an item on that side is chosen and the side can be
// changed. With several rows "Rename…" drops out, so those cases spell out the other five.
const Strings kSideEntries = {"Rename…",         "New Folder…",     "Set Modification Date…",
                              "Copy to Folder…", "Move to Folder…", "Move to Trash…"};

// Prefixes titles the way enabledEntries() does: side("Left Side", {"Rename…"}) gives {"Left
// Side/Rename…"}.
Strings side(const char* name, const Strings& titles) {
    Strings out;
    for (const std::string& title : titles) out.insert(std::string(name) + "/" + title);
    return out;
}

// The union of the parts. A title given twice counts once, as it does in the set it is compared
// with.
Strings joined(std::initializer_list<Strings> parts) {
    Strings out;
    for (const Strings& part : parts) out.insert(part.begin(), part.end());
    return out;
}

// The tree holds one row of each kind the menu tells apart: a.txt differs, b.txt is equal, "both"
// is a folder on both sides with a file inside, and onlyleft.txt and onlyright.txt have an item on
// one side. Files a test adds before calling compared() are part of the first comparison; later
// ones need another.
class FolderRowActionsTest : public testing::AppTest {
protected:
    FolderRowActionsTest() {
        left = folder / "left";
        right = folder / "right";
        folder.write("left/a.txt", "one");
        folder.write("right/a.txt", "two");
        folder.write("left/b.txt", "same");
        folder.write("right/b.txt", "same");
        folder.write("left/both/inner.txt", "x");
        folder.write("right/both/inner.txt", "x");
        folder.write("left/onlyleft.txt", "l");
        folder.write("right/onlyright.txt", "r");
    }

    // A session over left and right, compared, opening windows into `opened` and beeping into
    // `beeps`.
    std::unique_ptr<FolderComparisonSession> compared(std::optional<fs::path> rightRoot = std::nullopt) {
        // Returns with one comparison finished, which is why later waits in the tests start at 2.
        // The history goes into the temporary folder, so tests don't share it. The callbacks hold
        // `this`, so the session must not outlive the fixture.
        auto session = std::make_unique<FolderComparisonSession>();
        session->sync().setHistoryStore(SyncHistoryStore(folder / "history"));
        session->setBeeper([this] { ++beeps; });
        WindowOpener opener;
        // A comparison window is recorded by its relative path, the other kinds by a fixed word.
        // An expected "a.txt" in `opened` therefore also proves which opener was used; a window
        // opened another way would read "files", "images" or "tables".
        opener.openComparison = [this](const ComparisonRequest& request) {
            opened.push_back(request.folderPath.value_or("?"));
        };
        opener.openFiles = [this](auto, auto) { opened.push_back("files"); };
        opener.openImages = [this](auto, auto) { opened.push_back("images"); };
        opener.openTables = [this](auto, auto) { opened.push_back("tables"); };
        session->setWindowOpener(opener);
        session->setFolders(left, rightRoot.value_or(right));
        EXPECT_TRUE(waitForComparisons(*session, 1));
        return session;
    }

    // `count` is a total since the session was made, not since this call: a number already reached
    // returns at once when the session is idle. The second condition matters when another
    // comparison has started after the wanted one finished, as the rows would still be about to
    // change.
    bool waitForComparisons(FolderComparisonSession& session, std::int64_t count) {
        return testing::processEventsUntil(
            [&] { return session.finishedComparisonCount() >= count && !session.isComparing(); });
    }

    // None when the row is gone or has no item on that side. An empty result never equals a date,
    // so an EXPECT_EQ against a date fails for a missing item as well as for a wrong date.
    std::optional<FolderDate> date(FolderComparisonSession& session, const std::string& id, PaneSide side) {
        const FolderComparisonNode* node = session.node(id);
        if (!node || !node->item(side)) return std::nullopt;
        return node->item(side)->modificationDate;
    }

    fs::path left;
    fs::path right;
    // Every session given this beeper adds to the same count, so a zero at the end of a test
    // covers all the steps before it.
    int beeps = 0;
    std::vector<std::string> opened;
};

TEST_F(FolderRowActionsTest, TheMenuListsItsEntriesInOrder) {
    auto session = compared();
    FolderRowActions actions(*session, nullptr);
    // a.txt has a file on each side, which makes the first entry "Compare Files"; a file on one
    // side or a folder gets "Open File" there instead.
    std::unique_ptr<QMenu> menu = actions.makeMenu({"a.txt"});
    ASSERT_NE(menu, nullptr);
    const std::vector<std::string> expected = {
        "Compare Files",
        "-",
        "Copy to Right…",
        "Copy to Left…",
        "Copy Modified Date to Right",
        "Copy Modified Date to Left",
        "Copy Tags to Right",
        "Copy Tags to Left",
        "-",
        "Left Side/Rename…",
        "Left Side/New Folder…",
        "Left Side/Set Modification Date…",
        "Left Side/-",
        "Left Side/Copy to Folder…",
        "Left Side/Move to Folder…",
        "Left Side/-",
        "Left Side/Move to Trash…",
        "Right Side/Rename…",
        "Right Side/New Folder…",
        "Right Side/Set Modification Date…",
        "Right Side/-",
        "Right Side/Copy to Folder…",
        "Right Side/Move to Folder…",
        "Right Side/-",
        "Right Side/Move to Trash…",
        "-",
        "Show Left in File Manager",
        "Show Right in File Manager",
    };
    EXPECT_EQ(entries(*menu), expected);
    // No entry has a shortcut or an icon.
    for (QAction* action : menu->findChildren<QAction*>()) {
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
        EXPECT_TRUE(action->icon().isNull()) << action->text().toStdString();
    }
}

TEST_F(FolderRowActionsTest, TheMenuFollowsTheChosenRowsAndTheSession) {
    // What the archive expander returns for right.zip. It holds a.txt with the right side's text,
    // so the archive case has the same differing pair as the plain folders.
    folder.write("expanded/a.txt", "two");
    folder.write("expanded/onlyright.txt", "r");
    const fs::path archive = folder.write("right.zip", "not read: the expander below stands in");
    const Strings allSides = joined({side("Left Side", kSideEntries), side("Right Side", kSideEntries)});
    const Strings pairEntries = {"Copy Modified Date to Right", "Copy Modified Date to Left", "Copy Tags to Right",
                                 "Copy Tags to Left"};
    const Strings shows = {"Show Left in File Manager", "Show Right in File Manager"};
    struct Case {
        const char* what;
        std::optional<fs::path> rightRoot;
        // Runs after the first comparison and before the menu is built. Left empty where the
        // compared session is used as it is.
        std::function<void(FolderComparisonSession&)> arrange;
        Paths chosen;
        const char* firstTitle;
        Strings enabled;
    };
    // In the first case the title "Open File" is shown but disabled, since a folder can't be
    // opened this way. In the second, the right side still offers New Folder: its root can receive
    // one though the row has no item there. In the third, a.txt sorts before onlyleft.txt and so
    // is the reference row, and its pair alone is enough to enable the date and tag entries. In
    // the last, compare() is not waited for, so the menu is built while the first comparison's
    // rows are still shown.
    const Case cases[] = {
        {"a folder on both sides",
         std::nullopt,
         {},
         {"both"},
         "Open File",
         joined({{"Copy to Right…", "Copy to Left…"}, allSides, shows})},
        {"a file on the left only",
         std::nullopt,
         {},
         {"onlyleft.txt"},
         "Open File",
         joined({{"Open File", "Copy to Right…"},
                 side("Left Side", kSideEntries),
                 {"Right Side/New Folder…", "Show Left in File Manager"}})},
        {"two rows: the reference row names the first entry, nothing is renamed",
         std::nullopt,
         {},
         {"a.txt", "onlyleft.txt"},
         "Compare Files",
         joined({{"Compare Files", "Copy to Right…", "Copy to Left…"},
                 pairEntries,
                 side("Left Side", {"New Folder…", "Set Modification Date…", "Copy to Folder…", "Move to Folder…",
                                    "Move to Trash…"}),
                 side("Right Side", {"New Folder…", "Set Modification Date…", "Copy to Folder…", "Move to Folder…",
                                     "Move to Trash…"}),
                 shows})},
        {"an archive on the right: only the left side changes",
         archive,
         {},
         {"a.txt"},
         "Compare Files",
         joined({{"Compare Files", "Copy Modified Date to Left", "Copy Tags to Left"},
                 side("Left Side", kSideEntries),
                 shows})},
        {"links followed: only copying to a folder",
         std::nullopt,
         [this](FolderComparisonSession& s) {
             s.setFollowsSymbolicLinks(true);
             // Following links starts a second comparison. Without this wait the menu would be
             // built while it runs, and even copying to a folder would be disabled, as in the last
             // case.
             EXPECT_TRUE(waitForComparisons(s, 2));
         },
         {"a.txt"},
         "Compare Files",
         joined({{"Compare Files", "Left Side/Copy to Folder…", "Right Side/Copy to Folder…"}, shows})},
        {"a comparison running over the previous rows",
         std::nullopt,
         [](FolderComparisonSession& s) { s.compare(); },
         {"a.txt"},
         "Compare Files",
         joined({{"Compare Files"}, shows})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<FolderComparisonSession> session;
        // The archive case can't use compared(): the expander has to be in place before
        // setFolders() starts the comparison that needs it.
        if (c.rightRoot) {
            session = std::make_unique<FolderComparisonSession>();
            session->sync().setHistoryStore(SyncHistoryStore(folder / "history"));
            session->setArchiveExpander([this](const fs::path&) { return folder / "expanded"; });
            session->setFolders(left, *c.rightRoot);
            ASSERT_TRUE(waitForComparisons(*session, 1));
            // A finished comparison may still have failed. Checking here tells a failed expansion
            // apart from a wrong menu further down.
            ASSERT_EQ(session->errorMessage(), std::nullopt);
        } else {
            session = compared();
        }
        if (c.arrange) c.arrange(*session);
        FolderRowActions actions(*session, nullptr);
        std::unique_ptr<QMenu> menu = actions.makeMenu(c.chosen);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->actions().front()->text().toStdString(), c.firstTitle);
        EXPECT_EQ(enabledEntries(*menu), c.enabled);
        // The last case leaves a comparison running. Using compareCount() as the target waits for
        // that one too before the session is destroyed at the end of the round; for the other
        // cases it is already reached.
        EXPECT_TRUE(waitForComparisons(*session, session->compareCount()));
        if (c.rightRoot) {
            // An archive side shows the archive file itself.
            revealed.clear();
            entry(*menu, "folderRowShowRight")->trigger();
            // The outer list has one element for each reveal and the inner one its paths. The
            // expected path is right.zip, not expanded/a.txt, although a.txt is the chosen row.
            EXPECT_EQ(revealed, (std::vector<std::vector<fs::path>>{{archive}}));
        }
    }
}

TEST_F(FolderRowActionsTest, NoMenuWithoutAShownReferenceRow) {
    auto session = compared();
    FolderRowActions actions(*session, nullptr);
    EXPECT_EQ(actions.makeMenu({}), nullptr);
    EXPECT_EQ(actions.makeMenu({"gone.txt"}), nullptr);
    // The reference row is the set's first member: one no longer shown yields no menu at all.
    EXPECT_NE(actions.makeMenu({"onlyright.txt"}), nullptr);
    // The name filter applies to the rows at once and starts no comparison, so nothing is waited
    // for. It hides a.txt, which sorts before onlyright.txt and is therefore the reference row of
    // the next menu.
    session->setNameQuery("onlyright");
    EXPECT_EQ(actions.makeMenu({"a.txt", "onlyright.txt"}), nullptr);
    EXPECT_NE(actions.makeMenu({"onlyright.txt"}), nullptr);
}

TEST_F(FolderRowActionsTest, AClickChoosesTheSelectionOrItsRowAlone) {
    struct Case {
        Paths selection;
        std::optional<std::string> clicked;
        Paths chosen;
    };
    // In order: a click inside the selection takes all of it, a click outside takes that row
    // alone, a click with nothing selected takes its row, and a click off the rows takes nothing
    // even though a row is selected.
    const Case cases[] = {
        {{"a.txt", "b.txt"}, "b.txt", {"a.txt", "b.txt"}},
        {{"a.txt", "b.txt"}, "onlyleft.txt", {"onlyleft.txt"}},
        {{}, "a.txt", {"a.txt"}},
        {{"a.txt"}, std::nullopt, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(FolderRowActions::chosenSet(c.selection, c.clicked), c.chosen);

    // Over the real table: the selected rows, a row outside them, and the space below the rows.
    auto session = compared();
    FolderCompareView view(*session);
    // The view needs a size and must be shown for its rows to be laid out; the click points below
    // are taken from visualRect().
    view.resize(900, 600);
    view.show();
    QTreeView* table = view.table();
    view.select({"a.txt", "b.txt"});
    const auto pointOf = [&](const std::string& id) {
        return table->visualRect(view.model()->indexes({id}).front()).center();
    };
    EXPECT_EQ(FolderRowActions::chosenAt(*table, pointOf("b.txt")), (Paths{"a.txt", "b.txt"}));
    EXPECT_EQ(FolderRowActions::chosenAt(*table, pointOf("onlyleft.txt")), (Paths{"onlyleft.txt"}));
    // Five pixels above the viewport's bottom edge. The fixture's few rows end well above that in
    // a window 600 high, so the point lies on no row.
    const QPoint below(20, table->viewport()->height() - 5);
    EXPECT_EQ(FolderRowActions::chosenAt(*table, below), Paths{});

    // A right-click shows the menu for its rows, on empty space none.
    const auto shownMenu = [] {
        QMenu* shown = nullptr;
        // An open context menu is a window of its own and not found under the view, so it is
        // looked for among the application's top-level widgets.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible()) shown = menu;
        }
        return shown;
    };
    emit table->customContextMenuRequested(below);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownMenu(), nullptr);
    emit table->customContextMenuRequested(pointOf("onlyleft.txt"));
    QMenu* shown = nullptr;
    // Waits for the menu instead of expecting it right after the signal, so the test holds whether
    // it is shown at once or from the event loop.
    ASSERT_TRUE(testing::processEventsUntil([&] { return (shown = shownMenu()) != nullptr; }));
    EXPECT_EQ(shown->actions().front()->text().toStdString(), "Open File");
    EXPECT_EQ(table->contextMenuPolicy(), Qt::CustomContextMenu);
    // The QPointer turns null when the menu is deleted, which shows that a closed menu frees
    // itself. Otherwise each right-click would leave one behind.
    QPointer<QMenu> closing(shown);
    shown->hide();
    EXPECT_TRUE(testing::processEventsUntil([&] { return closing.isNull(); }));
}

TEST_F(FolderRowActionsTest, EntriesHandTheirRowsToTheSession) {
    auto session = compared();
    FolderRowActions actions(*session, nullptr);

    // The menu is a temporary that lives to the end of the statement: long enough for trigger(),
    // gone afterwards. An action still under way after that must not depend on its menu.
    actions.makeMenu({"a.txt"})->findChild<QAction*>("folderRowOpen")->trigger();
    EXPECT_EQ(opened, (std::vector<std::string>{"a.txt"}));

    // Show … in File Manager: the item on that side.
    entry(*actions.makeMenu({"a.txt"}), "folderRowShowLeft")->trigger();
    entry(*actions.makeMenu({"both"}), "folderRowShowRight")->trigger();
    EXPECT_EQ(revealed, (std::vector<std::vector<fs::path>>{{left / "a.txt"}, {right / "both"}}));

    // The dates: the right file takes the left one's.
    const FolderDate past = std::chrono::system_clock::from_time_t(1000000000);
    FolderItemOperations::setModificationDate(past, left / "a.txt", false);
    // The date was changed directly on disk, past the session. Comparing again lets the rows pick
    // it up before the entry is used.
    session->compare();
    ASSERT_TRUE(waitForComparisons(*session, 2));
    // onlyleft.txt has no right item to take a date. It is chosen along with a.txt to show that
    // such a row is passed over without a beep.
    entry(*actions.makeMenu({"a.txt", "onlyleft.txt"}), "folderRowDateToRight")->trigger();
    ASSERT_TRUE(waitForComparisons(*session, 3));
    EXPECT_EQ(date(*session, "a.txt", PaneSide::right), past);

    // Moving to the Trash asks through the session, then trashes the chosen items of that side.
    entry(*actions.makeMenu({"onlyleft.txt", "a.txt"}), "folderRowMoveToTrash", "folderRowLeftSide")->trigger();
    ASSERT_TRUE(testing::processEventsUntil([&] { return trashed.size() == 2; }));
    ASSERT_FALSE(alerts.shown.empty());
    EXPECT_EQ(alerts.shown.back().message, "Move 2 items on the left side to the Trash?");
    EXPECT_EQ(trashed, (std::vector<fs::path>{left / "a.txt", left / "onlyleft.txt"}));
    ASSERT_TRUE(waitForComparisons(*session, 4));

    // Copying to the other side prepares a sync of the chosen rows for review.
    entry(*actions.makeMenu({"onlyleft.txt"}), "folderRowCopyToRight")->trigger();
    // Nothing has been copied at this point. The session only holds a prepared plan limited to
    // onlyleft.txt, and close() further down ends it without running it.
    ASSERT_TRUE(testing::processEventsUntil([&] { return session->sync().phase().has_value(); }));
    EXPECT_EQ(session->sync().phase()->plan.mode,
              SyncMode::copySelected(TransferDirection::leftToRight, {"onlyleft.txt"}));
    EXPECT_EQ(beeps, 0);
    session->sync().close();
}

TEST_F(FolderRowActionsTest, RenameAsksForTheNameAndPassesItAsTyped) {
    folder.write("left/a\u202Egpj.exe", "x");
    auto session = compared();
    FolderRowActions actions(*session, nullptr);
    std::vector<Alerts::NamePrompt> asked;
    std::optional<std::string> answer;
    // Answers without suspending, so dialog and rename are both done when trigger() returns and
    // the checks can follow directly. `answer` is captured by reference: each step sets it before
    // triggering, and while it is empty the dialog counts as cancelled.
    actions.setRenameDialog([&](Alerts::NamePrompt prompt) -> QCoro::Task<std::optional<std::string>> {
        asked.push_back(prompt);
        co_return answer;
    });

    // Cancelled: nothing changes.
    entry(*actions.makeMenu({"onlyleft.txt"}), "folderRowRename", "folderRowLeftSide")->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (Alerts::NamePrompt{.message = "Rename “onlyleft.txt” on the left side",
                                            .information = "Only the left side is renamed.",
                                            .name = "onlyleft.txt",
                                            .acceptButton = "Rename"}));
    EXPECT_TRUE(fs::exists(left / "onlyleft.txt"));
    // Still the first comparison: a cancelled rename must not start another.
    EXPECT_EQ(session->compareCount(), 1);

    // A name from disk shows escaped in the message; the field holds it as it is.
    entry(*actions.makeMenu({"a\u202Egpj.exe"}), "folderRowRename", "folderRowLeftSide")->trigger();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].message, "Rename “a<U+202E>gpj.exe” on the left side");
    EXPECT_EQ(asked[1].name, "a\u202Egpj.exe");

    // The text goes to the session as typed: it trims, it refuses what can't be a name.
    answer = ":";
    entry(*actions.makeMenu({"onlyleft.txt"}), "folderRowRename", "folderRowLeftSide")->trigger();
    ASSERT_FALSE(alerts.shown.empty());
    EXPECT_EQ(alerts.shown.back().kind, "error");
    EXPECT_EQ(alerts.shown.back().message, "“:” can't be used as a name.");
    answer = "  notes.txt ";
    entry(*actions.makeMenu({"onlyleft.txt"}), "folderRowRename", "folderRowLeftSide")->trigger();
    EXPECT_TRUE(fs::exists(left / "notes.txt"));
    EXPECT_FALSE(fs::exists(left / "onlyleft.txt"));
    // The refused ":" started no comparison, so the successful rename brings the total to 2, not
    // 3.
    ASSERT_TRUE(waitForComparisons(*session, 2));
    EXPECT_NE(session->node("notes.txt"), nullptr);
    EXPECT_EQ(beeps, 0);
}

TEST_F(FolderRowActionsTest, NewFolderNamesTheReceivingFolder) {
    auto session = compared();
    FolderRowActions actions(*session, nullptr);
    std::vector<Alerts::NamePrompt> asked;
    actions.setNewFolderDialog([&](Alerts::NamePrompt prompt) -> QCoro::Task<std::optional<std::string>> {
        asked.push_back(prompt);
        co_return std::string("made");
    });
    // Beside a file, in its folder; on a folder, inside it.
    entry(*actions.makeMenu({"both/inner.txt"}), "folderRowNewFolder", "folderRowRightSide")->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (Alerts::NamePrompt{.message = "New folder on the right side",
                                            .information = "The folder is created in “both”.",
                                            .name = "untitled folder",
                                            .acceptButton = "Create"}));
    EXPECT_TRUE(fs::is_directory(right / "both" / "made"));
    // The next menu has to wait for this comparison, as New Folder is disabled while one runs.
    ASSERT_TRUE(waitForComparisons(*session, 2));
    entry(*actions.makeMenu({"a.txt"}), "folderRowNewFolder", "folderRowLeftSide")->trigger();
    ASSERT_EQ(asked.size(), 2u);
    // a.txt lies at the top of the left side, so the prompt names the root folder itself, "left".
    EXPECT_EQ(asked[1].information, "The folder is created in “left”.");
    EXPECT_TRUE(fs::is_directory(left / "made"));

    // Without a folder to receive it: no dialog, no sound.
    FolderComparisonSession rootless;
    // This session takes over the first one's rows but is never given folders. The row therefore
    // exists, as the assertion below confirms, and only the place to create a folder in is
    // missing.
    rootless.setBeeper([this] { ++beeps; });
    FolderComparisonResult result;
    result.nodes = session->rows();
    rootless.setResult(result);
    rootless.updateRows();
    ASSERT_NE(rootless.node("a.txt"), nullptr);
    FolderRowActions rootlessActions(rootless, nullptr);
    rootlessActions.setNewFolderDialog([&](Alerts::NamePrompt prompt) -> QCoro::Task<std::optional<std::string>> {
        asked.push_back(prompt);
        co_return std::string("made");
    });
    // Calls the operation directly instead of through a menu entry. `asked` staying at 2 shows
    // that it ends before any dialog, although this dialog would have answered.
    ActionTable::detach(rootlessActions.newFolder("a.txt", PaneSide::left));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(beeps, 0);
}

TEST_F(FolderRowActionsTest, TheDateDialogCountsTheChosenRowsAndStartsAtTheFirstDate) {
    const FolderDate past = std::chrono::system_clock::from_time_t(1000000000);
    FolderItemOperations::setModificationDate(past, left / "a.txt", false);
    // Sorts after onlyright.txt. Choosing the two together makes a row without a left item the
    // first one, while z.txt keeps the left side's entry enabled.
    folder.write("left/z.txt", "z");
    auto session = compared();
    FolderRowActions actions(*session, nullptr);
    std::vector<FolderDateRequest> asked;
    std::optional<FolderDateChoice> answer;
    actions.setDateDialog([&](FolderDateRequest request) -> QCoro::Task<std::optional<FolderDateChoice>> {
        asked.push_back(request);
        co_return answer;
    });

    // Three chosen, of which two are on the left: three are counted.
    entry(*actions.makeMenu({"a.txt", "onlyleft.txt", "onlyright.txt"}), "folderRowSetDate", "folderRowLeftSide")
        ->trigger();
    ASSERT_EQ(asked.size(), 1u);
    // The start date comes from a.txt, the first of the sorted set. The count is of chosen rows,
    // so onlyright.txt is included although its left side has nothing to date.
    EXPECT_EQ(asked[0],
              (FolderDateRequest{.message = "Set the modification date on the left side",
                                 .information = "3 items. Only the dates change; the contents are left alone.",
                                 .start = past}));
    EXPECT_EQ(session->compareCount(), 1);  // cancelled

    // The first chosen without an item on the side: the picker starts now.
    const auto before = std::chrono::system_clock::now();
    entry(*actions.makeMenu({"onlyright.txt", "z.txt"}), "folderRowSetDate", "folderRowLeftSide")->trigger();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].information, "2 items. Only the dates change; the contents are left alone.");
    EXPECT_GE(asked[1].start, before);
    EXPECT_LE(asked[1].start, std::chrono::system_clock::now());
    entry(*actions.makeMenu({"both"}), "folderRowSetDate", "folderRowRightSide")->trigger();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2].message, "Set the modification date on the right side");
    EXPECT_EQ(asked[2].information, "Only the date changes; the contents are left alone.");

    // The picked date goes to the chosen items, and inside folders only when asked.
    const FolderDate picked = std::chrono::system_clock::from_time_t(1200000000);
    answer = FolderDateChoice{.date = picked, .includingContents = false};
    entry(*actions.makeMenu({"both"}), "folderRowSetDate", "folderRowRightSide")->trigger();
    ASSERT_TRUE(waitForComparisons(*session, 2));
    EXPECT_EQ(date(*session, "both", PaneSide::right), picked);
    // With includingContents off, the folder takes the date and the file inside keeps its own. The
    // second run turns it on and reaches inner.txt, on the right side only.
    EXPECT_NE(date(*session, "both/inner.txt", PaneSide::right), picked);
    answer = FolderDateChoice{.date = picked, .includingContents = true};
    entry(*actions.makeMenu({"both"}), "folderRowSetDate", "folderRowRightSide")->trigger();
    ASSERT_TRUE(waitForComparisons(*session, 3));
    EXPECT_EQ(date(*session, "both/inner.txt", PaneSide::right), picked);
    EXPECT_NE(date(*session, "both/inner.txt", PaneSide::left), picked);
    EXPECT_EQ(beeps, 0);
}

TEST_F(FolderRowActionsTest, TheDestinationPanelCopiesOrMovesWithOrWithoutTheirFolders) {
    auto session = compared();
    // Answers the session's own confirmation with yes, so that the move below goes ahead.
    session->setConfirmMoveToFolder([](std::string, std::string) -> QCoro::Task<bool> { co_return true; });
    FolderRowActions actions(*session, nullptr);
    std::vector<OpenPanelRequest> asked;
    // Without items the choice means cancelled, which is how the first round ends.
    OpenPanelChoice answer;
    actions.setDestinationDialog([&](OpenPanelRequest request) -> QCoro::Task<OpenPanelChoice> {
        asked.push_back(request);
        co_return answer;
    });
    const fs::path into = folder / "into";
    fs::create_directories(into);

    entry(*actions.makeMenu({"both/inner.txt"}), "folderRowCopyToFolder", "folderRowLeftSide")->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0],
              (OpenPanelRequest{.chooseFolders = true,
                                .message = "Choose where to copy the left items. Nothing there is replaced.",
                                .prompt = "Copy Here",
                                .checkboxTitle = "Keep the folders they're in (for example src/app/main.swift)",
                                .checkboxOn = true}));
    EXPECT_TRUE(fs::is_empty(into));  // cancelled

    answer = {.items = {into}, .checkboxOn = true};
    entry(*actions.makeMenu({"both/inner.txt"}), "folderRowCopyToFolder", "folderRowLeftSide")->trigger();
    // Copying to a folder is followed by a new comparison although neither compared side has
    // changed, so it counts towards the total like a move.
    ASSERT_TRUE(waitForComparisons(*session, 2));
    EXPECT_TRUE(fs::exists(into / "both" / "inner.txt"));
    EXPECT_TRUE(fs::exists(left / "both" / "inner.txt"));

    answer = {.items = {into}, .checkboxOn = false};
    entry(*actions.makeMenu({"onlyright.txt"}), "folderRowMoveToFolder", "folderRowRightSide")->trigger();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2].prompt, "Move Here");
    EXPECT_EQ(asked[2].message, "Choose where to move the right items. Nothing there is replaced.");
    ASSERT_TRUE(waitForComparisons(*session, 3));
    EXPECT_TRUE(fs::exists(into / "onlyright.txt"));
    EXPECT_FALSE(fs::exists(right / "onlyright.txt"));
    EXPECT_EQ(beeps, 0);
}

// A name is renamed and copied with its own side's bytes: an NFD name paired with an NFC one, and
// a name that is not UTF-8 at all.
TEST_F(FolderRowActionsTest, EachSideRenamesAndCopiesWithItsOwnBytes) {
    // The same visible name in two spellings: "é" is the single character C3 A9 in the first, but
    // "e" followed by the combining accent CC 81 in the second. The two are paired into one row,
    // which is looked up below by the composed spelling. The third name holds the byte FF, which
    // can't occur in UTF-8.
    const std::string composed = "d\xC3\xA9j\xC3\xA0";      // NFC
    const std::string decomposed = "de\xCC\x81ja\xCC\x80";  // NFD
    const std::string undecodable = "bad\xFF.txt";
    folder.write("left/" + composed + "/" + composed + ".txt", "x");
    folder.write("right/" + decomposed + "/" + decomposed + ".txt", "x");
    folder.write("left/" + undecodable, "b");
    auto session = compared();
    const std::string id = composed + "/" + composed + ".txt";
    ASSERT_NE(session->node(id), nullptr);
    FolderRowActions actions(*session, nullptr);
    std::vector<Alerts::NamePrompt> asked;
    std::optional<std::string> answer;
    actions.setRenameDialog([&](Alerts::NamePrompt prompt) -> QCoro::Task<std::optional<std::string>> {
        asked.push_back(prompt);
        // Here an empty answer means accepting the field unchanged, not cancelling as in the
        // rename test above. The returned text is then exactly what the prompt offered.
        co_return answer ? answer : std::optional(prompt.name);  // accepted as it stands
    });
    const auto rename = [&](const std::string& row, const char* submenu) {
        entry(*actions.makeMenu({row}), "folderRowRename", submenu)->trigger();
        QCoreApplication::processEvents();
    };

    // Each side's field holds that side's spelling; accepting it unchanged renames nothing.
    rename(id, "folderRowRightSide");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].name, decomposed + ".txt");
    rename(id, "folderRowLeftSide");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].name, composed + ".txt");
    EXPECT_TRUE(fs::exists(right / decomposed / (decomposed + ".txt")));
    // If the row's path had been used in place of the right side's own name, accepting the field
    // would have produced this composed spelling.
    EXPECT_FALSE(fs::exists(right / decomposed / (composed + ".txt")));

    // A name that is not UTF-8 shows "�" for its byte and keeps the byte where it was not edited.
    rename(undecodable, "folderRowLeftSide");
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2].name, "bad\xEF\xBF\xBD.txt");
    EXPECT_EQ(asked[2].message, "Rename “bad\xEF\xBF\xBD.txt” on the left side");
    EXPECT_TRUE(fs::exists(left / undecodable));
    EXPECT_FALSE(fs::exists(left / "bad\xEF\xBF\xBD.txt"));
    // Three renames were accepted unchanged, and none of them started a comparison.
    EXPECT_EQ(session->compareCount(), 1);
    // Only the extension is edited. The replacement character, three bytes in the typed text, is
    // left where it was and turns back into the original byte FF, giving "bad\xFF.md".
    answer = "bad\xEF\xBF\xBD.md";
    rename(undecodable, "folderRowLeftSide");
    ASSERT_TRUE(waitForComparisons(*session, 2));
    EXPECT_TRUE(fs::exists(left / "bad\xFF.md"));
    EXPECT_FALSE(fs::exists(left / undecodable));

    // Copied with its folders, the right item keeps the right's spelling.
    session->setConfirmMoveToFolder([](std::string, std::string) -> QCoro::Task<bool> { co_return true; });
    const fs::path into = folder / "into";
    fs::create_directories(into);
    actions.setDestinationDialog([&](OpenPanelRequest) -> QCoro::Task<OpenPanelChoice> {
        co_return OpenPanelChoice{.items = {into}, .checkboxOn = true};
    });
    entry(*actions.makeMenu({id}), "folderRowCopyToFolder", "folderRowRightSide")->trigger();
    ASSERT_TRUE(waitForComparisons(*session, 3));
    // Both the folder and the file keep the decomposed spelling, though the row was chosen by its
    // composed path.
    EXPECT_TRUE(fs::exists(into / decomposed / (decomposed + ".txt")));
    EXPECT_FALSE(fs::exists(into / composed));
    EXPECT_EQ(beeps, 0);
}

// The real dialogs are the shared name prompt and open panel, which tests answer in their place.
TEST_F(FolderRowActionsTest, TheDialogsAskThroughTheSharedPromptAndPanel) {
    auto session = compared();
    FolderRowActions actions(*session, nullptr);
    // No dialog is set on `actions`, so the built-in one runs and takes its answer from here.
    alerts.names = {std::string("renamed.txt")};
    entry(*actions.makeMenu({"onlyleft.txt"}), "folderRowRename", "folderRowLeftSide")->trigger();
    ASSERT_TRUE(testing::processEventsUntil([&] { return fs::exists(left / "renamed.txt"); }));
    ASSERT_EQ(alerts.prompts.size(), 1u);
    EXPECT_EQ(alerts.prompts[0].message, "Rename “onlyleft.txt” on the left side");
    ASSERT_TRUE(waitForComparisons(*session, 2));

    const fs::path into = folder / "into";
    fs::create_directories(into);
    filePanels.openAnswers = {{into}};
    // Unticks the checkbox, which the panel offers ticked. That is why the file lands at
    // into/inner.txt and not under into/both.
    filePanels.checkboxAnswers = {false};
    entry(*actions.makeMenu({"both/inner.txt"}), "folderRowCopyToFolder", "folderRowRightSide")->trigger();
    ASSERT_TRUE(testing::processEventsUntil([&] { return fs::exists(into / "inner.txt"); }));
    ASSERT_EQ(filePanels.opened.size(), 1u);
    EXPECT_EQ(filePanels.opened[0].prompt, "Copy Here");
    EXPECT_TRUE(filePanels.opened[0].checkboxOn);
    EXPECT_TRUE(waitForComparisons(*session, session->compareCount()));
}

TEST_F(FolderRowActionsTest, ADoubleClickOpensEachChosenFileRow) {
    auto session = compared();
    FolderCompareView view(*session);
    view.resize(900, 600);
    view.show();
    QTreeView* table = view.table();
    const auto indexOf = [&](const std::string& id) { return view.model()->indexes({id}).front(); };
    // As the system sends it: a click, then the second press as a double-click.
    const auto doubleClick = [&](const std::string& id) {
        const QPoint point = table->visualRect(indexOf(id)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, point);
    };

    // A plain double-click: the row clicked alone.
    doubleClick("onlyleft.txt");
    // The click before the double-click has selected the row, so the chosen set is that row alone.
    EXPECT_EQ(opened, (std::vector<std::string>{"onlyleft.txt"}));
    // A folder row opens nothing, makes no sound and stays as it was.
    opened.clear();
    doubleClick("both");
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(beeps, 0);
    // A tree view expands a folder on double-click by default; the row actions must keep it from
    // doing so.
    EXPECT_FALSE(table->isExpanded(indexOf("both")));

    // On a row of the selection: every chosen file row gets its window; the folder none.
    view.select({"a.txt", "b.txt", "both", "onlyright.txt"});
    // Emitted directly, because a real click on b.txt would first reduce the selection to that one
    // row.
    emit table->doubleClicked(indexOf("b.txt"));
    EXPECT_EQ(opened, (std::vector<std::string>{"a.txt", "b.txt", "onlyright.txt"}));
    opened.clear();
    // A path without a row is skipped and the rest still open. both/inner.txt opens too, although
    // its folder is collapsed in the table.
    view.rowActions().open({"a.txt", "both/inner.txt", "gone.txt", "onlyleft.txt"});
    EXPECT_EQ(opened, (std::vector<std::string>{"a.txt", "both/inner.txt", "onlyleft.txt"}));
    EXPECT_EQ(beeps, 0);
}

// Return opens the current row's files as a double-click does: with the selection when the current
// row is in it, else that row alone; folders open nothing.
TEST_F(FolderRowActionsTest, ReturnOpensTheCurrentRowLikeADoubleClick) {
    auto session = compared();
    FolderCompareView view(*session);
    view.resize(900, 600);
    view.show();
    QTreeView* table = view.table();
    const auto indexOf = [&](const std::string& id) { return view.model()->indexes({id}).front(); };
    struct Case {
        FolderCompareView::Paths selected;
        std::string current;
        Qt::Key key;
        std::vector<std::string> opens;
    };
    const Case cases[] = {
        {{"onlyleft.txt"}, "onlyleft.txt", Qt::Key_Return, {"onlyleft.txt"}},
        {{"a.txt"}, "a.txt", Qt::Key_Enter, {"a.txt"}},
        {{"a.txt", "b.txt", "both"}, "b.txt", Qt::Key_Return, {"a.txt", "b.txt"}},
        {{"a.txt", "b.txt"}, "onlyright.txt", Qt::Key_Return, {"onlyright.txt"}},
        {{"both"}, "both", Qt::Key_Return, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        opened.clear();
        // NoUpdate moves the current row without touching the selection. That lets the two differ,
        // as in the fourth case, where onlyright.txt is current but not selected and opens alone.
        table->selectionModel()->setCurrentIndex(indexOf(c.current), QItemSelectionModel::NoUpdate);
        view.select(c.selected);
        table->setFocus();
        QTest::keyClick(table, c.key);
        EXPECT_EQ(opened, c.opens);
    }
    EXPECT_EQ(beeps, 0);
    // Return on the folder, the last case, must leave it collapsed just as a double-click does.
    EXPECT_FALSE(table->isExpanded(indexOf("both")));
}

}  // namespace
}  // namespace brindleaf
