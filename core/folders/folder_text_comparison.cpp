// Comparing two files as text under the user's text rules.

#include "core/folders/folder_comparer.h"

namespace brindleaf::FolderComparer {

bool textsMatch(const std::filesystem::path&, const std::filesystem::path&, const DiffOptions&) {
    // Until text loading and line comparison are available, texts never count as matching, so a
    // pair keeps the verdict of its method.
    return false;
}

}  // namespace brindleaf::FolderComparer
