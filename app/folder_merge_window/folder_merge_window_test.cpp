/*
 * Drives a folder merge window through its real widgets, with button clicks, drops on the slot
 * rows and picks in the plan, and checks both what the view shows and what the session holds. The
 * fixture makes small input folders on disk and collects merge requests in a vector instead of
 * opening merge windows. Its helpers follow the order the session needs: analyzed() sets the
 * inputs and makes a plan, then written() sets the result folder and writes. Both jobs end
 * asynchronously, so tests run the event loop until the session is idle before they read a result.
 */
#include "app/folder_merge_window/folder_merge_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <QComboBox>
#include <QCoroTask>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <QWindow>

#include "app/base/display_text.h"
#include "app/folder_merge_window/folder_merge_plan_list.h"
#include "app/folder_merge_window/folder_merge_report_list.h"
#include "app/folder_merge_window/folder_merge_session.h"
#include "app/folder_merge_window/folder_merge_test_support.h"
#include "app/folder_merge_window/folder_merge_view.h"
#include "app/folder_merge_window/folder_slot_row.h"
#include "app/merge/merge_editor_controller.h"
#include "app/merge/merge_session.h"
#include "app/merge/merge_window.h"
#include "app/requests/merge_request.h"
#include "app/requests/window_opener.h"
#include "app/shell/app_test.h"
#include "app/shell/symbol_images.h"
#include "app/shell/window_manager.h"
#include "app/ui/empty_state_view.h"
#include "core/base/file_url.h"
#include "core/base/paths.h"
#include "core/folder_merge/folder_merger.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using Slot = FolderMergeSession::Slot;
using State = FolderMergeView::State;
using testing::finishJob;
using testing::MergeFolders;

// Gives each test its own folders and a shown window. The helpers that use ASSERT return only from
// themselves on failure, so tests call them inside ASSERT_NO_FATAL_FAILURE to stop as well.
class FolderMergeWindowTest : public testing::AppTest {
protected:
    FolderMergeWindowTest() : folders(folder), window(std::make_unique<FolderMergeWindow>()) {
        WindowOpener opener;
        opener.openMerge = [this](const MergeRequest& request) { merges.push_back(request); };
        // Replaces the opener the window's constructor took from the shared window manager, so
        // "Resolve…" ends up in merges.
        window->session().setWindowOpener(opener);
        window->resize(980, 700);
        window->show();
    }

    FolderMergeSession& session() { return window->session(); }
    FolderMergeView& view() { return window->content(); }

    // The inputs come first because a click on a disabled button does nothing, and Analyze is
    // disabled until they are set.
    void analyzed() {
        testing::setInputs(session(), folders);
        window->analyzeButton().click();
        ASSERT_TRUE(finishJob(session()));
    }
    // Needs analyzed() before it: Write stays disabled without a plan. The "out" folder doesn't
    // exist yet, which is allowed for a result.
    void written() {
        session().set(folder / "out", Slot::output);
        window->writeButton().click();
        ASSERT_TRUE(finishJob(session()));
    }

