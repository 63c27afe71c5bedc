#pragma once

#include <locale.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Numbers read and written the same way whatever locale the process runs under (Qt sets it from
// the environment, so a German desktop would otherwise read "1.5" as 1).
namespace brindleaf::cLocale {

// The "C" locale, made once.
locale_t get() noexcept;

// strtod's reading of the start of `text` in the C locale (leading white space skipped as
// strtod does): the value and how many bytes it used, or nothing when no number starts there.
struct ParsedDouble {
    double value = 0;
    std::size_t length = 0;
};
std::optional<ParsedDouble> parseDoublePrefix(std::string_view text);

// The whole of `text` as a number in the C locale; nothing when anything but the number is there.
std::optional<double> parseDouble(std::string_view text);

}  // namespace brindleaf::cLocale
