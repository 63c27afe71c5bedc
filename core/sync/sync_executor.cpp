/*
 * Applies the operations of a sync plan to two folder roots and records an outcome for each
 * selected one. run() checks for cancellation between operations and hands each to perform(),
 * which confines the target path through url() and branches on the action. Copies are written
 * under a temporary name in the target's folder and then renamed, with replaceWith() handling the
 * case where an old version has to give way. Expected states from the plan are compared with the
 * disk before an existing item is touched, and problems come back as results.
 */
#include "core/sync/sync_executor.h"

#include <sys/stat.h>

#include <cerrno>
#include <thread>

#include "core/base/cancellation.h"
#include "core/base/files.h"
#include "core/base/paths.h"
#include "core/base/uuid.h"

namespace brindleaf {

namespace fs = std::filesystem;
using namespace syncsupport;
using Action = SyncOperation::Action;
using Result = SyncOutcome::Result;

namespace {

constexpr const char* kOutside = "The path is outside the compared folders";
constexpr std::size_t kMaximumNameBytes = 255;

// The character after the prefix must be a slash: with root "/a/L", the path "/a/Left" has 'e'
// there and is refused. The root "/" already ends in its slash, so it needs its own test.
bool isStrictlyInside(const std::string& path, const std::string& root) {
    if (root == "/") return path.size() > 1 && path[0] == '/';
    return path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

bool isSameOrInside(const std::string& path, const std::string& root) {
    return path == root || isStrictlyInside(path, root);
}

// stat() follows links, so a link to a folder counts as a folder.
bool isFolderAt(const fs::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Used while another failure is being reported, so an error here must not replace that one.
void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// Cuts a UTF-8 name to at most `limit` bytes without splitting a character.
std::string shortened(const std::string& name, std::size_t limit) {
    if (name.size() <= limit) return name;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

}  // namespace

SyncExecutor::SyncExecutor(const fs::path& left, const fs::path& right, TrashFunction trash)
    : m_left(standardizedRoot(left)), m_right(standardizedRoot(right)), m_trash(std::move(trash)) {}

std::string SyncExecutor::temporaryName(const std::string& targetName) {
    const std::string suffix = ".brindleaf-" + Uuid::random().text();
    // The suffix takes 11 + 36 = 47 bytes and the leading dot one, which leaves 207 for the name.
    return "." + shortened(targetName, kMaximumNameBytes - 1 - suffix.size()) + suffix;
}

std::optional<fs::path> SyncExecutor::url(const std::string& relativePath, PaneSide side) const {
    // Joining an absolute path to the base would discard the base, so a leading slash is refused
    // first.
    if (relativePath.empty() || relativePath.front() == '/') return std::nullopt;
    const fs::path& base = root(side);
    fs::path candidate = paths::standardized(base / relativePath);
    if (!isStrictlyInside(candidate.string(), base.string())) return std::nullopt;

    // The comparison may have followed links, or a folder may have become a link since: the
    // folder that will hold the item must really lie inside the root.
    std::optional<fs::path> realRoot = resolvedPath(base);
    std::optional<fs::path> realParent = resolvedPath(paths::deletingLastPathComponent(candidate));
    if (!realRoot || !realParent || !isSameOrInside(realParent->string(), realRoot->string())) return std::nullopt;
    // Only the parent is resolved. The last component stays as it is, so when the item is itself a
    // link, the link is acted on and not what it points to.
    return *realParent / paths::lastPathComponent(candidate);
}

bool SyncExecutor::matches(const std::optional<FolderItem>& current, const std::optional<FolderItem>& expected) {
    if (!current && !expected) return true;
    if (!current || !expected) return false;
    // Folders match whatever their size and date, so changes inside one don't block an operation
    // on it. For other items, kind, size and date must all agree.
    if (isFolder(*current) && isFolder(*expected)) return true;
    return current->kind == expected->kind && current->size == expected->size &&
           current->modificationDate == expected->modificationDate;
}

SyncReport SyncExecutor::run(const SyncPlan& plan, const std::optional<std::set<std::string>>& only,
                             SyncProgress* progress) const {
    SyncReport report{plan.mode, m_left, m_right, {}, plan.conflicts, currentDate(), {}, false};
    // The pointers lead into `plan.operations`, which must stay unchanged during the run. Plan
    // order is kept, and ids in `only` that match nothing have no effect.
    std::vector<const SyncOperation*> selected;
    for (const SyncOperation& operation : plan.operations) {
        if (!only || only->contains(operation.id())) selected.push_back(&operation);
    }
    for (std::size_t index = 0; index < selected.size(); ++index) {
        const SyncOperation& operation = *selected[index];
        if (isCancelled()) {
            // Starts at the current index, because this operation hasn't begun either.
            for (std::size_t rest = index; rest < selected.size(); ++rest)
                report.outcomes.push_back({*selected[rest], Result::notRun()});
            report.wasStopped = true;
            break;
        }
        if (progress) progress->begin(operation.relativePath);
        Result result = perform(operation);
        // Skipped and failed operations count as finished but add no bytes. This has to come
        // before the next line, which moves `result` away.
        if (progress) progress->finish(result.kind == Result::Kind::done ? operation.byteCount : 0);
        report.outcomes.push_back({operation, std::move(result)});
        std::this_thread::yield();
    }
    report.finished = currentDate();
    return report;
}

Result SyncExecutor::perform(const SyncOperation& operation) const {
    std::optional<fs::path> target = url(operation.path(operation.target), operation.target);
    if (!target) return Result::failed(kOutside);
    switch (operation.action) {
        case Action::createFolder: {
            // A folder that is already there counts as done, so repeating the operation does no
            // harm.
            if (std::optional<FolderItem> existing = currentItem(*target)) {
                if (isFolder(*existing)) return Result::done();
                return Result::skipped("Something else now exists at this path");
            }
            // mkdir() makes one level only, so a parent that doesn't exist is reported as a
            // failure and not created.
            if (::mkdir(target->c_str(), 0777) != 0) return Result::failed(files::errnoMessage(errno));
            return Result::done();
        }
        case Action::moveToTrash:
            if (!matches(currentItem(*target), operation.expectedTarget))
                return Result::skipped("It changed since the comparison");
            try {
                m_trash(*target);
            } catch (const std::exception& error) {
                return Result::failed("Couldn't move it to the Trash: " + reasonText(error));
            }
            return Result::done();
        case Action::move: return performMove(operation, *target);
        case Action::copy:
        case Action::replace: return performCopy(operation, *target);
    }
    return Result::failed(kOutside);
}

Result SyncExecutor::performCopy(const SyncOperation& operation, const fs::path& target) const {
    std::optional<fs::path> source = url(operation.path(operation.source()), operation.source());
    if (!source) return Result::failed(kOutside);
    if (!matches(currentItem(*source), operation.expectedSource))
        return Result::skipped("The " + sideWord(operation.source()) + " item changed since the comparison");
    const bool replacing = operation.action == Action::replace;
    const std::string targetChanged = "The " + sideWord(operation.target) + " item changed since the comparison";
    // A plain copy expects nothing at the target, a replacement expects the item the comparison
    // saw.
    if (!matches(currentItem(target), replacing ? operation.expectedTarget : std::nullopt))
        return Result::skipped(targetChanged);
    fs::path parent = paths::deletingLastPathComponent(target);
    if (!isFolderAt(parent)) return Result::failed("The folder it goes into doesn't exist");

    // A sibling of the target lies in the same folder, so putting it in place is a rename and a
    // half-written copy never bears the target's name.
    fs::path temporary = parent / temporaryName(paths::lastPathComponent(target));
    try {
        files::copyNoReplace(*source, temporary);
    } catch (const std::exception& error) {
        removeQuietly(temporary);
        return Result::failed("Couldn't copy: " + reasonText(error));
    }
    // From here replaceWith() is responsible for removing the temporary copy.
    if (replacing) return replaceWith(temporary, target);
    try {
        // Never over something that appeared since the check.
        files::moveNoReplace(temporary, target);
    } catch (const std::exception& error) {
        removeQuietly(temporary);
        auto* system = dynamic_cast<const files::SystemError*>(&error);
        // EEXIST means an item arrived after the check above, so the text is the same, but the
        // result is a failure and not a skip.
        if (system && system->code() == EEXIST) return Result::failed(targetChanged);
        return Result::failed("Couldn't put the copy in place: " + reasonText(error));
    }
    return Result::done();
}

// The old version steps aside into a folder of its own beside the target, the complete copy takes
// its name, and only then does the old version go to the Trash: whichever step fails, the folder
// still holds one of the two versions, and the old one is never lost.
Result SyncExecutor::replaceWith(const fs::path& temporary, const fs::path& target) const {
    const fs::path parent = paths::deletingLastPathComponent(target);
    const std::string name = paths::lastPathComponent(target);
    // The old version keeps its own name inside this folder, so that is the name the trash
    // function sees. The folder is later removed with rmdir(), which refuses while anything is
    // still in it.
    const fs::path aside = parent / temporaryName(name);
    const fs::path old = aside / name;
    if (::mkdir(aside.c_str(), 0700) != 0) {
        // Saved at once, because the cleanup below can overwrite errno.
        const int code = errno;
        removeQuietly(temporary);
        return Result::failed("Couldn't put the copy in place, so nothing was changed: " + files::errnoMessage(code));
    }
    // A plain rename cannot replace anything here: the folder was just made, empty, for this alone.
    if (::rename(target.c_str(), old.c_str()) != 0) {
        const int code = errno;
        removeQuietly(temporary);
        ::rmdir(aside.c_str());
        return Result::failed("Couldn't put the copy in place, so nothing was changed: " + files::errnoMessage(code));
    }
    const std::string kept = "\u201C" + old.string() + "\u201D";
    try {
        // Never over something that appeared since the old version stepped aside.
        files::moveNoReplace(temporary, target);
    } catch (const std::exception& error) {
        const std::string reason = reasonText(error);
        // Removed before the old version returns: on a full disk this frees the space that moving
        // it back may need.
        removeQuietly(temporary);
        try {
            files::moveNoReplace(old, target);
            ::rmdir(aside.c_str());
            return Result::failed("Couldn't put the copy in place, so nothing was changed: " + reason);
        } catch (const std::exception&) {
            // Something took the name meanwhile: it stays, and the old version goes where it can be restored from.
        }
        try {
            m_trash(old);
        } catch (const std::exception&) {
            // The folder beside the target stays here, since it still holds the old version that
            // the message points to.
            return Result::failed("Couldn't put the copy in place; the old version is kept as " + kept + ": " + reason);
        }
        ::rmdir(aside.c_str());
        return Result::failed("Couldn't put the copy in place; the old version is in the Trash: " + reason);
    }
    try {
        m_trash(old);
    } catch (const std::exception& error) {
        const std::string reason = reasonText(error);
        // Undo: the new copy steps aside again and the old version returns.
        const fs::path undone = parent / temporaryName(name);
        try {
            files::moveNoReplace(target, undone);
        } catch (const std::exception&) {
            // The new copy stays at the target, and the old version stays in its folder.
            return Result::failed("Couldn't move the old version to the Trash; it is kept as " + kept + ": " + reason);
        }
        try {
            files::moveNoReplace(old, target);
        } catch (const std::exception&) {
            try {
                // The old version couldn't return, so the copy gets the name back rather than
                // leaving the target empty.
                files::moveNoReplace(undone, target);
            } catch (const std::exception&) {
                return Result::failed("Couldn't move the old version to the Trash; it is kept as " + kept +
                                      " and the copy as \u201C" + undone.string() + "\u201D: " + reason);
            }
            return Result::failed("Couldn't move the old version to the Trash; it is kept as " + kept + ": " + reason);
        }
        // Only now, with the old version back under its name, may the new copy be deleted.
        removeQuietly(undone);
        ::rmdir(aside.c_str());
        return Result::failed("Couldn't move the old version to the Trash, so nothing was changed: " + reason);
    }
    ::rmdir(aside.c_str());
    return Result::done();
}

// Renames an item within the target side, from `originalPath` to the operation's path. The item on
// the other side is only checked, never read or changed.
Result SyncExecutor::performMove(const SyncOperation& operation, const fs::path& target) const {
    if (!operation.originalPath) return Result::failed(kOutside);
    std::optional<fs::path> old = url(*operation.originalPath, operation.target);
    std::optional<fs::path> source = url(operation.path(operation.source()), operation.source());
    if (!old || !source) return Result::failed(kOutside);
    if (!matches(currentItem(*source), operation.expectedSource))
        return Result::skipped("The " + sideWord(operation.source()) + " item changed since the comparison");
    // For a move, `expectedTarget` describes the item at its old path; the new path must be free.
    if (!matches(currentItem(*old), operation.expectedTarget))
        return Result::skipped("The " + sideWord(operation.target) + " file changed since the comparison");
    if (currentItem(target)) return Result::skipped("Something now exists at this path");
    if (!isFolderAt(paths::deletingLastPathComponent(target)))
        return Result::failed("The folder it goes into doesn't exist");
    try {
        files::moveNoReplace(*old, target);
    } catch (const std::exception& error) {
        auto* system = dynamic_cast<const files::SystemError*>(&error);
        // The name was taken between the check above and the rename, so the outcome is the same as
        // if the check had seen it.
        if (system && system->code() == EEXIST) return Result::skipped("Something now exists at this path");
        return Result::failed("Couldn't rename it: " + reasonText(error));
    }
    return Result::done();
}

}  // namespace brindleaf
