/*
 * Recognises table files: delimited text by its extension, lowercased first so that CSV counts as
 * csv, and anything else by asking Workbook.
 */
#include "core/media/table_file.h"

#include <string>

#include "core/base/paths.h"
#include "core/base/unicode.h"
#include "core/media/workbook.h"

namespace brindleaf {

bool TableFile::isTable(const std::filesystem::path& path) {
    std::string extension = unicode::lowercased(std::string_view(paths::pathExtension(path)));
    return extension == "csv" || extension == "tsv" || extension == "tab" || Workbook::isWorkbook(path);
}

}  // namespace brindleaf
