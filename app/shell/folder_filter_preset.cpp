/*
 * Converts filter sets to and from JSON and hashes them. Enum values travel as words: rawValue()
 * gives the word, and fromRawValue() finds the value again by running rawValue() over allCases, so
 * each word is spelled in one place. Decoding fills a fresh set field by field, and the first bad
 * field ends it with an exception, so a caller gets a whole set or none. A new field needs a line
 * in both the writer and the reader to survive a round trip.
 */
#include "app/shell/folder_filter_preset.h"

#include <cmath>

#include "core/base/decoding_error.h"
#include "core/base/hash_combine.h"
#include "core/base/json_fields.h"

namespace brindleaf {

namespace FolderSizeFilters {

std::string_view rawValue(FolderSizeFilter filter) noexcept {
    switch (filter) {
        case FolderSizeFilter::any: return "any";
        case FolderSizeFilter::under10KB: return "under10KB";
        case FolderSizeFilter::over1MB: return "over1MB";
        case FolderSizeFilter::over10MB: return "over10MB";
        case FolderSizeFilter::over100MB: return "over100MB";
    }
    // Reached only by a value that is none of the enumerators, such as one made by a cast.
    return "any";
}

// The match is exact, case included: "over1MB" gives over1MB, while "over1mb" or an empty text
// gives nullopt. An enumerator left out of allCases could be written but not read back.
std::optional<FolderSizeFilter> fromRawValue(std::string_view raw) noexcept {
    for (FolderSizeFilter filter : allCases) {
        if (rawValue(filter) == raw) return filter;
    }
    return std::nullopt;
}

}  // namespace FolderSizeFilters

namespace FolderDateFilters {

std::string_view rawValue(FolderDateFilter filter) noexcept {
    switch (filter) {
        case FolderDateFilter::any: return "any";
        case FolderDateFilter::day: return "day";
        case FolderDateFilter::week: return "week";
        case FolderDateFilter::month: return "month";
        case FolderDateFilter::year: return "year";
    }
    return "any";
}

// Searches the date words in the same way: "week" gives week, and a word outside the list gives
// nullopt.
std::optional<FolderDateFilter> fromRawValue(std::string_view raw) noexcept {
    for (FolderDateFilter filter : allCases) {
        if (rawValue(filter) == raw) return filter;
    }
    return std::nullopt;
}

}  // namespace FolderDateFilters

using JsonFields::Json;

namespace {

// Turns a text field into an enum value. Here an unknown word is an error instead of an absent
// value, so "sizeFilter": "huge" rejects the whole set, and the message names both the key and the
// word.
template <typename Enum, typename Parse>
Enum rawValueOf(const Json& value, std::string_view key, Parse parse) {
    std::string text = JsonFields::string(value, key);
    std::optional<Enum> parsed = parse(text);
    if (!parsed) throw DecodingError("\"" + std::string(key) + "\" has the unknown value \"" + text + "\"");
    return *parsed;
}

// An absent flag leaves its key out, which keeps "not set" distinct from a stored false when the
// set is read back.
void putBool(Json& json, const char* key, const std::optional<bool>& value) {
    if (value) json[key] = *value;
}

}  // namespace

Json FolderFilterPreset::toJson() const {
    // This JSON type keeps keys in insertion order, so moving a statement below changes the
    // written text.
    Json json = Json::object();
    json["name"] = name;
    json["excludedPatterns"] = excludedPatterns;
    json["compareContents"] = compareContents;
    if (sizeFilter) json["sizeFilter"] = std::string(FolderSizeFilters::rawValue(*sizeFilter));
    if (dateFilter) json["dateFilter"] = std::string(FolderDateFilters::rawValue(*dateFilter));
    if (textOptions) json["textOptions"] = Json(textOptions->toJson());
    if (compareMethod) json["compareMethod"] = std::string(FolderCompareMethods::rawValue(*compareMethod));
    if (dateTolerance) json["dateTolerance"] = *dateTolerance;
    putBool(json, "ignoreLineEndings", ignoreLineEndings);
    putBool(json, "followsSymbolicLinks", followsSymbolicLinks);
    putBool(json, "skipsPackages", skipsPackages);
    putBool(json, "comparesTags", comparesTags);
    putBool(json, "comparesResourceForks", comparesResourceForks);
    if (exclusionRules) json["exclusionRules"] = exclusionRules->toJson();
    return json;
}

FolderFilterPreset FolderFilterPreset::fromJson(const Json& json) {
    using namespace JsonFields;
    const Json& fields = object(json, "filter set");
    FolderFilterPreset preset;
    // The three required fields come first, so a set lacking one of them fails before an optional
    // field is decoded.
    preset.name = string(required(fields, "name"), "name");
    preset.excludedPatterns = string(required(fields, "excludedPatterns"), "excludedPatterns");
    preset.compareContents = boolean(required(fields, "compareContents"), "compareContents");
    // The lambda runs only when there is a value to decode; a missing or null key leaves the field
    // absent, and an exception from the lambda leaves fromJson() as well.
    preset.sizeFilter = read<FolderSizeFilter>(fields, "sizeFilter", [](const Json& value, std::string_view key) {
        return rawValueOf<FolderSizeFilter>(value, key, FolderSizeFilters::fromRawValue);
    });
    preset.dateFilter = read<FolderDateFilter>(fields, "dateFilter", [](const Json& value, std::string_view key) {
        return rawValueOf<FolderDateFilter>(value, key, FolderDateFilters::fromRawValue);
    });
    // DiffOptions decodes from the plain nlohmann::json, so the ordered value is converted to that
    // type first.
    preset.textOptions = read<DiffOptions>(fields, "textOptions", [](const Json& value, std::string_view) {
        return DiffOptions::fromJson(nlohmann::json(value));
    });
    // When the key is missing the method stays absent and is not derived from compareContents
    // here; FolderSettings::method() makes that choice when the set is used.
    preset.compareMethod =
        read<FolderCompareMethod>(fields, "compareMethod", [](const Json& value, std::string_view key) {
            return rawValueOf<FolderCompareMethod>(value, key, FolderCompareMethods::fromRawValue);
        });
    preset.dateTolerance = read<double>(fields, "dateTolerance", number);
    preset.ignoreLineEndings = read<bool>(fields, "ignoreLineEndings", boolean);
    preset.followsSymbolicLinks = read<bool>(fields, "followsSymbolicLinks", boolean);
    preset.skipsPackages = read<bool>(fields, "skipsPackages", boolean);
    preset.comparesTags = read<bool>(fields, "comparesTags", boolean);
    preset.comparesResourceForks = read<bool>(fields, "comparesResourceForks", boolean);
    preset.exclusionRules = read<FolderRuleSet>(
        fields, "exclusionRules", [](const Json& value, std::string_view) { return FolderRuleSet::fromJson(value); });
    return preset;
}

}  // namespace brindleaf

