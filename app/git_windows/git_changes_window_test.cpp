/*
 * Drives real windows over Git repositories in a temporary folder, with clicks, keys and menus,
 * and compares what the lists, fields and session then hold. The fixture's open() replaces the
 * window opener with a recorder, so an opened comparison or merge becomes an entry in a vector
 * instead of a window. Git work runs asynchronously: a test starts it, pumps events until the
 * session reports the end and only then reads the rows. List rows are addressed by section and
 * position, selections by ids such as "staged:a.txt".
 */
#include "app/git_windows/git_changes_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "app/comparison/comparison_test_support.h"
#include "app/git_windows/git_changes_session.h"
#include "app/git_windows/git_changes_view.h"
#include "app/git_windows/git_list_view.h"
#include "app/git_windows/git_test_support.h"
#include "app/requests/git_requests.h"
#include "app/shell/app_appearance.h"
#include "app/shell/app_style.h"
#include "app/shell/app_test.h"
#include "app/shell/symbol_images.h"
#include "app/shell/window_manager.h"
#include "app/ui/empty_state_view.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using testing::GitRepository;
using testing::run;
using Mode = GitChangesSession::Mode;
using State = GitChangesView::State;

class GitChangesWindowTest : public testing::AppTest {
protected:
    // The path is made canonical because later checks compare whole paths with those the session
    // reports, and a temporary folder can lie behind a symbolic link.
    GitChangesWindowTest() : repo(fs::canonical(folder.path()) / "repo") {}

