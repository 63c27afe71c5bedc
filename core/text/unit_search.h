#pragma once

#include <cstddef>
#include <string_view>

// Fast searches for line-break units in UTF-16 text; the hot loops of loading and splitting.
namespace brindleaf::unitSearch {

// The index of the first `unit` at or after `from`, or npos.
std::size_t find(std::u16string_view text, std::size_t from, char16_t unit) noexcept;

// The index of the first `a` or `b` at or after `from`, or npos.
std::size_t findEither(std::u16string_view text, std::size_t from, char16_t a, char16_t b) noexcept;

}  // namespace brindleaf::unitSearch
