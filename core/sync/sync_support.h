#pragma once

// Small helpers over the folder comparison model that the sync and folder merge code share.

#include <cstdint>
#include <optional>
#include <string>

#include "core/base/pane_side.h"
#include "core/folders/folder_comparison_result.h"
#include "core/folders/folder_item.h"

namespace brindleaf {

// Dates of the sync code are those of the folder comparison.
using Date = FolderDate;

}  // namespace brindleaf

namespace brindleaf::syncsupport {

inline PaneSide opposite(PaneSide side) {
    return PaneSides::opposite(side);
}
inline PaneSide sourceOf(TransferDirection d) {
    return TransferDirections::source(d);
}
inline PaneSide targetOf(TransferDirection d) {
    return TransferDirections::target(d);
}
inline TransferDirection directionFrom(PaneSide source) {
    return source == PaneSide::left ? TransferDirection::leftToRight : TransferDirection::rightToLeft;
}
// "left" or "right", as in operation ids, reasons and the log.
inline std::string sideWord(PaneSide side) {
    return std::string(PaneSides::rawValue(side));
}
inline std::string sideTitle(PaneSide side) {
    return std::string(PaneSides::title(side));
}

inline const std::optional<FolderItem>& itemOn(const FolderComparisonNode& node, PaneSide side) {
    return node.item(side);
}

inline bool isIdentical(const FolderComparisonNode& node) {
    return node.status.type == FolderComparisonStatus::identical;
}

inline bool isFolder(const FolderItem& item) {
    return item.isFolder();
}
inline bool isRegularFile(const FolderItem& item) {
    return item.isFile();
}
inline bool isSymlink(const FolderItem& item) {
    return item.isSymlink();
}

// Seconds from `from` to `to` (positive when `to` is later).
double secondsBetween(const Date& from, const Date& to);
double millisecondsSince1970(const Date& date);
Date dateFromMillisecondsSince1970(double milliseconds);
Date currentDate();
// Whole seconds since 1970, rounded down.
std::int64_t unixSeconds(const Date& date);

}  // namespace brindleaf::syncsupport

#include <exception>
#include <filesystem>

namespace brindleaf::syncsupport {

// The item at a location now, read without following a final symbolic link; none when its
// attributes cannot be read.
std::optional<FolderItem> currentItem(const std::filesystem::path& location);

// The short reason of a failed file operation: the system's message for a system error, else
// the error's description.
std::string reasonText(const std::exception& error);

// The standardised absolute form of a compared root; a relative path is taken against the current
// folder, as a file URL made from it would be.
std::filesystem::path standardizedRoot(const std::filesystem::path& path);

// The real path of `path`, or of its nearest existing ancestor with the missing pieces appended.
std::optional<std::filesystem::path> resolvedPath(const std::filesystem::path& path);

}  // namespace brindleaf::syncsupport
