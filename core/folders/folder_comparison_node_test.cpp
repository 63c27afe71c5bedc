/*
 * Checks that folder nodes and items behave as plain values even though some of their parts are
 * stored apart or packed tightly. One test alters a deep copy of a small tree and looks for leaks
 * into the original; the other passes extreme and ordinary dates through an item.
 */
#include "core/folders/folder_comparison_node.h"

#include <gtest/gtest.h>

#include <limits>

namespace brindleaf {
namespace {

// Fills the fields that few nodes have: a link destination, tags, a status message and a right
// path whose "é" is "e" plus a combining accent, where the left has one composed character.
FolderComparisonNode taggedLinkFolder() {
    FolderComparisonNode child;
    child.relativePath = "sub/caf\xC3\xA9.txt";
    child.rightRelativePath = std::string("sub/cafe\xCC\x81.txt");
    child.left = FolderItem(FolderItem::Kind::makeSymlink("../target"), 0, FolderDate(std::chrono::seconds(5)));
    child.right = FolderItem(FolderItem::Kind::file, 3, std::nullopt, std::vector<std::string>{"Red"});
    child.status = FolderComparisonStatus::makeUnreadable("The file couldn't be read.");
    FolderComparisonNode folder;
    folder.relativePath = "sub";
    folder.left = FolderItem(FolderItem::Kind::folder, 0, std::nullopt);
    folder.children = std::vector<FolderComparisonNode>{child};
    return folder;
}

// What a node holds apart from itself behaves as its own value: copies are deep and equality
// looks at the contents.
TEST(FolderComparisonNodeTest, CopiesAndEqualityGoByContents) {
    const FolderComparisonNode original = taggedLinkFolder();
    FolderComparisonNode copy = original;
    EXPECT_EQ(copy, original);
    EXPECT_EQ(copy, taggedLinkFolder());
    // Refers into the original, so the checks after the changes below would show any storage
    // shared with the copy.
    const FolderComparisonNode& child = original.children->front();
    EXPECT_EQ(child.name(), "caf\xC3\xA9.txt");
    EXPECT_EQ(child.ownName(PaneSide::right), "cafe\xCC\x81.txt");
    EXPECT_EQ(child.left->kind.destination(), "../target");
    EXPECT_EQ(child.status.message(), "The file couldn't be read.");

    FolderComparisonNode& changed = copy.children->front();
    changed.right->tags->push_back("Blue");
    changed.left->kind.setDestination("elsewhere");
    changed.rightRelativePath.reset();
    EXPECT_NE(copy, original);
    EXPECT_EQ(child.right->tags, (std::vector<std::string>{"Red"}));
    EXPECT_EQ(child.left->kind.destination(), "../target");
    EXPECT_EQ(*child.rightRelativePath, "sub/cafe\xCC\x81.txt");
    // Without its own right path, the right side falls back to the left's composed spelling.
    EXPECT_EQ(changed.ownName(PaneSide::right), "caf\xC3\xA9.txt");
}

// A date held in the width of the date alone still tells every instant from "no date".
TEST(FolderComparisonNodeTest, EveryDateIsADate) {
    // With no room for a separate flag, the extreme count is a likely place for a clash with "no
    // date".
    const FolderDate earliest(FolderDate::duration(std::numeric_limits<FolderDate::duration::rep>::min()));
    for (FolderDate date : {earliest, FolderDate(), FolderDate(std::chrono::nanoseconds(1'700'000'000'123'456'789))}) {
        FolderItem item(FolderItem::Kind::file, 1, date);
        ASSERT_TRUE(item.modificationDate.has_value());
        EXPECT_NE(item.modificationDate, std::nullopt);
        // One nanosecond of slack lets an item store a neighbouring instant in place of the exact
        // one.
        EXPECT_LE(std::chrono::abs(*item.modificationDate - date), std::chrono::nanoseconds(1));
    }
    FolderItem undated(FolderItem::Kind::file, 1, std::nullopt);
    EXPECT_FALSE(undated.modificationDate);
    EXPECT_EQ(std::optional<FolderDate>(undated.modificationDate), std::nullopt);
    // A default date is a real instant and must not equal a missing one.
    EXPECT_NE(undated, FolderItem(FolderItem::Kind::file, 1, FolderDate()));
}

}  // namespace
}  // namespace brindleaf
