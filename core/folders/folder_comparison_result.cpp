/*
 * Finds a moved file by linear scan; the returned pointer aims into `movedFiles` and dies with it.
 */
#include "core/folders/folder_comparison_result.h"

namespace brindleaf {

const MovedFile* FolderComparisonResult::move(const std::string& relativePath, PaneSide side) const noexcept {
    for (const MovedFile& moved : movedFiles) {
        if (moved.path(side) == relativePath) return &moved;
    }
    return nullptr;
}

}  // namespace brindleaf
