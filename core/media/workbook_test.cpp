/*
 * Tests reading workbooks from zip files built in temporary folders and from maps of parts handed
 * straight to Workbook::parse. The helpers at the top write the XML and the packages; basicPackage
 * is the common starting point, and several tests depend on its exact members and their order. The
 * map-based tests replace the archive with a lambda, which also lets them record the parts asked
 * for. Beyond sheet contents, the tests pin down the size and cell limits at their exact edges,
 * the marking of damaged parts, the read order and cancellation. Some cases use ZipPackage and
 * parseXmlEvents directly.
 */
#include "core/media/workbook.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <stop_token>
#include <tuple>

#include "core/base/cancellation.h"
#include "core/base/error.h"
#include "core/base/test_support.h"
#include "core/media/xml_events.h"
#include "core/media/zip_package.h"
#include "core/media/zip_test_support.h"

namespace brindleaf {
namespace {

using Members = testing::ZipMembers;
using Records = std::vector<std::vector<std::u16string>>;

// Members are written in the order given, repeated names included. A failed write is recorded
// without ending the test, so the path is returned either way.
std::filesystem::path writeZip(const testing::TemporaryFolder& folder, const std::string& name,
                               const Members& members) {
    std::filesystem::path path = folder / name;
    EXPECT_TRUE(testing::writeZipPackage(path, members));
    return path;
}

// Just the opening tag: each user appends its Relationship elements and the closing tag.
const char* kRelsStart = "<Relationships xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>";

// Declares the r prefix that the sheet elements use for their ids. Properties go in front of the
// sheet list, and both arguments are inserted as raw XML.
std::string workbookXml(const std::string& sheets, const std::string& properties = "") {
    return "<?xml version='1.0' encoding='UTF-8'?><workbook "
           "xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main' "
           "xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships'>" +
           properties + "<sheets>" + sheets + "</sheets></workbook>";
}

// A sheet with the single cell A1 as an inline string, so it can be read without a shared strings
// part. The text is inserted unescaped and must be valid XML.
std::string sheetXml(const std::string& text) {
    return "<worksheet xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'><sheetData><row r='1'>"
           "<c r='A1' t='inlineStr'><is><t>" +
           text + "</t></is></c></row></sheetData></worksheet>";
}

// Seven sheet entries, of which four can be read. "Chart" points outside the worksheets folder,
// "Lost" names a member that isn't in the package, and "Unlinked" has an id without a
// relationship. The readable ones cover a relative, a rooted and a "../" target and a member name
// with brackets. The first sheet holds a shared string, a date through style 1 and a plain number.
// Its member must stay at index 3, because CapsTheBytesActuallyExpanded erases it by position.
Members basicPackage() {
    return {
        {"[Content_Types].xml", "<Types/>"},
        {"xl/workbook.xml", workbookXml("<sheet name='First' sheetId='1' r:id='rId1'/>"
                                        "<sheet name='Hidden' sheetId='2' state='hidden' r:id='rId2'/>"
                                        "<sheet sheetId='3' state='veryHidden' r:id='rId3'/>"
                                        "<sheet name='Chart' sheetId='4' r:id='rId4'/>"
                                        "<sheet name='Lost' sheetId='5' r:id='rId5'/>"
                                        "<sheet name='R&amp;D [2024]' sheetId='6' r:id='rId6'/>"
                                        "<sheet name='Unlinked' sheetId='7' r:id='rId99'/>")},
        {"xl/_rels/workbook.xml.rels", std::string(kRelsStart) +
                                           "<Relationship Id='rId1' Target='worksheets/sheet1.xml'/>"
                                           "<Relationship Id='rId2' Target='/xl/worksheets/sheet2.xml'/>"
                                           "<Relationship Id='rId3' Target='../xl/worksheets/sheet3.xml'/>"
                                           "<Relationship Id='rId4' Target='chartsheets/sheet1.xml'/>"
                                           "<Relationship Id='rId5' Target='worksheets/missing.xml'/>"
                                           "<Relationship Id='rId6' Target='worksheets/[odd].xml'/>"
                                           "</Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet><sheetData><row><c t='s'><v>0</v></c><c s='1'><v>45292</v></c><c><v>2.50</v></c></row>"
         "</sheetData></worksheet>"},
        {"xl/worksheets/sheet2.xml", sheetXml("two")},
        {"xl/worksheets/sheet3.xml", sheetXml("three")},
        {"xl/chartsheets/sheet1.xml", "<chartsheet/>"},
        {"xl/worksheets/[odd].xml", sheetXml("odd")},
        {"xl/sharedStrings.xml", "<sst><si><t>shared</t></si></sst>"},
        {"xl/styles.xml", "<styleSheet><cellXfs><xf numFmtId='0'/><xf numFmtId='14'/></cellXfs></styleSheet>"},
    };
}

// Returns the kind of the Failure that read throws. Other exceptions pass through and fail the
// test. If nothing is thrown, the failure is recorded first, and the kind returned after that
// merely satisfies the signature.
Workbook::Failure::Kind failureOf(const std::filesystem::path& path,
                                  std::uint64_t limit = Workbook::maximumExpandedSize) {
    try {
        Workbook::read(path, limit);
    } catch (const Workbook::Failure& failure) {
        return failure.kind();
    }
    ADD_FAILURE() << "no failure for " << path;
    return Workbook::Failure::Kind::unreadable;
}

// Capitals are accepted, the older "xls" is not, and a file named just "xlsx" has no extension to
// match. None of these files exists, since the name alone decides.
TEST(WorkbookTest, RecognisesWorkbooksByName) {
    struct Case {
        const char* name;
        bool workbook;
    };
    for (Case c : {Case{"Budget.XLSX", true},
                   {"macros.xlsm", true},
                   {"t.xltx", true},
                   {"t.xltm", true},
                   {"old.xls", false},
                   {"data.csv", false},
                   {"xlsx", false}}) {
        EXPECT_EQ(Workbook::isWorkbook(c.name), c.workbook) << c.name;
    }
}

TEST(WorkbookTest, ReadsSheetsInOrderWithTheirStates) {
    testing::TemporaryFolder folder;
    Workbook workbook = Workbook::read(writeZip(folder, "Budget [2024].xlsx", basicPackage()));
    // An assertion, not an expectation, because the lines below index the sheets and would run
    // past the end of a shorter list.
    ASSERT_EQ(workbook.sheets.size(), 4u);
    EXPECT_EQ(workbook.sheets[0].name, "First");
    EXPECT_FALSE(workbook.sheets[0].isHidden);
    // Serial 45292 counted from 1899-12-30 is 2024-01-01, and "2.50" loses its trailing zero in
    // formatNumber.
    EXPECT_EQ(workbook.sheets[0].records, (Records{{u"shared", u"2024-01-01", u"2.5"}}));
    EXPECT_FALSE(workbook.sheets[0].isIncomplete);
    EXPECT_EQ(workbook.sheets[1].name, "Hidden");
    EXPECT_TRUE(workbook.sheets[1].isHidden);
    // The entry has no name, and it is the third sheet element, so the parser calls it "Sheet 3".
    // Its state "veryHidden" counts as hidden just like "hidden".
    EXPECT_EQ(workbook.sheets[2].name, "Sheet 3");
    EXPECT_TRUE(workbook.sheets[2].isHidden);
    EXPECT_EQ(workbook.sheets[2].records, (Records{{u"three"}}));
    // Members are found by their exact names, brackets and all.
    EXPECT_EQ(workbook.sheets[3].name, "R&D [2024]");
    EXPECT_EQ(workbook.sheets[3].records, (Records{{u"odd"}}));

    DataTable table = workbook.sheets[0].table(false);
    // Without a header row the table makes up its own column names, one for each of the three
    // cells.
    EXPECT_EQ(table.header, (std::vector<std::u16string>{u"Column 1", u"Column 2", u"Column 3"}));
}

// Four ways to be no workbook end in the same kind: a file that isn't a zip, a zip without
// xl/workbook.xml, a path that doesn't exist and a folder.
TEST(WorkbookTest, RefusesWhatIsNoWorkbook) {
    testing::TemporaryFolder folder;
    auto xls = folder.write("old.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'));
    EXPECT_EQ(failureOf(xls), Workbook::Failure::Kind::notAWorkbook);
    auto docx = writeZip(folder, "letter.xlsx", {{"word/document.xml", "<document/>"}});
    EXPECT_EQ(failureOf(docx), Workbook::Failure::Kind::notAWorkbook);
    EXPECT_EQ(failureOf(folder / "missing.xlsx"), Workbook::Failure::Kind::notAWorkbook);
    EXPECT_EQ(failureOf(folder.path()), Workbook::Failure::Kind::notAWorkbook);
    // Checks the wording alone; failureOf has already shown above that this file is refused.
    try {
        Workbook::read(xls);
    } catch (const Workbook::Failure& failure) {
        EXPECT_EQ(failure.description(),
                  "\u201Cold.xls\u201D isn't an Excel workbook that Brindleaf can read. Only .xlsx files (Excel 2007 "
                  "and later) are supported; save older .xls files as .xlsx first.");
    }
}

TEST(WorkbookTest, CapsTheExpandedSize) {
    testing::TemporaryFolder folder;
    Members members = basicPackage();
    std::uint64_t total = 0;
    for (const auto& m : members) total += m.second.size();
    auto path = writeZip(folder, "sized.xlsx", members);
    // The limit is inclusive: a package declaring exactly the permitted total opens, and one byte
    // less refuses it before any member is expanded.
    EXPECT_EQ(Workbook::read(path, total).sheets.size(), 4u);
    EXPECT_EQ(failureOf(path, total - 1), Workbook::Failure::Kind::tooLarge);
    try {
        Workbook::read(path, 10);
    } catch (const Workbook::Failure& failure) {
        EXPECT_EQ(failure.description(), "\u201Csized.xlsx\u201D is too large to open as a table.");
    }
}

// Rewrites the expanded size that the local header and the central directory declare for `member`.
void declareSize(const std::filesystem::path& zip, const std::string& member, std::uint32_t size) {
    // The file is patched in memory and written back at the same length, so the offsets stored in
    // the archive stay valid.
    std::string bytes = testing::readFile(zip);
    struct Header {
        std::string signature;
        std::size_t nameLength;  // offsets of the fields
        std::size_t name;
        std::size_t expandedSize;
    };
    // A zip stores each member's name and sizes twice. The fields lie at different offsets in the
    // local header, which starts with PK 3 4, and in the central directory entry, which starts
    // with PK 1 2; both have to be changed to tell the same story.
    for (const Header& h :
         {Header{std::string("PK\x03\x04", 4), 26, 30, 22}, Header{std::string("PK\x01\x02", 4), 28, 46, 24}}) {
        for (std::size_t at = bytes.find(h.signature); at != std::string::npos; at = bytes.find(h.signature, at + 4)) {
            // Zip fields are little-endian, so the second byte is the high one. The casts to
            // unsigned char keep bytes from 0x80 up from being extended as negative numbers.
            std::size_t length = static_cast<unsigned char>(bytes[at + h.nameLength]) |
                                 static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + h.nameLength + 1]))
                                     << 8;
            // Skips the headers of other members; comparing the length first keeps a name that
            // merely begins alike from matching.
            if (length != member.size() || bytes.compare(at + h.name, length, member) != 0) continue;
            // Writes the size with its low byte first: 10 becomes the bytes 10, 0, 0, 0.
            for (int k = 0; k < 4; ++k) bytes[at + h.expandedSize + k] = static_cast<char>((size >> (8 * k)) & 0xFF);
        }
    }
    // The temporary stream is closed at the end of this statement, so the caller can open the
    // changed package at once.
    std::ofstream(zip, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(WorkbookTest, CapsTheBytesActuallyExpanded) {
    testing::TemporaryFolder folder;
    Members members = basicPackage();
    std::string big = "<worksheet><sheetData>";
    for (int i = 0; i < 5000; ++i) big += "<row><c><v>" + std::to_string(i) + "</v></c></row>";
    big += "</sheetData></worksheet>";
    // The large sheet takes the name of the small one, which is then erased, so that the package
    // holds the name once. Its 5,000 rows come to well over 100,000 bytes, far beyond both the 10
    // bytes it will declare and the spare 1,000 in the limit.
    members.emplace_back("xl/worksheets/sheet1.xml", big);
    members.erase(members.begin() + 3);  // the small first sheet
    auto path = writeZip(folder, "lying.xlsx", members);
    declareSize(path, "xl/worksheets/sheet1.xml", 10);
    // Starts with the 10 bytes the patched headers claim and adds the true sizes of the other
    // members, which gives the total that the package declares.
    std::uint64_t declared = 10;
    for (const auto& m : members) {
        if (m.first != "xl/worksheets/sheet1.xml") declared += m.second.size();
    }
    // The declared total passes the limit; the member must not expand past what it declared.
    try {
        Workbook::read(path, declared + 1000);
        ADD_FAILURE() << "a member expanded past its declared size";
    } catch (const Workbook::Failure& failure) {
        // The kind matters: unreadable shows that the package reader rejected the member for its
        // own declared size. Running out of the byte budget would have given tooLarge.
        EXPECT_EQ(failure.kind(), Workbook::Failure::Kind::unreadable) << failure.description();
        EXPECT_TRUE(failure.description().starts_with("\u201Clying.xlsx\u201D couldn't be opened as an archive. "))
            << failure.description();
    }
}

TEST(WorkbookTest, MemberReadsShareOneByteBudget) {
    testing::TemporaryFolder folder;
    auto path = writeZip(folder, "p.zip", {{"a", std::string(100, 'a')}, {"b", std::string(50, 'b')}});
    ZipPackage package(path);
    EXPECT_EQ(package.declaredTotal(), 150u);
    // One byte short of the 150 declared: reading "a" leaves 49, a missing member costs nothing
    // that matters here, and the 50 bytes of "b" no longer fit.
    std::uint64_t budget = 149;
    EXPECT_EQ(package.read("a", budget), std::string(100, 'a'));
    EXPECT_EQ(budget, 49u);
    EXPECT_EQ(package.read("missing", budget), std::nullopt);
    EXPECT_THROW(package.read("b", budget), ZipPackage::BudgetExceeded);
    EXPECT_THROW(ZipPackage(folder.write("plain.txt", "not a zip")), ZipPackage::ReadError);
}

TEST(WorkbookTest, NeedsAtLeastOneLocatableWorksheet) {
    testing::TemporaryFolder folder;
    // The sheet member is there, but without a relationships part nothing links the entry to it,
    // and parse doesn't guess a name.
    Members noRels = {{"xl/workbook.xml", workbookXml("<sheet name='A' r:id='rId1'/>")},
                      {"xl/worksheets/sheet1.xml", sheetXml("a")}};
    EXPECT_EQ(failureOf(writeZip(folder, "norels.xlsx", noRels)), Workbook::Failure::Kind::noSheets);
    Members chartOnly = {
        {"xl/workbook.xml", workbookXml("<sheet name='C' r:id='rId1'/>")},
        {"xl/_rels/workbook.xml.rels",
         std::string(kRelsStart) + "<Relationship Id='rId1' Target='chartsheets/sheet1.xml'/></Relationships>"},
        {"xl/chartsheets/sheet1.xml", "<chartsheet/>"}};
    auto chart = writeZip(folder, "chart.xlsx", chartOnly);
    EXPECT_EQ(failureOf(chart), Workbook::Failure::Kind::noSheets);
    try {
        Workbook::read(chart);
    } catch (const Workbook::Failure& failure) {
        EXPECT_EQ(failure.description(),
                  "\u201C"
                  "chart.xlsx\u201D has no worksheets.");
    }
}

TEST(WorkbookTest, WorkbookPropertiesAndMissingParts) {
    // Covers several fallbacks at once: an id under a prefix other than r, a relationship id given
    // twice, where the later target wins, and no shared strings or styles. The first target has no
    // member, so the test would find no sheet if the earlier one were kept.
    std::map<std::string, std::string> parts = {
        {"xl/workbook.xml",
         workbookXml("<sheet name='S' x:id='rId7' xmlns:x='urn:other'/>", "<workbookPr date1904='TRUE'/>")},
        {"xl/_rels/workbook.xml.rels", std::string(kRelsStart) +
                                           "<Relationship Id='rId7' Target='./worksheets/a.xml'/>"
                                           "<Relationship Id='rId7' Target='worksheets/b.xml'/></Relationships>"},
        {"xl/worksheets/b.xml",
         "<worksheet><sheetData><row><c t='s'><v>0</v></c><c><v>1</v></c></row></sheetData></worksheet>"},
    };
    std::vector<std::string> asked;
    Workbook workbook = Workbook::parse("w.xlsx", [&](const std::string& name) -> std::optional<std::string> {
        asked.push_back(name);
        auto it = parts.find(name);
        return it == parts.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
    ASSERT_EQ(workbook.sheets.size(), 1u);
    // No shared strings and no styles: the shared cell is empty and the number no date.
    EXPECT_EQ(workbook.sheets[0].records, (Records{{u"", u"1"}}));
    // Pins the reading order: the optional parts are asked for before the sheets, even if they
    // turn out to be missing, and the overridden target a.xml is not asked for at all.
    EXPECT_EQ(asked, (std::vector<std::string>{"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml",
                                               "xl/styles.xml", "xl/worksheets/b.xml"}));

    // With date styles the 1904 system shows serial 1 as 2 January 1904; "0" keeps the 1900 system.
    for (auto [flag, expected] : {std::pair{"TRUE", u"1904-01-02"}, {"0", u"1900-01-01"}, {"", u"1900-01-01"}}) {
        // A flag without characters writes a workbookPr element that has no date1904 attribute, to
        // cover the default.
        std::string props = *flag ? std::string("<workbookPr date1904='") + flag + "'/>" : "<workbookPr/>";
        parts["xl/workbook.xml"] = workbookXml("<sheet name='S' r:id='rId7'/>", props);
        // The cell below has no style attribute, yet it is shown as a date, so it takes the first
        // cell format.
        parts["xl/styles.xml"] = "<styleSheet><cellXfs><xf numFmtId='14'/></cellXfs></styleSheet>";
        parts["xl/worksheets/b.xml"] = "<worksheet><sheetData><row><c><v>1</v></c></row></sheetData></worksheet>";
        Workbook dated = Workbook::parse("w.xlsx", [&](const std::string& name) -> std::optional<std::string> {
            auto it = parts.find(name);
            return it == parts.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
        // Serial 1 is one day after the epoch: from 1904-01-01 it gives 2 January 1904, and from
        // 1899-12-31 it gives 1 January 1900.
        EXPECT_EQ(dated.sheets.at(0).records, (Records{{expected}})) << flag;
    }
}

TEST(WorkbookTest, DamagedPartsMarkTheSheetIncomplete) {
    std::map<std::string, std::string> parts = {
        {"xl/workbook.xml", workbookXml("<sheet name='S' r:id='rId1'/><sheet name='T' r:id='rId2'/>")},
        {"xl/_rels/workbook.xml.rels", std::string(kRelsStart) +
                                           "<Relationship Id='rId1' Target='worksheets/s.xml'/>"
                                           "<Relationship Id='rId2' Target='worksheets/t.xml'/></Relationships>"},
        {"xl/worksheets/s.xml", "<worksheet><sheetData><row><c><v>1</v></c></row><row><c><v>2</v></c><c"},
        {"xl/worksheets/t.xml", sheetXml("fine")},
    };
    auto reader = [&](const std::string& name) -> std::optional<std::string> {
        auto it = parts.find(name);
        return it == parts.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    Workbook workbook = Workbook::parse("w.xlsx", reader);
    ASSERT_EQ(workbook.sheets.size(), 2u);
    // The XML of "S" breaks off inside a tag after two full cells. Both are kept and the sheet is
    // marked, while "T", parsed from its own member, stays unmarked.
    EXPECT_TRUE(workbook.sheets[0].isIncomplete);
    EXPECT_EQ(workbook.sheets[0].records, (Records{{u"1"}, {u"2"}}));
    EXPECT_FALSE(workbook.sheets[1].isIncomplete);

    // A damaged shared part marks even "T", whose only text is an inline string: parse doesn't
    // track which sheets use the strings.
    parts["xl/sharedStrings.xml"] = "<sst><si><t>a</t></si><si>";
    Workbook damagedStrings = Workbook::parse("w.xlsx", reader);
    EXPECT_TRUE(damagedStrings.sheets[1].isIncomplete);
}

// Returns a fixed text if nothing is thrown, so that the comparison in the caller fails and shows
// what happened. Exceptions other than Workbook::Failure pass through.
template <typename Call>
std::string errorDescription(Call call) {
    try {
        call();
    } catch (const Workbook::Failure& failure) {
        return failure.description();
    }
    return "no failure";
}

// A text in the last column pads its record to 16,384 cells: a few bytes per row can ask for far
// more cells than the memory holds, so the padded cells of all sheets are counted first.
TEST(WorkbookTest, CapsTheCellsOfThePaddedRecords) {
    // Each row holds a single "1" in XFD, the last permitted column, so a short piece of XML
    // becomes a record of 16,384 cells.
    auto farRows = [](int count) {
        std::string rows;
        for (int i = 1; i <= count; ++i) rows += "<row><c r='XFD" + std::to_string(i) + "'><v>1</v></c></row>";
        return "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
    };
    std::map<std::string, std::string> parts = {
        {"xl/workbook.xml", workbookXml("<sheet name='S' r:id='rId1'/><sheet name='T' r:id='rId2'/>")},
        {"xl/_rels/workbook.xml.rels", std::string(kRelsStart) +
                                           "<Relationship Id='rId1' Target='worksheets/s.xml'/>"
                                           "<Relationship Id='rId2' Target='worksheets/t.xml'/></Relationships>"},
        {"xl/worksheets/s.xml", farRows(2)},
        {"xl/worksheets/t.xml", sheetXml("one")},
    };
    auto reader = [&](const std::string& name) -> std::optional<std::string> {
        auto it = parts.find(name);
        return it == parts.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    // Two rows of 16,384 cells and one of a single cell, across both sheets.
    Workbook exact = Workbook::parse("w.xlsx", reader, 2 * 16'384 + 1);
    ASSERT_EQ(exact.sheets.size(), 2u);
    ASSERT_EQ(exact.sheets[0].records.size(), 2u);
    EXPECT_EQ(exact.sheets[0].records[1].size(), 16'384u);
    EXPECT_EQ(exact.sheets[0].records[1].back(), u"1");
    // One cell less: the two rows of "S" use up all 32,768, and the single cell of "T" then finds
    // a budget of 0. This shows that the sheets share one budget.
    EXPECT_EQ(errorDescription([&] { Workbook::parse("w.xlsx", reader, 2 * 16'384); }),
              "\u201Cw.xlsx\u201D is too large to open as a table.");

    // 4,000 such rows take 150 kB of XML and would be 65 million cells.
    parts["xl/worksheets/s.xml"] = farRows(4'000);
    // This call uses the default limit: 4,000 rows of 16,384 cells are 65,536,000, above the
    // permitted 50,000,000. The refusal comes from the parser's count, before the records are
    // made.
    EXPECT_EQ(errorDescription([&] { Workbook::parse("w.xlsx", reader); }),
              "\u201Cw.xlsx\u201D is too large to open as a table.");
}

TEST(WorkbookTest, ResolvesTargets) {
    struct Case {
        const char* target;
        const char* member;
    };
    // Covers doubled slashes, "." pieces and more ".." pieces than there are folders. A target
    // without characters adds no piece, so the starting folder "xl" is all that remains.
    for (Case c : {Case{"worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
                   {"/xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
                   {"../xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
                   {"./worksheets/a.xml", "xl/worksheets/a.xml"},
                   {"worksheets//a.xml", "xl/worksheets/a.xml"},
                   {"../../../a.xml", "a.xml"},
                   {"", "xl"}}) {
        EXPECT_EQ(Workbook::resolve(c.target), c.member) << c.target;
    }
}

TEST(WorkbookTest, SheetsAreReadOnceInPackageOrderAndShownInWorkbookOrder) {
    std::string sheets;
    std::string relationships = kRelsStart;
    // Listed as 3, 1, 2, with a second entry for sheet 1 and one whose member is missing.
    for (auto [name, id, member] : {std::tuple{"Three", "rId3", "sheet3"},
                                    {"One", "rId1", "sheet1"},
                                    {"Two", "rId2", "sheet2"},
                                    {"One again", "rId4", "sheet1"},
                                    {"Gone", "rId5", "gone"}}) {
        // "One" and "One again" have different relationship ids that lead to the same member, so
        // sharing is decided by the resolved name and not by the id.
        sheets += std::string("<sheet name='") + name + "' r:id='" + id + "'/>";
        relationships += std::string("<Relationship Id='") + id + "' Target='worksheets/" + member + ".xml'/>";
    }
    std::map<std::string, std::string> parts = {
        {"xl/workbook.xml", workbookXml(sheets)},
        {"xl/_rels/workbook.xml.rels", relationships + "</Relationships>"},
        {"xl/worksheets/sheet1.xml", sheetXml("one")},
        {"xl/worksheets/sheet2.xml", sheetXml("two")},
        {"xl/worksheets/sheet3.xml", sheetXml("three")},
    };
    // Only the order of these numbers counts, not their size. The member "gone" has none, which
    // puts it behind the others.
    const std::map<std::string, std::size_t> positions = {
        {"xl/worksheets/sheet1.xml", 10}, {"xl/worksheets/sheet2.xml", 11}, {"xl/worksheets/sheet3.xml", 12}};
    std::vector<std::string> asked;
    Workbook workbook = Workbook::parse(
        "w.xlsx",
        [&](const std::string& name) -> std::optional<std::string> {
            // Noted before the lookup, so that requests for missing members are recorded too.
            asked.push_back(name);
            auto it = parts.find(name);
            return it == parts.end() ? std::nullopt : std::optional<std::string>(it->second);
        },
        Workbook::maximumCellCount,
        [&](const std::string& name) -> std::optional<std::size_t> {
            auto it = positions.find(name);
            return it == positions.end() ? std::nullopt : std::optional<std::size_t>(it->second);
        });
    std::vector<std::string> names;
    for (const Workbook::Sheet& sheet : workbook.sheets) {
        names.push_back(sheet.name);
        SCOPED_TRACE(sheet.name);
        EXPECT_EQ(sheet.records.size(), 1u);
    }
    // Workbook order is back, although the members were read as 1, 2, 3; "Gone" leaves no empty
    // sheet behind.
    EXPECT_EQ(names, (std::vector<std::string>{"Three", "One", "Two", "One again"}));
    EXPECT_EQ(workbook.sheets[1].records, (Records{{u"one"}}));
    EXPECT_EQ(workbook.sheets[3].records, (Records{{u"one"}}));
    // Sheets of one member share its records rather than each holding a copy.
    EXPECT_EQ(workbook.sheets[1].records[0][0].data(), workbook.sheets[3].records[0][0].data());
    // The first four requests are the workbook, relationships, strings and styles. After them
    // sheet1 appears once despite its two entries.
    EXPECT_EQ(std::vector<std::string>(asked.begin() + 4, asked.end()),
              (std::vector<std::string>{"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml",
                                        "xl/worksheets/sheet3.xml", "xl/worksheets/gone.xml"}));
}

TEST(WorkbookTest, PackageReadsMembersInAnyOrder) {
    testing::TemporaryFolder folder;
    auto path = writeZip(folder, "p.zip", {{"a", "alpha"}, {"b", "beta"}, {"c", "gamma"}, {"a", "shadowed"}});
    ZipPackage package(path);
    // Positions count from zero in the order the members were written. The second "a" at index 3
    // doesn't change the answer for the first.
    EXPECT_EQ(package.position("a"), 0u);
    EXPECT_EQ(package.position("c"), 2u);
    EXPECT_EQ(package.position("d"), std::nullopt);
    // Ample for all six successful reads, which come to 28 bytes, so the budget plays no part in
    // the results.
    std::uint64_t budget = 1000;
    struct Case {
        std::string name;
        std::optional<std::string> bytes;
    };
    // Forwards, backwards, the same member twice, and a repeated name (its first member counts).
    for (const Case& c : {Case{"b", "beta"},
                          {"c", "gamma"},
                          {"a", "alpha"},
                          {"a", "alpha"},
                          {"c", "gamma"},
                          {"d", std::nullopt},
                          {"b", "beta"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(package.read(c.name, budget), c.bytes);
    }
}

// Stops the task when the first element of a part arrives.
class StoppingReceiver : public XmlEventReceiver {
public:
    // Keeps a reference, so the stop source has to outlive the receiver.
    explicit StoppingReceiver(std::stop_source& source) : m_source(source) {}
    void startElement(std::string_view, const XmlAttributes&) override {
        // Repeating the request with every later element has no further effect; the count shows
        // how far the parser went on after the first one.
        m_source.request_stop();
        ++elements;
    }
    void endElement(std::string_view) override {}
    void characters(std::string_view) override {}
    int elements = 0;

private:
    std::stop_source& m_source;
};

TEST(WorkbookTest, CancellationStopsInsideALargeMember) {
    std::string part = "<worksheet><sheetData>";
    while (part.size() < 3'000'000) part += "<row><c><v>1</v></c></row>";
    part += "</sheetData></worksheet>";
    std::stop_source source;
    // While this scope lives, the parser and the package reader see the token, without being
    // handed it as an argument.
    CancellationScope scope(source.get_token());
    StoppingReceiver receiver(source);
    EXPECT_THROW(parseXmlEvents(part, receiver), CancellationError);
    // A row takes 26 bytes and three elements, so the whole part would deliver about 346,000
    // elements. Staying below 200,000 shows that the parser checks for a stop along the way.
    EXPECT_LT(receiver.elements, 200'000);  // stopped within the first megabyte or so, not at the end

    testing::TemporaryFolder folder;
    auto path = writeZip(folder, "big.zip", {{"big", std::string(20'000'000, 'x')}});
    ZipPackage package(path);
    // More than the 20,000,000 bytes of the member, so the budget can't be what ends the read.
    std::uint64_t budget = 30'000'000;
    // The receiver has already stopped this source; asking again changes nothing and makes the
    // second half readable without the first.
    source.request_stop();
    EXPECT_THROW(package.read("big", budget), CancellationError);
}

TEST(WorkbookTest, CancellationStopsBeforeTheNextMember) {
    testing::TemporaryFolder folder;
    auto path = writeZip(folder, "b.xlsx", basicPackage());
    std::stop_source source;
    // Stopped before the read begins, so the check in front of the first member already ends it.
    // The error arrives as CancellationError and isn't turned into a Workbook::Failure.
    source.request_stop();
    CancellationScope scope(source.get_token());
    EXPECT_THROW(Workbook::read(path), CancellationError);
}

}  // namespace
}  // namespace brindleaf
