/*
 * Runs the planner and the executor against real files in temporary folders. A test writes files,
 * parses a patch text, plans it, and then either inspects the plans or passes them to the executor
 * along with a trash function of its own, after which it reads the folder back byte for byte. A
 * plan keeps what was found when it was made, so files changed between planning and applying play
 * the part of another program at work. The planner tests check statuses and which fields are
 * filled, and the executor tests check the report, the disk and the trash together. Several tests
 * plan the same patch a second time, or in reverse, to show that the result on disk is recognised.
 */
#include "core/patches/patch_planner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <stop_token>

#include "core/base/cancellation.h"
#include "core/base/error.h"
#include "core/base/files.h"
#include "core/base/test_support.h"
#include "core/base/unicode.h"
#include "core/text/file_operation_error.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using Kind = PatchFilePlan::Status::Kind;
using Status = PatchFilePlan::Status;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

Patch parse(std::string_view text) {
    return Patch::parse(text);
}

// Goes through the overload for a single file, so it can't plan in reverse. A patch that parses to
// no file fails the expectation and gives a default plan, whose status is missing, so that the
// caller's checks fail too instead of indexing an empty vector.
PatchFilePlan planOne(std::string_view patchText, const fs::path& base, std::int64_t strip = 1) {
    Patch patch = parse(patchText);
    EXPECT_EQ(patch.files.size(), 1u) << patchText;
    if (patch.files.empty()) return {};
    return PatchPlanner::plan(patch.files[0], base, strip);
}

// One hunk with context on both sides of the changed line. The context lets the hunk be found when
// lines have moved, and tells a file still holding "b" from one that already holds "B".
const char* kChangeB = "--- a/f.txt\n+++ b/f.txt\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n";