    // The top-level rows of a list and the texts of their rows.
    static std::vector<std::pair<std::string, std::vector<std::string>>> rows(QTreeWidget& list) {
        std::vector<std::pair<std::string, std::vector<std::string>>> all;
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = list.topLevelItem(i);
            std::vector<std::string> children;
            for (int j = 0; j < top->childCount(); ++j) {
                QTreeWidgetItem* child = top->child(j);
                std::string text = child->text(0).toStdString();
                // Joins the second column only when it has text, so a changed file reads "left.txt
                // | Changed on the left" and an unchanged one just "same.txt".
                if (!child->text(1).isEmpty()) text += " | " + child->text(1).toStdString();
                children.push_back(text);
            }
            all.emplace_back(top->text(0).toStdString(), children);
        }
        return all;
    }

    // Drops these paths on a slot row as a file manager would; true when the row accepted.
    static bool drop(FolderSlotRow& row, const std::vector<fs::path>& paths) {
        // The events only point to this data and don't take it over, so it has to live through
        // both of them and is deleted at the end.
        auto* data = new QMimeData();
        QList<QUrl> urls;
        // Encoded from the bytes, as a file manager sends any name, UTF-8 or not.
        for (const fs::path& path : paths)
            urls.push_back(QUrl::fromEncoded(QByteArray::fromStdString(FileUrl::fromPath(path))));
        data->setUrls(urls);
        const QPointF at(row.width() / 2.0, row.height() / 2.0);
        // A drop is preceded by an enter event, as in a real drag. The row must count as targeted
        // between the two and no longer after the drop.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&row, &enter);
        EXPECT_TRUE(row.isTargeted());
        QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&row, &dropped);
        EXPECT_FALSE(row.isTargeted());
        const bool accepted = dropped.isAccepted();
        delete data;
        return accepted;
    }

    MergeFolders folders;
    std::vector<MergeRequest> merges;
    // Declared last and so destroyed first: its opener writes to merges, which has to be there as
    // long as the window is.
    std::unique_ptr<FolderMergeWindow> window;
};

TEST_F(FolderMergeWindowTest, TheSceneOpensANewWindowAtEveryOpening) {
    // A manager of its own, so the check that no factory exists yet doesn't depend on what other
    // code has registered with the shared one.
    WindowManager manager;
    EXPECT_FALSE(manager.hasFactory(Scenes::folderMerge));
    FolderMergeWindow::registerScene(manager);
    // The test takes ownership of the opened windows, so both are deleted when it ends.
    std::unique_ptr<QWidget> first(manager.open(Scenes::folderMerge));
    std::unique_ptr<QWidget> second(manager.open(Scenes::folderMerge));
    ASSERT_TRUE(qobject_cast<FolderMergeWindow*>(first.get()));
    ASSERT_TRUE(qobject_cast<FolderMergeWindow*>(second.get()));
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(&static_cast<FolderMergeWindow*>(first.get())->session(),
              &static_cast<FolderMergeWindow*>(second.get())->session());
    EXPECT_EQ(first->windowTitle(), "Merge Folders");
    // Asks for far less than the minimum; once the layout has run, the content must still be at
    // least 760 by 520.
    first->resize(100, 100);
    QCoreApplication::processEvents();
    auto& content = static_cast<FolderMergeWindow*>(first.get())->content();
    EXPECT_GE(content.width(), FolderMergeWindow::kMinimumWidth);
    EXPECT_GE(content.height(), FolderMergeWindow::kMinimumHeight);
}

TEST_F(FolderMergeWindowTest, SlotRowsShowTitlesPathsAndButtons) {
    const std::pair<Slot, const char*> buttons[] = {{Slot::base, "Choose Folder…"},
                                                    {Slot::left, "Choose Folder…"},
                                                    {Slot::right, "Choose Folder…"},
                                                    {Slot::output, "Choose…"}};
    for (auto [slot, title] : buttons) {
        EXPECT_EQ(view().slotRow(slot).chooseButton().text().toStdString(), title);
        EXPECT_EQ(view().slotRow(slot).shownPath(), "Drop or choose a folder");
        EXPECT_EQ(view().slotRow(slot).accessibleName().toStdString(), FolderMergeSession::title(slot));
    }
    EXPECT_TRUE(SymbolImages::isKnown("folder"));
    EXPECT_TRUE(SymbolImages::isKnown("folder.badge.plus"));

    // The home folder reads "~"; a folder whose name merely starts like it does not.
    const fs::path home = paths::homeDirectory();
    session().set(home / "work" / "base", Slot::base);
    // A plain prefix test would fail here: with the home folder /home/u, the path /home/u2/left
    // would come out as "~2/left" instead of in full.
    session().set(fs::path(home.string() + "2") / "left", Slot::left);
    EXPECT_EQ(view().slotRow(Slot::base).shownPath(), "~/work/base");
    EXPECT_EQ(view().slotRow(Slot::left).shownPath().toStdString(), home.string() + "2/left");

    // A choose button opens its slot's panel.
    filePanels.openAnswers.push_back({folders.right});
    view().slotRow(Slot::right).chooseButton().click();
    // The answer queued above reaches the slot only after events have run, so the test waits for
    // the URL and then reads the panel's message.
    ASSERT_TRUE(testing::processEventsUntil([&] { return session().url(Slot::right).has_value(); }));
    EXPECT_EQ(filePanels.opened.back().message, "Choose the right (theirs) folder.");
}

