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

// The extra space above each of `size()` lines, kept only for the lines that have some: in a long
// comparison nearly every line has none, and a number for every line would cost 8 bytes a line.
class LineSpacing {
public:
    struct Entry {
        std::int32_t line = 0;
        double space = 0;
        bool operator==(const Entry&) const = default;
    };

    LineSpacing() = default;
    // `lineCount` lines, none with extra space.
    explicit LineSpacing(std::int64_t lineCount) : m_size(lineCount) {}

    std::int64_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    // The space above `line`: 0 outside the list and for lines without any.
    double operator[](std::int64_t line) const noexcept;
    // Gives `line` (after every line given before, and below `size()`) its space; no space keeps
    // no entry.
    void append(std::int64_t line, double space);
    // The lines with space, in increasing order.
    const std::vector<Entry>& entries() const noexcept { return m_entries; }

    bool operator==(const LineSpacing&) const = default;
    // Equal to a list of one space per line.
    friend bool operator==(const LineSpacing& spacing, const std::vector<double>& list);

private:
    std::int64_t m_size = 0;
    std::vector<Entry> m_entries;
};

// How the lines of one side are placed so that they line up with their rows. Both lists are indexed
// by line; lines beyond a list are visible and get no extra space. The empty placement lays the
// text out as plain text.
struct PanePlacement {
    double topOffset = 0;       // extra space above line 0
    LineSpacing spacingBefore;  // extra space above each line; entry 0 is not used
    std::vector<LineVisibility> visibility;

    bool operator==(const PanePlacement&) const = default;
};

}  // namespace brindleaf
