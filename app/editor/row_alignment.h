#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "app/editor/fold.h"
#include "app/editor/pane_placement.h"
#include "app/editor/row_geometry.h"
#include "core/diff/diff_layout.h"

namespace brindleaf {

// The steps that turn a comparison's row layout into one geometry for both panes and a placement
// per side. Pure functions, so the controller's rebuild is a short sequence of them and each step
// can be checked on its own.
namespace RowAlignment {

// Wrapping is refused when either side has more line starts than this.
inline constexpr std::int64_t kMaximumWrappedLineStarts = 30'000;
// Shorter unchanged runs are never folded.
inline constexpr std::int64_t kMinimumFoldRows = 3;

// One block of equal lines over both whole texts: row i holds line i of both sides.
DiffLayout lineByLineLayout(std::int64_t leftLineCount, std::int64_t rightLineCount);

// The unchanged runs beyond `context` rows around every difference, except the opened ones.
std::vector<Fold> computeFolds(const DiffLayout& layout, std::int64_t context,
                               const std::unordered_set<Fold::Key>& expanded);

// One entry per row: a fold's first row is its marker, its other rows are hidden.
std::vector<LineVisibility> rowVisibility(std::int64_t rowCount, const std::vector<Fold>& folds);

// The visibility of each line of a side; empty when nothing is folded.
std::vector<LineVisibility> lineVisibility(const DiffLayout::SideMap& map, const std::vector<LineVisibility>& rows,
                                           bool hasFolds);

// Line fragments per line of each side (wrapping only); a missing list or entry counts one.
using FragmentCounts = std::array<std::optional<std::vector<std::int32_t>>, 2>;

RowGeometry geometry(const DiffLayout& layout, const std::vector<LineVisibility>& rows, bool hasFolds, bool wrapping,
                     const FragmentCounts& fragments, double lineHeight, double top);

// Spacer rows become space above the next line of the side (or the top offset before its first).
PanePlacement placement(const DiffLayout::SideMap& map, const RowGeometry& geometry,
                        const std::vector<LineVisibility>& rows, std::vector<LineVisibility> lineVisibility,
                        const std::optional<std::vector<std::int32_t>>& fragments, double lineHeight, double top);

}  // namespace RowAlignment

}  // namespace brindleaf