    // A window over the repository (or `at`), its opener replaced, once the first refresh ended.
    std::unique_ptr<GitChangesWindow> open(std::optional<fs::path> at = std::nullopt) {
        auto window = std::make_unique<GitChangesWindow>(GitRequest{.folder = at.value_or(repo.root())});
        // The constructor has set the application's opener and started the refresh by now; the
        // recorder has to be in place before a row is activated.
        window->session().setWindowOpener(opened.opener());
        window->resize(760, 560);
        window->show();
        // EXPECT, not ASSERT: a fatal assertion can't be used in a function that returns a value,
        // so a timeout is reported and the window is returned still loading.
        EXPECT_TRUE(testing::processEventsUntil([&] { return !window->session().isLoading(); }));
        return window;
    }
    static std::string text(const QModelIndex& index) { return index.data().toString().toStdString(); }
    // The title the window system shows.
    static std::string shownTitle(QWidget& window) {
        // windowHandle() is null until the native window exists, so the widget is shown first.
        window.show();
        return window.windowHandle()->title().toStdString();
    }
    // The top-level rows (sections) of a list, and the rows below the first.
    static std::vector<std::string> sections(GitListView& list) {
        std::vector<std::string> titles;
        for (int i = 0; i < list.model()->rowCount(); ++i) titles.push_back(text(list.model()->index(i, 0)));
        return titles;
    }
    // Files are children of their section's first column; column 0 holds the name and column 1 the
    // kind.
    static QModelIndex row(GitListView& list, int section, int row, int column = 0) {
        return list.model()->index(row, column, list.model()->index(section, 0));
    }
    // Scrolls first, because visualRect() is in viewport coordinates and a row out of view would
    // give a point that can't be clicked.
    static QPoint centre(GitListView& list, const QModelIndex& index) {
        list.scrollTo(index);
        return list.visualRect(index).center();
    }
    // The menu a right-click at `at` pops up, if any.
    static QMenu* rightClick(GitListView& list, QPoint at) {
        // Gives null when no popup is open or the popup isn't a menu. A menu left open by an
        // earlier call would be found again, so callers close theirs before the next click.
        QTest::mousePress(list.viewport(), Qt::RightButton, {}, at);
        QCoreApplication::processEvents();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    // Sends the double-click event by itself, with no press or release around it, straight to the
    // viewport.
    static void doubleClick(GitListView& list, QPoint at) {
        QMouseEvent event(QEvent::MouseButtonDblClick, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &event);
    }
    // A separator without text becomes a dash, while one with text gives that text, so titled
    // groups can be compared like the other items.
    static std::vector<std::string> titles(QMenu& menu) {
        std::vector<std::string> result;
        for (QAction* action : menu.actions()) {
            result.push_back(action->isSeparator() && action->text().isEmpty() ? "—" : action->text().toStdString());
        }
        return result;
    }

    // Two staged files, two unstaged ones and a conflict.
    void makeChanges() {
        repo.write("a.txt", "a\n");
        repo.write("b.txt", "b\n");
        repo.write("d.txt", "d\n");
        repo.write("m.txt", "base\n");
        repo.commit("first");
        // The merge comes before anything is staged, since Git refuses to merge while the index
        // differs from the last commit.
        repo.mergeWithConflict("m.txt");
        repo.write("a.txt", "staged\n");
        repo.git({"add", "a.txt"});
        // Written again after staging, a.txt differs from the commit in the index and from the
        // index on disk, so it has a row under Staged and another under Not Staged. Five changed
        // files thus give six rows; b.txt stays as committed and gives none.
        repo.write("a.txt", "again\n");
        repo.write("n.txt", "new\n");
        repo.git({"add", "n.txt"});
        // Removed on disk but not in the index, so the deletion counts as not staged.
        fs::remove(repo.root() / "d.txt");
        repo.write("u.txt", "untracked\n");
    }

    GitRepository repo;
    testing::RecordingOpener opened;
};

// state() is static and takes plain values, so the order of precedence is checked without a
// window: an error wins over a missing repository, and a missing repository wins over the mode.
TEST(GitChangesViewState, TheFirstStateThatAppliesIsShown) {
    struct Case {
        std::optional<std::string> error;
        bool root;
        Mode mode;
        State expected;
    };
    const std::vector<Case> cases = {
        {"failed", true, Mode::workingCopy, State::error},
        {"", false, Mode::revisions, State::error},  // an empty text is still a failure
        {std::nullopt, false, Mode::revisions, State::reading},
        {std::nullopt, true, Mode::revisions, State::revisions},
        {std::nullopt, true, Mode::workingCopy, State::workingCopy},
    };
    for (const Case& c : cases) EXPECT_EQ(GitChangesView::state(c.error, c.root, c.mode), c.expected);
}

TEST_F(GitChangesWindowTest, StatesFollowTheSession) {
    // Without a folder the window reads for ever, and Refresh changes nothing.
    GitChangesWindow empty(std::nullopt);
    EXPECT_EQ(empty.content().currentState()->objectName(), "gitReadingState");
    EXPECT_TRUE(empty.refreshButton().isEnabled());
    empty.refreshButton().click();
    // The condition is never met, so this pumps events for the full 100 ms. Refresh queues its
    // work with a zero timer, which needs the event loop to run before the state is worth
    // checking.
    testing::processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(empty.content().currentState()->objectName(), "gitReadingState");
    EXPECT_EQ(shownTitle(empty), "Git Changes");

    // Outside a repository: the error, in both modes.
    testing::TemporaryFolder outside;
    // A second temporary folder with no repository in it makes the first refresh fail.
    auto failed = open(fs::canonical(outside.path()));
    auto* error = qobject_cast<EmptyStateView*>(failed->content().currentState());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->objectName(), "gitErrorState");
    EXPECT_EQ(error->title(), "Can't Read the Repository");
    // Just the end of the text is compared; what stands before it is left open.
    EXPECT_TRUE(error->description().endsWith("isn't in a Git repository. Open a file inside a Git working copy."));
    failed->modeButton(true).click();
    // Gives whatever the mode change may have started time to end; the error must still be the
    // state shown.
    testing::processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(failed->content().currentState()->objectName(), "gitErrorState");

