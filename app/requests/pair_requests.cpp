/*
 * Defines the members that pair_requests.h only declares and instantiates them for the image,
 * table and byte windows.
 */
#include "app/requests/pair_requests.h"

#include "app/requests/request_fields.h"
#include "core/base/json_fields.h"

namespace brindleaf {

using JsonFields::Json;
using namespace RequestFields;

template <const char* Scene>
Json PairRequest<Scene>::toJson() const {
    Json json = withId(id);
    JsonFields::putUrl(json, "left", left);
    JsonFields::putUrl(json, "right", right);
    return json;
}

template <const char* Scene>
PairRequest<Scene> PairRequest<Scene>::fromJson(const Json& json) {
    const Json& fields = JsonFields::object(json, "request");
    PairRequest request;
    request.id = readId(fields);
    request.left = readUrl(fields, "left");
    request.right = readUrl(fields, "right");
    return request;
}

// The definitions above are visible here alone, so each pair type needs a line here as well as the
// extern one in the header; otherwise its toJson and fromJson fail to link.
template struct PairRequest<kImagesScene>;
template struct PairRequest<kTablesScene>;
template struct PairRequest<kHexScene>;

}  // namespace brindleaf
