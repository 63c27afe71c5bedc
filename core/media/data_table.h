#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindleaf {

// One table of cell texts: a header and rows that keep their own lengths (nothing is padded or cut).
struct DataTable {
    enum class Delimiter { comma, tab, semicolon, pipe };

    std::vector<std::u16string> header;
    std::vector<std::vector<std::u16string>> rows;

    DataTable() = default;
    DataTable(std::vector<std::u16string> header, std::vector<std::vector<std::u16string>> rows)
        : header(std::move(header)), rows(std::move(rows)) {}
    // With `hasHeader` the first record is the header; otherwise the header is "Column 1" … "Column N"
    // for the longest record.
    static DataTable fromRecords(std::vector<std::vector<std::u16string>> records, bool hasHeader);

    // Splits CSV or TSV text into records; without a delimiter, `detectDelimiter` chooses one.
    // Never fails.
    static DataTable parse(std::u16string_view text, std::optional<Delimiter> delimiter, bool hasHeader);
    // The delimiter that best explains the first 20 non-empty lines.
    static Delimiter detectDelimiter(std::u16string_view text);
    // The records of the text, before any header is taken.
    static std::vector<std::vector<std::u16string>> records(std::u16string_view text, Delimiter delimiter);

    std::size_t columnCount() const noexcept;

    bool operator==(const DataTable&) const = default;
};

namespace Delimiters {
inline constexpr std::array<DataTable::Delimiter, 4> allCases = {DataTable::Delimiter::comma, DataTable::Delimiter::tab,
                                                                 DataTable::Delimiter::semicolon,
                                                                 DataTable::Delimiter::pipe};
char16_t rawValue(DataTable::Delimiter delimiter) noexcept;
std::optional<DataTable::Delimiter> fromRawValue(char16_t character) noexcept;
std::string title(DataTable::Delimiter delimiter);
}  // namespace Delimiters

}  // namespace brindleaf
