/*
 * Words the sync modes for display and derives identities and totals from the operations of a
 * plan. Equality and hash of a mode must ignore the same fields, and the id built here is what
 * operations are compared and hashed by. The totals are counted afresh from the operation list on
 * each call, so they follow changes to it.
 */
#include "core/sync/sync_model.h"

namespace brindleaf {

using namespace syncsupport;

std::string SyncMode::title() const {
    std::string side = sideTitle(targetOf(direction));
    switch (kind) {
        case Kind::update: return "Update " + side;
        case Kind::mirror: return "Mirror to " + side;
        case Kind::updateBoth: return "Update Both Sides";
        case Kind::copySelected: return "Copy to " + side;
    }
    // Reached only if kind holds a value outside the enum, since the switch covers its four cases.
    return {};
}

std::string SyncMode::explanation() const {
    std::string destination = sideWord(targetOf(direction));
    std::string source = sideWord(sourceOf(direction));
    switch (kind) {
        case Kind::update:
            return "Copies items that are missing on the " + destination + " side and files that are newer on the " +
                   source + " side. Nothing is deleted, and newer files on the " + destination +
                   " side are left alone.";
        case Kind::mirror:
            return "Makes the " + destination + " folder match the " + source +
                   " folder. Different files are replaced, renamed files are renamed to match, and items that exist "
                   "only on the " +
                   destination + " side are moved to the Trash.";
        case Kind::updateBoth: return "Copies new and changed items in both directions.";
        case Kind::copySelected:
            return "Copies the selected items to the " + destination + " side, replacing files that differ.";
    }
    return {};
}

bool SyncMode::operator==(const SyncMode& other) const {
    if (kind != other.kind) return false;
    // The direction has no meaning here, so two such modes are equal even if their directions
    // differ.
    if (kind == Kind::updateBoth) return true;
    if (direction != other.direction) return false;
    return kind != Kind::copySelected || paths == other.paths;
}

// Has to mix in no field that equality ignores, or equal modes could land in different buckets. A
// mirror, with kind value 1, gives 31 plus its direction. The paths come from a sorted set, so the
// order in which they were selected doesn't matter.
std::size_t SyncMode::hash() const {
    std::size_t value = static_cast<std::size_t>(kind);
    if (kind == Kind::updateBoth) return value;
    value = value * 31 + static_cast<std::size_t>(direction);
    if (kind == Kind::copySelected) {
        for (const std::string& path : paths) value = value * 31 + std::hash<std::string>()(path);
    }
    return value;
}

std::string actionName(SyncOperation::Action action) {
    switch (action) {
        case SyncOperation::Action::createFolder: return "createFolder";
        case SyncOperation::Action::copy: return "copy";
        case SyncOperation::Action::replace: return "replace";
        case SyncOperation::Action::moveToTrash: return "moveToTrash";
        case SyncOperation::Action::move: return "move";
    }
    return {};
}

// Stays unambiguous for a path with colons, because the side before the first colon and the action
// after the last one contain none.
std::string SyncOperation::id() const {
    return sideWord(target) + ":" + relativePath + ":" + actionName(action);
}

int SyncPlan::destructiveCount() const {
    int count = 0;
    for (const SyncOperation& operation : operations) count += operation.isDestructive() ? 1 : 0;
    return count;
}

std::uint64_t SyncPlan::bytesToCopy() const {
    std::uint64_t total = 0;
    for (const SyncOperation& operation : operations) total += operation.byteCount;
    return total;
}

int SyncPlan::count(SyncOperation::Action action) const {
    int count = 0;
    for (const SyncOperation& operation : operations) count += operation.action == action ? 1 : 0;
    return count;
}

}  // namespace brindleaf
