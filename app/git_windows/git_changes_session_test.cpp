/*
 * Exercises GitChangesSession against small Git repositories built in temporary folders. Most
 * tests commit and edit files, make a session, drive its tasks to the end with run() and compare
 * the rows, texts and window requests that come out. Requests to open a window go to a recording
 * opener, so a test can read what would have been shown. The last two tests start overlapping runs
 * and finish them in a chosen order, to pin down which run may write its result into the session.
 */
#include "app/git_windows/git_changes_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <QSignalSpy>

#include "app/comparison/comparison_test_support.h"
#include "app/git_windows/file_history_session.h"
#include "app/git_windows/git_test_support.h"
#include "app/requests/comparison_request.h"
#include "app/requests/merge_request.h"
#include "app/shell/app_test.h"
#include "core/git/git_error.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using testing::GitRepository;
using testing::run;
using Case = GitChangesSession::Target::Case;
using Mode = GitChangesSession::Mode;

// Sessions are locals of the tests, so they are destroyed before the repository and the recorder
// held here.
class GitChangesSessionTest : public testing::AppTest {
protected:
    // The tests compare paths exactly, so symbolic links in the temporary path are resolved first.
    // The last part, "repo", is also the name expected in titles and error texts.
    GitChangesSessionTest() : repo(fs::canonical(folder.path()) / "repo") {}

    // A working copy with one file of each kind: staged and changed again, a staged rename, an
    // unstaged deletion, an untracked file and a merge conflict.
    void makeEveryKind() {
        repo.write("a.txt", "a\n");
        repo.write("b.txt", "b\n");
        repo.write("d.txt", "d\n");
        repo.write("m.txt", "base\n");
        repo.commit("first");
        // The merge comes before the other edits because git refuses to start a merge while the
        // index holds staged changes.
        repo.mergeWithConflict("m.txt");
        // Staging between two writes leaves three different texts: HEAD has "a", the index "a
        // staged" and the disk "a changed again". That is why a.txt gets both a staged and an
        // unstaged row.
        repo.write("a.txt", "a staged\n");
        repo.git({"add", "a.txt"});
        repo.write("a.txt", "a changed again\n");
        // The move keeps the content unchanged, so git can pair the two names as a rename instead
        // of a deletion and an addition.
        repo.git({"mv", "b.txt", "c.txt"});
        // Removed from the disk only. The index still lists the file, which makes this an unstaged
        // deletion.
        fs::remove(repo.root() / "d.txt");
        repo.write("e.txt", "new\n");
    }

    // Without an argument the session looks at the fixture's repository. Nothing is read yet: the
    // caller runs refresh(), loadRevisions() or compareRevisions() itself, or switches the mode,
    // and can set another git executable before that.
    std::unique_ptr<GitChangesSession> makeSession(std::optional<fs::path> at = std::nullopt) {
        auto session = std::make_unique<GitChangesSession>();
        session->setFolder(at.value_or(repo.root()));
        session->setWindowOpener(opened.opener());
        return session;
    }

    GitRepository repo;
    testing::RecordingOpener opened;
};

// Keeps the order of the rows, so a comparison with a list of ids checks the sorting as well as
// the content.
std::vector<std::string> ids(const std::vector<GitChangesSession::Row>& rows) {
    std::vector<std::string> result;
    for (const auto& row : rows) result.push_back(row.id());
    return result;
}

