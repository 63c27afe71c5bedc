#pragma once

#include <filesystem>
#include <string_view>

// The per-user folders of the freedesktop.org base directories, with Brindleaf's own
// folders inside them.
namespace brindleaf::xdg {

std::filesystem::path dataHome();    // $XDG_DATA_HOME or ~/.local/share
std::filesystem::path stateHome();   // $XDG_STATE_HOME or ~/.local/state
std::filesystem::path configHome();  // $XDG_CONFIG_HOME or ~/.config
std::filesystem::path cacheHome();   // $XDG_CACHE_HOME or ~/.cache

std::filesystem::path applicationSupportFolder();  // <data>/Brindleaf
std::filesystem::path logsFolder();                // <state>/Brindleaf/Logs
std::filesystem::path settingsFile();              // <config>/Brindleaf/settings.json

// A private scratch folder <cache>/Brindleaf/<purpose>, made with mode 0700 when missing and
// checked with lstat before it is handed out: it must be a real folder (not a link) owned by the
// user and closed to others. Throws `Error` when it cannot be made or fails the check.
std::filesystem::path scratchFolder(std::string_view purpose);

}  // namespace brindleaf::xdg
