#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/base/pane_side.h"
#include "core/diff/index_range.h"

namespace brindleaf {

struct LineIndex;

// One editor change in line terms: lines up to `after` keep their numbers, the `removed` lines
// after it are gone, and later lines shift by `inserted` - `removed`.
struct LineEdit {
    std::int64_t after = -1;  // last untouched line before the change; -1 when it starts before line 0
    std::int64_t removed = 0;
    std::int64_t inserted = 0;  // line feeds in the new text

    // The edit that replacing `location ..< location + length` of the indexed text with `replacement` makes.
    static LineEdit replacing(std::int64_t location, std::int64_t length, const LineIndex& index,
                              std::u16string_view replacement);
    // The same with the replacement's line feeds known (`replacementIndex`), so that a long
    // replacement is not read once more.
    static LineEdit replacing(std::int64_t location, std::int64_t length, const LineIndex& index,
                              std::u16string_view replacement, const LineIndex& replacementIndex);

    // Where a line before the change stands after it, or nothing when the change removed it.
    std::optional<std::int64_t> newLine(std::int64_t line) const noexcept;

    bool operator==(const LineEdit&) const = default;
};

// A user's alignment of a left line with a right line. JSON: {"left": int, "right": int}, both required.
struct SyncPoint {
    std::int64_t left = 0;
    std::int64_t right = 0;

    std::int64_t line(PaneSide side) const noexcept { return side == PaneSide::left ? left : right; }

    // The list with `point` added: points that cross it or share one of its lines are dropped.
    static std::vector<SyncPoint> adding(SyncPoint point, const std::vector<SyncPoint>& points);
    // The points inside both texts that keep increasing on both sides, in left order.
    static std::vector<SyncPoint> usable(const std::vector<SyncPoint>& points, std::int64_t leftLineCount,
                                         std::int64_t rightLineCount);
    // The point moved through an edit on `side`, or nothing when its line there was removed or edited.
    std::optional<SyncPoint> adjusted(const LineEdit& edit, PaneSide side) const noexcept;

    nlohmann::json toJson() const;
    static SyncPoint fromJson(const nlohmann::json& json);  // throws DecodingError

    bool operator==(const SyncPoint&) const = default;
};

void to_json(nlohmann::json& json, const SyncPoint& point);
void from_json(const nlohmann::json& json, SyncPoint& point);

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::SyncPoint> {
    std::size_t operator()(const brindleaf::SyncPoint& p) const noexcept {
        std::size_t seed = std::hash<std::int64_t>{}(p.left);
        brindleaf::hashCombine(seed, std::hash<std::int64_t>{}(p.right));
        return seed;
    }
};
