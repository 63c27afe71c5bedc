/*
 * Tests the patch window together with its real session: the tests write files and patches into a
 * test folder, open a window over them and find its widgets by object name. The session's work
 * ends some time after the call that starts it, so they wait for it to be idle before they read
 * rows, labels or buttons. The fixture owns one window and replaces the session's opener, so that
 * previews are recorded instead of opened. Row texts, colours and the choice of a dropped file are
 * also checked directly, without going through the widgets.
 */
#include "app/patch_window/patch_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include "app/patch_window/patch_test_support.h"
#include "app/patch_window/patch_view.h"
#include "app/patch_window/plan_row.h"
#include "app/requests/comparison_request.h"
#include "app/requests/patch_request.h"
#include "app/requests/window_opener.h"
#include "app/shell/accessibility.h"
#include "app/shell/app_test.h"
#include "app/shell/symbol_images.h"
#include "app/shell/window_manager.h"
#include "app/ui/diff_palette.h"
#include "app/ui/empty_state_view.h"
#include "app/ui/view_text.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using Kind = PatchFilePlan::Status::Kind;
using Status = PatchFilePlan::Status;
using testing::changeOf;
using testing::waitUntil;

// The title as the title bar shows it, without the place of the edited mark.
std::string titleOf(const QWidget* window) {
    // The mark is removed from the copy that windowTitle() returns; the window keeps its own
    // title.
    return window->windowTitle().remove(QStringLiteral("[*]")).toStdString();
}

QList<QUrl> urls(const std::vector<fs::path>& paths) {
    QList<QUrl> result;
    for (const fs::path& path : paths) result << QUrl::fromLocalFile(QString::fromStdString(path.string()));
    return result;
}

// The tests start with proj/a.c and proj/b.c, which differ in their second line, "two" and "bee",
// so a patch can be aimed at either one. The destructor deletes the window, so a test that puts
// another in its place must delete the old one first. A test that makes none leaves the pointer
// null, which delete accepts.
class PatchWindowTest : public testing::AppTest {
protected:
    PatchWindowTest() {
        folder.write("proj/a.c", "one\ntwo\nthree\n");
        folder.write("proj/b.c", "one\nbee\nthree\n");
    }
    ~PatchWindowTest() override { delete window; }

