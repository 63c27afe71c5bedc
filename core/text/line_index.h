#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindleaf {

// Where each line of a text starts, in UTF-16 code units, for turning offsets into line numbers
// and back. Only LF breaks lines; CR, U+2028 and U+2029 are ordinary characters.
struct LineIndex {
    // Always begins with 0; one more entry after each LF, holding the offset just after it. For a
    // text ending in LF the last entry equals `length` and opens no line of its own. 32 bits hold
    // every offset of a text a document can take (Qt's strings stop at 2 Gi units) at half the
    // memory of a long text's list.
    std::vector<std::uint32_t> starts{0};
    std::size_t length = 0;

    LineIndex() = default;
    // Throws std::length_error for a text of 4 Gi units or more.
    explicit LineIndex(std::u16string_view text);

    bool operator==(const LineIndex&) const = default;

    // The zero-based line holding `offset`. Offsets below 0 give 0; offsets at or beyond the end
    // give the last entry's line (after a final LF, one past the last counted line).
    std::size_t line(std::ptrdiff_t offset) const noexcept;

    // The offset of the first unit of `line`, or nothing when it is negative or not below the
    // number of entries of `starts`.
    std::optional<std::size_t> start(std::ptrdiff_t line) const noexcept;

    std::size_t lineCount() const noexcept;
    bool endsWithNewline() const noexcept;
};

}  // namespace brindleaf
