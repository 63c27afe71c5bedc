#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/base/uuid.h"

// The fields every request's stored form shares: file URLs, texts and the identifier.
namespace brindleaf::RequestFields {

using Json = nlohmann::ordered_json;

std::optional<std::filesystem::path> readUrl(const Json& object, std::string_view key);
std::optional<std::string> readString(const Json& object, std::string_view key);
Uuid readId(const Json& object);
// An object holding only the identifier, the first key of every stored request.
Json withId(const Uuid& id);

}  // namespace brindleaf::RequestFields
