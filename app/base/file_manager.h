#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Showing items in the desktop's file manager ("Show in File Manager"). Sessions call `reveal`, so
// a test can see what would be shown (`setRevealFunction`) without starting a file manager.
namespace brindleaf::FileManager {

using RevealFunction = std::function<void(const std::vector<std::filesystem::path>& items)>;

// Shows the items selected in their folder: `org.freedesktop.FileManager1.ShowItems` over the
// session bus, else, when no file manager answers, opens the folder of the first item. Returns at
// once. Main thread.
void reveal(const std::vector<std::filesystem::path>& items);

// What `reveal` asks of the desktop: the file manager's call and the folder opened without one.
void revealOnDesktop(const std::vector<std::filesystem::path>& items);

// The URIs that `ShowItems` takes: each byte of a name kept exactly, percent-encoded as needed.
std::vector<std::string> itemUris(const std::vector<std::filesystem::path>& items);
// The URI of the folder opened when no file manager answers: the first item's folder.
std::string fallbackFolderUri(const std::vector<std::filesystem::path>& items);

// Replaces what `reveal` does; an empty function restores the desktop's file manager.
void setRevealFunction(RevealFunction function);

}  // namespace brindleaf::FileManager
