/*
 * Drives the folder sync sheet from review to report, through a real window over two temporary
 * folders, and checks what the user reads and what happens on disk. The tests that need a window
 * share one path: write files, open() the window and wait for its comparison, choose a menu entry
 * to get the sheet, then work its widgets by object name and read the session's phase. sync() and
 * finished() wait for the phase to leave preview and to reach finished. The run works off the
 * test's thread, so a trash that can be held at a chosen call fixes the moment at which a test
 * stops, closes or quits. Separate tests without a window check the texts and symbols alone.
 */
#include "app/folder_window/folder_sync_sheet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QTreeView>

#include "app/base/task_test_support.h"
#include "app/base/trash.h"
#include "app/folder_session/folder_comparison_session.h"
#include "app/folder_window/folder_compare_view.h"
#include "app/folder_window/folder_toolbar.h"
#include "app/folder_window/folder_window.h"
#include "app/folder_window/sync_operation_presentation.h"
#include "app/requests/folder_request.h"
#include "app/shell/app_delegate.h"
#include "app/shell/app_test.h"
#include "app/shell/menu_bar.h"
#include "app/shell/symbol_images.h"
#include "app/ui/empty_state_view.h"
#include "core/base/byte_count.h"
#include "core/base/locale_format.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using Kind = FolderSync::Phase::Kind;
using Action = SyncOperation::Action;

// Searches all descendants by object name and type. It uses EXPECT because ASSERT can only return
// from a void function, so after the failure is recorded the caller still gets null.
template <class Widget>
Widget* child(QObject* parent, const char* name) {
    Widget* found = parent->findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Gives an empty string when there is no such label, so a comparison with a real text fails
// instead of crashing.
QString text(QObject* parent, const char* name) {
    auto* label = child<QLabel>(parent, name);
    return label ? label->text() : QString();
}

// Matches the whole title exactly. Null is an ordinary answer here and no failure, because a test
// also uses it to show that an entry is gone.
QAction* entry(QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions()) {
        if (action->text() == title) return action;
    }
    return nullptr;
}

// A trash that holds the run at chosen calls until released, then trashes for real.
struct HeldTrash {
    // Counts the calls from the run's thread while the test thread reads it, hence the atomics. A
    // count that has reached holdAt means that this very step is under way.
    std::atomic<int> calls = 0;
    // Calls are counted from 1, so the initial 0 matches no call and nothing is held. With 5, four
    // items go through and the fifth waits.
    std::atomic<int> holdAt = 0;
    std::atomic<bool> released = false;

    // The returned function keeps a pointer to this object, so the object must outlive every
    // session that was given the function.
    TrashFunction function() {
        return [this](const fs::path& item) {
            // Counts first and compares after, so exactly one call is held, and the calls after it
            // pass straight through. The wait blocks the run's thread and leaves the test's event
            // loop free.
            if (++calls == holdAt) {
                while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            // Reached only after the hold, so the held item is still in its folder while a test
            // looks at the running sync.
            Trash::moveToDesktopTrash(item);
        };
    }
};

// A window over the folders L and R, with history, logs and home all inside the temporary folder.
// A test writes its files first and then calls open(), because the steps come from the comparison
// that open() waits for.
class FolderSyncSheetTest : public testing::AppTest {
protected:
    // The desktop trash lies under XDG_DATA_HOME, or under HOME without it, so both point into the
    // temporary folder and trashed files stay out of the user's own trash.
    FolderSyncSheetTest()
        : home("HOME", (folder / "home").c_str()), data("XDG_DATA_HOME", (folder / "home/.local/share").c_str()) {
        fs::create_directories(folder / "home/.local/share");
        fs::create_directories(folder / "L");
        fs::create_directories(folder / "R");
    }

    // Must come before any other helper, since they all go through the window. History, logs and
    // trash are replaced before a sync can be chosen, so no run uses the defaults. The ASSERT
    // leaves only this method, not the test that called it.
    void open() {
        window = std::make_unique<FolderWindow>(FolderRequest{.left = folder / "L", .right = folder / "R"});
        session().sync().setHistoryStore(SyncHistoryStore(folder / "history"));
        session().sync().setLogDirectory(folder / "logs");
        session().setSyncTrash(trash.function());
        ASSERT_TRUE(compared(1));
    }
    // Waits for at least this many finished comparisons while events are handled, and returns
    // false when the time runs out.
    bool compared(std::int64_t count) {
        return testing::processEventsUntil([&] { return session().finishedComparisonCount() >= count; });
    }
    // The session belongs to the window, so this reference ends with it; the tests fetch it anew
    // each time.
    FolderComparisonSession& session() { return window->session(); }

    // Chooses the Sync menu's entry and waits for the sheet.
    FolderSyncSheet* choose(const QString& title) {
        QMenu* menu = window->toolbar().syncMenu();
        // The menu is never popped up, so the signal is sent by hand to bring its entries up to
        // date. Without it the titles could still be those of an earlier state of the history.
        menu->aboutToShow();
        QAction* action = entry(menu, title);
        EXPECT_NE(action, nullptr) << title.toStdString();
        if (!action) return nullptr;
        action->trigger();
        // The result of the wait is not checked here: if no sheet comes, the method returns null,
        // and the callers assert on that.
        testing::processEventsUntil([&] { return window->content().syncSheet() != nullptr; });
        return window->content().syncSheet();
    }
    FolderSyncSheet* mirrorToRight() { return choose(QStringLiteral("Mirror to Right — make right match left…")); }
    FolderSyncSheet* updateRight() {
        return choose(QStringLiteral("Update Right — copy new and newer files from left"));
    }
    // The entry's title depends on whether the folders have a history, so the caller must pass the
    // state it expects. The wrong one finds no entry and gives null.
    FolderSyncSheet* updateBoth(bool history) {
        return choose(history ? QStringLiteral("Update Both Sides — carry over changes and deletions")
                              : QStringLiteral("Update Both Sides — newer file wins"));
    }

