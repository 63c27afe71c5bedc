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

// The Git changes window's request; the menu, the home and comparison windows open it.
struct GitRequest {
    static constexpr std::string_view kScene = Scenes::git;

    Uuid id = Uuid::random();
    std::optional<std::filesystem::path> folder{};  // inside a Git working copy

    nlohmann::ordered_json toJson() const;
    static GitRequest fromJson(const nlohmann::ordered_json& json);
    bool operator==(const GitRequest&) const = default;
};

// The file history window's request; the home, comparison and Git windows open it.
struct FileHistoryRequest {
    static constexpr std::string_view kScene = Scenes::history;

    Uuid id = Uuid::random();
    std::optional<std::filesystem::path> file{};

    nlohmann::ordered_json toJson() const;
    static FileHistoryRequest fromJson(const nlohmann::ordered_json& json);
    bool operator==(const FileHistoryRequest&) const = default;
};

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::GitRequest> {
    std::size_t operator()(const brindleaf::GitRequest& request) const noexcept;
};
template <>
struct std::hash<brindleaf::FileHistoryRequest> {
    std::size_t operator()(const brindleaf::FileHistoryRequest& request) const noexcept;
};
