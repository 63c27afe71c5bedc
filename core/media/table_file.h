#pragma once

#include <filesystem>

namespace brindleaf {

namespace TableFile {

// Whether the file opens in a table comparison by its name: CSV, TSV and TAB text or a workbook
// (the file is not opened).
bool isTable(const std::filesystem::path& path);

}  // namespace TableFile

}  // namespace brindleaf