    // Clicks Sync, answering the question with Sync.
    void sync(FolderSyncSheet* sheet) {
        // The answer is the index of the button, and it must be in place before the click, which
        // can bring up the question at once.
        alerts.answers = {0};
        child<QPushButton>(sheet, "folderSyncStart")->click();
        // The phase is optional, so it is tested before its kind is read. The wait ends with a run
        // under way or already finished, because a short sync may be over before the next look.
        testing::processEventsUntil(
            [&] { return session().sync().phase() && session().sync().phase()->kind != Kind::preview; });
    }
    // The finished phase stays until the report is closed, so a fast sync cannot slip past this
    // wait.
    bool finished() {
        return testing::processEventsUntil(
            [&] { return session().sync().phase() && session().sync().phase()->kind == Kind::finished; });
    }
    // Sets the tick through the model, as the view's check box does, so the summary, the button
    // and the note have to follow from the model's change.
    void tick(FolderSyncSheet* sheet, int row, bool on) {
        SyncStepModel* model = sheet->preview()->model();
        model->setData(model->index(row, SyncStepModel::includeColumn), on ? Qt::Checked : Qt::Unchecked,
                       Qt::CheckStateRole);
    }
    // Gives the first row with this action, or -1. Tests use it for an action that occurs once in
    // their plan, which keeps them independent of the order of the steps.
    int rowOf(FolderSyncSheet* sheet, Action action) {
        SyncStepModel* model = sheet->preview()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->operation(row).action == action) return row;
        }
        return -1;
    }

    // Members are destroyed in reverse order: the window goes first, then the trash its session
    // points to, and the two variables last. Moving the window above them would break that.
    testing::EnvironmentVariable home;
    testing::EnvironmentVariable data;
    HeldTrash trash;
    std::unique_ptr<FolderWindow> window;
};

