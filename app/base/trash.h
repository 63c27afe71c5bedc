#pragma once

#include <filesystem>
#include <functional>

// Putting items in the desktop's trash, where the user can restore them from. Sessions call
// `moveToTrash`, so a test can see what would go there (`setFunction`) without touching its files;
// core operations that trash take it as their trash function.
namespace brindleaf::Trash {

using Function = std::function<void(const std::filesystem::path& item)>;

// Moves the item, a file or a whole folder, to the trash; throws `Error` when it stays where it is.
// Callable from any thread.
void moveToTrash(const std::filesystem::path& item);

// The freedesktop.org trash, through `QFile::moveToTrash`.
void moveToDesktopTrash(const std::filesystem::path& item);

// Replaces what `moveToTrash` does; an empty function restores the desktop's trash. Set before the
// work that trashes starts, not during it.
void setFunction(Function function);

}  // namespace brindleaf::Trash
