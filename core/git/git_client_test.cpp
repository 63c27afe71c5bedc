/*
 * Drives the Git client against real repositories built in a temporary folder, and checks the
 * records and errors it returns. The fixture prepares a repository by running git directly,
 * without the client, and a test then calls the client on the same folder and compares whole
 * records. Process environment variables are the shared state: the fixture sets them before its
 * first git command, and tests that need more add scoped ones on top. The tests about configured
 * programs first prove with plain git that the planted program runs, then delete its marker file
 * and check that the client leaves it absent.
 */
#include "core/git/git_client.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/test_support.h"
#include "core/text/tool_runner.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Kind = GitChange::Kind;
using Change = GitFileRevision::Change;
using ScopedVariable = testing::EnvironmentVariable;

// Each test gets its own repository and a home folder of its own, so that neither the machine's
// nor the user's git configuration plays a part.
class GitClientTest : public ::testing::Test {
protected:
    // The variables are initialised before the body runs, so even the first "git init" sees them.
    // HOME names a folder that does not exist until the first statement of the body creates it.
    GitClientTest()
        : m_home("HOME", (m_folder / "home").c_str()),
          m_global("GIT_CONFIG_GLOBAL", "/dev/null"),
          m_system("GIT_CONFIG_NOSYSTEM", "1"),
          m_authorDate("GIT_AUTHOR_DATE", "2024-03-05T14:07:09+01:00") {
        fs::create_directories(m_folder / "home");
        // Only the existing temporary folder can be made canonical, so "repo" is appended
        // afterwards. The root has to be free of symbolic links because tests compare it for
        // equality with the top folder that the client finds.
        m_root = fs::canonical(m_folder.path()) / "repo";
        fs::create_directories(m_root);
        git({"init", "-q", "-b", "main"});
        // A commit needs an identity, and with the global and system configuration switched off it
        // can only come from the repository itself.
        git({"config", "user.name", "Ann Author"});
        git({"config", "user.email", "ann@example.com"});
    }

    // Runs git for setting up, outside the client and its environment.
    std::string git(const std::vector<std::string>& arguments, int expectedStatus = 0) {
        // The command inherits whatever scoped variables are alive at this moment, so tests that
        // set disturbing variables do their repository setup first.
        ToolRunner::Output result = ToolRunner::run("/usr/bin/git", arguments, m_root);
        // A wrong status is recorded but does not stop the test, since gtest's fatal assertions
        // cannot be used in a function that returns a value. Pass the expected status for commands
        // meant to fail, such as a conflicting merge, which exits with 1.
        EXPECT_EQ(result.status, expectedStatus) << arguments.front() << ": " << result.error;
        return result.output;
    }

    // The path is built from the temporary folder, not from `m_root`, but names the same
    // directory. The bytes are a view with a length, so contents may include NUL.
    fs::path write(const std::string& relative, std::string_view bytes) {
        return m_folder.write(fs::path("repo") / relative, bytes);
    }

    // Stages everything first, including deletions and untracked files, so a test that wants
    // something left unstaged must create it after this call. A call with nothing to commit fails
    // the status check. The first 40 characters are the full SHA-1 hash without the line break
    // that follows it.
    std::string commit(const std::string& message) {
        git({"add", "-A"});
        git({"commit", "-q", "-m", message});
        return git({"rev-parse", "HEAD"}).substr(0, 40);
    }

    // Comparing a found client with this one checks the executable as well as the root, because
    // equality covers both fields.
    GitClient client() { return GitClient{"/usr/bin/git", m_root}; }

    // This has to stay the first member: the HOME value is computed from it during construction,
    // and being destroyed last it outlives the variables that point into it.
    testing::TemporaryFolder m_folder;
    ScopedVariable m_home, m_global, m_system, m_authorDate;
    fs::path m_root;
};

// Runs the call and hands back the `GitError` it throws, so a test can inspect kind, arguments and
// message. Exceptions of unrelated types pass through and fail the test. If nothing is thrown, the
// failure is recorded and a placeholder error is returned, so the comparisons that follow may fail
// as well.
template <typename Call>
GitError gitErrorOf(Call call) {
    try {
        call();
    } catch (const GitError& error) {
        return error;
    }
    ADD_FAILURE() << "no GitError thrown";
    return GitError::gitNotFound();
}