// Checks how each operation is worded and coloured, and that the symbol images know each symbol
// name, as a misspelt one would show only on screen.
TEST(SyncOperationPresentationTest, TitlesSymbolsAccentsAndSides) {
    const FolderItem file(FolderItem::Kind::file, 10, std::nullopt);
    const FolderItem folderItem(FolderItem::Kind::folder, 0, std::nullopt);
    struct Case {
        SyncOperation operation;
        std::string title;
        std::string symbol;
        DiffPalette::Colour accent;
        std::string side;
    };
    // Cases that name no target expect the right side. A copy takes its title from the kind of its
    // source and its arrow from the target, and a move to the Trash gives its number of files for
    // 12 but not for 1.
    const Case cases[] = {
        {{.action = Action::createFolder},
         "Create folder",
         "folder.badge.plus",
         DiffPalette::Colour::insertedAccent,
         "→ Right"},
        {{.action = Action::copy, .target = PaneSide::right, .expectedSource = file},
         "Copy",
         "arrow.right.doc.on.clipboard",
         DiffPalette::Colour::insertedAccent,
         "→ Right"},
        {{.action = Action::copy, .target = PaneSide::left, .expectedSource = folderItem},
         "Copy folder",
         "arrow.left.doc.on.clipboard",
         DiffPalette::Colour::insertedAccent,
         "← Left"},
        {{.action = Action::replace, .target = PaneSide::left},
         "Replace",
         "arrow.triangle.2.circlepath",
         DiffPalette::Colour::changedAccent,
         "← Left"},
        {{.action = Action::moveToTrash, .containedFiles = 1},
         "Move to Trash",
         "trash",
         DiffPalette::Colour::deletedAccent,
         "→ Right"},
        {{.action = Action::moveToTrash, .containedFiles = 12},
         "Move to Trash (12 files)",
         "trash",
         DiffPalette::Colour::deletedAccent,
         "→ Right"},
        {{.action = Action::move}, "Rename", "arrow.turn.down.right", DiffPalette::Colour::movedAccent, "→ Right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(SyncOperationPresentation::actionTitle(c.operation), c.title);
        EXPECT_EQ(SyncOperationPresentation::symbol(c.operation), c.symbol);
        EXPECT_EQ(SyncOperationPresentation::accent(c.operation.action), c.accent);
        EXPECT_EQ(SyncOperationPresentation::targetTitle(c.operation), c.side);
        EXPECT_TRUE(SymbolImages::isKnown(c.symbol));
    }
    // These are checked by name as well, because the sheet also uses symbols that stand for no
    // step, such as the two filled ones in the report's heading.
    for (std::string_view symbol : {"checkmark.circle", "checkmark.circle.fill", "exclamationmark.triangle",
                                    "exclamationmark.triangle.fill", "trash"})
        EXPECT_TRUE(SymbolImages::isKnown(symbol)) << symbol;
}

// The report's texts are built from plain values, so every mix of outcomes can be checked without
// running a sync.
TEST(SyncSheetTextsTest, FinishedSummariesAndDescriptions) {
    // Builds a list with the given number of outcomes of each kind. The operations are left empty,
    // as the summary only counts results.
    auto outcomes = [](int done, int skipped, int failed, int notRun) {
        std::vector<SyncOutcome> list;
        for (int i = 0; i < done; ++i) list.push_back({{}, SyncOutcome::Result::done()});
        for (int i = 0; i < skipped; ++i) list.push_back({{}, SyncOutcome::Result::skipped("x")});
        for (int i = 0; i < failed; ++i) list.push_back({{}, SyncOutcome::Result::failed("x")});
        for (int i = 0; i < notRun; ++i) list.push_back({{}, SyncOutcome::Result::notRun()});
        return list;
    };
    struct Case {
        std::vector<SyncOutcome> outcomes;
        int conflicts;
        std::string summary;
    };
    // The done part is there even at zero, while the other parts are left out when they are zero.
    // So 5 done and 7 not run gives "5 done, 7 not run", with no word of failures or skipped
    // steps.
    const Case cases[] = {
        {outcomes(0, 0, 0, 0), 0, "0 done"},
        {outcomes(9, 0, 0, 0), 3, "9 done, 3 left alone"},
        {outcomes(14, 0, 1, 0), 2, "14 done, 1 failed, 2 left alone"},
        {outcomes(5, 0, 0, 7), 0, "5 done, 7 not run"},
        {outcomes(1, 2, 3, 4), 5, "1 done, 2 skipped, 3 failed, 4 not run, 5 left alone"},
    };
    for (const Case& c : cases) {
        SyncReport report;
        report.outcomes = c.outcomes;
        // The conflicts are default ones, since only their number reaches the summary.
        report.conflicts = std::vector<SyncConflict>(static_cast<std::size_t>(c.conflicts));
        EXPECT_EQ(SyncFinished::summary(report), c.summary);
    }
    EXPECT_EQ(SyncFinished::describe(SyncOutcome::Result::skipped("Changed since the comparison")),
              "Skipped: Changed since the comparison");
    EXPECT_EQ(SyncFinished::describe(SyncOutcome::Result::failed("Permission denied")), "Failed: Permission denied");
    EXPECT_EQ(SyncFinished::describe(SyncOutcome::Result::done()), "Done");
    EXPECT_EQ(SyncFinished::describe(SyncOutcome::Result::notRun()), "Not run (sync stopped)");
}

TEST(SyncSheetTextsTest, PreviewSummaries) {
    struct Case {
        std::array<int, 5> actions;  // createFolder, copy, replace, moveToTrash, move
        std::uint64_t bytes;
        std::string summary;
    };
    // The parts of the text do not follow the order of the array: {0, 1, 2, 0, 4} is one copy, two
    // replaces and four moves, and reads copy, rename, replace. Actions with a zero count are left
    // out, and so is the size when there are no bytes.
    const Case cases[] = {
        {{0, 0, 0, 0, 0}, 0, "Nothing selected"},
        {{1, 2, 0, 3, 0}, 1'200'000, "2 to copy · 1 folder to create · 3 to move to the Trash · 1.2 MB"},
        {{3, 0, 0, 0, 0}, 0, "3 folders to create"},
        {{0, 1, 2, 0, 4}, 0, "1 to copy · 4 to rename · 2 to replace"},
    };
    for (const Case& c : cases) {
        SyncStepModel::Tally tally{.actions = c.actions, .bytes = c.bytes};
        // The tally holds the number chosen apart from the counts by action, so it is summed here
        // to keep the two in step: 1 + 2 + 0 + 3 + 0 gives 6.
        for (int n : c.actions) tally.chosen += n;
        EXPECT_EQ(SyncPreview::summary(tally), c.summary);
    }
    EXPECT_EQ(SyncPreview::syncButtonTitle(0), "Sync");
    EXPECT_EQ(SyncPreview::syncButtonTitle(1), "Sync 1 Item");
    EXPECT_EQ(SyncPreview::syncButtonTitle(12), "Sync 12 Items");
    EXPECT_EQ(SyncPreview::conflictsTitle(1), "1 item is left alone");
    EXPECT_EQ(SyncPreview::conflictsTitle(3), "3 items are left alone");
}

TEST_F(FolderSyncSheetTest, TheSheetIsAWindowModalDialogOfItsOwnSize) {
    folder.write("L/a.txt", "a");
    open();
    FolderSyncSheet* sheet = updateRight();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->minimumSize(), QSize(720, 460));
    EXPECT_EQ(sheet->size(), QSize(820, 560));
    EXPECT_EQ(sheet->currentPage(), sheet->preview());
    EXPECT_EQ(text(sheet, "folderSyncTitle"), QStringLiteral("Update Right"));
    // Only Update Both Sides goes by the last sync, so a one-way update shows no history text.
    EXPECT_TRUE(child<QLabel>(sheet, "folderSyncHistory")->isHidden());
    // Cancel ends the phase, and the sheet goes with it.
    child<QPushButton>(sheet, "folderSyncCancel")->click();
    EXPECT_FALSE(session().sync().phase());
    // The phase ends within the click, but the sheet goes only as events are handled, so this has
    // to wait where the check above does not.
    testing::processEventsUntil([&] { return window->content().syncSheet() == nullptr; });
    EXPECT_EQ(window->content().syncSheet(), nullptr);

    // Closed some other way, it ends the phase too; the next sync gets a sheet of its own.
    sheet = updateRight();
    ASSERT_NE(sheet, nullptr);
    // Turns null when the sheet is deleted, which lets the test compare it with the next sheet and
    // later see that it is really gone.
    QPointer<FolderSyncSheet> first = sheet;
    sheet->close();
    EXPECT_FALSE(session().sync().phase());
    // The view lets go of the sheet as soon as it closes, even if the dialog object lives on for a
    // while. That is what allows the next sync to start right away with a new sheet.
    EXPECT_EQ(window->content().syncSheet(), nullptr);
    sheet = updateRight();
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(sheet, first.data());
    EXPECT_TRUE(sheet->isVisible());
    // Deletion may wait for the event loop, so events are handled until the old sheet is gone;
    // otherwise closed sheets would pile up under the window.
    testing::processEventsUntil([&] { return first.isNull(); });
    EXPECT_TRUE(first.isNull());
}

