/*
 * Tests the table comparison window from the outside: real tables are pasted, opened or dropped,
 * and the tests then read the texts, menus, grid cells and pixels that result. Reading and
 * comparing go on in the background, so a test first runs or awaits the loading and then calls
 * settle() before it looks at a comparison. The fixture's helpers paste both sides, find menu
 * items by their text and find grid rows by their id. Many tests first assert that their own data
 * creates the situation in question, such as a text wider than its label, since the checks after
 * it would otherwise prove nothing.
 */
#include "app/media_windows/table_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "app/base/display_text.h"
#include "app/media_windows/media_test_support.h"
#include "app/media_windows/table_grid.h"
#include "app/media_windows/table_views.h"
#include "app/requests/pair_requests.h"
#include "app/shell/app_test.h"
#include "app/shell/file_panels.h"
#include "app/shell/symbol_images.h"
#include "app/shell/window_manager.h"
#include "app/ui/diff_palette.h"
#include "app/ui/empty_state_view.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using testing::run;
using testing::SheetSpec;
using testing::waitUntil;
using testing::writeWorkbook;
using Status = TableComparer::Row::Status;

class TableWindowTest : public testing::AppTest {
protected:
    // This returns at once when no comparison is running, so it must follow the step that starts
    // one; files still being read need a wait of their own. A failed ASSERT here leaves only this
    // helper, and the test goes on.
    static void settle(TableWindow& window) {
        ASSERT_TRUE(waitUntil([&] { return !window.session()->isComparing(); }));
    }
    // Both pastes are run to their end before the comparison is awaited. Options and key columns
    // set before this call therefore apply to the first comparison.
    static void pasteBoth(TableWindow& window, const std::u16string& left, const std::u16string& right) {
        run(window.session()->paste(left, PaneSide::left));
        run(window.session()->paste(right, PaneSide::right));
        settle(window);
    }
    // The text has to be given as the menu stores it, with "&" doubled. The first match is
    // returned, or null when there is none.
    static QAction* menuItem(QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions()) {
            if (action->text() == text) return action;
        }
        return nullptr;
    }
    // A menu section is a separator that carries a text, so it is listed with a "|" in front to
    // tell it from an item that can be chosen.
    static QStringList itemTexts(QMenu* menu) {
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? "|" + action->text() : action->text());
        return texts;
    }
    // The grid's row whose first column shows `id`.
    static int rowWithId(TableGrid& grid, const QString& id) {
        for (int row = 0; row < grid.gridModel()->rowCount(); ++row) {
            // Column 0 is the status, so the first data column is 1. The comparison is by prefix,
            // which also finds a changed id such as "2 → 9", but it means that ids in the test
            // data must not begin with one another: "1" would also match "10".
            if (grid.gridModel()->index(row, 1).data().toString().startsWith(id)) return row;
        }
        return -1;
    }
};

TEST_F(TableWindowTest, UsesKnownSymbols) {
    // This list is kept by hand, so a symbol newly used by the window or its parts has to be added
    // here to be covered.
    for (const char* name : {"key", "slider.horizontal.3", "checkmark", "tablecells", "folder", "pencil", "plus",
                             "minus", "exclamationmark.triangle"}) {
        EXPECT_TRUE(SymbolImages::isKnown(name)) << name;
    }
}

TEST_F(TableWindowTest, CellsByRowStatusAndColumnPresence) {
    // Columns: on both sides, only on the right, only on the left.
    TableComparer::TableComparison comparison;
    // Each column gives its name, its index in the left table and its index in the right one. The
    // comparison's own index can differ from both: its column 2, "old", is column 1 of the left
    // table, so row 0 shows "x" there.
    comparison.columns = {{u"id", 0, 0}, {u"extra", std::nullopt, 1}, {u"old", 1, std::nullopt}};
    // The third row has one value for two columns, which makes it a short row. The last row of the
    // right table is different: its values are there, but empty.
    const DataTable left({u"id", u"old"}, {{u"1", u"x"}, {u"2", u"y"}, {u"3"}, {u"4", u"w"}});
    const DataTable right({u"id", u"extra"}, {{u"1", u"p"}, {u"9", u"q"}, {u"3"}, {u"", u""}});
    auto row = [](Status status, std::optional<std::uint32_t> l, std::optional<std::uint32_t> r,
                  std::vector<std::uint32_t> changed = {}) {
        TableComparer::Row value;
        value.status = status;
        value.left = l;
        value.right = r;
        value.changedColumns = std::move(changed);
        return value;
    };
    struct Case {
        TableComparer::Row row;
        std::size_t column;
        QString text;
        QString toolTip;
        bool changed;
        bool secondary;
    };
    // Secondary cells are those of removed rows and those of the column that exists only on the
    // left, whatever the row's status. A tooltip has a line for a side only when both the row and
    // the column exist there, which is why the added row has none under "old".
    const Case cases[] = {
        {row(Status::same, 0, 0), 0, "1", "Left: 1\nRight: 1", false, false},
        {row(Status::same, 0, 0), 1, "p", "Right: p", false, false},
        {row(Status::same, 0, 0), 2, "x", "Left: x", false, true},
        {row(Status::changed, 1, 1, {0}), 0, QString::fromUtf8("2 \u2192 9"), "Left: 2\nRight: 9", true, false},
        // An empty new value: the old one, the arrow, and nothing after it.
        {row(Status::changed, 3, 3, {0}), 0, QString::fromUtf8("4 \u2192 "), "Left: 4\nRight: ", true, false},
        {row(Status::added, std::nullopt, 1), 0, "9", "Right: 9", false, false},
        {row(Status::added, std::nullopt, 1), 1, "q", "Right: q", false, false},
        {row(Status::added, std::nullopt, 1), 2, "", "", false, true},
        {row(Status::removed, 1, std::nullopt), 0, "2", "Left: 2", false, true},
        {row(Status::removed, 1, std::nullopt), 1, "", "", false, true},
        {row(Status::removed, 1, std::nullopt), 2, "y", "Left: y", false, true},
        // Short rows: the missing values are empty, their tooltip lines still there.
        {row(Status::same, 2, 2), 1, "", "Right: ", false, false},
        {row(Status::same, 2, 2), 2, "", "Left: ", false, true},
    };
    for (const Case& c : cases) {
        // The function takes the row, the comparison and the tables as arguments, so these cases
        // need neither a window nor a session.
        const TableCell cell = TableGridModel::cell(c.row, c.column, comparison, &left, &right);
        EXPECT_EQ(cell.text(), c.text) << c.text.toStdString();
        EXPECT_EQ(cell.toolTip(), c.toolTip) << c.text.toStdString();
        EXPECT_EQ(cell.isChanged, c.changed) << c.text.toStdString();
        EXPECT_EQ(cell.isSecondary, c.secondary) << c.text.toStdString();
    }
    struct StatusCase {
        Status status;
        const char* symbol;
        const char* label;
    };
    // An unchanged row has a label but an empty symbol: it is named to a screen reader while its
    // status cell shows nothing.
    for (StatusCase c : {StatusCase{Status::same, "", "Same"}, StatusCase{Status::changed, "pencil", "Changed"},
                         StatusCase{Status::added, "plus", "Added"}, StatusCase{Status::removed, "minus", "Removed"}}) {
        EXPECT_STREQ(TableGridModel::statusSymbol(c.status), c.symbol);
        EXPECT_EQ(TableGridModel::statusLabel(c.status), c.label);
    }
}