    // A clean working copy, then the revisions.
    repo.write("a.txt", "1\n");
    // The file is committed before the window opens, so the working copy is clean at the first
    // refresh.
    repo.commit("one");
    auto clean = open();
    EXPECT_EQ(shownTitle(*clean), "Git Changes — repo");
    EXPECT_EQ(clean->content().currentState()->objectName(), "gitWorkingCopyArea");
    auto* none = qobject_cast<EmptyStateView*>(clean->content().workingCopyState());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->title(), "No Changes");
    EXPECT_EQ(none->description(), "The working copy matches the last commit.");
    clean->modeButton(true).click();
    EXPECT_EQ(clean->session().mode(), Mode::revisions);
    EXPECT_TRUE(clean->modeButton(true).isChecked());
    EXPECT_FALSE(clean->modeButton(false).isChecked());
    EXPECT_EQ(clean->content().currentState()->objectName(), "gitRevisionArea");
    // No events have run since the click, so the progress state has to appear within the click
    // itself.
    EXPECT_EQ(clean->content().revisionState()->objectName(), "gitRevisionProgressState");
    // An empty result and a comparison still running both have no rows. The revisions are set once
    // a comparison has ended, and from then on the view can say that nothing differs.
    ASSERT_TRUE(testing::processEventsUntil([&] { return clean->session().comparedRevisions().has_value(); }));
    EXPECT_EQ(clean->content().revisionState()->objectName(), "gitNoDifferencesState");
    // Selecting the text makes the typed characters replace it. "nope" names no revision here, so
    // Return starts a comparison that fails.
    clean->content().revisionField(true).selectAll();
    QTest::keyClicks(&clean->content().revisionField(true), "nope");
    QTest::keyClick(&clean->content().revisionField(true), Qt::Key_Return);
    ASSERT_TRUE(testing::processEventsUntil([&] { return clean->session().revisionError().has_value(); }));
    // The failure belongs to the comparison, not the repository, so it is read from the revision
    // area's own states.
    auto* revisionError = qobject_cast<EmptyStateView*>(clean->content().revisionState());
    ASSERT_NE(revisionError, nullptr);
    EXPECT_EQ(revisionError->title(), "Can't Compare These Revisions");
}

TEST_F(GitChangesWindowTest, SectionsRowsSymbolsAndTooltips) {
    makeChanges();
    auto window = open();
    GitListView& list = window->content().workingCopyList();
    EXPECT_EQ(sections(list),
              (std::vector<std::string>{"Conflicts (1)", "Staged (2)", "Not Staged (2)", "Untracked (1)"}));
    // Section titles can't be selected, which keeps them out of the selected ids.
    EXPECT_FALSE(list.model()->flags(list.model()->index(1, 0)) & Qt::ItemIsSelectable);

    struct Expected {
        int section;
        int row;
        std::string name;
        std::string path;
        std::string kind;
        std::string symbol;
        std::string tooltip;
    };
    // The sections stand in the order conflict, staged, not staged, untracked. a.txt appears twice
    // with the same name and kind; its tooltip differs, because the staged row compares the commit
    // with the index and the other row compares the index with the file on disk.
    const std::vector<Expected> expected = {
        {0, 0, "m.txt", "m.txt", "Conflict", "exclamationmark.triangle.fill", "Double-click to resolve the conflict"},
        {1, 0, "a.txt", "a.txt", "Modified", "pencil.circle",
         "Double-click to compare the last commit (HEAD) with the staged version"},
        {1, 1, "n.txt", "n.txt", "Added", "plus.circle",
         "Double-click to compare the last commit (HEAD) with the staged version"},
        {2, 0, "a.txt", "a.txt", "Modified", "pencil.circle",
         "Double-click to compare the staged version with your working file"},
        {2, 1, "d.txt", "d.txt", "Deleted", "minus.circle",
         "Double-click to compare the staged version with your working file"},
        {3, 0, "u.txt", "u.txt", "Untracked", "questionmark.circle", "Double-click to view the new file"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name + " " + e.kind);
        QModelIndex file = row(list, e.section, e.row);
        EXPECT_EQ(text(file), e.name);
        EXPECT_EQ(file.data(GitListView::kPathRole).toString().toStdString(), e.path);
        EXPECT_EQ(text(row(list, e.section, e.row, 1)), e.kind);
        std::string symbol = file.data(GitListView::kSymbolRole).toString().toStdString();
        EXPECT_EQ(symbol, e.symbol);
        // The name matching isn't enough: the symbol must also be one that SymbolImages has.
        EXPECT_TRUE(SymbolImages::isKnown(symbol));
        // The tooltip is rich text, which Qt would wrap; the white-space rule keeps it on one
        // line.
        EXPECT_EQ(file.data(Qt::ToolTipRole).toString().toStdString(),
                  "<p style='white-space:pre'>" + e.tooltip + "</p>");
    }
    // Symbols not taken from the rows above, such as the one on the Refresh button, which need to
    // be known as well.
    for (std::string_view symbol : {"arrow.right.circle", "arrow.clockwise", "arrow.left.arrow.right", "chevron.down",
                                    "exclamationmark.triangle", "checkmark.circle"}) {
        EXPECT_TRUE(SymbolImages::isKnown(symbol)) << symbol;
    }
}

