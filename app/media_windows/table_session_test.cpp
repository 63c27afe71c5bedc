/*
 * Drives a table session through its public operations and checks the state, texts and counters it
 * then shows. Most tests put a table on each side by paste or open, wait for the background
 * comparison to finish, and read the summary. Results may be read only after that wait, whereas
 * the count of started comparisons rises within the call that starts one and can be checked at
 * once. Tests about order hold a file's read back in a gate, so that the overlap they need does
 * not depend on timing.
 */
#include "app/media_windows/table_session.h"

#include <gtest/gtest.h>

#include <atomic>

#include <QClipboard>
#include <QGuiApplication>

#include "app/media_windows/media_test_support.h"
#include "app/media_windows/media_window_parts.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_test.h"
#include "app/shell/recent_items.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using testing::run;
using testing::waitUntil;

using testing::SheetSpec;
using testing::writeWorkbook;

class TableSessionTest : public testing::AppTest {
protected:
    // The beeper is replaced by a counter, so that a paste without text can be observed.
    TableSessionTest() {
        session.setBeeper([this] { ++beeps; });
    }
    // Waits for the running comparison, since `paste`, `open` and the setters return while it is
    // still going. A timeout fails the test, but the ASSERT leaves only this helper: the caller's
    // next lines still run.
    void settle() {
        ASSERT_TRUE(waitUntil([&] { return !session.isComparing(); }));
    }
    // The sides are filled one after the other. If the session already holds tables, the first
    // paste compares the new left with the old right, and only the result present after `settle`
    // belongs to both arguments.
    void pasteBoth(const std::u16string& left, const std::u16string& right) {
        run(session.paste(left, PaneSide::left));
        run(session.paste(right, PaneSide::right));
        settle();
    }
    TableSession session;
    int beeps = 0;
};

TEST_F(TableSessionTest, NewSession) {
    EXPECT_EQ(session.title(), "Table Comparison");
    EXPECT_EQ(session.summary(), "Open or paste a table on each side");
    EXPECT_TRUE(session.keyCandidates().empty());
    EXPECT_TRUE(session.visibleRows().empty());
}

TEST_F(TableSessionTest, Summaries) {
    struct Case {
        std::u16string left;
        std::u16string right;
        std::vector<std::u16string> keys;
        std::string summary;
    };
    // With "id" as the key, the third case pairs ids 1 and 2, whose values differ, and finds id 3
    // on the right only: 2 changed, 1 added. In the last two cases a column found on one side
    // alone does not make its row a changed one.
    const Case cases[] = {
        {u"id,name\n1,a\n", u"id,name\n1,a\n", {}, "The tables are identical (1 rows)"},
        {u"id,name\n1,a\n", u"id,name\n1,b\n", {}, "1 changed row"},
        {u"id,v\n1,a\n2,b\n", u"id,v\n1,x\n2,y\n3,z\n", {u"id"}, "2 changed, 1 added rows"},
        {u"id,v\n1,a\n2,b\n", u"id,v\n1,a\n", {u"id"}, "1 removed row"},
        {u"a,b\n1,2\n", u"a,b,NAME\n1,2,3\n", {}, "Rows match \u00B7 new columns: NAME"},
        {u"a,b,c,d\n1,2,3,4\n", u"a,b\n1,2\n", {}, "Rows match \u00B7 removed columns: c, d"},
    };
    for (const Case& c : cases) {
        // The keys are set while the previous case's tables are still held, and a comparison drops
        // keys its tables lack. A case keyed by "id" must therefore follow one whose tables have
        // that column.
        session.setKeyColumns(c.keys);
        pasteBoth(c.left, c.right);
        EXPECT_EQ(session.summary(), c.summary);
        EXPECT_EQ(session.keyColumns(), c.keys) << c.summary;
    }
    EXPECT_EQ(session.title(), "Pasted table \u2194 Pasted table");
}

