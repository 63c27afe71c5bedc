/*
 * Checks the comparison in two ways: on small tables whose expected rows are written out, and on
 * seeded random input against slower reference code kept here. pairedOneByOne is the reference for
 * matchColumns and PlainModel the one for compare. PlainModel takes its column pairing from
 * matchColumns and its row alignment from LineDiffer, so it checks what is built on those two
 * rather than the two themselves. The cancellation tests request the stop before the call, so the
 * outcome does not depend on timing.
 */
#include "core/media/table_comparer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <stop_token>

#include "core/base/cancellation.h"
#include "core/base/error.h"
#include "core/base/unicode.h"
#include "core/diff/line_differ.h"

namespace brindleaf {
namespace {

using TableComparer::Column;
using TableComparer::Options;
using Status = TableComparer::Row::Status;
using Record = std::vector<std::u16string>;

// Copies the record out as strings so that it can be compared with a literal. The bound is tested
// twice because EXPECT_LT records a failure without returning, and the read would still go ahead
// with a bad index.
std::optional<Record> recordOf(const DataTable& table, std::optional<std::size_t> index) {
    if (!index) return std::nullopt;
    EXPECT_LT(*index, table.rows.size());
    return *index < table.rows.size() ? std::optional<Record>(table.rows[*index].strings()) : std::nullopt;
}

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

// A paired column takes the left header's name, so id with ID is listed as id. Columns found only
// on the right come after all the left ones, whatever their place in their own header: x is first
// on the right in the Price case but last in the result.
TEST(TableComparerTest, PairsColumns) {
    struct Case {
        std::vector<std::u16string> left;
        std::vector<std::u16string> right;
        std::vector<Column> columns;
    };
    const Case cases[] = {
        {{u"id", u"Name"}, {u"ID", u"name", u"age"}, {{u"id", 0, 0}, {u"Name", 1, 1}, {u"age", std::nullopt, 2}}},
        // Exact partners are looked for name by name, not for all names first.
        {{u"Name", u"name"}, {u"name", u"NAME"}, {{u"Name", 0, 0}, {u"name", 1, 1}}},
        {{u"a", u"a"}, {u"a"}, {{u"a", 0, 0}, {u"a", 1, std::nullopt}}},
        {{u"Price", u"Price"},
         {u"x", u"Price", u"Price"},
         {{u"Price", 0, 1}, {u"Price", 1, 2}, {u"x", std::nullopt, 0}}},
        // Canonically equal names pair exactly.
        {{u"caf\u00E9"}, {u"Cafe\u0301", u"cafe\u0301"}, {{u"caf\u00E9", 0, 1}, {u"Cafe\u0301", std::nullopt, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.left) + " and " + ::testing::PrintToString(c.right));
        EXPECT_EQ(TableComparer::matchColumns(c.left, c.right), c.columns);
    }

    DataTable left({u"id", u"Name"}, {});
    DataTable right({u"ID", u"name", u"age"}, {});
    // Neither table has rows, so it is the unpaired age column alone that keeps the result from
    // being identical.
    auto result = TableComparer::compare(left, right, Options{});
    EXPECT_EQ(result.addedColumns(), (std::vector<std::u16string>{u"age"}));
    EXPECT_TRUE(result.removedColumns().empty());
    EXPECT_FALSE(result.isIdentical());
}

// The pairing as first written, name against name: the oracle for the indexed one.
std::vector<Column> pairedOneByOne(const std::vector<std::u16string>& left, const std::vector<std::u16string>& right) {
    // Both tests are needed. Final sigma meets sigma by folding but is already lower case, while
    // U+0130 meets i with U+0307 only by lowercasing.
    const auto caseBlind = [](const std::u16string& a, const std::u16string& b) {
        return unicode::canonicallyEqual(unicode::caseFoldedSimple(a), unicode::caseFoldedSimple(b)) ||
               unicode::canonicallyEqual(unicode::lowercased(a), unicode::lowercased(b));
    };
    std::vector<Column> columns;
    // Marks the right columns already paired, so that each is used at most once and repeated names
    // pair in order.
    std::vector<bool> taken(right.size(), false);
    for (std::size_t i = 0; i < left.size(); ++i) {
        std::optional<std::size_t> match;
        // The first free exact partner wins. The loop below starts only if this one found none,
        // since both stop once match is set.
        for (std::size_t j = 0; j < right.size() && !match; ++j)
            if (!taken[j] && unicode::canonicallyEqual(left[i], right[j])) match = j;
        for (std::size_t j = 0; j < right.size() && !match; ++j)
            if (!taken[j] && caseBlind(left[i], right[j])) match = j;
        // The choice is final. With Name, name against name, NAME, the left Name finds no exact
        // partner and takes the first right column by case, which leaves NAME for the left name.
        if (match) taken[*match] = true;
        columns.push_back(Column{left[i], i, match});
    }
    for (std::size_t j = 0; j < right.size(); ++j)
        if (!taken[j]) columns.push_back(Column{right[j], std::nullopt, j});
    return columns;
}

TEST(TableComparerTest, PairsColumnsAsNameByNameOverRandomHeaders) {
    // Names that pair exactly, only canonically, only by case folding (final sigma, long s), only
    // by lower case (dotted capital I), or not at all.
    const std::u16string names[] = {u"id",        u"ID",      u"Id",      u"caf\u00E9", u"Cafe\u0301",
                                    u"CAF\u00C9", u"\u03C3a", u"\u03C2a", u"\u03A3A",   u"s",
                                    u"\u017F",    u"S",       u"\u0130x", u"i\u0307x",  u"\u0131x",
                                    u"",          u"\u212A",  u"k",       u"K",         u"name"};
    // The standard fixes this generator's output for a given seed, so a failing round can be
    // repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        // Zero to eight names drawn from twenty, so empty headers and repeated names both turn up.
        std::vector<std::u16string> left(random() % 9);
        std::vector<std::u16string> right(random() % 9);
        for (auto& name : left) name = names[random() % std::size(names)];
        for (auto& name : right) name = names[random() % std::size(names)];
        EXPECT_EQ(TableComparer::matchColumns(left, right), pairedOneByOne(left, right));
    }
}

TEST(TableComparerTest, PairingAWideHeaderStopsWhenCancelled) {
    std::vector<std::u16string> header;
    // The names are all distinct and the other header is reversed, so partners mostly sit far
    // apart.
    for (int i = 0; i < 20'000; ++i) header.push_back(u"column " + unicode::toUtf16(std::to_string(i)));
    std::vector<std::u16string> reversed(header.rbegin(), header.rend());
    std::stop_source source;
    source.request_stop();
    CancellationScope scope(source.get_token());
    EXPECT_THROW(TableComparer::matchColumns(header, reversed), CancellationError);
}

// Left keys 1, 2, 3 meet right keys 3, 1, 4. Key 1 pairs with right row 1 and differs in v, key 2
// has no partner, key 3 pairs with right row 0, and the unpaired key 4 follows after the left
// rows.
TEST(TableComparerTest, KeyedRowsFollowTheLeftOrder) {
    DataTable left({u"id", u"v"}, {{u"1", u"a"}, {u"2", u"b"}, {u"3", u"c"}});
    DataTable right({u"id", u"v"}, {{u"3", u"c"}, {u"1", u"A"}, {u"4", u"d"}});
    auto c = TableComparer::compare(left, right, Options{{u"id"}, false, false});
    EXPECT_EQ(statuses(c), (std::vector<Status>{Status::changed, Status::removed, Status::same, Status::added}));
    EXPECT_EQ(recordOf(right, c.rows[0].right), (Record{u"1", u"A"}));
    EXPECT_EQ(c.rows[0].left, 0u);
    EXPECT_EQ(c.rows[0].right, 1u);
    EXPECT_EQ(c.rows[0].changedColumns, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(c.rows[1].right, std::nullopt);
    EXPECT_EQ(recordOf(right, c.rows[2].right), (Record{u"3", u"c"}));
    EXPECT_EQ(c.rows[3].left, std::nullopt);
    // Ids equal the position in the result, whichever side a row comes from.
    for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(c.rows[i].id, i);
    EXPECT_EQ(c.count(Status::changed), 1u);
    EXPECT_TRUE(c.duplicateKeys.empty());

    // Ignoring case, a and A are equal, so the row that was changed becomes the same.
    auto ignoring = TableComparer::compare(left, right, Options{{u"id"}, true, false});
    EXPECT_EQ(ignoring.rows[0].status, Status::same);
}

// The nth row with a key pairs with the nth such row on the other side, so the third x on the
// right is left over. The key is reported once although it repeats in both tables.
TEST(TableComparerTest, RepeatedKeysPairInOrder) {
    DataTable left({u"k", u"n"}, {{u"x", u"1"}, {u"x", u"2"}});
    DataTable right({u"k", u"n"}, {{u"x", u"1"}, {u"x", u"2"}, {u"x", u"3"}});
    auto c = TableComparer::compare(left, right, Options{{u"k"}, false, false});
    EXPECT_EQ(statuses(c), (std::vector<Status>{Status::same, Status::same, Status::added}));
    EXPECT_EQ(recordOf(right, c.rows[2].right), (Record{u"x", u"3"}));
    EXPECT_EQ(c.duplicateKeys, (std::vector<std::u16string>{u"x"}));

    // Only the key 1, 2 occurs twice; the last two rows have an empty second key cell and differ
    // in the first.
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
    // By position, the two rows stand opposite each other in one block and pair as changed, where
    // by key they were removed and added.
    auto positional = TableComparer::compare(left, right, Options{});
    EXPECT_EQ(statuses(positional), (std::vector<Status>{Status::changed}));
}

// One key name is in neither table and the other only in the right one. Either way rows are paired
// by position, and the repeated id 1 is not reported because no key was used.
TEST(TableComparerTest, UnusableKeysFallBackToPositions) {
    DataTable left({u"id"}, {{u"1"}, {u"1"}});
    DataTable right({u"id", u"extra"}, {{u"1"}, {u"1"}});
    for (const Options& options : {Options{{u"missing"}, false, false}, Options{{u"extra"}, false, false}}) {
        SCOPED_TRACE(::testing::PrintToString(options.keyColumns));
        auto c = TableComparer::compare(left, right, options);
        EXPECT_EQ(statuses(c), (std::vector<Status>{Status::same, Status::same}));
        EXPECT_TRUE(c.duplicateKeys.empty());
    }
}

// The keys meet once trimmed and lowercased. The second left row has no v cell at all, which
// compares equal to the empty cell on the right.
TEST(TableComparerTest, NormalisesCells) {
    DataTable left({u"k", u"v"}, {{u" Pear", u"a\n"}, {u"1"}});
    DataTable right({u"k", u"v"}, {{u"pear ", u"a"}, {u"1", u""}});
    auto c = TableComparer::compare(left, right, Options{{u"k"}, true, true});
    EXPECT_EQ(statuses(c), (std::vector<Status>{Status::changed, Status::same}));
    EXPECT_EQ(c.rows[0].changedColumns, (std::vector<std::uint32_t>{1}));   // the line break stays
    EXPECT_EQ(recordOf(left, c.rows[0].left), (Record{u" Pear", u"a\n"}));  // records are kept as read

    // With trimming on, a no-break space and a tab go from the ends. Composed and decomposed é are
    // equal although case is not ignored.
    DataTable nbsp({u"v"}, {{u"\u00A0x\t"}, {u"\u00E9"}});
    DataTable plain({u"v"}, {{u"x"}, {u"e\u0301"}});
    EXPECT_TRUE(TableComparer::compare(nbsp, plain, Options{{}, false, true}).isIdentical());
}

// B and X fill one differing block with a row on each side, so they become one changed row. With
// nothing opposite it, B is an added or removed row between two unchanged ones.
TEST(TableComparerTest, PositionalRowsFollowTheAlignment) {
    DataTable header3({u"c"}, {{u"A"}, {u"B"}, {u"C"}});
    DataTable changed({u"c"}, {{u"A"}, {u"X"}, {u"C"}});
    auto c = TableComparer::compare(header3, changed, Options{});
    EXPECT_EQ(statuses(c), (std::vector<Status>{Status::same, Status::changed, Status::same}));
    EXPECT_EQ(recordOf(header3, c.rows[1].left), (Record{u"B"}));
    EXPECT_EQ(recordOf(changed, c.rows[1].right), (Record{u"X"}));
    EXPECT_EQ(c.rows[1].changedColumns, (std::vector<std::uint32_t>{0}));

    DataTable two({u"c"}, {{u"A"}, {u"C"}});
    auto inserted = TableComparer::compare(two, header3, Options{});
    EXPECT_EQ(statuses(inserted), (std::vector<Status>{Status::same, Status::added, Status::same}));
    EXPECT_EQ(recordOf(header3, inserted.rows[1].right), (Record{u"B"}));
    EXPECT_EQ(inserted.rows[1].left, std::nullopt);
    auto deleted = TableComparer::compare(header3, two, Options{});
    EXPECT_EQ(statuses(deleted), (std::vector<Status>{Status::same, Status::removed, Status::same}));
}

TEST(TableComparerTest, OneSidedColumnsTakePartInPositionalKeysOnly) {
    DataTable left({u"a", u"gone"}, {{u"1", u""}, {u"2", u""}});
    DataTable right({u"a"}, {{u"1"}, {u"2"}});
    auto c = TableComparer::compare(left, right, Options{});
    EXPECT_EQ(statuses(c), (std::vector<Status>{Status::same, Status::same}));
    // Every row is the same, yet a column on one side only is enough to make the tables differ.
    EXPECT_FALSE(c.isIdentical());
    EXPECT_EQ(c.removedColumns(), (std::vector<std::u16string>{u"gone"}));

    // A value in the left-only column puts the row in a changed block, where it still pairs as same.
    DataTable valued({u"a", u"gone"}, {{u"1", u"x"}});
    DataTable bare({u"a"}, {{u"1"}});
    auto paired = TableComparer::compare(valued, bare, Options{});
    EXPECT_EQ(statuses(paired), (std::vector<Status>{Status::same}));
}

// The comparison written plainly: every normalised cell copied, rows and keys as vectors of them.
struct PlainModel {
    // Held by reference, so the options must outlive the model.
    const Options& options;

    // A column missing on this side and a record too short to reach it both read as an empty cell.
    std::u16string cell(const Record& record, std::optional<std::size_t> index) const {
        if (!index || *index >= record.size()) return {};
        std::u16string text = record[*index];
        if (options.trimWhitespace) {
            // Covers the whitespace that the random cells use. A new kind of space added there has
            // to be added here as well, or the model would keep it.
            auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\u00A0' || c == u'\u2003'; };
            while (!text.empty() && space(text.front())) text.erase(0, 1);
            while (!text.empty() && space(text.back())) text.pop_back();
        }
        if (options.ignoreCase) text = unicode::lowercased(text);
        // Composing comes last, so the text compared is in composed form whatever the steps above
        // produced: e with U+0301 becomes U+00E9.
        return unicode::nfc(text);
    }

    TableComparer::TableComparison compare(const DataTable& left, const DataTable& right) const {
        TableComparer::TableComparison result;
        result.columns = TableComparer::matchColumns(left.header, right.header);
        const auto& columns = result.columns;
        // Appends one result row. The status passed in counts only when one side is absent; with
        // both present it is replaced by what the cells show.
        auto row = [&](Status status, std::optional<std::size_t> l, std::optional<std::size_t> r) {
            std::vector<std::uint32_t> changed;
            if (l && r) {
                for (std::size_t k = 0; k < columns.size(); ++k) {
                    // A column found on one side only never makes a row changed.
                    if (columns[k].left && columns[k].right &&
                        cell(left.rows[*l].strings(), columns[k].left) !=
                            cell(right.rows[*r].strings(), columns[k].right)) {
                        changed.push_back(static_cast<std::uint32_t>(k));
                    }
                }
                status = changed.empty() ? Status::same : Status::changed;
            }
            auto narrow = [](std::optional<std::size_t> i) {
                return i ? std::optional(static_cast<std::uint32_t>(*i)) : std::nullopt;
            };
            // The size is read before the row is appended, so ids run from 0 upwards.
            result.rows.push_back(
                {static_cast<std::uint32_t>(result.rows.size()), status, narrow(l), narrow(r), changed});
        };
        // These point into result.columns, which must not grow or shrink from here on.
        std::vector<const Column*> keys;
        for (const auto& name : options.keyColumns) {
            for (const Column& c : columns) {
                // Looks for the exact name in the paired list, where the left spelling stands. For
                // a left header k, V, extra and a right header v, k, the key v finds nothing and
                // is dropped, so the keys k, v come down to k.
                if (c.name == name) {
                    keys.push_back(&c);
                    break;
                }
            }
        }
        // A single key column missing on one side rules out the keyed path altogether, even if the
        // others are usable.
        if (!keys.empty() && std::all_of(keys.begin(), keys.end(), [](auto* c) { return c->left && c->right; })) {
            auto keyOf = [&](const Record& r, bool leftSide) {
                Record key;
                for (auto* c : keys) key.push_back(cell(r, leftSide ? c->left : c->right));
                return key;
            };
            // Right row indices under each key are ascending, which lets the nth be picked by
            // position.
            std::map<Record, std::vector<std::size_t>> rightRows;
            for (std::size_t j = 0; j < right.rows.size(); ++j)
                rightRows[keyOf(right.rows[j].strings(), false)].push_back(j);
            std::map<Record, std::size_t> leftCounts;
            std::vector<bool> used(right.rows.size());
            for (std::size_t i = 0; i < left.rows.size(); ++i) {
                Record key = keyOf(left.rows[i].strings(), true);
                // Counts the earlier left rows with this key. If the right has two such rows, the
                // third left one gets n = 2 and is removed.
                std::size_t n = leftCounts[key]++;
                auto found = rightRows.find(key);
                if (found != rightRows.end() && n < found->second.size()) {
                    used[found->second[n]] = true;
                    row(Status::same, i, found->second[n]);
                } else {
                    row(Status::removed, i, std::nullopt);
                }
            }
            for (std::size_t j = 0; j < right.rows.size(); ++j) {
                if (!used[j]) row(Status::added, std::nullopt, j);
            }
            // The set sorts the texts and merges a key that repeats on both sides.
            std::set<std::u16string> texts;
            auto join = [](const Record& key) {
                std::u16string text;
                for (std::size_t i = 0; i < key.size(); ++i) text += (i ? u", " : u"") + key[i];
                return text;
            };
            for (const auto& [key, n] : leftCounts) {
                if (n > 1) texts.insert(join(key));
            }
            for (const auto& [key, rows] : rightRows) {
                if (rows.size() > 1) texts.insert(join(key));
            }
            result.duplicateKeys.assign(texts.begin(), texts.end());
            return result;
        }
        // Shared by both tables, so that equal rows get equal numbers across them.
        std::map<Record, std::int32_t> ids;
        auto idsOf = [&](const DataTable& table, bool leftSide) {
            std::vector<std::int32_t> out;
            for (const Record& r : table.rows.strings()) {
                Record cells;
                // Every column takes part, one-sided ones included, in the order of the pairing.
                // Headers in a different order therefore still line up, and a value in a one-sided
                // column gives the row another number.
                for (const Column& c : columns) cells.push_back(cell(r, leftSide ? c.left : c.right));
                // A new row gets the count so far, a known one keeps its number, so ids run 0, 1,
                // 2 without gaps.
                out.push_back(ids.try_emplace(cells, static_cast<std::int32_t>(ids.size())).first->second);
            }
            return out;
        };
        std::vector<std::int32_t> a = idsOf(left, true);
        std::vector<std::int32_t> b = idsOf(right, false);
        // Needs both lists built first, as ids.size() is the count of distinct rows over the two
        // tables.
        LineDiffResult alignment = LineDiffer::diffIds(a, b, ids.size(), LineDiffer::defaultWorkLimit);
        for (const DiffBlock& block : alignment.blocks()) {
            std::int64_t l = block.left.count();
            std::int64_t r = block.right.count();
            // Pairs the block's rows from the top and leaves the surplus one-sided. Three left
            // rows against one right row give one pair and then two removed rows.
            for (std::int64_t k = 0; k < std::max(l, r); ++k) {
                std::optional<std::size_t> li, ri;
                if (k < l) li = static_cast<std::size_t>(block.left.lowerBound + k);
                if (k < r) ri = static_cast<std::size_t>(block.right.lowerBound + k);
                row(li ? Status::removed : Status::added, li, ri);
            }
        }
        return result;
    }
};

TEST(TableComparerTest, MatchesAPlainModelOnRandomTables) {
    // Few distinct cells, so that keys repeat and rows pair; variants that only the options make equal.
    const std::u16string cells[] = {u"a",       u"A",      u" a",      u"a\t", u"b",       u"\u00E9",
                                    u"e\u0301", u"\u00C9", u"\u00A0b", u"",    u"x\u2003", u"X"};
    // Between them these give names that differ by case, a column on one side only, and shared
    // columns in another order.
    const std::vector<std::u16string> headers[] = {{u"k", u"v", u"w"}, {u"k", u"V", u"extra"}, {u"v", u"k"}};
    std::mt19937 random(11);
    auto table = [&](const std::vector<std::u16string>& header) {
        std::vector<Record> records;
        int rows = static_cast<int>(random() % 12);
        for (int i = 0; i < rows; ++i) {
            Record r;
            // Ranges from no cells to one more than the header has, so short and overlong records
            // are both covered.
            int length = static_cast<int>(random() % (header.size() + 2));
            for (int k = 0; k < length; ++k) r.push_back(cells[random() % std::size(cells)]);
            records.push_back(r);
        }
        return DataTable(header, TableRecords(records));
    };
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE(round);
        DataTable left = table(headers[random() % 3]);
        DataTable right = table(headers[random() % 3]);
        // Includes no key, a key that may be one-sided, and the same column named twice.
        std::vector<std::u16string> keyChoices[] = {{}, {u"k"}, {u"k", u"v"}, {u"extra"}, {u"v", u"v"}};
        // Braces evaluate their elements from left to right, which keeps the random draws in a
        // fixed order.
        Options options{keyChoices[random() % 5], random() % 2 == 0, random() % 2 == 0};
        EXPECT_EQ(TableComparer::compare(left, right, options), (PlainModel{options}.compare(left, right)));
    }
}

// Runs once by key and once by position, as each path has to notice the stop, even for two rows.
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