    // A window over the given request, its opener replaced so previews are recorded.
    void makeWindow(std::optional<PatchRequest> request = std::nullopt) {
        window = new PatchWindow(std::move(request));
        WindowOpener opener;
        opener.openComparison = [this](const ComparisonRequest& request) { previews.push_back(request); };
        // The window's constructor installs an opener of its own, so the recording one has to be
        // set after it.
        window->session()->setWindowOpener(opener);
        window->resize(820, 560);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(waitUntil([this] { return !window->session()->isWorking(); }));
    }
    void openWindow(const std::string& patchText) {
        makeWindow(PatchRequest{.patch = folder.write("fix.patch", patchText), .base = folder / "proj"});
        // An idle session need not have a result yet. The first wait is for an outcome, either
        // plans or an error, and the second for the work to end.
        ASSERT_TRUE(
            waitUntil([this] { return !window->session()->plans().empty() || window->session()->errorMessage(); }));
        ASSERT_TRUE(waitUntil([this] { return !window->session()->isWorking(); }));
    }
    template <class Widget>
    Widget* find(const char* name) const {
        // The search covers the whole tree below the window, so the object names set in the views
        // are part of what these tests rely on.
        Widget* widget = window->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // The index is asked for anew at each call, because a new check can change the model and leave
    // a stored index stale.
    QModelIndex row(int index) const { return find<QListView>("patchList")->model()->index(index, 0); }
    // Plays a drag without a mouse. The enter event goes first, as in a real drag, because Qt
    // hands a drop to the widget that accepted the enter. The optional entered reports that first
    // answer on its own.
    void drop(QWidget* target, const QList<QUrl>& dropped, bool* accepted, bool* entered = nullptr) {
        QMimeData data;
        data.setUrls(dropped);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (entered) *entered = enter.isAccepted();
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        *accepted = event.isAccepted();
    }

    PatchWindow* window = nullptr;
    std::vector<ComparisonRequest> previews;
};

TEST_F(PatchWindowTest, TheSceneOpensAPatchWindowTitledAfterThePatchAndItsFolder) {
    // With a manager of its own the test starts with no factory, whatever other tests have
    // registered in the shared one.
    WindowManager manager;
    EXPECT_FALSE(manager.hasFactory(PatchRequest::kScene));
    PatchWindow::registerScene(manager);
    ASSERT_TRUE(manager.hasFactory(PatchRequest::kScene));
    const fs::path patch = folder.write("proj/fix.patch", changeOf("a.c", "two", "TWO"));

    // The request names no base folder, yet the title below must end in proj: the patch lies
    // beside the a.c it changes, and the session has to find that folder by itself.
    QWidget* opened = manager.open(PatchRequest::kScene, PatchRequest{.patch = patch});
    auto* patchWindow = qobject_cast<PatchWindow*>(opened);
    ASSERT_NE(patchWindow, nullptr);
    ASSERT_TRUE(
        waitUntil([&] { return !patchWindow->session()->plans().empty() && !patchWindow->session()->isWorking(); }));

    EXPECT_EQ(titleOf(patchWindow), "fix.patch \u2014 " + (folder / "proj").string());
    EXPECT_GE(patchWindow->minimumSizeHint().width(), PatchWindow::kMinimumWidth);
    // This window isn't the fixture's, so the test deletes it, while the manager is still alive.
    delete opened;
}

TEST_F(PatchWindowTest, WithoutAPatchItAsksForOneAndOffersNothingToDo) {
    // A request without a patch, which must lead to the same empty window as no request at all.
    makeWindow(PatchRequest{});
    EXPECT_EQ(titleOf(window), "Patch");
    // The window is never shown here, so isVisible() would be false for each widget. isVisibleTo()
    // tells whether the bar would appear if the window did.
    EXPECT_FALSE(find<QWidget>("patchFolderBar")->isVisibleTo(window));
    EXPECT_EQ(find<QLabel>("patchEmptyStateTitle")->text(), QStringLiteral("Open a Patch"));
    EXPECT_FALSE(window->checkAgainAction()->isEnabled());
    EXPECT_FALSE(find<QPushButton>("patchApply")->isEnabled());
    EXPECT_EQ(find<QPushButton>("patchEmptyStateButton")->text(), QStringLiteral("Choose Patch\u2026"));
}

TEST_F(PatchWindowTest, DropsTakeTheFirstPatchFileAnywhereOnTheContent) {
    const fs::path notes = folder.write("notes.txt", "notes\n");
    const fs::path upper = folder.write("proj/x.PATCH", changeOf("a.c", "two", "TWO"));
    const fs::path mixed = folder.write("proj/y.Diff", changeOf("b.c", "bee", "BEE"));
    // A folder with the right ending shows that the name alone is not enough: the dropped item
    // must also be a file.
    fs::create_directories(folder / "folder.patch");

    struct Case {
        const char* name;
        std::vector<fs::path> dropped;
        std::optional<fs::path> taken;
    };
    // The first case puts notes.txt ahead of the patch, so the search has to pass over it and not
    // judge the drop by its first item. The endings .PATCH and .Diff show that letter case doesn't
    // count.
    const std::vector<Case> cases = {
        {"a text file beside a patch", {notes, upper}, upper},
        {"mixed case", {mixed}, mixed},
        {"a folder alone", {folder / "proj"}, std::nullopt},
        {"a folder named like a patch", {folder / "folder.patch"}, std::nullopt},
        {"another kind of file", {notes}, std::nullopt},
    };
    // patchFileIn() is static, so the whole table runs before there is a window.
    for (const Case& c : cases) EXPECT_EQ(PatchView::patchFileIn(urls(c.dropped)), c.taken) << c.name;

    makeWindow();
    auto* empty = find<EmptyStateView>("patchEmptyState");
    QMimeData data;
    data.setUrls(urls({upper}));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->view(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(empty->isTinted());
    // Leaving without a drop must clear the tint as well, or the empty state would stay coloured
    // after a drag that only passed over it.
    QDragLeaveEvent leave;
    QApplication::sendEvent(window->view(), &leave);
    EXPECT_FALSE(empty->isTinted());

    // Starts as true, so that the false expected below can only come from the drop.
    bool accepted = true;
    drop(window->view(), urls({folder / "proj"}), &accepted);
    EXPECT_FALSE(accepted);
    // A refused drop must leave the session as it was, still without a patch.
    EXPECT_FALSE(window->session()->patchURL());

    drop(window->view(), urls({notes, upper}), &accepted);
    EXPECT_TRUE(accepted);
    ASSERT_TRUE(waitUntil([&] { return !window->session()->plans().empty() && !window->session()->isWorking(); }));
    EXPECT_EQ(window->session()->patchURL(), upper);

    // Over the list, which would otherwise keep the drop to itself; no tint there.
    bool entered = false;
    drop(find<QListView>("patchList")->viewport(), urls({mixed}), &accepted, &entered);
    EXPECT_TRUE(entered);
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(empty->isTinted());
    // The plans of the previous patch are already there, so a wait for plans could end at once.
    // The wait is therefore for the new patch's path.
    ASSERT_TRUE(waitUntil([&] { return window->session()->patchURL() == mixed && !window->session()->isWorking(); }));
}

TEST_F(PatchWindowTest, EveryStatusHasItsSymbolColourAndTitle) {
    makeWindow();
    const QWidget& widget = *window->view();
    const QColor inserted = DiffPalette::color(DiffPalette::Colour::insertedAccent, widget);
    const QColor deleted = DiffPalette::color(DiffPalette::Colour::deletedAccent, widget);
    const QColor secondary = ViewText::secondaryColor(widget);
    const QColor orange = ViewText::orange();
    // The red has no accessor of its own, so it is taken from PlanRow itself. The table then shows
    // only that the failed states share it; the two checks after the table test the colour.
    const QColor red = PlanRow::color(Status::of(Kind::missing), widget);
    struct Case {
        Status status;
        std::string symbol;
        QColor colour;
        std::string title;
    };
    const std::vector<Case> cases = {
        {Status::of(Kind::ready), "checkmark.circle.fill", inserted, "Applies"},
        {Status::of(Kind::readyWithOffsets), "checkmark.circle.fill", inserted, "Applies (lines moved)"},
        {Status::of(Kind::alreadyApplied), "checkmark.circle", secondary, "Already applied"},
        {Status::of(Kind::create), "plus.circle.fill", inserted, "New file"},
        {Status::of(Kind::createExists), "exclamationmark.triangle.fill", orange, "A different file is already there"},
        {Status::of(Kind::deleteFile), "trash.circle.fill", deleted, "Deletes the file"},
        {Status::of(Kind::missing), "xmark.circle", red, "File not found"},
        {Status::of(Kind::binary), "xmark.circle", red, "Binary change (can't apply)"},
        {Status::partial(1, 3), "exclamationmark.triangle.fill", orange, "1 of 3 changes don't match"},
        {Status::unreadable("It isn't a text file."), "xmark.circle", red, "It isn't a text file."},
    };
    // Both reds pass, whichever look the widget has: their red part is 0xFF, and their green part
    // is 0x45 in a dark look and 0x3B in a light one, each below 0x50.
    EXPECT_EQ(red.red(), 0xFF);
    EXPECT_LT(red.green(), 0x50);
    for (const Case& c : cases) {
        EXPECT_EQ(PlanRow::symbol(c.status), c.symbol) << c.title;
        // The name must also belong to a known image, or a row could carry the expected text and
        // still draw no symbol.
        EXPECT_TRUE(SymbolImages::isKnown(PlanRow::symbol(c.status))) << c.symbol;
        EXPECT_EQ(PlanRow::color(c.status, widget), c.colour) << c.title;
        EXPECT_EQ(c.status.title(), c.title);
    }
}

TEST_F(PatchWindowTest, RowsNameTheFileTheRenameAndTheLineCounts) {
    const std::string rename =
        "diff --git a/src/old.c b/src/new.c\nsimilarity index 100%\nrename from src/old.c\nrename to src/new.c\n";
    // The hunk header promises 3 old and 12 new lines, and the two loops below supply just that
    // many. A change to one needs the same change to the other.
    std::string counted = "diff --git a/src/big.c b/src/big.c\n--- a/src/big.c\n+++ b/src/big.c\n@@ -1,3 +1,12 @@\n";
    for (int i = 0; i < 3; ++i) counted += "-old\n";
    for (int i = 0; i < 12; ++i) counted += "+new\n";
    folder.write("proj/src/old.c", "x\n");
    openWindow(rename + counted);

    // The window opens at level 1, so starting with 0 makes each step a real change. The loop ends
    // at 1 because the tooltip checked after it needs that level: b/src/new.c less one component
    // is src/new.c, found under proj.
    for (int level : {0, 2, 1}) {
        window->session()->setStripLevel(level);
        ASSERT_TRUE(waitUntil([&] { return !window->session()->isWorking(); }));
        EXPECT_EQ(row(0).data(Qt::DisplayRole).toString(), QStringLiteral("new.c"));
        EXPECT_EQ(row(0).data(PlanListModel::detailRole).toString(), QStringLiteral("Renamed from src/old.c")) << level;
        EXPECT_EQ(row(0).data(PlanListModel::countsRole).toString(), QString()) << level;
        EXPECT_EQ(row(1).data(PlanListModel::countsRole).toString(), QStringLiteral("+12 \u22123")) << level;
        EXPECT_EQ(row(1).data(PlanListModel::detailRole).toString(), QStringLiteral("src/big.c")) << level;
    }
    EXPECT_EQ(row(0).data(Qt::ToolTipRole).toString(),
              ViewText::plainToolTip(QString::fromStdString((folder / "proj/src/new.c").string())));

    // A bare file name has no folder to drop, so the detail must show it whole. This patch is made
    // by hand to reach that case without a window.
    FilePatch single;
    single.oldPath = "old.c";
    single.newPath = "new.c";
    single.isRename = true;
    EXPECT_EQ(PlanRow::detail(single), "Renamed from old.c");
}

// Underscores sit below the baseline; a caption cut at its font's height would lose them
// (".github/ISSUE_TEMPLATE" read "ISSUE TEMPLATE").
TEST_F(PatchWindowTest, RowTextsKeepTheirUnderscores) {
    // The name is made of underscores alone, so its only ink lies where a cut caption would lose
    // it. Without a folder in the path, the name and the detail line are both "____".
    openWindow("--- /dev/null\n+++ b/____\n@@ -0,0 +1 @@\n+x\n");
    ASSERT_EQ(row(0).data(PlanListModel::detailRole).toString(), QStringLiteral("____"));
    auto* list = find<QListView>("patchList");
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.font = list->font();
    option.widget = list;
    // The height comes from the delegate's own size hint, as it would in the list, so a row that
    // is too low cuts the text here too. The width is fixed, which lets the scan below use fixed
    // columns.
    option.rect = QRect(QPoint(0, 0), QSize(420, list->itemDelegate()->sizeHint(option, row(0)).height()));
    QImage image(option.rect.size(), QImage::Format_ARGB32);
    const QColor background = list->palette().color(QPalette::Base);
    // The image is filled with one known colour, so that a pixel of another colour counts as ink.
    image.fill(background);
    {
        // The painter lives in its own block, so that it has finished with the image before the
        // pixels are read.
        QPainter painter(&image);
        list->itemDelegate()->paint(&painter, option, row(0));
    }
    // The rows of pixels with ink between the symbol and the status title: the two underscores'
    // lines, one for the name and one below it for the path.
    std::vector<int> inked;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 28; x < 200; ++x) {
            if (QColor(image.pixel(x, y)) != background) {
                inked.push_back(y);
                break;
            }
        }
    }
    int lines = 0;
    // Counts runs of neighbouring rows by adding one at the start of each run. Rows 14, 15 and 30
    // give 1 + 0 + 1 = 2 lines. The test for i == 0 comes first, so inked[i - 1] is never read
    // before the start.
    for (std::size_t i = 0; i < inked.size(); ++i) lines += i == 0 || inked[i] != inked[i - 1] + 1;
    EXPECT_EQ(lines, 2) << "rows with ink: " << ::testing::PrintToString(inked) << " of " << image.height();
}