TEST_F(FolderMergeWindowTest, DroppingOnSlotRows) {
    const fs::path file = folders.base / "same.txt";
    const fs::path missing = folder / "missing";
    // The slot is expected to keep the link's own path and not the folder it leads to.
    fs::create_symlink(folders.right, folder / "link");
    // The byte E9 alone at the end of a name is not valid UTF-8, so a path passed through a
    // Unicode string would not come back with the same bytes.
    const fs::path latin1 = folder / "caf\xe9";
    fs::create_directory(latin1);
    // An empty stored stands for two expectations: the row refuses the drop and the slot stays
    // unset. With several paths the first folder counts, and files before it are passed over.
    struct Case {
        const char* name;
        Slot slot;
        std::vector<fs::path> dropped;
        std::optional<fs::path> stored;
    };
    const Case cases[] = {
        {"a file then a folder", Slot::left, {file, folders.left}, folders.left},
        {"two folders", Slot::left, {folders.right, folders.left}, folders.right},
        {"only files", Slot::left, {file, folders.left / "same.txt"}, std::nullopt},
        {"missing paths", Slot::base, {missing}, std::nullopt},
        {"a link to a folder", Slot::right, {folder / "link"}, folder / "link"},
        {"a folder whose name is not UTF-8", Slot::right, {latin1}, latin1},
        {"the result row, an existing folder", Slot::output, {file, folders.base}, folders.base},
        {"the result row, a folder not made yet", Slot::output, {missing}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the slot so that a folder left by an earlier case can't make this one pass.
        session().set(std::nullopt, c.slot);
        EXPECT_EQ(drop(view().slotRow(c.slot), c.dropped), c.stored.has_value());
        EXPECT_EQ(session().url(c.slot), c.stored);
    }
}

TEST_F(FolderMergeWindowTest, AnArchiveIsNoFolderForASlot) {
    const fs::path archive = folder / "pack.zip";
    // The file has the name and the first bytes of a zip archive, yet on disk it is a regular
    // file, and only a folder may fill a slot.
    MergeFolders::put(folder.path(), "pack.zip", "PK\3\4");
    EXPECT_EQ(FolderSlotRow::droppedFolder({archive}), std::nullopt);
}

TEST_F(FolderMergeWindowTest, ToolbarButtonsFollowTheSession) {
    EXPECT_EQ(view().state(), State::introduction);
    EXPECT_EQ(view().findChild<EmptyStateView*>("folderMergeIntroduction")->title(), "Three-Way Folder Merge");
    EXPECT_FALSE(window->analyzeButton().isEnabled());
    EXPECT_FALSE(window->writeButton().isEnabled());
    EXPECT_EQ(window->analyzeButton().toolTip(), "Compare the three folders and plan the merge (nothing is written)");
    testing::setInputs(session(), folders);
    EXPECT_TRUE(window->analyzeButton().isEnabled());
    session().set(folder / "out", Slot::output);
    // Inputs and a result folder are not enough: Write waits for a plan. After the analysis below
    // it is enabled, although the result folder was set before the plan existed.
    EXPECT_FALSE(window->writeButton().isEnabled());
    ASSERT_NO_FATAL_FAILURE(analyzed());
    EXPECT_TRUE(window->writeButton().isEnabled());
    EXPECT_EQ(view().state(), State::plan);
}

TEST_F(FolderMergeWindowTest, StatusBarWhileAnalyzingWritingAndPlanned) {
    // Holds the analysis back until the test has looked at the working state; without the gate the
    // small folders could be done before the checks. A shared future is used because it can be
    // copied along with the lambda that captures it.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    session().setAnalysis([opened](const fs::path& base, const fs::path& left, const fs::path& right) {
        opened.wait();
        return FolderMerger::analyze(base, left, right);
    });
    testing::setInputs(session(), folders);
    window->analyzeButton().click();
    // No events have run since the click, so the session must report the job as started within the
    // click itself.
    EXPECT_EQ(view().statusText(), "Analyzing…");
    EXPECT_FALSE(view().stopButton().isVisibleTo(window.get()));
    EXPECT_TRUE(view().spinner().isVisibleTo(window.get()));
    EXPECT_FALSE(window->analyzeButton().isEnabled());
    // The slots stay open to drops and choices while a job runs.
    EXPECT_TRUE(view().slotRow(Slot::left).chooseButton().isEnabled());
    gate.set_value();
    ASSERT_TRUE(finishJob(session()));
    // The conflicts are notes.txt, bin.dat and gone.txt, the automatic changes left.txt and
    // right.txt; same.txt makes the sixth file.
    EXPECT_EQ(view().statusText(), "3 conflicts · 2 automatic changes · 6 files");
    EXPECT_FALSE(view().spinner().isVisibleTo(window.get()));

    session().set(folder / "out", Slot::output);
    window->writeButton().click();
    // Read right after the click, before any progress can be delivered, so the count is still 0.
    // The total is the plan's six files, the unchanged one included.
    EXPECT_EQ(view().statusText(), "Writing 0 of 6…");
    EXPECT_TRUE(view().stopButton().isVisibleTo(window.get()));
    ASSERT_TRUE(finishJob(session()));
    EXPECT_FALSE(view().stopButton().isVisibleTo(window.get()));
    EXPECT_EQ(view().state(), State::report);
}