TEST(PatchFilePlanStatus, TitlesAndApplicability) {
    struct Case {
        Status status;
        const char* title;
        bool canApply;
    };
    // The noun and the verb follow different numbers: the total decides between "change" and
    // "changes", and the row with 1 of 1 takes "doesn't" where 2 of 5 takes "don't". Of the ten
    // kinds, only ready, readyWithOffsets, create and deleteFile can be applied; alreadyApplied
    // can't, since nothing is left to do.
    const Case cases[] = {
        {Status::partial(1, 1), "1 of 1 change doesn't match", false},
        {Status::partial(2, 5), "2 of 5 changes don't match", false},
        {Status::unreadable("Some message"), "Some message", false},
        {Status::of(Kind::ready), "Applies", true},
        {Status::of(Kind::readyWithOffsets), "Applies (lines moved)", true},
        {Status::of(Kind::alreadyApplied), "Already applied", false},
        {Status::of(Kind::create), "New file", true},
        {Status::of(Kind::createExists), "A different file is already there", false},
        {Status::of(Kind::deleteFile), "Deletes the file", true},
        {Status::of(Kind::missing), "File not found", false},
        {Status::of(Kind::binary), "Binary change (can't apply)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.status.title(), c.title);
        EXPECT_EQ(c.status.canApply(), c.canApply);
    }
}

TEST(PatchPlanner, SafePaths) {
    struct Case {
        std::string path;
        std::int64_t strip;
        std::optional<std::string> safe;
    };
    // Levels are stripped before the rest is judged: "a/b/../../x" at 1 leaves "b/../../x", which
    // climbs above the folder. "/etc/passwd" is absolute at 0, but at 1 the leading slash goes
    // together with "etc" and leaves "passwd". "one" at 1 has nothing left. The name with a NUL is
    // built with its length, 5, because a plain literal would end at the NUL and test "a/x"
    // instead.
    const Case cases[] = {
        {"a/src/x.c", 1, "src/x.c"},
        {"src/x.c", 0, "src/x.c"},
        {"a/../x", 1, std::nullopt},
        {"../x", 0, std::nullopt},
        {"a/b/../../x", 1, std::nullopt},
        {"one", 1, std::nullopt},
        {"/etc/passwd", 0, std::nullopt},
        {"/etc/passwd", 1, "passwd"},
        // Tabs, line feeds and other control bytes are a name's own, as Git allows them; a NUL can't be.
        {"a/x\ny", 1, "x\ny"},
        {std::string("a/x\0y", 5), 1, std::nullopt},
        {"a/tab\there", 1, "tab\there"},
        {"a/x\x7f", 1, "x\x7f"},
        {"a/caf\xc3\xa9", 1, "caf\xc3\xa9"},
    };
    for (const Case& c : cases) EXPECT_EQ(PatchPlanner::safePath(c.path, c.strip), c.safe) << c.path;

    testing::TemporaryFolder folder;
    // The same refusals, now reached through a whole patch. In the second text the name is in
    // Git's quoted form, where the octal escape 000 stands for a NUL byte, so the NUL appears only
    // once the parser has unquoted the name.
    for (const char* text : {"--- a/../evil\n+++ b/../evil\n@@ -1 +1 @@\n-x\n+y\n",
                             "--- /dev/null\n+++ \"b/new\\000.txt\"\n@@ -0,0 +1 @@\n+x\n",
                             "--- a/one\n+++ b/one\n@@ -1 +1 @@\n-x\n+y\n"}) {
        SCOPED_TRACE(::testing::PrintToString(text));
        // The character at index 6 is the first one after "--- a/". It is "o" only in the third
        // text, which is planned at level 2 so that both "a" and "one" are stripped and no name
        // remains; the other two are refused at level 1 already.
        PatchFilePlan plan = planOne(text, folder.path(), text[6] == 'o' ? 2 : 1);
        EXPECT_EQ(plan.status, Status::unreadable("The path is outside the chosen folder"));
        // A refused path leaves the plan without any location or text, so there is nothing in it
        // that the executor could read, write or remove.
        EXPECT_FALSE(plan.source || plan.destination || plan.original || plan.patched || plan.snapshot);
    }
    // Built by hand with a hunk but no path at all. Such a file part gets its own message,
    // different from the one for a path that leads out of the folder.
    FilePatch nameless;
    nameless.hunks.push_back(Hunk{0, 0, 1, 1, {Hunk::Line::added(u"x")}, false, false});
    EXPECT_EQ(PatchPlanner::plan(nameless, folder.path(), 1).status, Status::unreadable("The patch names no file"));
}

TEST(PatchPlanner, SymbolicLinksOutOfTheFolder) {
    testing::TemporaryFolder base, outside;
    outside.write("x.txt", "a\nb\nc\n");
    // Three ways out of the folder: through a linked folder, through a linked file, and through a
    // link whose target doesn't exist. The last one matters for creations, because a check that
    // follows the link finds no file and would take the place for free.
    fs::create_directory_symlink(outside.path(), base / "docs");
    fs::create_symlink(outside / "x.txt", base / "link.txt");
    fs::create_symlink(outside / "nowhere", base / "dangling.txt");
    base.write("inside/real.txt", "a\nb\nc\n");
    fs::create_symlink(base / "inside", base / "alias");  // stays inside: allowed

    // In the second text neither "new" nor "deeper.txt" exists yet, so the file itself can't be
    // resolved. The refusal has to come from the nearest folder that does exist, "docs", which
    // really lies outside.
    const std::string texts[] = {
        "--- a/docs/x.txt\n+++ b/docs/x.txt\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n",
        "--- /dev/null\n+++ b/docs/new/deeper.txt\n@@ -0,0 +1 @@\n+x\n",
        "--- a/link.txt\n+++ b/link.txt\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n",
        "--- /dev/null\n+++ b/dangling.txt\n@@ -0,0 +1 @@\n+x\n",
    };
    for (const std::string& text : texts) {
        PatchFilePlan plan = planOne(text, base.path());
        EXPECT_EQ(plan.status, Status::unreadable("The path is outside the chosen folder")) << text;
    }
    // Planning must not prepare folders for a creation, and here the folder would have appeared
    // outside the base.
    EXPECT_FALSE(fs::exists(outside / "new"));
    EXPECT_EQ(testing::readFile(outside / "x.txt"), "a\nb\nc\n");

    // Links as such are not refused: this one resolves to a folder still within the base, so the
    // file behind it is planned like an ordinary one.
    PatchFilePlan alias =
        planOne("--- a/alias/real.txt\n+++ b/alias/real.txt\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n", base.path());
    EXPECT_EQ(alias.status, Status::of(Kind::ready));
}

TEST(PatchPlanner, DetectStripLevel) {
    testing::TemporaryFolder repo;
    repo.write("src/main.c", "x\n");
    repo.write("README", "x\n");
    Patch git =
        parse("diff --git a/src/main.c b/src/main.c\n--- a/src/main.c\n+++ b/src/main.c\n@@ -1 +1 @@\n-x\n+y\n");
    // From the top of the tree "a/src/main.c" is found only once "a" is gone, so level 1 wins.
    // From inside "src" the folder name has to go as well, which makes it level 2.
    EXPECT_EQ(PatchPlanner::detectStripLevel(git, repo.path()), 1);
    EXPECT_EQ(PatchPlanner::detectStripLevel(git, repo / "src"), 2);
    Patch plain = parse("--- main.c\n+++ main.c\n@@ -1 +1 @@\n-x\n+y\n");
    // A name without folders can only be found at level 0, as a higher level would strip the name
    // itself away.
    EXPECT_EQ(PatchPlanner::detectStripLevel(plain, repo / "src"), 0);
    // Nothing found: Git prefixes everywhere give 1, anything else 0.
    testing::TemporaryFolder empty;
    EXPECT_EQ(PatchPlanner::detectStripLevel(git, empty.path()), 1);
    EXPECT_EQ(PatchPlanner::detectStripLevel(plain, empty.path()), 0);
    // A patch without files gives 0, although the condition that all its files have Git prefixes
    // would hold trivially for an empty list.
    EXPECT_EQ(PatchPlanner::detectStripLevel(Patch{}, empty.path()), 0);
    // Level 1 and level 0 find one file each: level 1 wins the tie.
    Patch tie = parse("--- x/README\n+++ x/README\n@@ -1 +1 @@\n-x\n+y\n--- README\n+++ README\n@@ -1 +1 @@\n-x\n+y\n");
    // At level 0 only the second section's "README" exists. At level 1 the first section becomes
    // "README" and is found, while the second has nothing left. That makes one file each.
    EXPECT_EQ(PatchPlanner::detectStripLevel(tie, repo.path()), 1);
    // Renames count their old path only.
    Patch rename = parse("diff --git a/old b/README\nrename from old\nrename to README\n");
    EXPECT_EQ(PatchPlanner::detectStripLevel(rename, repo / "src"), 1);
}

// Which fields of a plan are filled. The rows of the status table give these by position as 0 or
// 1, so the order of the members can't change without changing every row.
struct Expect {
    bool source, destination, original, patched, snapshot, outcomes;
};

void expectFields(const PatchFilePlan& plan, Expect e, const std::string& name) {
    EXPECT_EQ(plan.source.has_value(), e.source) << name;
    EXPECT_EQ(plan.destination.has_value(), e.destination) << name;
    EXPECT_EQ(plan.original.has_value(), e.original) << name;
    EXPECT_EQ(plan.patched.has_value(), e.patched) << name;
    EXPECT_EQ(plan.snapshot.has_value(), e.snapshot) << name;
    EXPECT_EQ(!plan.outcomes.empty(), e.outcomes) << name;
    // A snapshot comes with a text that was loaded. Without one, no encoding or line ending was
    // detected, and both must still be at their defaults.
    if (!e.snapshot) {
        EXPECT_EQ(plan.encoding, TextEncoding::utf8()) << name;
        EXPECT_EQ(plan.lineEnding, LineEnding::lf) << name;
    }
}

TEST(PatchPlanner, EveryStatusWithItsFields) {
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> files;  // written before planning
        std::string patch;
        Status status;
        Expect fields;
    };
    const std::string twoHunks =
        "--- a/f.txt\n+++ b/f.txt\n@@ -1,2 +1,2 @@\n-1\n+one\n 2\n@@ -9,2 +9,2 @@\n 9\n-10\n+ten\n";
    const Case cases[] = {
        {"ready", {{"f.txt", "a\nb\nc\n"}}, kChangeB, Status::of(Kind::ready), {1, 1, 1, 1, 1, 1}},
        {"moved lines",
         {{"f.txt", "x\ny\na\nb\nc\n"}},
         kChangeB,
         Status::of(Kind::readyWithOffsets),
         {1, 1, 1, 1, 1, 1}},
        {"already applied", {{"f.txt", "a\nB\nc\n"}}, kChangeB, Status::of(Kind::alreadyApplied), {1, 1, 1, 0, 1, 0}},
        {"partly applied",
         {{"f.txt", "one\n2\n3\n4\n5\n6\n7\n8\n9\n10\n"}},
         twoHunks,
         Status::partial(1, 2),
         {1, 1, 1, 1, 1, 1}},
        {"new file",
         {},
         "--- /dev/null\n+++ b/dir/new.txt\n@@ -0,0 +1,2 @@\n+x\n+y\n",
         Status::of(Kind::create),
         {0, 1, 0, 1, 0, 1}},
        {"new file already there",
         {{"dir/new.txt", "x\ny\n"}},
         "--- /dev/null\n+++ b/dir/new.txt\n@@ -0,0 +1,2 @@\n+x\n+y\n",
         Status::of(Kind::alreadyApplied),
         {0, 1, 1, 1, 1, 0}},
        {"different file there",
         {{"new.txt", "other\n"}},
         "--- /dev/null\n+++ b/new.txt\n@@ -0,0 +1 @@\n+x\n",
         Status::of(Kind::createExists),
         {0, 1, 1, 1, 1, 0}},
        {"binary file there",
         {{"new.txt", std::string("\0\1\2", 3)}},
         "--- /dev/null\n+++ b/new.txt\n@@ -0,0 +1 @@\n+x\n",
         Status::of(Kind::createExists),
         {0, 1, 0, 1, 0, 0}},
        {"new binary file",
         {},
         "diff --git a/i.png b/i.png\nnew file mode 100644\nBinary files differ\n",
         Status::of(Kind::binary),
         {0, 1, 0, 0, 0, 0}},
        {"deletion",
         {{"f.txt", "a\nb\n"}},
         "--- a/f.txt\n+++ /dev/null\n@@ -1,2 +0,0 @@\n-a\n-b\n",
         Status::of(Kind::deleteFile),
         {1, 0, 1, 1, 1, 1}},
        {"deletion leaves text",
         {{"f.txt", "a\nb\nc\n"}},
         "--- a/f.txt\n+++ /dev/null\n@@ -1,2 +0,0 @@\n-a\n-b\n",
         Status::partial(1, 1),
         {1, 0, 1, 1, 1, 1}},
        {"deletion already made",
         {},
         "--- a/f.txt\n+++ /dev/null\n@@ -1,2 +0,0 @@\n-a\n-b\n",
         Status::of(Kind::alreadyApplied),
         {1, 0, 0, 0, 0, 0}},
        {"missing", {}, kChangeB, Status::of(Kind::missing), {1, 1, 0, 0, 0, 0}},
        {"binary change",
         {{"i.png", "x"}},
         "diff --git a/i.png b/i.png\nindex 1..2\nBinary files a/i.png and b/i.png differ\n",
         Status::of(Kind::binary),
         {1, 1, 0, 0, 0, 0}},
        {"binary target",
         {{"f.txt", std::string("\0\1\2", 3)}},
         kChangeB,
         Status::unreadable(FileOperationError::readFailed("f.txt", "It isn't a text file.").description()),
         {1, 1, 0, 0, 0, 0}},
        {"rename",
         {{"old.txt", "a\nb\nc\n"}},
         "diff --git a/old.txt b/new.txt\nrename from old.txt\nrename to new.txt\n--- a/old.txt\n+++ b/new.txt\n"
         "@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n",
         Status::of(Kind::ready),
         {1, 1, 1, 1, 1, 1}},
        {"rename onto an existing file",
         {{"old.txt", "a\nb\nc\n"}, {"new.txt", "z\n"}},
         "diff --git a/old.txt b/new.txt\nrename from old.txt\nrename to new.txt\n",
         Status::of(Kind::createExists),
         {1, 1, 1, 1, 1, 0}},
        {"rename already made",
         {{"new.txt", "a\nB\nc\n"}},
         "diff --git a/old.txt b/new.txt\nrename from old.txt\nrename to new.txt\n--- a/old.txt\n+++ b/new.txt\n"
         "@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n",
         Status::of(Kind::alreadyApplied),
         {1, 1, 1, 0, 1, 0}},
        // A pure insertion matches anywhere. Its lines found where it puts them may be the text's own
        // lines after the insertion point, so alone they prove nothing and it can be applied.
        {"insertion that may be there",
         {{"f.txt", "x\ny\n"}},
         "--- a/f.txt\n+++ b/f.txt\n@@ -0,0 +1,2 @@\n+x\n+y\n",
         Status::of(Kind::ready),
         {1, 1, 1, 1, 1, 1}},
        {"insertion equal to the next line",
         {{"f.txt", "x\ny"}},
         "--- a/f.txt\n+++ b/f.txt\n@@ -1,0 +2 @@\n+y\n",
         Status::of(Kind::ready),
         {1, 1, 1, 1, 1, 1}},
        {"insertions equal to the next lines",
         {{"f.txt", "1\nA\n2\nB\nB\n3\n"}},
         "--- a/f.txt\n+++ b/f.txt\n@@ -1,0 +2 @@\n+A\n@@ -3,0 +5 @@\n+B\n",
         Status::of(Kind::ready),
         {1, 1, 1, 1, 1, 1}},
        // Insertions standing where they were put, and not where they would go next, were applied.
        {"insertions already made",
         {{"f.txt", "1\nA\n2\n3\nB\n4\n"}},
         "--- a/f.txt\n+++ b/f.txt\n@@ -1,0 +2 @@\n+A\n@@ -3,0 +5 @@\n+B\n",
         Status::of(Kind::alreadyApplied),
         {1, 1, 1, 0, 1, 0}},
        {"insertions not yet made",
         {{"f.txt", "1\n2\n3\n4\n"}},
         "--- a/f.txt\n+++ b/f.txt\n@@ -1,0 +2 @@\n+A\n@@ -3,0 +5 @@\n+B\n",
         Status::of(Kind::ready),
         {1, 1, 1, 1, 1, 1}},
        {"insertion not yet made",
         {{"f.txt", "z\n"}},
         "--- a/f.txt\n+++ b/f.txt\n@@ -1,0 +2,2 @@\n+x\n+y\n",
         Status::of(Kind::ready),
         {1, 1, 1, 1, 1, 1}},
        {"insertion elsewhere",
         {{"f.txt", "x\ny\n"}},
         "--- a/f.txt\n+++ b/f.txt\n@@ -2,0 +3,2 @@\n+x\n+y\n",
         Status::of(Kind::ready),
         {1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        // A new folder for each row, so that files written for one row can't change the status of
        // the next.
        testing::TemporaryFolder folder;
        for (const auto& [path, content] : c.files) folder.write(path, content);
        PatchFilePlan plan = planOne(c.patch, folder.path());
        // Titles are compared instead of statuses so that a failure prints readable text. They
        // still tell the rows apart, as the title of a partial status contains both counts and
        // that of an unreadable one is its message.
        EXPECT_EQ(plan.status.title(), c.status.title()) << c.name;
        expectFields(plan, c.fields, c.name);
    }
}

TEST(PatchPlanner, PlanDetails) {
    testing::TemporaryFolder folder;
    folder.write("f.txt", "x\ny\na\nb\nc\n");
    PatchFilePlan plan = planOne(kChangeB, folder.path());
    EXPECT_EQ(plan.source, folder / "f.txt");
    EXPECT_EQ(plan.destination, folder / "f.txt");
    EXPECT_EQ(plan.url(), folder / "f.txt");
    EXPECT_EQ(plan.original, u"x\ny\na\nb\nc\n");
    EXPECT_EQ(plan.patched, u"x\ny\na\nB\nc\n");
    EXPECT_THAT(plan.outcomes, ElementsAre(PatchApplier::HunkOutcome{0, true, 2}));
    EXPECT_EQ(plan.id(), 0);

    // A change in place whose old path is gone but whose new path exists rewrites the new one.
    folder.write("g.txt", "a\nb\nc\n");
    plan = planOne("--- a/other.txt\n+++ b/g.txt\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n", folder.path());
    // Both locations end up on the new path, so the executor reads and writes a single file and
    // has no old one to remove.
    EXPECT_EQ(plan.status, Status::of(Kind::ready));
    EXPECT_EQ(plan.source, folder / "g.txt");
    EXPECT_EQ(plan.destination, folder / "g.txt");

    // Reverse planning of a creation is a deletion, and the other way round.
    folder.write("made.txt", "x\n");
    // Both sections go into one call, which also shows that the order and the ids of the plans
    // follow the patch when it is reversed.
    std::vector<PatchFilePlan> plans = PatchPlanner::plan(
        parse("--- /dev/null\n+++ b/made.txt\n@@ -0,0 +1 @@\n+x\n--- a/gone.txt\n+++ /dev/null\n@@ -1 +0,0 @@\n-y\n"),
        folder.path(), 1, true);
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(plans[0].status, Status::of(Kind::deleteFile));
    // The plan holds the file part as reversed, not as parsed. Code that looks at the file of a
    // plan therefore sees the direction that will be carried out.
    EXPECT_TRUE(plans[0].file.isDeletion());
    EXPECT_EQ(plans[1].status, Status::of(Kind::create));
    // The text of the recreated file comes from the line that the original patch removes, so a
    // deletion can be undone without the deleted file.
    EXPECT_EQ(plans[1].patched, u"y\n");
    EXPECT_EQ(plans[1].id(), 1);
}

// A Git copy section: "dup.txt" is made from "src.txt" with one line changed.
std::string copyPatch(std::string_view from = "src.txt", std::string_view to = "dup.txt") {
    // The "copy from" and "copy to" lines are what make this a copy; the file header alone, with
    // two different names, would read as a change in place. The hunk is the one of kChangeB and
    // fits only a source of "a", "b", "c", so a caller with another source has to replace it.
    return "diff --git a/" + std::string(from) + " b/" + std::string(to) + "\nsimilarity index 75%\ncopy from " +
           std::string(from) + "\ncopy to " + std::string(to) + "\n--- a/" + std::string(from) + "\n+++ b/" +
           std::string(to) + "\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n";
}

TEST(PatchPlanner, Copies) {
    struct Case {
        const char* name;
        std::optional<std::string> source, copy;  // the files on disk; absent: not there
        bool reverse;
        Status status;
    };
    // The second text is the first with the hunk applied, which is exactly what the copy must hold
    // both to count as already made and to be removed on undo.
    const std::string src = "a\nb\nc\n", dup = "a\nB\nc\n";
    // Undoing a copy means removing it, not changing its lines back. It is allowed only when the
    // copy equals the source with the change applied: an extra line makes it partial, and so does
    // a copy that equals the bare source, because deleting either would lose a text that the patch
    // didn't make.
    const Case cases[] = {
        {"the copy's place is free", src, std::nullopt, false, Status::of(Kind::create)},
        {"the copy is there already", src, dup, false, Status::of(Kind::alreadyApplied)},
        {"another file is in the copy's place", src, "mine\n", false, Status::of(Kind::createExists)},
        {"the source is missing", std::nullopt, std::nullopt, false, Status::of(Kind::missing)},
        {"the source doesn't match", "a\nz\nc\n", std::nullopt, false, Status::partial(1, 1)},
        {"undo: the copy is unchanged", src, dup, true, Status::of(Kind::deleteFile)},
        {"undo: the copy was edited since", src, dup + "more\n", true, Status::partial(1, 1)},
        {"undo: the copy's edits are gone", src, src, true, Status::partial(1, 1)},
        {"undo: the copy is gone", src, std::nullopt, true, Status::of(Kind::alreadyApplied)},
    };
    for (const Case& c : cases) {
        testing::TemporaryFolder folder;
        if (c.source) folder.write("src.txt", *c.source);
        if (c.copy) folder.write("dup.txt", *c.copy);
        std::vector<PatchFilePlan> plans = PatchPlanner::plan(parse(copyPatch()), folder.path(), 1, c.reverse);
        ASSERT_EQ(plans.size(), 1u) << c.name;
        const PatchFilePlan& plan = plans[0];
        EXPECT_EQ(plan.status, c.status) << c.name << ": " << plan.status.title();
        EXPECT_EQ(plan.file.displayPath(), "dup.txt") << c.name;
        // Reversed, the copy becomes a deletion: the copy is now the file to remove, so it is the
        // source of the plan, and nothing is written. The display path names the copy in both
        // directions.
        if (c.reverse) {
            EXPECT_EQ(plan.source, folder / "dup.txt") << c.name;
            EXPECT_EQ(plan.destination, std::nullopt) << c.name;
        } else {
            // The source is only read: nothing is ever written to it.
            EXPECT_EQ(plan.source, folder / "src.txt") << c.name;
            EXPECT_EQ(plan.destination, folder / "dup.txt") << c.name;
        }
    }

    // Creating the copy: the source's text with the change, compared with the source.
    testing::TemporaryFolder folder;
    folder.write("src.txt", src);
    PatchFilePlan created = PatchPlanner::plan(parse(copyPatch()), folder.path(), 1, false)[0];
    // The original is the text of the source although the status is create, so the comparison
    // shows the one changed line and not a wholly new file.
    EXPECT_EQ(created.original, unicode::toUtf16(src));
    EXPECT_EQ(created.patched, unicode::toUtf16(dup));
    EXPECT_EQ(created.outcomes.size(), 1u);

    // Undoing needs the source to tell an unchanged copy from an edited one.
    folder.write("dup.txt", dup);
    fs::remove(folder / "src.txt");
    PatchFilePlan undo = PatchPlanner::plan(parse(copyPatch()), folder.path(), 1, true)[0];
    // Without the source the planner can't know what an unchanged copy looks like. It reports the
    // file it couldn't read and does not offer the deletion.
    EXPECT_EQ(undo.status.kind, Kind::unreadable);
    EXPECT_THAT(undo.status.message, HasSubstr("src.txt"));

    // Both paths stay confined to the folder, in either direction.
    for (bool reverse : {false, true}) {
        // Stripping "a" from "a/../src.txt" leaves "../src.txt". The path of the source is checked
        // on undo too, even though only the copy would be removed, because the source has to be
        // read for the comparison.
        for (auto [from, to] : {std::pair{"../src.txt", "dup.txt"}, std::pair{"src.txt", "../dup.txt"}}) {
            std::string text = copyPatch(from, to);
            PatchFilePlan refused = PatchPlanner::plan(parse(text), folder.path(), 1, reverse)[0];
            EXPECT_EQ(refused.status, Status::unreadable(PatchPlanner::kOutsideFolder)) << text << reverse;
        }
    }
}

// The fake trash records what it was given and removes it.
struct FakeTrash {
    // Kept in the order of the calls, so tests can check the order of removal as well as the
    // files.
    std::vector<fs::path> items;
    bool fail = false;
    // The returned function holds a pointer to this object, so the object must outlive every call
    // of it. In return, tests can read the recorded items after the run.
    PatchExecutor::Trash function() {
        return [this](const fs::path& path) {
            // Thrown before anything is recorded or removed, so a failed call leaves both the list
            // and the file as they were.
            if (fail) throw Error("The trash is full.");
            items.push_back(path);
            fs::remove(path);
        };
    }
};

TEST(PatchExecutor, WritesInTheFilesOwnEncodingAndLineEnding) {
    struct Case {
        std::string name;
        std::string before;
        std::string after;
        bool asUTF8;
    };
    // The hunk is matched on decoded text, so the UTF-8 "é" of the patch fits the single byte E9
    // of a Windows-1252 file. In the mixed file two CRLF outweigh one LF, and the LF after "b" is
    // written as CRLF too. "ā" doesn't exist in Windows-1252, so that whole file is saved as
    // UTF-8: the "é" in the untouched line turns from one byte into two, while CRLF stays. The
    // byte-order mark is a literal of its own because "caf" would be read as further hex digits.
    const Case cases[] = {
        {"Windows-1252 with CRLF", "caf\xe9\r\nb\r\nc\r\n", "caf\xe9\r\nB \xe9\r\nc\r\n", false},
        {"UTF-8 with a byte-order mark",
         "\xef\xbb\xbf"
         "caf\xc3\xa9\nb\nc\n",
         "\xef\xbb\xbf"
         "caf\xc3\xa9\nB \xc3\xa9\nc\n",
         false},
        {"mixed endings become the dominant one", "caf\xc3\xa9\r\nb\nc\r\n", "caf\xc3\xa9\r\nB \xc3\xa9\r\nc\r\n",
         false},
        {"unrepresentable text falls back to UTF-8", "caf\xe9\r\nb\r\nc\r\n", "caf\xc3\xa9\r\nB \xc4\x81\r\nc\r\n",
         true},
    };
    for (const Case& c : cases) {
        testing::TemporaryFolder folder;
        folder.write("f.txt", c.before);
        // The patch is UTF-8 with LF in every row, whatever the file uses. Only the character
        // added after "B" differs, and it decides whether the file's own encoding can hold the
        // result.
        std::string patch = std::string("--- a/f.txt\n+++ b/f.txt\n@@ -1,3 +1,3 @@\n caf\xc3\xa9\n-b\n+B ") +
                            (c.asUTF8 ? "\xc4\x81" : "\xc3\xa9") + "\n c\n";
        std::vector<PatchFilePlan> plans = PatchPlanner::plan(parse(patch), folder.path(), 1, false);
        ASSERT_EQ(plans[0].status, Status::of(Kind::ready)) << c.name;
        FakeTrash trash;
        PatchExecutor::Report report = PatchExecutor::apply(plans, trash.function());
        EXPECT_THAT(report.applied, ElementsAre("f.txt")) << c.name;
        EXPECT_TRUE(report.failed.empty()) << c.name;
        // A file saved as UTF-8 is listed here in addition to the applied files, not in place of
        // them; it isn't a failure.
        EXPECT_EQ(report.savedAsUTF8, c.asUTF8 ? std::vector<std::string>{"f.txt"} : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(testing::readFile(folder / "f.txt"), c.after) << c.name;
    }
    EXPECT_STREQ(PatchExecutor::kSavedAsUTF8, "Applied (saved as UTF-8)");
}

TEST(PatchExecutor, RefusesFilesChangedSincePlanning) {
    testing::TemporaryFolder folder;
    folder.write("edited.txt", "a\nb\nc\n");
    folder.write("kept.txt", "a\nb\nc\n");
    folder.write("doomed.txt", "x\n");
    folder.write("moved.txt", "a\nb\nc\n");
    // One section for each way of touching an existing file: two edits, a deletion and a rename
    // without changed lines. The second edit is left alone later, to show that refusing its
    // neighbours doesn't stop it.
    Patch patch = parse(std::string("--- a/edited.txt\n+++ b/edited.txt\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n") +
                        "--- a/kept.txt\n+++ b/kept.txt\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n" +
                        "--- a/doomed.txt\n+++ /dev/null\n@@ -1 +0,0 @@\n-x\n" +
                        "diff --git a/moved.txt b/there.txt\nrename from moved.txt\nrename to there.txt\n");
    std::vector<PatchFilePlan> plans = PatchPlanner::plan(patch, folder.path(), 1, false);
    ASSERT_EQ(plans.size(), 4u);
    // Each plan must be applicable at this point. Otherwise the executor would pass over it, and
    // the failures expected below would not come from the changes made after planning.
    for (const PatchFilePlan& plan : plans) ASSERT_TRUE(plan.status.canApply()) << plan.status.title();
    // Other programs change three of the files after planning (a different size, so the
    // snapshots differ whatever the clock's resolution).
    folder.write("edited.txt", "a\nb\nc\nd\n");
    folder.write("doomed.txt", "x\ny\n");
    folder.write("moved.txt", "a\nb\nc\nd\n");
    FakeTrash trash;
    PatchExecutor::Report report = PatchExecutor::apply(plans, trash.function());
    // The first file is refused and the run still goes on to the second, so one stale plan doesn't
    // cost the others.
    EXPECT_THAT(report.applied, ElementsAre("kept.txt"));
    ASSERT_EQ(report.failed.size(), 3u);
    EXPECT_EQ(report.failed[0].path, "edited.txt");
    EXPECT_THAT(report.failed[0].message, HasSubstr("was changed by another application"));
    EXPECT_EQ(report.failed[1].path, "doomed.txt");
    // A failed rename is reported under its new path, although the file that changed is the old
    // one.
    EXPECT_EQ(report.failed[2].path, "there.txt");
    // The snapshot is compared before the trash is called, so the longer "doomed.txt" is still in
    // its place. The rename is checked in the same way, although it would change no line.
    EXPECT_TRUE(trash.items.empty());
    EXPECT_EQ(testing::readFile(folder / "edited.txt"), "a\nb\nc\nd\n");
    EXPECT_EQ(testing::readFile(folder / "kept.txt"), "a\nB\nc\n");
    EXPECT_FALSE(fs::exists(folder / "there.txt"));
}

TEST(PatchExecutor, CreatesRenamesAndDeletes) {
    testing::TemporaryFolder folder;
    folder.write("old.txt", "a\r\nb\r\nc\r\n");
    folder.write("gone.txt", "x\n");
    Patch patch = parse(std::string("--- /dev/null\n+++ b/deep/er/new.txt\n@@ -0,0 +1,2 @@\n+n\n+m\n") +
                        "diff --git a/old.txt b/sub/new name.txt\nrename from old.txt\nrename to sub/new name.txt\n"
                        "--- a/old.txt\n+++ b/sub/new name.txt\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n" +
                        "--- a/gone.txt\n+++ /dev/null\n@@ -1 +0,0 @@\n-x\n" +
                        "--- /dev/null\n+++ b/taken.txt\n@@ -0,0 +1 @@\n+mine\n" +
                        "--- a/absent.txt\n+++ b/absent.txt\n@@ -1 +1 @@\n-p\n+q\n");
    std::vector<PatchFilePlan> plans = PatchPlanner::plan(patch, folder.path(), 1, false);
    ASSERT_EQ(plans.size(), 5u);
    EXPECT_EQ(plans[3].status, Status::of(Kind::create));
    EXPECT_EQ(plans[4].status, Status::of(Kind::missing));
    folder.write("taken.txt", "someone else's\n");  // appears after planning: never overwritten
    FakeTrash trash;
    PatchExecutor::Report report = PatchExecutor::apply(plans, trash.function());
    // The folders "deep/er" and "sub" didn't exist and are made on the way. "absent.txt" is in
    // neither list: its status is missing, so it isn't tried, and only plans that can be applied
    // may show up as failures.
    EXPECT_THAT(report.applied, ElementsAre("deep/er/new.txt", "sub/new name.txt", "gone.txt"));
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0].path, "taken.txt");
    // This is the system's text for a file that exists. The plan said the place was free, so the
    // refusal has to come at the moment of writing, not from the earlier check.
    EXPECT_THAT(report.failed[0].message, HasSubstr("File exists"));
    EXPECT_EQ(testing::readFile(folder / "taken.txt"), "someone else's\n");
    EXPECT_EQ(testing::readFile(folder / "deep/er/new.txt"), "n\nm\n");
    // The renamed file keeps the CRLF line ends of its source, although the patch uses LF.
    EXPECT_EQ(testing::readFile(folder / "sub/new name.txt"), "a\r\nB\r\nc\r\n");
    // A rename that changes lines writes the new file and moves the old one to the trash, so
    // "old.txt" is listed beside the real deletion, in plan order.
    EXPECT_THAT(trash.items, ElementsAre(folder / "old.txt", folder / "gone.txt"));
    EXPECT_FALSE(fs::exists(folder / "old.txt"));
    EXPECT_FALSE(fs::exists(folder / "gone.txt"));
    // No temporary files are left behind.
    for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().find(".brindleaf-"), std::string::npos) << entry.path();

    // Planning again shows the new state.
    plans = PatchPlanner::plan(patch, folder.path(), 1, false);
    // Three different proofs that the work is done: the created file holds the same text, the
    // renamed file holds the result and its old path is gone, and the deleted file is absent.
    EXPECT_EQ(plans[0].status, Status::of(Kind::alreadyApplied));
    EXPECT_EQ(plans[1].status, Status::of(Kind::alreadyApplied));
    EXPECT_EQ(plans[2].status, Status::of(Kind::alreadyApplied));
}