// A patch kept beside the files it would create offers nothing there: no folder holds its files.
TEST_F(PatchWindowTest, APatchWhoseFilesNoFolderHoldsOffersNothingToApply) {
    makeWindow(PatchRequest{
        .patch = folder.write("patches/new.patch", "--- /dev/null\n+++ b/src/new.c\n@@ -0,0 +1 @@\n+new\n")});
    auto* summary = find<QLabel>("patchSummary");
    // No plans will arrive here, so the wait is for the summary text itself.
    ASSERT_TRUE(waitUntil([&] { return summary->text() == QString::fromUtf8(PatchSession::kNoFolderFound); }))
        << summary->text().toStdString();
    EXPECT_EQ(find<QLabel>("patchFolderName")->text(), QStringLiteral("No folder"));
    EXPECT_EQ(find<QListView>("patchList")->model()->rowCount(), 0);
    EXPECT_FALSE(find<QPushButton>("patchApply")->isEnabled());
    // Without a folder the title is the patch's name alone, with no dash after it.
    EXPECT_EQ(titleOf(window), "new.patch");
}

TEST_F(PatchWindowTest, TheFolderBarShowsOnlyForAPatchWithoutAnError) {
    openWindow(changeOf("a.c", "two", "TWO"));
    EXPECT_TRUE(find<QWidget>("patchFolderBar")->isVisibleTo(window));
    EXPECT_EQ(find<QLabel>("patchFolderName")->text(), QStringLiteral("proj"));
    EXPECT_EQ(find<QComboBox>("patchStripLevel")->currentText(), QStringLiteral("First folder (a/, b/)"));
    EXPECT_EQ(find<QLabel>("patchSummary")->text(), QStringLiteral("1 file \u00B7 1 ready to apply"));

    // Lets events still waiting in the queue run before the next patch is opened.
    QTest::qWait(0);
    (void)window->session()->open(folder / "missing.patch");
    // The plans of the first patch can't show that the second was tried, so the wait is for the
    // error.
    ASSERT_TRUE(waitUntil([&] { return window->session()->errorMessage().has_value(); }));
    EXPECT_FALSE(find<QWidget>("patchFolderBar")->isVisibleTo(window));
    EXPECT_EQ(find<QLabel>("patchErrorStateTitle")->text(), QStringLiteral("Can't Read the Patch"));
    EXPECT_EQ(find<QPushButton>("patchErrorStateButton")->text(), QStringLiteral("Open Another Patch\u2026"));
    // The previous patch still names the window, but nothing can be applied behind the error.
    EXPECT_EQ(titleOf(window), "fix.patch \u2014 " + (folder / "proj").string());
    EXPECT_FALSE(find<QPushButton>("patchApply")->isEnabled());
}

