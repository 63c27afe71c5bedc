#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/folders/boxed.h"

namespace brindleaf {

// Modification dates keep the file system's full nanosecond precision.
using FolderDate = std::chrono::system_clock::time_point;

// One side of a compared entry.
struct FolderItem {
    // What the entry is; a symbolic link carries its destination text as stored in the link.
    struct Kind {
        enum Type : std::uint8_t { symlink, file, folder, other };
        Type type = other;

        Kind() = default;
        Kind(Type t) : type(t) {}  // NOLINT: implicit, so `FolderItem::Kind::file` reads naturally
        static Kind makeSymlink(std::string destination) {
            Kind kind(symlink);
            kind.setDestination(std::move(destination));
            return kind;
        }
        // A symbolic link's destination; also a file's that was reached through a link (a link to a
        // file paired with a file is compared as that file). Empty for anything else.
        const std::string& destination() const noexcept {
            static const std::string kNone;
            return m_destination ? *m_destination : kNone;
        }
        void setDestination(std::string destination) {
            if (destination.empty()) {
                m_destination.reset();
            } else {
                m_destination = std::move(destination);
            }
        }
        bool operator==(const Kind&) const = default;

    private:
        Boxed<std::string> m_destination;  // held apart: most entries are no links
    };

    Kind kind;
    std::uint64_t size = 0;
    std::optional<FolderDate> modificationDate;
    // Tag names in the order read; absent when tags were not read, empty when there are none.
    Boxed<std::vector<std::string>> tags;

    FolderItem() = default;
    FolderItem(Kind kind, std::uint64_t size, std::optional<FolderDate> modificationDate,
               std::optional<std::vector<std::string>> tags = std::nullopt)
        : kind(std::move(kind)), size(size), modificationDate(modificationDate), tags(std::move(tags)) {}

    bool isFolder() const noexcept { return kind.type == Kind::folder; }
    bool isFile() const noexcept { return kind.type == Kind::file; }
    bool isSymlink() const noexcept { return kind.type == Kind::symlink; }
    // A file compared through the symbolic link of this name.
    bool isLinkedFile() const noexcept { return isFile() && !kind.destination().empty(); }

    bool operator==(const FolderItem&) const = default;
};

}  // namespace brindleaf