TEST_F(FolderMergeWindowTest, WritingProgressTextAndStop) {
    // Enough files for the write to be caught halfway. With the six of the fixture the total is
    // 3006.
    for (int i = 0; i < 3000; ++i) MergeFolders::put(folders.right, "many/f" + std::to_string(i) + ".txt", "new\n");
    ASSERT_NO_FATAL_FAILURE(analyzed());
    session().set(folder / "out", Slot::output);
    window->writeButton().click();
    // Also ends when the job does, since a fast disk may finish before any progress is seen. The
    // checks on the running job are therefore made only if it still runs.
    ASSERT_TRUE(
        testing::processEventsUntil([&] { return session().progressCompleted() > 0 || !session().isWorking(); }));
    if (session().isWorking()) {
        // No events run between reading the count and reading the label, so the two can be
        // compared exactly.
        const QString expected = "Writing " + QString::number(session().progressCompleted()) + " of 3006…";
        EXPECT_EQ(view().statusText(), expected);
        view().stopButton().click();
    }
    ASSERT_TRUE(finishJob(session()));
    ASSERT_TRUE(session().report());
    const FolderMergeReport& report = *session().report();
    auto& list = view().reportList();
    EXPECT_EQ(list.topLevelItem(0)->text(0), FolderMergeReportList::summary(report));
    // The stop may come after the last file, so either ending is accepted; the symbol and the
    // "Stopped" text are checked only for a write that was cut short.
    if (report.wasStopped) {
        EXPECT_EQ(list.topLevelItem(0)->text(0),
                  "Stopped — " + QString::number(report.written.size()) + " files written");
        EXPECT_EQ(list.topLevelItem(0)->data(0, Qt::UserRole), "exclamationmark.triangle.fill");
    }
}