TEST_F(GitChangesSessionTest, EveryKindOfChangeStandsInItsGroups) {
    makeEveryKind();
    auto session = makeSession();
    // Setting the folder isn't enough to name the repository; its name joins the title after the
    // refresh.
    EXPECT_EQ(session->title(), "Git Changes");
    run(session->refresh());
    EXPECT_EQ(session->errorMessage(), std::nullopt);
    EXPECT_EQ(session->repositoryRoot(), repo.root());
    EXPECT_EQ(session->title(), "Git Changes — repo");

    struct Expected {
        std::string id;
        std::string kindTitle;
        std::string help;
    };
    // The order counts, for groups and for rows. a.txt stands in two groups, and the prefix of the
    // id keeps its rows apart: "staged:a.txt" and "unstaged:a.txt".
    const std::vector<std::pair<std::string, std::vector<Expected>>> expected = {
        {"Conflicts", {{"conflict:m.txt", "Conflict", "Double-click to resolve the conflict"}}},
        {"Staged",
         {{"staged:a.txt", "Modified", "Double-click to compare the last commit (HEAD) with the staged version"},
          {"staged:c.txt", "Renamed from b.txt",
           "Double-click to compare the last commit (HEAD) with the staged version"}}},
        {"Not Staged",
         {{"unstaged:a.txt", "Modified", "Double-click to compare the staged version with your working file"},
          {"unstaged:d.txt", "Deleted", "Double-click to compare the staged version with your working file"}}},
        {"Untracked", {{"untracked:e.txt", "Untracked", "Double-click to view the new file"}}},
    };
    const auto& groups = session->groups();
    // The sizes are asserted, not just expected, because the loops use one index for both lists
    // and would read past the end of the shorter one.
    ASSERT_EQ(groups.size(), expected.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        SCOPED_TRACE(groups[g].title);
        EXPECT_EQ(groups[g].title, expected[g].first);
        ASSERT_EQ(groups[g].rows.size(), expected[g].second.size());
        for (std::size_t r = 0; r < groups[g].rows.size(); ++r) {
            const auto& row = groups[g].rows[r];
            EXPECT_EQ(row.id(), expected[g].second[r].id);
            EXPECT_EQ(GitChangesSession::kindTitle(row.change.kind), expected[g].second[r].kindTitle);
            EXPECT_EQ(row.help(), expected[g].second[r].help);
        }
    }
    // The flat list is the groups joined from top to bottom; later tests pick rows from it by
    // position.
    EXPECT_EQ(ids(session->allRows()),
              (std::vector<std::string>{"conflict:m.txt", "staged:a.txt", "staged:c.txt", "unstaged:a.txt",
                                        "unstaged:d.txt", "untracked:e.txt"}));

    // A clean working copy has no group at all.
    testing::TemporaryFolder other;
    GitRepository clean(fs::canonical(other.path()) / "clean");
    clean.write("x.txt", "x\n");
    clean.commit("x");
    auto cleanSession = makeSession(clean.root());
    run(cleanSession->refresh());
    EXPECT_TRUE(cleanSession->groups().empty());
    EXPECT_TRUE(cleanSession->allRows().empty());
}

// Each kind of row has its own request: the conflict asks for a merge, the other five rows for a
// comparison.
TEST_F(GitChangesSessionTest, RowsOpenTheRequestOfTheirTarget) {
    makeEveryKind();
    auto session = makeSession();
    // Built by hand, since a session that hasn't been refreshed has no rows to offer.
    std::vector<GitChangesSession::Row> before = {
        {GitChange{.path = "a.txt", .isStaged = true}, GitChangesSession::Target::of(Case::staged)}};
    // Nothing opens before a successful refresh.
    session->open(before[0]);
    session->showHistory(before[0].change);
    EXPECT_EQ(opened.count(), 0u);

    run(session->refresh());
    const fs::path root = repo.root();
    auto rows = session->allRows();
    ASSERT_EQ(rows.size(), 6u);
    // Opened in list order, so the recorded comparisons can be checked by position: the conflict
    // goes to the merges, and rows 1 to 5 become comparisons 0 to 4.
    for (const auto& row : rows) session->open(row);

    ASSERT_EQ(opened.merges.size(), 1u);
    // Requests carry an id of their own. The expected request takes over the id of the recorded
    // one, so the comparison covers the other fields.
    EXPECT_EQ(opened.merges[0], testing::withId(MergeRequest{.conflictedFile = root / "m.txt"}, opened.merges[0]));
    // Only the two staged rows name a right revision; the unstaged and untracked rows leave it
    // out, as their right side is the working file. The rename also gives b.txt, the name under
    // which HEAD knows the file.
    const std::vector<ComparisonRequest> expected = {
        {.gitFile = root / "a.txt", .gitRevision = "HEAD", .gitRightRevision = ""},
        {.gitFile = root / "c.txt", .gitRevisionPath = "b.txt", .gitRevision = "HEAD", .gitRightRevision = ""},
        {.gitFile = root / "a.txt", .gitRevision = ""},
        {.gitFile = root / "d.txt", .gitRevision = ""},
        {.gitFile = root / "e.txt", .gitRevision = "HEAD"},
    };
    ASSERT_EQ(opened.comparisons.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(opened.comparisons[i], testing::withId(expected[i], opened.comparisons[i]));
    }
    // Every request is a new window.
    EXPECT_NE(opened.comparisons[0].id, opened.comparisons[2].id);

    // Row 1 is the staged a.txt and row 4 the deleted d.txt, in the order checked by the previous
    // test.
    session->showHistory(rows[1].change);
    EXPECT_EQ(opened.histories, (std::vector<fs::path>{root / "a.txt"}));
    session->revealInFinder(rows[1].change);
    session->revealInFinder(rows[4].change);  // deleted: nothing to show
    EXPECT_EQ(revealed, (std::vector<std::vector<fs::path>>{{root / "a.txt"}}));

    // Without an opener nothing opens.
    std::size_t count = opened.count();
    // The count is taken before the opener is removed, so it stays the reference for both calls
    // below.
    session->setWindowOpener(std::nullopt);
    session->open(rows[1]);
    session->showHistory(rows[1].change);
    EXPECT_EQ(opened.count(), count);
}

