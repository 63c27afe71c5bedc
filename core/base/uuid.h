#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brindleaf {

// A 128-bit identifier, written as upper-case hyphenated text ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // A fresh random (version 4) identifier.
    static Uuid random();
    // Reads the hyphenated form in either letter case; absent for anything else.
    static std::optional<Uuid> fromText(std::string_view text);
    std::string text() const;

    bool operator==(const Uuid&) const = default;
};

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::Uuid> {
    std::size_t operator()(const brindleaf::Uuid& uuid) const noexcept;
};
