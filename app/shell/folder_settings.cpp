/*
 * Loads the folder settings from the store and turns them into comparison options or a filter set.
 * fromSettings() reads each setting separately, so one unusable value costs only that setting.
 * comparisonOptions() splits and cleans the values for a comparison, while preset() copies them as
 * they stand. matches() goes the other way and checks a set against the settings, filling its gaps
 * with defaults. The show filter and the layout take no part in these three, and nothing here
 * writes to the store.
 */
#include "app/shell/folder_settings.h"

#include <charconv>
#include <cmath>

#include "app/shell/app_defaults.h"
#include "core/base/blanks.h"
#include "core/base/error.h"

namespace brindleaf {

namespace {

// A missing text and an unknown word both come back as nullopt, so the caller's fallback covers
// either case.
template <class Enum, class Parse>
std::optional<Enum> storedRawValue(const AppDefaults& defaults, std::string_view key, Parse parse) {
    std::optional<std::string> text = defaults.stringValue(key);
    if (!text) return std::nullopt;
    return parse(*text);
}

// A stored record, or absent when it is missing or does not decode.
template <class Record, class Decode>
std::optional<Record> storedRecord(const AppDefaults& defaults, std::string_view key, Decode decode) {
    std::optional<nlohmann::json> stored = defaults.value(key);
    if (!stored) return std::nullopt;
    // Only these two kinds of exception count as a failed decode; others, such as running out of
    // memory, pass through to the caller.
    try {
        return decode(*stored);
    } catch (const Error&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace

FolderSettings FolderSettings::fromSettings(const AppDefaults& defaults) {
    FolderSettings settings;
    // A usable word wins even when it is "all"; the older flag is then not consulted. Without one,
    // a stored true gives differences, and false or nothing keeps the default.
    if (auto show = storedRawValue<FolderShowFilter>(defaults, kShowFilterKey, FolderShowFilters::fromRawValue)) {
        settings.showFilter = *show;
    } else if (defaults.boolValue(kShowsOnlyDifferencesKey, false)) {
        settings.showFilter = FolderShowFilter::differences;
    }
    if (auto method =
            storedRawValue<FolderCompareMethod>(defaults, kCompareMethodKey, FolderCompareMethods::fromRawValue)) {
        // Only a stored false leads to sizeAndDate below. A missing older flag does not compare
        // equal to false, so the method stays contents.
        settings.compareMethod = *method;
    } else if (defaults.boolValue(kCompareContentsKey) == false) {
        settings.compareMethod = FolderCompareMethod::sizeAndDate;
    }
    const double tolerance = defaults.doubleValue(kDateToleranceKey).value_or(0);
    // NaN is tested separately because every ordered comparison with it is false. So -5 and NaN
    // become 0, while 2 stays 2.
    settings.dateTolerance = std::isnan(tolerance) || tolerance < 0 ? 0 : tolerance;
    settings.ignoreLineEndings = defaults.boolValue(kIgnoreLineEndingsKey, false);
    settings.followsSymbolicLinks = defaults.boolValue(kFollowsSymbolicLinksKey, false);
    settings.skipsPackages = defaults.boolValue(kSkipsPackagesKey, false);
    settings.comparesTags = defaults.boolValue(kComparesTagsKey, false);
    settings.comparesResourceForks = defaults.boolValue(kComparesResourceForksKey, false);
    // The rules decode from the ordered JSON type while the store hands out the plain one, hence
    // the conversion. Rules that do not decode become an empty rule set.
    settings.exclusionRules = storedRecord<FolderRuleSet>(defaults, kExclusionRulesKey, [](const nlohmann::json& json) {
                                  return FolderRuleSet::fromJson(nlohmann::ordered_json(json));
                              }).value_or(FolderRuleSet{});
    settings.textOptions = storedRecord<DiffOptions>(defaults, kTextOptionsKey, [](const nlohmann::json& json) {
                               return DiffOptions::fromJson(json);
                           }).value_or(DiffOptions{});
    // A stored empty text counts as a value, so a user who cleared the field does not get the
    // default names back.
    settings.excludedPatternsText = defaults.stringValue(kExcludedPatternsKey).value_or(defaultExcludedText(defaults));
    // Any other text, or none, gives the table. The word must stay the one rawValue(FolderLayout)
    // returns.
    settings.layout = defaults.stringValue(kLayoutKey) == "sideBySide" ? FolderLayout::sideBySide : FolderLayout::table;
    if (auto size = storedRawValue<FolderSizeFilter>(defaults, kSizeFilterKey, FolderSizeFilters::fromRawValue)) {
        settings.sizeFilter = *size;
    }
    if (auto date = storedRawValue<FolderDateFilter>(defaults, kDateFilterKey, FolderDateFilters::fromRawValue)) {
        settings.dateFilter = *date;
    }
    return settings;
}

std::string FolderSettings::defaultExcludedText(const AppDefaults& defaults) {
    if (std::optional<std::string> text = defaults.stringValue(kDefaultExclusionsKey)) return *text;
    std::string joined;
    for (const std::string& name : FolderComparisonOptions::defaultExcludedPatterns()) {
        // Left out of the editable text because comparisonOptions() adds this name to every
        // comparison anyway.
        if (name == "Icon\r") continue;
        if (!joined.empty()) joined += ", ";
        joined += name;
    }
    return joined;
}

namespace {}  // namespace

FolderComparisonOptions FolderSettings::comparisonOptions() const {
    // For "build, ,*.o" the loop adds "build", drops the blank middle piece and adds "*.o"; with
    // the two fixed names the list has four entries. An empty text leaves just the fixed two.
    std::vector<std::string> excluded;
    std::string_view rest = excludedPatternsText;
    while (true) {
        const std::size_t comma = rest.find(',');
        // Without a comma, substr() takes all that remains, so the last name is handled before the
        // loop ends.
        std::string piece = Blanks::trimmed(rest.substr(0, comma));
        if (!piece.empty()) excluded.push_back(std::move(piece));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    // Added after the typed names, so editing the text cannot remove them. Duplicates are kept if
    // the user types one of them too.
    excluded.push_back(".DS_Store");
    excluded.push_back("Icon\r");
    // The tolerance is cleaned again because the field is public and may have changed since
    // loading. Designated initializers must follow the declaration order of
    // FolderComparisonOptions.
    return FolderComparisonOptions{
        .method = compareMethod,
        .dateTolerance = std::isnan(dateTolerance) || dateTolerance < 0 ? 0 : dateTolerance,
        .ignoreLineEndings = ignoreLineEndings,
        .excludedPatterns = std::move(excluded),
        .textOptions = textOptions.comparesEverything() ? std::nullopt : std::optional(textOptions),
        .followsSymbolicLinks = followsSymbolicLinks,
        .skipsPackages = skipsPackages,
        .comparesTags = comparesTags,
        .comparesResourceForks = comparesResourceForks,
        .exclusionRules = exclusionRules,
    };
}

// The method is written twice: in full, and as the older flag, which is true only for contents. A
// reader that knows just the flag therefore still gets a usable choice.
FolderFilterPreset FolderSettings::preset() const {
    return FolderFilterPreset{
        .name = {},
        .excludedPatterns = excludedPatternsText,
        .compareContents = compareMethod == FolderCompareMethod::contents,
        .sizeFilter = sizeFilter,
        .dateFilter = dateFilter,
        .textOptions = textOptions,
        .compareMethod = compareMethod,
        .dateTolerance = dateTolerance,
        .ignoreLineEndings = ignoreLineEndings,
        .followsSymbolicLinks = followsSymbolicLinks,
        .skipsPackages = skipsPackages,
        .comparesTags = comparesTags,
        .comparesResourceForks = comparesResourceForks,
        .exclusionRules = exclusionRules,
    };
}

// The flag counts only when the method is absent: method contents with a false flag gives
// contents, and a false flag alone gives sizeAndDate.
FolderCompareMethod FolderSettings::method(const FolderFilterPreset& preset) noexcept {
    if (preset.compareMethod) return *preset.compareMethod;
    return preset.compareContents ? FolderCompareMethod::contents : FolderCompareMethod::sizeAndDate;
}

// The name is not compared, so a renamed set still matches. An absent field stands for its
// default: a set without a tolerance matches only a tolerance of 0. These defaults must agree with
// the field defaults of FolderSettings. The Exclude text is compared as typed, so "a,b" and "a, b"
// differ.
bool FolderSettings::matches(const FolderFilterPreset& preset) const {
    return preset.excludedPatterns == excludedPatternsText && method(preset) == compareMethod &&
           preset.sizeFilter.value_or(FolderSizeFilter::any) == sizeFilter &&
           preset.dateFilter.value_or(FolderDateFilter::any) == dateFilter &&
           preset.textOptions.value_or(DiffOptions{}) == textOptions &&
           preset.dateTolerance.value_or(0) == dateTolerance &&
           preset.ignoreLineEndings.value_or(false) == ignoreLineEndings &&
           preset.followsSymbolicLinks.value_or(false) == followsSymbolicLinks &&
           preset.skipsPackages.value_or(false) == skipsPackages &&
           preset.comparesTags.value_or(false) == comparesTags &&
           preset.comparesResourceForks.value_or(false) == comparesResourceForks &&
           preset.exclusionRules.value_or(FolderRuleSet{}) == exclusionRules;
}

std::string_view FolderSettings::rawValue(FolderLayout layout) noexcept {
    return layout == FolderLayout::sideBySide ? "sideBySide" : "table";
}

// Negative numbers pass through unchanged here and become 0 when fromSettings() reads them.
double FolderSettings::storedTolerance(double seconds) noexcept {
    return std::isfinite(seconds) ? seconds : 0;
}

namespace FolderShowFilters {

std::string_view rawValue(FolderShowFilter filter) noexcept {
    switch (filter) {
        case FolderShowFilter::all: return "all";
        case FolderShowFilter::differences: return "differences";
        case FolderShowFilter::matches: return "matches";
        case FolderShowFilter::orphans: return "orphans";
        case FolderShowFilter::noOrphans: return "noOrphans";
    }
    return "all";
}

// Words match exactly, and allCases must list every enumerator for its word to be read back.
std::optional<FolderShowFilter> fromRawValue(std::string_view raw) noexcept {
    for (FolderShowFilter filter : allCases) {
        if (rawValue(filter) == raw) return filter;
    }
    return std::nullopt;
}

}  // namespace FolderShowFilters

namespace FolderDateTolerance {

std::string title(double seconds) {
    // Negative zero equals zero, so it is titled "Exact" too.
    if (seconds == 0) return "Exact";
    if (seconds == 3600) return "1 hour";
    if (seconds == 60) return "1 minute";
    if (seconds == 1) return "1 second";
    // Large enough for both forms below, since a 64-bit integer takes at most 20 characters and a
    // shortest double 24; the conversion cannot run out of room.
    char buffer[64];
    std::to_chars_result written{};
    // Whole numbers within a 64-bit integer are written without a fraction; others in their
    // shortest exact decimal form.
    if (std::isfinite(seconds) && std::trunc(seconds) == seconds && std::fabs(seconds) < 9.2e18) {
        // The bound lies just under the largest 64-bit integer, about 9.22e18, so the cast stays
        // in range. Going through an integer gives "100000 seconds", where the shortest form of
        // the double would be "1e+05".
        written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(seconds));
    } else {
        written = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    }
    // to_chars() writes no terminating null, so the end of the text comes from the returned
    // pointer.
    return std::string(buffer, written.ptr) + " seconds";
}

}  // namespace FolderDateTolerance

}  // namespace brindleaf
