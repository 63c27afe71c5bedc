/*
 * Holds the rules for a folder comparison: which names to skip, when two dates count as equal and
 * whether file text is compared under diff options. The same options are written to JSON and read
 * back, where absent or null keys take defaults and values of the wrong type raise a
 * DecodingError. Exclusion patterns are tested here by name alone; the separate rule set is just
 * carried through the JSON.
 */
#include "core/folders/folder_comparison_options.h"

#include <fnmatch.h>

#include <chrono>
#include <cmath>

#include "core/base/decoding_error.h"
#include "core/folders/folder_comparison_error.h"

namespace brindleaf {

namespace {

using Json = nlohmann::ordered_json;

// Treats an explicit null like a missing key, so both lead to the default.
bool isAbsent(const Json& json, const char* key) {
    auto found = json.find(key);
    return found == json.end() || found->is_null();
}

// The fallback covers absence, not bad data: a 1 or "true" throws instead of being converted.
bool readBool(const Json& json, const char* key, bool fallback) {
    if (isAbsent(json, key)) return fallback;
    const Json& value = json.at(key);
    if (!value.is_boolean())
        throw DecodingError(std::string("Expected a Boolean for the key \u201C") + key + "\u201D.");
    return value.get<bool>();
}

// The text options' keys in their field order, like every other object written here.
Json textOptionsJson(const DiffOptions& options) {
    // The plain JSON type sorts its keys, so the wanted order has to be rebuilt in an ordered
    // object. Going through text converts between the two types.
    nlohmann::json plain = options.toJson();
    Json ordered = Json::object();
    for (const char* key : {"whitespace", "ignoreCase", "ignoreBlankLines", "ignoredPatterns", "ignoreComments"}) {
        auto found = plain.find(key);
        if (found == plain.end()) continue;
        ordered[key] = Json::parse(found->dump());
        // Erasing each placed key leaves just the unlisted ones for the loop below, so a key
        // missing from the list is still written, at the end.
        plain.erase(found);
    }
    for (auto it = plain.begin(); it != plain.end(); ++it) ordered[it.key()] = Json::parse(it->dump());
    return ordered;
}

}  // namespace

const std::vector<std::string>& FolderComparisonOptions::defaultExcludedPatterns() {
    // The carriage return is part of the last name, so a plain "Icon" is not excluded.
    static const std::vector<std::string> patterns = {".DS_Store", ".git", ".svn", ".hg", ".Trash", "Icon\r"};
    return patterns;
}

FolderComparisonOptions FolderComparisonOptions::make(bool compareContents, std::vector<std::string> excludedPatterns,
                                                      std::optional<DiffOptions> textOptions) {
    // Fields not named here keep their declared defaults.
    return {.method = compareContents ? FolderCompareMethod::contents : FolderCompareMethod::sizeAndDate,
            .excludedPatterns = std::move(excludedPatterns),
            .textOptions = std::move(textOptions)};
}

// Expects a single name rather than a path. The first matching pattern decides, so the order of
// patterns does not affect the result.
bool FolderComparisonOptions::isExcluded(const std::string& name) const {
    for (const std::string& pattern : excludedPatterns) {
        if (pattern == name) return true;
        // A pattern without wildcards or escapes matches its own text only: the default patterns
        // cost no call for each listed name.
        if (pattern.find_first_of("*?[\\") == std::string::npos) continue;
        // FNM_PERIOD demands a literal dot for a leading dot: "*.txt" matches "a.txt" but not
        // ".txt", and "*" leaves hidden names in.
        if (fnmatchInCLocale(pattern, name, FNM_PERIOD)) return true;
    }
    return false;
}

// Two missing dates match, while one missing date matches nothing. With a tolerance of 2, dates 2
// seconds apart still match and dates 2.5 seconds apart do not, whichever is later.
bool FolderComparisonOptions::datesMatch(const std::optional<FolderDate>& first,
                                         const std::optional<FolderDate>& second) const noexcept {
    if (!first || !second) return !first && !second;
    if (*first == *second) return true;
    // A comparison with not-a-number is false, so such a tolerance becomes 0, as a negative one
    // does.
    double tolerance = dateTolerance > 0 ? dateTolerance : 0;  // also for not-a-number
    double seconds = std::chrono::duration<double>(*second - *first).count();
    return std::fabs(seconds) <= tolerance;
}

// Text options equal to the defaults count as not set. Other options win outright; failing those,
// ignoreLineEndings asks for a text comparison with default options. An empty result means that
// neither setting calls for one.
std::optional<DiffOptions> FolderComparisonOptions::textComparison() const {
    if (textOptions && !(*textOptions == DiffOptions())) return textOptions;
    if (ignoreLineEndings) return DiffOptions();
    return std::nullopt;
}

Json FolderComparisonOptions::toJson() const {
    Json json = Json::object();
    json["method"] = std::string(FolderCompareMethods::rawValue(method));
    // Written beside "method", though fromJson reads it just when "method" is absent or null.
    json["compareContents"] = compareContents();
    json["dateTolerance"] = dateTolerance;
    json["ignoreLineEndings"] = ignoreLineEndings;
    json["excludedPatterns"] = excludedPatterns;
    // Left out when unset, so that reading back gives unset options again rather than default
    // ones.
    if (textOptions) json["textOptions"] = textOptionsJson(*textOptions);
    json["followsSymbolicLinks"] = followsSymbolicLinks;
    json["skipsPackages"] = skipsPackages;
    json["comparesTags"] = comparesTags;
    json["comparesResourceForks"] = comparesResourceForks;
    json["exclusionRules"] = exclusionRules.toJson();
    return json;
}

// Unknown keys are ignored. A bad value throws before anything is returned, so callers get no
// half-read options.
FolderComparisonOptions FolderComparisonOptions::fromJson(const Json& json) {
    if (!json.is_object()) throw DecodingError("Expected an object for the folder comparison options.");
    FolderComparisonOptions options;
    if (!isAbsent(json, "method")) {
        const Json& method = json.at("method");
        if (!method.is_string()) throw DecodingError("Expected text for the key \u201Cmethod\u201D.");
        std::optional<FolderCompareMethod> parsed = FolderCompareMethods::fromRawValue(method.get<std::string>());
        if (!parsed) {
            throw DecodingError("Cannot initialize FolderCompareMethod from invalid value \u201C" +
                                method.get<std::string>() + "\u201D.");
        }
        options.method = *parsed;
    } else {
        // A Boolean can choose between just two methods; with both keys absent, contents are
        // compared.
        options.method =
            readBool(json, "compareContents", true) ? FolderCompareMethod::contents : FolderCompareMethod::sizeAndDate;
    }
    if (!isAbsent(json, "dateTolerance")) {
        const Json& tolerance = json.at("dateTolerance");
        if (!tolerance.is_number()) throw DecodingError("Expected a number for the key \u201CdateTolerance\u201D.");
        // A stored negative tolerance would make every date comparison fail.
        options.dateTolerance = std::max(0.0, tolerance.get<double>());
    }
    options.ignoreLineEndings = readBool(json, "ignoreLineEndings", false);
    // Absence brings in the default patterns, whereas an empty list is taken as given and does
    // not.
    if (isAbsent(json, "excludedPatterns")) {
        options.excludedPatterns = defaultExcludedPatterns();
    } else {
        const Json& patterns = json.at("excludedPatterns");
        if (!patterns.is_array()) throw DecodingError("Expected a list for the key \u201CexcludedPatterns\u201D.");
        for (const Json& pattern : patterns) {
            if (!pattern.is_string()) throw DecodingError("Expected text in \u201CexcludedPatterns\u201D.");
            options.excludedPatterns.push_back(pattern.get<std::string>());
        }
    }
    // DiffOptions reads the plain JSON type, so the ordered value is converted through its text.
    if (!isAbsent(json, "textOptions"))
        options.textOptions = DiffOptions::fromJson(nlohmann::json::parse(json.at("textOptions").dump()));
    options.followsSymbolicLinks = readBool(json, "followsSymbolicLinks", false);
    options.skipsPackages = readBool(json, "skipsPackages", false);
    options.comparesTags = readBool(json, "comparesTags", false);
    options.comparesResourceForks = readBool(json, "comparesResourceForks", false);
    if (!isAbsent(json, "exclusionRules")) options.exclusionRules = FolderRuleSet::fromJson(json.at("exclusionRules"));
    return options;
}

}  // namespace brindleaf
