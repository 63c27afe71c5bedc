/*
 * Pins the wording of the sync modes, the rules for equality and hashing, and the totals of a
 * plan. Values are built directly, without running the planner or touching a disk. The wording is
 * compared in full, so a changed sentence has to be changed here as well.
 */
#include "core/sync/sync_model.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "core/sync/sync_test_support.h"

namespace brindleaf {
namespace {

using Action = SyncOperation::Action;
using synctest::file;

TEST(SyncModeTest, TitlesAndExplanations) {
    struct Case {
        SyncMode mode;
        const char* title;
        const char* explanation;
    };
    // The three modes with a direction appear once per direction, to catch swapped source and
    // destination words.
    const Case cases[] = {
        {SyncMode::update(TransferDirection::leftToRight), "Update Right",
         "Copies items that are missing on the right side and files that are newer on the left side. Nothing is "
         "deleted, and newer files on the right side are left alone."},
        {SyncMode::update(TransferDirection::rightToLeft), "Update Left",
         "Copies items that are missing on the left side and files that are newer on the right side. Nothing is "
         "deleted, and newer files on the left side are left alone."},
        {SyncMode::mirror(TransferDirection::leftToRight), "Mirror to Right",
         "Makes the right folder match the left folder. Different files are replaced, renamed files are renamed to "
         "match, and items that exist only on the right side are moved to the Trash."},
        {SyncMode::mirror(TransferDirection::rightToLeft), "Mirror to Left",
         "Makes the left folder match the right folder. Different files are replaced, renamed files are renamed to "
         "match, and items that exist only on the left side are moved to the Trash."},
        {SyncMode::updateBoth(), "Update Both Sides", "Copies new and changed items in both directions."},
        {SyncMode::copySelected(TransferDirection::leftToRight, {"a"}), "Copy to Right",
         "Copies the selected items to the right side, replacing files that differ."},
        {SyncMode::copySelected(TransferDirection::rightToLeft, {}), "Copy to Left",
         "Copies the selected items to the left side, replacing files that differ."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.mode.title(), c.title);
        EXPECT_EQ(c.mode.explanation(), c.explanation);
    }
}

TEST(SyncModeTest, EqualityCoversDirectionAndPaths) {
    using D = TransferDirection;
    // The paths form a set, so listing them in another order gives an equal mode.
    EXPECT_EQ(SyncMode::copySelected(D::leftToRight, {"a", "b"}), SyncMode::copySelected(D::leftToRight, {"b", "a"}));
    EXPECT_NE(SyncMode::copySelected(D::leftToRight, {"a"}), SyncMode::copySelected(D::leftToRight, {"a", "b"}));
    EXPECT_NE(SyncMode::update(D::leftToRight), SyncMode::update(D::rightToLeft));
    EXPECT_NE(SyncMode::update(D::leftToRight), SyncMode::mirror(D::leftToRight));
    // Built by hand with the direction that updateBoth() doesn't use. It must still be equal and
    // hash alike, or an unordered container could hold the same mode twice.
    EXPECT_EQ(SyncMode::updateBoth(), (SyncMode{SyncMode::Kind::updateBoth, D::rightToLeft, {}}));
    EXPECT_EQ(std::hash<SyncMode>()(SyncMode::updateBoth()),
              std::hash<SyncMode>()(SyncMode{SyncMode::Kind::updateBoth, D::rightToLeft, {}}));
}

TEST(SyncOperationTest, IdentityIsTargetPathAndAction) {
    // The two operations differ in expected size, byte count and reason, none of which is part of
    // the identity. The colon in the path shows that it goes into the id unescaped.
    SyncOperation a{"dir/a:b", Action::copy, std::nullopt, PaneSide::right, file(3), std::nullopt, 3, 0, "one"};
    SyncOperation b{"dir/a:b", Action::copy, std::nullopt, PaneSide::right, file(9), std::nullopt, 9, 0, "two"};
    EXPECT_EQ(a.id(), "right:dir/a:b:copy");
    EXPECT_EQ(a, b);
    // The second insertion is dropped, which needs the hash and the equality to rest on the same
    // id.
    EXPECT_EQ(std::unordered_set<SyncOperation>({a, b}).size(), 1u);
    SyncOperation c = a;
    c.target = PaneSide::left;
    EXPECT_NE(a, c);
    EXPECT_EQ(c.source(), PaneSide::right);
    EXPECT_EQ(c.id(), "left:dir/a:b:copy");
}

TEST(SyncPlanTest, DerivedCounts) {
    // A plan with nothing but a conflict still counts as empty, because there is no step to carry
    // out.
    SyncPlan empty{SyncMode::updateBoth(), std::nullopt, {}, {{"x", "why"}}};
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.destructiveCount(), 0);
    EXPECT_EQ(empty.bytesToCopy(), 0u);

    // Holds one operation of each action, with byte counts as the planner sets them: a move, a new
    // folder and a trashed item copy nothing and have 0.
    SyncPlan plan{
        SyncMode::mirror(TransferDirection::leftToRight),
        std::nullopt,
        {{"f", Action::createFolder, std::nullopt, PaneSide::right, synctest::folder(), std::nullopt, 0, 0, ""},
         {"f/a", Action::copy, std::nullopt, PaneSide::right, file(10), std::nullopt, 10, 0, ""},
         {"b", Action::replace, std::nullopt, PaneSide::right, file(5), file(7), 5, 0, ""},
         {"c", Action::move, "old/c", PaneSide::right, file(4), file(4), 0, 0, ""},
         {"d", Action::moveToTrash, std::nullopt, PaneSide::right, std::nullopt, file(1), 0, 1, ""}},
        {}};
    EXPECT_FALSE(plan.isEmpty());
    // The replacement of "b" and the trashing of "d" count; the move of "c" doesn't, as it loses
    // no contents.
    EXPECT_EQ(plan.destructiveCount(), 2);
    // 10 bytes for "f/a" plus 5 for the new "b". The 7 bytes of the file being replaced aren't
    // counted.
    EXPECT_EQ(plan.bytesToCopy(), 15u);
    EXPECT_EQ(plan.count(Action::move), 1);
    EXPECT_EQ(plan.count(Action::createFolder), 1);
}

}  // namespace
}  // namespace brindleaf
