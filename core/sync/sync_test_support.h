/*
 * Builds folder items, comparison nodes and whole results in memory, so that sync tests can
 * describe two sides without touching a disk. Items go into leaf or branch, the nodes into
 * comparison, and every date passes through at. The default date of 1000 seconds makes items equal
 * in time unless a test says otherwise.
 */
#pragma once

// Builders of comparison values for the sync tests (header-only, tests only).

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/sync/sync_support.h"

namespace brindleaf::synctest {

inline Date at(double seconds) {
    // Whole seconds and the rest are converted apart: 1714566896.25 gives 1714566896 s and
    // 250000000 ns. Rounding down keeps the rest positive for dates before 1970.
    double whole = std::floor(seconds);
    auto nanos = std::chrono::seconds(static_cast<std::int64_t>(whole)) +
                 std::chrono::nanoseconds(std::llround((seconds - whole) * 1e9));
    return Date(std::chrono::duration_cast<Date::duration>(nanos));
}

inline FolderItem file(std::uint64_t size, std::optional<double> modified = 1000.0) {
    FolderItem item;
    item.kind = FolderItem::Kind::file;
    item.size = size;
    // Passing nullopt leaves the date as a new FolderItem has it.
    if (modified) item.modificationDate = at(*modified);
    return item;
}

inline FolderItem folder(double modified = 1000.0) {
    FolderItem item;
    item.kind = FolderItem::Kind::folder;
    item.modificationDate = at(modified);
    return item;
}

inline FolderItem link(std::string destination) {
    FolderItem item;
    item.kind = FolderItem::Kind::makeSymlink(std::move(destination));
    item.modificationDate = at(1000.0);
    return item;
}

inline FolderComparisonStatus status(FolderComparisonStatus::Type kind, std::string message = {}) {
    // The unreadable status has its own factory because it carries the message; for other kinds
    // the message is dropped.
    if (kind == FolderComparisonStatus::unreadable) return FolderComparisonStatus::makeUnreadable(std::move(message));
    return FolderComparisonStatus(kind);
}

// "docs/a.txt" gives "a.txt"; a path without a slash comes back whole.
inline std::string lastName(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

inline FolderComparisonNode leaf(std::string path, std::optional<FolderItem> left, std::optional<FolderItem> right,
                                 FolderComparisonStatus::Type kind) {
    FolderComparisonNode node;
    node.relativePath = std::move(path);
    node.left = std::move(left);
    node.right = std::move(right);
    node.status = status(kind);
    return node;
}

inline FolderComparisonNode branch(std::string path, std::optional<FolderItem> left, std::optional<FolderItem> right,
                                   FolderComparisonStatus::Type kind, std::vector<FolderComparisonNode> children) {
    // A branch is a leaf with children; its status is the one passed in and is not worked out from
    // them.
    FolderComparisonNode node = leaf(std::move(path), std::move(left), std::move(right), kind);
    node.children = std::move(children);
    return node;
}

inline FolderComparisonResult comparison(std::vector<FolderComparisonNode> nodes, std::vector<MovedFile> moved = {}) {
    FolderComparisonResult result;
    result.left = "/L";
    result.right = "/R";
    result.nodes = std::move(nodes);
    result.movedFiles = std::move(moved);
    return result;
}

}  // namespace brindleaf::synctest