TEST_F(TableWindowTest, GridOverARealComparison) {
    TableWindow window(std::nullopt);
    // The key is set before there are any columns, and the session has to keep it until the tables
    // arrive; the assertion after the paste checks that it did.
    window.session()->setKeyColumns({u"id"});
    // The ids 1 to 5 make five rows: 2 changes from "b" to "B", 3 is only on the left and 5 only
    // on the right. Row 4 of the left table ends before its "old" value, which makes it a short
    // row.
    pasteBoth(window, u"id,name,old\n1,a,x\n2,b,y\n3,c,z\n4,d\n", u"id,name,extra\n1,a,p\n2,B,q\n4,d,r\n5,e,s\n");
    ASSERT_EQ(window.session()->keyColumns(), std::vector<std::u16string>{u"id"});
    TableGrid& grid = *window.grid();
    EXPECT_EQ(window.content(), &grid);
    TableGridModel& model = *grid.gridModel();
    ASSERT_EQ(model.rowCount(), 5);
    ASSERT_EQ(model.columnCount(), 5);  // status, id, name, then the one-sided columns
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole), QVariant());
    QStringList names, captions;
    // The loop starts at 1 to leave out the status column, so the entry at i in both lists belongs
    // to section i + 1. The sums with 1 below convert between the two.
    for (int section = 1; section < model.columnCount(); ++section) {
        names << model.headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        captions << model.headerData(section, Qt::Horizontal, TableGridModel::captionRole).toString();
    }
    // A name that isn't found gives -1, hence 0 after the addition, and the assertions below stop
    // the test before that is used as a column. The order of the two one-sided columns is left
    // open.
    const int extra = static_cast<int>(names.indexOf("extra")) + 1;
    const int old = static_cast<int>(names.indexOf("old")) + 1;
    ASSERT_GT(extra, 0);
    ASSERT_GT(old, 0);
    EXPECT_EQ(captions[extra - 1], "new");
    EXPECT_EQ(captions[old - 1], "removed");
    EXPECT_EQ(captions[names.indexOf("name")], "");

    const int changed = rowWithId(grid, "2");
    const int removed = rowWithId(grid, "3");
    const int added = rowWithId(grid, "5");
    const int shortRow = rowWithId(grid, "4");
    ASSERT_GE(changed, 0);
    auto at = [&](int row, int column, int role) { return model.index(row, column).data(role); };
    EXPECT_EQ(at(changed, 0, TableGridModel::statusRole).toInt(), static_cast<int>(Status::changed));
    EXPECT_EQ(at(changed, 0, Qt::AccessibleTextRole).toString(), "Changed");
    EXPECT_EQ(at(changed, 2, Qt::DisplayRole).toString(), QString::fromUtf8("b \u2192 B"));
    EXPECT_TRUE(at(changed, 2, TableGridModel::changedRole).toBool());
    EXPECT_EQ(at(removed, 0, Qt::AccessibleTextRole).toString(), "Removed");
    EXPECT_TRUE(at(removed, 2, TableGridModel::secondaryRole).toBool());
    EXPECT_EQ(at(removed, extra, Qt::DisplayRole).toString(), "");
    EXPECT_EQ(at(removed, extra, Qt::ToolTipRole).toString(), "");
    EXPECT_EQ(at(added, 0, Qt::AccessibleTextRole).toString(), "Added");
    EXPECT_FALSE(at(added, 2, TableGridModel::secondaryRole).toBool());
    // On a cell with one side the tooltip names that side alone. The text is searched and not
    // compared whole, because the model's tooltip is rich text with markup around the lines.
    EXPECT_TRUE(at(added, 2, Qt::ToolTipRole).toString().contains("Right: e"));
    EXPECT_FALSE(at(added, 2, Qt::ToolTipRole).toString().contains("Left:"));
    // The left table has an "old" column but row 4 has no value in it. The cell still counts as
    // the left side's and keeps its tooltip line, unlike the removed row's cell under "extra"
    // above, whose tooltip is empty.
    EXPECT_TRUE(at(shortRow, old, TableGridModel::secondaryRole).toBool());
    EXPECT_TRUE(at(shortRow, old, Qt::ToolTipRole).toString().contains("Left: <"));  // escaped: "Left: </p>"

    // Fixed sizes only.
    EXPECT_EQ(grid.columnWidth(0), TableGridModel::kStatusWidth);
    EXPECT_EQ(grid.columnWidth(1), TableGridModel::kCellWidth);
    EXPECT_EQ(grid.rowHeight(0), TableGridModel::kRowHeight);
    EXPECT_EQ(grid.horizontalHeader()->height(), TableGridModel::kHeaderHeight);
    // Fixed sections keep Qt from sizing columns and rows by their contents, for which it would
    // have to look at the cells.
    EXPECT_EQ(grid.horizontalHeader()->sectionResizeMode(1), QHeaderView::Fixed);
    EXPECT_EQ(grid.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
}

