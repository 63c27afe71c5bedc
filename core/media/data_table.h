#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"

namespace brindleaf {

// Records of cell texts held in one text: each cell is a range of the text and each record a range
// of the cells, so a large table costs its texts and a few bytes a cell rather than a string each.
// The texts are shared, never changed, by every copy and by the records taken from them.
class TableRecords {
public:
    class Record;

    // Offsets are 32 bits, which halves what a cell costs: a table's texts and its cells number
    // fewer than 2^32 (tables are read from at most 64 MiB of text, workbooks have their own limits).
    using Offset = std::uint32_t;
    static constexpr std::size_t maximumLength = UINT32_MAX;

    // More text or cells than offsets reach.
    class TooLarge : public Error {
    public:
        TooLarge() : Error("The table is too large.") {}
    };

    // Iterates a sequence by position; `Source` gives the item at an index and is copied, so an
    // iterator outlives the view it came from (not the texts).
    template <typename Source, typename Item>
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Item;

        Iterator() = default;
        Iterator(Source source, std::size_t index) : m_source(source), m_index(index) {}
        Item operator*() const { return m_source.item(m_index); }
        Item operator[](difference_type n) const { return m_source.item(m_index + static_cast<std::size_t>(n)); }
        Iterator& operator++() {
            ++m_index;
            return *this;
        }
        Iterator operator++(int) { return Iterator(m_source, m_index++); }
        Iterator& operator--() {
            --m_index;
            return *this;
        }
        Iterator operator--(int) { return Iterator(m_source, m_index--); }
        Iterator& operator+=(difference_type n) {
            m_index += static_cast<std::size_t>(n);
            return *this;
        }
        Iterator& operator-=(difference_type n) {
            m_index -= static_cast<std::size_t>(n);
            return *this;
        }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return static_cast<difference_type>(a.m_index) - static_cast<difference_type>(b.m_index);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_index == b.m_index; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.m_index <=> b.m_index; }

    private:
        Source m_source{};
        std::size_t m_index = 0;
    };

    // One record: a view of its cells, valid while the records it came from (or a copy) live.
    class Record {
    private:
        struct Cells {
            const char16_t* text;
            const Offset* ends;
            std::u16string_view item(std::size_t index) const noexcept {
                return {text + ends[index], ends[index + 1] - ends[index]};
            }
        };

    public:
        using value_type = std::u16string_view;
        using const_iterator = Iterator<Cells, std::u16string_view>;
        using iterator = const_iterator;

        Record() = default;
        Record(const char16_t* text, const Offset* ends, std::size_t count)
            : m_text(text), m_ends(ends), m_count(count) {}

        std::size_t size() const noexcept { return m_count; }
        bool empty() const noexcept { return m_count == 0; }
        std::u16string_view operator[](std::size_t index) const noexcept { return Cells{m_text, m_ends}.item(index); }
        std::u16string_view front() const noexcept { return (*this)[0]; }
        std::u16string_view back() const noexcept { return (*this)[m_count - 1]; }
        const_iterator begin() const noexcept { return {Cells{m_text, m_ends}, 0}; }
        const_iterator end() const noexcept { return {Cells{m_text, m_ends}, m_count}; }
        // The cells copied, for the few places that keep a record on its own (a header).
        std::vector<std::u16string> strings() const;

        bool operator==(const Record& other) const noexcept;
        bool operator==(const std::vector<std::u16string>& cells) const noexcept;

    private:
        const char16_t* m_text = nullptr;
        const Offset* m_ends = nullptr;  // m_count + 1 offsets into the text
        std::size_t m_count = 0;
    };

private:
    struct Storage {
        std::u16string text;
        std::vector<Offset> ends{0};    // cell k is text[ends[k] ..< ends[k + 1]]
        std::vector<Offset> starts{0};  // record r is cells starts[r] ..< starts[r + 1]
    };
    struct Rows {
        const Storage* storage;
        std::size_t first;
        Record item(std::size_t index) const noexcept {
            const Offset* starts = storage->starts.data() + first + index;
            return {storage->text.data(), storage->ends.data() + starts[0], starts[1] - starts[0]};
        }
    };

