#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/diff/conflict_resolution.h"
#include "core/diff/index_range.h"

namespace brindleaf {

// One conflict block found in a text; every range is in UTF-16 offsets of that text, and each
// section covers whole lines with their terminators.
struct ConflictRegion {
    IndexRange block;  // opening marker line to closing marker line, its terminator included
    IndexRange left;
    std::optional<IndexRange> base;  // absent when the block has no base marker
    IndexRange right;
    std::string leftLabel;  // UTF-8, trimmed of spaces and tabs
    std::string rightLabel;

    bool operator==(const ConflictRegion&) const = default;
};

// Finds conflict marker blocks in a text and resolves them. Markers count only at the start of a line.
namespace ConflictMarkers {

std::vector<ConflictRegion> conflicts(std::u16string_view text);
bool hasConflicts(std::u16string_view text);

// The start of every line that reads as a conflict marker, inside a block or left over from one,
// as git's whitespace check reports them: seven '<', '|', '=' or '>' followed by white space or the
// line's end. A result without any has nothing of a conflict left in it.
std::vector<std::size_t> markerLines(std::u16string_view text);

// A region must come from scanning this very text; one that does not fit it gives nothing.
std::optional<std::u16string> replacement(const ConflictRegion& region, std::u16string_view text,
                                          ConflictResolution resolution);
std::optional<std::u16string> resolving(const ConflictRegion& region, std::u16string_view text,
                                        ConflictResolution resolution);
std::u16string resolvingAll(std::u16string_view text, ConflictResolution resolution);

}  // namespace ConflictMarkers

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::ConflictRegion> {
    std::size_t operator()(const brindleaf::ConflictRegion& region) const noexcept {
        using brindleaf::IndexRange;
        std::size_t seed = std::hash<IndexRange>{}(region.block);
        brindleaf::hashCombine(seed, std::hash<IndexRange>{}(region.left));
        brindleaf::hashCombine(seed, region.base ? std::hash<IndexRange>{}(*region.base) : 0x5bd1e995u);
        brindleaf::hashCombine(seed, std::hash<IndexRange>{}(region.right));
        brindleaf::hashCombine(seed, std::hash<std::string>{}(region.leftLabel));
        brindleaf::hashCombine(seed, std::hash<std::string>{}(region.rightLabel));
        return seed;
    }
};
