/*
 * Turns a folder comparison into an ordered list of operations and a list of conflicts left to the
 * user. The planner runs a Builder through fixed stages: it notes differing right-side names and,
 * for a mirror, moved files, then walks the tree, then merges what it gathered. The notes have to
 * come before the walk, which looks moves up while it decides between copying, renaming and
 * trashing. The walk gathers folders, copies and trashings in separate lists, because the order in
 * which they are safe to carry out differs from the order of the tree.
 */
#include "core/sync/sync_planner.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

namespace brindleaf {

using namespace syncsupport;
using Action = SyncOperation::Action;

namespace {

using Kind = SyncMode::Kind;

// Counts the non-empty parts of a path, so doubled or trailing slashes add nothing: "a//b/" has
// depth 2 and an empty path has depth 0.
int depth(const std::string& relativePath) {
    int count = 0;
    std::size_t start = 0;
    while (start <= relativePath.size()) {
        std::size_t end = relativePath.find('/', start);
        if (end == std::string::npos) end = relativePath.size();
        if (end > start) ++count;
        start = end + 1;
    }
    return count;
}

// The operations in a stable order of their depths, each depth counted once rather than at every
// comparison of the sort.
std::vector<SyncOperation> byDepth(const std::vector<SyncOperation>& operations, bool deepestFirst) {
    // Negating the depth puts the deepest first while positions still ascend, so equal depths keep
    // their order in both directions. For depths 2, 1, 2 the positions come out as 1, 0, 2 with
    // the shallowest first, and as 0, 2, 1 with the deepest first.
    std::vector<std::pair<int, std::size_t>> keys;
    keys.reserve(operations.size());
    for (std::size_t i = 0; i < operations.size(); ++i)
        keys.emplace_back(deepestFirst ? -depth(operations[i].relativePath) : depth(operations[i].relativePath), i);
    // Depth, then position: the order of a stable sort by depth.
    std::sort(keys.begin(), keys.end());
    std::vector<SyncOperation> sorted;
    sorted.reserve(operations.size());
    for (const auto& key : keys) sorted.push_back(operations[key.second]);
    return sorted;
}

// Whatever isn't a folder is called a file, including a link or a missing item.
std::string kindWord(const std::optional<FolderItem>& item) {
    return item && isFolder(*item) ? "folder" : "file";
}

// Folders, links and missing items count as 0, so the total of a plan covers regular file contents
// alone.
std::uint64_t bytesOf(const std::optional<FolderItem>& item) {
    return item && isRegularFile(*item) ? item->size : 0;
}

// The third value stands for dates too close to tell apart as well as for a missing date.
enum class Newer { left, right, neither };

// Gathers the operations and conflicts of one plan. An instance serves a single run, as its lists
// are not cleared. It keeps pointers to the history and to tree nodes, so both must outlive it.
class Builder {
public:
    Builder(const SyncMode& mode, const SyncHistory* history) : m_mode(mode), m_history(history) {}

    // Where the right side's names differ from the left's (canonically equivalent names were
    // paired), operations must act on the right's own names, also below such a folder.
    void noteRightPaths(const std::vector<FolderComparisonNode>& nodes, const std::string& parentRight,
                        const std::string& parentPath) {
        for (const FolderComparisonNode& node : nodes) {
            // A node's own right path wins. Otherwise, if the parent has the same path on both
            // sides, so does the node; if not, its name is appended to the parent's right path.
            // With a folder X that is Y on the right, the child X/a becomes Y/a.
            std::string right = node.rightRelativePath      ? *node.rightRelativePath
                                : parentRight == parentPath ? node.relativePath
                                                            : parentRight + "/" + std::string(node.name());
            // Only differing paths are stored, so a failed lookup later means that both sides use
            // the same path.
            if (right != node.relativePath) m_rightPaths.emplace(node.relativePath, right);
            if (node.children) noteRightPaths(*node.children, right, node.relativePath);
        }
    }

