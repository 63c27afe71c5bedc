/*
 * Turns the values of a JSON object into typed ones and throws DecodingError at the first that
 * does not fit. A value is looked up first, as optional or required, and then passed to a reader,
 * which uses the key only to word its error. The put functions go the other way and write paths as
 * file URLs.
 */
#include "core/base/json_fields.h"

#include "core/base/file_url.h"

namespace brindleaf::JsonFields {

namespace {

[[noreturn]] void typeMismatch(std::string_view key, std::string_view expected) {
    throw DecodingError("\"" + std::string(key) + "\" is not " + std::string(expected));
}

}  // namespace

const Json& object(const Json& json, std::string_view what) {
    if (!json.is_object()) throw DecodingError(std::string(what) + " is not a JSON object");
    return json;
}

// The pointer leads into `object`, so it must not be used after the object is changed or
// destroyed.
const Json* optional(const Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

const Json& required(const Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end()) throw DecodingError("the key \"" + std::string(key) + "\" is missing");
    if (it->is_null()) throw DecodingError("the value of \"" + std::string(key) + "\" is null");
    return *it;
}

bool boolean(const Json& value, std::string_view key) {
    if (!value.is_boolean()) typeMismatch(key, "a Boolean");
    return value.get<bool>();
}

std::string string(const Json& value, std::string_view key) {
    if (!value.is_string()) typeMismatch(key, "a string");
    return value.get<std::string>();
}

// The type is checked first, by `string`: the number 5 is reported as not a string, the text "5"
// as not a UUID.
Uuid uuid(const Json& value, std::string_view key) {
    std::optional<Uuid> parsed = Uuid::fromText(string(value, key));
    if (!parsed) throw DecodingError("\"" + std::string(key) + "\" is not a UUID");
    return *parsed;
}

std::filesystem::path fileUrl(const Json& value, std::string_view key) {
    std::optional<std::filesystem::path> path = FileUrl::toPath(string(value, key));
    if (!path) throw DecodingError("\"" + std::string(key) + "\" is not a file URL");
    return *path;
}

// Integers pass too, so 3 is read as 3.0; beyond 2^53 they may be rounded.
double number(const Json& value, std::string_view key) {
    if (!value.is_number()) typeMismatch(key, "a number");
    return value.get<double>();
}

// Without a path the object is not touched, so a value already under the key stays.
void putUrl(Json& object, std::string_view key, const std::optional<std::filesystem::path>& path) {
    if (path) object[std::string(key)] = FileUrl::fromPath(*path);
}

void putString(Json& object, std::string_view key, const std::optional<std::string>& text) {
    if (text) object[std::string(key)] = *text;
}

}  // namespace brindleaf::JsonFields
