/*
 * Reads file versions through RevisionReader from real Git repositories and checks the bytes, the
 * missing flag and the errors. Each test starts with an empty repository in its own temporary
 * folder, builds history by writing files and running git, then reads. The order of writes,
 * stagings and commits matters, because it decides which text each version holds.
 */
#include "app/comparison/revision_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/test_support.h"
#include "core/git/git_client.h"
#include "core/git/git_error.h"
#include "core/text/tool_runner.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;

// A repository of its own per test, set up with git itself and no user configuration.
class RevisionReaderTest : public ::testing::Test {
protected:
    // The path is made canonical before "repo" is added, since fs::canonical fails on a path that
    // does not exist yet.
    RevisionReaderTest() : m_root(fs::canonical(m_folder.path()) / "repo") {
        fs::create_directories(m_root);
        // The branch name is fixed, so the cases that read "main" do not depend on Git's
        // configured default.
        git({"init", "-q", "-b", "main"});
    }

    // Runs git in the repository root; the first argument is the subcommand and must be present.
    // The `-c` settings go in front because Git accepts them only before the subcommand. A failing
    // command is recorded as a test failure, but the test goes on.
    std::string git(std::vector<std::string> arguments) {
        std::vector<std::string> full = {"-c", "user.name=A",         "-c", "user.email=a@example.com",
                                         "-c", "commit.gpgsign=false"};
        full.insert(full.end(), arguments.begin(), arguments.end());
        ToolRunner::Output result = ToolRunner::run("/usr/bin/git", full, m_root, GitClient::environment());
        EXPECT_EQ(result.status, 0) << arguments.front() << ": " << result.error;
        return result.output;
    }
    fs::path write(const std::string& name, std::string_view bytes) {
        return m_folder.write(fs::path("repo") / name, bytes);
    }
    // Something must have changed since the last commit, as git exits with an error when there is
    // nothing to commit.
    void commit() {
        git({"add", "-A"});
        git({"commit", "-q", "-m", "change"});
    }

    // Declared before `m_root`, which is computed from it: members are initialised in declaration
    // order.
    testing::TemporaryFolder m_folder;
    fs::path m_root;
};

// Hands the thrown error back for inspection. When nothing is thrown, the failure is recorded and
// the returned error is a mere filler; exceptions of other types pass through.
GitError gitErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const GitError& error) {
        return error;
    }
    ADD_FAILURE() << "no GitError thrown";
    return GitError::gitNotFound();
}

TEST_F(RevisionReaderTest, ReadsCommittedStagedAndMissingVersions) {
    fs::path file = write("a.txt", "one\n");
    commit();
    // A second commit that leaves a.txt alone makes HEAD~1 the first commit, so "HEAD~1^" is the
    // parent that does not exist.
    write("other.txt", "x\n");
    commit();
    write("a.txt", "two\n");
    git({"add", "a.txt"});
    // Now a.txt reads "one" when committed, "two" when staged and "three" on disk. No case expects
    // "three", so a reader that took the working copy would fail.
    write("a.txt", "three\n");
    fs::path added = write("new.txt", "new\n");
    git({"add", "new.txt"});

    struct Case {
        const char* name;
        fs::path file;
        // When set, this replaces the path derived from `file`: new.txt read as "a.txt" at HEAD
        // gives "one\n", though HEAD has no new.txt.
        std::optional<std::string> path;
        std::string revision;
        RevisionContent expected;
    };
    const std::vector<Case> cases = {
        {"head", file, std::nullopt, "HEAD", {"one\n", false}},
        {"staged", file, std::nullopt, "", {"two\n", false}},
        {"an older commit", file, std::nullopt, "HEAD~1", {"one\n", false}},
        {"a branch", file, std::nullopt, "main", {"one\n", false}},
        {"only staged, not committed", added, std::nullopt, "HEAD", {"", true}},
        {"the parent of the first commit", file, std::nullopt, "HEAD~1^", {"", true}},
        {"another path at the revision", added, std::string("a.txt"), "HEAD", {"one\n", false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RevisionReader::read(c.file, c.path, c.revision), c.expected);
    }
}

TEST_F(RevisionReaderTest, AMisspeltRevisionIsInvalidNotAMissingFile) {
    fs::path file = write("a.txt", "one\n");
    commit();
    // With a single commit, "HEAD~5" reaches past the history, and it lacks the final "^" that
    // would excuse a missing parent.
    for (std::string revision : {"HAED", "no-such-branch", "-p", "HEAD~5", "HEAD\nmain"}) {
        SCOPED_TRACE(revision);
        GitError error = gitErrorOf([&] { RevisionReader::read(file, std::nullopt, revision); });
        EXPECT_EQ(error, GitError::invalidRevision(revision));
    }
    GitError error = gitErrorOf([&] { RevisionReader::read(file, std::nullopt, "HAED"); });
    EXPECT_STREQ(error.what(), "“HAED” isn't a branch, tag or commit in this repository.");
}

TEST_F(RevisionReaderTest, HeadWithoutCommitsHoldsNoFile) {
    fs::path file = write("a.txt", "staged\n");
    git({"add", "a.txt"});
    // The file is in the index but in no commit, so HEAD reports it missing while the empty
    // revision finds it.
    EXPECT_EQ(RevisionReader::read(file, std::nullopt, "HEAD"), (RevisionContent{"", true}));
    EXPECT_EQ(RevisionReader::read(file, std::nullopt, ""), (RevisionContent{"staged\n", false}));
    // Other names of a missing commit are still refused.
    GitError error = gitErrorOf([&] { RevisionReader::read(file, std::nullopt, "main"); });
    // "main" is the very branch HEAD points to, yet the exception for an unborn branch applies to
    // the literal name HEAD.
    EXPECT_EQ(error, GitError::invalidRevision("main"));
}

TEST_F(RevisionReaderTest, ATrackedSymbolicLinkReadsAsTheLinkItself) {
    write("a.txt", "target text\n");
    m_folder.write("outside.txt", "outside\n");
    // Git stores a link's target as its content, so "a.txt" is expected; following the link would
    // give "target text\n".
    fs::create_symlink("a.txt", m_root / "inside");
    fs::create_symlink(m_folder.path() / "outside.txt", m_root / "outside");
    commit();
    EXPECT_EQ(RevisionReader::read(m_root / "inside", std::nullopt, "HEAD"), (RevisionContent{"a.txt", false}));
    RevisionContent outside = RevisionReader::read(m_root / "outside", std::nullopt, "HEAD");
    EXPECT_EQ(outside.bytes, (m_folder.path() / "outside.txt").string());
}

TEST_F(RevisionReaderTest, AFileOutsideAnyRepositoryIsReported) {
    // Written beside "repo", not below it. The test relies on the temporary folder not lying
    // inside another repository.
    fs::path outside = m_folder.write("elsewhere/b.txt", "b\n");
    GitError error = gitErrorOf([&] { RevisionReader::read(outside, std::nullopt, "HEAD"); });
    EXPECT_EQ(error.kind(), GitError::Case::notARepository);
}

}  // namespace
}  // namespace brindleaf
