// Feeds arbitrary text to the CSV/TSV reader and delimiter detection.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/media/data_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i + 1 < size; i += 2) text[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    brindleaf::DataTable detected = brindleaf::DataTable::parse(text, std::nullopt, true);
    (void)detected.columnCount();
    for (auto delimiter : brindleaf::Delimiters::allCases) {
        brindleaf::DataTable table = brindleaf::DataTable::parse(text, delimiter, false);
        (void)table.columnCount();
    }
    return 0;
}
