#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "app/shell/window_requests.h"

namespace brindleaf {

// The value a window of a scene is opened with; monostate for the scenes without one (and for a
// window of a group opened without a request).
using SceneValue = std::variant<std::monostate, ComparisonRequest, FolderRequest, MergeRequest, ImageRequest,
                                TableRequest, HexRequest, GitRequest, FileHistoryRequest, PatchRequest>;

// Opens a window of a scene, by identifier and value: what every window opener is built on.
using OpenWindowAction = std::function<void(std::string_view scene, SceneValue value)>;

namespace Scenes {

inline constexpr std::string_view home = "home";
inline constexpr std::string_view comparison = ComparisonRequest::kScene;
inline constexpr std::string_view folders = FolderRequest::kScene;
inline constexpr std::string_view merge = MergeRequest::kScene;
inline constexpr std::string_view images = ImageRequest::kScene;
inline constexpr std::string_view tables = TableRequest::kScene;
inline constexpr std::string_view hex = HexRequest::kScene;
inline constexpr std::string_view folderMerge = "folderMerge";
inline constexpr std::string_view git = GitRequest::kScene;
inline constexpr std::string_view patch = PatchRequest::kScene;
inline constexpr std::string_view history = FileHistoryRequest::kScene;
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
    Kind kind;
    std::string_view title;  // empty: the content sets the title
    int defaultWidth;        // 0: the content's own size
    int defaultHeight;
    std::string_view kindName;  // what the user calls such a window, in sentences
};

// In declaration order; the first is the window shown at launch.
std::span<const Scene> all();
const Scene* find(std::string_view identifier);

}  // namespace Scenes

}  // namespace brindleaf
