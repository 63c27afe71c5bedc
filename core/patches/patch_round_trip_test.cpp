// Patches written by git and GNU diff, parsed, planned and applied by us onto a copy of the old
// tree, must rebuild the new tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>

#include "core/base/test_support.h"
#include "core/base/unicode.h"
#include "core/patches/patch_planner.h"

namespace brindleaf {
namespace {

using testing::output;
using testing::sh;

namespace fs = std::filesystem;
using Kind = PatchFilePlan::Status::Kind;

// Maps each regular file's path relative to `root` to its bytes, so two trees in different places
// compare equal when they hold the same files. Folders add no entry, so an empty folder left
// behind by a move or a deletion goes unnoticed, and permissions are not compared.
std::map<std::string, std::string> treeContents(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path().filename() == ".git") {
            // `continue` would skip just the entry for `.git` itself; this call also keeps the
            // iterator from descending into it.
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file()) files[fs::relative(it->path(), root).string()] = testing::readFile(it->path());
    }
    return files;
}

// Gives the executor a trash that deletes outright, so a test leaves nothing in the user's real
// trash. `fs::remove` takes a file or an empty folder and throws on any other failure.
PatchExecutor::Trash removingTrash() {
    return [](const fs::path& path) { fs::remove(path); };
}

// The base tree is committed and copied to `old`, then `repo` is edited in place. That makes
// `repo` the expected result, and `old` the tree the patch is applied to.
TEST(PatchRoundTrip, GitDiffOfARepository) {
    if (!sh("command -v git")) GTEST_SKIP() << "git is missing";
    testing::TemporaryFolder folder;
    fs::path repo = folder / "repo";
    std::string lines;
    for (int i = 1; i <= 40; ++i) lines += "line " + std::to_string(i) + "\n";
    folder.write("repo/edited.txt", lines);
    folder.write("repo/renamed-old.txt", lines + "rename me\n");
    folder.write("repo/deleted.txt", "bye\n");
    folder.write("repo/script.sh", "#!/bin/sh\n");
    // The length is given because the literal starts with a NUL, which would otherwise end the
    // string at once. The NUL is also what makes git treat the file as binary.
    folder.write("repo/image.bin", std::string("\0\1\2\3", 4));
    // Under its default settings git writes this name in quotes with octal escapes, so finding it
    // later by its UTF-8 bytes shows that the parser decoded it.
    folder.write("repo/caf\xc3\xa9 menu.txt", "soup\n");
    folder.write("repo/dir/crlf.txt", "a\r\nb\r\nc\r\n");
    // The identity is passed with `-c` so that the commit works on a machine without git settings.
    // The prefix, `cd` included, is repeated within one chain of commands, which needs an absolute
    // repository path.
    std::string git = "cd " + repo.string() + " && git -c user.name=t -c user.email=t@t ";
    ASSERT_TRUE(sh(git + "init -q . && " + git + "add -A && " + git + "commit -qm base"));
    // The copy must be taken before the edits below. Its `.git` folder goes, so the patch is
    // applied to a plain folder and not to a second repository.
    fs::copy(repo, folder / "old", fs::copy_options::recursive);
    fs::remove_all(folder / "old/.git");

    std::string edited = lines;
    edited.replace(edited.find("line 3\n"), 7, "line three\n");
    // One line becomes two here, so the old and new counts of the second hunk differ: 7 old lines,
    // 27 to 33, against 8 new ones.
    edited.replace(edited.find("line 30\n"), 8, "line thirty\nand more\n");
    folder.write("repo/edited.txt", edited);
    // `fs::rename` does not create missing parent folders, so `sub` has to exist first.
    fs::create_directories(repo / "sub");
    fs::rename(repo / "renamed-old.txt", repo / "sub/renamed-new.txt");
    folder.write("repo/sub/renamed-new.txt", lines + "renamed\n");
    fs::remove(repo / "deleted.txt");
    folder.write("repo/new file.txt", "fresh\n");
    folder.write("repo/empty.txt", "");
    fs::permissions(repo / "script.sh", fs::perms::owner_exec, fs::perm_options::add);
    folder.write("repo/image.bin", std::string("\0\1\2\4", 4));
    folder.write("repo/caf\xc3\xa9 menu.txt", "soup\nbread\n");
    folder.write("repo/dir/crlf.txt", "a\r\nB\r\nc\r\n");
    // Staging is what brings the untracked files into the patch: `diff --cached` compares the
    // index with the last commit.
    ASSERT_TRUE(sh(git + "add -A"));
    std::string patchText = output(git + "diff --cached -M");
    Patch patch = Patch::parse(std::string_view(patchText));

    std::map<std::string, const FilePatch*> byPath;
    // The map holds pointers into `patch.files`, so `patch` has to outlive it and its vector must
    // not change meanwhile.
    for (const FilePatch& file : patch.files) byPath[file.displayPath()] = &file;
    EXPECT_THAT(byPath, ::testing::Contains(::testing::Key("caf\xc3\xa9 menu.txt"))) << patchText;
    // The presence of a key is asserted before `[]` is used on it, because `[]` would insert a
    // null pointer for a missing path and the next line would dereference it.
    ASSERT_TRUE(byPath.count("sub/renamed-new.txt")) << patchText;
    EXPECT_TRUE(byPath["sub/renamed-new.txt"]->isRename);
    EXPECT_EQ(byPath["sub/renamed-new.txt"]->oldPath, "a/renamed-old.txt");
    ASSERT_TRUE(byPath.count("empty.txt"));
    EXPECT_TRUE(byPath["empty.txt"]->isNewFile());
    ASSERT_TRUE(byPath.count("deleted.txt"));
    EXPECT_TRUE(byPath["deleted.txt"]->isDeletion());
    ASSERT_TRUE(byPath.count("image.bin"));
    EXPECT_TRUE(byPath["image.bin"]->isBinary);
    ASSERT_TRUE(byPath.count("script.sh"));  // a mode change alone
    EXPECT_TRUE(byPath["script.sh"]->changesModeOnly());

    fs::path target = folder / "old";
    // One level takes off the `a/` and `b/` that git puts before each path.
    EXPECT_EQ(PatchPlanner::detectStripLevel(patch, target), 1);
    std::vector<PatchFilePlan> plans = PatchPlanner::plan(patch, target, 1, false);
    for (const PatchFilePlan& plan : plans) {
        // The edits, the rename and the change of mode alone fall through to `ready`; a rename is
        // not expected to show up as a creation plus a deletion.
        Kind expected = plan.file.isBinary       ? Kind::binary
                        : plan.file.isNewFile()  ? Kind::create
                        : plan.file.isDeletion() ? Kind::deleteFile
                                                 : Kind::ready;
        EXPECT_EQ(plan.status.kind, expected) << plan.file.displayPath() << ": " << plan.status.title();
    }
    // The plan for the binary file is handed over with the rest, and it must not be reported as a
    // failure.
    PatchExecutor::Report report = PatchExecutor::apply(plans, removingTrash());
    EXPECT_TRUE(report.failed.empty());

    std::map<std::string, std::string> expected = treeContents(repo);
    expected["image.bin"] = std::string("\0\1\2\3", 4);  // binary changes are not applied
    EXPECT_EQ(treeContents(target), expected);

    // Reversed, the same patch restores the old tree.
    plans = PatchPlanner::plan(patch, target, 1, true);
    // The plans were made afresh with the reverse flag on the tree as it now stands; the earlier
    // ones describe the tree before the patch.
    report = PatchExecutor::apply(plans, removingTrash());
    EXPECT_TRUE(report.failed.empty());
    std::map<std::string, std::string> original = treeContents(target);
    EXPECT_EQ(original.count("renamed-old.txt"), 1u);
    EXPECT_EQ(original.count("new file.txt"), 0u);
    EXPECT_EQ(original["edited.txt"], lines);
    EXPECT_EQ(original["dir/crlf.txt"], "a\r\nb\r\nc\r\n");
}

