#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/base/pane_side.h"

namespace brindleaf {

// Two files compared byte by byte, as the byte window shows them: a bounded prefix of each side,
// the real sizes, and the 16-byte rows that hold a difference. Made once, read afterwards.
struct HexComparison {
    static constexpr std::int64_t bytesPerRow = 16;
    static constexpr std::size_t defaultLimit = 33'554'432;  // 32 MiB per side

    std::vector<std::uint8_t> left;
    std::vector<std::uint8_t> right;
    std::uint64_t leftSize = 0;
    std::uint64_t rightSize = 0;
    std::vector<std::int64_t> differingRows;
    std::int64_t differingByteCount = 0;

    HexComparison() = default;
    // A missing size is taken as the length of its bytes.
    HexComparison(std::vector<std::uint8_t> leftBytes, std::vector<std::uint8_t> rightBytes,
                  std::optional<std::uint64_t> leftFileSize = std::nullopt,
                  std::optional<std::uint64_t> rightFileSize = std::nullopt);

    // Reads at most `limit` bytes of each file (left first; a left failure leaves the right file
    // untouched). Throws files::SystemError for a missing, unreadable or non-regular file.
    static HexComparison load(const std::filesystem::path& leftPath, const std::filesystem::path& rightPath,
                              std::size_t limit = defaultLimit);

    std::int64_t rowCount() const noexcept;
    // Fewer bytes were loaded than the file holds, on either side.
    bool isTruncated() const noexcept;
    // No differing byte and equal sizes. A truncated comparison is never identical: the bytes
    // past the loaded prefixes were not looked at.
    bool isIdentical() const noexcept;
    // For a truncated comparison, the sentence that says how much was compared
    // ("Only the first 32 MiB of each file were compared."); nothing otherwise.
    std::optional<std::string> truncationNote() const;
    std::optional<std::int64_t> firstDifferenceOffset() const noexcept;
    bool differs(std::int64_t offset) const noexcept;
    // The bytes of one row on one side; empty past that side's end.
    std::span<const std::uint8_t> bytes(std::int64_t row, PaneSide side) const noexcept;
    std::span<const std::uint8_t> leftBytes(std::int64_t row) const noexcept;
    std::span<const std::uint8_t> rightBytes(std::int64_t row) const noexcept;

    // The character of the text column: printable ASCII as itself, everything else ".".
    static char character(std::uint8_t byte) noexcept;

    bool operator==(const HexComparison&) const = default;
};

}  // namespace brindleaf