TEST_F(PatchWindowTest, ALongFolderNameShortensInTheFolderBar) {
    // In the narrowest window a long folder name ends in an ellipsis; its tooltip holds the path.
    const std::string name = "a-project-folder-with-a-rather-long-descriptive-name-for-the-folder-bar";
    folder.write(name + "/a.c", "one\ntwo\nthree\n");
    makeWindow(PatchRequest{.patch = folder.write("fix.patch", changeOf("a.c", "two", "TWO")), .base = folder / name});
    ASSERT_TRUE(waitUntil([this] { return !window->session()->plans().empty(); }));
    // These are the window's minimum width and height, where the folder bar has the least room.
    window->resize(640, 380);
    // The label gets its final width only when the window is shown and its layout events have run.
    window->show();
    QCoreApplication::processEvents();
    auto* shown = find<QLabel>("patchFolderName");
    // The label must keep the whole name as its text and still be narrower than that text. If the
    // name fitted, the test would say nothing about shortening, so both are asserted before the
    // rest.
    ASSERT_EQ(shown->text(), QString::fromStdString(name));
    ASSERT_LT(shown->contentsRect().width(), shown->fontMetrics().horizontalAdvance(shown->text()));
    EXPECT_GE(shown->width(), shown->minimumSizeHint().width());
    EXPECT_TRUE(shown->toolTip().contains(QString::fromStdString((folder / name).string())));
}

