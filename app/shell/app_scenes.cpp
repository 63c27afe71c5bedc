/*
 * Keeps one constant table of scenes and gives read access to it. The span from all() and the
 * pointers from find() refer to the table itself, so they stay valid for the whole run.
 */
#include "app/shell/app_scenes.h"

#include <array>

namespace brindleaf::Scenes {

namespace {

// The size must match the rows: a fourteenth row would not compile, while a dropped one would
// leave a default scene with an empty identifier at the end.
constexpr std::array<Scene, 13> kScenes = {{
    {home, Kind::single, "Brindleaf", 940, 780, "home"},
    {comparison, Kind::valueGroup, "", 1280, 820, "comparison"},
    {folders, Kind::valueGroup, "Folder Comparison", 1100, 760, "folder comparison"},
    {merge, Kind::valueGroup, "Merge", 1200, 800, "merge"},
    {images, Kind::valueGroup, "Image Comparison", 1100, 720, "image comparison"},
    {tables, Kind::valueGroup, "Table Comparison", 1100, 720, "table comparison"},
    {hex, Kind::valueGroup, "Byte Comparison", 1120, 700, "byte comparison"},
    {folderMerge, Kind::plainGroup, "Folder Merge", 980, 700, "folder merge"},
    {git, Kind::valueGroup, "Git Changes", 760, 560, "Git changes"},
    {patch, Kind::valueGroup, "Patch", 820, 560, "patch"},
    {history, Kind::valueGroup, "File History", 760, 520, "file history"},
    {help, Kind::single, "Brindleaf Help", 820, 600, "help"},
    {settings, Kind::single, "Settings", 0, 0, "settings"},
}};

}  // namespace

std::span<const Scene> all() {
    return kScenes;
}

// Compares identifiers exactly, case included; an unknown one gives null.
const Scene* find(std::string_view identifier) {
    for (const Scene& scene : kScenes) {
        if (scene.identifier == identifier) return &scene;
    }
    return nullptr;
}

}  // namespace brindleaf::Scenes