TEST_F(FolderSyncSheetTest, TicksDriveTheSummaryTheButtonAndTheTrashNote) {
    // Gives seven steps: create dir, copy a.bin and b.bin, replace changed.txt, and move x, y and
    // z to the Trash. The two copies are 600,000 bytes each, which makes the 1.2 MB below.
    folder.write("L/dir/a.bin", std::string(600'000, 'a'));
    folder.write("L/b.bin", std::string(600'000, 'b'));
    folder.write("L/changed.txt", "left");
    folder.write("R/changed.txt", "right side");
    for (const char* name : {"x", "y", "z"}) folder.write(fs::path("R") / name, "old");
    open();
    FolderSyncSheet* sheet = mirrorToRight();
    ASSERT_NE(sheet, nullptr);
    SyncStepModel* model = sheet->preview()->model();
    ASSERT_EQ(model->rowCount(), 7);
    QPushButton* start = child<QPushButton>(sheet, "folderSyncStart");
    QWidget* note = child<QWidget>(sheet, "folderSyncTrashNote");
    EXPECT_EQ(start->text(), QStringLiteral("Sync 7 Items"));
    EXPECT_FALSE(note->isHidden());

    // Without the replace the summary reads as in the example; the note stays for the trash steps.
    const int replace = rowOf(sheet, Action::replace);
    tick(sheet, replace, false);
    EXPECT_EQ(text(sheet, "folderSyncSummary").toStdString(),
              "2 to copy · 1 folder to create · 3 to move to the Trash · " + formatByteCount(1'200'000));
    // Pins the formatted size itself, since the comparison above uses the same function on its
    // expected side and would accept any format.
    EXPECT_EQ(formatByteCount(1'200'000), "1.2 MB");
    EXPECT_EQ(start->text(), QStringLiteral("Sync 6 Items"));
    EXPECT_FALSE(model->isIncluded(replace));
    EXPECT_FALSE(note->isHidden());
    // Unticks the three trash steps. With the replace already off, only the folder and the two
    // copies are left, and none of them puts anything in the Trash.
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->operation(row).action == Action::moveToTrash) tick(sheet, row, false);
    }
    EXPECT_TRUE(note->isHidden());
    // A replace alone brings the note back, so the note depends on more than the moves to the
    // Trash.
    tick(sheet, replace, true);
    EXPECT_FALSE(note->isHidden());

    child<QPushButton>(sheet, "folderSyncSelectNone")->click();
    EXPECT_EQ(text(sheet, "folderSyncSummary"), QStringLiteral("Nothing selected"));
    EXPECT_EQ(start->text(), QStringLiteral("Sync"));
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(note->isHidden());
    // The check box and the path column report the choice through different roles, so both are
    // read to make sure that they agree in every row.
    for (int row = 0; row < model->rowCount(); ++row) {
        EXPECT_EQ(model->index(row, SyncStepModel::includeColumn).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
        EXPECT_FALSE(model->index(row, SyncStepModel::pathColumn).data(SyncStepModel::includedRole).toBool());
    }
    // Nothing selected runs nothing, even through Return.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_EQ(session().sync().phase()->kind, Kind::preview);

    child<QPushButton>(sheet, "folderSyncSelectAll")->click();
    EXPECT_EQ(start->text(), QStringLiteral("Sync 7 Items"));
    EXPECT_TRUE(start->isEnabled());
}

TEST_F(FolderSyncSheetTest, AFolderToTrashTellsOfTheExcludedEntriesThatGoWithIt) {
    // The plan has two steps, proj and old.txt: a folder found only on the right goes as one step,
    // and a.txt inside it gets no row of its own.
    folder.write("R/proj/a.txt", "a");
    for (const char* name : {"HEAD", "objects/1", "objects/2"}) folder.write(fs::path("R/proj/.git") / name, "x");
    folder.write("R/old.txt", "old");
    open();
    ASSERT_EQ(session().node("proj/.git"), nullptr);  // excluded by the standard rules
    FolderSyncSheet* sheet = mirrorToRight();
    ASSERT_NE(sheet, nullptr);
    // .git, its HEAD, objects and the two objects.
    EXPECT_EQ(text(sheet, "folderSyncSummary"), QStringLiteral("2 to move to the Trash with 5 excluded items inside"));
    SyncStepModel* model = sheet->preview()->model();
    // Looks for the row by path, because both steps are moves to the Trash and the action cannot
    // tell them apart.
    int folderRow = -1;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->operation(row).relativePath == "proj") folderRow = row;
    }
    ASSERT_GE(folderRow, 0);
    tick(sheet, folderRow, false);
    // The excluded items count only while their folder is chosen, so unticking proj takes all five
    // out of the text along with the step.
    EXPECT_EQ(text(sheet, "folderSyncSummary"), QStringLiteral("1 to move to the Trash"));
    tick(sheet, folderRow, true);

    sync(sheet);
    ASSERT_FALSE(alerts.shown.empty());
    // The question must name the same numbers as the summary, as it is the last thing read before
    // the files are moved.
    EXPECT_EQ(alerts.shown.back().message,
              "This sync will move 2 items to the Trash, with 5 excluded items inside them.");
    ASSERT_TRUE(finished());
    // The whole folder is gone, which takes the excluded .git with it, as the question said.
    EXPECT_FALSE(fs::exists(folder / "R/proj"));
}

TEST_F(FolderSyncSheetTest, OneCopyIsOneItemWithItsSize) {
    // The text is exactly 12 bytes long, which is the size that the summary and the size column
    // must show.
    folder.write("L/a.txt", "twelve bytes");
    open();
    FolderSyncSheet* sheet = updateRight();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(text(sheet, "folderSyncSummary").toStdString(), "1 to copy · " + formatByteCount(12));
    EXPECT_EQ(child<QPushButton>(sheet, "folderSyncStart")->text(), QStringLiteral("Sync 1 Item"));
    EXPECT_TRUE(child<QWidget>(sheet, "folderSyncTrashNote")->isHidden());
    // isHidden() tells only of the widget's own state, not of a hidden parent. The group as a
    // whole is what gets hidden, so the toggle's parent is asked.
    EXPECT_TRUE(child<QWidget>(sheet, "folderSyncConflicts")->parentWidget()->isHidden());
    SyncStepModel* model = sheet->preview()->model();
    EXPECT_EQ(model->index(0, SyncStepModel::actionColumn).data().toString(), QStringLiteral("Copy"));
    EXPECT_EQ(model->index(0, SyncStepModel::sideColumn).data().toString(), QStringLiteral("→ Right"));
    EXPECT_EQ(model->index(0, SyncStepModel::sizeColumn).data().toString(),
              QString::fromStdString(formatByteCount(12)));
    EXPECT_EQ(model->index(0, SyncStepModel::pathColumn).data(SyncStepModel::reasonRole).toString(),
              QStringLiteral("Missing on the right side"));
}

// After a click on a row, by its box or its path, Space and the arrows go on from that row, not from the top.
TEST_F(FolderSyncSheetTest, TheKeyboardGoesOnFromTheClickedRow) {
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) folder.write(fs::path("L") / name, "x");
    open();
    FolderSyncSheet* sheet = updateRight();
    ASSERT_NE(sheet, nullptr);
    SyncStepModel* model = sheet->preview()->model();
    ASSERT_EQ(model->rowCount(), 4);
    auto* steps = child<QTreeView>(sheet, "folderSyncSteps");
    // Row positions and mouse clicks need a window that is really on screen, so this must come
    // before the first click.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    steps->setFocus();
    // Clicks the middle of a cell, or of its check box in the include column. A click beside the
    // box would select the row without toggling it, so the box's place is asked of the style.
    auto click = [&](int row, int column) {
        const QModelIndex cell = model->index(row, column);
        QRect box = steps->visualRect(cell);
        if (column == SyncStepModel::includeColumn) {
            QStyleOptionViewItem option;
            option.initFrom(steps);
            option.rect = box;
            // Without this feature the style sees an item with no check box and gives no useful
            // rectangle for one.
            option.features |= QStyleOptionViewItem::HasCheckIndicator;
            box = steps->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, steps);
        }
        // visualRect() is in the viewport's coordinates, so the click must go to the viewport and
        // not to the tree view, whose header would shift it.
        QTest::mouseClick(steps->viewport(), Qt::LeftButton, {}, box.center());
    };

    // The click unticks row 2 and must also make it the current row. Space then ticks row 2 again;
    // had the current row stayed at the top, row 0 would have lost its tick instead.
    click(2, SyncStepModel::includeColumn);
    ASSERT_FALSE(model->isIncluded(2));
    QTest::keyClick(steps, Qt::Key_Space);
    EXPECT_TRUE(model->isIncluded(2));
    EXPECT_TRUE(model->isIncluded(0));
    // Down moves from row 2 to row 3, so the next Space unticks row 3.
    QTest::keyClick(steps, Qt::Key_Down);
    QTest::keyClick(steps, Qt::Key_Space);
    EXPECT_FALSE(model->isIncluded(3));

    // A click on the path makes the row current but leaves its tick alone, so a single Space
    // unticks row 1.
    click(1, SyncStepModel::pathColumn);
    QTest::keyClick(steps, Qt::Key_Space);
    EXPECT_FALSE(model->isIncluded(1));
    EXPECT_TRUE(model->isIncluded(0));
}

