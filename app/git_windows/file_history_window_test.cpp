/*
 * Drives file history windows over a real Git repository in a temporary folder and checks what
 * they show and which comparisons they ask for. The fixture owns the repository and a recording
 * opener, so a test builds commits, opens a window, acts on its view and then reads the collected
 * requests. Git runs in the background, so events must be processed until the session has finished
 * before rows are selected or read. Hashes from makeHistory come newest first, as the rows do, so
 * hashes[i] belongs to row i.
 */
#include "app/git_windows/file_history_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "app/comparison/comparison_test_support.h"
#include "app/git_windows/file_history_session.h"
#include "app/git_windows/file_history_view.h"
#include "app/git_windows/git_list_view.h"
#include "app/git_windows/git_test_support.h"
#include "app/requests/git_requests.h"
#include "app/shell/app_test.h"
#include "app/shell/symbol_images.h"
#include "app/shell/window_manager.h"
#include "app/ui/capsule_label.h"
#include "app/ui/empty_state_view.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using testing::GitRepository;
using State = FileHistoryView::State;

class FileHistoryWindowTest : public testing::AppTest {
protected:
    // Git reports a root with links resolved, and the title tests compare against repo.root(), so
    // the folder is resolved here. Only the folder is made canonical and "repo" appended
    // afterwards, because canonical fails on a path that does not exist yet.
    FileHistoryWindowTest() : repo(fs::canonical(folder.path()) / "repo") {}

    // Returns a shown window whose first load has ended, whether it succeeded or failed. The wait
    // uses EXPECT because the ASSERT macros cannot be used in a function that returns a value.
    std::unique_ptr<FileHistoryWindow> open(std::optional<fs::path> file) {
        auto window = std::make_unique<FileHistoryWindow>(FileHistoryRequest{.file = file});
        window->session().setWindowOpener(opened.opener());
        window->session().setBeeper([this] { ++beeps; });
        window->resize(760, 520);
        window->show();
        EXPECT_TRUE(testing::processEventsUntil([&] { return !window->session().isLoading(); }));
        return window;
    }
    // Reads the title from the native window, where Qt has already handled its "[*]" placeholder;
    // windowTitle() would give the raw text. windowHandle() is null until the native window
    // exists, so the window must have been shown.
    static std::string shownTitle(QWidget& window) { return window.windowHandle()->title().toStdString(); }
    static QModelIndex rowIndex(FileHistoryWindow& window, int row) {
        return window.content().list().model()->index(row, 0);
    }
    // Selection goes by commit id, so rows become ids first. Each row must be below the number of
    // revisions, as nothing checks it; an empty list clears the selection. The ids form a set, so
    // the order in which rows are given is lost.
    static void select(FileHistoryWindow& window, std::vector<int> rows) {
        std::set<std::string> ids;
        for (int row : rows) ids.insert(window.session().revisions()[row].id());
        window.content().list().selectIds(ids);
    }
    // Separators are listed too, because they take a place in actions(): in the menu for one
    // commit the separator is entry 2 and "Copy Commit Hash" is entry 3.
    static std::vector<std::string> titles(QMenu& menu) {
        std::vector<std::string> result;
        for (QAction* action : menu.actions())
            result.push_back(action->isSeparator() ? "—" : action->text().toStdString());
        return result;
    }
    // Gives null when the row has no label of that name.
    static QLabel* label(QWidget* row, const char* name) { return row->findChild<QLabel*>(name); }

    // Three commits of f.txt, the middle one renaming it from old.txt.
    std::vector<std::string> makeHistory() {
        repo.write("old.txt", "1\n");
        // The empty message is deliberate: this commit later has to show as "(no message)".
        std::string first = repo.commit("");
        // The file moves without a change of content, so Git recognises the commit as a rename,
        // not as a deletion and an addition.
        repo.git({"mv", "old.txt", "f.txt"});
        // The message looks like markup, so that a label that interprets rich text would be
        // noticed.
        std::string second = repo.commit("<b>x</b> & y");
        repo.write("f.txt", "3\n");
        std::string third = repo.commit("third");
        return {third, second, first};
    }

