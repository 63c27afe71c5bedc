/*
 * Turns a folder request into its stored JSON object and back, and hashes it. The reader looks
 * fields up by the same key names the writer puts, so a key renamed on one side alone would be
 * lost on a round trip.
 */
#include "app/requests/folder_request.h"

#include "app/requests/request_fields.h"
#include "core/base/hash_combine.h"
#include "core/base/json_fields.h"

namespace brindleaf {

using JsonFields::Json;
using namespace RequestFields;

Json FolderRequest::toJson() const {
    Json json = withId(id);
    JsonFields::putUrl(json, "left", left);
    JsonFields::putUrl(json, "right", right);
    if (filter) json["filter"] = filter->toJson();
    return json;
}

FolderRequest FolderRequest::fromJson(const Json& json) {
    const Json& fields = JsonFields::object(json, "folder request");
    FolderRequest request;
    request.id = readId(fields);
    request.left = readUrl(fields, "left");
    request.right = readUrl(fields, "right");
    // The converter is handed the key as well, but the preset decodes from its value alone, so the
    // lambda drops it.
    request.filter = JsonFields::read<FolderFilterPreset>(
        fields, "filter", [](const Json& value, std::string_view) { return FolderFilterPreset::fromJson(value); });
    return request;
}

}  // namespace brindleaf

using brindleaf::hashCombine;

std::size_t std::hash<brindleaf::FolderRequest>::operator()(const brindleaf::FolderRequest& request) const noexcept {
    std::size_t seed = 0;
    hashCombine(seed, request.id);
    hashCombine(seed, request.left);
    hashCombine(seed, request.right);
    hashCombine(seed, request.filter);
    return seed;
}