TEST(PatchExecutor, AStopEndsTheRunAfterTheFileUnderWay) {
    struct Case {
        int stopDuring;  // the file being removed when the stop is asked; -1: asked before the first
        std::vector<std::string> applied;
        std::vector<std::string> notStarted;
    };
    // A stop during the last file leaves nothing unstarted, so that run looks like a complete one.
    // A stop asked beforehand starts no file at all.
    const Case cases[] = {
        {-1, {}, {"x.txt", "y.txt", "z.txt"}},
        {0, {"x.txt"}, {"y.txt", "z.txt"}},
        {2, {"x.txt", "y.txt", "z.txt"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopDuring);
        testing::TemporaryFolder folder;
        std::string patchText;
        // Deletions are used because each one calls the trash function, which gives the test a
        // point in the middle of the work on a file from which to ask for the stop.
        for (const char* name : {"x.txt", "y.txt", "z.txt"}) {
            folder.write(name, "x\n");
            patchText += std::string("--- a/") + name + "\n+++ /dev/null\n@@ -1 +0,0 @@\n-x\n";
        }
        const std::vector<PatchFilePlan> plans = PatchPlanner::plan(parse(patchText), folder.path(), 1, false);
        std::stop_source stop;
        if (c.stopDuring < 0) stop.request_stop();
        int removed = 0;
        const PatchExecutor::Trash trash = [&](const fs::path& path) {
            // The counter is compared before it goes up, so it holds the index of the file being
            // removed, and -1 never matches. With 0, the stop is asked while "x.txt" is under way:
            // the removal below still happens, "x.txt" counts as applied, and the check before
            // "y.txt" ends the run.
            if (removed++ == c.stopDuring) stop.request_stop();
            fs::remove(path);
        };
        // The executor takes no token as a parameter; it finds the one of the current work, which
        // this scope sets. The scope has to be a named variable that lives through the call,
        // because a temporary would end at the semicolon.
        CancellationScope scope(stop.get_token());
        const PatchExecutor::Report report = PatchExecutor::apply(plans, trash);
        EXPECT_EQ(report.applied, c.applied);
        EXPECT_EQ(report.notStarted, c.notStarted);
        // Files left out by a stop are not failures, so a report can tell what was interrupted
        // from what went wrong.
        EXPECT_TRUE(report.failed.empty());
        for (const std::string& name : c.notStarted) EXPECT_EQ(testing::readFile(folder / name), "x\n") << name;
        for (const std::string& name : c.applied) EXPECT_FALSE(fs::exists(folder / name)) << name;
    }
}

TEST(PatchExecutor, CopiesLeaveTheSourceAlone) {
    testing::TemporaryFolder folder;
    const std::string source = "caf\xe9\r\nb\r\nc\r\n";  // Windows-1252 with CRLF
    folder.write("src.txt", source);
    folder.write("late.txt", "a\nb\nc\n");
    std::string first = copyPatch("src.txt", "deep/dup.txt");
    // Everything from the first "@@" on is replaced, since the standard hunk starts with the line
    // "a" and wouldn't fit this source. The headers before it stay, and the hunk ends with a line
    // feed so that the next section can be joined on directly.
    first.replace(first.find("@@"), std::string::npos, "@@ -1,3 +1,3 @@\n caf\xc3\xa9\n-b\n+B\n c\n");
    Patch patch = parse(first + copyPatch("late.txt", "late copy.txt"));
    std::vector<PatchFilePlan> plans = PatchPlanner::plan(patch, folder.path(), 1, false);
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(plans[0].status, Status::of(Kind::create));
    EXPECT_EQ(plans[1].status, Status::of(Kind::create));
    folder.write("late.txt", "a\nb\nc\nd\n");  // changed after planning: its copy would be stale
    FakeTrash trash;
    PatchExecutor::Report report = PatchExecutor::apply(plans, trash.function());
    EXPECT_THAT(report.applied, ElementsAre("deep/dup.txt"));
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0].path, "late copy.txt");
    EXPECT_THAT(report.failed[0].message, HasSubstr("was changed by another application"));
    EXPECT_FALSE(fs::exists(folder / "late copy.txt"));
    // Unlike a rename, a copy leaves nothing to clear away, so the trash must not have been called
    // for either source.
    EXPECT_TRUE(trash.items.empty());
    EXPECT_EQ(testing::readFile(folder / "src.txt"), source);
    // The copy takes over the encoding and line ends of its source: "é" is still the single byte
    // E9, and the changed line ends in CRLF.
    EXPECT_EQ(testing::readFile(folder / "deep/dup.txt"), "caf\xe9\r\nB\r\nc\r\n");

    // Undone, the copy goes to the trash and the source stays.
    plans = PatchPlanner::plan(patch, folder.path(), 1, true);
    // Only the first plan is a deletion. "late copy.txt" was never made, so undoing it leaves
    // nothing to do, and the report below has one entry.
    EXPECT_EQ(plans[0].status, Status::of(Kind::deleteFile));
    report = PatchExecutor::apply(plans, trash.function());
    EXPECT_THAT(report.applied, ElementsAre("deep/dup.txt"));
    EXPECT_THAT(trash.items, ElementsAre(folder / "deep/dup.txt"));
    EXPECT_EQ(testing::readFile(folder / "src.txt"), source);
}