    void noteMovedFiles(const std::vector<MovedFile>& movedFiles) {
        bool leftToRight = m_mode.direction == TransferDirection::leftToRight;
        for (const MovedFile& moved : movedFiles) {
            // Keyed by the path on the source side, which is the name the file is to get, while
            // m_movedAway takes its present path on the destination side. Mirroring left to right
            // with "new" on the left and "old" on the right, the walk plans a move at "new" and
            // skips the trashing of "old".
            m_moves.emplace(leftToRight ? moved.leftPath : moved.rightPath, moved);
            m_movedAway.insert(leftToRight ? moved.rightPath : moved.leftPath);
        }
    }

    void visit(const std::vector<FolderComparisonNode>& nodes) {
        for (const FolderComparisonNode& node : nodes) {
            if (m_mode.kind == Kind::copySelected) {
                // A selected folder is taken whole and not searched further, so a selected item
                // inside it doesn't get a second operation.
                if (m_mode.paths.contains(node.relativePath)) {
                    createMissingAncestors(node);
                    copyEverything(node, m_mode.direction, /*replaceDifferent=*/true);
                } else if (node.children) {
                    // The stack holds the unselected folders above the current node, outermost
                    // first, for createMissingAncestors. It must be popped after the children, or
                    // siblings would seem to lie inside this folder.
                    m_ancestors.push_back(&node);
                    visit(*node.children);
                    m_ancestors.pop_back();
                }
                // A selection is copied whatever the status says, so the status cases below serve
                // the other three modes.
                continue;
            }
            switch (node.status.type) {
                case FolderComparisonStatus::identical: break;
                case FolderComparisonStatus::different:
                    // A folder differs only through what it contains, so the decisions are left to
                    // its children.
                    if (node.children) {
                        visit(*node.children);
                    } else {
                        handleDifferentFile(node);
                    }
                    break;
                case FolderComparisonStatus::leftOnly: handleOneSided(node, PaneSide::left); break;
                case FolderComparisonStatus::rightOnly: handleOneSided(node, PaneSide::right); break;
                case FolderComparisonStatus::kindMismatch: handleKindMismatch(node); break;
                case FolderComparisonStatus::unreadable:
                    conflict(node, "Can't be read: " + node.status.message());
                    break;
            }
        }
    }

    SyncPlan finish() {
        // Paths where something will be put. An item to be trashed at such a path is in the way
        // and has to go first.
        std::set<std::string> madePaths;
        for (const SyncOperation& operation : m_copies) madePaths.insert(operation.relativePath);
        for (const SyncOperation& operation : m_folders) madePaths.insert(operation.relativePath);

        for (auto* list : {&m_folders, &m_copies, &m_trash}) {
            for (SyncOperation& operation : *list) {
                // Must happen before the lists are merged, as the plan receives copies of these
                // operations.
                if (auto it = m_rightPaths.find(operation.relativePath); it != m_rightPaths.end())
                    operation.rightPath = it->second;
            }
        }
        SyncPlan plan{m_mode, std::nullopt, {}, m_conflicts};
        std::unordered_set<std::string> first;
        // Clears the occupied paths. When a mirror replaces a folder "x" with a file "x", the old
        // folder has to be gone before the copy can take its name.
        for (const SyncOperation& operation : m_trash) {
            if (madePaths.contains(operation.relativePath)) {
                plan.operations.push_back(operation);
                first.insert(operation.id());
            }
        }
        // Shallow folders come first, so that a parent exists before its subfolders and before the
        // copies that go into them.
        std::vector<SyncOperation> folders = byDepth(m_folders, /*deepestFirst=*/false);
        plan.operations.insert(plan.operations.end(), folders.begin(), folders.end());
        // Copies include the renames, which have to run before the remaining trashings: a file
        // renamed out of a folder that is about to be trashed must leave it first.
        plan.operations.insert(plan.operations.end(), m_copies.begin(), m_copies.end());
        std::vector<SyncOperation> rest;
        // Skips what was already placed at the front, so that no item is trashed twice.
        for (const SyncOperation& operation : m_trash) {
            if (!first.contains(operation.id())) rest.push_back(operation);
        }
        rest = byDepth(rest, /*deepestFirst=*/true);
        plan.operations.insert(plan.operations.end(), rest.begin(), rest.end());
        return plan;
    }

private:
    void conflict(const FolderComparisonNode& node, std::string reason) {
        m_conflicts.push_back({node.relativePath, std::move(reason)});
    }

