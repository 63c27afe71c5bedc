/*
 * Wraps the JSON field readers for the value types that requests share.
 */
#include "app/requests/request_fields.h"

#include "core/base/json_fields.h"

namespace brindleaf::RequestFields {

std::optional<std::filesystem::path> readUrl(const Json& object, std::string_view key) {
    return JsonFields::read<std::filesystem::path>(object, key, JsonFields::fileUrl);
}

std::optional<std::string> readString(const Json& object, std::string_view key) {
    return JsonFields::read<std::string>(object, key, JsonFields::string);
}

// Has no absent case: a stored request without an identifier fails to decode instead of quietly
// getting a random one.
Uuid readId(const Json& object) {
    return JsonFields::uuid(JsonFields::required(object, "id"), "id");
}

Json withId(const Uuid& id) {
    Json json = Json::object();
    json["id"] = id.text();
    return json;
}

}  // namespace brindleaf::RequestFields