// Copies found by git: the copies are created, the files they were made from are left alone.
TEST(PatchRoundTrip, GitCopies) {
    if (!sh("command -v git")) GTEST_SKIP() << "git is missing";
    testing::TemporaryFolder folder;
    fs::path repo = folder / "repo";
    std::string lines;
    // With thirty lines, the edited copy below, which changes one line and adds another, stays
    // well above the similarity git asks of a copy.
    for (int i = 1; i <= 30; ++i) lines += "line " + std::to_string(i) + "\n";
    folder.write("repo/source.txt", lines);
    folder.write("repo/other.txt", "unrelated\n");
    // Switching off the global and system settings keeps a user's own diff options, such as other
    // path prefixes, from changing the patch text. The variables hold for a single command, so
    // they belong in the repeated prefix.
    std::string git = "cd " + repo.string() +
                      " && GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 git -c user.name=t -c user.email=t@t ";
    ASSERT_TRUE(sh(git + "init -q . && " + git + "add -A && " + git + "commit -qm base"));
    fs::copy(repo, folder / "old", fs::copy_options::recursive);
    fs::remove_all(folder / "old/.git");

    std::string edited = lines;
    edited.replace(edited.find("line 5\n"), 7, "line five\n");
    edited += "one more\n";
    folder.write("repo/sub/edited copy.txt", edited);
    folder.write("repo/plain copy.txt", lines);
    ASSERT_TRUE(sh(git + "add -A"));
    // `source.txt` itself is unchanged, and `-C` alone considers just the files changed in the
    // same diff as sources. `--find-copies-harder` makes git look at unchanged files too.
    std::string patchText = output(git + "diff --cached -C -M --find-copies-harder");
    Patch patch = Patch::parse(std::string_view(patchText));
    // One section for each copy and none for the source, which did not change.
    ASSERT_EQ(patch.files.size(), 2u) << patchText;
    for (const FilePatch& file : patch.files) {
        EXPECT_TRUE(file.isCopy) << patchText;
        EXPECT_EQ(file.oldPath, "a/source.txt") << patchText;
    }

    fs::path target = folder / "old";
    ASSERT_EQ(PatchPlanner::detectStripLevel(patch, target), 1);
    std::vector<PatchFilePlan> plans = PatchPlanner::plan(patch, target, 1, false);
    for (const PatchFilePlan& plan : plans)
        EXPECT_EQ(plan.status.kind, Kind::create) << plan.file.displayPath() << ": " << plan.status.title();
    PatchExecutor::Report report = PatchExecutor::apply(plans, removingTrash());
    EXPECT_TRUE(report.failed.empty());
    // Comparing whole trees also shows that `other.txt` was left alone and that no stray file was
    // written.
    EXPECT_EQ(treeContents(target), treeContents(repo));
    EXPECT_EQ(testing::readFile(target / "source.txt"), lines);
    EXPECT_EQ(testing::readFile(target / "sub/edited copy.txt"), edited);

    // Applied again, nothing is left to do.
    for (const PatchFilePlan& plan : PatchPlanner::plan(patch, target, 1, false))
        EXPECT_EQ(plan.status.kind, Kind::alreadyApplied) << plan.file.displayPath();

    // Reversed, the copies go and the source stays.
    plans = PatchPlanner::plan(patch, target, 1, true);
    for (const PatchFilePlan& plan : plans)
        EXPECT_EQ(plan.status.kind, Kind::deleteFile) << plan.file.displayPath() << ": " << plan.status.title();
    report = PatchExecutor::apply(plans, removingTrash());
    EXPECT_TRUE(report.failed.empty());
    std::map<std::string, std::string> restored = treeContents(target);
    // The extra parentheses keep the macro from splitting the braced list at its commas. An
    // emptied `sub` folder would not show, as the map lists files alone.
    EXPECT_EQ(restored, (std::map<std::string, std::string>{{"source.txt", lines}, {"other.txt", "unrelated\n"}}));
}