// A recent item needs a file on both sides, so a file against a pasted table leaves the list
// empty. Opening the second file replaces the paste and adds one item, with the left path first.
TEST_F(TableSessionTest, TitlesAndRecentItemsOnlyForTwoFiles) {
    fs::path a = folder.write("a.csv", "id\n1\n");
    fs::path b = folder.write("b.csv", "id\n2\n");
    run(session.open(a, PaneSide::left));
    EXPECT_EQ(session.title(), "a.csv \u2194 No Table");
    run(session.paste(u"id\n1\n", PaneSide::right));
    EXPECT_EQ(session.title(), "a.csv \u2194 Pasted table");
    settle();
    EXPECT_TRUE(RecentItems::load(AppDefaults::shared()).empty());
    run(session.open(b, PaneSide::right));
    std::vector<RecentItem> items = RecentItems::load(AppDefaults::shared());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, RecentItem::Kind::tables);
    EXPECT_EQ(items[0].paths, (std::vector<std::string>{a.string(), b.string()}));
    settle();
    // Without key columns, the rows 1 and 2 count as one changed row, not as one removed and one
    // added.
    EXPECT_EQ(session.summary(), "1 changed row");
}

TEST_F(TableSessionTest, OptionsRecompare) {
    pasteBoth(u"id,v\n1,a\n", u"id,v\n1,A\n");
    // The expected count is raised inside each check below, so every step is measured from the one
    // before it.
    std::int64_t started = session.comparisonsStarted();
    // The header and trim options are already true by default; assigning the held value must still
    // start a comparison.
    session.setHasHeader(true);
    EXPECT_EQ(session.comparisonsStarted(), ++started);
    session.setTrimWhitespace(true);
    EXPECT_EQ(session.comparisonsStarted(), ++started);
    session.setIgnoreCase(true);
    EXPECT_EQ(session.comparisonsStarted(), ++started);
    settle();
    EXPECT_EQ(session.summary(), "The tables are identical (1 rows)");
    session.setKeyColumns({u"id"});
    EXPECT_EQ(session.comparisonsStarted(), ++started);
    session.setKeyColumns({u"id"});
    EXPECT_EQ(session.comparisonsStarted(), started);
    settle();
    // This option filters the rows of the comparison at hand, so nothing is started. The tables
    // are identical at this point, which leaves no row to show.
    session.setShowsOnlyDifferences(true);
    EXPECT_EQ(session.comparisonsStarted(), started);
    EXPECT_TRUE(session.visibleRows().empty());
    session.setHasHeader(false);
    settle();
    EXPECT_EQ(session.keyCandidates(), (std::vector<std::u16string>{u"Column 1", u"Column 2"}));
    EXPECT_TRUE(session.keyColumns().empty());  // "id" is a cell now, no longer a column
}

TEST_F(TableSessionTest, ComparisonsReadTheSidesRecordsWithoutCopies) {
    // The left text uses semicolons, CRLF and a quoted cell with a doubled quote, which reads as
    // x". The right one uses commas, so the two sides match only if each delimiter is detected
    // separately.
    fs::path file = folder.write("a.csv", "id;v\r\n1;\"x\"\"\"\r\n2;y\r\n");
    run(session.open(file, PaneSide::left));
    run(session.paste(u"id,v\n1,x\"\n", PaneSide::right));
    settle();
    // Each side's text is split once, when it is read, with the delimiter its text shows.
    ASSERT_TRUE(session.left().records);
    // This reference stays valid only while the left side keeps these records; opening or pasting
    // there would leave it dangling.
    const TableRecords& records = *session.left().records;
    EXPECT_EQ(records, (TableRecords{{u"id", u"v"}, {u"1", u"x\""}, {u"2", u"y"}}));
    ASSERT_TRUE(session.comparedTable(PaneSide::left));
    // The addresses are compared, not the text: a copied cell would be equal but lie elsewhere.
    // Row 0 of the table is record 1 here, because record 0 is the header.
    EXPECT_EQ(session.comparedTable(PaneSide::left)->rows[0][1].data(), records[1][1].data());
    EXPECT_EQ(session.summary(), "1 removed row");
    // Without a header the first record is a row again, of the same records.
    session.setHasHeader(false);
    settle();
    ASSERT_TRUE(session.comparedTable(PaneSide::left));
    EXPECT_EQ(session.comparedTable(PaneSide::left)->rows[0][0].data(), records[0][0].data());
    EXPECT_EQ(&*session.left().records, &records);
    EXPECT_EQ(session.summary(), "1 removed row");
}