// The small path line is drawn whole: its underscores sit below the font's height and were cut.
TEST_F(GitChangesWindowTest, APathsUnderscoresShowInItsCaption) {
    repo.write("x.txt", "x\n");
    repo.commit("first");
    // The two paths have the same length and differ in one character. A space sorts before an
    // underscore, so row 0 is the one with the space and row 1 the one with the underscore.
    repo.write("d/a b.txt", "1\n");
    repo.write("d/a_b.txt", "2\n");
    auto window = open();
    GitListView& list = window->content().workingCopyList();
    ASSERT_EQ(sections(list), std::vector<std::string>{"Untracked (2)"});
    ASSERT_EQ(row(list, 0, 1).data(GitListView::kPathRole).toString(), "d/a_b.txt");
    // The ink of the lower part of each row, which holds the path line alone: the underscore
    // adds a stroke where the space adds none.
    auto ink = [&](int index) {
        QRect rect = list.visualRect(row(list, 0, index));
        // Keeps the left half of the viewport's width and drops the top three fifths of the row:
        // one 40 pixels high loses 24 and keeps 16. The name line has to be cut off, as it
        // contains the underscore too.
        rect.setRight(list.viewport()->width() / 2);
        rect.setTop(rect.top() + rect.height() * 3 / 5);
        const QImage image = list.viewport()->grab(rect).toImage().convertToFormat(QImage::Format_Grayscale8);
        long total = 0;
        for (int y = 0; y < image.height(); ++y) {
            // Darkness is summed per pixel: white adds 0 and black 255. What both rows have in
            // common cancels out when one sum is taken from the other.
            for (int x = 0; x < image.width(); ++x) total += 255 - qGray(image.pixel(x, y));
        }
        return total;
    };
    // The path is drawn in the secondary grey: a stroke of a few pixels at its ink, at the least.
    EXPECT_GT(ink(1) - ink(0), 200);
}

// A selected row was two shades of the selection colour: its name lighter than its kind.
TEST_F(GitChangesWindowTest, ASelectedRowIsOneShadeAcrossItsColumns) {
    repo.write("a.txt", "a\n");
    repo.commit("first");
    repo.write("a.txt", "b\n");
    // Declared before the window so that it is destroyed after it: setStyle() takes no ownership,
    // and an ASSERT that fails returns before the list's style is reset at the end.
    AppStyle style;
    auto window = open();
    GitListView& list = window->content().workingCopyList();
    ASSERT_EQ(sections(list), std::vector<std::string>{"Not Staged (1)"});
    list.setStyle(&style);
    // Clicked, as a user selects it: current and selected, in the key window.
    window->activateWindow();
    // An inactive window can paint its selection in another colour, so the window must be active
    // and the list focused before pixels are compared.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre(list, row(list, 0, 0)));
    ASSERT_TRUE(list.hasFocus());
    for (AppAppearances::Look look : {AppAppearances::Look::light, AppAppearances::Look::dark}) {
        SCOPED_TRACE(look == AppAppearances::Look::dark ? "dark" : "light");
        // Setting the palette on the list alone tries both looks on the same selected row and
        // leaves the application's palette as it is.
        list.setPalette(AppAppearances::palette(look));
        const QImage image = list.viewport()->grab().toImage();
        const QRect name = list.visualRect(row(list, 0, 0, 0)), kind = list.visualRect(row(list, 0, 0, 1));
        // An empty rectangle would mean the kind column isn't visible, and the spot taken from it
        // below would say nothing.
        ASSERT_FALSE(kind.isEmpty());
        // Spots with no text: the name column's right end and the kind column's left end.
        const QColor a = image.pixelColor(name.right() - 2, name.top() + 2);
        const QColor b = image.pixelColor(kind.left() + 1, kind.top() + 2);
        EXPECT_EQ(a.name().toStdString(), b.name().toStdString());
    }
    list.setStyle(nullptr);
}

