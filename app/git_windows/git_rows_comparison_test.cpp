// The comparisons that the Git windows' rows ask for, opened in the real comparison window.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/comparison/comparison_session.h"
#include "app/comparison/comparison_test_support.h"
#include "app/comparison_window/comparison_window.h"
#include "app/editor/compare_editor_controller.h"
#include "app/editor/editor_pane.h"
#include "app/git_windows/file_history_session.h"
#include "app/git_windows/git_changes_session.h"
#include "app/git_windows/git_test_support.h"
#include "app/shell/app_test.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using testing::GitRepository;
using testing::run;

class GitRowsComparisonTest : public testing::AppTest {
protected:
    GitRowsComparisonTest() : repo(fs::canonical(folder.path()) / "repo") {}

    // The window for the one request the session asked for, once both sides are read.
    std::unique_ptr<ComparisonWindow> openRecorded() {
        EXPECT_EQ(opened.comparisons.size(), 1u);
        if (opened.comparisons.empty()) return nullptr;
        auto window = std::make_unique<ComparisonWindow>(opened.comparisons.back());
        ComparisonSession& session = window->session();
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
    testing::RecordingOpener opened;
};

TEST_F(GitRowsComparisonTest, AStagedRowComparesHeadWithTheIndexBothReadOnly) {
    repo.write("a.txt", "committed\n");
    repo.commit("first");
    repo.write("a.txt", "staged\n");
    repo.git({"add", "a.txt"});
    repo.write("a.txt", "working\n");
    GitChangesSession git;
    git.setFolder(repo.root());
    git.setWindowOpener(opened.opener());
    run(git.refresh());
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

}  // namespace
}  // namespace brindleaf
