#pragma once

// Helpers for the folder session's tests only (header-only, not part of the library).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/folders/folder_comparison_node.h"

namespace brindleaf::testing {

// Runs a session operation to its end, processing events meanwhile.
template <class T>
T run(QCoro::Task<T> task) {
    return QCoro::waitFor(task);
}
inline void run(QCoro::Task<> task) {
    QCoro::waitFor(task);
}

using Sizes = std::pair<std::optional<std::uint64_t>, std::optional<std::uint64_t>>;

inline std::string lastComponent(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file entry; a side is present when it has a size.
inline FolderComparisonNode fileNode(const std::string& path, FolderComparisonStatus::Type status,
                                     std::optional<std::uint64_t> leftSize = 1,
                                     std::optional<std::uint64_t> rightSize = 1,
                                     std::optional<FolderDate> leftDate = std::nullopt,
                                     std::optional<FolderDate> rightDate = std::nullopt) {
    FolderComparisonNode node;
    node.relativePath = path;
    node.name = lastComponent(path);
    node.status = status;
    if (leftSize) node.left = FolderItem(FolderItem::Kind::file, *leftSize, leftDate);
    if (rightSize) node.right = FolderItem(FolderItem::Kind::file, *rightSize, rightDate);
    return node;
}

inline FolderComparisonNode folderNode(const std::string& path, FolderComparisonStatus::Type status,
                                       std::vector<FolderComparisonNode> children) {
    FolderComparisonNode node;
    node.relativePath = path;
    node.name = lastComponent(path);
    node.status = status;
    if (status != FolderComparisonStatus::rightOnly) node.left = FolderItem(FolderItem::Kind::folder, 0, std::nullopt);
    if (status != FolderComparisonStatus::leftOnly) node.right = FolderItem(FolderItem::Kind::folder, 0, std::nullopt);
    node.children = std::move(children);
    return node;
}

// The relative paths of a tree in display order, folders before their children.
inline std::vector<std::string> paths(const std::vector<FolderComparisonNode>& nodes) {
    std::vector<std::string> out;
    for (const FolderComparisonNode& node : nodes) {
        out.push_back(node.relativePath);
        if (node.children) {
            for (std::string& child : paths(*node.children)) out.push_back(std::move(child));
        }
    }
    return out;
}

}  // namespace brindleaf::testing
