/*
 * Maps each folder comparison method to its raw name, its label and its status-bar words, and
 * tells which methods look at dates. Raw names and labels share one compile-time table, which also
 * serves the way back from text, while the status-bar words sit in a switch, so a new method has
 * to be added to both.
 */
#include "core/folders/folder_compare_method.h"

#include "core/base/enum_table.h"

namespace brindleaf::FolderCompareMethods {

namespace {

// Rewording a label changes only what is shown, but changing a raw name stops fromRawValue from
// recognizing text that holds the old one.
constexpr auto kMethods = makeEnumTable<FolderCompareMethod>({
    {FolderCompareMethod::contents, "contents", "Contents (byte by byte)"},
    {FolderCompareMethod::sizeAndDate, "sizeAndDate", "Size and Modification Date"},
    {FolderCompareMethod::size, "size", "Size Only"},
    {FolderCompareMethod::date, "date", "Modification Date Only"},
    {FolderCompareMethod::name, "name", "Name Only"},
});

}  // namespace

std::string_view rawValue(FolderCompareMethod method) noexcept {
    return kMethods.raw(method);
}

std::optional<FolderCompareMethod> fromRawValue(std::string_view raw) noexcept {
    return kMethods.fromRaw(raw);
}

std::string_view title(FolderCompareMethod method) noexcept {
    return kMethods.title(method);
}

std::string_view summary(FolderCompareMethod method) noexcept {
    switch (method) {
        case FolderCompareMethod::contents: return "Comparing contents";
        case FolderCompareMethod::sizeAndDate: return "Comparing size and date";
        case FolderCompareMethod::size: return "Comparing size";
        case FolderCompareMethod::date: return "Comparing dates";
        case FolderCompareMethod::name: return "Comparing names only";
    }
    // Reached only by a value outside the enum, such as one cast from an integer. With no default
    // case above, compilers can warn when a method is left out.
    return "";
}

bool usesDates(FolderCompareMethod method) noexcept {
    return method == FolderCompareMethod::sizeAndDate || method == FolderCompareMethod::date;
}

}  // namespace brindleaf::FolderCompareMethods