// Renames and copies that change no line act on the file itself, whatever it holds.
TEST(PatchPlanner, WholeFileRenamesAndCopies) {
    // Bytes that can't be loaded as text, so a plan that tried to read lines would fail. The
    // lengths are given because the literals contain NULs, which would otherwise cut them short.
    const std::string image("\x89PNG\0\0\1\2\r\n", 10), other("\0other", 6);
    const std::string rename =
        "diff --git a/i.png b/img/i.png\nsimilarity index 100%\nrename from i.png\nrename to img/i.png\n";
    const std::string copy =
        "diff --git a/i.png b/img/i.png\nsimilarity index 100%\ncopy from i.png\ncopy to img/i.png\n";
    struct Case {
        const char* name;
        // References to the two strings above, which outlive the table. Only the four texts on
        // disk, the direction and the expected kind vary between rows.
        const std::string& patch;
        std::optional<std::string> from, to;  // absent: not there
        bool reverse;
        Kind kind;
    };
    // With no hunks to match, whole contents are compared. An equal file at the destination means
    // the copy is made, and a different one blocks it. A reversed rename swaps the two paths, so
    // "rename undone" is an ordinary rename from "img/i.png". A reversed copy must equal its
    // source to be deleted: an edited one is partial, and without the source the comparison can't
    // be made.
    const Case cases[] = {
        {"rename", rename, image, std::nullopt, false, Kind::ready},
        {"rename made", rename, std::nullopt, image, false, Kind::alreadyApplied},
        {"rename onto another file", rename, image, other, false, Kind::createExists},
        {"rename of a missing file", rename, std::nullopt, std::nullopt, false, Kind::missing},
        {"rename undone", rename, std::nullopt, image, true, Kind::ready},
        {"copy", copy, image, std::nullopt, false, Kind::create},
        {"copy made", copy, image, image, false, Kind::alreadyApplied},
        {"copy onto another file", copy, image, other, false, Kind::createExists},
        {"copy of a missing file", copy, std::nullopt, std::nullopt, false, Kind::missing},
        {"copy undone", copy, image, image, true, Kind::deleteFile},
        {"copy undone after an edit", copy, image, other, true, Kind::partial},
        {"copy undone when gone", copy, image, std::nullopt, true, Kind::alreadyApplied},
        {"copy undone without its source", copy, std::nullopt, image, true, Kind::unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder folder;
        if (c.from) folder.write("i.png", *c.from);
        if (c.to) folder.write("img/i.png", *c.to);
        std::vector<PatchFilePlan> plans = PatchPlanner::plan(parse(c.patch), folder.path(), 1, c.reverse);
        ASSERT_EQ(plans.size(), 1u);
        EXPECT_EQ(plans[0].status.kind, c.kind) << plans[0].status.title();
    }
}

TEST(PatchExecutor, MovesAndCopiesTheFileItself) {
    testing::TemporaryFolder folder;
    // The script mixes CRLF and LF. Loading it as text and saving it again would make the line
    // ends uniform, so finding the same bytes later shows that the file itself was moved.
    const std::string image("\x89PNG\0\0\1\2\r\n", 10), script = "#!/bin/sh\r\necho\n";
    folder.write("i.png", image);
    folder.write("run.sh", script);
    fs::permissions(folder / "run.sh", fs::perms(0750));
    // A time well in the past, so a file written anew during the test could not have it by chance.
    // It is set after the contents, since writing them would update it.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1000);
    fs::last_write_time(folder / "i.png", past);
    fs::last_write_time(folder / "run.sh", past);
    Patch patch = parse(
        "diff --git a/i.png b/img/i.png\nsimilarity index 100%\ncopy from i.png\ncopy to img/i.png\n"
        "diff --git a/run.sh b/bin/run\nsimilarity index 100%\nrename from run.sh\nrename to bin/run\n");
    std::vector<PatchFilePlan> plans = PatchPlanner::plan(patch, folder.path(), 1, false);
    FakeTrash trash;
    PatchExecutor::Report report = PatchExecutor::apply(plans, trash.function());
    EXPECT_THAT(report.applied, ElementsAre("img/i.png", "bin/run"));
    EXPECT_TRUE(report.failed.empty());
    // A rename without changed lines moves the file directly. There is no old version left over
    // for the trash, unlike a rename that edits lines.
    EXPECT_TRUE(trash.items.empty());
    EXPECT_EQ(testing::readFile(folder / "i.png"), image);
    EXPECT_EQ(testing::readFile(folder / "img/i.png"), image);
    EXPECT_EQ(fs::last_write_time(folder / "img/i.png"), past);
    EXPECT_FALSE(fs::exists(folder / "run.sh"));
    EXPECT_EQ(testing::readFile(folder / "bin/run"), script);
    EXPECT_EQ(fs::status(folder / "bin/run").permissions(), fs::perms(0750));
    EXPECT_EQ(fs::last_write_time(folder / "bin/run"), past);

    // Undone: the copy goes to the trash, the script moves back.
    plans = PatchPlanner::plan(patch, folder.path(), 1, true);
    report = PatchExecutor::apply(plans, trash.function());
    // In reverse the script is reported under "run.sh", the path it returns to. The copy keeps its
    // path in the report, as it is only removed, and it alone goes to the trash.
    EXPECT_THAT(report.applied, ElementsAre("img/i.png", "run.sh"));
    EXPECT_THAT(trash.items, ElementsAre(folder / "img/i.png"));
    EXPECT_EQ(testing::readFile(folder / "run.sh"), script);
    EXPECT_EQ(fs::status(folder / "run.sh").permissions(), fs::perms(0750));

    // Something placed at the destination after planning is never replaced.
    plans = PatchPlanner::plan(patch, folder.path(), 1, false);
    folder.write("bin/run", "mine\n");
    report = PatchExecutor::apply(plans, trash.function());
    EXPECT_THAT(report.applied, ElementsAre("img/i.png"));
    ASSERT_EQ(report.failed.size(), 1u);
    // The move must not replace a file that has appeared at its destination. It fails as a
    // creation would, and the script stays under its old name with its contents whole.
    EXPECT_THAT(report.failed[0].message, HasSubstr("File exists"));
    EXPECT_EQ(testing::readFile(folder / "bin/run"), "mine\n");
    EXPECT_EQ(testing::readFile(folder / "run.sh"), script);
}

// Modes: a new file gets the usual mode, executable when the patch says so; a rename that changes
// lines keeps its source's mode; mode lines change the mode of the file edited.
TEST(PatchExecutor, GivesTheModesThePatchAsks) {
    testing::TemporaryFolder folder;
    folder.write("tool", "a\nb\nc\n");
    // An unusual mode, with execute but not read for the group. A mode worked out from defaults or
    // from read bits wouldn't give it, so finding it again shows that it was taken from the
    // source.
    fs::permissions(folder / "tool", fs::perms(0710));
    folder.write("edit.sh", "a\nb\nc\n");
    fs::permissions(folder / "edit.sh", fs::perms(0640));
    folder.write("plain", "a\nb\nc\n");
    fs::permissions(folder / "plain", fs::perms(0755));
    // Shared by the last three sections, whose files start out with equal text, so that only their
    // modes set them apart.
    const std::string change = "@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n";
    Patch patch = parse(
        "diff --git a/new.sh b/new.sh\nnew file mode 100755\n--- /dev/null\n+++ b/new.sh\n@@ -0,0 +1 @@\n+x\n"
        "diff --git a/new.txt b/new.txt\nnew file mode 100644\n--- /dev/null\n+++ b/new.txt\n@@ -0,0 +1 "
        "@@\n+x\n"
        "diff --git a/tool b/bin/tool\nsimilarity index 80%\nrename from tool\nrename to bin/tool\n--- "
        "a/tool\n+++ b/bin/tool\n" +
        change + "diff --git a/edit.sh b/edit.sh\nold mode 100644\nnew mode 100755\n--- a/edit.sh\n+++ b/edit.sh\n" +
        change + "diff --git a/plain b/plain\nold mode 100755\nnew mode 100644\n--- a/plain\n+++ b/plain\n" + change);
    std::vector<PatchFilePlan> plans = PatchPlanner::plan(patch, folder.path(), 1, false);
    FakeTrash trash;
    PatchExecutor::Report report = PatchExecutor::apply(plans, trash.function());
    EXPECT_EQ(report.applied.size(), 5u);
    EXPECT_TRUE(report.failed.empty());
    // Asked for at run time, because the usual mode for new files can differ between the
    // environments in which the tests run.
    const fs::perms usual = fs::perms(files::defaultFileMode());
    // Execute is granted wherever read is: the read bits shifted right by two are the execute
    // bits. With a usual mode of 0644, 0444 becomes 0111 and the new script gets 0755. By the same
    // rule "edit.sh" goes from 0640 to 0750, with nothing added for others, although the patch
    // says 100755. For "plain" the execute bits are taken away, which leaves 0644.
    const struct {
        const char* path;
        fs::perms mode;
    } expected[] = {
        {"new.sh", usual | fs::perms((int(usual) & 0444) >> 2)},
        {"new.txt", usual},
        {"bin/tool", fs::perms(0710)},
        {"edit.sh", fs::perms(0750)},
        {"plain", fs::perms(0644)},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.path);
        EXPECT_EQ(fs::status(folder / e.path).permissions(), e.mode);
        // The two new files hold "x" and the three edited ones the changed text, so a mode change
        // on its own, without the lines, would be noticed.
        EXPECT_THAT(testing::readFile(folder / e.path), ::testing::AnyOf("x\n", "a\nB\nc\n"));
    }
}