TEST_F(TableWindowTest, PaintsEachStatusOnItsFill) {
    TableWindow window(std::nullopt);
    window.session()->setKeyColumns({u"id"});
    // With id as the key, each status occurs once: 1 is the same, 2 changed, 3 removed and 4
    // added.
    pasteBoth(window, u"id,v\n1,a\n2,b\n3,c\n", u"id,v\n1,a\n2,B\n4,d\n");
    window.resize(1100, 720);
    window.show();
    TableGrid& grid = *window.grid();
    // The picture is taken of the viewport, so the window has to be on screen and laid out first.
    ASSERT_TRUE(waitUntil([&] { return grid.viewport()->isVisible(); }));
    const QImage shot = grid.viewport()->grab().toImage();
    const QColor base = grid.palette().color(QPalette::Base);
    // The expected colour is found by letting QPainter lay the fills over one pixel. The fills can
    // be translucent, and this way they are blended by the same rules as in the grid itself.
    auto over = [](QColor below, std::initializer_list<QColor> fills) {
        QImage pixel(1, 1, QImage::Format_ARGB32);
        pixel.fill(below);
        QPainter painter(&pixel);
        for (const QColor& fill : fills) painter.fillRect(0, 0, 1, 1, fill);
        painter.end();
        return pixel.pixelColor(0, 0);
    };
    auto fill = [&](DiffPalette::Colour colour) { return DiffPalette::color(colour, grid); };
    struct Case {
        const char* id;
        std::vector<QColor> fills;
    };
    // The unchanged row has no fill at all, so its cell must show the plain base colour.
    const Case cases[] = {
        {"1", {}},
        {"2", {fill(DiffPalette::Colour::changedFill)}},
        {"4", {fill(DiffPalette::Colour::insertedFill)}},
        {"3", {fill(DiffPalette::Colour::deletedFill)}},
    };
    for (const Case& c : cases) {
        const int row = rowWithId(grid, c.id);
        ASSERT_GE(row, 0) << c.id;
        // visualRect() counts from the viewport's corner, as the picture does, so its positions
        // can be used as pixel positions at a scale of one.
        const QRect value = grid.visualRect(grid.gridModel()->index(row, 2));
        QColor expected = base;
        for (const QColor& colour : c.fills) expected = over(expected, {colour});
        // Near the cell's right edge, clear of the text.
        EXPECT_EQ(shot.pixelColor(value.right() - 3, value.top() + 3), expected) << c.id;
    }
    // The changed cell's value lies on its emphasis, inside the line's fill.
    const QRect changed = grid.visualRect(grid.gridModel()->index(rowWithId(grid, "2"), 2));
    // The emphasis lies over the row's fill and doesn't replace it, so both are blended in that
    // order. The pixel is taken near the left edge, where the value is drawn.
    EXPECT_EQ(shot.pixelColor(changed.left() + 9, changed.center().y()),
              over(base, {fill(DiffPalette::Colour::changedFill), fill(DiffPalette::Colour::changedEmphasis)}));
}

TEST_F(TableWindowTest, NoRowsShowOnlyTheHeader) {
    TableWindow window(std::nullopt);
    // The tables are equal, so the one row is unchanged, and showing only the differences leaves
    // none.
    pasteBoth(window, u"a,b\n1,2\n", u"a,b\n1,2\n");
    EXPECT_EQ(window.grid()->gridModel()->rowCount(), 1);
    // trigger() acts like a click. Checking the action with setChecked() wouldn't reach the
    // session, as the window listens to triggered.
    window.showAction(true)->trigger();
    EXPECT_TRUE(window.session()->showsOnlyDifferences());
    EXPECT_EQ(window.session()->comparisonsStarted(), 1);  // no new comparison
    EXPECT_EQ(window.content(), window.grid());
    EXPECT_EQ(window.grid()->gridModel()->rowCount(), 0);
    // The columns stay when all rows are filtered out: the status, "a" and "b".
    EXPECT_EQ(window.grid()->gridModel()->columnCount(), 3);
    EXPECT_FALSE(window.grid()->horizontalHeader()->isHidden());
}

TEST_F(TableWindowTest, TitlesPlaceholdersAndStatus) {
    TableWindow window(std::nullopt);
    // "[*]" is Qt's place for the mark of a modified window. windowTitle() returns it as it was
    // set, so each title below ends with it.
    EXPECT_EQ(window.windowTitle(), "Table Comparison[*]");
    EXPECT_EQ(window.content(), window.emptyPlaceholder());
    EXPECT_EQ(window.emptyPlaceholder()->title(), "Compare Two Tables");
    EXPECT_EQ(window.emptyPlaceholder()->description(),
              "Drop, choose, or paste an Excel, CSV or TSV table on each side.");
    // No comparison: no subtitle, while the status bar prompts.
    EXPECT_EQ(window.statusText(), "Open or paste a table on each side");
    EXPECT_EQ(window.header(PaneSide::left)->nameText(), "No Table");
    // The window isn't shown in this test, so isHidden() is asked: it tells what was set on the
    // widget itself, while isVisible() would be false in either case.
    EXPECT_TRUE(window.header(PaneSide::left)->sheetPicker()->isHidden());

    run(window.session()->paste(u"id,v\n1,a\n", PaneSide::left));
    EXPECT_EQ(window.header(PaneSide::left)->nameText(), "Pasted table");
    // One table is enough for the title to name both sides. There is still no comparison, so no
    // summary follows.
    EXPECT_EQ(window.windowTitle().toStdString(), "Pasted table \u2194 No Table[*]");

    const fs::path right = folder.write("r.csv", "id,v\n1,b\n");
    run(window.session()->open(right, PaneSide::right));
    // The file has been read when run() returns, but the comparison it started is still going on,
    // so the progress indicator can be seen here without a wait.
    EXPECT_TRUE(window.showsProgress());
    settle(window);
    EXPECT_FALSE(window.showsProgress());
    EXPECT_EQ(window.windowTitle().toStdString(), "Pasted table \u2194 r.csv \u2014 1 changed row[*]");
    EXPECT_EQ(window.statusText(), "1 changed row");
    EXPECT_TRUE(window.repeatedKeysText().isEmpty());

    // A failed open covers the stored comparison; the subtitle still tells of it.
    run(window.session()->open(folder / "gone.csv", PaneSide::left));
    // The left side keeps its pasted table when the open fails, which is why the title below still
    // says "Pasted table" and the change count.
    EXPECT_EQ(window.content(), window.errorPlaceholder());
    EXPECT_EQ(window.errorPlaceholder()->title(), "Can't Read the Table");
    EXPECT_FALSE(window.errorPlaceholder()->description().isEmpty());
    EXPECT_EQ(window.windowTitle().toStdString(), "Pasted table \u2194 r.csv \u2014 1 changed row[*]");
    // New content on the side that failed clears its error, and the grid comes back.
    run(window.session()->paste(u"id,v\n1,b\n", PaneSide::left));
    settle(window);
    EXPECT_EQ(window.content(), window.grid());
}

