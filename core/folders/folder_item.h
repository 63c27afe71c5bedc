#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/folders/boxed.h"

namespace brindleaf {

// Modification dates keep the file system's full nanosecond precision.
using FolderDate = std::chrono::system_clock::time_point;

// An optional date in the width of the date alone (an optional's flag would double it), read as an
// optional: the earliest representable instant, some centuries before any file, stands for none.
class OptionalFolderDate {
public:
    OptionalFolderDate() noexcept = default;
    OptionalFolderDate(std::nullopt_t) noexcept {}                            // NOLINT: implicit
    OptionalFolderDate(FolderDate date) noexcept : m_ticks(ticksOf(date)) {}  // NOLINT: implicit
    OptionalFolderDate(const std::optional<FolderDate>& date) noexcept        // NOLINT: implicit
        : m_ticks(date ? ticksOf(*date) : kNone) {}
    operator std::optional<FolderDate>() const noexcept {  // NOLINT: implicit, as the value it stands for
        return has_value() ? std::optional<FolderDate>(**this) : std::nullopt;
    }

    bool has_value() const noexcept { return m_ticks != kNone; }
    explicit operator bool() const noexcept { return has_value(); }
    FolderDate operator*() const noexcept { return FolderDate(FolderDate::duration(m_ticks)); }
    FolderDate value() const {
        if (!has_value()) throw std::bad_optional_access();
        return **this;
    }
    FolderDate value_or(FolderDate fallback) const noexcept { return has_value() ? **this : fallback; }
    void reset() noexcept { m_ticks = kNone; }

    friend bool operator==(OptionalFolderDate a, OptionalFolderDate b) noexcept { return a.m_ticks == b.m_ticks; }
    friend bool operator==(OptionalFolderDate a, FolderDate b) noexcept { return a == OptionalFolderDate(b); }
    friend bool operator==(OptionalFolderDate a, const std::optional<FolderDate>& b) noexcept {
        return a == OptionalFolderDate(b);
    }
    friend bool operator==(OptionalFolderDate a, std::nullopt_t) noexcept { return !a.has_value(); }

private:
    using Ticks = FolderDate::duration::rep;
    static constexpr Ticks kNone = std::numeric_limits<Ticks>::min();
    // The one instant that cannot be held is taken as the next one.
    static Ticks ticksOf(FolderDate date) noexcept {
        const Ticks ticks = date.time_since_epoch().count();
        return ticks == kNone ? kNone + 1 : ticks;
    }
    Ticks m_ticks = kNone;
};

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
    OptionalFolderDate modificationDate;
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
