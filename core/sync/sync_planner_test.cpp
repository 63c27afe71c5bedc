/*
 * Checks SyncPlanner::plan by feeding it small hand-built comparison trees and comparing the
 * resulting plan with an exact expected list. Each tree is built in memory from leaf and branch
 * nodes, so file sizes, dates and statuses are written out beside the expectations. The steps and
 * conflicts helpers flatten a plan into strings, and find picks out one operation when its sizes
 * or expected states matter. Several tests share sampleTree, so a change to that tree shifts the
 * expectations for update, mirror and two-way mode together. The order of operations is part of
 * what is checked, because later steps rely on earlier ones.
 */
#include "core/sync/sync_planner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/sync/sync_test_support.h"

namespace brindleaf {
namespace {

using namespace synctest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Action = SyncOperation::Action;
using S = FolderComparisonStatus;
using D = TransferDirection;

// Renders each operation as its id followed by its reason, in plan order. The id already holds
// side, path and action, as in "right:new:createFolder", so one ElementsAre over these strings
// checks all of that plus the sequence and the wording.
std::vector<std::string> steps(const SyncPlan& plan) {
    std::vector<std::string> lines;
    for (const SyncOperation& operation : plan.operations)
        lines.push_back(operation.id() + " (" + operation.reason + ")");
    return lines;
}

// Conflicts are flattened the same way, as path and reason in plan order, so rewording a reason in
// the planner makes these expectations fail.
std::vector<std::string> conflicts(const SyncPlan& plan) {
    std::vector<std::string> lines;
    for (const SyncConflict& conflict : plan.conflicts) lines.push_back(conflict.relativePath + ": " + conflict.reason);
    return lines;
}

// Returns a reference into the plan's own operations, so the plan must outlive it; callers keep
// the plan in a named variable. An unknown id throws, which GoogleTest reports as a failure of the
// running test instead of letting it go on with a wrong operation.
const SyncOperation& find(const SyncPlan& plan, const std::string& id) {
    for (const SyncOperation& operation : plan.operations) {
        if (operation.id() == id) return operation;
    }
    throw std::runtime_error("no operation " + id);
}

// A small tree that exercises every status:
//   docs/          different folder
//     same.txt     identical
//     newer.txt    left 2.5 s newer
//     older.txt    right 2.5 s newer
//     tie.txt      2.0 s apart
//   new/           left only, with sub/ and two files
//   extra.txt      right only
//   clash          left file, right folder
//   locked         unreadable
FolderComparisonResult sampleTree() {
    // The date gaps sit on both sides of dateTolerance: 1002.5 against 1000 is 2.5 s and counts as
    // newer, while 1002.0 against 1000 is exactly 2.0 s and does not, because the gap must be
    // strictly greater. The sizes mostly differ, so a byte count shows which file it came from.
    return comparison({
        branch("docs", folder(), folder(), S::different,
               {leaf("docs/same.txt", file(1), file(1), S::identical),
                leaf("docs/newer.txt", file(10, 1002.5), file(11, 1000), S::different),
                leaf("docs/older.txt", file(12, 1000), file(13, 1002.5), S::different),
                leaf("docs/tie.txt", file(14, 1002.0), file(15, 1000), S::different)}),
        branch("new", folder(), std::nullopt, S::leftOnly,
               {branch("new/sub", folder(), std::nullopt, S::leftOnly,
                       {leaf("new/sub/deep.txt", file(5), std::nullopt, S::leftOnly)}),
                leaf("new/a.txt", file(7), std::nullopt, S::leftOnly)}),
        leaf("extra.txt", std::nullopt, file(3), S::rightOnly),
        leaf("clash", file(2), folder(), S::kindMismatch),
        [] {
            // The node is built with the bare status first and then given one that carries a
            // message, because the planner quotes that message after "Can't be read: " in its
            // conflict.
            FolderComparisonNode node = branch("locked", folder(), folder(), S::unreadable, {});
            node.status = status(S::unreadable, "Permission denied");
            return node;
        }(),
    });
}

// Runs every listed mode over both an empty tree and a tree of identical items, since neither
// gives the planner anything to do.
TEST(SyncPlannerTest, EmptyOrIdenticalComparisonsPlanNothingInEveryMode) {
    const FolderComparisonResult identical =
        comparison({branch("d", folder(), folder(), S::identical, {leaf("d/x", file(1), file(1), S::identical)}),
                    leaf("y", file(2), file(2), S::identical)});
    // The one-way modes use opposite directions, and copySelected gets an empty selection, so it
    // also covers the case where nothing was chosen.
    const SyncMode modes[] = {SyncMode::update(D::leftToRight), SyncMode::mirror(D::rightToLeft),
                              SyncMode::updateBoth(), SyncMode::copySelected(D::leftToRight, {})};
    for (const SyncMode& mode : modes) {
        for (const FolderComparisonResult& result : {comparison({}), identical}) {
            SyncPlan plan = SyncPlanner::plan(result, mode, std::nullopt);
            // The mode title is streamed into the message because the assertion sits in a nested
            // loop and would not otherwise say which mode failed.
            EXPECT_TRUE(plan.operations.empty()) << mode.title();
            EXPECT_TRUE(plan.conflicts.empty()) << mode.title();
        }
    }
}

TEST(SyncPlannerTest, UpdateCopiesMissingAndNewerAndKeepsEverythingElse) {
    SyncPlan plan = SyncPlanner::plan(sampleTree(), SyncMode::update(D::leftToRight), std::nullopt);
    // Folder creations come first, parents before children, so that new/sub exists before
    // new/sub/deep.txt is copied into it. Replacements and copies follow in tree order.
    EXPECT_THAT(steps(plan), ElementsAre("right:new:createFolder (Missing on the right side)",
                                         "right:new/sub:createFolder (Missing on the right side)",
                                         "right:docs/newer.txt:replace (Newer on the left side)",
                                         "right:new/sub/deep.txt:copy (Missing on the right side)",
                                         "right:new/a.txt:copy (Missing on the right side)"));
    EXPECT_THAT(conflicts(plan), ElementsAre("docs/older.txt: The right file is newer, so it isn't replaced",
                                             "docs/tie.txt: Both files have the same date but different contents",
                                             "clash: A file on one side and a folder on the other",
                                             "locked: Can't be read: Permission denied"));
    // An operation carries the state of both files as the comparison saw them: the left file as
    // source and the right file as target.
    const SyncOperation& replace = find(plan, "right:docs/newer.txt:replace");
    EXPECT_EQ(replace.expectedSource, file(10, 1002.5));
    EXPECT_EQ(replace.expectedTarget, file(11, 1000));
    // The count is the size of the source, 10, not the 11 bytes of the file being replaced.
    EXPECT_EQ(replace.byteCount, 10u);
    EXPECT_EQ(find(plan, "right:new/a.txt:copy").byteCount, 7u);
    EXPECT_EQ(find(plan, "right:new:createFolder").byteCount, 0u);
    // 10 for docs/newer.txt, 5 for new/sub/deep.txt and 7 for new/a.txt make 22; folder creations
    // add nothing.
    EXPECT_EQ(plan.bytesToCopy(), 22u);
    EXPECT_FALSE(plan.lastSync);
}

// Reversing the direction swaps the roles: docs/older.txt, a conflict when copying to the right,
// is now the newer source, and the left-only folder new is left alone.
TEST(SyncPlannerTest, UpdateLeftAndMissingDates) {
    SyncPlan plan = SyncPlanner::plan(sampleTree(), SyncMode::update(D::rightToLeft), std::nullopt);
    EXPECT_THAT(steps(plan), ElementsAre("left:docs/older.txt:replace (Newer on the right side)",
                                         "left:extra.txt:copy (Missing on the left side)"));
    // A missing date can't make either file newer, so even against a date of 5000 the pair lands
    // in the same conflict as two equal dates.
    SyncPlan undated = SyncPlanner::plan(comparison({leaf("a", file(1, std::nullopt), file(2, 5000), S::different)}),
                                         SyncMode::update(D::leftToRight));
    EXPECT_THAT(conflicts(undated), ElementsAre("a: Both files have the same date but different contents"));
}

// Mirror makes the right side match the left, so dates stop mattering: newer.txt, older.txt and
// tie.txt are all replaced, and only the unreadable folder remains a conflict.
TEST(SyncPlannerTest, MirrorReplacesTrashesAndSwapsKinds) {
    SyncPlan plan = SyncPlanner::plan(sampleTree(), SyncMode::mirror(D::leftToRight), std::nullopt);
    // The order has four stages. Items in the way of another kind are trashed first, which frees
    // the path clash for the file copied there later. Then come folder creations, then
    // replacements and copies, and finally the trashing of items found only on the right, such as
    // extra.txt.
    EXPECT_THAT(steps(plan), ElementsAre("right:clash:moveToTrash (A file replaces this folder)",
                                         "right:new:createFolder (Missing on the right side)",
                                         "right:new/sub:createFolder (Missing on the right side)",
                                         "right:docs/newer.txt:replace (Different from the left side)",
                                         "right:docs/older.txt:replace (Different from the left side)",
                                         "right:docs/tie.txt:replace (Different from the left side)",
                                         "right:new/sub/deep.txt:copy (Missing on the right side)",
                                         "right:new/a.txt:copy (Missing on the right side)",
                                         "right:clash:copy (Replaces the folder moved to the Trash)",
                                         "right:extra.txt:moveToTrash (Only on the right side)"));
    EXPECT_THAT(conflicts(plan), ElementsAre("locked: Can't be read: Permission denied"));
    // The first half of the swap removes something and copies nothing, so it records only the
    // folder it expects to find on the right and leaves the source empty.
    const SyncOperation& swap = find(plan, "right:clash:moveToTrash");
    EXPECT_EQ(swap.containedFiles, 1);
    EXPECT_EQ(swap.expectedTarget, folder());
    EXPECT_FALSE(swap.expectedSource);
    EXPECT_EQ(find(plan, "right:clash:copy").byteCount, 2u);
    // Three replacements and two moves to the Trash make 5; the two folder creations and three
    // copies don't count.
    EXPECT_EQ(plan.destructiveCount(), 5);
}

// The opposite swap, a folder taking the place of a file. The folder arrives through a single copy
// operation instead of a createFolder followed by its contents, and that operation reports 0
// bytes.
TEST(SyncPlannerTest, MirrorFolderReplacingFileComesFirstAndIsCopiedWhole) {
    SyncPlan plan = SyncPlanner::plan(comparison({leaf("x", folder(), file(4), S::kindMismatch)}),
                                      SyncMode::mirror(D::leftToRight));
    EXPECT_THAT(steps(plan), ElementsAre("right:x:moveToTrash (A folder replaces this file)",
                                         "right:x:copy (Replaces the file moved to the Trash)"));
    EXPECT_EQ(plan.operations[0].containedFiles, 1);
    EXPECT_EQ(plan.operations[1].byteCount, 0u);
}

// When the comparison has paired a left-only file with a right-only one as a rename, mirror moves
// the existing right-hand file instead of copying one and trashing the other.
TEST(SyncPlannerTest, MirrorMovesRenamedFilesAndTrashesDeepestFirst) {
    // "docs/report.txt" on the left was "old/report.txt" on the right, inside a right-only folder.
    MovedFile moved{"docs/report.txt", "old/report.txt", file(9, 1000), file(9, 999)};
    // The moved file appears in the tree twice, as left-only at its new place and right-only at
    // its old one, and again in the list of moves. The planner has to use the list to keep both
    // nodes from producing operations of their own.
    FolderComparisonResult result =
        comparison({branch("docs", folder(), std::nullopt, S::leftOnly,
                           {leaf("docs/report.txt", file(9, 1000), std::nullopt, S::leftOnly)}),
                    branch("old", std::nullopt, folder(), S::rightOnly,
                           {leaf("old/report.txt", std::nullopt, file(9, 999), S::rightOnly),
                            leaf("old/junk.txt", std::nullopt, file(1), S::rightOnly),
                            branch("old/inner", std::nullopt, folder(), S::rightOnly,
                                   {leaf("old/inner/x", std::nullopt, file(1), S::rightOnly)})})},
                   {moved});
    SyncPlan plan = SyncPlanner::plan(result, SyncMode::mirror(D::leftToRight));
    // The position of the move matters on both sides. It needs docs to exist first, and it must
    // run before old is trashed, or report.txt would go to the Trash with its folder. The folder
    // old is trashed as one item, with no separate operations for its contents.
    EXPECT_THAT(steps(plan), ElementsAre("right:docs:createFolder (Missing on the right side)",
                                         "right:docs/report.txt:move (Renamed from old/report.txt)",
                                         "right:old:moveToTrash (Only on the right side)"));
    const SyncOperation& move = find(plan, "right:docs/report.txt:move");
    EXPECT_EQ(move.originalPath, "old/report.txt");
    // The source is the left file that the result should match, dated 1000, and the target is the
    // right file at its old path, dated 999. No content is transferred, so the byte count is 0.
    EXPECT_EQ(move.expectedSource, file(9, 1000));
    EXPECT_EQ(move.expectedTarget, file(9, 999));
    EXPECT_EQ(move.byteCount, 0u);
    // Of the three files listed under old, report.txt has been moved out by then, leaving junk.txt
    // and inner/x.
    EXPECT_EQ(find(plan, "right:old:moveToTrash").containedFiles, 2);

    // Without the move, trash operations come deepest first and keep their order at one depth.
    SyncPlan trashOnly = SyncPlanner::plan(comparison({leaf("a", std::nullopt, file(1), S::rightOnly),
                                                       branch("b", folder(), folder(), S::different,
                                                              {leaf("b/c", std::nullopt, file(1), S::rightOnly),
                                                               leaf("b/d", std::nullopt, file(1), S::rightOnly)}),
                                                       leaf("e", std::nullopt, file(1), S::rightOnly)}),
                                           SyncMode::mirror(D::leftToRight));
    // b/c and b/d lie one level deeper than a and e, so they go first although a precedes them in
    // the tree. Within a level the tree order is kept: a before e.
    EXPECT_THAT(
        steps(trashOnly),
        ElementsAre("right:b/c:moveToTrash (Only on the right side)", "right:b/d:moveToTrash (Only on the right side)",
                    "right:a:moveToTrash (Only on the right side)", "right:e:moveToTrash (Only on the right side)"));
}

// The right spells the folder's name decomposed; the comparison paired it with the left's
// composed name. Operations on the right use the right's own names, also for a move's old place.
TEST(SyncPlannerTest, MirrorRenamesUnderTheDestinationsOwnNames) {
    // Both strings display as the same word, but the first ends in one code point and the second
    // in a plain e plus a combining accent, so they are unequal as strings.
    const std::string composed = "caf\u00e9";
    const std::string decomposed = "cafe\u0301";
    MovedFile moved{composed + "/new.txt", composed + "/old.txt", file(9, 1000), file(9, 999)};
    FolderComparisonNode folderNode = branch(composed, folder(), folder(), S::different,
                                             {leaf(composed + "/new.txt", file(9, 1000), std::nullopt, S::leftOnly),
                                              leaf(composed + "/old.txt", std::nullopt, file(9, 999), S::rightOnly)});
    // Only the folder node gets the different right-hand name. Its children still carry composed
    // paths, so the planner must work out their right-hand paths from the folder above them.
    folderNode.rightRelativePath = decomposed;
    SyncPlan plan = SyncPlanner::plan(comparison({folderNode}, {moved}), SyncMode::mirror(D::leftToRight));
    // The single operation also shows that old.txt isn't trashed and new.txt isn't copied. ASSERT
    // stops the test here, because the next line would otherwise index a list that may be empty.
    ASSERT_EQ(plan.operations.size(), 1u);
    const SyncOperation& move = plan.operations[0];
    // The id keeps the comparison's composed path, while the path on the right side uses the
    // decomposed folder name.
    EXPECT_EQ(move.id(), "right:" + composed + "/new.txt:move");
    EXPECT_EQ(move.path(PaneSide::right), decomposed + "/new.txt");
    EXPECT_EQ(move.originalPath, decomposed + "/old.txt");
    EXPECT_EQ(move.reason, "Renamed from " + decomposed + "/old.txt");
}

// The right file is dated 9000 against 1000 on the left and is still replaced. A right-only folder
// without children is trashed with a file count of 0.
TEST(SyncPlannerTest, MirrorReplacesNewerDestinationAndCountsEmptyFolderAsNoFiles) {
    SyncPlan plan = SyncPlanner::plan(comparison({leaf("a", file(1, 1000), file(2, 9000), S::different),
                                                  branch("empty", std::nullopt, folder(), S::rightOnly, {})}),
                                      SyncMode::mirror(D::leftToRight));
    EXPECT_THAT(steps(plan), ElementsAre("right:a:replace (Different from the left side)",
                                         "right:empty:moveToTrash (Only on the right side)"));
    EXPECT_EQ(plan.operations[1].containedFiles, 0);
}

// Selecting a folder takes in everything below it, but only the side being copied from matters:
// pick/theirs exists only on the right and is neither trashed nor reported. The unselected file
// other is ignored.
TEST(SyncPlannerTest, CopySelectedCopiesTheChosenSubtreeOnly) {
    FolderComparisonResult result = comparison({
        branch("pick", folder(), folder(), S::different,
               {branch("pick/sub", folder(), std::nullopt, S::leftOnly,
                       {leaf("pick/sub/n", file(1), std::nullopt, S::leftOnly)}),
                leaf("pick/diff", file(2, 1000), file(3, 9999), S::different),
                leaf("pick/same", file(4), file(4), S::identical),
                leaf("pick/theirs", std::nullopt, file(5), S::rightOnly),
                [] {
                    FolderComparisonNode node = leaf("pick/bad", file(1), file(1), S::unreadable);
                    node.status = status(S::unreadable, "I/O error");
                    return node;
                }()}),
        leaf("other", file(6), std::nullopt, S::leftOnly),
        leaf("rightonly", std::nullopt, file(7), S::rightOnly),
    });
    // The selection overlaps on purpose: pick/diff is named itself and also lies inside pick, yet
    // it must be planned once. The entry rightonly has no left-hand file, so choosing it adds
    // nothing.
    SyncPlan plan = SyncPlanner::plan(
        result, SyncMode::copySelected(D::leftToRight, {"pick", "pick/diff", "rightonly"}), std::nullopt);
    // pick exists on both sides and needs no creation. pick/diff is replaced although the right
    // file is dated 9999 against 1000, so an explicit choice overrides the dates.
    EXPECT_THAT(steps(plan), ElementsAre("right:pick/sub:createFolder (Missing on the right side)",
                                         "right:pick/sub/n:copy (Missing on the right side)",
                                         "right:pick/diff:replace (Different from the left side)"));
    EXPECT_THAT(conflicts(plan), ElementsAre("pick/bad: Can't be read: I/O error"));
}

// A selected file may sit below folders that the destination lacks and the user didn't select.
// Those folders are created from the top down, and once each, even though both files need a and
// a/b.
TEST(SyncPlannerTest, CopySelectedCreatesMissingAncestorsOfASelectedFile) {
    FolderComparisonResult result =
        comparison({branch("a", folder(), std::nullopt, S::leftOnly,
                           {branch("a/b", folder(), std::nullopt, S::leftOnly,
                                   {leaf("a/b/one", file(1), std::nullopt, S::leftOnly),
                                    leaf("a/b/two", file(2), std::nullopt, S::leftOnly)})})});
    SyncPlan plan = SyncPlanner::plan(result, SyncMode::copySelected(D::leftToRight, {"a/b/one", "a/b/two"}));
    EXPECT_THAT(steps(plan), ElementsAre("right:a:createFolder (Missing on the right side)",
                                         "right:a/b:createFolder (Missing on the right side)",
                                         "right:a/b/one:copy (Missing on the right side)",
                                         "right:a/b/two:copy (Missing on the right side)"));
    // Copying to the left: the selected file exists on the right only in a right-only folder.
    SyncPlan reverse = SyncPlanner::plan(result, SyncMode::copySelected(D::rightToLeft, {"a/b/one"}));
    // a/b/one has no right-hand file to copy from, so nothing is planned, and no folder is created
    // on its behalf either.
    EXPECT_TRUE(reverse.operations.empty());
}

// Without a history a missing item can't be told apart from a deleted one, so it is treated as new
// and copied across; nothing is trashed. docs/older.txt, a conflict in a one-way update, is
// settled here by copying to the left.
TEST(SyncPlannerTest, UpdateBothWithoutHistoryCopiesBothWays) {
    SyncPlan plan = SyncPlanner::plan(sampleTree(), SyncMode::updateBoth(), std::nullopt);
    EXPECT_THAT(steps(plan), ElementsAre("right:new:createFolder (Missing on the right side)",
                                         "right:new/sub:createFolder (Missing on the right side)",
                                         "right:docs/newer.txt:replace (Newer on the left side)",
                                         "left:docs/older.txt:replace (Newer on the right side)",
                                         "right:new/sub/deep.txt:copy (Missing on the right side)",
                                         "right:new/a.txt:copy (Missing on the right side)",
                                         "left:extra.txt:copy (Missing on the left side)"));
    EXPECT_THAT(conflicts(plan), ElementsAre("docs/tie.txt: Both files have the same date but different contents",
                                             "clash: A file on one side and a folder on the other",
                                             "locked: Can't be read: Permission denied"));
    EXPECT_FALSE(plan.lastSync);
}

// With a history, each side is compared with its recorded stamp. That separates additions from
// deletions and shows which side changed, so the planner can trash items and can spot changes made
// on both sides.
TEST(SyncPlannerTest, UpdateBothWithHistory) {
    using Entry = SyncHistory::Entry;
    using Stamp = SyncHistory::Stamp;
    // Every recorded file shares this stamp of 10 bytes at 500, so any other size or a clearly
    // different date in the tree below means that side has changed.
    Stamp old{10, at(500)};
    SyncHistory history("/L", "/R", at(4242),
                        {{"gone-left", Entry{false, old, old}},
                         {"gone-left-changed", Entry{false, old, old}},
                         {"left-changed", Entry{false, old, old}},
                         {"right-changed", Entry{false, old, old}},
                         {"both-changed", Entry{false, old, old}},
                         {"neither", Entry{false, old, old}},
                         {"was-folder", Entry{true, std::nullopt, std::nullopt}},
                         {"dir", Entry{true, std::nullopt, std::nullopt}},
                         {"dir/kept", Entry{false, old, old}},
                         {"dir2", Entry{true, std::nullopt, std::nullopt}},
                         {"dir2/kept", Entry{false, old, old}}});
    // gone-left still has 10 bytes at 500, so the deletion is carried over, while
    // gone-left-changed has grown to 11 bytes and becomes a conflict. The dates in neither are a
    // thousandth of a second off the record and count as unchanged. was-folder was recorded as a
    // folder but is now a file on both sides, so its record is no help and it is handled like
    // added-both.
    FolderComparisonResult result = comparison({
        leaf("gone-left", std::nullopt, file(10, 500), S::rightOnly),
        leaf("gone-left-changed", std::nullopt, file(11, 500), S::rightOnly),
        leaf("left-changed", file(12, 900), file(10, 500), S::different),
        leaf("right-changed", file(10, 500), file(12, 900), S::different),
        leaf("both-changed", file(12, 900), file(13, 900), S::different),
        leaf("neither", file(10, 500.001), file(10, 499.999), S::different),
        leaf("was-folder", file(1), file(2), S::different),
        leaf("added-both", file(1), file(2), S::different),
        leaf("new-right", std::nullopt, file(3), S::rightOnly),
        leaf("mismatch", file(1), folder(), S::kindMismatch),
        // Deleted on the right; everything inside still as recorded: the whole folder goes.
        branch("dir", folder(), std::nullopt, S::leftOnly,
               {leaf("dir/kept", file(10, 500), std::nullopt, S::leftOnly)}),
        // Deleted on the right, but a new file appeared inside on the left.
        branch("dir2", folder(), std::nullopt, S::leftOnly,
               {leaf("dir2/kept", file(10, 500), std::nullopt, S::leftOnly),
                leaf("dir2/new", file(1), std::nullopt, S::leftOnly)}),
    });
    SyncPlan plan = SyncPlanner::plan(result, SyncMode::updateBoth(), history);
    // gone-left is first in the tree but comes near the end here, since trashing follows all
    // copying, whichever side it affects. new-right is also right-only, but it has no record, so
    // it counts as an addition and is copied.
    EXPECT_THAT(steps(plan), ElementsAre("right:left-changed:replace (Changed on the left side since the last sync)",
                                         "left:right-changed:replace (Changed on the right side since the last sync)",
                                         "left:new-right:copy (Missing on the left side)",
                                         "right:gone-left:moveToTrash (Deleted on the left side since the last sync)",
                                         "left:dir:moveToTrash (Deleted on the right side since the last sync)"));
    // dir2 produces a single conflict for the whole folder. The unrecorded dir2/new counts as a
    // change on the left, which stops the folder from being trashed, and its children get no
    // entries of their own.
    EXPECT_THAT(
        conflicts(plan),
        ElementsAre("gone-left-changed: Deleted on the left side, but changed on the right side since the last sync",
                    "both-changed: Changed on both sides since the last sync",
                    "neither: The files differ, but neither looks changed since the last sync",
                    "was-folder: Added on both sides since the last sync, with different contents",
                    "added-both: Added on both sides since the last sync, with different contents",
                    "mismatch: A file on one side and a folder on the other",
                    "dir2: Deleted on the right side, but changed on the left side since the last sync"));
    // The plan takes its last sync date from the history it was given.
    EXPECT_EQ(plan.lastSync, at(4242));
    EXPECT_EQ(find(plan, "left:dir:moveToTrash").containedFiles, 1);
}

// A caller may pass a history with any mode, but only two-way mode may let it influence the plan.
TEST(SyncPlannerTest, HistoryIsIgnoredOutsideTwoWayMode) {
    // extra.txt exists only on the right, so a record of it is the kind of evidence that two-way
    // mode uses to detect a deletion on the left.
    SyncHistory history(
        "/L", "/R", at(1),
        {{"extra.txt", SyncHistory::Entry{false, SyncHistory::Stamp{3, at(1000)}, SyncHistory::Stamp{3, at(1000)}}}});
    SyncPlan with = SyncPlanner::plan(sampleTree(), SyncMode::update(D::leftToRight), history);
    SyncPlan without = SyncPlanner::plan(sampleTree(), SyncMode::update(D::leftToRight), std::nullopt);
    // Comparing the whole plans catches any influence, not just a changed list of operations.
    EXPECT_EQ(with, without);
    EXPECT_FALSE(with.lastSync);
}

// Creations are grouped by depth rather than by branch, so both top-level folders precede z/deep.
// A parent is thus in place before its child, and z staying ahead of a shows that names aren't
// sorted within a level.
TEST(SyncPlannerTest, FolderCreationsAtOneDepthKeepTreeOrder) {
    SyncPlan plan = SyncPlanner::plan(comparison({branch("z", folder(), std::nullopt, S::leftOnly,
                                                         {branch("z/deep", folder(), std::nullopt, S::leftOnly, {})}),
                                                  branch("a", folder(), std::nullopt, S::leftOnly, {})}),
                                      SyncMode::update(D::leftToRight));
    EXPECT_THAT(steps(plan), ElementsAre("right:z:createFolder (Missing on the right side)",
                                         "right:a:createFolder (Missing on the right side)",
                                         "right:z/deep:createFolder (Missing on the right side)"));
    EXPECT_THAT(conflicts(plan), IsEmpty());
}

}  // namespace
}  // namespace brindleaf
