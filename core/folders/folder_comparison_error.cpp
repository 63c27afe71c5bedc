/*
 * Builds the two kinds of folder comparison error, pairing fixed display text with a detail string
 * that callers can read back by kind.
 */
#include "core/folders/folder_comparison_error.h"

#include "core/base/paths.h"

namespace brindleaf {

FolderComparisonError FolderComparisonError::makeNotAFolder(const std::filesystem::path& path) {
    return FolderComparisonError(notAFolder, path.string(),
                                 "\u201C" + paths::lastPathComponent(path) + "\u201D is not a folder.",
                                 "Choose a folder on each side to compare folders.");
}

// The message serves twice, as the detail and as the suggestion.
FolderComparisonError FolderComparisonError::makeUnreadable(const std::string& message) {
    return FolderComparisonError(unreadable, message, "The folder can't be read.", message);
}

}  // namespace brindleaf
