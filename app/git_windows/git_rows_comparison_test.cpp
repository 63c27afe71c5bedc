// The comparisons that the Git windows' rows ask for, opened in the real comparison window.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QLabel>

#include "app/comparison/comparison_session.h"
#include "app/comparison/comparison_test_support.h"
#include "app/comparison_window/comparison_window.h"
#include "app/editor/compare_editor_controller.h"
#include "app/editor/editor_pane.h"
#include "app/git_windows/file_history_session.h"
#include "app/git_windows/git_changes_session.h"
#include "app/git_windows/git_test_support.h"
#include "app/requests/comparison_request.h"
#include "app/shell/app_test.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using testing::GitRepository;
using testing::run;

// Each test builds a repository, lets a session ask for a comparison through `opened`, and then
// checks the window made from the recorded request. This covers the path from a row to the texts
// on screen without the session opening a window itself.
class GitRowsComparisonTest : public testing::AppTest {
protected:
    // canonical() needs a path that exists, so it resolves the folder first; "repo" is appended
    // afterwards because GitRepository creates it.
    GitRowsComparisonTest() : repo(fs::canonical(folder.path()) / "repo") {}

    // The window for the one request the session asked for, once both sides are read.
    std::unique_ptr<ComparisonWindow> openRecorded() {
        // The ASSERT macros can't be used in a function that returns a value, so a missing request
        // gives null and the callers assert on the window.
        EXPECT_EQ(opened.comparisons.size(), 1u);
        if (opened.comparisons.empty()) return nullptr;
        auto window = std::make_unique<ComparisonWindow>(opened.comparisons.back());
        ComparisonSession& session = window->session();
        // Reading goes on in the event loop, so the sides are filled only while events are
        // processed. The left revision is part of the condition because a side that hasn't started
        // yet isn't loading either.
        EXPECT_TRUE(testing::processEventsUntil([&] {
            return session.left().revision && !session.left().isLoading && !session.right().isLoading &&
                   session.right().isLoaded();
        }));
        testing::processEventsUntil([&] { return !session.isComparing(); });
        return window;
    }
    const std::u16string& text(ComparisonWindow& window, PaneSide side) { return window.editor().text(side); }
    bool readOnly(ComparisonWindow& window, PaneSide side) { return window.editor().pane(side).isReadOnly(); }

    GitRepository repo;
    // The callbacks from opener() capture this object's address, so it must outlive the sessions;
    // these are locals of the tests and go first.
    testing::RecordingOpener opened;
};

