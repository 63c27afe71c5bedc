#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "core/sync/sync_progress.h"
#include "core/sync/sync_report.h"

namespace brindleaf {

// Moves the item at a path to the Trash (or wherever the user can restore it from); throws on
// failure. Must be callable from the executor's thread.
using TrashFunction = std::function<void(const std::filesystem::path&)>;

// Carries out a reviewed sync plan one operation after another. Every item is examined again just
// before it is changed, copies are made complete beside their target before they are moved into
// place, and replaced or removed items go to the Trash (a replaced one only once its successor is
// in place).
class SyncExecutor {
public:
    SyncExecutor(const std::filesystem::path& left, const std::filesystem::path& right, TrashFunction trash);

    const std::filesystem::path& left() const noexcept { return m_left; }
    const std::filesystem::path& right() const noexcept { return m_right; }

    // Runs the operations whose ids are in `only` (every operation when absent). Never throws:
    // problems become outcomes. When the running work is cancelled, the operations not yet
    // started are reported as not run.
    SyncReport run(const SyncPlan& plan, const std::optional<std::set<std::string>>& only = std::nullopt,
                   SyncProgress* progress = nullptr) const;

    // The location of `relativePath` inside the side's root, or none when it would leave the root,
    // lexically or through a symbolic link on the way.
    std::optional<std::filesystem::path> url(const std::string& relativePath, PaneSide side) const;

    // Whether an item found now is still what the plan expected.
    static bool matches(const std::optional<FolderItem>& current, const std::optional<FolderItem>& expected);

    // The name of the temporary sibling of `target`: "." + name + ".brindleaf-" + UUID, with the
    // name shortened so that the whole stays within 255 bytes.
    static std::string temporaryName(const std::string& targetName);

private:
    SyncOutcome::Result perform(const SyncOperation& operation) const;
    SyncOutcome::Result performCopy(const SyncOperation& operation, const std::filesystem::path& target) const;
    SyncOutcome::Result replaceWith(const std::filesystem::path& temporary, const std::filesystem::path& target) const;
    SyncOutcome::Result performMove(const SyncOperation& operation, const std::filesystem::path& target) const;
    const std::filesystem::path& root(PaneSide side) const { return side == PaneSide::left ? m_left : m_right; }

    std::filesystem::path m_left;
    std::filesystem::path m_right;
    TrashFunction m_trash;
};

}  // namespace brindleaf