TEST_F(TableSessionTest, KeysAreCutOnceWhenAColumnGoes) {
    pasteBoth(u"id,name\n1,a\n", u"id,name\n1,b\n");
    session.setKeyColumns({u"name", u"id"});
    settle();
    // Read after `settle`, so that the comparison started by setting the keys is not counted.
    const std::int64_t started = session.comparisonsStarted();
    run(session.paste(u"id,other\n1,b\n", PaneSide::right));
    settle();
    EXPECT_EQ(session.keyColumns(), (std::vector<std::u16string>{u"id"}));
    // The paste starts one comparison. The right table no longer has "name", so the keys are cut
    // to "id", and that change starts the second. A third would mean that the keys were cut again.
    EXPECT_EQ(session.comparisonsStarted(), started + 2);
}

TEST_F(TableSessionTest, AFailedComparisonKeepsTheKeysAndSaysSo) {
    pasteBoth(u"id,name\n1,a\n", u"id,name\n1,b\n");
    session.setKeyColumns({u"id"});
    settle();
    // Set after the first comparisons have finished, so that only the one started below fails.
    session.setComparer(
        [](const DataTable&, const DataTable&, const TableComparer::Options&) -> TableComparer::TableComparison {
            throw std::runtime_error("broken");
        });
    const std::int64_t started = session.comparisonsStarted();
    session.setIgnoreCase(true);
    settle();
    EXPECT_FALSE(session.comparison());
    EXPECT_EQ(session.keyColumns(), (std::vector<std::u16string>{u"id"}));
    // The failed attempt counts as started, and exactly one more shows that it is not retried. The
    // keys stay because there is no result to cut them by.
    EXPECT_EQ(session.comparisonsStarted(), started + 1);
    EXPECT_EQ(session.summary(), "The tables couldn't be compared");
}

TEST_F(TableSessionTest, Paste) {
    QGuiApplication::clipboard()->clear();
    run(session.paste(PaneSide::left));
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(session.left().hasContent());
    // Mixes CRLF and a lone CR and ends without a line break; three records must still come out.
    QGuiApplication::clipboard()->setText("a,b\r\n1,2\r3,4");
    run(session.paste(PaneSide::left));
    // Line ends are normalised before the text is split.
    ASSERT_TRUE(session.left().records);
    EXPECT_EQ(*session.left().records, (TableRecords{{u"a", u"b"}, {u"1", u"2"}, {u"3", u"4"}}));
    EXPECT_TRUE(session.left().isPasted);
    // One side alone is not compared.
    EXPECT_EQ(session.comparisonsStarted(), 0);
    // Empty text is still text, unlike the cleared clipboard above: the side gets an empty list of
    // records rather than none, counts as filled, and the first comparison starts.
    run(session.paste(u"", PaneSide::right));
    ASSERT_TRUE(session.right().records);
    EXPECT_TRUE(session.right().records->empty());
    EXPECT_EQ(session.comparisonsStarted(), 1);
    settle();
}

TEST_F(TableSessionTest, APastedTableOverTheLimitIsRefused) {
    // Three bytes each in UTF-8: just over 64 MiB.
    std::u16string large(TableSession::kSizeLimit / 3 + 1, u'\u20AC');
    run(session.paste(std::move(large), PaneSide::left));
    EXPECT_FALSE(session.left().hasContent());
    EXPECT_EQ(session.errorMessage(), "The pasted table is too large (more than 64 MiB).");
    run(session.paste(u"a\n1\n", PaneSide::left));
    // A table that arrives on the failed side clears that side's error.
    EXPECT_FALSE(session.errorMessage());
}

TEST_F(TableSessionTest, FilesReadAsText) {
    // The length is passed explicitly because the literal contains zero bytes, at the first of
    // which a plain conversion would stop.
    fs::path xls = folder.write("b.xls", std::string("\xD0\xCF\x11\xE0\0\0\0\0\x01\x02", 10));
    run(session.open(xls, PaneSide::left));
    EXPECT_EQ(session.errorMessage(), "\u201Cb.xls\u201D is a binary file, not a table.");
    EXPECT_FALSE(session.left().hasContent());
    fs::path txt = folder.write("a.txt", "id;name\n1;x\n");
    run(session.open(txt, PaneSide::left));
    EXPECT_FALSE(session.errorMessage());
    run(session.paste(u"id,name\n1,x\n", PaneSide::right));
    settle();
    EXPECT_EQ(session.keyCandidates(), (std::vector<std::u16string>{u"id", u"name"}));
    EXPECT_EQ(session.summary(), "The tables are identical (1 rows)");
    run(session.open(folder / "missing.csv", PaneSide::left));
    ASSERT_TRUE(session.errorMessage());
    // A failed open reports its error but leaves the side's earlier table in place.
    EXPECT_EQ(session.left().url, txt);
}