    GitRepository repo;
    // Windows hand their requests to this recorder, so it has to outlive them; they are locals of
    // the tests and go before the fixture does.
    testing::RecordingOpener opened;
    int beeps = 0;
};

// The state depends on three inputs alone, so the order of precedence is checked without a window:
// a failure wins over everything, then revisions win over loading, and "no commits" is what
// remains.
TEST(FileHistoryViewState, TheFirstStateThatAppliesIsShown) {
    struct Case {
        std::optional<std::string> error;
        bool loading;
        bool revisions;
        State expected;
    };
    const std::vector<Case> cases = {
        {"failed", true, true, State::error},
        {"", false, false, State::error},  // an empty text is still a failure
        {std::nullopt, true, false, State::loading},
        {std::nullopt, true, true, State::list},  // a reload keeps the list
        {std::nullopt, false, true, State::list},
        {std::nullopt, false, false, State::noCommits},
    };
    for (const Case& c : cases) EXPECT_EQ(FileHistoryView::state(c.error, c.loading, c.revisions), c.expected);
}

// Goes through the states in turn: no file at all, a file outside a repository, a slow first load,
// a reload, and a normal load with its title.
TEST_F(FileHistoryWindowTest, StatesTitleAndRefresh) {
    auto empty = open(std::nullopt);
    EXPECT_EQ(empty->content().currentState()->objectName(), "historyNoCommitsState");
    EXPECT_EQ(shownTitle(*empty), "File History");
    // Without a file there is nothing to read again. After a failed load, further down, the button
    // is on, so that the user can try once more.
    EXPECT_FALSE(empty->refreshButton().isEnabled());
    EXPECT_EQ(empty->content().hint().text(), "");

    testing::TemporaryFolder outside;
    auto failed = open(outside.write("stray.txt", "s\n"));
    auto* error = qobject_cast<EmptyStateView*>(failed->content().currentState());
    // A different state widget makes the cast null, and the lines below dereference it, so the
    // test stops here in that case.
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->title(), "Can't Read the History");
    EXPECT_EQ(error->description(), "“stray.txt” isn't in a Git repository.");
    EXPECT_TRUE(failed->refreshButton().isEnabled());

    makeHistory();
    // A slow git shows the reading state until the first list arrives, and keeps the list on a reload.
    auto window = std::make_unique<FileHistoryWindow>(std::nullopt);
    // The window is created without a file so that no load begins with the normal git; the slow
    // one must be in place before load() is called.
    window->session().setGitExecutable(testing::writeSlowGit(folder.path(), false));
    fs::create_directories(repo.root() / "slow");
    repo.write("slow/s.txt", "slow file\n");
    repo.commit("slow");
    window->session().load(repo.root() / "slow/s.txt");
    // Checked with no events processed since load(), so the loading state has to be set by the
    // call itself and not when the result comes in.
    EXPECT_EQ(window->content().currentState()->objectName(), "historyLoadingState");
    EXPECT_FALSE(window->refreshButton().isEnabled());
    ASSERT_TRUE(testing::processEventsUntil([&] { return !window->session().isLoading(); }));
    EXPECT_EQ(window->content().currentState()->objectName(), "historyList");
    window->refreshButton().click();
    EXPECT_TRUE(window->session().isLoading());
    EXPECT_EQ(window->content().currentState()->objectName(), "historyList");
    ASSERT_TRUE(testing::processEventsUntil([&] { return !window->session().isLoading(); }));

    auto titled = open(repo.root() / "f.txt");
    EXPECT_EQ(shownTitle(*titled), "History of f.txt — " + repo.root().string());
}