TEST_F(FolderSyncSheetTest, NothingToSyncHasTwoTexts) {
    struct Case {
        int conflicts;
        QString description;
        QString group;
    };
    const Case cases[] = {
        {0, QStringLiteral("The folders already agree for this kind of sync."), {}},
        {1, QStringLiteral("Every difference needs your attention; see the items left alone below."),
         QStringLiteral("1 item is left alone")},
        {2, QStringLiteral("Every difference needs your attention; see the items left alone below."),
         QStringLiteral("2 items are left alone")},
    };
    // An equal file on both sides gives the first case something to compare and still no step.
    folder.write("L/same.txt", "same");
    folder.write("R/same.txt", "same");
    // The cases share the folders and nothing is removed in between, so they must run with rising
    // numbers of conflicts: the last case writes k0 again and adds k1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conflicts);
        // A file on one side and a folder on the other is left alone by an update.
        for (int i = 0; i < c.conflicts; ++i) {
            folder.write("L/k" + std::to_string(i), "file");
            folder.write("R/k" + std::to_string(i) + "/inner.txt", "inside");
        }
        open();
        FolderSyncSheet* sheet = updateRight();
        ASSERT_NE(sheet, nullptr);
        auto* nothing = child<EmptyStateView>(sheet, "folderSyncNothing");
        EXPECT_FALSE(nothing->isHidden());
        EXPECT_EQ(nothing->title(), QStringLiteral("Nothing to Sync"));
        EXPECT_EQ(nothing->description(), c.description);
        // The whole step area makes way for the empty state, so the summary's parent is what is
        // hidden.
        EXPECT_TRUE(child<QLabel>(sheet, "folderSyncSummary")->parentWidget()->isHidden());
        QToolButton* group = child<QToolButton>(sheet, "folderSyncConflicts");
        EXPECT_EQ(group->parentWidget()->isHidden(), c.conflicts == 0);
        QPushButton* start = child<QPushButton>(sheet, "folderSyncStart");
        EXPECT_EQ(start->text(), QStringLiteral("Sync"));
        EXPECT_FALSE(start->isEnabled());
        if (c.conflicts > 0) {
            EXPECT_EQ(group->text(), c.group);
            // Closed at first; opening it lists each item, in a list of at most 120 pixels.
            QScrollArea* list = sheet->preview()->conflictList();
            EXPECT_TRUE(list->isHidden());
            group->click();
            EXPECT_FALSE(list->isHidden());
            EXPECT_EQ(list->maximumHeight(), 120);
            EXPECT_EQ(list->findChildren<QLabel*>(QStringLiteral("folderSyncConflictPath")).size(), c.conflicts);
            EXPECT_EQ(list->findChild<QLabel*>(QStringLiteral("folderSyncConflictReason"))->text(),
                      QStringLiteral("A file on one side and a folder on the other"));
        }
        // Ends the phase and drops the window before the next case, which writes more files and
        // opens a new window for a fresh comparison.
        session().sync().close();
        window.reset();
    }
}