// The window is shown and active before its tables are read; once compared, the keys scroll the grid.
TEST_F(TableWindowTest, TheGridTakesTheFocusOnceCompared) {
    const fs::path left = folder.write("l.csv", "id,v\n1,a\n");
    const fs::path right = folder.write("r.csv", "id,v\n1,b\n");
    TableWindow window(TableRequest{.left = left, .right = right});
    window.show();
    QApplication::setActiveWindow(&window);
    // The constructor only starts the reading, so the placeholder is still up. This asserts that
    // the grid isn't there yet when the window becomes active, which is the case the test is
    // about.
    ASSERT_EQ(window.content(), window.emptyPlaceholder());
    ASSERT_TRUE(waitUntil([&] { return window.content() == window.grid(); }));
    // focusWidget() gives the child that holds the focus within this window, so the check is on
    // the window's own choice.
    EXPECT_EQ(window.focusWidget(), window.grid());
}

// The grid has no cursor for the keys to move: they scroll the grid itself.
TEST_F(TableWindowTest, KeysScrollTheGrid) {
    std::u16string rows = u"id,v\n";
    // Two thousand rows are far more than a window of 600 pixels can show, so the grid has
    // something to scroll. No key is set, so the equal ids are matched by order.
    for (int row = 0; row < 2000; ++row) rows += u"1,a\n";
    TableWindow window(std::nullopt);
    pasteBoth(window, rows, rows);
    window.resize(900, 600);
    window.show();
    QCoreApplication::processEvents();
    testing::expectKeysScroll(*window.grid(), *window.grid()->verticalScrollBar());
}

TEST_F(TableWindowTest, RowMatchingMenu) {
    TableWindow window(std::nullopt);
    QMenu* menu = window.matchMenu();
    EXPECT_EQ(window.matchButton()->text(), "Match: Order");
    EXPECT_EQ(window.matchButton()->toolTip(), "Match rows by position, or by one or more key columns such as an ID");
    // No candidates before a comparison: only the order item, with its check mark.
    EXPECT_EQ(itemTexts(menu), QStringList{"Match Rows by Order"});
    // The order item has no check box; its icon is what marks it as chosen.
    EXPECT_FALSE(menu->actions().front()->icon().isNull());

    // The column "only" is in the left table alone, so it can't match rows of both and isn't
    // offered.
    pasteBoth(window, u"id,date,only\n1,2,3\n", u"id,date\n1,2\n");
    EXPECT_EQ(itemTexts(menu), (QStringList{"Match Rows by Order", "|Match Rows by Key Column", "id", "date"}));
    // The button's text follows at once, before the new comparison is done. Items are looked up
    // again for each step, since a finished comparison may have made the menu anew and deleted the
    // old actions.
    menuItem(menu, "id")->trigger();
    EXPECT_EQ(window.matchButton()->text(), "Key: id");
    EXPECT_TRUE(menu->actions().front()->icon().isNull());
    settle(window);
    menuItem(menu, "date")->trigger();
    EXPECT_EQ(window.matchButton()->text(), "Key: id + date");
    settle(window);
    // The choices add up, and both marks must still be there after the comparison they started has
    // ended.
    EXPECT_TRUE(menuItem(menu, "id")->isChecked());
    EXPECT_TRUE(menuItem(menu, "date")->isChecked());
    // Choosing a checked item takes its column out of the key and leaves the other one in.
    menuItem(menu, "id")->trigger();
    EXPECT_EQ(window.matchButton()->text(), "Key: date");
    EXPECT_EQ(window.session()->keyColumns(), std::vector<std::u16string>{u"date"});
    EXPECT_FALSE(menuItem(menu, "id")->isChecked());
    settle(window);
    // Matching by order clears all key columns together, so the mark at "date" goes as well.
    menuItem(menu, "Match Rows by Order")->trigger();
    EXPECT_TRUE(window.session()->keyColumns().empty());
    EXPECT_EQ(window.matchButton()->text(), "Match: Order");
    EXPECT_FALSE(menu->actions().front()->icon().isNull());
    EXPECT_FALSE(menuItem(menu, "date")->isChecked());
}

// A table of thousands of columns lists its first ones, and building the menu stays quick.
TEST_F(TableWindowTest, AVeryWideTableListsItsFirstKeyColumns) {
    std::u16string header, row;
    // The columns are named "0" to "4999", and the one row has an "x" under each. The comma goes
    // before every value but the first.
    for (int column = 0; column < 5000; ++column) {
        header += (column ? u"," : u"") + QString::number(column).toStdU16String();
        row += column ? u",x" : u"x";
    }
    TableWindow window(std::nullopt);
    pasteBoth(window, header + u"\n" + row + u"\n", header + u"\n" + row + u"\n");
    const QStringList items = itemTexts(window.matchMenu());
    // The three further items are the order item, the section heading and the closing line: 100
    // listed columns make 103 items.
    ASSERT_EQ(items.size(), static_cast<qsizetype>(TableWindow::kListedCandidates + 3));
    // Items 0 and 1 are the order item and the heading, so the first column comes at 2.
    EXPECT_EQ(items[2], "0");
    // The count is 5000 - 100 = 4900, written in the locale's way, so the expected text is put
    // together with QLocale too.
    EXPECT_EQ(items.back(), QLocale().toString(5000 - static_cast<int>(TableWindow::kListedCandidates)) +
                                " more columns aren't listed");
    menuItem(window.matchMenu(), "1")->trigger();
    EXPECT_EQ(window.session()->keyColumns(), std::vector<std::u16string>{u"1"});
    settle(window);
    EXPECT_TRUE(menuItem(window.matchMenu(), "1")->isChecked());
}