TEST(GitErrorTest, Descriptions) {
    struct Case {
        GitError error;
        std::string description;
        std::optional<std::string> suggestion;
    };
    // The cases pin down the edges of the wording: a trailing slash is ignored when the folder's
    // name is taken, only the first argument appears in the message, and empty arguments with
    // empty output give "git  failed: unknown error" with two spaces.
    const Case cases[] = {
        {GitError::notARepository("/home/a/some folder/"), "“some folder” isn't in a Git repository.",
         "Open a file inside a Git working copy."},
        {GitError::commandFailed({"log", "-n", "5"}, 128, "fatal: bad revision"), "git log failed: fatal: bad revision",
         std::nullopt},
        {GitError::commandFailed({}, 1, ""), "git  failed: unknown error", std::nullopt},
        {GitError::invalidRevision("-x"), "“-x” isn't a branch, tag or commit in this repository.",
         "Choose a branch or tag from the list, or enter a commit hash."},
        {GitError::gitNotFound(), "Git isn't installed.",
         "Install Git with your package manager (for example “sudo apt install git”)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(c.error.description(), c.description);
        EXPECT_EQ(c.error.recoverySuggestion(), c.suggestion);
    }
    // Equality needs the same kind and the same details: two errors with the same text but
    // different kinds differ, and so do two failures that differ only in the exit status.
    EXPECT_EQ(GitError::invalidRevision("a"), GitError::invalidRevision("a"));
    EXPECT_FALSE(GitError::invalidRevision("a") == GitError::notARepository("a"));
    EXPECT_FALSE(GitError::commandFailed({"log"}, 1, "m") == GitError::commandFailed({"log"}, 2, "m"));
}

TEST(GitRecordsTest, TitlesParentAndEquality) {
    EXPECT_EQ(GitFileRevision::title(Change::added), "Added");
    EXPECT_EQ(GitFileRevision::title(Change::modified), "Modified");
    EXPECT_EQ(GitFileRevision::title(Change::renamed), "Renamed");
    EXPECT_EQ(GitFileRevision::title(Change::deleted), "Deleted");
    // The parent is formed by adding "^" to the hash, with no check that such a parent exists. For
    // a root commit it names nothing, which `contents` has to cope with.
    EXPECT_EQ((GitFileRevision{GitCommit{"abc", "a", "", "", {}}, "p", "p", Change::added}).parentRevision(), "abc^");
    EXPECT_NE(Kind::renamed("a"), Kind::renamed("b"));
    // Equal values must hash equally for use in unordered containers. Nothing is asserted about
    // different values, which may collide.
    EXPECT_EQ(std::hash<GitChange>{}({"p", Kind::renamed("a"), true, false}),
              std::hash<GitChange>{}({"p", Kind::renamed("a"), true, false}));
}

TEST(GitValidateTest, RefusesOptionsAndControlCharacters) {
    // The explicit length 3 keeps the NUL inside the string; without it the constructor would stop
    // there and yield the acceptable revision "a".
    for (std::string revision :
         {std::string("-p"), std::string("--output=/tmp/x"), std::string("a\0b", 3), std::string("main\n")}) {
        SCOPED_TRACE(::testing::PrintToString(revision));
        EXPECT_EQ(gitErrorOf([&] { GitClient::validate(revision); }), GitError::invalidRevision(revision));
    }
    // A dash matters only in first place, so "a-b" passes. The empty revision passes too, because
    // it stands for the index.
    for (std::string revision : {"main", "v1.0", "origin/main", "HEAD~1", "HEAD^", "", "a-b", "0123abc"}) {
        EXPECT_NO_THROW(GitClient::validate(revision)) << revision;
    }
}

TEST(GitFindTest, FixedPathsThenAbsolutePathFolders) {
    testing::TemporaryFolder folder;
    fs::path git = folder.write("bin/git", "#!/bin/sh\n");
    ::chmod(git.c_str(), 0755);
    folder.write("plain/git", "not executable");
    // A directory normally has its execute bits set, so a permission check alone would accept this
    // one. The search must also require a file.
    fs::create_directories(folder / "dir/git");
    fs::path other = folder.write("other/git", "#!/bin/sh\n");
    ::chmod(other.c_str(), 0755);
    const std::string bin = (folder / "bin").string(), plain = (folder / "plain").string(),
                      dir = (folder / "dir").string();

    const fs::path missing[] = {folder / "nowhere/git"};
    // The search walks past a file that is not executable, a directory named git, an empty entry
    // and a relative entry before it accepts the last folder. Shells read an empty PATH entry as
    // the current directory, but only absolute entries count here.
    EXPECT_EQ(GitClient::findGit(missing, plain + ":" + dir + "::relative:" + bin), git);
    EXPECT_EQ(GitClient::findGit(missing, std::nullopt), std::nullopt);
    EXPECT_EQ(GitClient::findGit(missing, plain), std::nullopt);
    const fs::path fixed[] = {folder / "nowhere/git", other};
    // Both places hold a usable git, so this shows that the fixed candidates win over PATH, and
    // that a missing candidate only moves the search on to the next one.
    EXPECT_EQ(GitClient::findGit(fixed, bin), other);
    EXPECT_TRUE(GitClient::findGit().has_value());
}

TEST_F(GitClientTest, FindsTheRootFromAFileAFolderOrAMissingPath) {
    write("src/deep/x.c", "int x;\n");
    for (fs::path item : {m_root / "src/deep/x.c", m_root / "src/deep", m_root / "src/missing.c", m_root,
                          m_root / "src/./deep/../deep/x.c"}) {
        GitClient found = GitClient::repository(item, fs::path("/usr/bin/git"));
        EXPECT_EQ(found, client()) << item;
    }
    // Only the root is compared, since the executable that the search finds depends on the
    // machine.
    EXPECT_EQ(GitClient::repository(m_root / "src", std::nullopt).repositoryRoot, m_root);
}

TEST_F(GitClientTest, OutsideAWorkingCopy) {
    fs::create_directories(m_folder / "plain folder");
    // The last item lies in a folder that does not exist either. In each case the error carries
    // the path as it was asked for, not the folder that was tried. The test relies on the
    // temporary folder not lying inside some other working copy.
    for (fs::path item :
         {m_folder / "plain folder", m_folder / "plain folder/missing.txt", m_folder / "no such/folder/file.txt"}) {
        SCOPED_TRACE(item.string());
        GitError error = gitErrorOf([&] { GitClient::repository(item, fs::path("/usr/bin/git")); });
        EXPECT_EQ(error, GitError::notARepository(item.string()));
    }
    EXPECT_EQ(GitError::notARepository((m_folder / "plain folder").string()).description(),
              "“plain folder” isn't in a Git repository.");
    // A git that cannot start is passed on as the launch error.
    EXPECT_THROW(GitClient::repository(m_root, m_folder / "no-git"), Error);
    // The check above would also accept a type derived from `Error`. Catching `GitError` first
    // makes sure that a failed launch does not arrive as one.
    EXPECT_THROW(
        {
            try {
                GitClient::repository(m_root, m_folder / "no-git");
            } catch (const GitError&) {
                FAIL() << "launch failure wrapped in GitError";
            }
        },
        Error);
}

TEST_F(GitClientTest, RepositoryOwnedBySomeoneElseKeepsGitsMessage) {
    // Git reads this variable itself and then behaves as if another user owned the folder. It
    // works here only because the client's environment lets it through.
    ScopedVariable otherOwner("GIT_TEST_ASSUME_DIFFERENT_OWNER", "1");
    GitError error = gitErrorOf([&] { GitClient::repository(m_root, fs::path("/usr/bin/git")); });
    // A failing "rev-parse" does not always mean that there is no repository. This one exists but
    // is refused, so the error has to keep git's own explanation instead of becoming
    // `notARepository`.
    EXPECT_EQ(error.kind(), GitError::Case::commandFailed);
    EXPECT_EQ(error.arguments(), (std::vector<std::string>{"rev-parse", "--show-toplevel"}));
    EXPECT_NE(error.message().find("dubious ownership"), std::string::npos) << error.message();
    EXPECT_TRUE(error.description().starts_with("git rev-parse failed: fatal: detected dubious ownership"));
}

TEST_F(GitClientTest, RelativePaths) {
    write("src/x.c", "x\n");
    // The name begins with the same letters as "repo". A comparison of plain text prefixes would
    // place its files inside the root, so whole path components have to match.
    fs::create_directories(m_folder / "repository");
    fs::create_directory_symlink(m_root, m_folder / "link");
    GitClient repo = client();
    EXPECT_EQ(repo.relativePath(m_root / "src/x.c"), "src/x.c");
    EXPECT_EQ(repo.relativePath(m_root / "src/../src/x.c"), "src/x.c");
    // The file does not exist, yet it gets a path, so resolving links must not depend on the last
    // component being there.
    EXPECT_EQ(repo.relativePath(m_root / "src/not yet.c"), "src/not yet.c");
    EXPECT_EQ(repo.relativePath(m_folder / "link/src/x.c"), "src/x.c");
    EXPECT_EQ(repo.relativePath(m_folder / "repository/x"), std::nullopt);
    EXPECT_EQ(repo.relativePath(m_root), std::nullopt);
    EXPECT_EQ(repo.relativePath(m_folder / "link"), std::nullopt);
    EXPECT_EQ(repo.relativePath("/etc/passwd"), std::nullopt);
    // A root reached through a link resolves too.
    EXPECT_EQ((GitClient{"/usr/bin/git", m_folder / "link"}).relativePath(m_root / "src/x.c"), "src/x.c");
}

TEST_F(GitClientTest, ASymbolicLinkIsItsOwnPath) {
    write("src/x.c", "x\n");
    m_folder.write("outside.txt", "o\n");
    // The target is relative to the folder that holds the link, so it leads to the file in "src"
    // and stays inside the repository.
    fs::create_symlink("src/x.c", m_root / "inside-link");
    fs::create_symlink(m_folder / "outside.txt", m_root / "outside-link");
    fs::create_directory_symlink(m_root / "src", m_root / "folder-link");
    GitClient repo = client();
    // Git tracks a link as an entry of its own, so the last component must stay unresolved.
    // Resolving it would turn the first link into "src/x.c" and place the second outside the root,
    // giving none.
    EXPECT_EQ(repo.relativePath(m_root / "inside-link"), "inside-link");
    EXPECT_EQ(repo.relativePath(m_root / "outside-link"), "outside-link");
    // Links among the folders above the item still resolve.
    EXPECT_EQ(repo.relativePath(m_root / "folder-link/x.c"), "src/x.c");
}

TEST_F(GitClientTest, StatusOfAWorkingCopy) {
    // The names are chosen for the sort order: by plain characters "file10.txt" comes before
    // "file2.txt", while the expected list places 2 before 10.
    write("file10.txt", "ten\n");
    write("file2.txt", "two\n");
    write("old name.txt", "same content for the rename\n");
    write("gone.txt", "gone\n");
    write("conflict.txt", "base\n");
    commit("first");
    git({"checkout", "-q", "-b", "side"});
    write("conflict.txt", "side\n");
    commit("side");
    git({"checkout", "-q", "main"});
    write("conflict.txt", "main\n");
    commit("main");
    // Both branches changed the same line of the base, so the merge stops with status 1 and leaves
    // the conflict in the index. It runs before the edits below because git refuses to merge while
    // the index holds other staged changes.
    git({"merge", "-q", "side"}, 1);

    write("file2.txt", "two changed\n");  // unstaged
    write("file10.txt", "ten staged\n");  // staged, then changed again
    git({"add", "file10.txt"});
    write("file10.txt", "ten staged and changed\n");
    git({"mv", "old name.txt", "new  name.txt"});    // staged rename, two spaces
    fs::remove(m_root / "gone.txt");                 // deleted, unstaged
    write("new dir/file with spaces.txt", "new\n");  // untracked in an untracked folder

    // The two flags after the kind say whether the change is staged and whether it is unstaged. A
    // file staged and then edited again has both set, while conflicted and untracked files have
    // neither. The untracked file is listed by its own path, not collapsed into "new dir/", and
    // the double space in the renamed file survives.
    EXPECT_EQ(client().status(), (std::vector<GitChange>{
                                     {"conflict.txt", Kind::conflicted(), false, false},
                                     {"file2.txt", Kind::modified(), false, true},
                                     {"file10.txt", Kind::modified(), true, true},
                                     {"gone.txt", Kind::deleted(), false, true},
                                     {"new  name.txt", Kind::renamed("old name.txt"), true, false},
                                     {"new dir/file with spaces.txt", Kind::untracked(), false, false},
                                 }));
}

TEST_F(GitClientTest, ReferencesDropOnlyDefaultBranchPointers) {
    write("a", "a\n");
    commit("first");
    // This branch starts with the letters HEAD, so a filter that dropped names by that prefix
    // would lose it.
    git({"branch", "HEADER-fix"});
    git({"tag", "v1.0"});
    // Writing the reference directly gives a remote branch without any remote. The next command
    // adds the pointer to the default branch, which is the only entry that should be missing from
    // the result.
    git({"update-ref", "refs/remotes/origin/main", "HEAD"});
    git({"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
    EXPECT_EQ(client().references(), (std::vector<std::string>{"HEADER-fix", "main", "origin/main", "v1.0"}));
}

TEST_F(GitClientTest, RecentCommitsNewestFirst) {
    // A repository without commits is reported as a failure with git's text, not as an empty list,
    // so callers have to expect an error here.
    GitError empty = gitErrorOf([&] { client().recentCommits(5); });
    EXPECT_EQ(empty.kind(), GitError::Case::commandFailed);
    EXPECT_TRUE(
        empty.description().starts_with("git log failed: fatal: your current branch 'main' does not have any "
                                        "commits yet"))
        << empty.description();

    write("a", "1\n");
    const std::string first = commit("first: with \x1f odd bytes");
    write("a", "2\n");
    std::string second = commit("second");
    write("a", "3\n");
    std::string third = commit("third");

    std::vector<GitCommit> commits = client().recentCommits(2);
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[0].hash, third);
    EXPECT_EQ(commits[0].subject, "third");
    EXPECT_EQ(commits[0].author, "Ann Author");
    // Git picks the length of the short hash, so only its being a prefix of the full hash can be
    // relied on.
    EXPECT_TRUE(third.starts_with(commits[0].shortHash));
    using namespace std::chrono;
    // The fixture's author date is 14:07:09 at an offset of +01:00, which is 13:07:09 in UTC. All
    // commits share this date, so the order of the result cannot come from it.
    EXPECT_EQ(commits[0].date, time_point_cast<system_clock::duration>(sys_days(2024y / 3 / 5) + 13h + 7min + 9s));
    // A subject holding odd bytes is read as it is.
    commits = client().recentCommits(10);
    ASSERT_EQ(commits.size(), 3u);
    EXPECT_EQ(commits[1].hash, second);
    EXPECT_EQ(commits[2].hash, first);
    EXPECT_EQ(commits[2].subject, "first: with \x1f odd bytes");
}

TEST_F(GitClientTest, ASubjectCannotForgeARecentCommit) {
    // The subject spells out a whole record in the separators git's output once used.
    const std::string forged = "evil\x1e" + std::string(40, '0') + "\x1f" +
                               "0000000\x1f"
                               "Forged\x1fMallory\x1f" +
                               "2024-01-01T00:00:00Z\x1e";
    write("a", "1\n");
    const std::string evil = commit(forged);
    write("a", "2\n");
    const std::string next = commit("next");
    std::vector<GitCommit> commits = client().recentCommits(10);
    // Splitting the output at 0x1e and 0x1f would yield an additional record with the invented
    // hash and author. Two records and an unchanged subject show that the parser does not split at
    // bytes a subject can hold.
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[0].hash, next);
    EXPECT_EQ(commits[1].hash, evil);
    EXPECT_EQ(commits[1].subject, forged);
    EXPECT_EQ(commits[1].author, "Ann Author");
}

TEST_F(GitClientTest, HistoryFollowsRenamesOfNonAsciiNames) {
    // The escapes are the UTF-8 bytes of é. By default git quotes such names in its output, and
    // names with a tab too, so the client has to obtain them in raw form for the comparisons below
    // to hold.
    write("R\xc3\xa9sum\xc3\xa9.txt", "line one\nline two\nline three\n");
    std::string added = commit("add");
    write("R\xc3\xa9sum\xc3\xa9.txt", "line one\nline two\nline three\nline four\n");
    std::string edited = commit("edit");
    git({"mv", "R\xc3\xa9sum\xc3\xa9.txt", "tab\there.txt"});
    std::string renamed = commit("rename");
    write("other.txt", "unrelated\n");
    commit("unrelated");

    std::vector<GitFileRevision> history = client().history("tab\there.txt", 500);
    // Four commits exist, but the last one touched another file, so only three belong to this
    // history.
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].commit.hash, renamed);
    EXPECT_EQ(history[0].change, Change::renamed);
    EXPECT_EQ(history[0].path, "tab\there.txt");
    EXPECT_EQ(history[0].previousPath, "R\xc3\xa9sum\xc3\xa9.txt");
    EXPECT_EQ(history[1].commit.hash, edited);
    EXPECT_EQ(history[1].change, Change::modified);
    // Each revision carries the name the file had in that commit. This edit came before the
    // rename, so reading its contents needs the old name and not the one that was asked for.
    EXPECT_EQ(history[1].path, "R\xc3\xa9sum\xc3\xa9.txt");
    EXPECT_EQ(history[2].commit.hash, added);
    EXPECT_EQ(history[2].change, Change::added);
    EXPECT_EQ(client().history("tab\there.txt", 1).size(), 1u);
}

