/*
 * Converts a merge request to its stored JSON object and back, and hashes it. The four paths of a
 * merge and the single conflicted file are handled alike as optional fields, so neither form needs
 * a branch of its own.
 */
#include "app/requests/merge_request.h"

#include "app/requests/request_fields.h"
#include "core/base/hash_combine.h"
#include "core/base/json_fields.h"

namespace brindleaf {

using JsonFields::Json;
using namespace RequestFields;

Json MergeRequest::toJson() const {
    // The JSON type keeps insertion order, so the stored keys follow the order of these calls;
    // reading goes by name and does not depend on it.
    Json json = withId(id);
    JsonFields::putUrl(json, "base", base);
    JsonFields::putUrl(json, "left", left);
    JsonFields::putUrl(json, "right", right);
    JsonFields::putUrl(json, "output", output);
    JsonFields::putUrl(json, "conflictedFile", conflictedFile);
    return json;
}

MergeRequest MergeRequest::fromJson(const Json& json) {
    const Json& fields = JsonFields::object(json, "merge request");
    MergeRequest request;
    request.id = readId(fields);
    request.base = readUrl(fields, "base");
    request.left = readUrl(fields, "left");
    request.right = readUrl(fields, "right");
    request.output = readUrl(fields, "output");
    request.conflictedFile = readUrl(fields, "conflictedFile");
    return request;
}

}  // namespace brindleaf

using brindleaf::hashCombine;

std::size_t std::hash<brindleaf::MergeRequest>::operator()(const brindleaf::MergeRequest& request) const noexcept {
    std::size_t seed = 0;
    hashCombine(seed, request.id);
    hashCombine(seed, request.base);
    hashCombine(seed, request.left);
    hashCombine(seed, request.right);
    hashCombine(seed, request.output);
    hashCombine(seed, request.conflictedFile);
    return seed;
}
