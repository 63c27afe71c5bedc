/*
 * Works out the user's data, state, settings and cache folders from the environment and places the
 * program's own paths below them. Most functions only build a name and leave making the folder to
 * the caller. The scratch folder is the exception: both of its levels are made when missing and
 * checked on every call, the outer one first.
 */
#include "core/base/xdg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/base/error.h"
#include "core/base/files.h"
#include "core/base/paths.h"

namespace brindleaf::xdg {

namespace fs = std::filesystem;

namespace {

// An unset, empty or relative value gives the fallback below the home folder; an empty string
// fails the test because its first character is the terminator.
fs::path baseFolder(const char* variable, const char* fallback) {
    // Relative values are not allowed for these variables and are ignored.
    if (const char* value = std::getenv(variable); value && value[0] == '/') return fs::path(value);
    return paths::homeDirectory() / fallback;
}

void makePrivateFolder(const fs::path& folder) {
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT) files::throwSystemError(errno, "Could not use the folder", folder);
        // EEXIST means that something else made the entry after the first lstat. The second lstat
        // then reads what is there, so it passes through the same checks as a folder found at the
        // start.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            files::throwSystemError(errno, "Could not create the folder", folder);
        if (::lstat(folder.c_str(), &st) != 0) files::throwSystemError(errno, "Could not use the folder", folder);
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw Error("The folder \u201C" + folder.string() + "\u201D is not a private folder of the current user.");
    // A folder of the user's that is too open is tightened, not refused: 0755 & 077 leaves 055, so
    // it becomes 0700.
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        files::throwSystemError(errno, "Could not protect the folder", folder);
}

}  // namespace

fs::path dataHome() {
    return baseFolder("XDG_DATA_HOME", ".local/share");
}
fs::path stateHome() {
    return baseFolder("XDG_STATE_HOME", ".local/state");
}
fs::path configHome() {
    return baseFolder("XDG_CONFIG_HOME", ".config");
}
fs::path cacheHome() {
    return baseFolder("XDG_CACHE_HOME", ".cache");
}

fs::path applicationSupportFolder() {
    return dataHome() / "Brindleaf";
}
fs::path logsFolder() {
    return stateHome() / "Brindleaf" / "Logs";
}
fs::path settingsFile() {
    return configHome() / "Brindleaf" / "settings.json";
}

fs::path scratchFolder(std::string_view purpose) {
    fs::path cache = cacheHome();
    std::error_code ignored;
    // A failure here still surfaces: without the cache folder, the mkdir one level below fails and
    // throws.
    fs::create_directories(cache, ignored);
    fs::path app = cache / "Brindleaf";
    makePrivateFolder(app);
    fs::path folder = app / std::string(purpose);
    makePrivateFolder(folder);
    return folder;
}

}  // namespace brindleaf::xdg
