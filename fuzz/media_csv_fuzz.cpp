// Feeds arbitrary text to the CSV/TSV reader and delimiter detection.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/media/data_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i + 1 < size; i += 2) text[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    // Every cell is read, so a range outside the table's text shows under the sanitizers.
    auto readAll = [](const brindleaf::DataTable& table) {
        std::size_t length = 0;
        for (brindleaf::TableRecords::Record record : table.rows) {
            for (std::u16string_view cell : record) length += cell.empty() ? 0 : cell.front() == cell.back();
        }
        return length + table.columnCount();
    };
    brindleaf::DataTable detected = brindleaf::DataTable::parse(text, std::nullopt, true);
    volatile std::size_t sink = readAll(detected);
    for (auto delimiter : brindleaf::Delimiters::allCases) {
        brindleaf::DataTable table = brindleaf::DataTable::parse(text, delimiter, false);
        sink = sink + readAll(table);
    }
    (void)sink;
    return 0;
}
