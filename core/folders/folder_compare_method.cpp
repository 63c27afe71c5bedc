#include "core/folders/folder_compare_method.h"

namespace brindleaf::FolderCompareMethods {

std::string_view rawValue(FolderCompareMethod method) noexcept {
    switch (method) {
        case FolderCompareMethod::contents: return "contents";
        case FolderCompareMethod::sizeAndDate: return "sizeAndDate";
        case FolderCompareMethod::size: return "size";
        case FolderCompareMethod::date: return "date";
        case FolderCompareMethod::name: return "name";
    }
    return "contents";
}

std::optional<FolderCompareMethod> fromRawValue(std::string_view raw) noexcept {
    for (FolderCompareMethod method : allCases) {
        if (rawValue(method) == raw) return method;
    }
    return std::nullopt;
}

std::string_view title(FolderCompareMethod method) noexcept {
    switch (method) {
        case FolderCompareMethod::contents: return "Contents (byte by byte)";
        case FolderCompareMethod::sizeAndDate: return "Size and Modification Date";
        case FolderCompareMethod::size: return "Size Only";
        case FolderCompareMethod::date: return "Modification Date Only";
        case FolderCompareMethod::name: return "Name Only";
    }
    return "";
}

std::string_view summary(FolderCompareMethod method) noexcept {
    switch (method) {
        case FolderCompareMethod::contents: return "Comparing contents";
        case FolderCompareMethod::sizeAndDate: return "Comparing size and date";
        case FolderCompareMethod::size: return "Comparing size";
        case FolderCompareMethod::date: return "Comparing dates";
        case FolderCompareMethod::name: return "Comparing names only";
    }
    return "";
}

bool usesDates(FolderCompareMethod method) noexcept {
    return method == FolderCompareMethod::sizeAndDate || method == FolderCompareMethod::date;
}

}  // namespace brindleaf::FolderCompareMethods
