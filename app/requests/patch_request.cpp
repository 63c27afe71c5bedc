/*
 * Stores, reads back and hashes a patch request. Both paths are optional, so a request with
 * neither still makes a valid object that holds the identifier alone.
 */
#include "app/requests/patch_request.h"

#include "app/requests/request_fields.h"
#include "core/base/hash_combine.h"
#include "core/base/json_fields.h"

namespace brindleaf {

using JsonFields::Json;
using namespace RequestFields;

Json PatchRequest::toJson() const {
    Json json = withId(id);
    JsonFields::putUrl(json, "patch", patch);
    JsonFields::putUrl(json, "base", base);
    return json;
}

PatchRequest PatchRequest::fromJson(const Json& json) {
    const Json& fields = JsonFields::object(json, "patch request");
    PatchRequest request;
    request.id = readId(fields);
    request.patch = readUrl(fields, "patch");
    request.base = readUrl(fields, "base");
    return request;
}

}  // namespace brindleaf

using brindleaf::hashCombine;

// Takes in the fields the defaulted equality compares, and no others, so equal requests give equal
// hashes.
std::size_t std::hash<brindleaf::PatchRequest>::operator()(const brindleaf::PatchRequest& request) const noexcept {
    std::size_t seed = 0;
    hashCombine(seed, request.id);
    hashCombine(seed, request.patch);
    hashCombine(seed, request.base);
    return seed;
}
