/*
 * Gives the three two-file windows distinct request types from one template, told apart by the
 * scene name in the type itself. An image request and a hex request for the same files therefore
 * cannot be mixed up or compared.
 */
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/shell/app_scenes.h"
#include "core/base/hash_combine.h"
#include "core/base/uuid.h"

// Built, stored and compared as every request is (see comparison_request.h).
namespace brindleaf {

// The two-file requests of the image, table and byte windows share one form.
template <const char* Scene>
struct PairRequest {
    static constexpr std::string_view kScene = Scene;

    Uuid id = Uuid::random();
    std::optional<std::filesystem::path> left{};
    std::optional<std::filesystem::path> right{};

    nlohmann::ordered_json toJson() const;
    static PairRequest fromJson(const nlohmann::ordered_json& json);
    bool operator==(const PairRequest&) const = default;
};

// Named arrays, because a string literal cannot be a template argument; inline gives each one
// address in the whole program, so an alias names the same type in every source file.
inline constexpr char kImagesScene[] = "images";
inline constexpr char kTablesScene[] = "tables";
inline constexpr char kHexScene[] = "hex";
using ImageRequest = PairRequest<kImagesScene>;
using TableRequest = PairRequest<kTablesScene>;
using HexRequest = PairRequest<kHexScene>;

extern template struct PairRequest<kImagesScene>;
extern template struct PairRequest<kTablesScene>;
extern template struct PairRequest<kHexScene>;

}  // namespace brindleaf

// Defined in the header, since the extern declarations cover the struct's members but not this
// separate template.
template <const char* Scene>
struct std::hash<brindleaf::PairRequest<Scene>> {
    std::size_t operator()(const brindleaf::PairRequest<Scene>& request) const noexcept {
        std::size_t seed = 0;
        brindleaf::hashCombine(seed, request.id);
        brindleaf::hashCombine(seed, request.left);
        brindleaf::hashCombine(seed, request.right);
        return seed;
    }
};