TEST_F(GitChangesSessionTest, RevisionRowsCompareTheComparedPairAndFollowARename) {
    repo.write("old.txt", "text\n");
    repo.write("m.txt", "1\n");
    repo.commit("one");
    // The rename and the edit of m.txt go into the same commit, so comparing HEAD~1 with HEAD
    // gives exactly two rows.
    repo.git({"mv", "old.txt", "new.txt"});
    repo.write("m.txt", "2\n");
    repo.commit("two");
    auto session = makeSession();
    run(session->refresh());
    session->setMode(Mode::revisions);
    // The switch of mode loads the lists and compares on the event loop, so the test has to
    // process events until the pair appears, and then until loading has ended.
    ASSERT_TRUE(testing::processEventsUntil([&] { return session->comparedRevisions().has_value(); }));
    testing::processEventsUntil([&] { return !session->isLoading(); });
    // Fields typed after the comparison play no part in what its rows open.
    session->setFromRevision("main");
    const auto& rows = session->revisionRows();
    // The ids hold the compared pair. From already reads "main" here, yet the rows still say
    // HEAD~1, and so do the requests they open.
    ASSERT_EQ(ids(rows), (std::vector<std::string>{"revisions(from: \"HEAD~1\", to: \"HEAD\"):m.txt",
                                                   "revisions(from: \"HEAD~1\", to: \"HEAD\"):new.txt"}));
    EXPECT_EQ(rows[0].help(), "Double-click to compare the file at HEAD~1 with HEAD");
    EXPECT_EQ(GitChangesSession::kindTitle(rows[1].change.kind), "Renamed from old.txt");
    // In revisions mode allRows() gives the revision rows in place of the working copy's groups.
    EXPECT_EQ(ids(session->allRows()), ids(rows));
    for (const auto& row : session->allRows()) session->open(row);
    const fs::path root = repo.root();
    ASSERT_EQ(opened.comparisons.size(), 2u);
    EXPECT_EQ(opened.comparisons[0],
              testing::withId(
                  ComparisonRequest{.gitFile = root / "m.txt", .gitRevision = "HEAD~1", .gitRightRevision = "HEAD"},
                  opened.comparisons[0]));
    // new.txt doesn't exist in HEAD~1, so the left side has to be read under its old name.
    EXPECT_EQ(opened.comparisons[1], testing::withId(ComparisonRequest{.gitFile = root / "new.txt",
                                                                       .gitRevisionPath = "old.txt",
                                                                       .gitRevision = "HEAD~1",
                                                                       .gitRightRevision = "HEAD"},
                                                     opened.comparisons[1]));
}