// Checks one selection after another in the same window, first through a table of hints, buttons
// and menus, then by triggering the actions and reading the recorded requests.
TEST_F(FileHistoryWindowTest, HintsButtonsAndMenusFollowTheSelection) {
    std::vector<std::string> hashes = makeHistory();
    auto window = open(repo.root() / "f.txt");
    FileHistoryView& view = window->content();
    const auto& revisions = window->session().revisions();
    ASSERT_EQ(revisions.size(), 3u);

    struct Case {
        std::vector<int> rows;
        std::string hint;
        bool previous, working, selected;
        std::vector<std::string> menu;
    };
    const std::vector<std::string> single = {"Compare with Previous Version", "Compare with Working Copy", "—",
                                             "Copy Commit Hash"};
    // The buttons need an exact number of rows, one or two, while the menu does not: with three
    // rows all buttons are off, yet the menu is the one for a single commit.
    const std::vector<Case> cases = {
        {{}, "3 commits · double-click one to see what it changed", false, false, false, {}},
        {{1}, revisions[1].commit.shortHash + " · f.txt", true, true, false, single},
        {{0, 2}, "Two versions selected", false, false, true, {"Compare These Two Versions"}},
        {{0, 1, 2}, "Select one or two commits", false, false, false, single},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        select(*window, c.rows);
        EXPECT_EQ(view.hint().text().toStdString(), c.hint);
        EXPECT_EQ(view.compareWithPreviousButton().isEnabled(), c.previous);
        EXPECT_EQ(view.compareWithWorkingCopyButton().isEnabled(), c.working);
        EXPECT_EQ(view.compareSelectedButton().isEnabled(), c.selected);
        std::unique_ptr<QMenu> menu = view.contextMenu(view.list().selectedIds());
        if (c.menu.empty()) {
            EXPECT_EQ(menu, nullptr);
        } else {
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(titles(*menu), c.menu);
        }
    }

    // Three rows: the menu and a double-click act on the newest alone.
    select(*window, {0, 1, 2});
    // The temporary menu lives until the end of this statement, so its action is still valid while
    // it runs. Entry 0 is the comparison with the previous version, which puts the chosen commit
    // on the right.
    view.contextMenu(view.list().selectedIds())->actions()[0]->trigger();
    view.activate(view.list().selectedIds());
    ASSERT_EQ(opened.comparisons.size(), 2u);
    for (const auto& request : opened.comparisons) EXPECT_EQ(request.gitRightRevision, hashes[0]);

    // Two rows: the button compares them, the older on the left.
    opened.comparisons.clear();
    select(*window, {0, 2});
    view.compareSelectedButton().click();
    ASSERT_EQ(opened.comparisons.size(), 1u);
    EXPECT_EQ(opened.comparisons[0].gitRevision, hashes[2]);
    EXPECT_EQ(opened.comparisons[0].gitRightRevision, hashes[0]);
    // Return on the list does what a double-click does.
    opened.comparisons.clear();
    // Rows 0 and 2 are still selected from the button's test, so the key has to give the same pair
    // of revisions.
    QTest::keyClick(&view.list(), Qt::Key_Return);
    ASSERT_EQ(opened.comparisons.size(), 1u);
    EXPECT_EQ(opened.comparisons[0].gitRevision, hashes[2]);
    EXPECT_EQ(opened.comparisons[0].gitRightRevision, hashes[0]);

    // "Copy Commit Hash" copies the full hash over what the clipboard held.
    QGuiApplication::clipboard()->setText("something else");
    select(*window, {1});
    // A selected row's texts take the highlighted text colour, and give it back.
    EXPECT_EQ(label(view.rowWidget(1), "historyShortHash")->foregroundRole(), QPalette::HighlightedText);
    EXPECT_EQ(label(view.rowWidget(0), "historyShortHash")->foregroundRole(), QPalette::PlaceholderText);
    EXPECT_NE(label(view.rowWidget(0), "historySubject")->foregroundRole(), QPalette::HighlightedText);
    // The badge of a selected row too, so that it stays readable on the selection.
    auto* badge = view.rowWidget(2)->findChild<CapsuleLabel*>();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->textColor(), badge->palette().color(QPalette::PlaceholderText));
    select(*window, {2});
    EXPECT_EQ(badge->textColor(), badge->palette().color(QPalette::HighlightedText));
    select(*window, {1});
    EXPECT_EQ(badge->textColor(), badge->palette().color(QPalette::PlaceholderText));
    std::unique_ptr<QMenu> menu = view.contextMenu(view.list().selectedIds());
    menu->actions()[3]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), hashes[1]);
    // A full SHA-1 name has 40 hexadecimal digits, which shows that the copied text is not the
    // short hash.
    EXPECT_EQ(hashes[1].size(), 40u);

    // A right-click on an unselected row acts on it alone; one outside the rows shows nothing.
    select(*window, {0, 1});
    // visualRect gives viewport coordinates, so the press is sent to the viewport and not to the
    // list itself.
    QRect third = view.list().visualRect(rowIndex(*window, 2));
    QTest::mousePress(view.list().viewport(), Qt::RightButton, {}, third.center());
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(titles(*popup), single);
    // The menu was for row 2 alone, but the two rows selected before must stay selected.
    EXPECT_EQ(view.list().selectedIds().size(), 2u);
    popup->close();
    // Lets the closing of the first menu finish, so that the next check cannot find it still
    // active.
    QCoreApplication::processEvents();
    // Two pixels above the viewport's lower edge is below the three rows in a window of this
    // height.
    QTest::mousePress(view.list().viewport(), Qt::RightButton, {}, QPoint(5, view.list().viewport()->height() - 2));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// Covers the singular and the plural form of the hint, and that a refresh brings both the new
