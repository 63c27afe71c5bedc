#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace brindleaf {

// One of the two panes of a comparison. Serialised as its raw value, "left" or "right".
enum class PaneSide { left, right };

namespace PaneSides {
inline constexpr std::array<PaneSide, 2> allCases = {PaneSide::left, PaneSide::right};

constexpr PaneSide opposite(PaneSide side) noexcept {
    return side == PaneSide::left ? PaneSide::right : PaneSide::left;
}
constexpr std::string_view rawValue(PaneSide side) noexcept {
    return side == PaneSide::left ? "left" : "right";
}
constexpr std::string_view title(PaneSide side) noexcept {
    return side == PaneSide::left ? "Left" : "Right";
}
constexpr std::optional<PaneSide> fromRawValue(std::string_view raw) noexcept {
    if (raw == "left") return PaneSide::left;
    if (raw == "right") return PaneSide::right;
    return std::nullopt;
}
}  // namespace PaneSides

// The direction of a copy between the panes.
enum class TransferDirection { leftToRight, rightToLeft };

namespace TransferDirections {
constexpr PaneSide source(TransferDirection direction) noexcept {
    return direction == TransferDirection::leftToRight ? PaneSide::left : PaneSide::right;
}
constexpr PaneSide target(TransferDirection direction) noexcept {
    return PaneSides::opposite(source(direction));
}
}  // namespace TransferDirections

}  // namespace brindleaf
