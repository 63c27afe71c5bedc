/*
 * Checks the worksheet parsers and the Workbook helpers they rely on for numbers, dates and cell
 * references. Small XML snippets go through the real event reader, by way of `sharedStrings`,
 * `sheet` or the static parse functions, and whole results are compared. Most cases sit in tables
 * of input and expected output; one test compares random sheets with a simple model instead.
 */
#include "core/media/worksheet_parsers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <map>
#include <random>

#include "core/media/workbook.h"

namespace brindleaf {
namespace {

using Records = std::vector<std::vector<std::u16string>>;

std::vector<std::string> sharedStrings(std::string_view xml) {
    SharedStringParser parser;
    parseXmlEvents(xml, parser);
    return parser.strings;
}

// The empty si must still give an entry, entities are decoded, the leading space stays, and
// neither the rPh text nor the CDATA content appears in the result.
TEST(WorksheetCellsTest, SharedStringsJoinRunsWithoutPhoneticGuides) {
    auto strings = sharedStrings(
        "<sst xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'>"
        "<si><r><t>Hel</t></r><r><rPr/><t>lo</t></r></si>"
        "<si/>"
        "<si><t>\u6F22\u5B57</t><rPh sb='0' eb='2'><t>\u304B\u3093\u3058</t></rPh></si>"
        "<si><t xml:space='preserve'> R&amp;D &#x263A;</t></si>"
        "<si><t><![CDATA[hidden]]>shown</t></si>"
        "</sst>");
    EXPECT_EQ(strings, (std::vector<std::string>{"Hello", "", "\u6F22\u5B57", " R&D \u263A", "shown"}));
}

TEST(WorksheetCellsTest, SharedStringsStoredAsUtf16AreDecodedFromTheirBytes) {
    std::u16string xml = u"\uFEFF<?xml version='1.0' encoding='UTF-16'?><sst><si><t>\u00E9t\u00E9</t></si></sst>";
    // The text is full of zero bytes, so the length is passed explicitly: two bytes for each
    // char16_t, the leading byte order mark included.
    std::string bytes(reinterpret_cast<const char*>(xml.data()), xml.size() * 2);  // little-endian here
    EXPECT_EQ(sharedStrings(bytes), (std::vector<std::string>{"\u00E9t\u00E9"}));
}

TEST(WorksheetCellsTest, DateFormatCodes) {
    struct Case {
        const char* code;
        bool date;
    };
    // Brackets hide the h of [h], quotes hide the y, the backslash hides the d, and only the
    // section before the semicolon counts. In the case with a quoted bracket, the [ must not open
    // a bracket, so the d after it is seen.
    for (Case c : {Case{"yyyy-mm-dd", true},
                   {"h:mm AM/PM", true},
                   {"[h]:mm:ss", true},
                   {"0.00", false},
                   {"[Red]0.00", false},
                   {"0\"y\"", false},
                   {"[h]", false},
                   {"#,##0;yyyy", false},
                   {"mm", false},
                   {"\\d0", false},
                   {"\"[\"d", true},
                   {"D", true}}) {
        EXPECT_EQ(StyleParser::isDateFormat(c.code), c.date) << c.code;
    }
}

TEST(WorksheetCellsTest, StylesGiveDateFlagsByIndex) {
    // The xf under cellStyleXfs must not count, or there would be nine flags instead of eight. The
    // missing and the unreadable numFmtId both act as 0, and the numFmt whose identifier is x is
    // passed over.
    auto styles = StyleParser::parse(
        "<styleSheet><numFmts><numFmt numFmtId='164' formatCode='yyyy'/><numFmt numFmtId='14' formatCode='0.0'/>"
        "<numFmt numFmtId='x' formatCode='d'/></numFmts>"
        "<cellStyleXfs><xf numFmtId='14'/></cellStyleXfs>"
        "<cellXfs><xf numFmtId='0'/><xf numFmtId='14'/><xf numFmtId='164'/><xf/><xf numFmtId='22'/>"
        "<xf numFmtId='abc'/><xf numFmtId='47'/><xf numFmtId='49'/></cellXfs></styleSheet>");
    // 14 has a custom code that is not a date, so the custom code decides.
    EXPECT_EQ(styles.isDate, (std::vector<bool>{false, false, true, false, true, false, true, false}));
}

TEST(WorksheetCellsTest, Numbers) {
    struct Case {
        const char* value;
        const char* text;
    };
    // Results carry at most 15 significant digits, so 999999999999999 stays whole while
    // 1000000000000000 turns to an exponent. Text that isn't a number as a whole, such as abc or a
    // 3 with a space beside it, comes back unchanged.
    for (Case c : {Case{"3", "3"},
                   {"3.0", "3"},
                   {"0.1", "0.1"},
                   {"2.5", "2.5"},
                   {"0.1234567890123456789", "0.123456789012346"},
                   {"1e20", "1e+20"},
                   {"999999999999999", "999999999999999"},
                   {"1000000000000000", "1e+15"},
                   {"-0", "0"},
                   {"abc", "abc"},
                   {"-12.50", "-12.5"},
                   {"0x10", "16"},
                   {"inf", "inf"},
                   {"nan", "nan"},
                   {" 3", " 3"},
                   {"3 ", "3 "},
                   {"", ""}}) {
        EXPECT_EQ(Workbook::formatNumber(c.value), c.text) << c.value;
    }
}

TEST(WorksheetCellsTest, NumbersIgnoreTheProcessLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // A later setlocale call may overwrite the string behind the pointer, so the name is copied
    // before the locale changes.
    std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale here";
    // German writes a decimal comma. The point must still be read and written here, and 2,5 is
    // then no number and comes back as it is.
    EXPECT_EQ(Workbook::formatNumber("2.5"), "2.5");
    EXPECT_EQ(Workbook::formatNumber("2,5"), "2,5");
    EXPECT_EQ(Workbook::formatNumber("0.1234567890123456789"), "0.123456789012346");
    // The locale belongs to the whole process, so it is put back for later tests; EXPECT lets a
    // failed check still get here.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(WorksheetCellsTest, Dates) {
    struct Case {
        double serial;
        bool uses1904;
        std::optional<std::string> text;
    };
    // The 1900 system counts a 29 February 1900 that the calendar never had, so 60 is that day and
    // 61 is 1 March. In the 1904 system 1 is already 2 January. Times round to whole seconds:
    // 0.999995 of a day is 86399.568 seconds, which carries into the next date.
    const Case cases[] = {
        {45292, false, "2024-01-01"},
        {45292.5, false, "2024-01-01 12:00:00"},
        {0.75, false, "18:00:00"},
        {1, false, "1900-01-01"},
        {59, false, "1900-02-28"},
        {60, false, "1900-02-29"},
        {60.25, false, "1900-02-29 06:00:00"},
        {61, false, "1900-03-01"},
        {1, true, "1904-01-02"},
        {0, true, "00:00:00"},
        {45292.999995, false, "2024-01-02"},
        {59.999999, false, "1900-02-29"},
        {2958465, false, "9999-12-31"},
        {-1, false, std::nullopt},
        {2958466, false, std::nullopt},
        {std::nan(""), false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Workbook::formatDate(c.serial, c.uses1904), c.text) << c.serial << (c.uses1904 ? " (1904)" : "");
    }
}

TEST(WorksheetCellsTest, CellReferences) {
    struct Case {
        const char* reference;
        std::optional<std::int64_t> column;
        std::optional<std::int64_t> row;
    };
    // Column and row are read independently, so one can fail while the other holds. Letters work
    // as base 26 digits with A as 1, and the index is one less: XFD is 24*676 + 6*26 + 4 = 16384,
    // so index 16383, and XFE is past the end.
    for (Case c : {Case{"A1", 0, 1},
                   {"Z9", 25, 9},
                   {"AA3", 26, 3},
                   {"XFD1", 16383, 1},
                   {"XFE1", std::nullopt, 1},
                   {"a1", 0, 1},
                   {"1A", std::nullopt, std::nullopt},
                   {"", std::nullopt, std::nullopt},
                   {"ABCDEFGHIJKLMNOPQRST1", std::nullopt, 1},
                   {"AAAAAAAAAAAAAA", std::nullopt, std::nullopt},
                   {"B", 1, std::nullopt},
                   {"\u00C4\u00DF5", std::nullopt, 5},
                   {"A+7", 0, 7},
                   {"A99999999999999999999", 0, std::nullopt}}) {
        EXPECT_EQ(Workbook::columnIndex(c.reference), c.column) << c.reference;
        EXPECT_EQ(Workbook::rowNumber(c.reference), c.row) << c.reference;
    }
}

Records sheet(std::string_view cells, const std::vector<std::string>& strings = {},
              const StyleParser::Styles& styles = {}, bool uses1904 = false) {
    std::string xml = "<worksheet xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'><sheetData>";
    xml += cells;
    xml += "</sheetData></worksheet>";
    return SheetParser::parse(xml, strings, styles, uses1904).strings();
}

TEST(WorksheetCellsTest, CellTypes) {
    // Style 1 is a date and style 0, which a cell without s takes, is not. Style 7 lies beyond the
    // list and is treated as no date.
    StyleParser::Styles styles{{false, true}};
    struct Case {
        std::string cell;
        std::u16string text;
    };
    const Case cases[] = {
        {"<c t='s'><v>1</v></c>", u"two"},
        {"<c t='s'><v> 0 </v></c>", u"one"},
        {"<c t='s'><v>2</v></c>", u""},
        {"<c t='s'><v>-1</v></c>", u""},
        {"<c t='inlineStr'><is><r><t>in</t></r><r><t>line</t></r><rPh><t>x</t></rPh></is></c>", u"inline"},
        {"<c t='b'><v>1</v></c>", u"TRUE"},
        {"<c t='b'><v>0</v></c>", u"FALSE"},
        {"<c t='b'><v>2</v></c>", u"2"},
        {"<c t='e'><v>#DIV/0!</v></c>", u"#DIV/0!"},
        {"<c t='str'><f>A1&amp;B1</f><v>ab</v></c>", u"ab"},
        {"<c t='d'><v>2024-01-01T00:00:00</v></c>", u"2024-01-01T00:00:00"},
        {"<c><v>3.0</v></c>", u"3"},
        {"<c s='1'><v>45292</v></c>", u"2024-01-01"},
        {"<c s='1'><v>-1</v></c>", u"-1"},
        {"<c s='1'><v>2958466</v></c>", u"2958466"},
        {"<c s='7'><v>45292</v></c>", u"45292"},
        {"<c s='1'><v>text</v></c>", u"text"},
        {"<c><f>SUM(A1:A2)</f><v>3</v></c>", u"3"},
    };
    for (const Case& c : cases) {
        Records records = sheet("<row r='1'>" + c.cell + "</row>", {"one", "two"}, styles);
        Records expected;
        // A cell that shows nothing leaves no record, so the expected table is empty rather than
        // one row with an empty text.
        if (!c.text.empty()) expected = {{c.text}};
        EXPECT_EQ(records, expected) << c.cell;
    }
    // A formula without a cached value adds nothing.
    EXPECT_TRUE(sheet("<row><c><f>A1</f></c></row>").empty());
}

TEST(WorksheetCellsTest, DatesFollowTheWorkbookSystem) {
    // The cells have no s, so they take style 0, which is the date style here. Serial 1 is the
    // second day of the 1904 system and the first of the 1900 one.
    StyleParser::Styles styles{{true}};
    EXPECT_EQ(sheet("<row><c><v>1</v></c></row>", {}, styles, true), (Records{{u"1904-01-02"}}));
    EXPECT_EQ(sheet("<row><c><v>1</v></c></row>", {}, styles, false), (Records{{u"1900-01-01"}}));
}

TEST(WorksheetCellsTest, RowsAndColumns) {
    struct Case {
        std::string rows;
        Records records;
    };
    const Case cases[] = {
        // Rows 1, 2 and 10 follow each other without gaps; an empty row gives nothing.
        {"<row r='1'><c><v>1</v></c></row><row r='2'><c><v>2</v></c></row><row r='5'><c/></row>"
         "<row r='10'><c><v>10</v></c></row>",
         {{u"1"}, {u"2"}, {u"10"}}},
        {"<row r='3'><c r='C3'><v>x</v></c></row>", {{u"", u"", u"x"}}},
        // A row without "r" after row 4 is row 5; cells without "r" follow the previous one.
        {"<row r='4'><c r='B4'><v>a</v></c><c><v>b</v></c></row><row><c><v>c</v></c></row>",
         {{u"", u"a", u"b"}, {u"c"}}},
        // XFE is no column, so that cell takes the next one.
        {"<row><c r='A1'><v>a</v></c><c r='XFE1'><v>b</v></c></row>", {{u"a", u"b"}}},
        // A cell's reference moves later cells of its row element to that row.
        {"<row r='1'><c r='A2'><v>a</v></c><c><v>b</v></c></row><row r='2'><c r='C2'><v>c</v></c></row>",
         {{u"a", u"b", u"c"}}},
        // A later cell at the same place replaces the earlier one.
        {"<row r='1'><c r='A1'><v>old</v></c><c r='A1'><v>new</v></c></row>", {{u"new"}}},
        // The largest row number followed by a row without one must not overflow: it stays on that row.
        {"<row r='9223372036854775807'><c><v>a</v></c></row><row><c r='B'><v>b</v></c></row>", {{u"a", u"b"}}},
        {"<row r='99999999999999999999'><c><v>a</v></c></row>", {{u"a"}}},
        // Twenty letters are no column, and reading them must not overflow either.
        {"<row r='1'><c r='ABCDEFGHIJKLMNOPQRST1'><v>a</v></c></row>", {{u"a"}}},
        // Rows and cells out of order are put in order; a row can be taken up again later.
        {"<row r='3'><c><v>3</v></c></row><row r='1'><c><v>1</v></c></row>", {{u"1"}, {u"3"}}},
        {"<row r='1'><c r='C1'><v>c</v></c><c r='A1'><v>a</v></c></row>", {{u"a", u"", u"c"}}},
        {"<row r='1'><c r='A1'><v>x</v></c><c r='B1'><v>y</v></c><c r='A1'><v>z</v></c></row>", {{u"z", u"y"}}},
        {"<row r='1'><c r='A1'><v>a</v></c></row><row r='2'><c r='A2'><v>c</v></c></row>"
         "<row r='1'><c r='B1'><v>b</v></c><c r='A1'><v>d</v></c></row>",
         {{u"d", u"b"}, {u"c"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        EXPECT_EQ(sheet(c.rows), c.records);
    }
}

TEST(WorksheetCellsTest, CellsInAnyOrderMatchAModelOfPlaces) {
    // Every cell at its place, the last text given to a place winning: a map of maps does that
    // plainly, for random orders with repeated places.
    std::mt19937 random(7);
    // The seed is fixed and the engine's sequence is set by the C++ standard, so each run sees the
    // same 200 sheets and a failure can be repeated.
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::map<int, std::map<int, std::u16string>> model;
        std::string xml;
        // Up to 39 cells fall on 30 places, six rows by five columns, so places are easily given
        // twice; a count of zero makes an empty sheet.
        int cells = static_cast<int>(random() % 40);
        for (int i = 0; i < cells; ++i) {
            int row = static_cast<int>(random() % 6) + 1;
            int column = static_cast<int>(random() % 5);
            // The running number makes each text unique within a sheet, so a mismatch shows which
            // write won.
            std::string text = std::to_string(i);
            // Each cell gets its own row element, so rows are left and taken up again and
            // sortRows() has to merge them.
            xml += "<row r='" + std::to_string(row) + "'><c r='" + std::string(1, static_cast<char>('A' + column)) +
                   std::to_string(row) + "' t='str'><v>" + text + "</v></c></row>";
            model[row][column] = std::u16string(text.begin(), text.end());
        }
        Records expected;
        for (const auto& [row, columns] : model) {
            // The record ends at its largest column: text only in D gives four cells, the first
            // three empty.
            Records::value_type record(static_cast<std::size_t>(columns.rbegin()->first + 1));
            for (const auto& [column, text] : columns) record[static_cast<std::size_t>(column)] = text;
            expected.push_back(record);
        }
        EXPECT_EQ(sheet(xml), expected) << xml;
    }
}

TEST(WorksheetCellsTest, DamagedPartKeepsWhatParsed) {
    bool complete = true;
    // The damage sits in the end tag of the third cell, so that cell never closes and isn't
    // stored. The 2 before it is kept although its row is unfinished, because texts are stored as
    // each cell ends.
    Records records =
        SheetParser::parse("<worksheet><sheetData><row><c><v>1</v></c></row><row><c><v>2</v></c><c><v>3</v></c </row>",
                           {}, {}, false, &complete)
            .strings();
    EXPECT_FALSE(complete);
    EXPECT_EQ(records, (Records{{u"1"}, {u"2"}}));
    SheetParser::parse("<worksheet/>", {}, {}, false, &complete);
    EXPECT_TRUE(complete);
}

TEST(WorksheetCellsTest, WholeNumbers) {
    EXPECT_EQ(parseWholeNumber("+12"), 12);
    // The lowest value has a magnitude one above INT64_MAX, so it passes only with the minus sign;
    // the same digits without it are refused.
    EXPECT_EQ(parseWholeNumber("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(parseWholeNumber("9223372036854775808"), std::nullopt);
    EXPECT_EQ(parseWholeNumber(""), std::nullopt);
    EXPECT_EQ(parseWholeNumber("-"), std::nullopt);
    EXPECT_EQ(parseWholeNumber(" 1"), std::nullopt);
    EXPECT_EQ(parseWholeNumber("1.0"), std::nullopt);
}

}  // namespace
}  // namespace brindleaf
