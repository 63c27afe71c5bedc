#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/shell/app_scenes.h"
#include "core/base/uuid.h"

// Built, stored and compared as every request is (see comparison_request.h).
namespace brindleaf {

// The patch window's request; the menu, launches and the home window open it.
struct PatchRequest {
    static constexpr std::string_view kScene = Scenes::patch;

    Uuid id = Uuid::random();
    std::optional<std::filesystem::path> patch{};
    std::optional<std::filesystem::path> base{};  // the folder the patch's paths start from

    nlohmann::ordered_json toJson() const;
    static PatchRequest fromJson(const nlohmann::ordered_json& json);
    bool operator==(const PatchRequest&) const = default;
};

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::PatchRequest> {
    std::size_t operator()(const brindleaf::PatchRequest& request) const noexcept;
};