TEST_F(GitChangesWindowTest, RevisionHeadersCountTheFiles) {
    // a.txt changes in each of the three commits, b.txt after the first one only in the third. The
    // last step therefore changes two files and the one before it a single file.
    repo.write("a.txt", "1\n");
    repo.write("b.txt", "1\n");
    repo.commit("one");
    repo.write("a.txt", "2\n");
    repo.commit("two");
    repo.write("a.txt", "3\n");
    repo.write("b.txt", "3\n");
    repo.commit("three");
    auto window = open();
    window->modeButton(true).click();
    ASSERT_TRUE(testing::processEventsUntil([&] { return window->session().comparedRevisions().has_value(); }));
    // The compared revisions can be set while the session is still loading, so the rows are read
    // after both waits.
    testing::processEventsUntil([&] { return !window->session().isLoading(); });
    GitListView& list = window->content().revisionList();
    // With files to show, the revision state is the list itself. The same list stays in use for
    // the second comparison, so the reference remains good.
    EXPECT_EQ(window->content().revisionState(), &list);
    EXPECT_EQ(sections(list), (std::vector<std::string>{"2 changed files"}));
    window->content().revisionField(true).selectAll();
    // HEAD~2 is the first commit and HEAD~1 the second; a.txt alone differs between them, which
    // gives the singular header.
    QTest::keyClicks(&window->content().revisionField(true), "HEAD~2");
    window->content().revisionField(false).selectAll();
    QTest::keyClicks(&window->content().revisionField(false), "HEAD~1");
    window->content().compareButton().click();
    // This wait relies on the click having set isLoading() already. If loading began later, the
    // wait would end at once and the old header would be read.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !window->session().isLoading(); }));
    EXPECT_EQ(sections(list), (std::vector<std::string>{"1 changed file"}));
    EXPECT_EQ(text(row(list, 0, 0)), "a.txt");
    EXPECT_EQ(text(row(list, 0, 0, 1)), "Modified");
}