// Shown once its patch is read or before, the window gives the keys to the plan list; an arrow key
// then moves through the files and leaves the strip level, first in the folder bar, alone.
TEST_F(PatchWindowTest, ThePlanListTakesTheFocus) {
    for (bool shownFirst : {false, true}) {
        // The first round deletes a null pointer, which does nothing; the second deletes the first
        // round's window before the pointer is overwritten.
        delete window;
        // makeWindow() waits for the session to be idle before it returns, which would spoil the
        // round where the window is shown first, so the window is made directly.
        window = new PatchWindow(
            PatchRequest{.patch = folder.write("fix.patch", changeOf("a.c", "two", "TWO")), .base = folder / "proj"});
        // The lambda captures this and not the window, so it follows the pointer to the window of
        // the current round.
        auto read = [this] { return !window->session()->plans().empty() && !window->session()->isWorking(); };
        if (!shownFirst) {
            ASSERT_TRUE(waitUntil(read));
        }
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(waitUntil(read));
        EXPECT_EQ(window->focusWidget(), find<QListView>("patchList")) << shownFirst;
        EXPECT_TRUE(find<QListView>("patchList")->selectionModel()->selectedIndexes().isEmpty()) << shownFirst;
        // The key goes to whichever widget has the focus. In the strip level box it would pick
        // another level, so a level that is still 1 shows that the box didn't get it.
        QTest::keyClick(window->focusWidget(), Qt::Key_Down);
        EXPECT_EQ(window->session()->stripLevel(), 1) << shownFirst;
    }
}