TEST_F(TableSessionTest, Drops) {
    fs::path a = folder.write("a.csv", "x\n1\n");
    fs::path b = folder.write("b.csv", "x\n2\n");
    fs::create_directory(folder / "sub");
    EXPECT_FALSE(session.handleDrop({folder / "sub"}, PaneSide::left));
    // Two files fill both sides in the order given, whichever pane they are dropped on.
    EXPECT_TRUE(session.handleDrop({a, b}, PaneSide::right));
    // Only the right side is awaited: the files are opened in order, so the left one must be set
    // by then.
    ASSERT_TRUE(waitUntil([&] { return session.right().hasContent(); }));
    EXPECT_EQ(session.left().url, a);
    EXPECT_EQ(session.right().url, b);
}

TEST_F(TableSessionTest, AnOverlappedOpenOfASideChangesNothing) {
    fs::path large = writeWorkbook(folder / "large.xlsx", {{.name = "Data", .cell = "big"}});
    fs::path small = folder.write("small.csv", "value\nsmall\n");
    fs::path left = folder.write("left.csv", "value\nleft\n");
    // The gate is shared with the callback, which runs in the background and must not depend on
    // this function's locals.
    auto gate = std::make_shared<testing::ReadGate>();
    session.setReadGate([gate](const fs::path& path) { gate->pass(path); });
    run(session.open(left, PaneSide::left));
    gate->hold(large);
    // Started but not awaited, because its read is held; running it to the end here would wait for
    // a release that comes only later.
    QCoro::Task<> first = session.open(large, PaneSide::right);
    run(session.open(small, PaneSide::right));
    settle();
    const std::int64_t started = session.comparisonsStarted();
    gate->release(large);
    // The older open now finishes its read and finds itself superseded. It must change neither the
    // side nor the comparison count nor the recent items.
    run(std::move(first));
    EXPECT_EQ(session.right().url, small);
    EXPECT_FALSE(session.right().workbook);
    EXPECT_EQ(session.comparisonsStarted(), started);
    std::vector<RecentItem> items = RecentItems::load(AppDefaults::shared());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].paths, (std::vector<std::string>{left.string(), small.string()}));
}

// A request's two tables are read at once, yet the right one is taken in after the left: its
// first sheet follows the left one's, as when they are opened one after the other.
TEST_F(TableSessionTest, RequestedSidesAreReadAtOnceAndArriveLeftFirst) {
    // The sheets are chosen so that the order of arrival shows. The left workbook opens on its
    // first visible sheet, "Data" at 1, and the right one follows that name to 1. Had the right
    // arrived first, it would have opened on "Old" at 0.
    const fs::path left = writeWorkbook(
        folder / "left.xlsx", {{.name = "Old", .hidden = true, .cell = "x"}, {.name = "Data", .cell = "left"}});
    const fs::path right =
        writeWorkbook(folder / "right.xlsx", {{.name = "Old", .cell = "x"}, {.name = "Data", .cell = "right"}});
    auto gate = std::make_shared<testing::ReadGate>();
    auto rightRead = std::make_shared<std::atomic<bool>>(false);
    session.setReadGate([gate, rightRead, right](const fs::path& path) {
        gate->pass(path);
        // Set once the right file is past the gate. Seeing it while the left is still held proves
        // that the second read does not wait for the first.
        if (path == right) *rightRead = true;
    });
    auto held = gate->holdUntilScopeEnds(left);
    MediaWindowParts::openRequestedSides(&session, left, right);
    ASSERT_TRUE(waitUntil([&] { return rightRead->load(); }));
    // Gives the right side's open some turns of the event loop in which it could wrongly set its
    // side; without them the next check could pass merely by being early.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(session.right().hasContent());
    gate->release(left);
    ASSERT_TRUE(waitUntil([&] { return session.left().hasContent() && session.right().hasContent(); }));
    EXPECT_EQ(session.left().sheetIndex, 1);
    EXPECT_EQ(session.right().sheetIndex, 1);
}

