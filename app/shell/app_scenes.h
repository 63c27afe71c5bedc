#pragma once

#include <functional>
#include <string_view>

#include "app/shell/scene_value.h"

namespace brindleaf {

// Opens a window of a scene, by identifier and value: what every window opener is built on.
using OpenWindowAction = std::function<void(std::string_view scene, SceneValue value)>;

namespace Scenes {

// The identifiers of the scenes the application has; each kind registers its own scene with the
// window manager (`WindowManager::registerScene`).
inline constexpr std::string_view home = "home";
inline constexpr std::string_view comparison = "comparison";
inline constexpr std::string_view folders = "folders";
inline constexpr std::string_view merge = "merge";
inline constexpr std::string_view images = "images";
inline constexpr std::string_view tables = "tables";
inline constexpr std::string_view hex = "hex";
inline constexpr std::string_view folderMerge = "folderMerge";
inline constexpr std::string_view git = "git";
inline constexpr std::string_view patch = "patch";
inline constexpr std::string_view history = "history";
inline constexpr std::string_view help = "help";
inline constexpr std::string_view settings = "settings";

// How opening a scene again behaves.
enum class Kind {
    single,      // at most one window, brought to the front when opened again
    valueGroup,  // a window per request; a request equal to an open window's raises that window
    plainGroup,  // a new window every time it is opened
};

struct Scene {
    std::string_view identifier;
    Kind kind = Kind::valueGroup;
    std::string_view title{};  // empty: the content sets the title
    int defaultWidth = 0;      // 0: the content's own size
    int defaultHeight = 0;
    std::string_view kindName{};  // what the user calls such a window, in sentences
    // Reads the stored form of the scene's request (`SceneValue::decode<Request>`); none for the
    // scenes without one.
    SceneValue (*decode)(const nlohmann::ordered_json& json) = nullptr;
};

}  // namespace Scenes

}  // namespace brindleaf