TEST_F(PatchWindowTest, TheApplyButtonFollowsReverseAndReturnPressesItOnlyWhileEnabled) {
    openWindow(changeOf("a.c", "two", "TWO"));
    window->show();
    // Return presses a default button only through the window's key handling, so the window must
    // be active before the keys are sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* apply = find<QPushButton>("patchApply");
    EXPECT_EQ(apply->text(), QStringLiteral("Apply Patch\u2026"));
    EXPECT_TRUE(apply->isEnabled());

    // The file still reads "two", so the reversed patch, which looks for "TWO", finds nothing to
    // undo.
    find<QCheckBox>("patchReverse")->click();
    EXPECT_EQ(apply->text(), QStringLiteral("Undo Patch\u2026"));
    EXPECT_TRUE(window->session()->isReversed());
    ASSERT_TRUE(waitUntil([&] { return !window->session()->isWorking(); }));
    EXPECT_FALSE(apply->isEnabled());  // nothing to undo
    QTest::keyClick(window, Qt::Key_Return);
    // Gives an alert the chance to appear, so that the empty list below means that the key did
    // nothing.
    QTest::qWait(0);
    EXPECT_TRUE(alerts.shown.empty());

    find<QCheckBox>("patchReverse")->click();
    ASSERT_TRUE(waitUntil([&] { return !window->session()->isWorking(); }));
    ASSERT_TRUE(apply->isEnabled());
    // The answer is queued before the key is pressed, because the alert takes it as soon as it is
    // shown.
    alerts.answers.push_back(1);  // Cancel
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !alerts.shown.empty(); }));
    EXPECT_EQ(alerts.shown[0].message, "Apply the patch?");
}

TEST_F(PatchWindowTest, TheResultReplacesTheSummaryWithItsSymbol) {
    openWindow(changeOf("a.c", "two", "TWO") + changeOf("b.c", "bee", "BEE"));
    // The file changes after the check but before the apply, so its plan is out of date. It must
    // fail by itself while a.c is still written, which gives one applied and one failed.
    folder.write("proj/b.c", "changed\n");
    find<QPushButton>("patchApply")->click();
    ASSERT_TRUE(waitUntil([&] { return window->session()->resultMessage() && !window->session()->isWorking(); }));

    EXPECT_FALSE(find<QLabel>("patchSummary")->isVisibleTo(window));
    EXPECT_EQ(find<QLabel>("patchResult")->text().toStdString(),
              "1 applied, 1 failed: b.c (\u201Cb.c\u201D was changed by another application.)");
    EXPECT_EQ(find<QLabel>("patchResultSymbol")->property("symbol").toString(),
              QStringLiteral("exclamationmark.triangle"));
    EXPECT_EQ(Accessibility::lastAnnouncement(), find<QLabel>("patchResult")->text().toStdString());

    find<QPushButton>("patchApply")->click();  // b.c no longer matches: nothing to apply
    // The one alert is from the first click. The second click must add none: a.c already holds its
    // change and b.c no longer has the line to replace.
    EXPECT_EQ(alerts.shown.size(), 1u);
}

