#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/diff/line_diff_result.h"
#include "core/folders/folder_comparison_node.h"
#include "core/folders/folder_comparison_result.h"

namespace brindleaf {

// Self-contained web pages of finished comparisons: inline style sheets that follow the reader's
// light or dark appearance, no scripts, no images. Pages are UTF-8 strings; nothing here fails.
// Dates are formatted with ICU in `locale` (an ICU locale id; empty means the user's locale) and
// the default time zone.
namespace HTMLReport {

using Date = std::chrono::system_clock::time_point;

// Two texts side by side with line numbers. `context` absent shows every unchanged line.
std::string fileComparison(std::string_view leftTitle, std::string_view rightTitle, std::u16string_view leftText,
                           std::u16string_view rightText, const LineDiffResult& diff,
                           const std::optional<std::string>& optionsSummary, std::optional<std::int64_t> context,
                           Date generated, const std::string& locale = {});

// The compared tree as a table; `nodes` are the rows the caller shows, already filtered.
std::string folderComparison(const std::filesystem::path& left, const std::filesystem::path& right,
                             const std::vector<FolderComparisonNode>& nodes, const FolderComparisonSummary& summary,
                             bool showsOnlyDifferences, Date generated, const std::string& locale = {});

// A unified or Git patch as coloured hunks, at most `maximumLines` hunk lines.
std::string patchPreview(std::u16string_view text, std::string_view title, std::int64_t maximumLines);

// HTML text of any string: &, <, >, " and ' become entities when they stand alone as a character
// (a combining mark on one of them keeps it as it is).
std::string escape(std::string_view utf8);
std::string escape(std::u16string_view text);

}  // namespace HTMLReport

}  // namespace brindleaf