TEST_F(TableWindowTest, OptionsAndShowBeforeAnyTable) {
    TableWindow window(std::nullopt);
    QMenu* options = window.optionsButton()->menu();
    EXPECT_EQ(window.optionsButton()->text(), "Table Options");
    EXPECT_EQ(itemTexts(options),
              (QStringList{"First Row Is the Header", "Ignore Case", "Ignore Spaces Around Values"}));
    // These are the session's defaults: the first row is the header and spaces around values are
    // ignored, while case counts.
    EXPECT_TRUE(menuItem(options, "First Row Is the Header")->isChecked());
    EXPECT_FALSE(menuItem(options, "Ignore Case")->isChecked());
    EXPECT_TRUE(menuItem(options, "Ignore Spaces Around Values")->isChecked());
    EXPECT_TRUE(window.showAction(false)->isChecked());
    for (QWidget* control :
         {static_cast<QWidget*>(window.matchButton()), static_cast<QWidget*>(window.optionsButton())})
        EXPECT_TRUE(control->isEnabled());

    // Both choices are made while there is nothing to compare. The session has to store them, and
    // its first comparison must use them.
    menuItem(options, "Ignore Case")->trigger();
    window.showAction(true)->trigger();
    EXPECT_TRUE(window.session()->ignoreCase());
    EXPECT_TRUE(window.session()->showsOnlyDifferences());
    EXPECT_TRUE(window.showAction(true)->isChecked());
    // The choices apply to the first comparison.
    pasteBoth(window, u"v\nA\nb\n", u"v\na\nc\n");
    ASSERT_TRUE(window.session()->comparison());
    // "A" and "a" are equal when case is ignored, and "b" and "c" differ, so one row of two is
    // listed.
    EXPECT_EQ(window.grid()->gridModel()->rowCount(), static_cast<int>(window.session()->visibleRows().size()));
    // The grid lists the session's own rows, not copies of them.
    const std::vector<TableComparer::Row>& rows = window.session()->comparison()->rows;
    // Each listed row must point into the comparison's own vector, which the address range shows;
    // a copy would lie elsewhere.
    for (int i = 0; i < window.grid()->gridModel()->rowCount(); ++i) {
        const TableComparer::Row* listed = window.grid()->gridModel()->row(i);
        ASSERT_TRUE(listed >= rows.data() && listed < rows.data() + rows.size());
        EXPECT_NE(listed->status, Status::same);
    }
    // The index just past the last row gives null and not a read beyond the list.
    EXPECT_EQ(window.grid()->gridModel()->row(window.grid()->gridModel()->rowCount()), nullptr);
    EXPECT_EQ(window.session()->comparison()->count(Status::same), 1u);  // "A" and "a" ignoring case

    menuItem(options, "First Row Is the Header")->trigger();
    EXPECT_FALSE(window.session()->hasHeader());
    menuItem(options, "Ignore Spaces Around Values")->trigger();
    EXPECT_FALSE(window.session()->trimWhitespace());
    window.showAction(false)->trigger();
    EXPECT_FALSE(window.session()->showsOnlyDifferences());
    // The options changed above can start comparisons, and this lets the last one end before the
    // window goes.
    settle(window);
}

TEST_F(TableWindowTest, RepeatedKeys) {
    // The two text functions are static, so the empty list, a single name and the cut after five
    // keys are checked without a window.
    EXPECT_EQ(TableWindow::repeatedKeysNote({}), "");
    EXPECT_EQ(TableWindow::repeatedKeysNote({u"a"}), "Repeated keys: a");
    EXPECT_EQ(TableWindow::repeatedKeysNote({u"1", u"2", u"3", u"4", u"5", u"6", u"7"}),
              "Repeated keys: 1; 2; 3; 4; 5");
    EXPECT_EQ(TableWindow::matchTitle({}), "Match: Order");
    EXPECT_EQ(TableWindow::matchTitle({u"id", u"date"}), "Key: id + date");

    TableWindow window(std::nullopt);
    window.session()->setKeyColumns({u"id"});
    std::u16string table = u"id,v\n";
    // Each id from 1 to 7 gets two rows, so all seven are repeated. The sum starts with a
    // u16string and is worked out from the left, so that the later id is appended as a character
    // and isn't added to a pointer.
    for (char16_t id = u'1'; id <= u'7'; ++id) table += std::u16string{id} + u",a\n" + id + u",b\n";
    pasteBoth(window, table, table);
    ASSERT_TRUE(window.session()->comparison());
    // All seven keys are found; only the note in the status bar stops at five.
    ASSERT_EQ(window.session()->comparison()->duplicateKeys.size(), 7u);
    EXPECT_EQ(window.repeatedKeysText(), "Repeated keys: 1; 2; 3; 4; 5");
    EXPECT_EQ(window.repeatedKeysLabel()->toolTip(),
              "These key values appear more than once; such rows are matched in order.");
}

TEST_F(TableWindowTest, LongStatusTextsShortenInTheBar) {
    // Key values come from cells and can be long: the status bar shortens its texts, never cuts them.
    TableWindow window(std::nullopt);
    window.session()->setKeyColumns({u"id"});
    std::u16string table = u"id,v\n";
    for (char16_t id = u'1'; id <= u'6'; ++id) {
        // This is one digit repeated 60 times. The note shows five such keys, more than 300
        // characters, which can't fit in a window 800 pixels wide.
        const std::u16string key = std::u16string(60, id);
        table += key + u",a\n" + key + u",b\n";
    }
    // The right table has one more row, so the summary has a difference to report and both texts
    // compete for the room.
    pasteBoth(window, table, table + u"extra,c\n");
    ASSERT_TRUE(window.session()->comparison());
    window.resize(800, 600);
    window.show();
    QCoreApplication::processEvents();
    QLabel* summary = window.findChild<QLabel*>("tableStatusSummary");
    QLabel* keys = window.repeatedKeysLabel();
    ASSERT_NE(summary, nullptr);
    // This makes sure that the note is really too long for its label; the checks after it would
    // otherwise hold without any shortening.
    ASSERT_LT(keys->width(), keys->fontMetrics().horizontalAdvance(keys->text()));
    EXPECT_GE(summary->width(), summary->minimumSizeHint().width());
    EXPECT_GE(keys->width(), keys->minimumSizeHint().width());
    // right() is the label's last pixel column, so the note must end clear of the bar's edge and
    // not run up to it or past it.
    EXPECT_LE(keys->geometry().right(), keys->parentWidget()->width() - 12);
}

TEST_F(TableWindowTest, LongFileNamesShortenInTheHeaders) {
    // Two long names that differ in the middle: each header shows its name shortened with an
    // ellipsis, not cut off at the buttons.
    TableWindow window(std::nullopt);
    const std::string name = "quarterly-inventory-report-for-the-northern-warehouse-2026.csv";
    run(window.session()->open(folder.write(name, "id,v\n1,a\n"), PaneSide::left));
    // This is the window's smallest size, where the header has the least room for the name.
    window.resize(720, 460);
    window.show();
    QCoreApplication::processEvents();
    auto* shown = window.header(PaneSide::left)->findChild<QLabel*>("tableHeaderName");
    ASSERT_NE(shown, nullptr);
    // text() returns the whole name. The shortening happens when the label is painted, so it has
    // to be checked in the picture further down.
    ASSERT_EQ(shown->text(), QString::fromStdString(name));
    const int room = shown->contentsRect().width();
    // The name must be wider than the room it gets, or there would be nothing to shorten.
    ASSERT_LT(room, shown->fontMetrics().horizontalAdvance(shown->text()));

    auto [seen, wanted] = testing::drawnAndShortened(*shown, Qt::ElideMiddle);
    EXPECT_EQ(seen, wanted);
}