public:
    using value_type = Record;
    using const_iterator = Iterator<Rows, Record>;
    using iterator = const_iterator;

    // Appends records cell by cell into one text, then hands them over.
    class Builder {
    public:
        Builder();
        // Room for about this many code units, cells and records.
        void reserve(std::size_t textLength, std::size_t cells, std::size_t records);
        // Adds text to the cell being made.
        void appendText(std::u16string_view text) { m_storage->text.append(text); }
        void appendText(char16_t c) { m_storage->text.push_back(c); }
        // Ends the cell being made (the text appended since the last cell ended). Throws TooLarge
        // past `maximumLength` code units.
        void endCell() {
            if (m_storage->text.size() > maximumLength) throw TooLarge();
            m_storage->ends.push_back(static_cast<Offset>(m_storage->text.size()));
        }
        // Adds a whole cell.
        void appendCell(std::u16string_view text) {
            appendText(text);
            endCell();
        }
        // Cells of the record being made so far.
        std::size_t openCellCount() const noexcept { return m_storage->ends.size() - 1 - m_storage->starts.back(); }
        // The text of the open record's cell at `index`.
        std::u16string_view openCell(std::size_t index) const noexcept;
        // Ends the record being made with the cells ended since the last record. Throws TooLarge
        // past `maximumLength` cells.
        void endRecord() {
            if (m_storage->ends.size() - 1 > maximumLength) throw TooLarge();
            m_storage->starts.push_back(static_cast<Offset>(m_storage->ends.size() - 1));
        }
        // Forgets the cells and text of the record being made.
        void discardRecord();
        TableRecords finish() &&;

    private:
        std::shared_ptr<Storage> m_storage;
    };

    TableRecords() = default;
    // Copies the records' texts into one text.
    explicit TableRecords(const std::vector<std::vector<std::u16string>>& records);
    TableRecords(std::initializer_list<std::vector<std::u16string>> records)
        : TableRecords(std::vector<std::vector<std::u16string>>(records)) {}

    std::size_t size() const noexcept { return m_count; }
    bool empty() const noexcept { return m_count == 0; }
    Record operator[](std::size_t index) const noexcept { return Rows{m_storage.get(), m_first}.item(index); }
    Record front() const noexcept { return (*this)[0]; }
    Record back() const noexcept { return (*this)[m_count - 1]; }
    const_iterator begin() const noexcept { return {Rows{m_storage.get(), m_first}, 0}; }
    const_iterator end() const noexcept { return {Rows{m_storage.get(), m_first}, m_count}; }

    // The records after the first `count`, sharing the texts.
    TableRecords droppingFirst(std::size_t count = 1) const;
    // The cell count of the longest record.
    std::size_t longest() const noexcept;
    std::vector<std::vector<std::u16string>> strings() const;

    // Equal when the cell texts are.
    bool operator==(const TableRecords& other) const noexcept;
    bool operator==(const std::vector<std::vector<std::u16string>>& records) const noexcept;

private:
    TableRecords(std::shared_ptr<const Storage> storage, std::size_t first, std::size_t count)
        : m_storage(std::move(storage)), m_first(first), m_count(count) {}

    static const std::shared_ptr<const Storage>& emptyStorage();

    std::shared_ptr<const Storage> m_storage = emptyStorage();
    std::size_t m_first = 0;
    std::size_t m_count = 0;
};

// One table of cell texts: a header and rows that keep their own lengths (nothing is padded or cut).
struct DataTable {
    enum class Delimiter { comma, tab, semicolon, pipe };

    std::vector<std::u16string> header;
    TableRecords rows;

    DataTable() = default;
    DataTable(std::vector<std::u16string> header, TableRecords rows)
        : header(std::move(header)), rows(std::move(rows)) {}
    // With `hasHeader` the first record is the header; otherwise the header is "Column 1" … "Column N"
    // for the longest record. The rows share the records' texts.
    static DataTable fromRecords(const TableRecords& records, bool hasHeader);

    // Splits CSV or TSV text into records; without a delimiter, `detectDelimiter` chooses one.
    // Never fails for a text of fewer than 2^32 code units (TableRecords::TooLarge past that).
    static DataTable parse(std::u16string_view text, std::optional<Delimiter> delimiter, bool hasHeader);
    // The delimiter that best explains the first 20 non-empty lines.
    static Delimiter detectDelimiter(std::u16string_view text);
    // The records of the text, before any header is taken.
    static TableRecords records(std::u16string_view text, Delimiter delimiter);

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