// File names come from disk: a direction override must not make one step read as another.
TEST_F(FolderSyncSheetTest, PathsAreShownWithTheirControlsVisible) {
    // U+202E makes the text after it run from right to left, so shown raw this name would look
    // like "aexe.jpg", a picture instead of a program.
    folder.write("L/a\u202Egpj.exe", "x");
    // The escape takes exactly four hex digits, so the final c is a letter of the name. A file on
    // the left and a folder on the right make this item a conflict, which checks the other list.
    folder.write("L/b\u202Ec", "file");
    folder.write("R/b\u202Ec/inner", "folder");
    open();
    FolderSyncSheet* sheet = updateRight();
    ASSERT_NE(sheet, nullptr);
    SyncStepModel* model = sheet->preview()->model();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, SyncStepModel::pathColumn).data().toString(), QStringLiteral("a<U+202E>gpj.exe"));
    // A screen reader gets the path from this text, so it needs the same visible form as the path
    // column.
    EXPECT_EQ(model->index(0, SyncStepModel::includeColumn).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("Include a<U+202E>gpj.exe"));
    sheet->preview()->conflictsToggle()->click();
    EXPECT_EQ(text(sheet->preview()->conflictList(), "folderSyncConflictPath"), QStringLiteral("b<U+202E>c"));
}

TEST_F(FolderSyncSheetTest, TheHistoryTextFollowsTheLastSyncAndTheMenuFollowsTheHistory) {
    // One file on each side, so the sync copies in both directions and then has a state to
    // remember.
    folder.write("L/a.txt", "a");
    folder.write("R/b.txt", "b");
    open();
    QToolButton* syncButton = child<QToolButton>(&window->toolbar(), "folderSyncMenu");
    FolderSyncSheet* sheet = updateBoth(/*history=*/false);
    ASSERT_NE(sheet, nullptr);
    // The menu is off while the sheet shows, with its usual help.
    EXPECT_FALSE(syncButton->isEnabled());
    EXPECT_EQ(syncButton->property("help").toString(),
              QStringLiteral("Copy files between the folders. You review every change before anything is written."));
    // Refreshes the menu while the sheet is open, so the check covers the entries themselves as
    // well as the button.
    window->toolbar().syncMenu()->aboutToShow();
    for (QAction* action : window->toolbar().syncMenu()->actions()) {
        if (!action->isSeparator()) {
            EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
        }
    }
    QLabel* history = child<QLabel>(sheet, "folderSyncHistory");
    EXPECT_FALSE(history->isHidden());
    EXPECT_EQ(history->text().toStdString(),
              "These folders haven't been synced with Brindleaf before, so where a file differs the newer one wins, "
              "and nothing is deleted. After this sync, Brindleaf remembers the folders' state, so later syncs can "
              "carry deletions over too.");
    sync(sheet);
    ASSERT_TRUE(finished());
    child<QPushButton>(sheet, "folderSyncDone")->click();
    // The end of the report is not enough: the history must be stored and a new plan allowed
    // before the menu offers the entry that the next step looks for.
    ASSERT_TRUE(
        testing::processEventsUntil([&] { return session().sync().hasHistory() && session().sync().canPrepare(); }));
    EXPECT_TRUE(syncButton->isEnabled());

    sheet = updateBoth(/*history=*/true);
    ASSERT_NE(sheet, nullptr);
    // Refers into the plan of the current phase, so it is used up before close() ends that phase
    // below.
    const std::optional<FolderDate>& last = session().sync().phase()->plan.lastSync;
    ASSERT_TRUE(last);
    EXPECT_EQ(child<QLabel>(sheet, "folderSyncHistory")->text().toStdString(),
              "Last synced " + formatDate(*last, icu::DateFormat::kMedium, icu::DateFormat::kShort) +
                  ". Changes and deletions made since then are carried over to the other side; a file changed on "
                  "both sides is left alone.");
    session().sync().close();

    QMenu* menu = window->toolbar().syncMenu();
    menu->aboutToShow();
    QAction* forget = entry(menu, QStringLiteral("Forget Last Sync"));
    ASSERT_NE(forget, nullptr);
    EXPECT_TRUE(forget->isEnabled());
    forget->trigger();
    // Forgetting takes effect while events are handled, so the menu is refreshed only after the
    // history is gone.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !session().sync().hasHistory(); }));
    menu->aboutToShow();
    EXPECT_NE(entry(menu, QStringLiteral("Update Both Sides — newer file wins")), nullptr);
    EXPECT_EQ(entry(menu, QStringLiteral("Forget Last Sync")), nullptr);
}

TEST_F(FolderSyncSheetTest, ARunStartsAtNoneDoneCannotBeDismissedAndStopsAfterItsLastStepAsFinished) {
    folder.write("R/old.txt", "old");
    open();
    // Holds the only step, so the sync surely stays running through all the checks up to the
    // release.
    trash.holdAt = 1;
    FolderSyncSheet* sheet = mirrorToRight();
    ASSERT_NE(sheet, nullptr);
    sync(sheet);
    ASSERT_EQ(session().sync().phase()->kind, Kind::running);
    EXPECT_EQ(sheet->currentPage(), sheet->running());
    // The total is known from the start, while the count is 0 and the path empty because no step
    // is done or reported yet.
    EXPECT_EQ(text(sheet, "folderSyncCount"), QStringLiteral("0 of 1"));
    EXPECT_EQ(child<QLabel>(sheet, "folderSyncCurrentPath")->text(), QString());
    auto* progress = child<QProgressBar>(sheet, "folderSyncProgress");
    EXPECT_EQ(progress->maximum(), 1);
    EXPECT_EQ(progress->value(), 0);
    EXPECT_EQ(child<QPushButton>(sheet, "folderSyncStop")->toolTip(),
              QStringLiteral("Stop after the current item. Items already done stay done."));

    // Escape, reject and close leave a run alone.
    QTest::keyClick(sheet, Qt::Key_Escape);
    sheet->reject();
    sheet->close();
    // Lets a close that was only queued take effect, so the checks below would catch it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(window->content().syncSheet(), sheet);
    EXPECT_EQ(session().sync().phase()->kind, Kind::running);

    // Stopped while its only step runs, the sync has nothing left to leave out.
    child<QPushButton>(sheet, "folderSyncStop")->click();
    // Released only after the click, so the stop surely arrives while the step is under way. That
    // step is completed, and with none left over the report reads finished, not stopped.
    trash.released = true;
    ASSERT_TRUE(finished());
    EXPECT_EQ(sheet->currentPage(), sheet->finishedView());
    EXPECT_EQ(text(sheet, "folderSyncFinishedTitle"), QStringLiteral("Sync Finished"));
    EXPECT_EQ(text(sheet, "folderSyncFinishedSummary"), QStringLiteral("1 done"));
    EXPECT_EQ(child<QLabel>(sheet, "folderSyncFinishedSymbol")->property("symbol").toString(),
              QStringLiteral("checkmark.circle.fill"));
    // The list holds only steps that were not done, so with every step done it stays hidden.
    EXPECT_TRUE(child<QTreeView>(sheet, "folderSyncProblems")->isHidden());
    EXPECT_FALSE(fs::exists(folder / "R/old.txt"));

    // The log is shown where it was written; Escape now ends the report.
    QPushButton* showLog = child<QPushButton>(sheet, "folderSyncShowLog");
    EXPECT_FALSE(showLog->isHidden());
    showLog->click();
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed[0], std::vector<fs::path>{*session().sync().phase()->logURL});
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(session().sync().phase());
}