TEST_F(TableWindowTest, TheSheetPickerFollowsTheName) {
    // The picker stands right after the table's name; the header's free room lies after it.
    TableWindow window(std::nullopt);
    // Each sheet is given by its name, whether it is hidden, and a value. Two sheets make the
    // picker usable, and the window is wide so that there is free room to be placed.
    run(window.session()->open(writeWorkbook(folder / "l.xlsx", {{"A", false, "1"}, {"B", false, "2"}}),
                               PaneSide::left));
    window.resize(1100, 720);
    window.show();
    QCoreApplication::processEvents();
    TableSideHeader* header = window.header(PaneSide::left);
    auto* name = header->findChild<QLabel*>("tableHeaderName");
    ASSERT_NE(name, nullptr);
    SheetPicker* picker = header->sheetPicker();
    ASSERT_FALSE(picker->isHidden());
    // The label may not grow past its natural width, or the free room would lie inside it, between
    // the name and the picker.
    EXPECT_LE(name->width(), name->sizeHint().width());
    // right() is x + width - 1, so adding 1 gives the edge of the label; the 8 is the spacing of
    // the header's row.
    EXPECT_EQ(picker->x(), name->geometry().right() + 1 + 8);
}

TEST_F(TableWindowTest, SheetPicker) {
    const fs::path single = writeWorkbook(folder / "one.xlsx", {{"Only", false, "1"}});
    // The names are written with "&amp;" because they go into the workbook's XML; when read, the
    // sheet is called "R&D". The third sheet is hidden.
    const fs::path left =
        writeWorkbook(folder / "l.xlsx", {{"A", false, "1"}, {"R&amp;D", false, "2"}, {"H", true, "3"}});
    const fs::path right = writeWorkbook(folder / "r.xlsx", {{"Other", false, "1"}, {"R&amp;D", false, "5"}});
    TableWindow window(std::nullopt);
    run(window.session()->open(single, PaneSide::left));
    SheetPicker* picker = window.header(PaneSide::left)->sheetPicker();
    EXPECT_FALSE(picker->isHidden());
    // With a single sheet the picker stays in view to show its name, but there is nothing to
    // choose.
    EXPECT_FALSE(picker->isEnabled());
    EXPECT_EQ(picker->text(), "Only");
    EXPECT_EQ(picker->toolTip(), "This workbook has one sheet");
    EXPECT_EQ(picker->accessibleName(), "Left sheet: Only");

    run(window.session()->open(left, PaneSide::left));
    run(window.session()->open(right, PaneSide::right));
    settle(window);
    // The same picker widget serves the new workbook: the header refreshes it and doesn't make
    // another, so the pointer taken above still holds.
    EXPECT_TRUE(picker->isEnabled());
    EXPECT_EQ(picker->toolTip(),
              "Choose the sheet to compare. The other side follows when it has a sheet with the same name.");
    // " (hidden)" in the menu only, "&" kept as it is.
    EXPECT_EQ(itemTexts(picker->menu()), (QStringList{"A", "R&&D", "H (hidden)"}));
    EXPECT_EQ(picker->text(), "A");
    EXPECT_TRUE(picker->menu()->actions()[0]->isChecked());
    SheetPicker* other = window.header(PaneSide::right)->sheetPicker();
    EXPECT_EQ(other->text(), "Other");

    // Choosing a sheet moves the other side to the one of the same name.
    picker->menu()->actions()[1]->trigger();
    // Both sides move with one choice, since the right workbook has an "R&D" sheet as well.
    EXPECT_EQ(window.session()->left().sheetIndex, 1);
    EXPECT_EQ(window.session()->right().sheetIndex, 1);
    EXPECT_EQ(picker->text(), "R&&D");
    // The button's text doubles "&" so that one is drawn. The accessible name is read out as it
    // stands and keeps the single one.
    EXPECT_EQ(picker->accessibleName(), "Left sheet: R&D");
    EXPECT_EQ(other->text(), "R&&D");
    EXPECT_FALSE(picker->menu()->actions()[0]->isChecked());
    EXPECT_TRUE(picker->menu()->actions()[1]->isChecked());
    // Choosing the sheet already on keeps it on.
    picker->menu()->actions()[1]->trigger();
    // Qt unchecks a checkable action that is triggered while checked. The picker's refresh() after
    // the choice puts the mark back.
    EXPECT_TRUE(picker->menu()->actions()[1]->isChecked());
    settle(window);
    // The two "R&D" sheets hold 2 and 5, which is the one changed row.
    EXPECT_EQ(window.statusText(), "1 changed row");

    // A text table in its place takes the picker away.
    run(window.session()->paste(u"value\n1\n", PaneSide::left));
    // A pasted table has no workbook, and the header hides the picker on that account.
    EXPECT_TRUE(picker->isHidden());
    settle(window);

    // A side whose sheet index is not one of its workbook's.
    TableSession::Side invalid;
    // title() is static and reads just the side it is given, so one can be put together by hand.
    // This workbook has two sheets: 7 is outside and gives the general word, 1 is the last valid
    // index.
    invalid.workbook = window.session()->right().workbook;
    invalid.sheetIndex = 7;
    EXPECT_EQ(SheetPicker::title(invalid), "Sheet");
    invalid.sheetIndex = 1;
    EXPECT_EQ(SheetPicker::title(invalid), "R&&D");
}