TEST_F(GitClientTest, HistoryKeepsACommitWhoseSubjectHoldsSeparatorBytes) {
    write("a.txt", "1\n");
    const std::string added = commit("add");
    write("a.txt", "2\n");
    const std::string odd = commit("odd \x1e and \x1f bytes");
    std::vector<GitFileRevision> history = client().history("a.txt", 10);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].commit.hash, odd);
    EXPECT_EQ(history[0].commit.subject, "odd \x1e and \x1f bytes");
    EXPECT_EQ(history[0].commit.author, "Ann Author");
    EXPECT_EQ(history[1].commit.hash, added);
}

TEST_F(GitClientTest, HistoryOfAStagedRenameFollowsTheOldName) {
    write("old.txt", "one\n");
    std::string added = commit("add");
    write("old.txt", "one\ntwo\n");
    std::string edited = commit("edit");
    // Staging a new file beside the rename checks that the old name is taken from the right entry:
    // "new.txt" must lead to "old.txt", and "fresh.txt" to nothing.
    write("fresh.txt", "new\n");
    git({"mv", "old.txt", "new.txt"});
    git({"add", "fresh.txt"});

    std::vector<GitFileRevision> history = client().history("new.txt", 500);
    // No commit contains "new.txt" yet, so a log of that name alone would find nothing. The
    // history is that of the old name, and the staged rename itself adds no revision.
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].commit.hash, edited);
    EXPECT_EQ(history[0].path, "old.txt");
    EXPECT_EQ(history[1].commit.hash, added);
    EXPECT_EQ(history[1].change, Change::added);
    EXPECT_EQ(client().history("new.txt", 1).size(), 1u);
    // A new file staged under its own name has no history.
    EXPECT_TRUE(client().history("fresh.txt", 500).empty());
}

