#include "core/media/table_comparer.h"

#include <gtest/gtest.h>

#include <stop_token>

#include "core/base/cancellation.h"
#include "core/base/error.h"

namespace brindleaf {
namespace {

using TableComparer::Column;
using TableComparer::Options;
using Status = TableComparer::Row::Status;
using Record = std::vector<std::u16string>;

std::vector<Status> statuses(const TableComparer::TableComparison& c) {
    std::vector<Status> out;
    for (const auto& row : c.rows) out.push_back(row.status);
    return out;
}

TEST(TableComparerTest, EmptyTablesAreIdentical) {
    auto c = TableComparer::compare(DataTable(), DataTable(), Options{});
    EXPECT_TRUE(c.columns.empty());
    EXPECT_TRUE(c.rows.empty());
    EXPECT_TRUE(c.isIdentical());
}

TEST(TableComparerTest, PairsColumns) {
    struct Case {
        std::vector<std::u16string> left;
        std::vector<std::u16string> right;
        std::vector<Column> columns;
    };
    const Case cases[] = {
        {{u"id", u"Name"}, {u"ID", u"name", u"age"},
         {{u"id", 0, 0}, {u"Name", 1, 1}, {u"age", std::nullopt, 2}}},
        // Exact partners are looked for name by name, not for all names first.
        {{u"Name", u"name"}, {u"name", u"NAME"}, {{u"Name", 0, 0}, {u"name", 1, 1}}},
        {{u"a", u"a"}, {u"a"}, {{u"a", 0, 0}, {u"a", 1, std::nullopt}}},
        {{u"Price", u"Price"}, {u"x", u"Price", u"Price"},
         {{u"Price", 0, 1}, {u"Price", 1, 2}, {u"x", std::nullopt, 0}}},
        // Canonically equal names pair exactly.
        {{u"caf\u00E9"}, {u"Cafe\u0301", u"cafe\u0301"}, {{u"caf\u00E9", 0, 1}, {u"Cafe\u0301", std::nullopt, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(TableComparer::matchColumns(c.left, c.right), c.columns);

    DataTable left({u"id", u"Name"}, {});
    DataTable right({u"ID", u"name", u"age"}, {});
    auto result = TableComparer::compare(left, right, Options{});
    EXPECT_EQ(result.addedColumns(), (std::vector<std::u16string>{u"age"}));
    EXPECT_TRUE(result.removedColumns().empty());
    EXPECT_FALSE(result.isIdentical());
}

TEST(TableComparerTest, KeyedRowsFollowTheLeftOrder) {
    DataTable left({u"id", u"v"}, {{u"1", u"a"}, {u"2", u"b"}, {u"3", u"c"}});
    DataTable right({u"id", u"v"}, {{u"3", u"c"}, {u"1", u"A"}, {u"4", u"d"}});
    auto c = TableComparer::compare(left, right, Options{{u"id"}, false, false});
    EXPECT_EQ(statuses(c), (std::vector<Status>{Status::changed, Status::removed, Status::same, Status::added}));
    EXPECT_EQ(c.rows[0].right, (Record{u"1", u"A"}));
    EXPECT_EQ(c.rows[0].changedColumns, (std::set<std::size_t>{1}));
    EXPECT_EQ(c.rows[1].right, std::nullopt);
    EXPECT_EQ(c.rows[2].right, (Record{u"3", u"c"}));
    EXPECT_EQ(c.rows[3].left, std::nullopt);
    for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(c.rows[i].id, i);
    EXPECT_EQ(c.count(Status::changed), 1u);
    EXPECT_TRUE(c.duplicateKeys.empty());

    auto ignoring = TableComparer::compare(left, right, Options{{u"id"}, true, false});
    EXPECT_EQ(ignoring.rows[0].status, Status::same);
}

TEST(TableComparerTest, RepeatedKeysPairInOrder) {
    DataTable left({u"k", u"n"}, {{u"x", u"1"}, {u"x", u"2"}});
    DataTable right({u"k", u"n"}, {{u"x", u"1"}, {u"x", u"2"}, {u"x", u"3"}});
    auto c = TableComparer::compare(left, right, Options{{u"k"}, false, false});
    EXPECT_EQ(statuses(c), (std::vector<Status>{Status::same, Status::same, Status::added}));
    EXPECT_EQ(c.rows[2].right, (Record{u"x", u"3"}));
    EXPECT_EQ(c.duplicateKeys, (std::vector<std::u16string>{u"x"}));

    DataTable two({u"a", u"b", u"c"}, {{u"1", u"2", u"p"}, {u"1", u"2", u"q"}, {u"b", u"", u""}, {u"a", u"", u""}});
    auto multi = TableComparer::compare(two, two, Options{{u"a", u"b"}, false, false});
    EXPECT_EQ(multi.duplicateKeys, (std::vector<std::u16string>{u"1, 2"}));
    EXPECT_TRUE(multi.isIdentical());
}

TEST(TableComparerTest, KeysWithSeparatorCharactersDoNotCollide) {
    // Joined with U+001F these two keys would be the same text.
    DataTable left({u"a", u"b", u"v"}, {{u"x\u001Fy", u"z", u"1"}});
    DataTable right({u"a", u"b", u"v"}, {{u"x", u"y\u001Fz", u"1"}});
    auto keyed = TableComparer::compare(left, right, Options{{u"a", u"b"}, false, false});
    EXPECT_EQ(statuses(keyed), (std::vector<Status>{Status::removed, Status::added}));
    auto positional = TableComparer::compare(left, right, Options{});
    EXPECT_EQ(statuses(positional), (std::vector<Status>{Status::changed}));
}

TEST(TableComparerTest, UnusableKeysFallBackToPositions) {
    DataTable left({u"id"}, {{u"1"}, {u"1"}});
    DataTable right({u"id", u"extra"}, {{u"1"}, {u"1"}});
    for (const Options& options : {Options{{u"missing"}, false, false}, Options{{u"extra"}, false, false}}) {
        auto c = TableComparer::compare(left, right, options);
        EXPECT_EQ(statuses(c), (std::vector<Status>{Status::same, Status::same}));
        EXPECT_TRUE(c.duplicateKeys.empty());
    }
}

TEST(TableComparerTest, NormalisesCells) {
    DataTable left({u"k", u"v"}, {{u" Pear", u"a\n"}, {u"1"}});
    DataTable right({u"k", u"v"}, {{u"pear ", u"a"}, {u"1", u""}});
    auto c = TableComparer::compare(left, right, Options{{u"k"}, true, true});
    EXPECT_EQ(statuses(c), (std::vector<Status>{Status::changed, Status::same}));
    EXPECT_EQ(c.rows[0].changedColumns, (std::set<std::size_t>{1}));  // the line break stays
    EXPECT_EQ(c.rows[0].left, (Record{u" Pear", u"a\n"}));              // records are kept as read

    DataTable nbsp({u"v"}, {{u"\u00A0x\t"}, {u"\u00E9"}});
    DataTable plain({u"v"}, {{u"x"}, {u"e\u0301"}});
    EXPECT_TRUE(TableComparer::compare(nbsp, plain, Options{{}, false, true}).isIdentical());
}

TEST(TableComparerTest, PositionalRowsFollowTheAlignment) {
    DataTable header3({u"c"}, {{u"A"}, {u"B"}, {u"C"}});
    DataTable changed({u"c"}, {{u"A"}, {u"X"}, {u"C"}});
    auto c = TableComparer::compare(header3, changed, Options{});
    EXPECT_EQ(statuses(c), (std::vector<Status>{Status::same, Status::changed, Status::same}));
    EXPECT_EQ(c.rows[1].left, (Record{u"B"}));
    EXPECT_EQ(c.rows[1].right, (Record{u"X"}));
    EXPECT_EQ(c.rows[1].changedColumns, (std::set<std::size_t>{0}));

    DataTable two({u"c"}, {{u"A"}, {u"C"}});
    auto inserted = TableComparer::compare(two, header3, Options{});
    EXPECT_EQ(statuses(inserted), (std::vector<Status>{Status::same, Status::added, Status::same}));
    EXPECT_EQ(inserted.rows[1].right, (Record{u"B"}));
    auto deleted = TableComparer::compare(header3, two, Options{});
    EXPECT_EQ(statuses(deleted), (std::vector<Status>{Status::same, Status::removed, Status::same}));
}

TEST(TableComparerTest, OneSidedColumnsTakePartInPositionalKeysOnly) {
    DataTable left({u"a", u"gone"}, {{u"1", u""}, {u"2", u""}});
    DataTable right({u"a"}, {{u"1"}, {u"2"}});
    auto c = TableComparer::compare(left, right, Options{});
    EXPECT_EQ(statuses(c), (std::vector<Status>{Status::same, Status::same}));
    EXPECT_FALSE(c.isIdentical());
    EXPECT_EQ(c.removedColumns(), (std::vector<std::u16string>{u"gone"}));

    // A value in the left-only column puts the row in a changed block, where it still pairs as same.
    DataTable valued({u"a", u"gone"}, {{u"1", u"x"}});
    DataTable bare({u"a"}, {{u"1"}});
    auto paired = TableComparer::compare(valued, bare, Options{});
    EXPECT_EQ(statuses(paired), (std::vector<Status>{Status::same}));
}

TEST(TableComparerTest, CancellationEndsTheComparison) {
    DataTable table({u"k"}, {{u"1"}, {u"2"}});
    std::stop_source source;
    source.request_stop();
    CancellationScope scope(source.get_token());
    EXPECT_THROW(TableComparer::compare(table, table, Options{{u"k"}, false, false}), CancellationError);
    EXPECT_THROW(TableComparer::compare(table, table, Options{}), CancellationError);
}

}  // namespace
}  // namespace brindleaf
