#pragma once

#include <string>
#include <string_view>

namespace brindleaf::Blanks {

// `text` without the spaces and tabs at its ends; other white space (a line break) stays.
inline std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace brindleaf::Blanks
