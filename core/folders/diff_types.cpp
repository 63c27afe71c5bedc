/*
 * Writes the text comparison options as a JSON object and reads them back by the same five keys.
 * Reading is lenient about absence, a missing or null key leaving the default, but strict about
 * kind: a value of the wrong type throws FolderDecodingError, so half-read options are never
 * returned. Unknown keys are ignored.
 */
#include "core/folders/diff_types.h"

#include "core/folders/folder_comparison_error.h"

namespace brindleaf {

namespace {

// Indexed by the numeric value of WhitespaceComparison when writing and searched when reading, so
// the order must match the enum. A new value needs its name here and a higher bound in the reading
// loop; a renamed string makes JSON written with the old one unreadable.
const char* const kWhitespaceNames[] = {"exact", "ignoreChanges", "ignoreAll", "ignoreLeading", "ignoreTrailing"};

}  // namespace

nlohmann::ordered_json diffOptionsToJson(const DiffOptions& options) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["whitespace"] = kWhitespaceNames[static_cast<int>(options.whitespace)];
    json["ignoreCase"] = options.ignoreCase;
    json["ignoreBlankLines"] = options.ignoreBlankLines;
    json["ignoredPatterns"] = options.ignoredPatterns;
    json["ignoreComments"] = options.ignoreComments;
    return json;
}

DiffOptions diffOptionsFromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) throw FolderDecodingError("Expected an object for the text options.");
    DiffOptions options;
    // The key is looked for first because at() on a const object throws the library's own
    // exception when it is missing.
    auto present = [&](const char* key) { return json.contains(key) && !json.at(key).is_null(); };
    auto flag = [&](const char* key) {
        if (!present(key)) return false;
        if (!json.at(key).is_boolean()) throw FolderDecodingError(std::string("Expected a Boolean for ") + key + ".");
        return json.at(key).get<bool>();
    };
    if (present("whitespace")) {
        const auto& value = json.at("whitespace");
        if (!value.is_string()) throw FolderDecodingError("Expected text for whitespace.");
        bool known = false;
        // The position of the matching name is the enum value: "ignoreAll" is found at 2, which
        // casts to ignoreAll. The names differ, so at most one matches.
        for (int i = 0; i < 5; ++i) {
            if (value.get<std::string>() == kWhitespaceNames[i]) {
                options.whitespace = static_cast<WhitespaceComparison>(i);
                known = true;
            }
        }
        // An unknown name is refused, since falling back to exact would silently change how texts
        // compare.
        if (!known) throw FolderDecodingError("Cannot initialize WhitespaceComparison from invalid value.");
    }
    options.ignoreCase = flag("ignoreCase");
    options.ignoreBlankLines = flag("ignoreBlankLines");
    if (present("ignoredPatterns")) {
        const auto& list = json.at("ignoredPatterns");
        if (!list.is_array()) throw FolderDecodingError("Expected a list for ignoredPatterns.");
        for (const auto& item : list) {
            if (!item.is_string()) throw FolderDecodingError("Expected text in ignoredPatterns.");
            options.ignoredPatterns.push_back(item.get<std::string>());
        }
    }
    options.ignoreComments = flag("ignoreComments");
    return options;
}

}  // namespace brindleaf
