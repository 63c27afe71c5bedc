/*
 * Runs FileHistorySession against real Git repositories in a temporary folder and checks the
 * revisions, titles, errors and comparison requests that come out. A test writes and commits files
 * through the fixture's repository, waits for `load` with `run`, then reads the session's state.
 * Comparisons go to a recording opener and refusals to a counter, so both can be asserted without
 * a window or a sound. Revisions are expected newest first, and the indexes used in the tests rest
 * on that order.
 */
#include "app/git_windows/file_history_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QSignalSpy>

#include "app/comparison/comparison_test_support.h"
#include "app/git_windows/git_test_support.h"
#include "app/requests/comparison_request.h"
#include "app/shell/app_test.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using testing::GitRepository;
using testing::run;
using Change = GitFileRevision::Change;

class FileHistorySessionTest : public testing::AppTest {
protected:
    // `folder` belongs to the base class, so it exists before `repo` is built. `canonical`
    // resolves links in the temporary path, so that the paths built from `repo.root()` have none
    // above the repository.
    FileHistorySessionTest() : repo(fs::canonical(folder.path()) / "repo") {}

    // The beeper captures the fixture, so a session must end before it; as a local of the test
    // body it does. Sessions of one test share `opened` and `beeps`.
    std::unique_ptr<FileHistorySession> makeSession() {
        auto session = std::make_unique<FileHistorySession>();
        session->setWindowOpener(opened.opener());
        session->setBeeper([this] { ++beeps; });
        return session;
    }

    GitRepository repo;
    testing::RecordingOpener opened;
    int beeps = 0;
};

// The fields of a revision that a test can write as literals; hash and author are left out.
struct Listed {
    std::string subject;
    Change change;
    std::string path;
    std::string previousPath;
    bool operator==(const Listed&) const = default;
};

// Keeps the order of the revisions, so comparing the result checks the order as well.
std::vector<Listed> listed(const std::vector<GitFileRevision>& revisions) {
    std::vector<Listed> result;
    for (const auto& revision : revisions) {
        result.push_back({revision.commit.subject, revision.change, revision.path, revision.previousPath});
    }
    return result;
}

// Lets GoogleTest print the rows of a failed comparison. It is found through the namespace of
// `Listed` and has to stay there. The change prints as its number, since a scoped enum has no
// stream output of its own.
std::ostream& operator<<(std::ostream& out, const Listed& row) {
    return out << row.subject << " " << static_cast<int>(row.change) << " " << row.path << " <- " << row.previousPath;
}

TEST_F(FileHistorySessionTest, AFileIsFollowedThroughItsAdditionChangesRenameAndDeletion) {
    repo.write("f.txt", "1\n");
    repo.commit("add");
    repo.write("f.txt", "2\n");
    repo.write("other.txt", "x\n");
    repo.commit("modify");
    // The content stays the same, so Git can pair the two names as a rename.
    repo.git({"mv", "f.txt", "g.txt"});
    repo.commit("rename");
    fs::remove(repo.root() / "g.txt");
    repo.commit("delete");
    auto session = makeSession();
    EXPECT_EQ(session->title(), "File History");

    // Attached before the load begins, or the first of the two signals would be missed.
    QSignalSpy loading(session.get(), &FileHistorySession::isLoadingChanged);
    run(session->load(repo.root() / "g.txt"));
    EXPECT_EQ(session->title(), "History of g.txt");
    EXPECT_EQ(session->errorMessage(), std::nullopt);
    EXPECT_FALSE(session->isLoading());
    // Once when loading begins and once when it ends.
    EXPECT_EQ(loading.count(), 2);
    EXPECT_FALSE(session->workingFileExists());
    // Rows older than the rename carry the old name, although the history was asked for under
    // `g.txt`. The two paths of a row differ just for the rename. "modify" is listed once, for
    // this file, though it also added `other.txt`.
    EXPECT_EQ(listed(session->revisions()), (std::vector<Listed>{
                                                {"delete", Change::deleted, "g.txt", "g.txt"},
                                                {"rename", Change::renamed, "g.txt", "f.txt"},
                                                {"modify", Change::modified, "f.txt", "f.txt"},
                                                {"add", Change::added, "f.txt", "f.txt"},
                                            }));
    EXPECT_EQ(session->revisions()[0].commit.author, "Ann Author");
}

