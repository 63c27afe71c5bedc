#pragma once

// Reading and writing the keyed-object form of stored records (requests, recent items, saved
// sessions): a required key that is missing or null fails the whole record, an optional one that
// is missing or null is absent, a value of the wrong type always fails, unknown keys are ignored.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/base/decoding_error.h"
#include "core/base/uuid.h"

namespace brindleaf::JsonFields {

using Json = nlohmann::ordered_json;

// The object itself; throws DecodingError when `json` is not an object.
const Json& object(const Json& json, std::string_view what);

// The value under `key`, or nullptr when it is missing or null.
const Json* optional(const Json& object, std::string_view key);
// The value under `key`; throws DecodingError when it is missing or null.
const Json& required(const Json& object, std::string_view key);

bool boolean(const Json& value, std::string_view key);
std::string string(const Json& value, std::string_view key);
Uuid uuid(const Json& value, std::string_view key);
std::filesystem::path fileUrl(const Json& value, std::string_view key);
double number(const Json& value, std::string_view key);

// Absent optionals leave their key out.
void putUrl(Json& object, std::string_view key, const std::optional<std::filesystem::path>& path);
void putString(Json& object, std::string_view key, const std::optional<std::string>& text);

template <typename T, typename Read>
std::optional<T> read(const Json& object, std::string_view key, Read readValue) {
    const Json* value = optional(object, key);
    if (!value) return std::nullopt;
    return readValue(*value, key);
}

}  // namespace brindleaf::JsonFields