TEST_F(GitClientTest, ConflictStagesSayWhichSideDeletedTheFile) {
    for (const char* name : {"both.txt", "gone theirs.txt", "gone ours.txt", "clean.txt"}) write(name, "base\n");
    commit("base");
    git({"checkout", "-q", "-b", "other"});
    write("both.txt", "theirs\n");
    // This branch deletes a file that main edits, and the next line edits one that main deletes.
    // Git cannot choose between an edit and a deletion, so both become conflicts with one side
    // absent.
    git({"rm", "-q", "gone theirs.txt"});
    write("gone ours.txt", "theirs\n");
    commit("theirs");
    git({"checkout", "-q", "main"});
    write("both.txt", "ours\n");
    write("gone theirs.txt", "ours\n");
    git({"rm", "-q", "gone ours.txt"});
    commit("ours");
    git({"merge", "-q", "other"}, 1);

    struct Case {
        std::string path;
        GitConflictStages stages;
    };
    // The sides are seen from main, where the merge ran. A version absent from the index leaves
    // its flag false, so the file deleted on the other branch has base and ours only, and a file
    // without a conflict has none.
    for (const Case& c : std::vector<Case>{
             {"both.txt", {.base = true, .ours = true, .theirs = true}},
             {"gone theirs.txt", {.base = true, .ours = true}},
             {"gone ours.txt", {.base = true, .theirs = true}},
             {"clean.txt", {}},
         }) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(client().conflictStages(c.path), c.stages);
    }
}

