#pragma once

#include <string_view>
#include <vector>

#include "app/shell/folder_filter_preset.h"

namespace brindleaf {

class AppDefaults;

// The saved filter sets under "FolderFilterPresets", one JSON array shared by every window and
// process. Changes are read-modify-writes of the stored array, so a set another window saved
// meanwhile stays, and an element that does not decode (a hand edit, a newer version) is written
// back unchanged.
namespace FolderFilterPresets {
// The sets that decode, in stored order; the others are skipped.
std::vector<FolderFilterPreset> load(const AppDefaults& defaults);
// Replaces the sets of the same name (exactly, case and all) with `preset`, then orders the list
// by name as the file manager does, stably.
void saveNamed(const FolderFilterPreset& preset, AppDefaults& defaults);
// Removes the sets of exactly that name; stores the list also when none was removed.
void deleteNamed(std::string_view name, AppDefaults& defaults);
}  // namespace FolderFilterPresets

}  // namespace brindleaf