TEST_F(TableWindowTest, FileTextsStayPlain) {
    // File name, column name and cell each hold characters with a meaning in rich text, menus or
    // window titles. All of them must come out as the characters they are.
    const fs::path left = folder.write("<img src=x>.csv", "id,R&D\n1,<img src=\"x\">\n");
    const fs::path right = folder.write("a[*].csv", "id,R&D\n1,<b>y</b>\n");
    TableWindow window(TableRequest{.left = left, .right = right});
    // Right after the constructor the files are still being read and no comparison runs, so
    // settle() alone could return too early. The wait for a comparison has to come first.
    ASSERT_TRUE(waitUntil([&] { return window.session()->comparison().has_value(); }));
    settle(window);
    // Qt takes a single "[*]" as the place of the modified mark but shows a doubled one as plain
    // characters, so the one in the file name is doubled.
    EXPECT_TRUE(window.windowTitle().startsWith(QString::fromUtf8("<img src=x>.csv \u2194 a[*][*].csv")));
    EXPECT_EQ(window.header(PaneSide::left)->nameText(), "<img src=x>.csv");
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text().contains('<')) {
            // A QLabel left at its default format guesses from the text whether it is rich, so
            // each label that holds a "<" must be set to plain text.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
    }
    TableGridModel& model = *window.grid()->gridModel();
    ASSERT_EQ(model.rowCount(), 1);
    // The grid's cells are drawn as plain text and keep the markup unchanged.
    EXPECT_EQ(model.index(0, 2).data().toString(), QString::fromUtf8("<img src=\"x\"> \u2192 <b>y</b>"));
    const QString tip = model.index(0, 2).data(Qt::ToolTipRole).toString();
    // The tooltip is rich text, so there the value has to be escaped for the same characters to be
    // seen.
    EXPECT_TRUE(tip.contains("Left: &lt;img src=&quot;x&quot;&gt;")) << tip.toStdString();
    EXPECT_FALSE(tip.contains("<img"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "R&D");

    // A column named "R&D" keeps its "&" in the menu and on the button.
    QMenu* menu = window.matchMenu();
    QAction* item = menuItem(menu, "R&&D");
    ASSERT_TRUE(item);
    item->trigger();
    EXPECT_EQ(window.matchButton()->text(), "Key: R&&D");
    // The doubled "&" belongs to the menu and the button. The session gets the column's real name,
    // which it needs to find the column.
    EXPECT_EQ(window.session()->keyColumns(), std::vector<std::u16string>{u"R&D"});
    settle(window);
}

TEST_F(TableWindowTest, DropsOnAHeader) {
    TableWindow window(std::nullopt);
    TableSideHeader* header = window.header(PaneSide::right);
    // This plays a drag that enters the header and is then dropped, and returns whether the drop
    // was accepted. sendEvent() delivers at once, so each result can be read on the next line.
    auto drop = [&](const std::vector<fs::path>& paths) {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const fs::path& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path.string()));
        data->setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(header, &enter);
        // The header lights up for any of these drags, even for a folder; whether the content can
        // be used is decided at the drop.
        EXPECT_TRUE(header->isTargeted());
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(header, &event);
        const bool accepted = event.isAccepted();
        // The events only point to the mime data and don't own it, so it is deleted here, after
        // the last of them has been handled.
        delete data;
        return accepted;
    };
    fs::create_directories(folder / "sub");
    // A folder isn't a table, so the drop is refused and the sides stay empty.
    EXPECT_FALSE(drop({folder / "sub"}));
    EXPECT_FALSE(window.session()->left().hasContent());
    const fs::path a = folder.write("a.csv", "v\n1\n");
    const fs::path b = folder.write("b.csv", "v\n2\n");
    const fs::path c = folder.write("c.csv", "v\n3\n");
    // Several files dropped on one header fill both sides in their order, even though this is the
    // right header: "a.csv" goes to the left, "b.csv" to the right, and the third has no side
    // left.
    EXPECT_TRUE(drop({a, b, c}));
    ASSERT_TRUE(waitUntil([&] { return window.session()->right().hasContent(); }));
    settle(window);
    EXPECT_EQ(window.header(PaneSide::left)->nameText(), "a.csv");
    EXPECT_EQ(window.header(PaneSide::right)->nameText(), "b.csv");
    // The drop ends the highlight, as no leave event follows it.
    EXPECT_FALSE(header->isTargeted());
}

TEST_F(TableWindowTest, ChooseButtonsAndPaste) {
    TableWindow window(std::nullopt);
    for (PaneSide side : {PaneSide::left, PaneSide::right}) {
        // Both headers use the same object names, so the search has to start from one header and
        // not from the window.
        auto* choose = window.header(side)->findChild<QToolButton*>("tableChooseButton");
        ASSERT_TRUE(choose);
        const bool left = side == PaneSide::left;
        EXPECT_EQ(choose->toolTip(), left ? "Choose the left table" : "Choose the right table");
        EXPECT_EQ(choose->accessibleName(), left ? "Choose Left Table" : "Choose Right Table");
        auto* paste = window.header(side)->findChild<QToolButton*>("tablePasteButton");
        ASSERT_TRUE(paste);
        EXPECT_EQ(paste->text(), "Paste");
        EXPECT_EQ(paste->toolTip(), "Use a table copied from a spreadsheet or text");
    }
    // The answer is queued before the click, because the panel of the test takes its reply from
    // this list when it is asked to open.
    filePanels.openAnswers.push_back({folder.write("chosen.csv", "v\n1\n")});
    window.header(PaneSide::left)->findChild<QToolButton*>("tableChooseButton")->click();
    // The click returns before the file has been read, hence the wait for content.
    ASSERT_TRUE(waitUntil([&] { return window.session()->left().hasContent(); }));
    EXPECT_EQ(window.header(PaneSide::left)->nameText(), "chosen.csv");
}

TEST_F(TableWindowTest, ChangedCellsColumnsShowBothValues) {
    TableWindow window(std::nullopt);
    window.resize(1200, 600);
    window.session()->setKeyColumns({u"id"});
    // Each row has its own change: "when" differs in row 1, "note" and "long" differ in row 2, and
    // the latter grows to 300 letters.
    pasteBoth(window, u"id,when,note,long\n1,2028-08-09 10:15,a,x\n2,2028-01-01 00:00,b,y\n",
              u"id,when,note,long\n1,2028-08-10 11:30,a,x\n2,2028-01-01 00:00,c," + std::u16string(300, u'w') + u"\n");
    TableGrid& grid = *window.grid();
    const ChangedCellFonts fonts(grid.font());
    const int row = rowWithId(grid, "1");
    ASSERT_GE(row, 0);
    const QModelIndex changed = grid.gridModel()->index(row, 2);
    ASSERT_TRUE(changed.data(TableGridModel::changedRole).toBool());
    // The parts of a changed cell are drawn in different fonts, so each is measured in its own:
    // the old value struck through, the arrow plain, the new value bold. One font for all would
    // give a wrong width.
    const int needed = 8 + QFontMetrics(fonts.struck).horizontalAdvance("2028-08-09 10:15") +
                       QFontMetrics(fonts.plain).horizontalAdvance(QString::fromUtf8(" \u2192 ")) +
                       QFontMetrics(fonts.bold).horizontalAdvance("2028-08-10 11:30");
    // If both dates fitted in a normal column, the check below would hold without the column
    // having grown.
    ASSERT_GT(needed, TableGridModel::kCellWidth - 16);  // the fixture needs the room
    EXPECT_GE(grid.columnWidth(2), needed + 16);
    EXPECT_EQ(grid.columnWidth(1), TableGridModel::kCellWidth);  // no change there
    EXPECT_EQ(grid.columnWidth(3), TableGridModel::kCellWidth);  // "b → c" fits as it is
    // The long value would need far more room than this, so the column stops at the largest width
    // allowed for a changed cell.
    EXPECT_EQ(grid.columnWidth(4), TableGridModel::kLargestChangedCellWidth);
    // What the capped column can't show can still be read in the tooltip.
    EXPECT_TRUE(grid.gridModel()->index(rowWithId(grid, "2"), 4).data(Qt::ToolTipRole).toString().contains("www"));
    // Only the changed rows listed count.
    window.session()->setShowsOnlyDifferences(true);
    settle(window);
    // The row with the two dates is a changed one and stays listed, so its column keeps the width.
    EXPECT_GE(grid.columnWidth(2), needed + 16);
}

