#pragma once

// Small helpers over the folder comparison model that the sync and folder merge code share.

#include <cstdint>
#include <optional>
#include <string>

#include "core/sync/stub_folder_model.h"

namespace brindleaf::syncsupport {

inline PaneSide opposite(PaneSide side) { return side == PaneSide::left ? PaneSide::right : PaneSide::left; }
inline PaneSide sourceOf(TransferDirection d) { return d == TransferDirection::leftToRight ? PaneSide::left : PaneSide::right; }
inline PaneSide targetOf(TransferDirection d) { return opposite(sourceOf(d)); }
inline TransferDirection directionFrom(PaneSide source) {
    return source == PaneSide::left ? TransferDirection::leftToRight : TransferDirection::rightToLeft;
}
// "left" or "right", as in operation ids, reasons and the log.
inline std::string sideWord(PaneSide side) { return side == PaneSide::left ? "left" : "right"; }
inline std::string sideTitle(PaneSide side) { return side == PaneSide::left ? "Left" : "Right"; }

inline const std::optional<FolderItem>& itemOn(const FolderComparisonNode& node, PaneSide side) {
    return side == PaneSide::left ? node.left : node.right;
}

inline bool isIdentical(const FolderComparisonNode& node) {
    return node.status.kind == FolderComparisonStatus::identical;
}

inline bool isFolder(const FolderItem& item) { return item.kind.kind == FolderItem::Kind::folder; }
inline bool isRegularFile(const FolderItem& item) { return item.kind.kind == FolderItem::Kind::file; }
inline bool isSymlink(const FolderItem& item) { return item.kind.kind == FolderItem::Kind::symlink; }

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

// The real path of `path`, or of its nearest existing ancestor with the missing pieces appended.
std::optional<std::filesystem::path> resolvedPath(const std::filesystem::path& path);

}  // namespace brindleaf::syncsupport