// commit and a new hint.
TEST_F(FileHistoryWindowTest, TheHintCountsOneCommitAndTwoCommits) {
    repo.write("f.txt", "1\n");
    repo.commit("one");
    auto one = open(repo.root() / "f.txt");
    EXPECT_EQ(one->content().hint().text(), "1 commit · double-click one to see what it changed");
    repo.write("f.txt", "2\n");
    repo.commit("two");
    one->refreshButton().click();
    ASSERT_TRUE(testing::processEventsUntil([&] { return one->session().revisions().size() == 2; }));
    EXPECT_EQ(one->content().hint().text(), "2 commits · double-click one to see what it changed");
}

TEST_F(FileHistoryWindowTest, WithoutTheWorkingFileItsComparisonIsOff) {
    makeHistory();
    auto window = open(repo.root() / "f.txt");
    fs::remove(repo.root() / "f.txt");
    // A folder now has the file's name, so the path still exists. The check must therefore ask for
    // a file and not merely for something at that path.
    fs::create_directory(repo.root() / "f.txt");
    window->refreshButton().click();
    ASSERT_TRUE(testing::processEventsUntil([&] { return !window->session().isLoading(); }));
    EXPECT_FALSE(window->session().workingFileExists());
    select(*window, {0});
    FileHistoryView& view = window->content();
    // The previous version comes from commits, so this comparison stays available without the
    // working file.
    EXPECT_TRUE(view.compareWithPreviousButton().isEnabled());
    EXPECT_FALSE(view.compareWithWorkingCopyButton().isEnabled());
    std::unique_ptr<QMenu> menu = view.contextMenu(view.list().selectedIds());
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
}

