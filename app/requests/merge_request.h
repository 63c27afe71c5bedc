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

// The merge window's request; the menu, launches, the Git changes and folder merge windows open it.
struct MergeRequest {
    static constexpr std::string_view kScene = Scenes::merge;

    Uuid id = Uuid::random();
    std::optional<std::filesystem::path> base{};
    std::optional<std::filesystem::path> left{};
    std::optional<std::filesystem::path> right{};
    std::optional<std::filesystem::path> output{};
    std::optional<std::filesystem::path>
        conflictedFile{};  // a file with conflict markers; the other fields stay absent

    nlohmann::ordered_json toJson() const;
    static MergeRequest fromJson(const nlohmann::ordered_json& json);
    bool operator==(const MergeRequest&) const = default;
};

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::MergeRequest> {
    std::size_t operator()(const brindleaf::MergeRequest& request) const noexcept;
};