TEST_F(FileHistorySessionTest, NamesThatGitCouldReadOtherwiseAreTakenLiterally) {
    repo.write("café.txt", "1\n");
    repo.write("a*b.txt", "1\n");
    repo.write("aXb.txt", "1\n");
    repo.write("target.txt", "1\n");
    // The target is relative to the link's folder. Git stores that target text as the link's
    // content.
    fs::create_symlink("target.txt", repo.root() / "link.txt");
    repo.commit("first");
    // `a*b.txt` read as a pattern would match `aXb.txt` too, and this change would then put
    // "second" into its history.
    repo.write("aXb.txt", "2\n");
    // Changes the target but not the link, so "second" would appear for `link.txt` if the link
    // were followed.
    repo.write("target.txt", "2\n");
    repo.commit("second");
    repo.write("café.txt", "3\n");
    repo.commit("third");
    auto session = makeSession();

    struct Case {
        std::string name;
        std::vector<std::string> subjects;
        bool workingFile;
    };
    const std::vector<Case> cases = {
        {"café.txt", {"third", "first"}, true},
        {"a*b.txt", {"first"}, true},
        // The link's own history, not its target's.
        {"link.txt", {"first"}, true},
    };
    // One session serves all cases, so each load also has to replace the list of the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(session->load(repo.root() / c.name));
        EXPECT_EQ(session->errorMessage(), std::nullopt);
        EXPECT_EQ(session->workingFileExists(), c.workingFile);
        std::vector<std::string> subjects;
        for (const auto& revision : session->revisions()) subjects.push_back(revision.commit.subject);
        EXPECT_EQ(subjects, c.subjects);
    }

    // A link whose target lies outside the repository is still the repository's file.
    repo.write("../outside.txt", "o\n");
    // Resolving this link before asking Git would give a path beside the repository and end in an
    // error.
    fs::create_symlink(repo.root().parent_path() / "outside.txt", repo.root() / "away.txt");
    repo.commit("away");
    run(session->load(repo.root() / "away.txt"));
    EXPECT_EQ(session->errorMessage(), std::nullopt);
    ASSERT_EQ(session->revisions().size(), 1u);
    EXPECT_EQ(session->revisions()[0].path, "away.txt");
}

TEST_F(FileHistorySessionTest, ComparisonsAskForTheRevisionsOfTheirKind) {
    repo.write("old.txt", "1\n");
    // `commit` returns the new hash, from which the expected requests are built.
    std::string first = repo.commit("first");
    repo.git({"mv", "old.txt", "new.txt"});
    std::string second = repo.commit("second");
    repo.write("new.txt", "3\n");
    std::string third = repo.commit("third");
    const fs::path file = repo.root() / "new.txt";
    auto session = makeSession();
    run(session->load(file));
    const auto& revisions = session->revisions();
    ASSERT_EQ(revisions.size(), 3u);

    // With the newest first, index 1 is the rename: its left side is the parent `second^` under
    // `old.txt`, its right side `second` under `new.txt`.
    session->compareWithPrevious(revisions[1]);
    session->compareWithWorkingCopy(revisions[2]);
    // The same pair in both orders: the older revision must end up on the left either way.
    session->compare({revisions[0], revisions[2]});
    session->compare({revisions[2], revisions[0]});
    // `gitFile` is the loaded path throughout, while the revision paths are the names the file had
    // in those commits. The second request has no right revision, as its right side is the file on
    // disk.
    const std::vector<ComparisonRequest> expected = {
        {.gitFile = file,
         .gitRevisionPath = "old.txt",
         .gitRevision = second + "^",
         .gitRightRevision = second,
         .gitRightRevisionPath = "new.txt"},
        {.gitFile = file, .gitRevisionPath = "old.txt", .gitRevision = first},
        {.gitFile = file,
         .gitRevisionPath = "old.txt",
         .gitRevision = first,
         .gitRightRevision = third,
         .gitRightRevisionPath = "new.txt"},
        {.gitFile = file,
         .gitRevisionPath = "old.txt",
         .gitRevision = first,
         .gitRightRevision = third,
         .gitRightRevisionPath = "new.txt"},
    };
    ASSERT_EQ(opened.comparisons.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        // The expected request takes over the recorded id, which can't be known beforehand; the
        // other fields must match by themselves.
        EXPECT_EQ(opened.comparisons[i], testing::withId(expected[i], opened.comparisons[i]));
    }
    // These two requests agree in everything else, so asking twice for one pair still gives two
    // distinct requests.
    EXPECT_NE(opened.comparisons[2].id, opened.comparisons[3].id);
    EXPECT_EQ(beeps, 0);

    // Selections come back in list order, whatever the order of the hashes.
    EXPECT_EQ(session->revisions({first, third, "no such hash"}),
              (std::vector<GitFileRevision>{revisions[0], revisions[2]}));
    EXPECT_TRUE(session->revisions({}).empty());

    // Without an opener nothing opens, silently.
    session->setWindowOpener(std::nullopt);
    session->compareWithPrevious(revisions[0]);
    session->compareWithWorkingCopy(revisions[0]);
    session->compare({revisions[0], revisions[1]});
    EXPECT_EQ(opened.comparisons.size(), expected.size());
    EXPECT_EQ(beeps, 0);
}

