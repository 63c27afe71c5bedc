#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/sync/sync_support.h"

namespace brindleaf {

// The state of a folder pair when both sides last agreed, so that the two-way sync can tell an
// item changed or deleted on one side from one that is new.
struct SyncHistory {
    // A remembered file: enough to tell whether an item found now is still that file.
    struct Stamp {
        std::uint64_t size = 0;
        std::optional<Date> modified;

        static Stamp of(const FolderItem& item);
        bool matches(const std::optional<FolderItem>& item) const;
        bool operator==(const Stamp&) const = default;
    };

    struct Entry {
        bool isFolder = false;
        std::optional<Stamp> left;
        std::optional<Stamp> right;

        const std::optional<Stamp>& stamp(PaneSide side) const { return side == PaneSide::left ? left : right; }
        bool operator==(const Entry&) const = default;
    };

    std::string left;
    std::string right;
    Date date{};
    std::map<std::string, Entry> entries;

    SyncHistory() = default;
    // Keeps the standardised paths of both roots.
    SyncHistory(const std::filesystem::path& leftRoot, const std::filesystem::path& rightRoot, Date date,
                std::map<std::string, Entry> entries);

    const Entry* entry(const std::string& relativePath) const;

    // The history after a sync: fresh stamps for items that agree now, earlier entries kept for
    // items that still exist somewhere but disagree, everything else forgotten.
    static SyncHistory recording(const FolderComparisonResult& result, const std::optional<SyncHistory>& previous,
                                 Date date);

    // The compact JSON form of the history file, and its reading (none for anything malformed).
    std::string encoded() const;
    static std::optional<SyncHistory> decode(std::string_view json);

    bool operator==(const SyncHistory&) const = default;
};

// One JSON file per folder pair, named by a hash of the two root paths.
struct SyncHistoryStore {
    std::filesystem::path directory;

    explicit SyncHistoryStore(std::filesystem::path directory) : directory(std::move(directory)) {}
    // "Sync History" in the application's data folder; made on the first save.
    static SyncHistoryStore standard();

    // None for a missing, unreadable, corrupt or foreign file.
    std::optional<SyncHistory> load(const std::filesystem::path& left, const std::filesystem::path& right) const;
    void save(const SyncHistory& history) const;
    bool hasHistory(const std::filesystem::path& left, const std::filesystem::path& right) const;
    // Removes the pair's file; a missing file is fine, any other failure is thrown.
    void forget(const std::filesystem::path& left, const std::filesystem::path& right) const;

    // The location of the pair's file: the first 32 hex digits of SHA-256(left NUL right) + ".json".
    std::filesystem::path file(const std::filesystem::path& left, const std::filesystem::path& right) const;

    bool operator==(const SyncHistoryStore&) const = default;
};

}  // namespace brindleaf
