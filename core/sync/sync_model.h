#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/sync/sync_support.h"

namespace brindleaf {

// One of the four kinds of folder synchronisation. `direction` is meaningless for `updateBoth`
// and `paths` is used by `copySelected` only.
struct SyncMode {
    enum class Kind { update, mirror, updateBoth, copySelected };

    Kind kind = Kind::updateBoth;
    TransferDirection direction = TransferDirection::leftToRight;
    std::set<std::string> paths;

    static SyncMode update(TransferDirection direction) { return {Kind::update, direction, {}}; }
    static SyncMode mirror(TransferDirection direction) { return {Kind::mirror, direction, {}}; }
    static SyncMode updateBoth() { return {Kind::updateBoth, TransferDirection::leftToRight, {}}; }
    static SyncMode copySelected(TransferDirection direction, std::set<std::string> paths) {
        return {Kind::copySelected, direction, std::move(paths)};
    }

    // "Update Right", "Mirror to Left", "Update Both Sides", "Copy to Right" …
    std::string title() const;
    // The sentence shown under the title.
    std::string explanation() const;

    bool operator==(const SyncMode& other) const;
    std::size_t hash() const;
};

// One step of a sync, changing exactly one side (`target`). An aggregate: build it with designated
// initializers.
struct SyncOperation {
    enum class Action { createFolder, copy, replace, moveToTrash, move };

    std::string relativePath = {};
    Action action = Action::copy;
    std::optional<std::string> originalPath = std::nullopt;
    PaneSide target = PaneSide::right;
    std::optional<FolderItem> expectedSource = std::nullopt;
    std::optional<FolderItem> expectedTarget = std::nullopt;
    std::uint64_t byteCount = 0;
    int containedFiles = 0;
    std::string reason = {};
    // The right side's own relative path, when the comparison paired a right name with a
    // canonically equivalent (NFC/NFD) left name here or above; absent when it is `relativePath`.
    std::optional<std::string> rightPath = std::nullopt;

    PaneSide source() const { return syncsupport::opposite(target); }
    // "<side>:<relativePath>:<action>"; operations are identified by it alone.
    std::string id() const;
    bool isDestructive() const { return action == Action::replace || action == Action::moveToTrash; }
    // The item's relative path on one side, for joining with that side's root.
    const std::string& path(PaneSide side) const {
        return side == PaneSide::right && rightPath ? *rightPath : relativePath;
    }

    bool operator==(const SyncOperation& other) const { return id() == other.id(); }
};

// The case name used in operation ids ("createFolder", "moveToTrash" …).
std::string actionName(SyncOperation::Action action);

// An item that a plan leaves alone, with the reason.
struct SyncConflict {
    std::string relativePath;
    std::string reason;

    const std::string& id() const { return relativePath; }
    bool operator==(const SyncConflict&) const = default;
};

struct SyncPlan {
    SyncMode mode;
    std::optional<Date> lastSync;
    std::vector<SyncOperation> operations;
    std::vector<SyncConflict> conflicts;

    bool isEmpty() const { return operations.empty(); }
    int destructiveCount() const;
    std::uint64_t bytesToCopy() const;
    int count(SyncOperation::Action action) const;

    bool operator==(const SyncPlan&) const = default;
};

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::SyncOperation> {
    std::size_t operator()(const brindleaf::SyncOperation& operation) const noexcept {
        return std::hash<std::string>()(operation.id());
    }
};

template <>
struct std::hash<brindleaf::SyncMode> {
    std::size_t operator()(const brindleaf::SyncMode& mode) const noexcept { return mode.hash(); }
};

template <>
struct std::hash<brindleaf::SyncConflict> {
    std::size_t operator()(const brindleaf::SyncConflict& conflict) const noexcept {
        return std::hash<std::string>()(conflict.relativePath) * 31 + std::hash<std::string>()(conflict.reason);
    }
};
