#include "app/base/saved_files.h"

namespace brindleaf {

SavedFiles& SavedFiles::shared() {
    static SavedFiles* files = new SavedFiles();  // lives for the whole process
    return *files;
}

void SavedFiles::announce(const std::filesystem::path& file) {
    emit saved(file);
}

}  // namespace brindleaf
