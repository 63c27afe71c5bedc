#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/diff/diff_options.h"
#include "core/folders/folder_compare_method.h"
#include "core/folders/folder_rule.h"

namespace brindleaf {

// Size and date conditions on the files a folder window lists, stored as their raw values.
enum class FolderSizeFilter { any, under10KB, over1MB, over10MB, over100MB };
enum class FolderDateFilter { any, day, week, month, year };

namespace FolderSizeFilters {
inline constexpr std::array<FolderSizeFilter, 5> allCases = {FolderSizeFilter::any, FolderSizeFilter::under10KB,
                                                             FolderSizeFilter::over1MB, FolderSizeFilter::over10MB,
                                                             FolderSizeFilter::over100MB};
std::string_view rawValue(FolderSizeFilter filter) noexcept;
std::optional<FolderSizeFilter> fromRawValue(std::string_view raw) noexcept;
}  // namespace FolderSizeFilters

namespace FolderDateFilters {
inline constexpr std::array<FolderDateFilter, 5> allCases = {FolderDateFilter::any, FolderDateFilter::day,
                                                             FolderDateFilter::week, FolderDateFilter::month,
                                                             FolderDateFilter::year};
std::string_view rawValue(FolderDateFilter filter) noexcept;
std::optional<FolderDateFilter> fromRawValue(std::string_view raw) noexcept;
}  // namespace FolderDateFilters

// A named snapshot of how a folder window compares and filters. Folder requests and saved
// sessions carry it whole; absent fields take the window's defaults when the set is applied.
struct FolderFilterPreset {
    std::string name{};
    std::string excludedPatterns{};  // as typed: names or patterns separated by commas
    bool compareContents = true;
    std::optional<FolderSizeFilter> sizeFilter{};
    std::optional<FolderDateFilter> dateFilter{};
    std::optional<DiffOptions> textOptions{};
    std::optional<FolderCompareMethod> compareMethod{};
    std::optional<double> dateTolerance{};
    std::optional<bool> ignoreLineEndings{};
    std::optional<bool> followsSymbolicLinks{};
    std::optional<bool> skipsPackages{};
    std::optional<bool> comparesTags{};
    std::optional<bool> comparesResourceForks{};
    std::optional<FolderRuleSet> exclusionRules{};

    // Keys in field order; optional fields only when present.
    nlohmann::ordered_json toJson() const;
    // "name", "excludedPatterns" and "compareContents" are required; the rest may be missing or
    // null. Throws DecodingError for a missing required key, a wrong type or an unknown raw value.
    static FolderFilterPreset fromJson(const nlohmann::ordered_json& json);

    bool operator==(const FolderFilterPreset&) const = default;
};

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::FolderFilterPreset> {
    std::size_t operator()(const brindleaf::FolderFilterPreset& preset) const noexcept;
};
