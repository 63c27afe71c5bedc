/*
 * Stores, reads back and hashes the requests of the Git changes and file history windows. Each
 * holds an identifier and one optional path, so both take the same steps: withId starts the
 * object, putUrl adds the path, and fromJson reads the two by the same keys.
 */
#include "app/requests/git_requests.h"

#include "app/requests/request_fields.h"
#include "core/base/hash_combine.h"
#include "core/base/json_fields.h"

namespace brindleaf {

using JsonFields::Json;
using namespace RequestFields;

Json GitRequest::toJson() const {
    Json json = withId(id);
    JsonFields::putUrl(json, "folder", folder);
    return json;
}

GitRequest GitRequest::fromJson(const Json& json) {
    const Json& fields = JsonFields::object(json, "Git request");
    GitRequest request;
    // Replaces the random identifier drawn by default, so a request read back equals the one
    // stored.
    request.id = readId(fields);
    request.folder = readUrl(fields, "folder");
    return request;
}

Json FileHistoryRequest::toJson() const {
    Json json = withId(id);
    JsonFields::putUrl(json, "file", file);
    return json;
}

FileHistoryRequest FileHistoryRequest::fromJson(const Json& json) {
    const Json& fields = JsonFields::object(json, "file history request");
    FileHistoryRequest request;
    request.id = readId(fields);
    request.file = readUrl(fields, "file");
    return request;
}

}  // namespace brindleaf

using brindleaf::hashCombine;

std::size_t std::hash<brindleaf::GitRequest>::operator()(const brindleaf::GitRequest& request) const noexcept {
    std::size_t seed = 0;
    hashCombine(seed, request.id);
    hashCombine(seed, request.folder);
    return seed;
}

// A field added to the struct joins the defaulted equality by itself but has to be added here by
// hand.
std::size_t std::hash<brindleaf::FileHistoryRequest>::operator()(
    const brindleaf::FileHistoryRequest& request) const noexcept {
    std::size_t seed = 0;
    hashCombine(seed, request.id);
    hashCombine(seed, request.file);
    return seed;
}