TEST(PatchExecutor, TrashFailuresAndReverseApplication) {
    testing::TemporaryFolder folder;
    // The folder starts in the state the patch leaves behind, with "B" in place and the created
    // file present, because the patch is applied in reverse.
    folder.write("f.txt", "a\nB\nc\n");
    folder.write("d.txt", "x\n");
    Patch patch = parse(std::string(kChangeB) + "--- /dev/null\n+++ b/d.txt\n@@ -0,0 +1 @@\n+x\n");
    // Reversed: undo the change, and delete the file the patch created.
    std::vector<PatchFilePlan> plans = PatchPlanner::plan(patch, folder.path(), 1, true);
    EXPECT_EQ(plans[0].status, Status::of(Kind::ready));
    EXPECT_EQ(plans[1].status, Status::of(Kind::deleteFile));
    FakeTrash trash;
    trash.fail = true;
    PatchExecutor::Report report = PatchExecutor::apply(plans, trash.function());
    EXPECT_THAT(report.applied, ElementsAre("f.txt"));
    // The text of the error is reported unchanged. The extra parentheses keep the commas within
    // the braces from being taken as separate macro arguments.
    EXPECT_EQ(report.failed, (std::vector<PatchExecutor::Report::Failure>{{"d.txt", "The trash is full."}}));
    // The edit made before the failure stays. There is no rolling back across files, so a run can
    // end partly done, and the report says which files those are.
    EXPECT_EQ(testing::readFile(folder / "f.txt"), "a\nb\nc\n");
    EXPECT_TRUE(fs::exists(folder / "d.txt"));
}

}  // namespace
}  // namespace brindleaf