    void handleOneSided(const FolderComparisonNode& node, PaneSide present) {
        switch (m_mode.kind) {
            case Kind::update:
                // An item found on the destination alone is left where it is, since an update
                // deletes nothing.
                if (present == sourceOf(m_mode.direction))
                    copyEverything(node, m_mode.direction, /*replaceDifferent=*/false);
                break;
            case Kind::mirror:
                if (present == sourceOf(m_mode.direction)) {
                    copyEverything(node, m_mode.direction, /*replaceDifferent=*/true);
                } else {
                    moveToTrash(node, present, "Only on the " + sideWord(present) + " side");
                }
                break;
            case Kind::updateBoth:
                // An entry shows that both sides had the item at the last sync, so its absence now
                // means a deletion. Without an entry, or without any history, it counts as new and
                // is copied to the other side.
                if (m_history && m_history->entry(node.relativePath)) {
                    handleDeletedSinceLastSync(node, present);
                    break;
                }
                copyEverything(node, directionFrom(present), /*replaceDifferent=*/false);
                break;
            // Not reached from visit, which deals with selections before it looks at the status.
            case Kind::copySelected: break;
        }
    }

    static Newer newerSide(const FolderItem& left, const FolderItem& right) {
        if (!left.modificationDate || !right.modificationDate) return Newer::neither;
        // Positive when the left file is the later one. The comparisons are strict, so a gap of
        // exactly the tolerance counts as neither.
        double leftLater = secondsBetween(*right.modificationDate, *left.modificationDate);
        if (leftLater > SyncPlanner::dateTolerance) return Newer::left;
        if (-leftLater > SyncPlanner::dateTolerance) return Newer::right;
        return Newer::neither;
    }

    void handleDifferentFile(const FolderComparisonNode& node) {
        if (!node.left || !node.right) return;
        switch (m_mode.kind) {
            case Kind::update: {
                Newer newer = newerSide(*node.left, *node.right);
                PaneSide source = sourceOf(m_mode.direction);
                if (newer == Newer::neither) {
                    // Without a clear winner, copying either way could overwrite the version the
                    // user wants, so both files stay.
                    conflict(node, "Both files have the same date but different contents");
                } else if ((newer == Newer::left) == (source == PaneSide::left)) {
                    addReplace(node, m_mode.direction, "Newer on the " + sideWord(source) + " side");
                } else {
                    conflict(node,
                             "The " + sideWord(targetOf(m_mode.direction)) + " file is newer, so it isn't replaced");
                }
                break;
            }
            case Kind::mirror:
                // A mirror ignores the dates, so a newer file on the destination is replaced too.
                addReplace(node, m_mode.direction,
                           "Different from the " + sideWord(sourceOf(m_mode.direction)) + " side");
                break;
            case Kind::updateBoth:
                // With a history the two dates are no longer compared with each other. What counts
                // is which file has departed from its recorded stamp, so even an edit that carries
                // an older date is noticed.
                if (m_history) {
                    handleChangedSinceLastSync(node);
                    break;
                }
                switch (newerSide(*node.left, *node.right)) {
                    case Newer::left: addReplace(node, TransferDirection::leftToRight, "Newer on the left side"); break;
                    case Newer::right:
                        addReplace(node, TransferDirection::rightToLeft, "Newer on the right side");
                        break;
                    case Newer::neither: conflict(node, "Both files have the same date but different contents"); break;
                }
                break;
            case Kind::copySelected: break;
        }
    }

