/*
 * Checks the folder analysis on real directory trees, and the choices offered for its conflicts.
 * The tree tests build base, left and right under a temporary folder, run the analysis and then
 * look up items by relative path or compare whole lists. Nearly every path is named after the case
 * it sets up, so the setup lines and the expected rows can be matched by name. The last test needs
 * no files and checks only the resolution functions.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/cancellation.h"
#include "core/base/test_support.h"
#include "core/folder_merge/folder_merge_test_support.h"
#include "core/folder_merge/folder_merger.h"
#include "core/folders/folder_comparison_error.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using Outcome = FolderMergeItem::Outcome;
using Conflict = FolderMergeItem::Conflict;
using Resolution = FolderMergeResolution;

// The length is given because the third byte is a NUL, where construction from a plain C string
// would stop after two bytes. The 12 covers the 11 characters written and the closing NUL of the
// literal.
const std::string kBinary("\x01\x02\x00\x03 binary", 12);

// Adds to the three-tree fixture a way to make folders without files and a lookup by path.
class FolderMergeAnalysisTest : public testing::ThreeTreesTest {
protected:
    // Missing parents are created as well. An empty folder yields no item, so it can show up only
    // in the folder list of the plan.
    void folder(const std::string& side, const std::string& path) { fs::create_directories(m_temporary / side / path); }

    // Returns a reference into the plan, so the plan must outlive it. A missing path throws, which
    // fails the test with the path in the message instead of reading an item that is not there.
    static const FolderMergeItem& item(const FolderMergePlan& plan, const std::string& path) {
        for (const FolderMergeItem& item : plan.items) {
            if (item.relativePath == path) return item;
        }
        throw std::runtime_error("no item " + path);
    }
};

TEST_F(FolderMergeAnalysisTest, EmptyFoldersGiveAnEmptyPlan) {
    FolderMergePlan plan = analyze();
    EXPECT_TRUE(plan.items.empty());
    EXPECT_TRUE(plan.folders.empty());
    // Even an empty plan carries the roots it was made from.
    EXPECT_EQ(plan.left, m_temporary / "left");
}

// Puts one path in the trees for each way the two sides can relate to the base, then checks all
// outcomes against one table.
TEST_F(FolderMergeAnalysisTest, OutcomeTable) {
    put("left", "added-left", "l");
    put("right", "added-right", "r");
    put("left", "added-same", "s");
    put("right", "added-same", "s");
    put("left", "added-text", "one\n");
    put("right", "added-text", "two\n");
    // One side that is not text is enough to make the conflict binary; the right file is ordinary
    // text.
    put("left", "added-binary", kBinary);
    put("right", "added-binary", "text\n");
    // Only the base has this file, so both sides are absent, equal to each other and different
    // from the base: the same change.
    put("base", "deleted-both", "b");
    everywhere("deleted-right", "b");
    fs::remove(m_temporary / "right" / "deleted-right");
    // The right side never gets this file. Left went from "b" to "changed", so the deletion on the
    // right meets a change and becomes a conflict, unlike "deleted-right" above, where left still
    // equals the base.
    put("base", "deleted-right-changed", "b");
    put("left", "deleted-right-changed", "changed");
    everywhere("deleted-left", "b");
    fs::remove(m_temporary / "left" / "deleted-left");
    put("base", "deleted-left-changed", "b");
    put("right", "deleted-left-changed", "changed");
    everywhere("unchanged", "b");
    everywhere("changed-right", "b");
    put("right", "changed-right", "r!");
    everywhere("changed-left", "b");
    put("left", "changed-left", "l!");
    everywhere("changed-same", "b");
    put("left", "changed-same", "both");
    put("right", "changed-same", "both");
    everywhere("changed-text", "b\n");
    put("left", "changed-text", "left\n");
    put("right", "changed-text", "right\n");
    // Both sides are text and only the base is not, which shows that the base counts in the text
    // test.
    put("base", "changed-base-binary", kBinary);
    put("left", "changed-base-binary", "left\n");
    put("right", "changed-base-binary", "right\n");
    // All versions are 4 bytes long, so the size check cannot tell them apart and the contents
    // have to be compared.
    everywhere("same-size", "abcd");
    put("right", "same-size", "abce");

    FolderMergePlan plan = analyze();
    struct Row {
        const char* path;
        Outcome outcome;
    };
    const Row rows[] = {
        {"added-left", Outcome::takeLeft("Added")},
        {"added-right", Outcome::takeRight("Added")},
        {"added-same", Outcome::sameChange()},
        {"added-text", Outcome::conflicting(Conflict::text)},
        {"added-binary", Outcome::conflicting(Conflict::binary)},
        {"deleted-both", Outcome::sameChange()},
        {"deleted-right", Outcome::takeRight("Deleted")},
        {"deleted-right-changed", Outcome::conflicting(Conflict::deletedOnRight)},
        {"deleted-left", Outcome::takeLeft("Deleted")},
        {"deleted-left-changed", Outcome::conflicting(Conflict::deletedOnLeft)},
        {"unchanged", Outcome::unchanged()},
        {"changed-right", Outcome::takeRight("Changed")},
        {"changed-left", Outcome::takeLeft("Changed")},
        {"changed-same", Outcome::sameChange()},
        {"changed-text", Outcome::conflicting(Conflict::text)},
        {"changed-base-binary", Outcome::conflicting(Conflict::binary)},
        {"same-size", Outcome::takeRight("Changed")},
    };
    // Looking up each row would not notice an extra item, so the total is compared too.
    EXPECT_EQ(plan.items.size(), std::size(rows));
    for (const Row& row : rows) EXPECT_EQ(item(plan, row.path).outcome, row.outcome) << row.path;

    // A deletion taken from the right keeps the locations in base and left, while the right
    // location stays empty.
    const FolderMergeItem& deleted = item(plan, "deleted-right");
    EXPECT_EQ(deleted.base, m_temporary / "base" / "deleted-right");
    EXPECT_EQ(deleted.left, m_temporary / "left" / "deleted-right");
    EXPECT_FALSE(deleted.right);

    std::vector<std::string> conflicts;
    // Conflicts and changes keep the order of the plan, so the exact sequence is checked. The 17
    // rows split into 6 conflicts, 10 changes and 1 unchanged path that is in neither list.
    for (const FolderMergeItem& conflict : plan.conflicts()) conflicts.push_back(conflict.relativePath);
    EXPECT_THAT(conflicts, ElementsAre("added-binary", "added-text", "changed-base-binary", "changed-text",
                                       "deleted-left-changed", "deleted-right-changed"));
    std::vector<std::string> changes;
    for (const FolderMergeItem& change : plan.changes()) changes.push_back(change.relativePath);
    EXPECT_THAT(changes, ElementsAre("added-left", "added-right", "added-same", "changed-left", "changed-right",
                                     "changed-same", "deleted-both", "deleted-left", "deleted-right", "same-size"));
}

// Covers entries that are not plain files, and paths where one side has a folder and the other a
// file.
TEST_F(FolderMergeAnalysisTest, KindsLinksAndSpecialFiles) {
    everywhere("file-vs-folder", "same as base");
    // The file must go first, because a folder cannot be created at a path that a file still
    // occupies.
    fs::remove(m_temporary / "right" / "file-vs-folder");
    put("right", "file-vs-folder/inside", "x");
    // The mirror image of the case above, this time with nothing in the base: the mismatch depends
    // only on left and right.
    put("right", "folder-vs-file", "r");
    put("left", "folder-vs-file/inside", "x");
    // The link target is never created, so equality has to come from the destination text. The
    // pipes must compare equal without being opened, as opening one with no writer could block the
    // test.
    for (const char* side : {"base", "left", "right"}) {
        ::symlink("target-a", (m_temporary / side / "link").c_str());
        ::mkfifo((m_temporary / side / "pipe").c_str(), 0600);
    }
    ::symlink("target-b", (m_temporary / "right" / "link2").c_str());
    ::symlink("target-b", (m_temporary / "left" / "link2").c_str());
    // Left equals the base and right has turned into a link, so the different kind counts as an
    // ordinary change on one side, not as a kind mismatch.
    put("base", "link-vs-file", "x");
    put("left", "link-vs-file", "x");
    ::symlink("x", (m_temporary / "right" / "link-vs-file").c_str());
    // A pipe facing changed files on both sides is a binary conflict and is never opened.
    put("base", "pipe-changed", "b");
    ::mkfifo((m_temporary / "left" / "pipe-changed").c_str(), 0600);
    put("right", "pipe-changed", "text\n");

    FolderMergePlan plan = analyze();
    EXPECT_EQ(item(plan, "file-vs-folder").outcome, Outcome::conflicting(Conflict::kindMismatch));
    EXPECT_EQ(item(plan, "folder-vs-file").outcome, Outcome::conflicting(Conflict::kindMismatch));
    EXPECT_EQ(item(plan, "link").outcome, Outcome::unchanged());
    EXPECT_EQ(item(plan, "link2").outcome, Outcome::sameChange());
    EXPECT_EQ(item(plan, "link-vs-file").outcome, Outcome::takeRight("Changed"));
    EXPECT_EQ(item(plan, "pipe").outcome, Outcome::unchanged());
    EXPECT_EQ(item(plan, "pipe-changed").outcome, Outcome::conflicting(Conflict::binary));
    // The clash at the parent path does not hide its contents: the file inside still gets an item
    // of its own.
    EXPECT_EQ(item(plan, "file-vs-folder/inside").outcome, Outcome::takeRight("Added"));
}

// Checks the two orders a plan uses, which folders survive, and that excluded names stay out.
TEST_F(FolderMergeAnalysisTest, OrderAndFolders) {
    // The file "b/x" also creates the folder "b", which is why "b" is expected among the folders
    // below.
    for (const char* name : {"item10", "Item2", "item1", "b/x", "a"}) put("left", name, "x");
    // In base and left but not on the right, so the right side deleted it and it must not be in
    // the plan, whatever its name suggests.
    folder("base", "kept-left-only");
    folder("left", "kept-left-only");
    folder("right", "added-right");
    folder("left", "added-both");
    folder("right", "added-both");
    // Neither side has this folder any more, so it must be missing from the result.
    folder("base", "base-only");
    folder("left", "Zebra");
    folder("left", "apple");
    everywhere(".DS_Store", "x");
    // Both entries under "deep" are excluded, yet "deep" itself is a new folder on the left and is
    // still listed.
    put("left", "deep/.DS_Store", "x");
    put("left", "deep/.git/config", "x");

    FolderMergePlan plan = analyze();
    std::vector<std::string> paths;
    for (const FolderMergeItem& entry : plan.items) paths.push_back(entry.relativePath);
    // Items sort as a person would expect: case is ignored and digits compare as numbers, so 2
    // comes before 10.
    EXPECT_THAT(paths, ElementsAre("a", "b/x", "item1", "Item2", "item10"));
    // Folders sort by code point, so the capital in "Zebra" puts it ahead of every lowercase name.
    EXPECT_THAT(plan.folders, ElementsAre("Zebra", "added-both", "added-right", "apple", "b", "deep"));
}

// A root that does not exist must throw, not pass for an empty tree, which would turn every base
// file into a deletion.
TEST_F(FolderMergeAnalysisTest, UnreadableFoldersAndCancellation) {
    EXPECT_THROW(FolderMerger::analyze(m_temporary / "base", m_temporary / "missing", m_temporary / "right"),
                 FolderComparisonError);
    put("left", "x", "x");
    std::stop_source stop;
    stop.request_stop();
    // The token reaches the analysis through this scope and not as an argument. Stop is requested
    // beforehand, so the first cancellation check throws.
    CancellationScope scope(stop.get_token());
    EXPECT_THROW(analyze(), CancellationError);
}

// The failure lies one level down, so the error has to travel out of the recursive walk.
TEST_F(FolderMergeAnalysisTest, UnreadableSubfolderFailsTheAnalysis) {
    ASSERT_EQ(::chmod(m_temporary.path().c_str(), 0755), 0);  // open to the unprivileged user
    put("right", "sub/x", "x");
    ::chmod((m_temporary / "right" / "sub").c_str(), 0);
    // Root is not held back by permission bits, so the analysis must run as another user for mode
    // 0 to matter. An empty string means the expected error was thrown.
    std::string problem = testing::asUnprivilegedUser([&] {
        try {
            analyze();
            return std::string("the analysis succeeded");
        } catch (const FolderComparisonError&) {
            return std::string();
        }
    });
    EXPECT_EQ(problem, "");
}

TEST(FolderMergeResolutionTest, ChoicesDefaultsAndTitles) {
    using R = Resolution;
    struct Row {
        Conflict conflict;
        std::vector<R> choices;
    };
    const Row rows[] = {
        {Conflict::text, {R::mergeText, R::useLeft, R::useRight, R::keepBoth}},
        {Conflict::binary, {R::keepBoth, R::useLeft, R::useRight}},
        {Conflict::deletedOnLeft, {R::useRight, R::omit}},
        {Conflict::deletedOnRight, {R::useLeft, R::omit}},
        {Conflict::kindMismatch, {R::keepBoth, R::omit}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "conflict " << static_cast<int>(row.conflict));
        EXPECT_EQ(FolderMergeResolutions::choices(row.conflict), row.choices);
        // The default must be the first choice, so reordering a list also changes what is
        // preselected.
        EXPECT_EQ(FolderMergeResolutions::defaultFor(row.conflict), row.choices.front());
    }
    std::vector<std::string> titles;
    for (R resolution : FolderMergeResolutions::allCases) {
        titles.emplace_back(FolderMergeResolutions::title(resolution));
        // Every resolution must survive the trip to its raw value and back.
        EXPECT_EQ(FolderMergeResolutions::fromRawValue(FolderMergeResolutions::rawValue(resolution)), resolution);
    }
    EXPECT_THAT(titles, ElementsAre("Merge text", "Use left", "Use right", "Keep both", "Leave out"));
    EXPECT_EQ(FolderMergeResolutions::rawValue(R::omit), "omit");
    // The title is "Leave out" but the raw value is "omit", so a name derived from the title must
    // not parse.
    EXPECT_FALSE(FolderMergeResolutions::fromRawValue("leaveOut"));
}

}  // namespace
}  // namespace brindleaf
