#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/media/data_table.h"

namespace brindleaf {

// Cell-by-cell comparison of two tables: columns paired by name, rows paired by key columns or,
// without usable keys, by position with the line differ's alignment.
namespace TableComparer {

struct Options {
    std::vector<std::u16string> keyColumns;  // empty: compare by position
    bool ignoreCase = false;
    bool trimWhitespace = false;

    bool operator==(const Options&) const = default;
};

struct Column {
    std::u16string name;
    std::optional<std::size_t> left;
    std::optional<std::size_t> right;

    bool operator==(const Column&) const = default;
};

// One row of the comparison. Its records are referred to by their index in the compared tables'
// rows, not copied: a comparison of large tables would otherwise hold them twice. (Indices are 32
// bits, as a table of 2^32 rows would not fit in memory anyway, which keeps a row small.)
struct Row {
    enum class Status : std::uint8_t { same, changed, added, removed };

    std::uint32_t id = 0;
    Status status = Status::same;
    std::optional<std::uint32_t> left;          // index in the left table's rows; absent for an added row
    std::optional<std::uint32_t> right;         // index in the right table's rows; absent for a removed row
    std::vector<std::uint32_t> changedColumns;  // positions in TableComparison::columns, ascending

    bool isChanged(std::size_t column) const noexcept {
        return std::binary_search(changedColumns.begin(), changedColumns.end(), column);
    }
    // The records as read (not normalised), from the tables that were compared.
    std::optional<TableRecords::Record> leftRecord(const DataTable& leftTable) const noexcept {
        if (!left) return std::nullopt;
        return leftTable.rows[*left];
    }
    std::optional<TableRecords::Record> rightRecord(const DataTable& rightTable) const noexcept {
        if (!right) return std::nullopt;
        return rightTable.rows[*right];
    }

    bool operator==(const Row&) const = default;
};

struct TableComparison {
    std::vector<Column> columns;
    std::vector<Row> rows;
    std::vector<std::u16string> duplicateKeys;  // cells of a key joined with ", "

    std::size_t count(Row::Status status) const noexcept;
    std::vector<std::u16string> addedColumns() const;
    std::vector<std::u16string> removedColumns() const;
    bool isIdentical() const noexcept;

    bool operator==(const TableComparison&) const = default;
};

// Throws CancellationError when the running task is cancelled; nothing else fails.
TableComparison compare(const DataTable& left, const DataTable& right, const Options& options);

// The column pairing: exact names first, then names equal ignoring case, in header order. Throws
// CancellationError when the running task is cancelled.
std::vector<Column> matchColumns(const std::vector<std::u16string>& left, const std::vector<std::u16string>& right);

}  // namespace TableComparer

}  // namespace brindleaf
