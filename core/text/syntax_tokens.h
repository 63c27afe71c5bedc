#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/text/text_range.h"

namespace brindleaf {

enum class SyntaxTokenKind : std::uint8_t {
    keyword = 0,
    type = 1,
    string = 2,
    comment = 3,
    number = 4,
    attribute = 5,
    property = 6,
    tag = 7,
};

inline constexpr std::array<SyntaxTokenKind, 8> kAllSyntaxTokenKinds = {
    SyntaxTokenKind::keyword, SyntaxTokenKind::type,      SyntaxTokenKind::string,   SyntaxTokenKind::comment,
    SyntaxTokenKind::number,  SyntaxTokenKind::attribute, SyntaxTokenKind::property, SyntaxTokenKind::tag,
};

// Nothing for 8 and above.
std::optional<SyntaxTokenKind> syntaxTokenKindFromRawValue(std::uint8_t raw) noexcept;

// Coloured spans of a text: UTF-16 ranges in text order, never empty and never overlapping, kept
// as three parallel arrays (9 bytes a token).
struct SyntaxTokens {
    std::vector<std::int32_t> starts;
    std::vector<std::int32_t> ends;
    std::vector<SyntaxTokenKind> kinds;

    bool operator==(const SyntaxTokens&) const = default;

    std::size_t count() const noexcept { return kinds.size(); }
    bool isEmpty() const noexcept { return kinds.empty(); }

    // The token's range; nothing for an index at or beyond `count`.
    std::optional<TextRange> range(std::size_t index) const noexcept;

    // Adds a token at the end. Empty ranges, and ranges that do not fit 32-bit offsets, are ignored.
    void append(TextRange range, SyntaxTokenKind kind);

    // The first token whose end lies after `offset`; `count` when there is none.
    std::size_t firstIndex(std::int64_t endingAfter) const noexcept;

    // Keeps the tokens usable after an edit at `location` that replaced `removedLength` units with
    // `insertedLength` units: tokens before the edit stay, tokens touching it are dropped, later
    // ones move by the change in length. Tokens that would leave the 32-bit range are dropped.
    void adjustForEdit(std::int64_t location, std::int64_t removedLength, std::int64_t insertedLength);
};

}  // namespace brindleaf
