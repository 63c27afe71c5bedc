#pragma once

// A scratch folder for fuzz targets that must read from files: made once per process under the
// system's temporary folder and removed with everything in it when the process ends.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace brindleaf::fuzzing {

inline std::filesystem::path& workFolderPath() {
    static std::filesystem::path folder;
    return folder;
}

inline void removeWorkFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(workFolderPath(), ignored);
}

// Empty when the folder cannot be made. `name` goes into the folder's name ("archive": a folder
// named brindleaf-archive-fuzz-XXXXXX).
inline const std::filesystem::path& workFolder(const std::string& name) {
    std::filesystem::path& folder = workFolderPath();
    if (folder.empty()) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("brindleaf-" + name + "-fuzz-XXXXXX")).string();
        if (::mkdtemp(pattern.data())) {
            folder = pattern;
            std::atexit(removeWorkFolder);
        }
    }
    return folder;
}

}  // namespace brindleaf::fuzzing