TEST_F(FolderMergeWindowTest, PlanListSectionsAndPickers) {
    ASSERT_NO_FATAL_FAILURE(analyzed());
    auto& list = view().planList();
    EXPECT_TRUE(list.alternatingRowColors());
    const auto shown = rows(list);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].first, "Conflicts — both sides changed these");
    EXPECT_EQ(shown[0].second.size(), 3u);
    EXPECT_EQ(shown[1].first, "Automatic — only one side changed these");
    EXPECT_EQ(shown[1].second,
              (std::vector<std::string>{"left.txt | Changed on the left", "right.txt | Changed on the right"}));
    EXPECT_EQ(shown[2].first, "1 unchanged files");
    EXPECT_EQ(shown[2].second, std::vector<std::string>{"same.txt"});
    // The sections' rows are on screen, the unchanged ones only once disclosed.
    for (int section : {0, 1}) {
        SCOPED_TRACE(section);
        EXPECT_FALSE(list.visualItemRect(list.topLevelItem(section)->child(0)).isEmpty());
    }
    // An item inside a collapsed parent has an empty rectangle, which is how the test tells hidden
    // rows from rows on screen.
    EXPECT_TRUE(list.visualItemRect(list.unchangedGroup()->child(0)).isEmpty());

    // The choices and the default of each kind shown.
    const std::tuple<const char*, std::vector<std::string>, const char*> pickers[] = {
        {"bin.dat", {"Keep both", "Use left", "Use right"}, "Keep both"},
        {"gone.txt", {"Use left", "Leave out"}, "Use left"},
        {"notes.txt", {"Merge text", "Use left", "Use right", "Keep both"}, "Merge text"},
    };
    for (const auto& [path, choices, picked] : pickers) {
        SCOPED_TRACE(path);
        QComboBox* picker = list.picker(path);
        ASSERT_NE(picker, nullptr);
        std::vector<std::string> offered;
        for (int i = 0; i < picker->count(); ++i) offered.push_back(picker->itemText(i).toStdString());
        EXPECT_EQ(offered, choices);
        EXPECT_EQ(picker->currentText().toStdString(), picked);
        EXPECT_EQ(picker->width(), 150);
        EXPECT_EQ(picker->accessibleName().toStdString(), std::string("Resolution for ") + path);
    }
    // Picking the default still stores it.
    QComboBox* bin = list.picker("bin.dat");
    // Sends the signal by hand, as choosing the entry already shown does not change the index. The
    // list has to listen to activated, not to a change of index, for this to be stored.
    bin->activated(0);
    EXPECT_EQ(session().resolutions().at("bin.dat"), FolderMergeResolution::keepBoth);
    QComboBox* gone = list.picker("gone.txt");
    // Setting the index from code doesn't emit activated, so the signal is sent separately to act
    // as a user's pick.
    gone->setCurrentIndex(1);
    gone->activated(1);
    EXPECT_EQ(session().resolutions().at("gone.txt"), FolderMergeResolution::omit);
    // Asks the list for the picker again, so the check holds for the one it has now, even if the
    // pick replaced the row.
    EXPECT_EQ(list.picker("gone.txt")->currentText(), "Leave out");

    // The disclosure writes and follows showsUnchanged.
    EXPECT_FALSE(list.unchangedGroup()->isExpanded());
    const QRect group = list.visualItemRect(list.unchangedGroup());
    // Clicks the middle of the row and not its arrow: the whole row has to toggle the group.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, group.center());
    EXPECT_TRUE(session().showsUnchanged());
    EXPECT_FALSE(list.visualItemRect(list.unchangedGroup()->child(0)).isEmpty());
    // The opposite direction: a change made in the session must close the group in the list.
    session().setShowsUnchanged(false);
    EXPECT_FALSE(list.unchangedGroup()->isExpanded());
}

