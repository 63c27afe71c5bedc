// Small patches applied by us and by `git apply` or GNU patch to copies of one tree: both trees must
// end the same, bytes, modes, links and folders included. A second apply must change nothing, and
// undoing must give back the old tree exactly.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>

#include "core/base/test_support.h"
#include "core/patches/patch_planner.h"

namespace brindleaf {
namespace {

using testing::output;
using testing::sh;

namespace fs = std::filesystem;

// One item of a tree: a file with its bytes and mode, a symbolic link with its target, or a folder.
struct Item {
    enum class Kind { file, link, folder } kind = Kind::file;
    std::string bytes;  // a file's bytes, a link's target
    mode_t mode = 0644;
    bool operator==(const Item&) const = default;
};
using Tree = std::map<std::string, Item>;

void PrintTo(const Item& item, std::ostream* out) {
    *out << (item.kind == Item::Kind::folder ? "folder" : item.kind == Item::Kind::link ? "link" : "file");
}

Item file(std::string bytes, mode_t mode = 0644) {
    return {Item::Kind::file, std::move(bytes), mode};
}
Item link(std::string target) {
    return {Item::Kind::link, std::move(target), 0};
}
Item folder() {
    return {Item::Kind::folder, {}, 0};
}

std::string describe(const Tree& tree) {
    std::ostringstream out;
    for (const auto& [path, item] : tree) {
        out << "  " << ::testing::PrintToString(path) << ": ";
        if (item.kind == Item::Kind::folder)
            out << "folder";
        else if (item.kind == Item::Kind::link)
            out << "link to " << ::testing::PrintToString(item.bytes);
        else
            out << std::oct << item.mode << std::dec << " " << ::testing::PrintToString(item.bytes);
        out << "\n";
    }
    return out.str();
}

// Folders are listed only when empty; the others are implied by what they hold.
Tree readTree(const fs::path& root) {
    Tree tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = it->path().lexically_relative(root).string();
        struct ::stat status;
        ::lstat(it->path().c_str(), &status);
        if (S_ISLNK(status.st_mode)) {
            tree[relative] = link(fs::read_symlink(it->path()).string());
        } else if (S_ISDIR(status.st_mode)) {
            if (fs::is_empty(it->path())) tree[relative] = folder();
        } else {
            tree[relative] = file(testing::readFile(it->path()), status.st_mode & 07777);
        }
    }
    return tree;
}

void writeTree(const fs::path& root, const Tree& tree) {
    fs::create_directories(root);
    for (const auto& [path, item] : tree) {
        const fs::path where = root / path;
        fs::create_directories(where.parent_path());
        if (item.kind == Item::Kind::folder) {
            fs::create_directories(where);
        } else if (item.kind == Item::Kind::link) {
            fs::create_symlink(item.bytes, where);
        } else {
            std::ofstream(where, std::ios::binary) << item.bytes;
            ::chmod(where.c_str(), item.mode);
        }
    }
}

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

const std::string kGit = "GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 git -c user.name=t -c user.email=t@t ";

// `git diff` from each tree to the next, concatenated (one patch per step, as `cat *.patch` gives).
std::string gitDiffs(const fs::path& scratch, const std::vector<Tree>& trees) {
    const fs::path repo = scratch / "repo";
    fs::remove_all(repo);
    fs::create_directories(repo);
    const std::string git = "cd " + quoted(repo) + " && " + kGit;
    sh(git + "init -q .");
    std::string patches;
    for (std::size_t i = 0; i < trees.size(); ++i) {
        for (const auto& entry : fs::directory_iterator(repo))
            if (entry.path().filename() != ".git") fs::remove_all(entry.path());
        writeTree(repo, trees[i]);
        sh(git + "add -A");
        if (i > 0) patches += output(git + "diff --cached -M");
        sh(git + "commit -qm step --allow-empty");
    }
    return patches;
}

// `diff -ruN old new`, the way a tree without Git is compared.
std::string gnuDiff(const fs::path& scratch, const Tree& from, const Tree& to, const std::string& zone) {
    fs::remove_all(scratch / "old");
    fs::remove_all(scratch / "new");
    writeTree(scratch / "old", from);
    writeTree(scratch / "new", to);
    return output("cd " + quoted(scratch) + " && TZ=" + zone + " diff -ruN old new");
}

enum class Oracle { gitApply, gnuPatch };

// Applies with the oracle inside `root`; false when it refuses.
bool oracleApply(Oracle oracle, const fs::path& patchFile, const fs::path& root) {
    if (oracle == Oracle::gitApply) return sh("cd " + quoted(root) + " && " + kGit + "apply " + quoted(patchFile));
    return sh("cd " + quoted(root) + " && patch -p1 -s -f -i " + quoted(patchFile));
}

PatchExecutor::Trash removingTrash() {
    return [](const fs::path& path) { fs::remove(path); };
}

// Plans and applies as the patch window does: every file that applies.
PatchExecutor::Report coreApply(const Patch& patch, const fs::path& base, int strip, bool reverse) {
    return PatchExecutor::apply(PatchPlanner::plan(patch, base, strip, reverse), removingTrash());
}

std::vector<std::string> applicableFiles(const Patch& patch, const fs::path& base, int strip, bool reverse) {
    std::vector<std::string> files;
    for (const PatchFilePlan& plan : PatchPlanner::plan(patch, base, strip, reverse))
        if (plan.status.canApply()) files.push_back(plan.file.displayPath() + ": " + plan.status.title());
    return files;
}

std::string numbered(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

struct OracleCase {
    std::string name;
    std::vector<Tree> trees;  // the old tree, then each tree a patch step leads to
    enum class Maker { git, gnuDiff } maker = Maker::git;
    Oracle oracle = Oracle::gitApply;
    // Where the patch file is kept, relative to the tree; the tree is a Git work tree then.
    std::string patchFolder = "";
    // The time zone GNU diff dates its headers in (a missing side is dated at the epoch there).
    std::string zone = "UTC";
};

void PrintTo(const OracleCase& row, std::ostream* out) {
    *out << row.name;
}

class PatchOracle : public ::testing::TestWithParam<OracleCase> {};

TEST_P(PatchOracle, AppliesAsTheOracleDoes) {
    const OracleCase& row = GetParam();
    if (!sh("command -v git") || !sh("command -v patch") || !sh("command -v diff"))
        GTEST_SKIP() << "git, GNU patch or diff is missing";
    testing::TemporaryFolder scratch;
    const std::string text = row.maker == OracleCase::Maker::git
                                 ? gitDiffs(scratch.path(), row.trees)
                                 : gnuDiff(scratch.path(), row.trees[0], row.trees[1], row.zone);
    ASSERT_FALSE(text.empty());
    const fs::path patchFile = scratch / "change.patch";
    std::ofstream(patchFile, std::ios::binary) << text;
    const Patch patch = Patch::parse(std::string_view(text));
    ASSERT_FALSE(patch.files.empty()) << text;

    const fs::path ours = scratch / "ours", theirs = scratch / "theirs";
    writeTree(ours, row.trees[0]);
    writeTree(theirs, row.trees[0]);
    ASSERT_TRUE(oracleApply(row.oracle, patchFile, theirs)) << text;
    const Tree expected = readTree(theirs);
    ASSERT_EQ(expected, row.trees.back()) << "the oracle itself:\n" << describe(expected) << text;

    // The folder guessed is the tree's top, or none when nothing there tells.
    const fs::path patchFolder = row.patchFolder.empty() ? ours : ours / row.patchFolder;
    const std::optional<fs::path> top = row.patchFolder.empty() ? std::nullopt : std::optional<fs::path>(ours);
    const std::optional<fs::path> guess = PatchPlanner::likelyBase(patch, patchFolder, top);
    if (guess || !patch.files[0].isNewFile()) {
        EXPECT_EQ(guess, ours) << text;
    }
    // The level found before applying stays, as in the window.
    const int strip = PatchPlanner::detectStripLevel(patch, ours);
    PatchExecutor::Report report = coreApply(patch, ours, strip, /*reverse=*/false);
    EXPECT_TRUE(report.failed.empty()) << (report.failed.empty() ? "" : report.failed[0].message);
    EXPECT_EQ(readTree(ours), expected) << "ours:\n"
                                        << describe(readTree(ours)) << "expected:\n"
                                        << describe(expected) << text;

    // Applied again, nothing applies and nothing changes.
    EXPECT_EQ(applicableFiles(patch, ours, strip, /*reverse=*/false), std::vector<std::string>()) << text;
    coreApply(patch, ours, strip, /*reverse=*/false);
    EXPECT_EQ(readTree(ours), expected) << "after a second apply:\n" << describe(readTree(ours)) << text;

    // Undone, the old tree is back.
    report = coreApply(patch, ours, strip, /*reverse=*/true);
    EXPECT_TRUE(report.failed.empty()) << (report.failed.empty() ? "" : report.failed[0].message);
    EXPECT_EQ(readTree(ours), row.trees[0]) << "after undo:\n" << describe(readTree(ours)) << text;
}

const Tree kBase = {{"src/main.c", file(numbered(1, 12))}, {"README", file("read me\n")}};

Tree with(Tree tree, const std::string& path, std::optional<Item> item) {
    if (item)
        tree[path] = *item;
    else
        tree.erase(path);
    return tree;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatchOracle,
    ::testing::Values(
        // Lines added at the end have no trailing context: they belong at the end, once.
        OracleCase{"LinesAddedAtTheEnd",
                   {kBase, with(kBase, "src/main.c", file(numbered(1, 12) + "added 1\nadded 2\n"))}},
        OracleCase{"LinesAddedAtTheStart",
                   {kBase, with(kBase, "src/main.c", file("added 1\nadded 2\n" + numbered(1, 12)))}},
        OracleCase{"LinesAddedAtTheEndByDiff",
                   {kBase, with(kBase, "src/main.c", file(numbered(1, 12) + "added\n"))},
                   OracleCase::Maker::gnuDiff,
                   Oracle::gnuPatch},
        // Kept in a folder of the project, a patch that only creates or deletes files still
        // applies at the project's top.
        OracleCase{"CreationKeptInPatchesFolder",
                   {with(kBase, "patches/.keep", file("")),
                    with(with(kBase, "patches/.keep", file("")), "src/new.c", file("new\n"))},
                   OracleCase::Maker::git,
                   Oracle::gitApply,
                   "patches"},
        OracleCase{"DeletionKeptInPatchesFolder",
                   {with(kBase, "patches/.keep", file("")), with(with(kBase, "patches/.keep", file("")), "README", {})},
                   OracleCase::Maker::git,
                   Oracle::gitApply,
                   "patches"},
        OracleCase{"LinkCreated", {kBase, with(kBase, "src/current", link("main.c"))}},
        OracleCase{"LinkDeleted", {with(kBase, "src/current", link("main.c")), kBase}},
        OracleCase{"LinkRetargeted",
                   {with(kBase, "src/current", link("main.c")), with(kBase, "src/current", link("../README"))}},
        OracleCase{"ModeOnly", {kBase, with(kBase, "README", file("read me\n", 0755))}},
        OracleCase{"ModeAndText", {kBase, with(kBase, "README", file("read me twice\n", 0755))}},
        // Two patches for one file, one after the other.
        OracleCase{"TwoSectionsForOneFile",
                   {kBase, with(kBase, "src/main.c", file("line one\n" + numbered(2, 12))),
                    with(kBase, "src/main.c", file("line one\n" + numbered(2, 11) + "line twelve\n"))}},
        OracleCase{"CreatedThenChanged",
                   {kBase, with(kBase, "src/new.c", file("new\n")), with(kBase, "src/new.c", file("newer\n"))}},
        OracleCase{"CrlfToLf",
                   {with(kBase, "win.txt", file("a\r\nb\r\nc\r\n")), with(kBase, "win.txt", file("a\nb\nc\n"))}},
        OracleCase{"LfToCrlf", {kBase, with(kBase, "README", file("read me\r\n"))}},
        OracleCase{"OneLineToCrlf",
                   {with(kBase, "win.txt", file("a\r\nb\r\nc\r\n")), with(kBase, "win.txt", file("a\r\nb\nc\r\n"))}},
        // A UTF-8 byte-order mark is part of the first line in the patch.
        OracleCase{"ByteOrderMarkFile", {kBase, with(kBase, "bom.json", file("\xef\xbb\xbf{\"a\": 1}"))}},
        OracleCase{"ByteOrderMarkLineChanged",
                   {with(kBase, "bom.txt",
                         file("\xef\xbb\xbf"
                              "a\nb\n")),
                    with(kBase, "bom.txt",
                         file("\xef\xbb\xbf"
                              "A\nb\n"))}},
        OracleCase{"DiffNCreatesAndDeletes",
                   {kBase, with(with(kBase, "README", {}), "docs/new.txt", file("new\nfile\n"))},
                   OracleCase::Maker::gnuDiff,
                   Oracle::gnuPatch},
        OracleCase{"DiffNEastOfUtc",
                   {kBase, with(with(kBase, "README", {}), "docs/new.txt", file("new\n"))},
                   OracleCase::Maker::gnuDiff,
                   Oracle::gnuPatch,
                   "",
                   "Asia/Kolkata"},
        OracleCase{"DiffNWestOfUtc",
                   {kBase, with(with(kBase, "README", {}), "docs/new.txt", file("new\n"))},
                   OracleCase::Maker::gnuDiff,
                   Oracle::gnuPatch,
                   "",
                   "America/New_York"},
        OracleCase{"NameWithTab", {kBase, with(kBase, "tab\tname.txt", file("tab\n"))}},
        OracleCase{"NameWithLineFeed", {kBase, with(kBase, "nl\nname.txt", file("line feed\n"))}},
        OracleCase{"QuotedUtf8Name",
                   {kBase, with(kBase,
                                "sp\xc3\xa9"
                                "cial name.txt",
                                file("accent\n"))}},
        OracleCase{"QuotedLatin1Name", {kBase, with(kBase, "caf\xe9.txt", file("latin\n"))}},
        // Folders the patch empties go, and so do the ones it made once it is undone.
        OracleCase{"FolderEmptied",
                   {with(kBase, "tools/cpplint/cpplint.py", file("lint\n")), kBase},
                   OracleCase::Maker::git,
                   Oracle::gitApply},
        OracleCase{"FolderEmptiedByDiff",
                   {with(kBase, "tools/cpplint/cpplint.py", file("lint\n")), kBase},
                   OracleCase::Maker::gnuDiff,
                   Oracle::gnuPatch},
        OracleCase{"FoldersCreated", {kBase, with(kBase, "cmake/scripts/run.cmake", file("run\n"))}},
        OracleCase{"RenameIntoNewFolder",
                   {with(kBase, "old/name.txt", file(numbered(1, 20))),
                    with(kBase, "new/place/name.txt", file(numbered(1, 19) + "changed\n"))}}),
    [](const ::testing::TestParamInfo<OracleCase>& info) { return info.param.name; });

// With no file of the patch found anywhere, no folder is guessed.
TEST(PatchOracleGuess, NoEvidenceGivesNoFolder) {
    testing::TemporaryFolder scratch;
    writeTree(scratch.path(), kBase);
    const Patch creation = Patch::parse(std::string_view("--- /dev/null\n+++ b/x/new.c\n@@ -0,0 +1 @@\n+new\n"));
    EXPECT_EQ(PatchPlanner::likelyBase(creation, scratch / "src", scratch.path()), std::nullopt);
    EXPECT_EQ(PatchPlanner::likelyBase(creation, scratch / "src", std::nullopt), std::nullopt);
    // On equal evidence the work tree's top wins.
    const Patch edit = Patch::parse(std::string_view("--- a/main.c\n+++ b/main.c\n@@ -1 +1 @@\n-line 1\n+one\n"));
    writeTree(scratch.path(), {{"main.c", file("line 1\n")}});
    EXPECT_EQ(PatchPlanner::likelyBase(edit, scratch / "src", scratch.path()), scratch.path());
    EXPECT_EQ(PatchPlanner::likelyBase(edit, scratch / "src", std::nullopt), scratch / "src");
}

}  // namespace
}  // namespace brindleaf
