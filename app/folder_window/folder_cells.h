#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QColor>
#include <QPalette>

#include "core/folders/folder_comparison_node.h"

namespace brindleaf {

class DateFormatter;

// What the cells of the result tables show for a node: texts, symbols and their tints, computed
// from the node's values alone, so the table and its tests share one description.
namespace FolderCells {

// The colours cells use, resolved against a palette only when drawing.
enum class Tint { primary, secondary, tertiary, quaternary, accent, changed, deleted, inserted, purple, orange, moved };

QColor color(Tint tint, const QPalette& palette);

struct Cell {
    std::string text{};  // as shown (file-derived text made visible)
    Tint tint = Tint::primary;
    std::string symbol{};  // empty: no icon
    Tint symbolTint = Tint::secondary;
    double symbolOpacity = 1.0;
    std::string toolTip{};         // plain text; empty: none
    std::string accessibleText{};  // empty: the text
};

std::string_view statusSymbol(FolderComparisonStatus::Type status) noexcept;
Tint nameTint(FolderComparisonStatus::Type status) noexcept;
Tint statusTint(FolderComparisonStatus::Type status) noexcept;

// The unified table's name, with a folder, link or document icon.
Cell nameCell(const FolderComparisonNode& node);
// One side's name in the side-by-side table; "—" without an item there.
Cell sideNameCell(const FolderComparisonNode& node, const std::optional<FolderItem>& item);
// The unified table's status: a move first, then differing tags, then the status itself.
Cell statusCell(const FolderComparisonStatus& status, const std::optional<std::string>& move, bool tagsDiffer);
// The same for a row: a kind mismatch names the two kinds.
Cell statusCell(const FolderComparisonNode& node, const std::optional<std::string>& move);
// The side-by-side table's middle column: a symbol only, its text as tool tip.
Cell statusSymbolCell(const FolderComparisonNode& node, const std::optional<std::string>& move);
Cell sizeCell(const std::optional<FolderItem>& item);
Cell dateCell(const std::optional<FolderItem>& item, const DateFormatter& formatter);

// Year, short month, day, hour in the locale's cycle and minute.
inline constexpr const char* kDateSkeleton = "yMMMdjmm";

}  // namespace FolderCells

}  // namespace brindleaf
