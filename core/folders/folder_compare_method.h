#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brindleaf {

// How two files with the same relative path are compared.
enum class FolderCompareMethod { contents, sizeAndDate, size, date, name };

namespace FolderCompareMethods {

inline constexpr std::array<FolderCompareMethod, 5> allCases = {
    FolderCompareMethod::contents, FolderCompareMethod::sizeAndDate, FolderCompareMethod::size,
    FolderCompareMethod::date, FolderCompareMethod::name};

std::string_view rawValue(FolderCompareMethod method) noexcept;
std::optional<FolderCompareMethod> fromRawValue(std::string_view raw) noexcept;
// Label in menus and settings.
std::string_view title(FolderCompareMethod method) noexcept;
// Opening words of the status-bar description of a run.
std::string_view summary(FolderCompareMethod method) noexcept;
// Whether the date tolerance applies to the method.
bool usesDates(FolderCompareMethod method) noexcept;

}  // namespace FolderCompareMethods

}  // namespace brindleaf
