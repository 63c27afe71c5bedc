#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/folder_filter_preset.h"
#include "core/diff/diff_options.h"
#include "core/folders/folder_compare_method.h"
#include "core/folders/folder_comparison_options.h"
#include "core/folders/folder_rule.h"

namespace brindleaf {

class AppDefaults;

// Which rows of a folder comparison are shown, stored as its raw value.
enum class FolderShowFilter { all, differences, matches, orphans, noOrphans };

namespace FolderShowFilters {
inline constexpr std::array<FolderShowFilter, 5> allCases = {FolderShowFilter::all, FolderShowFilter::differences,
                                                             FolderShowFilter::matches, FolderShowFilter::orphans,
                                                             FolderShowFilter::noOrphans};
std::string_view rawValue(FolderShowFilter filter) noexcept;
std::optional<FolderShowFilter> fromRawValue(std::string_view raw) noexcept;
}  // namespace FolderShowFilters

// How a folder window lays out its results: one table, or the two sides next to each other.
enum class FolderLayout { table, sideBySide };

// The settings of folder comparisons: their keys and the defaults of a new folder window. The
// folder session starts from them and writes each one back when the user changes it; the settings
// window reads and writes them here too, without the session.
struct FolderSettings {
    static constexpr std::string_view kShowFilterKey = "FolderShowFilter";
    static constexpr std::string_view kSizeFilterKey = "FolderSizeFilter";
    static constexpr std::string_view kDateFilterKey = "FolderDateFilter";
    static constexpr std::string_view kCompareMethodKey = "FolderCompareMethod";
    static constexpr std::string_view kDateToleranceKey = "FolderDateTolerance";
    static constexpr std::string_view kIgnoreLineEndingsKey = "FolderIgnoreLineEndings";
    static constexpr std::string_view kFollowsSymbolicLinksKey = "FolderFollowsSymbolicLinks";
    static constexpr std::string_view kSkipsPackagesKey = "FolderSkipsPackages";
    static constexpr std::string_view kComparesTagsKey = "FolderComparesTags";
    static constexpr std::string_view kComparesResourceForksKey = "FolderComparesResourceForks";
    static constexpr std::string_view kExclusionRulesKey = "FolderExclusionRules";
    static constexpr std::string_view kTextOptionsKey = "FolderTextOptions";
    static constexpr std::string_view kExcludedPatternsKey = "FolderExcludedPatterns";
    static constexpr std::string_view kLayoutKey = "FolderLayout";
    static constexpr std::string_view kDefaultExclusionsKey = "DefaultFolderExclusions";
    static constexpr std::string_view kFilterPresetsKey = "FolderFilterPresets";
    // Older keys, read only when the newer ones are missing and never removed.
    static constexpr std::string_view kShowsOnlyDifferencesKey = "FolderShowsOnlyDifferences";
    static constexpr std::string_view kCompareContentsKey = "FolderCompareContents";

    FolderShowFilter showFilter = FolderShowFilter::all;
    FolderSizeFilter sizeFilter = FolderSizeFilter::any;
    FolderDateFilter dateFilter = FolderDateFilter::any;
    FolderCompareMethod compareMethod = FolderCompareMethod::contents;
    double dateTolerance = 0;
    bool ignoreLineEndings = false;
    bool followsSymbolicLinks = false;
    bool skipsPackages = false;
    bool comparesTags = false;
    bool comparesResourceForks = false;
    FolderRuleSet exclusionRules{};
    DiffOptions textOptions{};
    std::string excludedPatternsText{};
    FolderLayout layout = FolderLayout::table;

    // Reads every setting without writing any: a missing or unusable value falls back to the older
    // key where there is one, else to the default.
    static FolderSettings fromSettings(const AppDefaults& defaults);
    // The excluded names of a new window: "DefaultFolderExclusions" when it holds a text (even an
    // empty one), else the default names joined with ", ".
    static std::string defaultExcludedText(const AppDefaults& defaults);

    // The options of a comparison with these settings: the Exclude text split at commas, the names
    // every comparison leaves out, and text options only where they compare less than everything.
    FolderComparisonOptions comparisonOptions() const;
    // The settings a filter set covers, as an unnamed set with every optional field present.
    FolderFilterPreset preset() const;
    // Applying the set would leave every setting it covers unchanged.
    bool matches(const FolderFilterPreset& preset) const;
    // The compare method a set applies: its own, else the one its older flag names.
    static FolderCompareMethod method(const FolderFilterPreset& preset) noexcept;

    static std::string_view rawValue(FolderLayout layout) noexcept;
    // The tolerance as the store keeps it: it cannot hold a non-finite number, which is written as 0.
    static double storedTolerance(double seconds) noexcept;

    bool operator==(const FolderSettings&) const = default;
};

// The offered date tolerances and their titles, for the folder toolbar and the settings window.
namespace FolderDateTolerance {
inline constexpr std::array<double, 5> choices = {0, 1, 2, 60, 3600};
// "Exact", "1 second", "2 seconds", "1 minute", "1 hour"; "0.5 seconds".
std::string title(double seconds);
}  // namespace FolderDateTolerance

}  // namespace brindleaf