    void handleChangedSinceLastSync(const FolderComparisonNode& node) {
        const SyncHistory::Entry* entry = m_history->entry(node.relativePath);
        // An entry for a folder says nothing about a file that now has the same path, so it is
        // treated like no entry.
        if (!entry || entry->isFolder) {
            conflict(node, "Added on both sides since the last sync, with different contents");
            return;
        }
        // A missing stamp counts as changed, which leans towards a conflict. If both stamps say 3
        // bytes and the left file now has 4, the left alone has changed and replaces the right.
        bool leftUnchanged = entry->left && entry->left->matches(node.left);
        bool rightUnchanged = entry->right && entry->right->matches(node.right);
        if (!leftUnchanged && rightUnchanged) {
            addReplace(node, TransferDirection::leftToRight, "Changed on the left side since the last sync");
        } else if (leftUnchanged && !rightUnchanged) {
            addReplace(node, TransferDirection::rightToLeft, "Changed on the right side since the last sync");
        } else if (!leftUnchanged) {
            conflict(node, "Changed on both sides since the last sync");
        } else {
            // Both stamps match although the contents differ, so the record can't tell which file
            // to keep.
            conflict(node, "The files differ, but neither looks changed since the last sync");
        }
    }

    void handleDeletedSinceLastSync(const FolderComparisonNode& node, PaneSide present) {
        PaneSide deleted = opposite(present);
        // Trashing is planned only if the remaining item is still as it was at the last sync.
        // Otherwise newer work would follow the deletion, so it is left as a conflict.
        if (isUnchanged(node, present, *m_history)) {
            moveToTrash(node, present, "Deleted on the " + sideWord(deleted) + " side since the last sync");
        } else {
            conflict(node, "Deleted on the " + sideWord(deleted) + " side, but changed on the " + sideWord(present) +
                               " side since the last sync");
        }
    }

    // A folder is unchanged if it was recorded as a folder and so was everything now inside it,
    // unchanged in turn. A file added since has no entry and makes each folder above it count as
    // changed, which keeps it out of the Trash. An item removed from the folder since isn't
    // noticed, as only present children are checked.
    static bool isUnchanged(const FolderComparisonNode& node, PaneSide side, const SyncHistory& history) {
        const SyncHistory::Entry* entry = history.entry(node.relativePath);
        if (!entry) return false;
        const std::optional<FolderItem>& item = itemOn(node, side);
        if (node.children) {
            if (!entry->isFolder || !item || !isFolder(*item)) return false;
            for (const FolderComparisonNode& child : *node.children) {
                if (!isUnchanged(child, side, history)) return false;
            }
            return true;
        }
        const std::optional<SyncHistory::Stamp>& stamp = entry->stamp(side);
        // A folder whose children aren't listed ends up here too and counts as changed, because a
        // stamp doesn't match a folder.
        return stamp && stamp->matches(item);
    }

    void handleKindMismatch(const FolderComparisonNode& node) {
        // Only a mirror has a side that may be discarded as a whole; the other modes leave the
        // choice to the user.
        if (m_mode.kind != Kind::mirror) {
            conflict(node, "A file on one side and a folder on the other");
            return;
        }
        PaneSide destination = targetOf(m_mode.direction);
        const std::optional<FolderItem>& source = itemOn(node, sourceOf(m_mode.direction));
        const std::optional<FolderItem>& existing = itemOn(node, destination);
        // Shares its path with the copy below, which is how finish() knows to put it in front.
        m_trash.push_back({.relativePath = node.relativePath,
                           .action = Action::moveToTrash,
                           .target = destination,
                           .expectedTarget = existing,
                           .containedFiles = fileCount(node, destination),
                           .reason = "A " + kindWord(source) + " replaces this " + kindWord(existing)});
        // A source folder is planned as one copy without visiting its children. Its byte count is
        // 0, as bytesOf measures regular files alone.
        m_copies.push_back({.relativePath = node.relativePath,
                            .action = Action::copy,
                            .target = destination,
                            .expectedSource = source,
                            .byteCount = bytesOf(source),
                            .reason = "Replaces the " + kindWord(existing) + " moved to the Trash"});
    }