TEST_F(FileHistorySessionTest, RefusedComparisonsBeep) {
    repo.write("f.txt", "1\n");
    repo.commit("first");
    repo.write("f.txt", "2\n");
    repo.commit("second");
    // Both files get a history here and lose their working file below: one is missing, the other
    // has a folder in its place.
    repo.write("gone.txt", "1\n");
    repo.write("dir.txt", "1\n");
    repo.commit("third");
    fs::remove(repo.root() / "gone.txt");
    fs::remove(repo.root() / "dir.txt");
    fs::create_directory(repo.root() / "dir.txt");
    // Not committed, so its history is empty and `working` falls back to `some`. No beep is
    // expected, because the link leads to an existing file.
    fs::create_symlink("f.txt", repo.root() / "link.txt");

    // For sessions without revisions. The hash has the form of a full one but names no commit
    // here.
    GitFileRevision some;
    some.commit.hash = std::string(40, 'a');
    some.path = some.previousPath = "f.txt";

    struct Case {
        std::string name;
        std::optional<std::string> file;  // none: never loaded
        std::function<void(FileHistorySession&)> act;
        // Beeps expected from `act` alone, not from the load.
        int beeps;
    };
    auto previous = [](FileHistorySession& s) {
        if (!s.revisions().empty()) s.compareWithPrevious(s.revisions()[0]);
    };
    auto working = [&some](FileHistorySession& s) {
        s.compareWithWorkingCopy(s.revisions().empty() ? some : s.revisions()[0]);
    };
    auto one = [&some](FileHistorySession& s) { s.compare({s.revisions().empty() ? some : s.revisions()[0]}); };
    auto three = [&some](FileHistorySession& s) { s.compare({some, some, some}); };
    // Passes the whole list, which is a pair for `f.txt` because exactly two commits touched it.
    auto two = [](FileHistorySession& s) { s.compare(s.revisions()); };
    // Without a file, comparing with the previous version is silent while the other two
    // comparisons beep. Once a file is loaded, that same comparison needs no working file, as the
    // last case shows.
    const std::vector<Case> cases = {
        {"no file: with the previous", std::nullopt, [&](FileHistorySession& s) { s.compareWithPrevious(some); }, 0},
        {"no file: with the working copy", std::nullopt, working, 1},
        {"no file: two revisions", std::nullopt,
         [&](FileHistorySession& s) {
             // Two is an accepted count, so the beep comes from the missing file.
             s.compare({some, some});
         },
         1},
        {"a missing working file", "gone.txt", working, 1},
        {"a folder at the path", "dir.txt", working, 1},
        {"a link to a file", "link.txt", working, 0},
        {"one revision", "f.txt", one, 1},
        {"three revisions", "f.txt", three, 1},
        {"two revisions", "f.txt", two, 0},
        {"the previous of a missing file", "gone.txt", previous, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each case, so that "never loaded" holds for the cases without a file.
        auto session = makeSession();
        if (c.file) run(session->load(repo.root() / *c.file));
        beeps = 0;
        c.act(*session);
        EXPECT_EQ(beeps, c.beeps);
        if (c.beeps) {
            EXPECT_TRUE(opened.comparisons.empty());
        }
        // `opened` outlives the case; a comparison left in it would fail the next case that
        // expects a refusal.
        opened.comparisons.clear();
    }
}

TEST_F(FileHistorySessionTest, FailuresEmptyTheListAndKeepTheirText) {
    repo.write("f.txt", "1\n");
    repo.commit("first");
    fs::path never = repo.write("never.txt", "n\n");
    auto session = makeSession();
    // Fills the list first, so that its being empty below is the work of the next load.
    run(session->load(repo.root() / "f.txt"));
    ASSERT_EQ(session->revisions().size(), 1u);

    // Inside a repository but never committed: an empty history, no error.
    run(session->load(never));
    EXPECT_TRUE(session->revisions().empty());
    EXPECT_EQ(session->errorMessage(), std::nullopt);

    testing::TemporaryFolder outside;
    fs::path stray = outside.write("stray.txt", "s\n");
    // Again a filled list, this time to be emptied by a failure.
    run(session->load(repo.root() / "f.txt"));
    run(session->load(stray));
    EXPECT_TRUE(session->revisions().empty());
    EXPECT_EQ(session->errorMessage(), "“stray.txt” isn't in a Git repository.");
    EXPECT_FALSE(session->isLoading());
    // The title follows the requested file even though its load failed.
    EXPECT_EQ(session->title(), "History of stray.txt");
}

TEST_F(FileHistorySessionTest, TheNewestLoadDecidesWhenAnOlderOneEndsLater) {
    repo.write("a.txt", "1\n");
    repo.write("b.txt", "1\n");
    repo.commit("both");
    repo.write("b.txt", "2\n");
    repo.commit("b again");
    auto session = makeSession();
    session->setGitExecutable(testing::writeSlowGit(folder.path(), true));

    // Both loads are under way before either is waited for, and the sleeping one is the older.
    auto older = session->load(repo.root() / "a.txt");  // its first git call sleeps
    auto newer = session->load(repo.root() / "b.txt");
    run(std::move(newer));
    // The older load is still running here, but it no longer counts.
    EXPECT_FALSE(session->isLoading());
    EXPECT_EQ(session->revisions().size(), 2u);
    // Its result must be dropped: `a.txt` has one revision and `b.txt` two, so the size below
    // tells whose list is shown.
    run(std::move(older));
    EXPECT_EQ(session->file(), repo.root() / "b.txt");
    EXPECT_EQ(session->revisions().size(), 2u);

    // The other way round: loading lasts until the newest load has ended.
    fs::create_directories(repo.root() / "slow");
    // Text unlike that of the other files keeps Git from taking `c.txt` for a copy of one of them,
    // which would lengthen its history.
    repo.write("slow/c.txt", "only c has this text\n");
    repo.commit("c");
    session->setGitExecutable(testing::writeSlowGit(folder.path(), false));
    auto quick = session->load(repo.root() / "a.txt");
    auto slow = session->load(repo.root() / "slow/c.txt");
    run(std::move(quick));
    // The quick load has ended, but it was overtaken, so it may neither end the loading state nor
    // deliver its list.
    EXPECT_TRUE(session->isLoading());
    EXPECT_EQ(session->revisions().size(), 2u);  // still the list of b.txt
    run(std::move(slow));
    EXPECT_FALSE(session->isLoading());
    ASSERT_EQ(session->revisions().size(), 1u);
    EXPECT_EQ(session->revisions()[0].path, "slow/c.txt");
}

}  // namespace
}  // namespace brindleaf