TEST_F(TableWindowTest, TheOpenPanelStartsOnEveryTableType) {
    TableWindow window(std::nullopt);
    window.show();
    // No answer is queued here. The test wants the request itself, which the panels of the test
    // record.
    window.header(PaneSide::left)->findChild<QToolButton*>("tableChooseButton")->click();
    ASSERT_TRUE(waitUntil([&] { return !filePanels.opened.empty(); }));
    // A real dialog is made from the recorded request but isn't shown, so that the filter it would
    // start with can be read.
    QFileDialog* panel = DialogFilePanels::makeOpenPanel(&window, filePanels.opened.back());
    const QString filter = panel->selectedNameFilter();
    // This takes the patterns from between the brackets: from "Tables (*.csv *.tsv)" it leaves
    // "*.csv *.tsv", as chopped(1) drops the closing bracket.
    const QString inside = filter.mid(filter.indexOf('(') + 1).chopped(1);
    const QStringList patterns = inside.split(' ', Qt::SkipEmptyParts);
    for (const char* name : {"a.csv", "b.tsv", "c.xlsx", "d.xls", "e.txt"}) {
        // Each kind of table must match the filter that is on at the start, so that the user
        // doesn't have to switch filters to see a file.
        EXPECT_TRUE(QDir::match(patterns, QString::fromLatin1(name))) << name << " in " << filter.toStdString();
    }
    delete panel;
}

TEST_F(TableWindowTest, AHugeCellReachesItsTooltipCut) {
    // A quote that never closes makes one cell of the rest of the file.
    TableWindow window(std::nullopt);
    const std::u16string huge(3'000'000, u'x');
    // The right cell is longer by one letter, so the row is a changed one and its cell has two
    // huge values to show.
    pasteBoth(window, u"id,v\n1,\"" + huge, u"id,v\n1,\"" + huge + u"y");
    TableGrid& grid = *window.grid();
    ASSERT_GE(grid.gridModel()->rowCount(), 1);
    const QString tip = grid.gridModel()->index(0, 2).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(QString::fromUtf8("xxx\u2026")));
    // The tooltip has a part for each side, each cut to the shown length. The bound leaves room
    // for the words and markup around them but is far below the three million letters of one
    // value.
    EXPECT_LT(tip.size(), static_cast<qsizetype>(3 * DisplayText::kShownCharacters));
    // Each of the two values is cut to kShownLength, and the 3 is for the arrow with a space on
    // either side.
    EXPECT_LE(grid.gridModel()->index(0, 2).data(Qt::DisplayRole).toString().size(),
              2 * TableGridModel::kShownLength + 3);
}

TEST_F(TableWindowTest, ASideThatFailedToOpenKeepsSayingWhy) {
    // The length is given because the text contains zero bytes; as a plain C string it would end
    // at the first of them.
    const fs::path bad = folder.write("old.xls", std::string("\xD0\xCF\x11\xE0\0\0\0\0\x01\x02", 10));
    const fs::path good = folder.write("good.csv", "id,v\n1,a\n");
    TableWindow window(TableRequest{.left = bad, .right = good});
    ASSERT_TRUE(waitUntil([&] { return window.session()->right().hasContent(); }));
    settle(window);
    // The right side loaded without trouble, and still the error page is up: one failed side is
    // enough, and the other side's success must not clear its message.
    EXPECT_EQ(window.content(), window.errorPlaceholder());
    EXPECT_TRUE(window.errorPlaceholder()->description().contains("old.xls"));
    // The pasted side over the limit says so too, and the left side's own open clears only its failure.
    run(window.session()->paste(std::u16string(TableSession::kSizeLimit / 3 + 1, u'\u20AC'), PaneSide::right));
    run(window.session()->open(good, PaneSide::left));
    // The limit counts UTF-8 bytes, and a euro sign takes three. With 64 MiB, or 67,108,864 bytes,
    // a third plus one makes 22,369,622 signs and 67,108,866 bytes, two over the limit. The left
    // side was opened in between, which must leave this message alone.
    EXPECT_EQ(window.session()->errorMessage(), "The pasted table is too large (more than 64 MiB).");
    // Opening a good file on the right clears the last failure, so no message is left.
    run(window.session()->open(good, PaneSide::right));
    EXPECT_EQ(window.session()->errorMessage(), std::nullopt);
}

TEST_F(TableWindowTest, RegistersItsScene) {
    WindowManager manager;
    TableWindow::registerScene(manager);
    const fs::path left = folder.write("l.csv", "id,v\n1,a\n2,b\n");
    const fs::path right = folder.write("r.csv", "id,v\n1,a\n2,c\n");
    // The manager builds the window through the registered function, which shows that the scene's
    // name and the request's type fit together.
    QWidget* opened = manager.open(TableRequest::kScene, TableRequest{.left = left, .right = right});
    // The manager returns a plain QWidget. The cast gives null if the scene made some other kind
    // of window, and the assertion stops the test there.
    auto* window = qobject_cast<TableWindow*>(opened);
    ASSERT_TRUE(window);
    // As with any window opened with files, the comparison has to exist before settle() has
    // something to wait for.
    ASSERT_TRUE(waitUntil([&] { return window->session()->comparison().has_value(); }));
    settle(*window);
    EXPECT_EQ(window->windowTitle().toStdString(), "l.csv \u2194 r.csv \u2014 1 changed row[*]");
    window->close();
    // The window is still there after close(), and the test deletes it while the manager is alive.
    delete window;
}

}  // namespace
}  // namespace brindleaf