// A copy into another folder is no sync: the preview and the report still close, and quitting
// still reaches the question.
TEST_F(FolderSyncSheetTest, OnlyARunningSyncHoldsTheSheet) {
    folder.write("L/a.txt", "a");
    folder.write("R/old.txt", "old");
    open();
    // Lies beside L and R, so the copy changes neither of the compared folders.
    fs::create_directories(folder / "into");
    // The first promise tells the test that the copy has reached its item, and the second lets the
    // copy go on. A promise can be set only once, which fits because a single file is copied.
    std::promise<void> held;
    std::promise<void> released;
    // The hook is stored as a copyable function, so it needs a shared future; a plain one can only
    // be moved.
    std::shared_future<void> release = released.get_future().share();
    session().setTransferItemHook([&held, release](const std::string&) {
        held.set_value();
        release.wait();
    });
    std::future<void> reached = held.get_future();
    auto copying = session().transfer({"a.txt"}, PaneSide::left, folder / "into", false, false);
    // Looks without waiting and handles events in between. Blocking on the future here could hold
    // up the very events that the copy needs to start.
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return reached.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    // Confirms that other work is under way, without which the three ways of closing below would
    // prove nothing.
    ASSERT_TRUE(session().isRunningWork());

    for (const char* how : {"Escape", "close button", "Quit key"}) {
        SCOPED_TRACE(how);
        FolderSyncSheet* sheet = mirrorToRight();
        ASSERT_NE(sheet, nullptr);
        QPointer<FolderSyncSheet> shown(sheet);
        // Compared as a string, because == on two character pointers compares addresses and not
        // letters.
        if (how == std::string("Escape")) {
            QTest::keyClick(sheet, Qt::Key_Escape);
        } else if (how == std::string("close button")) {
            sheet->close();
        } else {
            MenuBar::attach(sheet);  // as every window gets when shown
            // A shortcut reaches only the active window, so the key press has to wait until the
            // sheet is active.
            sheet->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
            int quits = 0;
            AppDelegate::shared().setQuit([&] {
                ++quits;
                if (shown) shown->close();
            });
            alerts.answers = {1};  // the question about the running copy: Quit
            QTest::keyClick(sheet, Qt::Key_Q, Qt::ControlModifier);
            EXPECT_TRUE(testing::processEventsUntil([&] { return quits == 1; }));
            // The handler refers to local variables of this branch, so it is taken out before they
            // go.
            AppDelegate::shared().setQuit(nullptr);
            ASSERT_FALSE(alerts.shown.empty());
            EXPECT_EQ(alerts.shown.back().message, "An operation is still running.");
        }
        // A closed sheet may be deleted already or only hidden, and either counts as closed.
        EXPECT_TRUE(testing::processEventsUntil([&] { return !shown || !shown->isVisible(); }));
        EXPECT_FALSE(session().sync().phase());
        EXPECT_TRUE(testing::processEventsUntil([&] { return window->content().syncSheet() == nullptr; }));
    }
    // The copy is let go only now, so it was running through all three rounds.
    released.set_value();
    const auto report = testing::run(std::move(copying));
    // The hook refers to the local promise, so it is cleared, but only once the copy has ended and
    // can no longer call it.
    session().setTransferItemHook({});
    ASSERT_TRUE(report);
    EXPECT_EQ(report->transferred, std::vector<std::string>{"a.txt"});
}

TEST_F(FolderSyncSheetTest, StopLeavesTheRestNotRun) {
    // Names the files f00 to f11. The two digits keep the order by name equal to the order by
    // number, which the rows of the report rely on.
    for (int i = 0; i < 12; ++i) folder.write("R/f" + std::to_string(i / 10) + std::to_string(i % 10), "old");
    open();
    trash.holdAt = 5;
    FolderSyncSheet* sheet = mirrorToRight();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(child<QPushButton>(sheet, "folderSyncStart")->text(), QStringLiteral("Sync 12 Items"));
    sync(sheet);
    EXPECT_EQ(text(sheet, "folderSyncCount"), QStringLiteral("0 of 12"));
    // Waits for the fifth call, which is then held, so the stop falls within the fifth step: that
    // one is completed, and 12 - 5 = 7 are not run.
    ASSERT_TRUE(testing::processEventsUntil([&] { return trash.calls >= 5; }));
    child<QPushButton>(sheet, "folderSyncStop")->click();
    trash.released = true;
    ASSERT_TRUE(finished());
    EXPECT_EQ(text(sheet, "folderSyncFinishedTitle"), QStringLiteral("Sync Stopped"));
    EXPECT_EQ(text(sheet, "folderSyncFinishedSummary"), QStringLiteral("5 done, 7 not run"));
    EXPECT_EQ(child<QLabel>(sheet, "folderSyncFinishedSymbol")->property("symbol").toString(),
              QStringLiteral("exclamationmark.triangle.fill"));
    auto* problems = child<QTreeView>(sheet, "folderSyncProblems");
    EXPECT_FALSE(problems->isHidden());
    ASSERT_EQ(problems->model()->rowCount(), 7);
    for (int row = 0; row < 7; ++row) {
        EXPECT_EQ(problems->model()->index(row, 1).data().toString(), QStringLiteral("Not run (sync stopped)"));
        // The five steps done are not listed, so row 0 is f05 and row 6 is f11, (6 + 5) / 10 = 1
        // and (6 + 5) % 10 = 1. This also shows that the steps run in order of name.
        EXPECT_EQ(problems->model()->index(row, 0).data().toString(),
                  QStringLiteral("f%1%2").arg((row + 5) / 10).arg((row + 5) % 10));
    }
    child<QPushButton>(sheet, "folderSyncDone")->click();
    EXPECT_FALSE(session().sync().phase());
}