TEST_F(GitChangesWindowTest, TheMenuActsOnTheFirstRowAndADoubleClickOpensEveryRow) {
    makeChanges();
    auto window = open();
    GitListView& list = window->content().workingCopyList();
    GitChangesView& view = window->content();

    // history and reveal tell whether the second and third items are enabled. An untracked file
    // has no history to show, and a deleted file has nothing on disk to reveal.
    struct Expected {
        int section;
        int row;
        std::vector<std::string> titles;
        bool history;
        bool reveal;
    };
    const std::vector<Expected> cases = {
        {0, 0, {"Resolve Conflict", "Show File History", "Show in File Manager"}, true, true},
        {1, 0, {"Compare", "Show File History", "Show in File Manager"}, true, true},
        {2, 1, {"Compare", "Show File History", "Show in File Manager"}, true, false},  // deleted
        {3, 0, {"Compare", "Show File History", "Show in File Manager"}, false, true},  // untracked
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.titles[0] + " " + std::to_string(c.section));
        QMenu* menu = rightClick(list, centre(list, row(list, c.section, c.row)));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(titles(*menu), c.titles);
        EXPECT_TRUE(menu->actions()[0]->isEnabled());
        EXPECT_EQ(menu->actions()[1]->isEnabled(), c.history);
        EXPECT_EQ(menu->actions()[2]->isEnabled(), c.reveal);
        // Closed before the next round, because rightClick() looks for whichever popup is active
        // and would find this one again.
        menu->close();
        QCoreApplication::processEvents();
    }
    // A right-click on a section title or below the rows shows nothing.
    EXPECT_EQ(rightClick(list, centre(list, list.model()->index(1, 0))), nullptr);
    // Two pixels above the bottom edge. The window must be tall enough for the rows to end before
    // that point, or the click would hit a file.
    EXPECT_EQ(rightClick(list, QPoint(10, list.viewport()->height() - 2)), nullptr);
    // An id is the group and the path joined by a colon; this one has the right form but matches
    // no row.
    EXPECT_EQ(view.contextMenu({"staged:gone.txt"}), nullptr);

    // Three rows selected: the menu acts on the first in list order, a double-click opens all.
    list.selectIds({"untracked:u.txt", "staged:a.txt", "unstaged:a.txt"});
    // The click lands on the untracked row, the last of the three selected. The comparison opened
    // below is nevertheless the staged one, so the place in the list decides and not the row
    // clicked.
    QMenu* menu = rightClick(list, centre(list, row(list, 3, 0)));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(list.selectedIds().size(), 3u);  // the right-click kept the selection
    menu->actions()[0]->trigger();
    menu->close();
    ASSERT_EQ(opened.comparisons.size(), 1u);
    EXPECT_EQ(opened.comparisons[0].gitRightRevision, "");  // the staged row
    // Cleared so that the double-click's three entries are counted from zero.
    opened.comparisons.clear();
    doubleClick(list, centre(list, row(list, 2, 0)));
    ASSERT_EQ(opened.comparisons.size(), 3u);
    const fs::path root = repo.root();
    EXPECT_EQ(opened.comparisons[0].gitRightRevision, "");
    EXPECT_EQ(opened.comparisons[1].gitFile, root / "a.txt");
    // The second entry names the same file as the first and differs in having no right revision,
    // which marks it as the row that isn't staged.
    EXPECT_EQ(opened.comparisons[1].gitRightRevision, std::nullopt);
    EXPECT_EQ(opened.comparisons[2].gitFile, root / "u.txt");

    // A right-click or double-click on a row outside the selection acts on that row alone.
    opened.comparisons.clear();
    // m.txt isn't among the three selected rows, so it is opened alone, and as a conflict it
    // arrives as a merge, not a comparison.
    doubleClick(list, centre(list, row(list, 0, 0)));
    EXPECT_EQ(opened.comparisons.size(), 0u);
    ASSERT_EQ(opened.merges.size(), 1u);
    EXPECT_EQ(opened.merges[0].conflictedFile, root / "m.txt");
}

TEST_F(GitChangesWindowTest, ASubmoduleRowSaysWhatItIsInsteadOfOpening) {
    // Placed beside the main repository, not inside it, so that it can be added from there as a
    // submodule.
    GitRepository inner(repo.root().parent_path() / "inner");
    inner.write("a.txt", "a\n");
    inner.commit("first");
    repo.write("top.txt", "top\n");
    repo.commit("first");
    // Git refuses by default to clone a submodule from a local path; the option allows it for this
    // one command.
    repo.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", inner.root().string(), "sub"});
    repo.commit("submodule");
    auto commitInSub = [&](const std::string& text) {
        repo.write("sub/a.txt", text);
        // The identity is passed on the command line, so the commit doesn't depend on one being
        // configured for the submodule's clone.
        repo.git({"-C", "sub", "-c", "user.name=Ann", "-c", "user.email=ann@example.com", "commit", "-q", "-am", text});
    };
    // The first commit is recorded in the index by adding "sub", and the second moves the
    // submodule past it. The index then differs from the last commit and the working copy from the
    // index, so "sub" has a row in both groups.
    commitInSub("staged\n");
    repo.git({"add", "sub"});
    commitInSub("not staged\n");

    auto window = open();
    GitListView& list = window->content().workingCopyList();
    ASSERT_EQ(sections(list), (std::vector<std::string>{"Staged (1)", "Not Staged (1)"}));
    for (int section : {0, 1}) {
        SCOPED_TRACE(section);
        // Cleared for each section, so that exactly one alert has to come from this double-click.
        alerts.shown.clear();
        doubleClick(list, centre(list, row(list, section, 0)));
        EXPECT_EQ(opened.count(), 0u);
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].message, "\u201csub\u201d is a submodule, a Git repository of its own.");
        EXPECT_EQ(alerts.shown[0].information, "Open Git Changes for its folder to compare its files.");
    }
}