TEST_F(GitClientTest, PathsAreNeverPatternsOrOptions) {
    // Read as a pattern, this name would also match "aXb.txt", and its history would gain the
    // second commit. The expected count of 1 therefore shows that the star is taken literally.
    write("a*b.txt", "star\n");
    write("aXb.txt", "x\n");
    write("-p", "dash\n");
    commit("both");
    write("aXb.txt", "x changed\n");
    commit("only the other file");
    write("-p", "dash changed\n");
    commit("dash file");

    EXPECT_EQ(client().history("a*b.txt", 10).size(), 1u);
    std::vector<GitFileRevision> dash = client().history("-p", 10);
    ASSERT_EQ(dash.size(), 2u);
    EXPECT_EQ(dash[0].path, "-p");
    EXPECT_EQ(client().contents("-p", "HEAD"), "dash changed\n");
}

TEST_F(GitClientTest, ContentsAndExistence) {
    write("a.txt", "first\n");
    // With this file on disk, the argument "HEAD:a.txt" could mean either an object or a path, so
    // the client must tell git which one it is.
    write("HEAD:a.txt", "a file named like a revision\n");
    std::string root = commit("root");
    write("a.txt", "second\n");
    // The s suffix keeps the NUL at the end. Together with the CRLF and a byte that is not valid
    // UTF-8, it shows that contents come back without conversion.
    write("b.txt", "bee\r\n\xff binary\0"s);
    std::string second = commit("second");
    // From here the commit, the index and the disk hold different text, so each read below reveals
    // which of them it used.
    write("a.txt", "staged\n");
    git({"add", "a.txt"});
    write("a.txt", "working\n");

    GitClient repo = client();
    EXPECT_EQ(repo.contents("a.txt", "HEAD"), "second\n");
    EXPECT_EQ(repo.contents("a.txt", root), "first\n");
    EXPECT_EQ(repo.contents("a.txt", "HEAD~1"), "first\n");
    EXPECT_EQ(repo.contents("a.txt", ""), "staged\n");
    EXPECT_EQ(repo.contents("b.txt", second), "bee\r\n\xff binary\0"s);
    EXPECT_TRUE(repo.exists("a.txt", "HEAD"));
    EXPECT_TRUE(repo.exists("a.txt", ""));
    EXPECT_FALSE(repo.exists("b.txt", root));
    // An unusable revision is a plain "no" for `exists`, even when it looks like an option,
    // whereas `contents` throws for the same input.
    EXPECT_FALSE(repo.exists("a.txt", "no-such-branch"));
    EXPECT_FALSE(repo.exists("a.txt", "-p"));

    EXPECT_EQ(gitErrorOf([&] { repo.contents("a.txt", "--output=x"); }), GitError::invalidRevision("--output=x"));
    GitError missing = gitErrorOf([&] { repo.contents("b.txt", root); });
    EXPECT_EQ(missing.kind(), GitError::Case::commandFailed);
    EXPECT_EQ(missing.arguments().front(), "show");

    // Before a file's first commit it is empty rather than an error, whether that commit is the
    // root (no parent) or a later one (the parent lacks the file); other missing files still fail.
    EXPECT_EQ(repo.contents("a.txt", root + "^"), "");
    EXPECT_FALSE(repo.exists("a.txt", root + "^"));
    EXPECT_EQ(repo.contents("a.txt", second + "^"), "first\n");
    // This parent is the root commit, which lacks the file, so the result is empty. Two lines down
    // the same commit is named by its own hash and the read fails: the trailing "^" makes the
    // difference.
    EXPECT_EQ(repo.contents("b.txt", second + "^"), "");
    EXPECT_FALSE(repo.exists("b.txt", second + "^"));
    EXPECT_EQ(gitErrorOf([&] { repo.contents("b.txt", root); }).kind(), GitError::Case::commandFailed);
    // The commit before the "^" must exist; otherwise a mistyped name would pass for a file that
    // had not been added yet.
    EXPECT_EQ(gitErrorOf([&] { repo.contents("a.txt", "nope^"); }).kind(), GitError::Case::commandFailed);
}

