#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/shell/app_scenes.h"
#include "app/shell/folder_filter_preset.h"
#include "core/base/uuid.h"

// Built, stored and compared as every request is (see comparison_request.h).
namespace brindleaf {

// The folder comparison window's request; the menu, the home window and saved sessions open it.
struct FolderRequest {
    static constexpr std::string_view kScene = Scenes::folders;

    Uuid id = Uuid::random();
    std::optional<std::filesystem::path> left{};  // folders or archives
    std::optional<std::filesystem::path> right{};
    std::optional<FolderFilterPreset> filter{};  // applied before the window compares

    nlohmann::ordered_json toJson() const;
    static FolderRequest fromJson(const nlohmann::ordered_json& json);
    bool operator==(const FolderRequest&) const = default;
};

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::FolderRequest> {
    std::size_t operator()(const brindleaf::FolderRequest& request) const noexcept;
};