TEST_F(GitChangesSessionTest, RevisionTextsAreTrimmedOfBlanksOnlyAndKeptWhenRefused) {
    repo.write("a.txt", "1\n");
    repo.commit("one");
    repo.write("a.txt", "2\n");
    repo.commit("two");
    // topic points at the first commit, so comparing it with HEAD finds the one edit of a.txt.
    repo.git({"branch", "topic", "HEAD~1"});
    auto session = makeSession();

    // Within this test the name hides the alias Case for the kinds of target.
    struct Case {
        std::string from;
        std::string to;
        std::optional<std::string> error;  // none: compared, the fields trimmed
        std::string trimmedFrom;
        std::string trimmedTo;
    };
    const std::string suggestion = " Choose a branch or tag from the list, or enter a commit hash.";
    // Spaces and tabs at the ends are removed, but a line break is not, so "HEAD\n" is refused.
    // "-p" is refused as a revision too, although git would read such a text as an option on its
    // command line.
    const std::vector<Case> cases = {
        {" topic ", "\tHEAD \t", std::nullopt, "topic", "HEAD"},
        {"HEAD~1", "HEAD", std::nullopt, "HEAD~1", "HEAD"},
        {" nope ", "HEAD", "“nope” isn't a branch, tag or commit in this repository." + suggestion, "", ""},
        {"HEAD\n", "HEAD", "“HEAD\n” isn't a branch, tag or commit in this repository." + suggestion, "", ""},
        {"-p", "HEAD", "“-p” isn't a branch, tag or commit in this repository." + suggestion, "", ""},
    };
    // All cases share one session. The third follows two successes, so it also shows that a
    // refusal drops the earlier pair and its rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        session->setFromRevision(c.from);
        session->setToRevision(c.to);
        // No refresh has run: a comparison needs only the folder.
        run(session->compareRevisions());
        EXPECT_FALSE(session->isLoading());
        EXPECT_EQ(session->revisionError(), c.error);
        // A refused text stays as typed, blanks included, so the user can correct it. The trimmed
        // columns of these cases are left empty and not read.
        if (c.error) {
            EXPECT_EQ(session->fromRevision(), c.from);
            EXPECT_EQ(session->toRevision(), c.to);
            EXPECT_EQ(session->comparedRevisions(), std::nullopt);
            EXPECT_TRUE(session->revisionChanges().empty());
            EXPECT_TRUE(session->revisionRows().empty());
        } else {
            EXPECT_EQ(session->fromRevision(), c.trimmedFrom);
            EXPECT_EQ(session->toRevision(), c.trimmedTo);
            EXPECT_EQ(session->comparedRevisions(), (GitChangesSession::RevisionPair{c.trimmedFrom, c.trimmedTo}));
            EXPECT_EQ(session->revisionChanges().size(), 1u);
        }
    }
}

TEST_F(GitChangesSessionTest, TheFirstSwitchToRevisionsLoadsTheListsOnceAndLater) {
    repo.write("a.txt", "1\n");
    repo.commit("one");
    repo.git({"tag", "v1"});
    repo.write("a.txt", "2\n");
    std::string second = repo.commit("two");
    auto session = makeSession();
    // The spies are attached before the switch so that they count every notification it causes.
    QSignalSpy compared(session.get(), &GitChangesSession::comparedRevisionsChanged);
    QSignalSpy references(session.get(), &GitChangesSession::referencesChanged);

    session->setMode(Mode::revisions);
    // Not started from within the setter.
    EXPECT_FALSE(session->isLoading());
    EXPECT_TRUE(session->references().empty());
    // Waits for the end of loading as well as for the first comparison, so that the lists checked
    // next are complete.
    ASSERT_TRUE(testing::processEventsUntil([&] { return compared.count() == 1 && !session->isLoading(); }));
    EXPECT_EQ(session->references(), (std::vector<std::string>{"main", "v1"}));
    ASSERT_EQ(session->commits().size(), 2u);
    // Commits are listed newest first.
    EXPECT_EQ(session->commits()[0].hash, second);
    EXPECT_EQ(session->fromRevision(), "HEAD~1");

    // Leaves the mode and returns, then sets the mode it already has; neither may load again.
    session->setMode(Mode::workingCopy);
    session->setMode(Mode::revisions);
    session->setMode(Mode::revisions);
    // The condition is never true, so events run for the full 300 ms and a second load would have
    // time to show in the counts.
    testing::processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(references.count(), 1);
    EXPECT_EQ(compared.count(), 1);

    // The same pair compared again notifies again.
    run(session->compareRevisions());
    EXPECT_EQ(compared.count(), 2);
}

