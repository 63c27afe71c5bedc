/*
 * Reads numbers with `strtod_l` under one shared "C" locale object; the whole-text reading is the
 * prefix reading plus a length check.
 */
#include "core/base/c_locale.h"

#include <stdlib.h>

namespace brindleaf::cLocale {

locale_t get() noexcept {
    // Made on the first call and kept until the process ends.
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

std::optional<ParsedDouble> parseDoublePrefix(std::string_view text) {
    // strtod needs a terminated string; numbers are short, so the copy is cheap.
    std::string copy(text);
    char* end = nullptr;
    double value = ::strtod_l(copy.c_str(), &end, get());
    // An unmoved `end` means that no number was read.
    if (end == copy.c_str()) return std::nullopt;
    return ParsedDouble{value, static_cast<std::size_t>(end - copy.c_str())};
}

std::optional<double> parseDouble(std::string_view text) {
    std::optional<ParsedDouble> parsed = parseDoublePrefix(text);
    // "1.5x" uses 3 of 4 bytes and is refused.
    if (!parsed || parsed->length != text.size()) return std::nullopt;
    return parsed->value;
}

}  // namespace brindleaf::cLocale