TEST_F(GitChangesWindowTest, ReturnOpensTheSelectedRowsInListOrder) {
    makeChanges();
    auto window = open();
    GitListView& list = window->content().workingCopyList();
    // The keys are sent to the list itself, which needs the focus but has no selected row yet.
    list.setFocus();

    // Nothing selected: Return opens nothing.
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(opened.count(), 0u);

    list.selectIds({"untracked:u.txt", "conflict:m.txt"});
    QTest::keyClick(&list, Qt::Key_Return);
    // One Return opens both rows, each in its own way: the conflict as a merge, the untracked file
    // as a comparison.
    ASSERT_EQ(opened.merges.size(), 1u);
    EXPECT_EQ(opened.merges[0].conflictedFile, repo.root() / "m.txt");
    ASSERT_EQ(opened.comparisons.size(), 1u);
    EXPECT_EQ(opened.comparisons[0].gitFile, repo.root() / "u.txt");
    QTest::keyClick(&list, Qt::Key_Enter, Qt::KeypadModifier);
    // Enter on the keypad acts like Return. The selection is unchanged, so the same two rows are
    // opened again and the count goes from two to four.
    EXPECT_EQ(opened.count(), 4u);
}

TEST_F(GitChangesWindowTest, TheRevisionMenuAndWhatStartsAComparison) {
    repo.write("a.txt", "0\n");
    repo.commit("<b>x</b> & y");
    // Makes 30 commits with the first one, more than the menu lists.
    for (int i = 1; i <= 29; ++i) {
        repo.write("a.txt", std::to_string(i) + "\n");
        repo.commit("commit " + std::to_string(i));
    }
    repo.git({"branch", "a&b"});
    repo.git({"tag", "v1"});
    auto window = open();
    window->modeButton(true).click();
    ASSERT_TRUE(testing::processEventsUntil([&] { return window->session().comparedRevisions().has_value(); }));
    testing::processEventsUntil([&] { return !window->session().isLoading(); });
    GitChangesView& view = window->content();

    QMenu menu;
    view.fillRevisionMenu(menu, true);
    std::vector<std::string> items = titles(menu);
    // Fatal, because the range and the index below need at least seven items.
    ASSERT_GE(items.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 6),
              (std::vector<std::string>{"HEAD (latest commit)", "HEAD~1 (the commit before)", "Branches and Tags",
                                        "a&&b", "main", "v1"}));
    EXPECT_EQ(items[6], "Recent Commits");
    // Two HEAD items, a title, three names and another title make seven. The remaining 25 are the
    // newest of the 30 commits, so the menu ends with "commit 5". In "a&&b" the ampersand is
    // doubled, since a single one would mark a shortcut letter.
    ASSERT_EQ(items.size(), 7u + 25u);
    const GitCommit& newest = window->session().commits()[0];
    EXPECT_EQ(items[7], newest.shortHash + "  commit 29");

    // Choosing an item puts the full hash in the field and compares at once.
    menu.actions()[7]->trigger();
    EXPECT_EQ(window->session().fromRevision(), newest.hash);
    // Checked before any events run: the choice must set the loading state at once, and both
    // buttons follow it straight away.
    EXPECT_TRUE(window->session().isLoading());
    EXPECT_FALSE(view.compareButton().isEnabled());
    EXPECT_FALSE(window->refreshButton().isEnabled());
    ASSERT_TRUE(testing::processEventsUntil([&] { return !window->session().isLoading(); }));
    EXPECT_TRUE(view.compareButton().isEnabled());
    EXPECT_TRUE(window->refreshButton().isEnabled());
    EXPECT_EQ(view.revisionField(true).text().toStdString(), newest.hash);
    // A chosen hash shows from its start, where it reads as the menu's short hash.
    EXPECT_EQ(view.revisionField(true).cursorPosition(), 0);

    // Typing changes the text only; Return and the swap button compare.
    view.revisionField(false).clear();
    QTest::keyClicks(&view.revisionField(false), "v1");
    EXPECT_EQ(window->session().toRevision(), "v1");
    // The typed text has reached the session by now, but no comparison may have started from it.
    EXPECT_FALSE(window->session().isLoading());
    QTest::keyClick(&view.revisionField(false), Qt::Key_Return);
    EXPECT_TRUE(window->session().isLoading());
    ASSERT_TRUE(testing::processEventsUntil([&] { return !window->session().isLoading(); }));
    view.swapButton().click();
    EXPECT_TRUE(window->session().isLoading());
    // The fields held the hash and "v1"; after the swap they hold "v1" and the hash, and the
    // comparison uses them in that order.
    EXPECT_EQ(window->session().fromRevision(), "v1");
    EXPECT_EQ(window->session().toRevision(), newest.hash);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !window->session().isLoading(); }));

    // The fields follow the session.
    window->session().setToRevision("a&b");
    EXPECT_EQ(view.revisionField(false).text(), "a&b");
}