TEST_F(GitChangesSessionTest, ASingleCommitComparesHeadWithItself) {
    repo.write("a.txt", "1\n");
    repo.commit("one");
    auto session = makeSession();
    // Loads directly, without a switch of mode. With one commit HEAD~1 doesn't exist, so From
    // falls back to HEAD, and the pair of equal revisions gives no rows and no error.
    run(session->loadRevisions());
    EXPECT_EQ(session->fromRevision(), "HEAD");
    EXPECT_EQ(session->comparedRevisions(), (GitChangesSession::RevisionPair{"HEAD", "HEAD"}));
    EXPECT_TRUE(session->revisionRows().empty());
    EXPECT_EQ(session->revisionError(), std::nullopt);
}

TEST_F(GitChangesSessionTest, WithoutAFolderNothingRuns) {
    // Made without makeSession(), which would set a folder.
    GitChangesSession session;
    QSignalSpy loading(&session, &GitChangesSession::isLoadingChanged);
    run(session.refresh());
    run(session.loadRevisions());
    run(session.compareRevisions());
    // Zero signals means that loading didn't even begin and end at once.
    EXPECT_EQ(loading.count(), 0);
    EXPECT_EQ(session.errorMessage(), std::nullopt);
    EXPECT_EQ(session.title(), "Git Changes");
}

TEST_F(GitChangesSessionTest, AFailedRefreshKeepsTheRootOfTheLastSuccess) {
    repo.write("a.txt", "1\n");
    repo.commit("one");
    // The uncommitted edit gives the first refresh one change, so the empty list after the second
    // one is a result of the failure.
    repo.write("a.txt", "2\n");
    auto session = makeSession();
    run(session->refresh());
    ASSERT_EQ(session->changes().size(), 1u);
    // Without .git the folder is no longer a repository. Git also searches the parent folders, so
    // the test relies on the temporary folder not lying inside another repository.
    fs::remove_all(repo.root() / ".git");
    run(session->refresh());
    EXPECT_TRUE(session->changes().empty());
    EXPECT_TRUE(session->groups().empty());
    EXPECT_EQ(session->errorMessage(), "“repo” isn't in a Git repository. Open a file inside a Git working copy.");
    // The title keeps the name from the last success, while changes and groups are cleared.
    EXPECT_EQ(session->title(), "Git Changes — repo");
    EXPECT_FALSE(session->isLoading());
}