TEST_F(GitRowsComparisonTest, AStagedRowComparesHeadWithTheIndexBothReadOnly) {
    repo.write("a.txt", "committed\n");
    repo.commit("first");
    repo.write("a.txt", "staged\n");
    repo.git({"add", "a.txt"});
    // HEAD, the index and the working copy now hold three different texts, so reading a side from
    // the wrong place shows up in the text checks below.
    repo.write("a.txt", "working\n");
    GitChangesSession git;
    git.setFolder(repo.root());
    git.setWindowOpener(opened.opener());
    run(git.refresh());
    // The one file gives two groups, as it differs both between HEAD and the index and between the
    // index and the working copy. The first group holds the staged row.
    ASSERT_EQ(git.groups().size(), 2u);
    git.open(git.groups()[0].rows[0]);

    auto window = openRecorded();
    ASSERT_TRUE(window);
    ComparisonSession& session = window->session();
    EXPECT_EQ(session.left().displayName(), "a.txt @ HEAD");
    EXPECT_EQ(session.right().displayName(), "a.txt (staged)");
    EXPECT_EQ(text(*window, PaneSide::left), u"committed\n");
    EXPECT_EQ(text(*window, PaneSide::right), u"staged\n");
    EXPECT_TRUE(readOnly(*window, PaneSide::left));
    EXPECT_TRUE(readOnly(*window, PaneSide::right));
    EXPECT_EQ(session.windowTitle(), "a.txt @ HEAD ↔ a.txt (staged)");
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(GitRowsComparisonTest, TheFirstCommitComparedWithItsParentHasAnEmptyMissingLeftSide) {
    repo.write("f.txt", "first\n");
    repo.commit("add");
    repo.write("f.txt", "second\n");
    repo.commit("change");
    FileHistorySession history;
    history.setWindowOpener(opened.opener());
    run(history.load(repo.root() / "f.txt"));
    ASSERT_EQ(history.revisions().size(), 2u);
    // Revisions run from newest to oldest, so [1] is the commit "add". It has no parent, which
    // must give an empty left side marked as missing, not an alert.
    history.compareWithPrevious(history.revisions()[1]);

    auto window = openRecorded();
    ASSERT_TRUE(window);
    ComparisonSession& session = window->session();
    EXPECT_TRUE(session.left().isMissingAtRevision);
    EXPECT_EQ(text(*window, PaneSide::left), u"");
    EXPECT_FALSE(session.right().isMissingAtRevision);
    EXPECT_EQ(text(*window, PaneSide::right), u"first\n");
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(GitRowsComparisonTest, AStagedRowWithoutAnyCommitHasAnEmptyMissingHeadSide) {
    repo.write("a.txt", "staged\n");
    // The file is staged but never committed, so HEAD names no commit yet and only the index can
    // supply a text.
    repo.git({"add", "a.txt"});
    GitChangesSession git;
    git.setFolder(repo.root());
    git.setWindowOpener(opened.opener());
    run(git.refresh());
    ASSERT_FALSE(git.groups().empty());
    ASSERT_EQ(git.groups()[0].title, "Staged");
    git.open(git.groups()[0].rows[0]);

    auto window = openRecorded();
    ASSERT_TRUE(window);
    ComparisonSession& session = window->session();
    EXPECT_TRUE(session.left().isMissingAtRevision);
    EXPECT_EQ(text(*window, PaneSide::left), u"");
    EXPECT_EQ(text(*window, PaneSide::right), u"staged\n");
    EXPECT_TRUE(alerts.shown.empty()) << (alerts.shown.empty() ? "" : alerts.shown[0].message);
}

TEST_F(GitRowsComparisonTest, BinaryRevisionsEndInTheBinaryVerdictInTheStatusBar) {
    // The lengths are given because the bytes start with a zero, where a plain C string would end:
    // 2 bytes and " first" make 8, 2 and " second" make 9.
    const std::string first("\x00\x01 first", 8), second("\x00\x01 second", 9);
    repo.write("img.bin", first);
    repo.write("mixed.dat", std::string("\x00\xff", 2));
    repo.write("notes.txt", "one\n");
    const std::string one = repo.commit("one");
    repo.write("img.bin", second);
    repo.write("mixed.dat", "plain\n");
    const std::string two = repo.commit("two");
    repo.write("notes.txt", "three\n");
    const std::string three = repo.commit("three");  // img.bin as in two
    repo.write("img.bin", first);                    // the working copy is back at one's bytes
    const fs::path image = repo.root() / "img.bin", mixed = repo.root() / "mixed.dat";

    struct Case {
        const char* name;
        fs::path file;
        std::string revision;
        // Without a value the right side is the working copy.
        std::optional<std::string> rightRevision;
        std::string summary;
    };
    // Expected results follow from the bytes: img.bin holds `first` in one and in the working
    // copy, `second` in two and three. mixed.dat is binary in one and plain text from two on, so
    // both of its cases end in the same message.
    const std::vector<Case> cases = {
        {"two revisions that differ", image, one, two, "Binary files differ"},
        {"two revisions with equal bytes", image, two, three, "Binary files are identical"},
        {"a revision equal to the working copy", image, one, std::nullopt, "Binary files are identical"},
        {"a revision that differs from the working copy", image, two, std::nullopt, "Binary files differ"},
        {"a binary revision against a text revision", mixed, one, two,
         "A binary file can't be compared with a text file"},
        {"a binary revision against a text working copy", mixed, one, std::nullopt,
         "A binary file can't be compared with a text file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The request is built by hand here and bypasses `opened`, which therefore stays empty
        // until the history part below.
        ComparisonWindow window(
            ComparisonRequest{.gitFile = c.file, .gitRevision = c.revision, .gitRightRevision = c.rightRevision});
        ComparisonSession& session = window.session();
        auto* summary = window.findChild<QLabel*>("summaryLabel");
        ASSERT_TRUE(summary);
        // The label is waited for as well as the session, since the end of the comparison alone
        // doesn't show that the status bar has its text. "Comparing…" is ruled out because label
        // and session could agree on that too.
        EXPECT_TRUE(testing::processEventsUntil([&] {
            return session.left().revision && session.right().isLoaded() && !session.isComparing() &&
                   session.summaryText() != "Comparing…" && summary->text().toStdString() == session.summaryText();
        }));
        EXPECT_TRUE(session.left().binaryByteCount);
        EXPECT_EQ(session.summaryText(), c.summary);
        EXPECT_EQ(summary->text().toStdString(), c.summary);
        EXPECT_TRUE(alerts.shown.empty());
    }

    // The same through a history row: a binary commit against its parent.
    FileHistorySession history;
    history.setWindowOpener(opened.opener());
    run(history.load(image));
    // Only one and two changed img.bin; three touched just notes.txt and gets no row. So [0] is
    // two, compared with its predecessor one: 9 bytes against 8.
    ASSERT_EQ(history.revisions().size(), 2u);
    history.compareWithPrevious(history.revisions()[0]);
    auto window = openRecorded();
    ASSERT_TRUE(window);
    // openRecorded doesn't look at the summary, so its final text is waited for here before it is
    // compared.
    EXPECT_TRUE(testing::processEventsUntil([&] { return window->session().summaryText() != "Comparing…"; }));
    EXPECT_EQ(window->session().summaryText(), "Binary files differ");
}

}  // namespace
}  // namespace brindleaf