TEST_F(GitChangesWindowTest, NamesFromTheRepositoryAreShownLiterally) {
    repo.write("x.txt", "1\n");
    repo.commit("one");
    // The name is valid as a file name and also reads as markup with an ampersand, so any
    // interpretation would change the text compared below.
    repo.write("<img src=x> & y.txt", "markup\n");
    auto window = open();
    GitListView& list = window->content().workingCopyList();
    QModelIndex file = row(list, 0, 0);
    EXPECT_EQ(text(file), "<img src=x> & y.txt");
    // The tooltip is rich text, but it holds a fixed sentence and no part of the file's name.
    EXPECT_EQ(file.data(Qt::ToolTipRole).toString(),
              "<p style='white-space:pre'>Double-click to view the new file</p>");
    QMenu* menu = rightClick(list, centre(list, file));
    ASSERT_NE(menu, nullptr);
    menu->close();
    // A branch and a subject with markup and "&" in the revision menu.
    repo.git({"branch", "fix&test"});
    repo.write("x.txt", "2\n");
    repo.commit("<b>x</b> & y");
    window->modeButton(true).click();
    ASSERT_TRUE(testing::processEventsUntil([&] { return window->session().comparedRevisions().has_value(); }));
    QMenu revisions;
    window->content().fillRevisionMenu(revisions, true);
    std::vector<std::string> items = titles(revisions);
    // Ampersands are doubled for the menu, while the tags in the subject stay as typed, because
    // menu text is plain.
    EXPECT_NE(std::find(items.begin(), items.end(), "fix&&test"), items.end());
    // There are two commits and the newest comes first, so the last item is the older one.
    EXPECT_EQ(items.back(), window->session().commits()[1].shortHash + "  one");
    EXPECT_EQ(items[items.size() - 2], window->session().commits()[0].shortHash + "  <b>x</b> && y");
}

TEST_F(GitChangesWindowTest, TheSceneOpensTheWindowAtItsSizesWithoutTheRouter) {
    repo.write("a.txt", "1\n");
    repo.commit("one");
    // A manager of its own, so the scene is registered here and not with the shared one.
    WindowManager manager;
    GitChangesWindow::registerScene(manager);
    QWidget* opened = manager.open(GitRequest::kScene, GitRequest{.folder = repo.root()});
    ASSERT_NE(opened, nullptr);
    auto* window = qobject_cast<GitChangesWindow*>(opened);
    ASSERT_NE(window, nullptr);
    // The size comes from the scene's defaults, not from the window's constructor.
    EXPECT_EQ(window->size(), QSize(760, 560));
    // The title includes the repository's folder, which isn't known until the first refresh has
    // found the root.
    ASSERT_TRUE(testing::processEventsUntil([&] { return window->session().repositoryRoot().has_value(); }));
    EXPECT_EQ(shownTitle(*window), "Git Changes — repo");
    // Far below the minimum, so the window's layout must stop the shrinking. The view is measured
    // and not the window, because the minimum is set on the view and the toolbar adds to the
    // window's height.
    window->resize(100, 100);
    QCoreApplication::processEvents();
    EXPECT_GE(window->content().width(), GitChangesWindow::kMinimumWidth);
    EXPECT_GE(window->content().height(), GitChangesWindow::kMinimumHeight);
    // The window was created without a parent, so it is deleted here, while the manager still
    // exists.
    delete window;
}

}  // namespace
}  // namespace brindleaf
