/*
 * Turns a status into its fixed English label.
 */
#include "core/folders/folder_comparison_status.h"

namespace brindleaf {

std::string_view FolderComparisonStatus::title() const noexcept {
    switch (type) {
        case identical: return "Same";
        case different: return "Different";
        case leftOnly: return "Left only";
        case rightOnly: return "Right only";
        case kindMismatch: return "File vs. folder";
        case unreadable: return "Can't read";
    }
    // Reached only by a value outside the six enumerators, which then gets an empty title.
    return "";
}

}  // namespace brindleaf
