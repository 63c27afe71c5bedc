/*
 * Places the lines of two texts at shared rows, so that matching lines stand at the same height in
 * both panes. Folds are computed from the layout's regions, turned into a visibility for each row
 * and then for each line of a side. The row visibilities and the wrapped fragment counts give the
 * row geometry, from which each pane's top offset and line spacing follow. The functions keep no
 * state, so the caller must pass rows, fragments and line height that belong to the same layout.
 */
#include "app/editor/row_alignment.h"

#include <algorithm>

namespace brindleaf {

namespace RowAlignment {

namespace {

std::size_t sideIndex(PaneSide side) {
    return side == PaneSide::left ? 0 : 1;
}

// The height a line fills by itself, before any space that matches it to the other side: three
// fragments at a line height of 20 give 60. A line without a fragment count is taken as one line
// tall.
double ownHeight(LineVisibility visibility, std::int64_t line,
                 const std::optional<std::vector<std::int32_t>>& fragments, double lineHeight) {
    switch (visibility) {
        case LineVisibility::hidden: return 0;
        case LineVisibility::foldMarker: return lineHeight;
        case LineVisibility::visible: break;
    }
    if (fragments && line >= 0 && line < static_cast<std::int64_t>(fragments->size()))
        return (*fragments)[line] * lineHeight;
    return lineHeight;
}

IndexRange linesAtRows(const DiffLayout::SideMap& map, std::int64_t start, std::int64_t end) {
    std::optional<std::int64_t> first;
    std::int64_t last = 0;
    for (std::int64_t row = start; row < end; ++row) {
        if (auto line = map.line(row)) {
            if (!first) first = *line;
            last = *line;
        }
    }
    if (!first) return IndexRange{};
    return IndexRange{.lowerBound = *first, .upperBound = last + 1};
}

}  // namespace

// Pairs the texts as a single equal block, even when their line counts differ; two empty texts get
// no block.
DiffLayout lineByLineLayout(std::int64_t leftLineCount, std::int64_t rightLineCount) {
    std::vector<DiffBlock> blocks;
    if (leftLineCount > 0 || rightLineCount > 0) {
        blocks.push_back(DiffBlock{.kind = DiffBlockKind::equal,
                                   .left = IndexRange{.lowerBound = 0, .upperBound = leftLineCount},
                                   .right = IndexRange{.lowerBound = 0, .upperBound = rightLineCount}});
    }
    return DiffLayout(LineDiffResult(std::move(blocks), leftLineCount, rightLineCount, /*isApproximate=*/false));
}

// Keeps the rows of each region and `context` rows around it, then folds the runs left over. With
// 100 rows, a region at rows 40 and 41 and a context of 3, rows 37 to 44 are kept, leaving the
// runs 0 to 36 and 45 to 99.
std::vector<Fold> computeFolds(const DiffLayout& layout, std::int64_t context,
                               const std::unordered_set<Fold::Key>& expanded) {
    const std::int64_t rowCount = layout.rowCount();
    const std::int64_t c = std::max<std::int64_t>(context, 0);
    std::vector<bool> kept(static_cast<std::size_t>(rowCount), false);
    for (const auto& region : layout.regions()) {
        const std::int64_t from = std::max<std::int64_t>(region.rows.lowerBound - c, 0);
        const std::int64_t to = std::min(region.rows.upperBound + c, rowCount);
        for (std::int64_t row = from; row < to; ++row) kept[row] = true;
    }
    std::vector<Fold> folds;
    std::int64_t row = 0;
    while (row < rowCount) {
        if (kept[row]) {
            ++row;
            continue;
        }
        const std::int64_t start = row;
        while (row < rowCount && !kept[row]) ++row;
        // `row` is already past the run, so a run too short to fold is simply left visible.
        if (row - start < kMinimumFoldRows) continue;
        Fold fold{.rows = IndexRange{.lowerBound = start, .upperBound = row},
                  .leftLines = linesAtRows(layout.left(), start, row),
                  .rightLines = linesAtRows(layout.right(), start, row)};
        // Expanded folds are left out here, so the later steps treat their rows as ordinary
        // visible ones.
        if (!expanded.contains(fold.key())) folds.push_back(fold);
    }
    return folds;
}

// A fold over rows 10 to 14 puts its marker at row 10 and hides 11 to 14.
std::vector<LineVisibility> rowVisibility(std::int64_t rowCount, const std::vector<Fold>& folds) {
    std::vector<LineVisibility> rows(static_cast<std::size_t>(std::max<std::int64_t>(rowCount, 0)),
                                     LineVisibility::visible);
    for (const auto& fold : folds) {
        for (std::int64_t row = std::max<std::int64_t>(fold.rows.lowerBound, 0);
             row < std::min(fold.rows.upperBound, rowCount); ++row) {
            rows[row] = row == fold.rows.lowerBound ? LineVisibility::foldMarker : LineVisibility::hidden;
        }
    }
    return rows;
}

// An empty result stands for no folds, which spares a list entry for each line.
std::vector<LineVisibility> lineVisibility(const DiffLayout::SideMap& map, const std::vector<LineVisibility>& rows,
                                           bool hasFolds) {
    std::vector<LineVisibility> lines;
    if (!hasFolds) return lines;
    lines.reserve(static_cast<std::size_t>(map.lineCount));
    for (std::int64_t line = 0; line < map.lineCount; ++line) {
        auto row = map.row(line);
        lines.push_back(row && *row >= 0 && *row < static_cast<std::int64_t>(rows.size()) ? rows[*row]
                                                                                          : LineVisibility::visible);
    }
    return lines;
}

// A row is as tall as the taller of its two lines: three fragments beside one, at a line height of
// 20, make it 60.
RowGeometry geometry(const DiffLayout& layout, const std::vector<LineVisibility>& rows, bool hasFolds, bool wrapping,
                     const FragmentCounts& fragments, double lineHeight, double top) {
    const std::int64_t rowCount = layout.rowCount();
    if (!wrapping && !hasFolds) return RowGeometry::uniform(lineHeight, top, rowCount);
    std::vector<double> heights(static_cast<std::size_t>(rowCount), lineHeight);
    for (std::int64_t row = 0; row < rowCount; ++row) {
        const LineVisibility visibility =
            row < static_cast<std::int64_t>(rows.size()) ? rows[row] : LineVisibility::visible;
        if (visibility == LineVisibility::hidden) {
            heights[row] = 0;
            continue;
        }
        // A marker keeps the single line height set above, however many fragments its lines have.
        if (visibility == LineVisibility::foldMarker) continue;
        double height = lineHeight;
        for (PaneSide side : PaneSides::allCases) {
            auto line = layout.map(side).line(row);
            if (!line) continue;
            height =
                std::max(height, ownHeight(LineVisibility::visible, *line, fragments[sideIndex(side)], lineHeight));
        }
        heights[row] = height;
    }
    return RowGeometry::fromHeights(heights, lineHeight, top);
}

// Turns shared row positions into spacing for one pane. At a line height of 20, lines at rows 0
// and 3 lie 60 apart, so the second gets 40 of space before it.
PanePlacement placement(const DiffLayout::SideMap& map, const RowGeometry& geometry,
                        const std::vector<LineVisibility>& rows, std::vector<LineVisibility> lineVisibility,
                        const std::optional<std::vector<std::int32_t>>& fragments, double lineHeight, double top) {
    PanePlacement result;
    const std::int64_t n = map.lineCount;
    if (n >= 1) {
        // A line the map gives no row is placed at the row of its own number.
        auto rowOf = [&](std::int64_t line) { return map.row(line).value_or(line); };
        auto visibilityOf = [&](std::int64_t line) {
            const std::int64_t row = rowOf(line);
            return row >= 0 && row < static_cast<std::int64_t>(rows.size()) ? rows[row] : LineVisibility::visible;
        };
        // Rows above the first line become the offset: a first line at row 2 starts 40 down when
        // rows are 20 tall.
        result.topOffset = geometry.y(rowOf(0)) - top;
        result.spacingBefore = LineSpacing(n);
        const bool allVisible =
            std::all_of(rows.begin(), rows.end(), [](LineVisibility row) { return row == LineVisibility::visible; });
        // The size check matters because the loop below reads a stored row for every line without
        // testing the index.
        if (!geometry.offsets && !fragments && allVisible && map.rowForLine.size() == static_cast<std::size_t>(n)) {
            // Every row one line tall and every line visible: the same sums as below, over the rows
            // as they are stored, since this runs for every line of a long text on the main thread.
            auto y = [&](std::int32_t row) { return geometry.top + geometry.lineHeight * static_cast<double>(row); };
            const std::int32_t* rowOfLine = map.rowForLine.data();
            double previous = y(rowOfLine[0]);
            for (std::int64_t line = 1; line < n; ++line) {
                const double at = y(rowOfLine[line]);
                const double space = at - previous - lineHeight;
                if (space > 0) result.spacingBefore.append(line, space);
                previous = at;
            }
            result.visibility = std::move(lineVisibility);
            return result;
        }
        double previousY = geometry.y(rowOf(0));
        for (std::int64_t line = 1; line < n; ++line) {
            const double y = geometry.y(rowOf(line));
            // Subtracts the previous line's own height, not its row's, so the space also makes up
            // for a taller line opposite: a 20 line in a 60 row leaves 40.
            const double own = ownHeight(visibilityOf(line - 1), line - 1, fragments, lineHeight);
            result.spacingBefore.append(line, std::max(0.0, y - previousY - own));
            previousY = y;
        }
    }
    result.visibility = std::move(lineVisibility);
    return result;
}

}  // namespace RowAlignment

// The check comes before the cast, so a value such as 3 gives nothing instead of an unnamed
// enumerator.
std::optional<LineVisibility> lineVisibilityFromRawValue(std::uint8_t raw) noexcept {
    if (raw > 2) return std::nullopt;
    return static_cast<LineVisibility>(raw);
}

}  // namespace brindleaf