TEST_F(FolderMergeWindowTest, ChoicesOfEveryConflictKind) {
    // Deleted on the left and changed on the right; a file on the left facing a folder on the right.
    MergeFolders::put(folders.base, "dropped.txt", "old\n");
    MergeFolders::put(folders.right, "dropped.txt", "changed on the right\n");
    MergeFolders::put(folders.left, "shape", "a file\n");
    MergeFolders::put(folders.right, "shape/inside.txt", "in a folder\n");
    ASSERT_NO_FATAL_FAILURE(analyzed());
    struct Case {
        const char* path;
        std::vector<std::string> choices;
        const char* shown;
        const char* explanation;
    };
    const Case cases[] = {
        {"notes.txt",
         {"Merge text", "Use left", "Use right", "Keep both"},
         "Merge text",
         "Text changed on both sides. Merging keeps both changes and marks any overlap."},
        {"bin.dat",
         {"Keep both", "Use left", "Use right"},
         "Keep both",
         "Binary file changed on both sides. Keep both saves the right one as “… (right)”."},
        {"dropped.txt", {"Use right", "Leave out"}, "Use right", "Deleted on the left, changed on the right."},
        {"gone.txt", {"Use left", "Leave out"}, "Use left", "Changed on the left, deleted on the right."},
        {"shape",
         {"Keep both", "Leave out"},
         "Keep both",
         "A file on one side and a folder on the other. Keep both saves the file beside the folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        QComboBox* picker = view().planList().picker(c.path);
        ASSERT_NE(picker, nullptr);
        std::vector<std::string> offered;
        for (int i = 0; i < picker->count(); ++i) offered.push_back(picker->itemText(i).toStdString());
        EXPECT_EQ(offered, c.choices);
        EXPECT_EQ(picker->currentText().toStdString(), c.shown);
        // Every conflict row uses the same object name for its label, so the search starts at the
        // picker's own parent and not at the list.
        auto* explanation = picker->parentWidget()->findChild<QLabel*>("folderMergeConflictExplanation");
        ASSERT_NE(explanation, nullptr);
        EXPECT_EQ(explanation->text().toStdString(), c.explanation);
    }
}

TEST_F(FolderMergeWindowTest, ExplanationsPerConflictKind) {
    using Conflict = FolderMergeItem::Conflict;
    EXPECT_EQ(FolderMergePlanList::explanation(Conflict::deletedOnLeft), "Deleted on the left, changed on the right.");
    EXPECT_EQ(FolderMergePlanList::explanation(Conflict::binary),
              "Binary file changed on both sides. Keep both saves the right one as “… (right)”.");
    // The outcome carries the verb and describe() adds the side: "Added" becomes "Added on the
    // right".
    EXPECT_EQ(FolderMergePlanList::describe(FolderMergeItem::Outcome::takeRight("Added")), "Added on the right");
    EXPECT_EQ(FolderMergePlanList::describe(FolderMergeItem::Outcome::sameChange()), "Same change on both sides");
    EXPECT_EQ(FolderMergePlanList::describe(FolderMergeItem::Outcome::unchanged()), "");
}

TEST_F(FolderMergeWindowTest, APlanWithoutChangesShowsNone) {
    // Both sides become exact copies of the base, gone.txt on the right included, so all six files
    // are unchanged.
    fs::remove_all(folders.left);
    fs::remove_all(folders.right);
    fs::copy(folders.base, folders.left, fs::copy_options::recursive);
    fs::copy(folders.base, folders.right, fs::copy_options::recursive);
    ASSERT_NO_FATAL_FAILURE(analyzed());
    const auto shown = rows(view().planList());
    // The conflicts section is left out when empty, while the automatic one stays with a "None"
    // row.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first, "Automatic — only one side changed these");
    EXPECT_EQ(shown[0].second, std::vector<std::string>{"None"});
    EXPECT_EQ(shown[1].first, "6 unchanged files");
}

TEST_F(FolderMergeWindowTest, ReportSectionsSymbolsAndResolve) {
    ASSERT_NO_FATAL_FAILURE(analyzed());
    ASSERT_NO_FATAL_FAILURE(written());
    EXPECT_EQ(view().state(), State::report);
    auto& list = view().reportList();
    const auto shown = rows(list);
    ASSERT_GE(shown.size(), 4u);
    // Counts the six paths of the plan: bin.dat is kept in both versions but adds only one.
    EXPECT_EQ(shown[0].first, "Wrote 6 files");
    EXPECT_EQ(list.topLevelItem(0)->data(0, Qt::UserRole), "checkmark.circle.fill");
    EXPECT_TRUE(SymbolImages::isKnown("checkmark.circle.fill"));
    // notes.txt lands here by its default choice, "Merge text", since both sides changed the same
    // line; bin.dat is in the next section by its default, "Keep both".
    EXPECT_EQ(shown[2].first, "Need resolving — these contain conflict markers");
    EXPECT_EQ(shown[3].first, "Kept both versions");
    EXPECT_EQ(shown[3].second, std::vector<std::string>{"bin.dat"});
    EXPECT_FALSE(list.visualItemRect(list.topLevelItem(3)->child(0)).isEmpty());

    // Only notes.txt has markers, so the first button found by this name is the one in its row.
    auto* resolve = list.findChild<QPushButton*>("folderMergeResolve");
    ASSERT_NE(resolve, nullptr);
    EXPECT_EQ(resolve->text(), "Resolve…");
    resolve->click();
    ASSERT_EQ(merges.size(), 1u);
    EXPECT_EQ(merges[0].conflictedFile, folder / "out" / "notes.txt");

    auto* reveal = list.findChild<QPushButton*>("folderMergeReveal");
    ASSERT_NE(reveal, nullptr);
    EXPECT_EQ(reveal->text(), "Show Result in File Manager");
    reveal->click();
    // One call with one path: the result folder itself is shown, not the files in it.
    EXPECT_EQ(revealed, (std::vector<std::vector<fs::path>>{{folder / "out"}}));
}

// "Resolve…" opens the file in a merge window; once a save there leaves no marker line in the
// file, its row leaves "Need resolving".
TEST_F(FolderMergeWindowTest, AFileSavedWithoutMarkersLeavesNeedResolving) {
    ASSERT_NO_FATAL_FAILURE(analyzed());
    ASSERT_NO_FATAL_FAILURE(written());
    // The names in the section's rows.
    auto needsResolving = [this] {
        std::vector<std::string> names;
        QTreeWidget& list = view().reportList();
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            QTreeWidgetItem* section = list.topLevelItem(i);
            if (section->text(0) != "Need resolving — these contain conflict markers") continue;
            for (int j = 0; j < section->childCount(); ++j)
                names.push_back(list.itemWidget(section->child(j), 0)->findChild<QLabel*>()->text().toStdString());
        }
        return names;
    };
    ASSERT_EQ(needsResolving(), std::vector<std::string>{"notes.txt"});
    view().reportList().findChild<QPushButton*>("folderMergeResolve")->click();
    ASSERT_EQ(merges.size(), 1u);
    // Opens by hand the window that the collected request asks for, so that a real save reaches
    // the folder merge session.
    MergeWindow merge(merges[0]);
    merge.show();
    ASSERT_TRUE(testing::processEventsUntil([&] { return merge.session().isLoaded(); }));

    // Saved with a marker line still in it ("Save Anyway"): it stays.
    merge.session().resolveAll(ConflictResolution::left);
    // Typed as a user's edit, so it goes on the undo stack and can be taken back below. All
    // conflicts are resolved by now, which makes this the only marker line in the file.
    merge.editor().textView()->replaceAsUser(0, 0, u">>>>>>> right\n");
    EXPECT_TRUE(QCoro::waitFor(merge.session().save()));
    // The condition is never true, so this always runs events for the full 600 ms, giving a wrong
    // removal of the row time to happen before the check.
    testing::processEventsUntil([] { return false; }, std::chrono::milliseconds(600));
    EXPECT_EQ(needsResolving(), std::vector<std::string>{"notes.txt"});

    // Takes back only the inserted marker line; the resolved text stays, so the next save has no
    // markers.
    merge.editor().undoStack()->undo();
    EXPECT_TRUE(QCoro::waitFor(merge.session().save()));
    EXPECT_TRUE(testing::processEventsUntil([&] { return needsResolving().empty(); }));
    EXPECT_EQ(rows(view().reportList())[0].first, "Wrote 6 files");
    // This section was at index 3 in the report with "Need resolving" present; with that section
    // gone it moves up to 2. The count of written files doesn't change.
    EXPECT_EQ(rows(view().reportList())[2].first, "Kept both versions");
}