// A plain test without the fixture, because describe() is called on the classes and needs no
// session or repository.
TEST(GitSessionsErrorText, BothSessionsDescribeFailuresByTheirRule) {
    struct Case {
        std::string name;
        std::function<void()> thrower;
        std::string changes;  // the Git changes session: description and suggestion
        std::string history;  // the history session: description only
    };
    // The texts show what is left out: only the last part of a path, and of a failed command only
    // its first word, without "-n" or the exit code 128. Exceptions of other types give their own
    // message, even an empty one.
    const std::vector<Case> cases = {
        {"not a repository", [] { throw GitError::notARepository("/x/f.txt"); },
         "“f.txt” isn't in a Git repository. Open a file inside a Git working copy.",
         "“f.txt” isn't in a Git repository."},
        {"command failed",
         [] {
             throw GitError::commandFailed({"log", "-n"}, 128, "fatal: bad");
         },
         "git log failed: fatal: bad", "git log failed: fatal: bad"},
        {"invalid revision", [] { throw GitError::invalidRevision("nope"); },
         "“nope” isn't a branch, tag or commit in this repository. Choose a branch or tag from the list, or enter a "
         "commit hash.",
         "“nope” isn't a branch, tag or commit in this repository."},
        {"no git", [] { throw GitError::gitNotFound(); },
         "Git isn't installed. Install Git with your package manager (for example “sudo apt install git”).",
         "Git isn't installed."},
        {"a plain exception", [] { throw std::runtime_error("disk on fire"); }, "disk on fire", "disk on fire"},
        {"an error without texts", [] { throw Error(""); }, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Caught as the base class, so describe() has to tell the errors apart by their real type.
        try {
            c.thrower();
        } catch (const std::exception& error) {
            EXPECT_EQ(GitChangesSession::describe(error), c.changes);
            EXPECT_EQ(FileHistorySession::describe(error), c.history);
        }
    }
}

TEST_F(GitChangesSessionTest, TheNewestRefreshDecidesWhenAnOlderOneEndsLater) {
    testing::TemporaryFolder other;
    GitRepository second(fs::canonical(other.path()) / "second");
    repo.write("a.txt", "1\n");
    repo.commit("one");
    second.write("b.txt", "1\n");
    second.commit("one");
    // Only the second repository has a change, so the final list shows which run wrote it.
    second.write("b.txt", "2\n");
    auto session = makeSession();
    session->setGitExecutable(testing::writeSlowGit(folder.path(), true));

    // The call starts the work at once; run() only waits for it. The folder can therefore change
    // while this refresh is still under way.
    auto first = session->refresh();  // its first git call sleeps
    session->setFolder(second.root());
    auto newest = session->refresh();
    run(std::move(newest));
    EXPECT_EQ(session->repositoryRoot(), second.root());
    EXPECT_FALSE(session->isLoading());
    // The older run now ends last. It must leave the root and the changes of the newer one alone.
    run(std::move(first));
    EXPECT_EQ(session->repositoryRoot(), second.root());
    ASSERT_EQ(session->changes().size(), 1u);
    EXPECT_EQ(session->changes()[0].path, "b.txt");
}

TEST_F(GitChangesSessionTest, LoadingLastsUntilTheNewestRunEnds) {
    repo.write("a.txt", "1\n");
    repo.commit("one");
    repo.write("a.txt", "2\n");
    repo.commit("two");
    // This branch makes one comparison slow, and the folder below does the same for another, so
    // the test can decide which of two runs ends last.
    repo.git({"branch", "slow", "HEAD~1"});
    fs::create_directories(repo.root() / "slow-folder");
    auto session = makeSession();
    session->setGitExecutable(testing::writeSlowGit(folder.path(), false));

    // The older comparison ends first, while the newer one still runs.
    session->setFromRevision("HEAD~1");
    auto older = session->compareRevisions();
    session->setFromRevision("  slow ");
    auto newer = session->compareRevisions();
    run(std::move(older));
    // The older run succeeded, but a newer one has started: its pair is dropped, loading goes on,
    // and the typed text isn't trimmed under the user's hands.
    EXPECT_TRUE(session->isLoading());
    EXPECT_EQ(session->comparedRevisions(), std::nullopt);
    EXPECT_EQ(session->fromRevision(), "  slow ");
    run(std::move(newer));
    EXPECT_FALSE(session->isLoading());
    EXPECT_EQ(session->comparedRevisions(), (GitChangesSession::RevisionPair{"slow", "HEAD"}));
    EXPECT_EQ(session->fromRevision(), "slow");

    // And an older comparison that ends later writes nothing over the newer one's texts.
    session->setFolder(repo.root() / "slow-folder");
    // The blanks are deliberate: if the late run wrote its trimmed text, From would read "HEAD~1"
    // instead of "main".
    session->setFromRevision(" HEAD~1 ");
    auto late = session->compareRevisions();
    session->setFolder(repo.root());
    session->setFromRevision("main");
    run(session->compareRevisions());
    EXPECT_EQ(session->fromRevision(), "main");
    EXPECT_FALSE(session->isLoading());
    run(std::move(late));
    EXPECT_EQ(session->fromRevision(), "main");
    EXPECT_EQ(session->comparedRevisions(), (GitChangesSession::RevisionPair{"main", "HEAD"}));
}

}  // namespace
}  // namespace brindleaf
