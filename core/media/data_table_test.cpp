/*
 * Checks how DataTable cuts delimited text into records and cells, picks a delimiter and builds a
 * table with or without a header. Fixed cases pin down the edge rules, then a slow reference
 * splitter, plainRecords(), is compared with DataTable::records() on random texts. Another test
 * follows cell pointers to show that cells, rows and table copies share one stored text. The tests
 * keep no common state and can run in any order.
 */
#include "core/media/data_table.h"

#include <gtest/gtest.h>

#include <random>

namespace brindleaf {
namespace {

using Records = std::vector<std::vector<std::u16string>>;
using D = DataTable::Delimiter;

TEST(DataTableTest, SplitsRecords) {
    struct Case {
        std::u16string text;
        Records records;
    };
    // A quote opens a quoted field only as the field's first character: a"b keeps its quote, and
    // so does a field that starts with a space. Text after the closing quote joins the same field,
    // so "ab"cd gives abcd. A line that holds only "" gives no record, while a lone comma gives
    // two empty cells.
    const Case cases[] = {
        {u"", {}},
        {u"a,b\n\n\nc,d", {{u"a", u"b"}, {u"c", u"d"}}},
        {u"a,b\r\nc,d\r", {{u"a", u"b"}, {u"c", u"d"}}},
        {u"a,b\n", {{u"a", u"b"}}},
        {u"a,b\rc", {{u"a", u"b"}, {u"c"}}},
        {u"\"x,y\",z", {{u"x,y", u"z"}}},
        {u"\"say \"\"hi\"\"\"", {{u"say \"hi\""}}},
        {u"a\"b,c", {{u"a\"b", u"c"}}},
        {u"\"ab\"cd,e", {{u"abcd", u"e"}}},
        {u"\"line\nbreak\r\nand,comma\",2", {{u"line\nbreak\r\nand,comma", u"2"}}},
        {u"\"\"\n,\n", {{u"", u""}}},
        {u"x,\"\"", {{u"x", u""}}},
        {u"a,\"open\nstill open", {{u"a", u"open\nstill open"}}},
        {u"a,\"", {{u"a", u""}}},
        {u" a , \"b\" ", {{u" a ", u" \"b\" "}}},
        // A combining mark makes the comma part of another character.
        {u"a,\u0301b,c", {{u"a,\u0301b", u"c"}}},
        {u"a\u0301,b", {{u"a\u0301", u"b"}}},
        {u"a,\u0301,b", {{u"a,\u0301", u"b"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DataTable::records(c.text, D::comma), c.records) << testing::PrintToString(c.text);
    }
}

// The records split plainly, a string per cell, over texts whose only combining character is
// U+0301 (so a quote or comma stands alone unless U+0301 follows it).
Records plainRecords(std::u16string_view text) {
    Records records;
    std::vector<std::u16string> fields;
    std::u16string field;
    // True once the field has taken a character or an opening quote. field.empty() can't tell
    // this, as a field opened with "" is empty too. A quote met while this is true and quoted is
    // false is literal.
    bool started = false;
    bool quoted = false;
    auto alone = [&](std::size_t i) { return i + 1 >= text.size() || text[i + 1] != u'\u0301'; };
    auto endField = [&] {
        fields.push_back(field);
        field.clear();
        started = false;
    };
    auto endRecord = [&] {
        endField();
        // A single empty field is a blank line and is dropped. The size is checked too, or the
        // line "," would be lost with its two empty cells.
        if (!(fields.size() == 1 && fields[0].empty())) records.push_back(fields);
        fields.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        const char16_t c = text[i];
        const std::size_t length = c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
        const bool isQuote = c == u'"' && alone(i);
        if (quoted) {
            if (!isQuote) {
                field.append(text.substr(i, length));
                i += length;
            } else if (i + 1 < text.size() && text[i + 1] == u'"' && alone(i + 1)) {
                // A doubled quote stands for one: "a""b" reads as a"b. If U+0301 follows the
                // second quote, the first one closes the field instead and the second is ordinary
                // text.
                field.push_back(u'"');
                i += 2;
            } else {
                quoted = false;
                ++i;
            }
            continue;
        }
        if (isQuote) {
            if (started) field.push_back(u'"');
            quoted = !started;
            started = true;
        } else if (c == u',' && alone(i)) {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            endRecord();
        } else {
            field.push_back(c);
            started = true;
        }
        i += length;
    }
    // Text without a final line break still has a record to close. After "a,b" and a line break
    // nothing is left, so no record is added; after "a," the pending first field brings in an
    // empty second one.
    if (!field.empty() || !fields.empty() || started) endRecord();
    return records;
}

TEST(DataTableTest, SplitsRandomTextsAsAStringPerCellWould) {
    const char16_t alphabet[] = {u'a', u'b', u' ', u',', u',', u'"', u'"', u'\n', u'\r', u'\u0301'};
    // The fixed seed makes the same 3000 texts on each run, of 0 to 39 units. Quote and comma
    // stand twice in the alphabet, so each comes up about 2 times in 10.
    std::mt19937 random(5);
    for (int round = 0; round < 3000; ++round) {
        std::u16string text(random() % 40, u'a');
        for (char16_t& c : text) c = alphabet[random() % std::size(alphabet)];
        EXPECT_EQ(DataTable::records(text, D::comma), plainRecords(text)) << testing::PrintToString(text);
    }
}

TEST(DataTableTest, CellsAreRangesOfOneText) {
    const std::u16string text = u"h1,h2\n\"a \"\"b\"\"\",c\n\n,\"x\"y\n\"\",last";
    const TableRecords records = DataTable::records(text, D::comma);
    ASSERT_EQ(records, (Records{{u"h1", u"h2"}, {u"a \"b\"", u"c"}, {u"", u"xy"}, {u"", u"last"}}));
    // Cell after cell, record after record, in one text.
    const char16_t* next = records[0][0].data();
    for (TableRecords::Record record : records) {
        for (std::u16string_view cell : record) {
            // Quotes, delimiters and line breaks are not in the stored text, so each cell has to
            // start where the one before it ended, the empty ones included.
            EXPECT_EQ(cell.data(), next);
            next = cell.data() + cell.size();
        }
    }
    // A table's rows are the records themselves, not a copy; so are its copies.
    const DataTable table = DataTable::fromRecords(records, /*hasHeader=*/true);
    EXPECT_EQ(table.header, (std::vector<std::u16string>{u"h1", u"h2"}));
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[0][0].data(), records[1][0].data());
    const DataTable copy = table;
    EXPECT_EQ(copy.rows[2][1].data(), records[3][1].data());
    EXPECT_EQ(DataTable::fromRecords(records, false).rows[0][0].data(), records[0][0].data());

    // Equal texts make equal records wherever they are held.
    EXPECT_EQ(table.rows, (TableRecords{{u"a \"b\"", u"c"}, {u"", u"xy"}, {u"", u"last"}}));
    EXPECT_NE(table.rows, records);
    EXPECT_EQ(records.droppingFirst(4), TableRecords());
    EXPECT_EQ(records.droppingFirst(9).size(), 0u);
    EXPECT_EQ(TableRecords({{u"a", u"b", u"c"}, {}, {u"d"}}).longest(), 3u);
    EXPECT_EQ(TableRecords({{u"a", u"b", u"c"}, {}, {u"d"}})[1].size(), 0u);
    EXPECT_EQ(TableRecords().longest(), 0u);
}

TEST(DataTableTest, TakesHeadersOrNamesColumns) {
    DataTable empty = DataTable::parse(u"", std::nullopt, true);
    EXPECT_TRUE(empty.header.empty());
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_EQ(empty.columnCount(), 0u);
    EXPECT_EQ(DataTable::parse(u"", std::nullopt, false), DataTable());

    DataTable withHeader = DataTable::parse(u"a,b\n1,2,3\n4", D::comma, true);
    EXPECT_EQ(withHeader.header, (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(withHeader.rows, (Records{{u"1", u"2", u"3"}, {u"4"}}));
    // The width comes from the longest row, here 3, while the header keeps its two names and the
    // short row isn't padded.
    EXPECT_EQ(withHeader.columnCount(), 3u);

    DataTable named = DataTable::parse(u"x\n1,2,3,4", D::comma, false);
    // Without a header, names are made up to the longest record, 4 cells here, and the first
    // record stays a row.
    EXPECT_EQ(named.header, (std::vector<std::u16string>{u"Column 1", u"Column 2", u"Column 3", u"Column 4"}));
    EXPECT_EQ(named.rows.size(), 2u);

    DataTable semicolons = DataTable::parse(u"a;b\n1;2", std::nullopt, true);
    EXPECT_EQ(semicolons.header, (std::vector<std::u16string>{u"a", u"b"}));
}

TEST(DataTableTest, DetectsDelimiters) {
    struct Case {
        std::u16string text;
        D expected;
    };
    // With one comma and one semicolon in a line the comma wins, and it is also the answer for
    // text without a delimiter.
    const Case cases[] = {
        {u"a;b;c\n1;2;3", D::semicolon},
        {u"a,b;c", D::comma},
        {u"name\tage\nann\t3\r\nbob\t4", D::tab},
        {u"", D::comma},
        {u"just words\nhere", D::comma},
        {u"a|b\n1|2", D::pipe},
        // One comma in the first line only (1001) loses to two semicolons in all three lines (3002).
        {u"a;b;c,d\n1;2;3\n4;5;6", D::semicolon},
        // Empty lines are left out, and CR alone ends a line.
        {u"\n\na\tb\r\r1\t2\r", D::tab},
        // Quotes are not taken into account.
        {u"\"x;y;z\"\n1;2;3", D::semicolon},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DataTable::detectDelimiter(c.text), c.expected) << testing::PrintToString(c.text);
    }
    // Only the first 20 lines count: later lines can't change the vote.
    std::u16string text = u"a;b,c\n";
    // The comma is in all of the first 20 lines and the semicolon in one of them. Over all 60
    // lines the semicolon would win with 41 against 20.
    for (int i = 0; i < 19; ++i) text += u"1,2\n";
    for (int i = 0; i < 40; ++i) text += u"1;2;3\n";
    EXPECT_EQ(DataTable::detectDelimiter(text), D::comma);
}

TEST(DataTableTest, DelimiterValues) {
    for (D d : Delimiters::allCases) EXPECT_EQ(Delimiters::fromRawValue(Delimiters::rawValue(d)), d);
    EXPECT_EQ(Delimiters::fromRawValue(u':'), std::nullopt);
    EXPECT_EQ(Delimiters::title(D::pipe), "Vertical bar");
    EXPECT_EQ(Delimiters::rawValue(D::tab), u'\t');
}

}  // namespace
}  // namespace brindleaf
