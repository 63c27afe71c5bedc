/*
 * Pins down what the cells say for each status, for moves, tags, sizes, dates and names. The tests
 * build nodes and items by hand and compare the fields of the returned Cell, so no table is drawn.
 * Symbols are also looked up in SymbolImages, since a cell carries only their names and a misspelt
 * one would otherwise show up no earlier than on screen.
 */
#include "app/folder_window/folder_cells.h"

#include <gtest/gtest.h>

#include "app/folder_session/folder_session_test_support.h"
#include "app/shell/app_test.h"
#include "app/shell/symbol_images.h"
#include "core/base/byte_count.h"
#include "core/base/locale_format.h"

namespace brindleaf {
namespace {

using FolderCells::Tint;
using Status = FolderComparisonStatus;

class FolderCellsTest : public testing::AppTest {};

// Runs each status through both forms of the status column. They agree on the symbol but not on
// the tool tip: the unified cell gives an unreadable item's message, the symbol cell its title.
TEST_F(FolderCellsTest, EachStatusHasItsTitleSymbolAndColours) {
    struct Case {
        FolderComparisonStatus status;
        const char* title;
        const char* symbol;
        Tint name;
        Tint tint;
        const char* toolTip;
    };
    // The name tint and the status tint differ in the first row only. "File vs. folder" is what
    // the status says by itself, without a node that knows its two items.
    const Case cases[] = {
        {Status::identical, "Same", "equal", Tint::primary, Tint::secondary, "Same"},
        {Status::different, "Different", "notequal", Tint::changed, Tint::changed, "Different"},
        {Status::leftOnly, "Left only", "arrow.left.to.line", Tint::deleted, Tint::deleted, "Left only"},
        {Status::rightOnly, "Right only", "arrow.right.to.line", Tint::inserted, Tint::inserted, "Right only"},
        {Status::kindMismatch, "File vs. folder", "questionmark.folder", Tint::purple, Tint::purple, "File vs. folder"},
        {Status::makeUnreadable("Permission denied"), "Can't read", "exclamationmark.triangle", Tint::orange,
         Tint::orange, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        FolderCells::Cell cell = FolderCells::statusCell(c.status, std::nullopt, false);
        EXPECT_EQ(cell.text, c.title);
        EXPECT_EQ(cell.symbol, c.symbol);
        EXPECT_EQ(cell.tint, c.tint);
        EXPECT_EQ(cell.toolTip, c.toolTip);
        EXPECT_EQ(FolderCells::nameTint(c.status.type), c.name);
        EXPECT_TRUE(SymbolImages::isKnown(cell.symbol));
        // The side-by-side symbol names the title only, never the message.
        FolderComparisonNode node = testing::fileNode("a", Status::identical);
        // Set after the node is built, so that one helper call serves all statuses, the message of
        // the unreadable one included.
        node.status = c.status;
        FolderCells::Cell symbol = FolderCells::statusSymbolCell(node, std::nullopt);
        EXPECT_EQ(symbol.symbol, c.symbol);
        EXPECT_EQ(symbol.toolTip, c.title);
        EXPECT_TRUE(symbol.text.empty());
    }
    // ViewText::orange takes no palette, so a default one is enough to check the exact colour.
    EXPECT_EQ(FolderCells::color(Tint::orange, QPalette()), QColor(0xFF, 0x95, 0x00));
}

TEST_F(FolderCellsTest, AMoveComesBeforeDifferentTags) {
    const std::optional<std::string> move = "Moved to new/a.txt";
    // The tags are said to differ as well and the status is left only, so this passes only if the
    // move is looked at before both.
    FolderCells::Cell moved = FolderCells::statusCell(Status::leftOnly, move, true);
    EXPECT_EQ(moved.text, "Moved to new/a.txt");
    EXPECT_EQ(moved.symbol, "arrow.turn.down.right");
    EXPECT_EQ(moved.tint, Tint::moved);
    EXPECT_EQ(moved.toolTip, "Moved to new/a.txt. The contents are the same; Mirror renames it instead of copying.");

    // The two calls with differing tags vary only in their status. Text and symbol come from the
    // tags, the tint from the status: secondary for identical, changed for different.
    FolderCells::Cell sameTags = FolderCells::statusCell(Status::identical, std::nullopt, true);
    EXPECT_EQ(sameTags.text, "Different tags");
    EXPECT_EQ(sameTags.symbol, "tag");
    EXPECT_EQ(sameTags.tint, Tint::secondary);
    EXPECT_EQ(sameTags.toolTip, "The tags differ. Right-click to copy them to the other side.");
    EXPECT_EQ(FolderCells::statusCell(Status::different, std::nullopt, true).tint, Tint::changed);

    FolderComparisonNode node = testing::fileNode("a.txt", Status::leftOnly, 1, std::nullopt);
    FolderCells::Cell symbol = FolderCells::statusSymbolCell(node, move);
    EXPECT_EQ(symbol.symbol, "arrow.turn.down.right");
    EXPECT_EQ(symbol.toolTip, *move);
    // The moved colour is the palette's purple.
    EXPECT_EQ(FolderCells::color(Tint::moved, QPalette()), FolderCells::color(Tint::purple, QPalette()));
}

// Four kinds of outcome are kept apart: a dash without an item, a byte count for a file, nothing
// for a folder and the destination for a link.
TEST_F(FolderCellsTest, SizesShowDashesEmptinessBytesAndLinkDestinations) {
    EXPECT_EQ(FolderCells::sizeCell(std::nullopt).text, "—");
    EXPECT_EQ(FolderCells::sizeCell(std::nullopt).tint, Tint::tertiary);
    // An empty file must not look like a missing one. The exact wording for zero bytes is left to
    // formatByteCount, so only the dash and an empty text are ruled out.
    FolderCells::Cell empty = FolderCells::sizeCell(FolderItem(FolderItem::Kind::file, 0, std::nullopt));
    EXPECT_NE(empty.text, "—");
    EXPECT_FALSE(empty.text.empty());
    EXPECT_EQ(empty.tint, Tint::secondary);
    EXPECT_EQ(FolderCells::sizeCell(FolderItem(FolderItem::Kind::file, 1500, std::nullopt)).text,
              formatByteCount(1500));
    // The item does carry a size here; it is the kind that leaves the cell empty.
    EXPECT_EQ(FolderCells::sizeCell(FolderItem(FolderItem::Kind::folder, 4096, std::nullopt)).text, "");
    // The arrow belongs to the shown text alone; the tool tip has the bare destination. The size
    // of 9 is not shown.
    FolderCells::Cell link =
        FolderCells::sizeCell(FolderItem(FolderItem::Kind::makeSymlink("../target"), 9, std::nullopt));
    EXPECT_EQ(link.text, "→ ../target");
    EXPECT_EQ(link.toolTip, "../target");
}

TEST_F(FolderCellsTest, DatesFollowThePinnedLocaleAndZoneAndShowDashOnlyWithoutAnItem) {
    // Locale and zone are given explicitly, as the machine's own settings would change the
    // expected text.
    DateFormatter formatter = DateFormatter::withSkeleton(FolderCells::kDateSkeleton, "en_US", "UTC");
    // 2024-03-05 14:07:00 UTC.
    const FolderDate date{std::chrono::seconds(1709647620)};
    FolderCells::Cell cell = FolderCells::dateCell(FolderItem(FolderItem::Kind::file, 1, date), formatter);
    // The character before PM is a narrow no-break space, so an ordinary space in the expected
    // text would fail.
    EXPECT_EQ(cell.text, "Mar 5, 2024, 2:07\u202fPM");
    EXPECT_EQ(cell.tint, Tint::secondary);
    // Berlin is one hour ahead of UTC in early March, so 14:07 becomes 15:07. The same skeleton
    // gives a 24-hour clock here, because its j follows the locale's habit.
    DateFormatter german = DateFormatter::withSkeleton(FolderCells::kDateSkeleton, "de_DE", "Europe/Berlin");
    EXPECT_EQ(FolderCells::dateCell(FolderItem(FolderItem::Kind::file, 1, date), german).text, "5. März 2024, 15:07");
    EXPECT_EQ(FolderCells::dateCell(std::nullopt, formatter).text, "—");
    // The item exists but has no date, which gives an empty cell and not the dash of the line
    // before.
    EXPECT_EQ(FolderCells::dateCell(FolderItem(FolderItem::Kind::file, 1, std::nullopt), formatter).text, "");
}

// Goes from a folder on the left only, through links, to the kinds of a mismatch.
TEST_F(FolderCellsTest, NamesCarryTheirIconAndPathAndAMissingSideADash) {
    FolderComparisonNode folder = testing::folderNode("src", Status::leftOnly, {});
    FolderCells::Cell name = FolderCells::nameCell(folder);
    EXPECT_EQ(name.symbol, "folder.fill");
    EXPECT_EQ(name.symbolTint, Tint::accent);
    EXPECT_DOUBLE_EQ(name.symbolOpacity, 0.8);
    EXPECT_EQ(name.tint, Tint::deleted);
    EXPECT_EQ(FolderCells::sideNameCell(folder, folder.left).symbol, "folder.fill");
    // The node is left only, so its right side is empty and gives the dash cell, which has no
    // symbol or tool tip although the node has a name and a path.
    FolderCells::Cell missing = FolderCells::sideNameCell(folder, folder.right);
    EXPECT_EQ(missing.text, "—");
    EXPECT_EQ(missing.accessibleText, "Missing");
    EXPECT_EQ(missing.tint, Tint::quaternary);
    EXPECT_TRUE(missing.symbol.empty());
    EXPECT_TRUE(missing.toolTip.empty());

    FolderComparisonNode link = testing::fileNode("docs/latest", Status::identical);
    // Only the left item becomes a link. That is enough for nameCell, which looks at the left side
    // first.
    link.left = FolderItem(FolderItem::Kind::makeSymlink("v2"), 2, std::nullopt);
    EXPECT_EQ(FolderCells::nameCell(link).symbol, "arrow.up.right.square");
    EXPECT_EQ(FolderCells::nameCell(link).toolTip, "docs/latest");
    // The same link as a document: the side-by-side cell tells only folders from the rest.
    EXPECT_EQ(FolderCells::sideNameCell(link, link.left).symbol, "doc");
    EXPECT_EQ(FolderCells::nameCell(testing::fileNode("a", Status::identical)).symbol, "doc");

    // A link is no folder: a mismatch names the kinds it is between.
    FolderComparisonNode mismatch = testing::fileNode("data", Status::kindMismatch);
    // The left item stays a file, so the title names file and link, in the order of the sides.
    mismatch.right = FolderItem(FolderItem::Kind::makeSymlink("../dir"), 0, std::nullopt);
    EXPECT_EQ(FolderCells::statusCell(mismatch, std::nullopt).text, "File vs. link");
    EXPECT_EQ(FolderCells::statusSymbolCell(mismatch, std::nullopt).accessibleText, "File vs. link");
    // A file compared through a link says where the link leads.
    FolderItem reached(FolderItem::Kind::file, 3, std::nullopt);
    // The kind remains file and only gains a destination. The cell therefore goes through the file
    // case and puts the arrow into the tool tip, not into the text.
    reached.kind.setDestination("/work/a.txt");
    EXPECT_EQ(FolderCells::sizeCell(reached).toolTip, "→ /work/a.txt");
}

// The list is kept by hand and goes beyond what FolderCells returns, such as "magnifyingglass" for
// the page without search results. A symbol newly used in the window has to be added here to be
// checked.
TEST_F(FolderCellsTest, EverySymbolOfTheWindowIsInTheTable) {
    for (std::string_view symbol :
         {"equal", "notequal", "arrow.left.to.line", "arrow.right.to.line", "questionmark.folder",
          "exclamationmark.triangle", "folder.fill", "arrow.up.right.square", "doc", "arrow.turn.down.right", "tag",
          "folder", "doc.zipper", "folder.badge.plus", "folder.badge.questionmark", "checkmark.circle", "link",
          "magnifyingglass"}) {
        EXPECT_TRUE(SymbolImages::isKnown(symbol)) << symbol;
    }
}

}  // namespace
}  // namespace brindleaf
