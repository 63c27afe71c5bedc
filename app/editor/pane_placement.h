#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace brindleaf {

// How one line of a side is displayed.
enum class LineVisibility : std::uint8_t {
    visible = 0,
    foldMarker = 1,  // stands for a folded run: one line tall, its text not drawn, the marker over it
    hidden = 2,      // takes no space and shows nothing
};

std::optional<LineVisibility> lineVisibilityFromRawValue(std::uint8_t raw) noexcept;

// How the lines of one side are placed so that they line up with their rows. Both lists are indexed
// by line; lines beyond a list are visible and get no extra space. The empty placement lays the
// text out as plain text.
struct PanePlacement {
    double topOffset = 0;               // extra space above line 0
    std::vector<double> spacingBefore;  // extra space above each line; entry 0 is not used
    std::vector<LineVisibility> visibility;

    bool operator==(const PanePlacement&) const = default;
};

}  // namespace brindleaf