TEST_F(GitClientTest, MissingContentsSayWhatIsMissing) {
    write("a.txt", "first\n");
    commit("root");
    write("folder/inside.txt", "on disk only\n");
    write("new.txt", "not staged\n");
    GitClient repo = client();
    struct Case {
        std::string path;
        std::string revision;
    };
    const Case cases[] = {
        {"nope.txt", "HEAD"},  // a path the commit doesn't hold
        {"folder", "HEAD"},    // on disk, not in the commit
        {"nope.txt", ""},      // neither on disk nor in the index
        {"new.txt", ""},       // on disk, not in the index
        {"a.txt", "no-such-branch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revision + ":" + c.path);
        // git explains itself when the object name is not followed by "--" (in English, as the
        // client runs it).
        ScopedVariable english("LC_ALL", "C");
        // The expected text is taken from the installed git at run time, because its wording can
        // change between versions.
        ToolRunner::Output plain = ToolRunner::run("/usr/bin/git", {"show", c.revision + ":" + c.path}, m_root);
        ASSERT_NE(plain.status, 0);
        // Trailing line breaks are cut off. If the output held nothing else, the search would
        // return npos, and adding 1 wraps to 0, giving an empty string.
        std::string expected = plain.error.substr(0, plain.error.find_last_not_of('\n') + 1);
        // Guards the comparison itself: if plain git gave only this vaguer message, matching it
        // would not show that the client says what is missing.
        ASSERT_EQ(expected.find("bad revision"), std::string::npos) << expected;
        GitError error = gitErrorOf([&] { repo.contents(c.path, c.revision); });
        EXPECT_EQ(error.kind(), GitError::Case::commandFailed);
        // The error reports the command with its "--", even though its message is the one git
        // gives without it.
        EXPECT_EQ(error.arguments(), (std::vector<std::string>{"show", c.revision + ":" + c.path, "--"}));
        EXPECT_EQ(error.message(), expected);
        EXPECT_EQ(error.description(), "git show failed: " + expected);
    }
}

TEST_F(GitClientTest, ChangesBetweenRevisions) {
    write("keep.txt", "keep\n");
    write("edit.txt", "one\n");
    write("old.txt", "a long enough text for rename detection\nwith a second line\n");
    write("gone.txt", "gone\n");
    std::string from = commit("from");
    git({"tag", "start"});
    write("edit.txt", "two\n");
    git({"mv", "old.txt", "new.txt"});
    fs::remove(m_root / "gone.txt");
    write("file10.txt", "new\n");
    write("file2.txt", "new\n");
    commit("to");

    // Both flags are false throughout, since a difference between two commits is neither staged
    // nor unstaged. As in the status list, file2 comes before file10.
    EXPECT_EQ(client().changes("start", "main"), (std::vector<GitChange>{
                                                     {"edit.txt", Kind::modified(), false, false},
                                                     {"file2.txt", Kind::added(), false, false},
                                                     {"file10.txt", Kind::added(), false, false},
                                                     {"gone.txt", Kind::deleted(), false, false},
                                                     {"new.txt", Kind::renamed("old.txt"), false, false},
                                                 }));
    EXPECT_TRUE(client().changes(from, "start").empty());

    // A tree's hash names a real object that git can compare, but it is not a commit, so it has to
    // be refused like an unknown name.
    std::string tree = git({"rev-parse", "HEAD^{tree}"}).substr(0, 40);
    struct Case {
        std::string from, to, refused;
    };
    // The option-like values would change what the diff does instead of naming a side. In the
    // fourth case both sides are bad and "nope" is reported, so the first revision is checked
    // before the second.
    const Case cases[] = {
        {"-R", "main", "-R"}, {"main", "--cached", "--cached"}, {"main", "nope", "nope"}, {"nope", "-x", "nope"},
        {tree, "main", tree}, {"main\n", "main", "main\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        EXPECT_EQ(gitErrorOf([&] { client().changes(c.from, c.to); }), GitError::invalidRevision(c.refused));
    }
}

TEST_F(GitClientTest, CheckedCommandFailures) {
    write("a", "a\n");
    commit("first");
    GitError error = gitErrorOf([&] { client().checked({"log", "no-such-revision", "--"}); });
    EXPECT_EQ(error.status(), 128);
    EXPECT_EQ(error.arguments(), (std::vector<std::string>{"log", "no-such-revision", "--"}));
    EXPECT_EQ(error.message(), "fatal: bad revision 'no-such-revision'");  // line break trimmed

    // Nothing on standard error reads "unknown error".
    fs::path fails = m_folder.write("fails.sh", "#!/bin/sh\necho out\nexit 3\n");
    ::chmod(fails.c_str(), 0755);
    // The script prints to standard output only. That text is not used for the message, so the
    // description falls back to "unknown error".
    GitError silent = gitErrorOf([&] { GitClient{fails, m_root}.checked({"status"}); });
    EXPECT_EQ(silent.status(), 3);
    EXPECT_EQ(silent.description(), "git status failed: unknown error");
    fs::path binary = m_folder.write("binary.sh", "#!/bin/sh\nprintf '\\377oops\\n' >&2\nexit 1\n");
    ::chmod(binary.c_str(), 0755);
    // The script's standard error starts with the byte 0xFF, which is not valid UTF-8, and the
    // message is then empty instead of holding broken text.
    EXPECT_EQ(gitErrorOf([&] { GitClient{binary, m_root}.checked({"x"}); }).message(), "");
}

TEST_F(GitClientTest, EnvironmentIsFixedWhateverTheCallerSet) {
    // The repository is prepared before the variables below are set, because the fixture's own git
    // commands would inherit them and look for the repository elsewhere.
    write("a", "a\n");
    commit("first");
    testing::TemporaryFolder elsewhere;
    ScopedVariable locale("LC_ALL", "de_DE.UTF-8");
    ScopedVariable language("LANGUAGE", "de");
    ScopedVariable prompt("GIT_TERMINAL_PROMPT", "1");
    // As set for a program that git starts as its difftool.
    ScopedVariable gitDir("GIT_DIR", (elsewhere / ".git").c_str());
    ScopedVariable workTree("GIT_WORK_TREE", ".");
    ScopedVariable config("GIT_CONFIG_PARAMETERS", "'core.fsmonitor'='true'");

    // Started without arguments, env prints the environment it was given, which shows exactly what
    // a git process would receive.
    std::string seen = GitClient::run("/usr/bin/env", {}, std::nullopt).output;
    for (const char* expected : {"\nLC_ALL=C\n", "\nGIT_TERMINAL_PROMPT=0\n", "\nGIT_OPTIONAL_LOCKS=0\n",
                                 "\nGIT_LITERAL_PATHSPECS=1\n", "\nLANGUAGE=de\n"}) {
        // The added line break lets the first entry match too. With a break on both sides, a whole
        // entry has to match, so "LC_ALL=C.UTF-8" would not count as "LC_ALL=C". LANGUAGE may
        // stay, since message lookup ignores it in the C locale.
        EXPECT_NE(("\n" + seen).find(expected), std::string::npos) << expected;
    }
    EXPECT_EQ(seen.find("GIT_DIR="), std::string::npos);
    EXPECT_EQ(seen.find("GIT_WORK_TREE="), std::string::npos);
    EXPECT_EQ(seen.find("GIT_CONFIG_PARAMETERS="), std::string::npos);

    EXPECT_EQ(GitClient::repository(m_root / "a", fs::path("/usr/bin/git")), client());
    GitError error = gitErrorOf([&] { client().checked({"log", "nope", "--"}); });
    EXPECT_EQ(error.message(), "fatal: bad revision 'nope'");
}

// A repository from an archive may name programs in its configuration; reading it must not run them.
TEST_F(GitClientTest, ReadingNeverRunsProgramsFromTheRepositoryConfiguration) {
    // The planted script creates this file as its first action, so its existence tells whether the
    // script ran, whatever git made of the result.
    fs::path marker = m_folder / "ran";
    // One script serves as signing program, file monitor and clean filter. For signing it reads
    // all its input, reports SIG_CREATED and prints a signature block, which is enough for git to
    // accept the commit. Asked to verify, it exits with 1, but only after it has left the marker.
    fs::path program = m_folder.write("program.sh", "#!/bin/sh\ntouch '" + marker.string() +
                                                        "'\n"
                                                        "for a in \"$@\"; do [ \"$a\" = --verify ] && exit 1; done\n"
                                                        "cat >/dev/null\n"
                                                        "printf '\\n[GNUPG:] SIG_CREATED D 1 8 00 0 X\\n' >&2\n"
                                                        "printf -- '-----BEGIN PGP SIGNATURE-----\\n\\nx\\n"
                                                        "-----END PGP SIGNATURE-----\\n'\n");
    ::chmod(program.c_str(), 0755);
    write("a.txt", "a\n");
    git({"add", "a.txt"});
    // The signed commit gives "log" something to verify. The program is named for this one command
    // only, and the lasting configuration follows afterwards.
    git({"-c", "gpg.program=" + program.string(), "commit", "-q", "-S", "-m", "signed"});
    git({"config", "core.fsmonitor", program.string()});
    git({"config", "gpg.program", program.string()});
    git({"config", "log.showSignature", "true"});
    git({"config", "filter.planted.clean", program.string()});
    write(".gitattributes", "*.txt filter=planted\n");
    write("a.txt", "b\n");  // same size, so only the contents can tell

    // Plain git runs both programs, so the plants work.
    fs::remove(marker);
    git({"status", "--porcelain=v2"});
    EXPECT_TRUE(fs::exists(marker));
    fs::remove(marker);
    write("a.txt", "b\n");  // fresh times, so status has to clean the file again
    // With the monitor switched off for this command, the marker can only come from the clean
    // filter, so both plants are shown to work separately.
    git({"-c", "core.fsmonitor=false", "status", "--porcelain=v2"});
    EXPECT_TRUE(fs::exists(marker)) << "the clean filter alone runs the program";
    fs::remove(marker);
    git({"log", "-n", "1"});
    EXPECT_TRUE(fs::exists(marker));
    fs::remove(marker);

    write("a.txt", "b\n");  // same size, so only the contents can tell
    GitClient repo = client();
    // The edit is still found, so keeping the filter from running does not stop git from comparing
    // the contents: "b" differs from the committed "a".
    EXPECT_EQ(repo.status(), (std::vector<GitChange>{{".gitattributes", Kind::untracked(), false, false},
                                                     {"a.txt", Kind::modified(), false, true}}));
    EXPECT_EQ(repo.recentCommits(5).size(), 1u);
    EXPECT_EQ(repo.history("a.txt", 5).size(), 1u);
    // The marker was last removed before the client's first call, so this single check covers the
    // status, the log and the file history.
    EXPECT_FALSE(fs::exists(marker));
}

// The repository's configuration reaches further than its config file: the files it includes and
// the work tree's own configuration name filters too.
TEST_F(GitClientTest, FiltersFromIncludedAndWorkTreeConfigurationDoNotRun) {
    fs::path marker = m_folder / "ran";
    fs::path program = m_folder.write("clean.sh", "#!/bin/sh\ntouch '" + marker.string() + "'\ncat\n");
    ::chmod(program.c_str(), 0755);
    write(".gitattributes", "*.txt filter=planted\n");
    write("a.txt", "a\n");
    commit("first");

    // The included file lies inside ".git", so it does not turn up as untracked in the expected
    // status.
    fs::path included = write(".git/extra.cfg", "[filter \"planted\"]\n\tclean = " + program.string() + "\n");
    const std::vector<std::vector<std::string>> plants = {
        {"config", "include.path", included.string()},
        {"config", "--worktree", "filter.planted.clean", program.string()},
    };
    // Without this extension, "--worktree" would write to the repository's ordinary config file,
    // and the second plant would not test a separate source.
    git({"config", "extensions.worktreeConfig", "true"});
    for (const std::vector<std::string>& plant : plants) {
        SCOPED_TRACE(plant[1]);
        git(plant);
        write("a.txt", "b\n");  // same size, so only the contents can tell
        fs::remove(marker);
        git({"status", "--porcelain=v2"});
        EXPECT_TRUE(fs::exists(marker)) << "the plant works";

        write("a.txt", "c\n");
        fs::remove(marker);
        EXPECT_EQ(client().status(), (std::vector<GitChange>{{"a.txt", Kind::modified(), false, true}}));
        EXPECT_FALSE(fs::exists(marker));
        std::vector<std::string> removal = {"config"};
        if (plant[1] == "--worktree") removal.push_back("--worktree");
        // Unsets the plant so that the next round tests its own source alone. The key's position
        // equals the size of `removal` before the insertion: 1 gives "include.path", and 2, after
        // "--worktree" was added, gives "filter.planted.clean".
        removal.insert(removal.end(), {"--unset", plant[removal.size()]});
        git(removal);
    }
}

// "status" looks into checked-out submodules, which bring configuration of their own.
TEST_F(GitClientTest, FiltersOfSubmodulesDoNotRun) {
    fs::path marker = m_folder / "ran";
    fs::path program = m_folder.write("clean.sh", "#!/bin/sh\ntouch '" + marker.string() + "'\ncat\n");
    ::chmod(program.c_str(), 0755);
    fs::path library = fs::canonical(m_folder.path()) / "library";
    fs::create_directories(library);
    // The fixture's helper always runs in the main repository, so the library needs a runner of
    // its own.
    auto inLibrary = [&](const std::vector<std::string>& arguments) {
        ToolRunner::Output result = ToolRunner::run("/usr/bin/git", arguments, library);
        EXPECT_EQ(result.status, 0) << arguments.front() << ": " << result.error;
    };
    m_folder.write("library/.gitattributes", "*.txt filter=planted\n");
    m_folder.write("library/a.txt", "a\n");
    inLibrary({"init", "-q", "-b", "main"});
    inLibrary({"add", "-A"});
    // The identity is passed on the command line, because the fixture configured it only in the
    // main repository.
    inLibrary({"-c", "user.name=A", "-c", "user.email=a@example.com", "commit", "-q", "-m", "library"});
    // By default git refuses to clone a submodule from a local path, so the file protocol is
    // allowed for this command.
    git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", library.string(), "lib"});
    commit("with the library");
    // The attributes file arrives with the clone, but filter definitions are configuration and are
    // not cloned. The filter is therefore set inside the submodule, where the main repository's
    // own settings do not mention it.
    ToolRunner::Output planted =
        ToolRunner::run("/usr/bin/git", {"config", "filter.planted.clean", program.string()}, m_root / "lib");
    // Stops the test here, because without the plant the final check for the marker would pass
    // without proving anything.
    ASSERT_EQ(planted.status, 0) << planted.error;

    write("lib/a.txt", "b\n");  // same size, so only the contents can tell
    fs::remove(marker);
    git({"-c", "core.fsmonitor=false", "status", "--porcelain=v2"});
    EXPECT_TRUE(fs::exists(marker)) << "the plant works";

    write("lib/a.txt", "c\n");
    fs::remove(marker);
    // The submodule appears as one modified entry under its folder name. Reporting it requires git
    // to look at the file inside, which is the moment when the filter would otherwise run.
    EXPECT_EQ(client().status(), (std::vector<GitChange>{{"lib", Kind::modified(), false, true}}));
    EXPECT_FALSE(fs::exists(marker));
}

}  // namespace
}  // namespace brindleaf
