/*
 * Describes table cells for a compared node or for one of its sides: text, icon, tints and tool
 * tip. The status type picks symbol and tint through the two switches below, and the cell
 * functions combine them with the node's names, moves and tags. Tints stay symbolic in a cell
 * until color resolves them. Text that comes from names, paths, link destinations, moves or error
 * messages passes through DisplayText::visible first. A dash stands for a missing item, while an
 * item that has no value to show leaves the text empty.
 */
#include "app/folder_window/folder_cells.h"

#include "app/base/display_text.h"
#include "app/shell/symbol_images.h"
#include "app/ui/diff_palette.h"
#include "app/ui/view_text.h"
#include "core/base/byte_count.h"
#include "core/base/locale_format.h"

namespace brindleaf::FolderCells {

namespace {

constexpr std::string_view kDash = "—";

// The left item wins when both sides have one, so the icon of the unified table goes by the left
// side. Null when the node has neither.
const FolderItem* itemOf(const FolderComparisonNode& node) {
    if (node.left) return &*node.left;
    if (node.right) return &*node.right;
    return nullptr;
}

}  // namespace

// Only some tints read the palette directly; the difference colours depend on it through its
// appearance, and the faint ones come from the symbol colours.
QColor color(Tint tint, const QPalette& palette) {
    const DiffPalette::Appearance appearance = DiffPalette::appearance(palette);
    switch (tint) {
        case Tint::primary: return palette.color(QPalette::Text);
        case Tint::secondary: return palette.color(QPalette::PlaceholderText);
        case Tint::tertiary: return SymbolImages::color(QIcon::Disabled, SymbolImages::Tone::secondary);
        case Tint::quaternary: {
            QColor faint = SymbolImages::color(QIcon::Disabled, SymbolImages::Tone::secondary);
            // Scales the alpha the colour already has instead of setting a fixed one: an alpha of
            // 0.5 becomes 0.3.
            faint.setAlphaF(faint.alphaF() * 0.6f);
            return faint;
        }
        case Tint::accent: return palette.color(QPalette::Highlight);
        case Tint::changed: return DiffPalette::color(DiffPalette::Colour::changedAccent, appearance);
        case Tint::deleted: return DiffPalette::color(DiffPalette::Colour::deletedAccent, appearance);
        case Tint::inserted: return DiffPalette::color(DiffPalette::Colour::insertedAccent, appearance);
        // Kept apart as tints, since one stands for a kind mismatch and the other for a move, but
        // drawn in the same colour.
        case Tint::purple:
        case Tint::moved: return DiffPalette::color(DiffPalette::Colour::movedAccent, appearance);
        case Tint::orange: return ViewText::orange();
    }
    // Reached only with a value outside the enum, as each tint returns above. With no default
    // case, compilers can warn when a new tint is not handled.
    return palette.color(QPalette::Text);
}

// The views point to string literals, so they stay valid for the whole run. A new symbol must also
// be known to SymbolImages.
std::string_view statusSymbol(FolderComparisonStatus::Type status) noexcept {
    switch (status) {
        case FolderComparisonStatus::identical: return "equal";
        case FolderComparisonStatus::different: return "notequal";
        case FolderComparisonStatus::leftOnly: return "arrow.left.to.line";
        case FolderComparisonStatus::rightOnly: return "arrow.right.to.line";
        case FolderComparisonStatus::kindMismatch: return "questionmark.folder";
        case FolderComparisonStatus::unreadable: return "exclamationmark.triangle";
    }
    return "equal";
}

// Differs from statusTint for identical items only: their names keep the normal text colour, while
// their status is drawn in the quieter secondary one.
Tint nameTint(FolderComparisonStatus::Type status) noexcept {
    return status == FolderComparisonStatus::identical ? Tint::primary : statusTint(status);
}

Tint statusTint(FolderComparisonStatus::Type status) noexcept {
    switch (status) {
        case FolderComparisonStatus::identical: return Tint::secondary;
        case FolderComparisonStatus::different: return Tint::changed;
        case FolderComparisonStatus::leftOnly: return Tint::deleted;
        case FolderComparisonStatus::rightOnly: return Tint::inserted;
        case FolderComparisonStatus::kindMismatch: return Tint::purple;
        case FolderComparisonStatus::unreadable: return Tint::orange;
    }
    return Tint::secondary;
}

// The folder test comes first and asks the node, not the item, so the link icon is for nodes that
// do not count as folders. Links and documents keep the default symbol tint and full opacity.
Cell nameCell(const FolderComparisonNode& node) {
    Cell cell{.text = DisplayText::visible(node.name()),
              .tint = nameTint(node.status.type),
              .toolTip = DisplayText::visible(node.relativePath)};
    const FolderItem* item = itemOf(node);
    if (node.isFolder()) {
        cell.symbol = "folder.fill";
        cell.symbolTint = Tint::accent;
        cell.symbolOpacity = 0.8;
    } else if (item && item->isSymlink()) {
        cell.symbol = "arrow.up.right.square";
    } else {
        cell.symbol = "doc";
    }
    return cell;
}

// The icon follows this side's own item and not the node, so in a mismatch of file and folder each
// side shows its own kind. There is no icon of its own for a link here: it gets "doc".
Cell sideNameCell(const FolderComparisonNode& node, const std::optional<FolderItem>& item) {
    // A screen reader would have only the dash to read, hence the accessible text.
    if (!item) return Cell{.text = std::string(kDash), .tint = Tint::quaternary, .accessibleText = "Missing"};
    Cell cell{.text = DisplayText::visible(node.name()),
              .tint = nameTint(node.status.type),
              .symbol = item->isFolder() ? "folder.fill" : "doc",
              .toolTip = DisplayText::visible(node.relativePath)};
    if (item->isFolder()) {
        cell.symbolTint = Tint::accent;
        cell.symbolOpacity = 0.8;
    }
    return cell;
}

Cell statusCell(const FolderComparisonNode& node, const std::optional<std::string>& move) {
    Cell cell = statusCell(node.status, move, node.tagsDiffer());
    // The general cell knows the status but not the two items, so the node's own title replaces
    // its text here. Only when neither a move nor differing tags took the cell: their text would
    // be lost otherwise.
    if (!move && !node.tagsDiffer() && node.status.type == FolderComparisonStatus::kindMismatch) {
        cell.text = node.statusTitle();
        cell.toolTip = cell.text;
    }
    return cell;
}

// The order of the checks is the rule: a move hides differing tags, and these hide the status
// title. With differing tags the tint is still that of the status, so identical contents stay
// secondary and different ones show as changed.
Cell statusCell(const FolderComparisonStatus& status, const std::optional<std::string>& move, bool tagsDiffer) {
    if (move) {
        std::string text = DisplayText::visible(*move);
        return Cell{.text = text,
                    .tint = Tint::moved,
                    .symbol = "arrow.turn.down.right",
                    .symbolTint = Tint::moved,
                    .toolTip = text + ". The contents are the same; Mirror renames it instead of copying."};
    }
    const Tint tint = statusTint(status.type);
    if (tagsDiffer) {
        return Cell{.text = "Different tags",
                    .tint = tint,
                    .symbol = "tag",
                    .symbolTint = tint,
                    .toolTip = "The tags differ. Right-click to copy them to the other side."};
    }
    std::string title(status.title());
    // Only an unreadable item has more to tell than its title, namely the error message.
    std::string toolTip =
        status.type == FolderComparisonStatus::unreadable ? DisplayText::visible(status.message()) : title;
    return Cell{.text = title,
                .tint = tint,
                .symbol = std::string(statusSymbol(status.type)),
                .symbolTint = tint,
                .toolTip = std::move(toolTip)};
}

// The text stays empty since the column shows only a symbol, so the same words go into the tool
// tip and the accessible text. Differing tags are not looked at: such a row shows the symbol of
// its status.
Cell statusSymbolCell(const FolderComparisonNode& node, const std::optional<std::string>& move) {
    if (move) {
        std::string text = DisplayText::visible(*move);
        return Cell{.tint = Tint::moved,
                    .symbol = "arrow.turn.down.right",
                    .symbolTint = Tint::moved,
                    .toolTip = text,
                    .accessibleText = text};
    }
    const Tint tint = statusTint(node.status.type);
    std::string title = node.statusTitle();
    return Cell{.tint = tint,
                .symbol = std::string(statusSymbol(node.status.type)),
                .symbolTint = tint,
                .toolTip = title,
                .accessibleText = title};
}

Cell sizeCell(const std::optional<FolderItem>& item) {
    if (!item) return Cell{.text = std::string(kDash), .tint = Tint::tertiary};
    switch (item->kind.type) {
        case FolderItem::Kind::file: {
            Cell cell{.text = formatByteCount(item->size), .tint = Tint::secondary};
            // Compared through a link: where it leads.
            if (item->isLinkedFile()) cell.toolTip = "→ " + DisplayText::visible(item->kind.destination());
            return cell;
        }
        case FolderItem::Kind::symlink: {
            std::string destination = DisplayText::visible(item->kind.destination());
            return Cell{.text = "→ " + destination, .tint = Tint::secondary, .toolTip = destination};
        }
        // Left empty instead of a dash, which would read as a missing item.
        case FolderItem::Kind::folder:
        case FolderItem::Kind::other: break;
    }
    return Cell{.tint = Tint::tertiary};
}

Cell dateCell(const std::optional<FolderItem>& item, const DateFormatter& formatter) {
    if (!item) return Cell{.text = std::string(kDash), .tint = Tint::tertiary};
    // An item without a date is there all the same, so it gets no dash.
    if (!item->modificationDate) return Cell{.tint = Tint::tertiary};
    return Cell{.text = formatter.format(*item->modificationDate), .tint = Tint::secondary};
}

}  // namespace brindleaf::FolderCells
