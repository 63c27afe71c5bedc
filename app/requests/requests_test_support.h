/*
 * Lets a test reach the request inside a scene value without knowing its type, by trying each
 * request type in turn until one matches.
 */
#pragma once

#include "app/requests/comparison_request.h"
#include "app/requests/folder_request.h"
#include "app/requests/git_requests.h"
#include "app/requests/merge_request.h"
#include "app/requests/pair_requests.h"
#include "app/requests/patch_request.h"
#include "app/shell/scene_value.h"

namespace brindleaf::testing {

// Calls `visit` with the request a value holds, whichever of the shared requests it is; nothing
// for an empty value.
template <typename Visit>
void visitRequest(const SceneValue& value, Visit&& visit) {
    // The null pointer carries only the type to try and is not dereferenced. A true result ends
    // the || chain below, so visit runs at most once; it must accept all nine types, as the call
    // is compiled for each.
    auto tryOne = [&]<typename Request>(const Request*) {
        const Request* request = value.get<Request>();
        if (request) visit(*request);
        return request != nullptr;
    };
    (void)(tryOne(static_cast<const ComparisonRequest*>(nullptr)) ||
           tryOne(static_cast<const FolderRequest*>(nullptr)) || tryOne(static_cast<const MergeRequest*>(nullptr)) ||
           tryOne(static_cast<const ImageRequest*>(nullptr)) || tryOne(static_cast<const TableRequest*>(nullptr)) ||
           tryOne(static_cast<const HexRequest*>(nullptr)) || tryOne(static_cast<const GitRequest*>(nullptr)) ||
           tryOne(static_cast<const FileHistoryRequest*>(nullptr)) ||
           tryOne(static_cast<const PatchRequest*>(nullptr)));
}

}  // namespace brindleaf::testing