TEST_F(FileHistoryWindowTest, RowsShowSubjectDetailsDatesAndBadges) {
    // ICU's default zone and locale belong to the whole process, so both are kept here and put
    // back at the end for the tests that follow.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::TimeZone::setDefault(*icu::TimeZone::getGMT());
    icu::Locale previous = icu::Locale::getDefault();
    // Must be set before makeHistory, because Git takes the author date from the environment when
    // it commits.
    testing::EnvironmentVariable date("GIT_AUTHOR_DATE", "2024-01-05T15:04:05+00:00");
    makeHistory();

    struct Case {
        const char* locale;
        std::string date;
    };
    // The same instant, 15:04 GMT, is shown on a 12-hour clock in English and a 24-hour clock in
    // German. The English text has a narrow no-break space before PM, which an ordinary space
    // would not match.
    for (const Case& c : {Case{"en_US", "Jan 5, 2024, 3:04\u202FPM"}, Case{"de_DE", "5. Jan. 2024, 15:04"}}) {
        SCOPED_TRACE(c.locale);
        UErrorCode status = U_ZERO_ERROR;
        // Set before the window opens, so that its rows are formatted in this locale. The status
        // starts at zero for each call because ICU functions do nothing when given one that
        // already holds a failure.
        icu::Locale::setDefault(icu::Locale(c.locale), status);
        auto window = open(repo.root() / "f.txt");
        QWidget* third = window->content().rowWidget(0);
        QWidget* renamed = window->content().rowWidget(1);
        QWidget* added = window->content().rowWidget(2);
        ASSERT_TRUE(third && renamed && added);
        EXPECT_EQ(label(third, "historySubject")->text(), "third");
        EXPECT_EQ(label(third, "historyDetails")->text().toStdString(), "Ann Author   " + c.date);
        EXPECT_EQ(label(third, "historyShortHash")->text().toStdString(),
                  window->session().revisions()[0].commit.shortHash);
        EXPECT_EQ(third->findChild<CapsuleLabel*>(), nullptr);  // modified: no badge

        QLabel* subject = label(renamed, "historySubject");
        EXPECT_EQ(subject->text(), "<b>x</b> & y");
        // text() returns the same string whether or not a label renders it as markup, so the
        // format has to be checked as well.
        EXPECT_EQ(subject->textFormat(), Qt::PlainText);
        EXPECT_EQ(label(renamed, "historyDetails")->text().toStdString(),
                  "Ann Author   " + c.date + "   renamed from old.txt");
        ASSERT_NE(renamed->findChild<CapsuleLabel*>(), nullptr);
        EXPECT_EQ(renamed->findChild<CapsuleLabel*>()->text(), "Renamed");

        EXPECT_EQ(label(added, "historySubject")->text(), "(no message)");
        ASSERT_NE(added->findChild<CapsuleLabel*>(), nullptr);
        EXPECT_EQ(added->findChild<CapsuleLabel*>()->text(), "Added");
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(previous, status);
    icu::TimeZone::setDefault(*zone);
    for (std::string_view symbol : {"clock", "exclamationmark.triangle", "arrow.clockwise"}) {
        EXPECT_TRUE(SymbolImages::isKnown(symbol)) << symbol;
    }
}

// Qt takes "[*]" in a window title as the place of its modified mark and removes it, so a file
// name that contains it must be escaped to appear whole.
TEST_F(FileHistoryWindowTest, AFileNameWithTheEditedMarksPlaceholderKeepsIt) {
    repo.write("a[*].txt", "1\n");
    repo.commit("one");
    auto window = open(repo.root() / "a[*].txt");
    EXPECT_EQ(shownTitle(*window), "History of a[*].txt — " + repo.root().string());
    // Brackets and stars are pattern characters in Git paths too; the count shows that the file's
    // own commit was found.
    ASSERT_EQ(window->session().revisions().size(), 1u);
}

// Opens the window through the manager instead of the fixture's helper, so the default size and
// the first load come from the registered scene.
TEST_F(FileHistoryWindowTest, TheSceneOpensTheWindowAtItsSizes) {
    makeHistory();
    WindowManager manager;
    FileHistoryWindow::registerScene(manager);
    auto* window = qobject_cast<FileHistoryWindow*>(
        manager.open(FileHistoryRequest::kScene, FileHistoryRequest{.file = repo.root() / "f.txt"}));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(760, 520));
    ASSERT_TRUE(testing::processEventsUntil([&] { return window->session().revisions().size() == 3; }));
    window->resize(100, 100);
    QCoreApplication::processEvents();
    // The limits apply to the content and not to the window, which also needs room for its
    // toolbar. A request for 100 by 100 must therefore leave the content at least 560 by 320.
    EXPECT_GE(window->content().width(), FileHistoryWindow::kMinimumWidth);
    EXPECT_GE(window->content().height(), FileHistoryWindow::kMinimumHeight);
    delete window;
}

}  // namespace
}  // namespace brindleaf