TEST(TableSessionSheets, InitialSheet) {
    auto book = [](std::vector<std::pair<std::string, bool>> sheets) {
        Workbook workbook;
        for (auto& [name, hidden] : sheets) {
            Workbook::Sheet sheet;
            sheet.name = name;
            sheet.isHidden = hidden;
            workbook.sheets.push_back(sheet);
        }
        return workbook;
    };
    auto sideOf = [](const Workbook& workbook, std::int64_t index) {
        return TableSession::Side{
            .url = "x.xlsx", .records = nullptr, .workbook = std::make_shared<Workbook>(workbook), .sheetIndex = index};
    };
    const Workbook other = book({{"Summary", false}, {"Data", false}});
    // The two names differ only in case, and the lower-case one comes first, so a match that
    // ignored case would give 1 instead of 2.
    const Workbook fresh = book({{"Hidden", true}, {"data", false}, {"Data", false}});
    EXPECT_EQ(TableSession::initialSheet(fresh, sideOf(other, 1)), 2);      // same name, exact case
    EXPECT_EQ(TableSession::initialSheet(fresh, sideOf(other, 0)), 1);      // first visible
    EXPECT_EQ(TableSession::initialSheet(fresh, TableSession::Side{}), 1);  // no workbook there
    EXPECT_EQ(TableSession::initialSheet(fresh, sideOf(other, 7)), 1);      // no valid selection there
    EXPECT_EQ(TableSession::initialSheet(book({{"A", true}, {"B", true}}), TableSession::Side{}), 0);
}

TEST_F(TableSessionTest, SelectSheet) {
    fs::path a = writeWorkbook(folder / "a.xlsx", {{.name = "Summary", .cell = "s"}, {.name = "Data", .cell = "1"}});
    fs::path b = writeWorkbook(folder / "b.xlsx", {{.name = "Data", .cell = "2"},
                                                   {.name = "Other", .cell = "o"},
                                                   {.name = "Secret", .hidden = true, .cell = "h"}});
    run(session.open(a, PaneSide::left));
    EXPECT_EQ(session.left().sheetIndex, 0);
    run(session.open(b, PaneSide::right));
    // The left side shows "Summary", which this workbook lacks, so it opens on its first visible
    // sheet.
    EXPECT_EQ(session.right().sheetIndex, 0);
    settle();
    std::int64_t started = session.comparisonsStarted();
    session.selectSheet(1, PaneSide::left);
    // Selecting a sheet on one side does not move the other.
    EXPECT_EQ(session.right().sheetIndex, 0);
    EXPECT_EQ(session.comparisonsStarted(), ++started);
    settle();
    EXPECT_EQ(session.summary(), "1 changed row");
    session.selectSheet(1, PaneSide::right);  // "Other" is not on the left
    EXPECT_EQ(session.left().sheetIndex, 1);
    EXPECT_EQ(session.comparisonsStarted(), ++started);
    // The right workbook has sheets 0 to 2, so 3 is just past the end; an index out of range on
    // either side is ignored and starts nothing.
    session.selectSheet(3, PaneSide::right);
    session.selectSheet(-1, PaneSide::left);
    EXPECT_EQ(session.comparisonsStarted(), started);
    settle();
    // The new workbook opens on the sheet named as the other side's.
    session.selectSheet(0, PaneSide::right);
    run(session.open(a, PaneSide::left));
    // By visibility alone this would be 0, "Summary"; the right side's "Data" makes it 1.
    EXPECT_EQ(session.left().sheetIndex, 1);
    settle();
    run(session.paste(u"value\n1\n", PaneSide::left));
    // Read after the paste, which starts a comparison itself. The left side no longer holds a
    // workbook, so selecting a sheet there does nothing.
    started = session.comparisonsStarted();
    session.selectSheet(0, PaneSide::left);
    EXPECT_EQ(session.comparisonsStarted(), started);
    settle();
}

}  // namespace
}  // namespace brindleaf