// A file where only some changes match is the one whose result the user most needs to see.
TEST_F(PatchWindowTest, AFileWhereSomeChangesFailPreviewsTheOnesThatApply) {
    openWindow(changeOf("a.c", "two", "TWO") + "@@ -10 +10 @@\n-ten\n+TEN\n");
    ASSERT_EQ(window->session()->plans().size(), 1u);
    ASSERT_EQ(window->session()->plans()[0].status.kind, PatchFilePlan::Status::Kind::partial);
    QMenu* menu = window->view()->makeContextMenu({0}, window);
    ASSERT_TRUE(menu->actions()[0]->isEnabled());
    menu->actions()[0]->trigger();
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0].patchPreview->file, folder / "proj/a.c");
    // Only the first change is in the preview; the failed one leaves no trace in the text.
    EXPECT_EQ(previews[0].patchPreview->patchedText, u"one\nTWO\nthree\n");
}

TEST_F(PatchWindowTest, RowsPreviewAndRevealFromTheirMenuAndDoubleClick) {
    // Plans are numbered in patch order: 0 is a.c, 1 is gone.c, which doesn't exist, and 2 is b.c.
    openWindow(changeOf("a.c", "two", "TWO") + changeOf("gone.c", "x", "y") + changeOf("b.c", "bee", "BEE"));
    PatchView* view = window->view();
    QMenu* missing = view->makeContextMenu({1}, window);
    ASSERT_EQ(missing->actions().size(), 2);
    EXPECT_EQ(missing->actions()[0]->text(), QStringLiteral("Show Changes"));
    EXPECT_FALSE(missing->actions()[0]->isEnabled());
    EXPECT_EQ(missing->actions()[1]->text(), QStringLiteral("Show in File Manager"));
    // Unlike a preview, showing the place in the file manager stays possible for a file that is
    // missing.
    EXPECT_TRUE(missing->actions()[1]->isEnabled());
    // No plan has the id 7, and the menu is then empty instead of holding disabled entries.
    EXPECT_TRUE(view->makeContextMenu({7}, window)->actions().isEmpty());

    QMenu* menu = view->makeContextMenu({2, 0}, window);  // the first in list order
    menu->actions()[0]->trigger();
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0].patchPreview->file, folder / "proj/a.c");
    EXPECT_EQ(previews[0].patchPreview->patchedText, u"one\nTWO\nthree\n");
    menu->actions()[1]->trigger();
    EXPECT_EQ(revealed, (std::vector<std::vector<fs::path>>{{folder / "proj/a.c"}}));

    previews.clear();
    auto* list = find<QListView>("patchList");
    // The rows are selected from last to first, while the previews below must come in list order.
    // Select adds to the selection, so the second call keeps the first row.
    list->selectionModel()->select(row(2), QItemSelectionModel::Select);
    list->selectionModel()->select(row(0), QItemSelectionModel::Select);
    // A click on a selected row stands for the whole selection; a click outside it, as on row 1,
    // stands for that row alone.
    EXPECT_EQ(view->idsForClick(row(2)), (std::set<int>{0, 2}));
    EXPECT_EQ(view->idsForClick(row(1)), (std::set<int>{1}));
    view->previewPlans(view->idsForClick(row(2)));
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_EQ(previews[0].patchPreview->file, folder / "proj/a.c");
    EXPECT_EQ(previews[1].patchPreview->file, folder / "proj/b.c");

    // The selection is kept by id through a new check.
    (void)window->session()->plan();
    ASSERT_TRUE(waitUntil([&] { return !window->session()->isWorking(); }));
    // Row 1 is checked too, so that a selection spread over all rows can't pass for one that was
    // kept.
    EXPECT_TRUE(list->selectionModel()->isSelected(row(0)));
    EXPECT_TRUE(list->selectionModel()->isSelected(row(2)));
    EXPECT_FALSE(list->selectionModel()->isSelected(row(1)));
}

}  // namespace
}  // namespace brindleaf
