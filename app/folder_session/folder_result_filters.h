#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/folder_filter_preset.h"
#include "app/shell/folder_settings.h"
#include "core/folders/folder_comparison_node.h"

namespace brindleaf {

namespace FolderShowFilters {
// The label in the folder window ("On One Side Only").
std::string_view title(FolderShowFilter filter) noexcept;
}  // namespace FolderShowFilters

namespace FolderSizeFilters {
std::string_view title(FolderSizeFilter filter) noexcept;
// At least one present side's size meets the bound; a node with no side passes only `any`.
bool matches(FolderSizeFilter filter, const FolderComparisonNode& node) noexcept;
}  // namespace FolderSizeFilters

namespace FolderDateFilters {
std::string_view title(FolderDateFilter filter) noexcept;
// At least one side was modified within the window ending at `now`; `day` is the local calendar
// day of `now`, the others fixed second counts. Future dates pass.
bool matches(FolderDateFilter filter, const FolderComparisonNode& node, std::chrono::system_clock::time_point now);
// The dates a filter passes at `now`, worked out once for testing many nodes.
struct Range {
    std::optional<FolderDate> start;  // absent: every date, and no date
    std::optional<FolderDate> end;    // exclusive; absent: no end
};
Range range(FolderDateFilter filter, std::chrono::system_clock::time_point now);
bool matches(const Range& range, const FolderComparisonNode& node) noexcept;
}  // namespace FolderDateFilters

// The tree filters that make a folder window's rows from a comparison's nodes. Each keeps the
// surviving nodes in order and the tree's shape: a kept folder carries its filtered children.
namespace FolderRowFilters {
using Nodes = std::vector<FolderComparisonNode>;
// Files passing `test`, with the folders leading to them; folders left empty disappear.
Nodes filesMatching(const Nodes& nodes, const std::function<bool(const FolderComparisonNode&)>& test);
// Names containing `text` ignoring case and diacritics; a matching folder keeps all its children.
Nodes named(std::string_view text, const Nodes& nodes);
Nodes differencesOnly(const Nodes& nodes);
Nodes matchesOnly(const Nodes& nodes);
Nodes orphansOnly(const Nodes& nodes);
Nodes withoutOrphans(const Nodes& nodes);
// The show filter's rule.
Nodes shown(FolderShowFilter filter, const Nodes& nodes);
}  // namespace FolderRowFilters

}  // namespace brindleaf