TEST_F(FolderMergeWindowTest, ReportSummaries) {
    FolderMergeReport nothing;
    EXPECT_EQ(FolderMergeReportList::summary(nothing), "Wrote 0 files");
    // A write of zero files with no failure still counts as complete, so an empty report keeps the
    // success symbol.
    EXPECT_TRUE(FolderMergeReportList::isComplete(nothing));
    FolderMergeReport stopped;
    stopped.written = {"a", "b"};
    stopped.wasStopped = true;
    EXPECT_EQ(FolderMergeReportList::summary(stopped), "Stopped — 2 files written");
    EXPECT_FALSE(FolderMergeReportList::isComplete(stopped));
    FolderMergeReport failed;
    failed.withConflictMarkers = {"x"};
    EXPECT_TRUE(FolderMergeReportList::isComplete(failed));  // markers keep the green symbol
    // Unlike markers, a single failed file is enough to make the report incomplete.
    failed.failed = {{"x", "Permission denied."}};
    EXPECT_FALSE(FolderMergeReportList::isComplete(failed));
}

TEST_F(FolderMergeWindowTest, AnErrorHidesThePlanAndShowsItsMessageAsPlainText) {
    ASSERT_NO_FATAL_FAILURE(analyzed());
    // Despite its ending the name is that of a folder: put() creates it with a file "x" inside, so
    // the result folder isn't empty and the write must end in an error. U+202E in the name
    // reverses the text after it when displayed.
    MergeFolders::put(folder / "full\u202Egnp.txt", "x", "y");
    session().set(folder / "full\u202Egnp.txt", Slot::output);
    window->writeButton().click();
    ASSERT_TRUE(finishJob(session()));
    EXPECT_EQ(view().state(), State::error);
    EmptyStateView& error = view().errorView();
    EXPECT_EQ(error.title(), "Can't Merge");
    EXPECT_EQ(error.description().toStdString(), DisplayText::visible(*session().errorMessage()));
    // The line before compares with the same function the view uses; this one pins the form that
    // the hidden character has to take.
    EXPECT_NE(error.description().toStdString().find("<U+202E>"), std::string::npos);
    // Analysing again clears it.
    window->analyzeButton().click();
    ASSERT_TRUE(finishJob(session()));
    EXPECT_EQ(view().state(), State::plan);
}

TEST_F(FolderMergeWindowTest, StoringAnotherInputBringsBackTheIntroduction) {
    ASSERT_NO_FATAL_FAILURE(analyzed());
    ASSERT_NO_FATAL_FAILURE(written());
    EXPECT_EQ(view().state(), State::report);
    // Drops the folder the slot already holds: setting an input again is enough to discard both
    // the plan and the report, even if the path is the same. With no plan left the status text is
    // empty too.
    EXPECT_TRUE(drop(view().slotRow(Slot::base), {folders.base}));
    EXPECT_EQ(view().state(), State::introduction);
    EXPECT_EQ(view().statusText(), "");
}

}  // namespace
}  // namespace brindleaf