// The defaulted comparison is what lets whole maps of entries be compared with one `EXPECT_EQ`.
struct TreeEntry {
    std::string bytes;
    fs::perms permissions;
    bool operator==(const TreeEntry&) const = default;
};

// Every file of a tree with its bytes and permissions; folders only hold them.
std::map<std::string, TreeEntry> filesAndModes(const fs::path& root) {
    std::map<std::string, TreeEntry> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path().filename() == ".git") {
            it.disable_recursion_pending();
            continue;
        }
        // The mask keeps the read, write and execute bits of owner, group and others, and drops
        // special bits such as set-group-ID.
        if (it->is_regular_file())
            files[fs::relative(it->path(), root).string()] = {testing::readFile(it->path()),
                                                              it->status().permissions() & fs::perms::all};
    }
    return files;
}

// Prints the size in place of the bytes, so a failure involving an image stays readable. The mode
// is shown in octal, and the stream is set back to decimal because later output shares it.
void PrintTo(const TreeEntry& entry, std::ostream* out) {
    *out << entry.bytes.size() << " bytes, mode " << std::oct << int(entry.permissions) << std::dec;
}

// Two releases of a repository with images, scripts and mixed line endings moved about: the diff
// git finds between them, applied to the old release, gives the new one byte for byte and mode for
// mode; reversed, the old one again.
TEST(PatchRoundTrip, GitDiffBetweenReleasesWithRenames) {
    if (!sh("command -v git")) GTEST_SKIP() << "git is missing";
    testing::TemporaryFolder folder;
    fs::path repo = folder / "repo";
    std::string git = "cd " + repo.string() +
                      " && GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 git -c user.name=t -c user.email=t@t ";
    // Switches the three execute bits together and leaves the others as they are. Git records no
    // more than whether a file is executable, as mode 100755 or 100644.
    auto executable = [&](const char* path, bool on) {
        fs::permissions(repo / path, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        on ? fs::perm_options::add : fs::perm_options::remove);
    };
    // The length of 16 is needed because the header contains NUL bytes, at which the literal would
    // otherwise be cut.
    std::string image("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // Steps of 7 modulo 256 run through all 256 byte values before repeating, so the image holds
    // bytes that any treatment as text would be likely to damage.
    for (int i = 0; i < 300; ++i) image += char(i * 7 % 256);
    std::string lines;
    for (int i = 1; i <= 20; ++i) lines += "echo step " + std::to_string(i) + "\n";
    const std::string mixed = "one\r\ntwo\nthree\r\nfour\n";
    folder.write("repo/logo.png", image);
    folder.write("repo/icons/small.png", image.substr(0, 200));
    folder.write("repo/run.sh", "#!/bin/sh\necho run\n");
    folder.write("repo/notes.sh", "#!/bin/sh\n# notes\n");
    folder.write("repo/tool.sh", "#!/bin/sh\n" + lines);
    folder.write("repo/build.sh", lines);
    folder.write("repo/mixed.txt", mixed);
    folder.write("repo/kept.txt", "kept\n");
    // `build.sh` is left out on purpose: it becomes executable in the second release, together
    // with an edit.
    for (const char* script : {"run.sh", "notes.sh", "tool.sh"}) executable(script, true);
    ASSERT_TRUE(sh(git + "init -q . && " + git + "add -A && " + git + "commit -qm one && " + git + "tag v1"));

    fs::create_directories(repo / "images");
    fs::create_directories(repo / "bin");
    fs::create_directories(repo / "docs");
    fs::rename(repo / "logo.png", repo / "images/logo.png");
    fs::rename(repo / "icons/small.png", repo / "images/small.png");
    fs::rename(repo / "run.sh", repo / "bin/run.sh");
    fs::rename(repo / "mixed.txt", repo / "docs/mixed.txt");
    fs::rename(repo / "notes.sh", repo / "notes.txt");
    executable("notes.txt", false);
    std::string edited = "#!/bin/sh\n" + lines;
    edited.replace(edited.find("step 10\n"), 8, "step ten\n");
    // Removing and rewriting the file is the same to git as moving it, since renames are found by
    // comparing contents. The new file starts without execute bits, so they are set again
    // afterwards.
    fs::remove(repo / "tool.sh");
    folder.write("repo/bin/tool.sh", edited);
    executable("bin/tool.sh", true);
    std::string built = lines;
    built.replace(built.find("step 5\n"), 7, "step five\n");
    folder.write("repo/build.sh", built);
    executable("build.sh", true);
    folder.write("repo/new.sh", "#!/bin/sh\necho new\n");
    executable("new.sh", true);
    ASSERT_TRUE(sh(git + "add -A && " + git + "commit -qm two && " + git + "tag v2"));
    std::string patchText = output(git + "diff -M v1 v2");
    Patch patch = Patch::parse(std::string_view(patchText));
    // Six moves, the edited `build.sh` and the new `new.sh` make eight sections; `kept.txt` has
    // none.
    ASSERT_EQ(patch.files.size(), 8u) << patchText;

    // Both releases are written out by git itself, so their permissions come from the same rules
    // and umask and can be compared exactly. `EXPECT_TRUE` is used because the `ASSERT` macros
    // cannot stand in a function that returns a value.
    auto checkout = [&](const char* tag, const char* into) {
        fs::create_directories(folder / into);
        EXPECT_TRUE(sh(git + "--work-tree=" + (folder / into).string() + " checkout " + tag + " -- ."));
        return folder / into;
    };
    fs::path target = checkout("v1", "old");
    const std::map<std::string, TreeEntry> oldTree = filesAndModes(target);
    const std::map<std::string, TreeEntry> newTree = filesAndModes(checkout("v2", "new"));
    // If execute bits were lost on the way out of git, the comparison of modes further down would
    // prove little, so the test stops here.
    ASSERT_EQ(oldTree.at("tool.sh").permissions & fs::perms::owner_exec, fs::perms::owner_exec);
    // Moved files keep their times.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    // Set after the snapshot, which holds no times, and before the patch is applied. A file
    // written anew would carry the current time instead of one 400 days back.
    fs::last_write_time(target / "logo.png", past);

    ASSERT_EQ(PatchPlanner::detectStripLevel(patch, target), 1);
    std::vector<PatchFilePlan> plans = PatchPlanner::plan(patch, target, 1, false);
    // The images are moved unchanged, so git writes no binary content for them and they can be
    // applied like the text files.
    for (const PatchFilePlan& plan : plans)
        EXPECT_TRUE(plan.status.canApply()) << plan.file.displayPath() << ": " << plan.status.title();
    PatchExecutor::Report report = PatchExecutor::apply(plans, removingTrash());
    EXPECT_TRUE(report.failed.empty()) << (report.failed.empty() ? "" : report.failed[0].message);
    EXPECT_EQ(report.applied.size(), 8u);
    EXPECT_EQ(filesAndModes(target), newTree) << patchText;
    EXPECT_EQ(fs::last_write_time(target / "images/logo.png"), past);

    // The moved files are no longer at their old paths, so the planner has to recognise a finished
    // rename from the new path.
    plans = PatchPlanner::plan(patch, target, 1, false);
    for (const PatchFilePlan& plan : plans)
        EXPECT_EQ(plan.status.kind, Kind::alreadyApplied) << plan.file.displayPath() << ": " << plan.status.title();

    plans = PatchPlanner::plan(patch, target, 1, true);
    for (const PatchFilePlan& plan : plans)
        EXPECT_TRUE(plan.status.canApply()) << plan.file.displayPath() << ": " << plan.status.title();
    report = PatchExecutor::apply(plans, removingTrash());
    EXPECT_TRUE(report.failed.empty()) << (report.failed.empty() ? "" : report.failed[0].message);
    // Modes are part of this comparison, so `notes.sh` must be executable again and `build.sh`
    // must not be.
    EXPECT_EQ(filesAndModes(target), oldTree);
}

TEST(PatchRoundTrip, GnuDiffOfTwoFolders) {
    if (!sh("command -v diff")) GTEST_SKIP() << "GNU diff is missing";
    testing::TemporaryFolder folder;
    folder.write("old/a.txt", "1\n2\n3\n4\n5\n6\n7\n8\n9\n");
    // `b.txt` gains a final newline and `c.txt` loses one, so both directions of the missing
    // newline marker are applied.
    folder.write("old/deep/b.txt", "keep\nno newline");
    folder.write("old/deep/c.txt", "x\ny\n");
    folder.write("new/a.txt", "1\n2\nthree\n4\n5\n6\n7\n8\n9\n10\n");
    folder.write("new/deep/b.txt", "keep\nno newline\n");
    folder.write("new/deep/c.txt", "x\ny");
    // Running inside the folder keeps the paths relative, as `old/a.txt` and `new/a.txt`, so one
    // level of stripping leaves `a.txt`. `diff` exits with 1 when files differ; the text is judged
    // here, not the exit code.
    std::string patchText = output("cd " + folder.path().string() + " && diff -ru old new");
    Patch patch = Patch::parse(std::string_view(patchText));
    ASSERT_EQ(patch.files.size(), 3u) << patchText;
    EXPECT_EQ(PatchPlanner::detectStripLevel(patch, folder / "old"), 1);
    std::vector<PatchFilePlan> plans = PatchPlanner::plan(patch, folder / "old", 1, false);
    for (const PatchFilePlan& plan : plans) EXPECT_EQ(plan.status.kind, Kind::ready) << plan.status.title();
    PatchExecutor::Report report = PatchExecutor::apply(plans, removingTrash());
    EXPECT_TRUE(report.failed.empty());
    EXPECT_EQ(treeContents(folder / "old"), treeContents(folder / "new")) << patchText;
}

}  // namespace
}  // namespace brindleaf