std::size_t std::hash<brindleaf::FolderFilterPreset>::operator()(
    const brindleaf::FolderFilterPreset& preset) const noexcept {
    using brindleaf::hashCombine;
    // Each step mixes into the running seed, in field order. Equal sets must end with equal seeds,
    // so only values that operator== compares may go in.
    std::size_t seed = 0;
    hashCombine(seed, preset.name);
    hashCombine(seed, preset.excludedPatterns);
    hashCombine(seed, preset.compareContents);
    hashCombine(seed, preset.sizeFilter);
    hashCombine(seed, preset.dateFilter);
    hashCombine(seed, preset.textOptions);
    hashCombine(seed, preset.compareMethod);
    // Equal tolerances must hash alike, so negative zero counts as zero.
    std::optional<double> tolerance = preset.dateTolerance;
    if (tolerance && *tolerance == 0) tolerance = 0.0;
    hashCombine(seed, tolerance);
    hashCombine(seed, preset.ignoreLineEndings);
    hashCombine(seed, preset.followsSymbolicLinks);
    hashCombine(seed, preset.skipsPackages);
    hashCombine(seed, preset.comparesTags);
    hashCombine(seed, preset.comparesResourceForks);
    // The rules are hashed through their JSON text, which relies on equal rule sets producing the
    // same text. Their presence goes in first, so an absent rule set and an empty one feed
    // different values.
    hashCombine(seed, preset.exclusionRules.has_value());
    if (preset.exclusionRules) hashCombine(seed, preset.exclusionRules->toJson().dump());
    return seed;
}
