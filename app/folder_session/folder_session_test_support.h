/*
 * Builds comparison trees by hand, flattens them for comparison and writes small archives to disk.
 * fileNode and folderNode results nest through folderNode's child list, and paths() turns a tree
 * back into strings a test can compare. The builders derive neither paths nor statuses from the
 * nesting, so callers pass full relative paths and consistent statuses themselves.
 */
#pragma once

// Helpers for the folder session's tests only (header-only, not part of the library).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <utility>

#include <qcoro/qcorotask.h>

#include "app/base/task_test_support.h"
#include "core/folders/folder_comparison_node.h"

namespace brindleaf::testing {

using Sizes = std::pair<std::optional<std::uint64_t>, std::optional<std::uint64_t>>;

// "a/b.txt" gives "b.txt"; a path without a slash comes back whole, and one ending in a slash
// gives an empty string.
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
    node.status = status;
    // The size alone decides presence: a date passed for a side without a size is dropped.
    if (leftSize) node.left = FolderItem(FolderItem::Kind::file, *leftSize, leftDate);
    if (rightSize) node.right = FolderItem(FolderItem::Kind::file, *rightSize, rightDate);
    return node;
}

inline FolderComparisonNode folderNode(const std::string& path, FolderComparisonStatus::Type status,
                                       std::vector<FolderComparisonNode> children) {
    FolderComparisonNode node;
    node.relativePath = path;
    node.status = status;
    // A folder's sides follow from its status, unlike a file's: leftOnly leaves out the right
    // item, rightOnly the left, and any other status gets both.
    if (status != FolderComparisonStatus::rightOnly) node.left = FolderItem(FolderItem::Kind::folder, 0, std::nullopt);
    if (status != FolderComparisonStatus::leftOnly) node.right = FolderItem(FolderItem::Kind::folder, 0, std::nullopt);
    // Set even when the list is empty, which keeps an empty folder distinct from a file.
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

// Writes a ZIP ("zip") or gzipped tar ("tar.gz") archive of files given as name and contents;
// folders are implied by the names.
inline void makeArchive(const std::filesystem::path& path, const std::string& format,
                        const std::vector<std::pair<std::string, std::string>>& files) {
    // libarchive needs the format and filter chosen before the archive is opened. Any format other
    // than "zip" produces a gzipped tar.
    struct archive* a = archive_write_new();
    if (format == "zip") {
        archive_write_set_format_zip(a);
    } else {
        archive_write_set_format_pax_restricted(a);
        archive_write_add_filter_gzip(a);
    }
    archive_write_open_filename(a, path.c_str());
    for (const auto& [name, contents] : files) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        // A fixed time keeps entry dates independent of when the test runs.
        archive_entry_set_mtime(entry, 1000000000, 0);
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // The size has to be known before the header is written, since a tar header precedes its
        // data and states their length.
        archive_entry_set_size(entry, static_cast<la_int64_t>(contents.size()));
        archive_write_header(a, entry);
        archive_write_data(a, contents.data(), contents.size());
        archive_entry_free(entry);
    }
    // Closing writes the archive's ending, so the file is complete only after this.
    archive_write_close(a);
    archive_write_free(a);
}

}  // namespace brindleaf::testing