    // A selected item deep inside a folder that the destination lacks needs that folder first.
    void createMissingAncestors(const FolderComparisonNode& node) {
        PaneSide source = sourceOf(m_mode.direction);
        PaneSide destination = targetOf(m_mode.direction);
        // If the destination has the item, the folders above it are there as well. If the source
        // lacks it, nothing will be copied and no folder is needed.
        if (!itemOn(node, source) || itemOn(node, destination)) return;
        // Selecting "a/b/c" when the destination has only "a" creates "a/b" and nothing else.
        for (const FolderComparisonNode* ancestor : m_ancestors) {
            const std::optional<FolderItem>& sourceItem = itemOn(*ancestor, source);
            if (itemOn(*ancestor, destination) || !sourceItem || !isFolder(*sourceItem)) continue;
            addCreateFolder(*ancestor, destination, sourceItem);
        }
    }

    void addCreateFolder(const FolderComparisonNode& node, PaneSide destination,
                         const std::optional<FolderItem>& sourceItem) {
        SyncOperation operation{.relativePath = node.relativePath,
                                .action = Action::createFolder,
                                .target = destination,
                                .expectedSource = sourceItem,
                                .reason = "Missing on the " + sideWord(destination) + " side"};
        // Selected items can share missing ancestors: "a/x" and "a/y" both ask for "a", and the
        // second request is dropped by its id.
        if (!m_folderIds.insert(operation.id()).second) return;
        m_folders.push_back(std::move(operation));
    }

    // Plans the transfer of a node and what lies below it. With replaceDifferent false it only
    // fills gaps, so a file that exists on the destination stays as it is. Items found on the
    // destination alone are neither copied nor trashed here.
    void copyEverything(const FolderComparisonNode& node, TransferDirection direction, bool replaceDifferent) {
        PaneSide sourceSide = sourceOf(direction);
        PaneSide destination = targetOf(direction);
        const std::optional<FolderItem>& source = itemOn(node, sourceSide);
        const std::optional<FolderItem>& existing = itemOn(node, destination);
        if (!source) return;
        if (isFolder(*source)) {
            if (!existing) {
                addCreateFolder(node, destination, source);
            } else if (!isFolder(*existing)) {
                // Stops at this folder, since its children can't be placed below a file.
                conflict(node, "A file on one side and a folder on the other");
                return;
            }
            if (!node.children) return;
            for (const FolderComparisonNode& child : *node.children) {
                if (isIdentical(child)) continue;
                if (child.status.type == FolderComparisonStatus::unreadable) {
                    // One unreadable child becomes a conflict, and its siblings are still copied.
                    conflict(child, "Can't be read: " + child.status.message());
                    continue;
                }
                if (!itemOn(child, sourceSide)) continue;
                copyEverything(child, direction, replaceDifferent);
            }
            return;
        }
        if (!existing) {
            // Filled for mirrors alone, so the other modes copy a missing file even if the
            // destination has it under another name.
            if (auto it = m_moves.find(node.relativePath); it != m_moves.end()) {
                bool leftToRight = direction == TransferDirection::leftToRight;
                const MovedFile& moved = it->second;
                // The file is renamed where it lies on the destination side, under that side's own name.
                std::string originalPath = leftToRight ? rightPathOf(moved.rightPath) : moved.leftPath;
                // The expected target is the item at its old path, as nothing exists yet at the
                // new one. The byte count stays 0 because a rename copies no contents.
                m_copies.push_back({.relativePath = node.relativePath,
                                    .action = Action::move,
                                    .originalPath = originalPath,
                                    .target = destination,
                                    .expectedSource = source,
                                    .expectedTarget = leftToRight ? moved.right : moved.left,
                                    .reason = "Renamed from " + originalPath});
            } else {
                m_copies.push_back({.relativePath = node.relativePath,
                                    .action = Action::copy,
                                    .target = destination,
                                    .expectedSource = source,
                                    .byteCount = bytesOf(source),
                                    .reason = "Missing on the " + sideWord(destination) + " side"});
            }
            return;
        }
        // Identical items need the check here because a selected node arrives without its status
        // having been looked at.
        if (!replaceDifferent || isIdentical(node)) return;
        if (isFolder(*existing)) {
            conflict(node, "A file on one side and a folder on the other");
            return;
        }
        addReplace(node, direction, "Different from the " + sideWord(sourceSide) + " side");
    }