TEST_F(FolderSyncSheetTest, TheQuitKeyWorksOnTheSheetAndQuittingStopsTheRunAfterItsStep) {
    for (int i = 0; i < 12; ++i) folder.write("R/f" + std::to_string(i / 10) + std::to_string(i % 10), "old");
    open();
    // Holds the fifth of twelve steps, so quitting meets a run with work both behind it and ahead
    // of it.
    trash.holdAt = 5;
    FolderSyncSheet* sheet = mirrorToRight();
    ASSERT_NE(sheet, nullptr);
    sync(sheet);
    ASSERT_TRUE(testing::processEventsUntil([&] { return trash.calls >= 5; }));
    MenuBar::attach(window.get());
    MenuBar::attach(sheet);  // as every window gets when shown
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    int quits = 0;
    bool closed = false;
    QPointer<FolderSyncSheet> shown(sheet);
    // As the application's quit does, which gives up when a window refuses to close.
    AppDelegate::shared().setQuit([&] {
        ++quits;
        // close() returns whether the window accepted, so this tells a real close from the refusal
        // that a running sync gives outside of quitting.
        closed = shown && shown->close();
    });
    // The second button of the question is Quit, so the quit goes ahead in spite of the run.
    alerts.answers = {1};
    QTest::keyClick(sheet, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(testing::processEventsUntil([&] { return quits == 1; }));
    AppDelegate::shared().setQuit(nullptr);
    EXPECT_TRUE(closed);
    ASSERT_FALSE(alerts.shown.empty());
    EXPECT_EQ(alerts.shown.back().message, "An operation is still running.");

    // The application's end waits for the run without going back to the events: the run stops
    // after the step under way and leaves its log.
    trash.released = true;
    // Blocks this thread until the run is over, so the held step must be released first or this
    // would wait forever. No events are handled meanwhile, so the run has to write its log without
    // them.
    QThreadPool::globalInstance()->waitForDone();
    std::error_code ignored;
    // With the error code, a folder that does not exist gives an empty range, so a run without a
    // log fails on the count of 0 instead of throwing.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "logs", ignored), fs::directory_iterator()), 1);
    // Handling events again lets the session take in the result, and only then does the phase hold
    // the report that is read below.
    ASSERT_TRUE(finished());
    const SyncReport& report = *session().sync().phase()->report;
    EXPECT_EQ(report.doneCount(), 5);
    EXPECT_EQ(report.notRunCount(), 7);
}

TEST_F(FolderSyncSheetTest, NoLogButtonWhenTheLogCannotBeWritten) {
    folder.write("L/a.txt", "a");
    // A plain file stands where a parent folder would have to be, so the log folder cannot be
    // created whatever the user's rights are.
    folder.write("blocked", "a file where the log folder would be");
    open();
    // Set after open(), which puts in a log folder that works.
    session().sync().setLogDirectory(folder / "blocked" / "Logs");
    FolderSyncSheet* sheet = updateRight();
    ASSERT_NE(sheet, nullptr);
    sync(sheet);
    ASSERT_TRUE(finished());
    EXPECT_TRUE(child<QPushButton>(sheet, "folderSyncShowLog")->isHidden());
    EXPECT_FALSE(child<QPushButton>(sheet, "folderSyncDone")->isHidden());
    // A log that could not be written does not count against the sync: its steps are done, so it
    // still reads finished.
    EXPECT_EQ(text(sheet, "folderSyncFinishedTitle"), QStringLiteral("Sync Finished"));
}

TEST_F(FolderSyncSheetTest, DeclinedQuestionKeepsThePreviewAndItsChoice) {
    // In a mirror to the right, a.txt becomes a replace and b.txt a copy, so unticking the copy
    // leaves one step chosen.
    folder.write("L/a.txt", "new");
    folder.write("R/a.txt", "old one");
    folder.write("L/b.txt", "b");
    open();
    FolderSyncSheet* sheet = mirrorToRight();
    ASSERT_NE(sheet, nullptr);
    tick(sheet, rowOf(sheet, Action::copy), false);
    // The second answer turns the question down. sync() is not used here, as it answers yes and
    // then waits for the preview to end.
    alerts.answers = {1};
    child<QPushButton>(sheet, "folderSyncStart")->click();
    // Gives a run that was started by mistake the chance to show itself before the phase is
    // checked.
    QCoreApplication::processEvents();
    ASSERT_TRUE(session().sync().phase());
    EXPECT_EQ(session().sync().phase()->kind, Kind::preview);
    EXPECT_EQ(sheet->currentPage(), sheet->preview());
    // Still one item and not two: coming back from the question must not tick the copy again.
    EXPECT_EQ(child<QPushButton>(sheet, "folderSyncStart")->text(), QStringLiteral("Sync 1 Item"));
    EXPECT_FALSE(sheet->preview()->model()->isIncluded(rowOf(sheet, Action::copy)));
}

}  // namespace
}  // namespace brindleaf
