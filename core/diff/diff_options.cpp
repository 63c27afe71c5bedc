/*
 * Gives the comparison options their stored names, menu titles, predicates, JSON form and hash.
 * One table ties each whitespace mode to its raw name and title, and encoding, decoding and
 * hashing all go through it. Decoding fills a fresh value and throws at the first bad entry, so a
 * half-read set of options does not reach the caller. The free conversion functions delegate to
 * the members, which keeps a single set of rules for options embedded in other JSON.
 */
#include "core/diff/diff_options.h"

#include <nlohmann/json.hpp>

#include "core/base/decoding_error.h"
#include "core/base/enum_table.h"
#include "core/base/hash_combine.h"
#include "core/diff/index_range.h"

namespace brindleaf {

namespace WhitespaceComparisons {

namespace {

// The second column is what toJson writes and fromJson looks up. Renaming an entry there makes
// JSON written under the old name fail with DecodingError, whereas the titles play no part in the
// stored form.
constexpr auto kModes = makeEnumTable<WhitespaceComparison>({
    {WhitespaceComparison::exact, "exact", "Compare Whitespace"},
    {WhitespaceComparison::ignoreChanges, "ignoreChanges", "Ignore Whitespace Changes"},
    {WhitespaceComparison::ignoreAll, "ignoreAll", "Ignore All Whitespace"},
    {WhitespaceComparison::ignoreLeading, "ignoreLeading", "Ignore Indentation"},
    {WhitespaceComparison::ignoreTrailing, "ignoreTrailing", "Ignore Trailing Whitespace"},
});

}  // namespace

std::string_view rawValue(WhitespaceComparison mode) noexcept {
    return kModes.raw(mode);
}

std::optional<WhitespaceComparison> fromRawValue(std::string_view raw) noexcept {
    return kModes.fromRaw(raw);
}

std::string_view title(WhitespaceComparison mode) noexcept {
    return kModes.title(mode);
}

}  // namespace WhitespaceComparisons

// An option added to the struct must be tested here too, or options that ignore something would be
// reported as comparing everything.
bool DiffOptions::comparesEverything() const noexcept {
    return whitespace == WhitespaceComparison::exact && !ignoreCase && !ignoreBlankLines && !ignoreComments &&
           ignoredPatterns.empty();
}

// ignoreBlankLines is left out deliberately: with only that flag set this returns true while
// comparesEverything returns false.
bool DiffOptions::isExact() const noexcept {
    return whitespace == WhitespaceComparison::exact && !ignoreCase && !ignoreComments && ignoredPatterns.empty();
}

nlohmann::json DiffOptions::toJson() const {
    nlohmann::json json = nlohmann::json::object();
    json["whitespace"] = std::string(WhitespaceComparisons::rawValue(whitespace));
    json["ignoreCase"] = ignoreCase;
    json["ignoreBlankLines"] = ignoreBlankLines;
    json["ignoredPatterns"] = ignoredPatterns;
    json["ignoreComments"] = ignoreComments;
    return json;
}

namespace {

// Folds a missing key and an explicit null into nullptr, so callers treat both as "keep the plain
// value". The pointer refers into `object` and must not outlive it.
const nlohmann::json* present(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

bool readBool(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = present(object, key);
    // False is the struct's initial value for all three flags, so an absent key yields the same as
    // a default-constructed value.
    if (!value) return false;
    if (!value->is_boolean()) throw DecodingError(std::string("\"") + key + "\" is not a boolean");
    return value->get<bool>();
}

}  // namespace

DiffOptions DiffOptions::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) throw DecodingError("options are not a JSON object");
    DiffOptions options;
    if (const nlohmann::json* value = present(json, "whitespace")) {
        if (!value->is_string()) throw DecodingError("\"whitespace\" is not a string");
        // get_ref throws the JSON library's own type error on a mismatch, so the string check has
        // to come first for callers to see a DecodingError.
        auto mode = WhitespaceComparisons::fromRawValue(value->get_ref<const std::string&>());
        if (!mode) throw DecodingError("\"whitespace\" is not a known mode");
        options.whitespace = *mode;
    }
    options.ignoreCase = readBool(json, "ignoreCase");
    options.ignoreBlankLines = readBool(json, "ignoreBlankLines");
    if (const nlohmann::json* value = present(json, "ignoredPatterns")) {
        if (!value->is_array()) throw DecodingError("\"ignoredPatterns\" is not an array");
        for (const nlohmann::json& pattern : *value) {
            if (!pattern.is_string()) throw DecodingError("\"ignoredPatterns\" holds a non-string");
            // Appending in array order keeps order and duplicates, both of which count in
            // equality.
            options.ignoredPatterns.push_back(pattern.get<std::string>());
        }
    }
    options.ignoreComments = readBool(json, "ignoreComments");
    return options;
}

void to_json(nlohmann::json& json, const DiffOptions& options) {
    json = options.toJson();
}
// The JSON library calls this for get<DiffOptions>(). The assignment happens only after decoding
// succeeds, so on an exception `options` keeps its previous value.
void from_json(const nlohmann::json& json, DiffOptions& options) {
    options = DiffOptions::fromJson(json);
}

}  // namespace brindleaf

// All five fields that equality compares go into the hash. Mixing in anything that equality does
// not compare would break the rule that equal options hash equally.
std::size_t std::hash<brindleaf::DiffOptions>::operator()(const brindleaf::DiffOptions& options) const noexcept {
    using brindleaf::hashCombine;
    std::size_t seed = std::hash<std::string_view>{}(brindleaf::WhitespaceComparisons::rawValue(options.whitespace));
    hashCombine(seed, std::hash<bool>{}(options.ignoreCase));
    hashCombine(seed, std::hash<bool>{}(options.ignoreBlankLines));
    for (const std::string& pattern : options.ignoredPatterns) hashCombine(seed, std::hash<std::string>{}(pattern));
    // Adds the length of the list to its contents; an empty list contributes only this 0.
    hashCombine(seed, options.ignoredPatterns.size());
    hashCombine(seed, std::hash<bool>{}(options.ignoreComments));
    return seed;
}