    const std::string& rightPathOf(const std::string& relativePath) const {
        auto it = m_rightPaths.find(relativePath);
        return it == m_rightPaths.end() ? relativePath : it->second;
    }

    void moveToTrash(const FolderComparisonNode& node, PaneSide side, std::string reason) {
        // A move takes this file to its new name, so trashing it as well would lose it. A folder
        // is still trashed even if moved files lie in it, since they are renamed out beforehand.
        if (!node.children && m_movedAway.contains(node.relativePath)) return;
        m_trash.push_back({.relativePath = node.relativePath,
                           .action = Action::moveToTrash,
                           .target = side,
                           .expectedTarget = itemOn(node, side),
                           .containedFiles = fileCount(node, side),
                           .reason = std::move(reason)});
    }

    // Counts the leaves that would really go to the Trash; folders themselves add nothing. A
    // folder with files "a" and "b", where "a" is renamed elsewhere, gives 1.
    int fileCount(const FolderComparisonNode& node, PaneSide side) const {
        if (!node.children) return m_movedAway.contains(node.relativePath) ? 0 : 1;
        int count = 0;
        for (const FolderComparisonNode& child : *node.children) {
            if (itemOn(child, side)) count += fileCount(child, side);
        }
        return count;
    }

    void addReplace(const FolderComparisonNode& node, TransferDirection direction, std::string reason) {
        const std::optional<FolderItem>& source = itemOn(node, sourceOf(direction));
        // The byte count is that of the incoming file, not of the one it replaces.
        m_copies.push_back({.relativePath = node.relativePath,
                            .action = Action::replace,
                            .target = targetOf(direction),
                            .expectedSource = source,
                            .expectedTarget = itemOn(node, targetOf(direction)),
                            .byteCount = bytesOf(source),
                            .reason = std::move(reason)});
    }

    SyncMode m_mode;
    // Null unless both sides are being updated and a history was given; the handlers for that mode
    // branch on it.
    const SyncHistory* m_history;
    std::vector<SyncOperation> m_folders;
    std::vector<SyncOperation> m_copies;
    std::vector<SyncOperation> m_trash;
    std::vector<SyncConflict> m_conflicts;
    // Keyed by path on the source side, unlike m_movedAway below, which holds paths on the
    // destination side.
    std::map<std::string, MovedFile> m_moves;
    std::set<std::string> m_movedAway;
    std::vector<const FolderComparisonNode*> m_ancestors;
    std::unordered_set<std::string> m_folderIds;
    std::map<std::string, std::string> m_rightPaths;
};

}  // namespace

SyncPlan SyncPlanner::plan(const FolderComparisonResult& result, const SyncMode& mode,
                           const std::optional<SyncHistory>& history) {
    // The other modes take their direction from the user and ignore a history. The pointer refers
    // to the caller's value, which outlives the builder.
    const SyncHistory* used = mode.kind == Kind::updateBoth && history ? &*history : nullptr;
    Builder builder(mode, used);
    // The two empty parents are equal, so top-level nodes without a right path of their own keep
    // their relative path.
    builder.noteRightPaths(result.nodes, "", "");
    if (mode.kind == Kind::mirror) builder.noteMovedFiles(result.movedFiles);
    builder.visit(result.nodes);
    SyncPlan plan = builder.finish();
    // Stays empty when a history was passed but played no part in the plan.
    if (used) plan.lastSync = used->date;
    return plan;
}

}  // namespace brindleaf
