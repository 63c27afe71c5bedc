#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Small text helpers shared by the structured readers. Keys and scalar texts are UTF-8; equality
// is canonical equivalence, with fast paths for the common all-ASCII case.
namespace brindleaf::structured_text {

bool isAscii(std::string_view text) noexcept;

// Canonical equivalence.
bool equal(std::string_view a, std::string_view b);

// The number of user-perceived characters.
std::size_t characterCount(std::string_view text);

// The first `count` user-perceived characters.
std::string firstCharacters(std::string_view text, std::size_t count);

}  // namespace brindleaf::structured_text
