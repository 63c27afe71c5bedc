/*
 * Changes items on disk: renames them, creates folders, copies dates and tags, and copies or moves
 * lists of items to a destination. Existence is tested on the entry itself, so a link counts as an
 * item even when its target is gone. Calls on a single item throw, either a `Failure` that
 * explains a bad, taken or missing name or a system error with its number. Dating a folder's
 * contents and transferring a list instead carry on past an item that fails and return what went
 * wrong. Renames and transfers go through moves and copies that refuse an occupied target, and
 * transfers also remove parent folders made for an item that then failed.
 */
#include "core/folders/folder_item_operations.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <unordered_set>

#include "core/base/cancellation.h"
#include "core/base/files.h"
#include "core/base/paths.h"
#include "core/base/unicode.h"
#include "core/folders/folder_comparer.h"

namespace brindleaf::FolderItemOperations {

namespace {

namespace fs = std::filesystem;

const std::string kOpen = "\u201C";
const std::string kClose = "\u201D";
const char* const kTagsAttribute = "user.xdg.tags";

// `status` is written only when the item is found, so callers may read it only after a true
// result. Any failure of lstat counts as not found.
bool itemExists(const fs::path& path, struct stat* status = nullptr) {
    struct stat st;
    bool found = ::lstat(path.c_str(), &st) == 0;
    if (found && status) *status = st;
    return found;
}

// Works on code points, since white space outside ASCII takes several bytes in UTF-8. For " a b "
// begin stops at 1 and end at 4, which leaves "a b"; a text of nothing but white space becomes
// empty.
std::string trimmed(const std::string& text) {
    std::u32string scalars = unicode::toUtf32(std::string_view(text));
    std::size_t begin = 0;
    std::size_t end = scalars.size();
    while (begin < end && unicode::isWhiteSpace(scalars[begin])) ++begin;
    while (end > begin && unicode::isWhiteSpace(scalars[end - 1])) --end;
    if (begin == 0 && end == scalars.size()) return text;  // keeps bytes of names that are not UTF-8
    return unicode::utf8FromUtf32(std::u32string_view(scalars).substr(begin, end - begin));
}

struct timespec timespecOf(FolderDate date) {
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(date.time_since_epoch()).count();
    struct timespec time;
    time.tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
    time.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    // Division rounds toward zero, but a timespec needs nanoseconds from 0 to 999999999. Half past
    // one second before 1970 is -1500000000, which gives -1 s and -500000000 ns, corrected here to
    // -2 s and 500000000 ns.
    if (time.tv_nsec < 0) {
        time.tv_nsec += 1000000000;
        --time.tv_sec;
    }
    return time;
}

// Sets the modification date of the item itself; a link is changed, not its target.
int setDate(const fs::path& path, const struct timespec& date) {
    struct timespec times[2];
    // The first slot is the access time, which UTIME_OMIT leaves as it is, whatever the seconds
    // say.
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = date;
    // The error number is returned, zero for success, so that one caller can throw it and another
    // can collect it.
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// The real path of the nearest existing ancestor (links and relative pieces resolved) with the
// missing rest appended: a destination that does not exist yet but is reached through a link or
// a relative path is then compared where it will really be.
fs::path realPathAllowingMissing(const fs::path& path) {
    // Made absolute first, so that the climb through parents ends at the root.
    fs::path existing = path.is_absolute() ? path : fs::current_path() / path;
    std::vector<fs::path> missing;
    char buffer[PATH_MAX];
    for (;;) {
        if (::realpath(existing.c_str(), buffer)) break;
        fs::path parent = existing.parent_path();
        // The root is its own parent: nothing is left to resolve, so the path is only tidied as
        // text.
        if (parent == existing) return paths::standardized(path);
        missing.push_back(existing.filename());
        existing = std::move(parent);
    }
    fs::path result(buffer);
    // Pieces were gathered from the innermost outward, so they go back in reverse. With /a/link
    // leading to /b, the path /a/link/x/y collects y, then x, and becomes /b/x/y.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) result /= *it;
    return paths::standardized(result);
}

// Creates the missing folders above `target` and returns those it made, outermost first.
std::vector<fs::path> createParentFolders(const fs::path& target) {
    // Collected from the innermost folder up to the first one that exists, then created in
    // reverse, as mkdir needs the parent to be there.
    std::vector<fs::path> needed;
    for (fs::path folder = target.parent_path(); !folder.empty() && !itemExists(folder);
         folder = folder.parent_path()) {
        needed.push_back(folder);
        if (folder == folder.parent_path()) break;
    }
    std::vector<fs::path> made;
    for (auto it = needed.rbegin(); it != needed.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) == 0) {
            // Only folders made by this call are recorded. One that appeared in the meantime
            // (EEXIST) belongs to someone else and must not be removed by an undo.
            made.push_back(*it);
        } else if (errno != EEXIST) {
            // Saved before the undo, as a failing rmdir would overwrite errno. The undo goes
            // innermost first because rmdir takes only empty folders.
            int code = errno;
            for (auto undo = made.rbegin(); undo != made.rend(); ++undo) ::rmdir(undo->c_str());
            files::throwSystemError(code, "Could not create", *it);
        }
    }
    return made;
}

// A path counts as inside itself. The character after the prefix must be a slash, so /a/bc is not
// inside /a/b; the root already ends in its slash and needs its own case.
bool isInside(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              (folder == "/" || path[folder.size()] == '/'));
}

// Normalizing after lowercasing makes an accented letter equal to the same letter followed by a
// combining accent.
bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
    return unicode::nfc(std::string_view(unicode::lowercased(std::string_view(a)))) ==
           unicode::nfc(std::string_view(unicode::lowercased(std::string_view(b))));
}

}  // namespace

// The description is built before `name` is moved into the failure, since a moved-from string can
// no longer be relied on. The two makers below keep the same order.
Failure Failure::makeInvalidName(std::string name) {
    std::string description = kOpen + name + kClose + " can't be used as a name.";
    return Failure(invalidName, std::move(name), std::move(description),
                   "Names can't be empty, contain " + kOpen + "/" + kClose + " or a colon, or be " + kOpen + "." +
                       kClose + " or " + kOpen + ".." + kClose + ".");
}

Failure Failure::makeAlreadyExists(std::string name) {
    std::string description = "An item named " + kOpen + name + kClose + " already exists in this folder.";
    return Failure(alreadyExists, std::move(name), std::move(description), "Choose a different name.");
}

Failure Failure::makeMissing(std::string name) {
    std::string description = kOpen + name + kClose + " no longer exists.";
    return Failure(missing, std::move(name), std::move(description), "Compare the folders again to see what changed.");
}

// Returns the name to use, which may differ from the one given: " notes " becomes "notes". Callers
// must go on with the result and not with their argument.
std::optional<std::string> validName(const std::string& name) {
    std::string result = trimmed(name);
    if (result.empty() || result == "." || result == "..") return std::nullopt;
    // The length 3 is needed: without it the string would end at the zero byte, and a name holding
    // one would pass.
    if (result.find_first_of(std::string("/:\0", 3)) != std::string::npos) return std::nullopt;
    return result;
}

fs::path rename(const fs::path& item, const std::string& newName) {
    std::optional<std::string> name = validName(newName);
    if (!name) throw Failure::makeInvalidName(newName);
    struct stat current;
    if (!itemExists(item, &current)) throw Failure::makeMissing(paths::lastPathComponent(item));
    // Compared after trimming, so a new name that differs only by outer white space changes
    // nothing on disk.
    if (*name == paths::lastPathComponent(item)) return item;
    fs::path target = paths::deletingLastPathComponent(item) / *name;
    struct stat existing;
    if (itemExists(target, &existing) && existing.st_dev == current.st_dev && existing.st_ino == current.st_ino &&
        sameNameIgnoringCase(*name, paths::lastPathComponent(item))) {
        // A case-insensitive volume reports the item itself under its new spelling. Another hard
        // link to the same file is a different item: the no-replace move below refuses it.
        if (::rename(item.c_str(), target.c_str()) != 0) files::throwSystemError(errno, "Could not rename", item);
        return target;
    }
    try {
        files::moveNoReplace(item, target);
    } catch (const files::SystemError& error) {
        // An occupied target is learned from the move itself, so an item that appeared after the
        // check above is refused too.
        if (error.code() == EEXIST) throw Failure::makeAlreadyExists(*name);
        throw;
    }
    return target;
}

fs::path createFolder(const std::string& name, const fs::path& parent) {
    std::optional<std::string> valid = validName(name);
    if (!valid) throw Failure::makeInvalidName(name);
    fs::path target = parent / *valid;
    // Makes one level only: a missing `parent` is a system error. There is no check beforehand, as
    // mkdir reports a taken name itself.
    if (::mkdir(target.c_str(), 0777) != 0) {
        if (errno == EEXIST) throw Failure::makeAlreadyExists(*valid);
        files::throwSystemError(errno, "Could not create", target);
    }
    return target;
}

void copyModificationDate(const fs::path& source, const fs::path& target) {
    struct stat st;
    if (::lstat(source.c_str(), &st) != 0) files::throwSystemError(errno, "Could not read", source);
    if (!itemExists(target)) throw Failure::makeMissing(paths::lastPathComponent(target));
    // The file system's own timespec is passed on unconverted, so the nanoseconds survive. For a
    // link, on either side, the date is the link's own.
    if (int code = setDate(target, st.st_mtim)) files::throwSystemError(code, "Could not change the date of", target);
}

// A missing `item` throws; a date that cannot be set becomes a line of the result, and the rest
// are still tried. An empty result means that no attempt to set a date failed.
std::vector<std::string> setModificationDate(FolderDate date, const fs::path& item, bool includingContents) {
    struct stat st;
    if (!itemExists(item, &st)) throw Failure::makeMissing(paths::lastPathComponent(item));
    std::vector<fs::path> targets{item};
    if (includingContents && S_ISDIR(st.st_mode)) {
        std::error_code error;
        // Links below are listed as themselves and never descended into.
        for (auto it = fs::recursive_directory_iterator(item, fs::directory_options::skip_permission_denied, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            targets.push_back(it->path());
        }
    }
    struct timespec time = timespecOf(date);
    std::vector<std::string> failures;
    // The walk lists a folder before its contents, so going backwards dates the contents first and
    // `item` last.
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
        if (int code = setDate(*it, time)) failures.push_back(it->string() + ": " + files::errnoMessage(code));
    }
    return failures;
}

// The target's tags are replaced, not merged: a source without tags clears them.
void copyTags(const fs::path& source, const fs::path& target) {
    if (!itemExists(source)) files::throwSystemError(ENOENT, "Could not read", source);
    std::vector<std::string> tags = FolderComparer::readTags(source);
    if (!itemExists(target)) throw Failure::makeMissing(paths::lastPathComponent(target));
    if (tags.empty()) {
        // ENODATA means there was no attribute and ENOTSUP that the file system keeps none. Either
        // way the target has no tags, which is what was wanted.
        if (::lremovexattr(target.c_str(), kTagsAttribute) != 0 && errno != ENODATA && errno != ENOTSUP) {
            files::throwSystemError(errno, "Could not change the tags of", target);
        }
        return;
    }
    std::string value;
    for (const std::string& tag : tags) {
        if (!value.empty()) value += ",";
        value += tag;
    }
    if (::lsetxattr(target.c_str(), kTagsAttribute, value.data(), value.size(), 0) != 0) {
        files::throwSystemError(errno, "Could not change the tags of", target);
    }
}

// First drops items that travel with a listed folder, then handles the rest one by one in code
// point order of their normalized paths. The working lists hold pointers and views into `items`,
// which must stay unchanged throughout.
TransferReport transfer(const std::vector<TransferItem>& items, const fs::path& destination, bool keepingFolders,
                        bool moving, const std::function<void(const std::string& relativePath)>& itemFinished) {
    std::vector<std::pair<std::string, const TransferItem*>> sorted;
    for (const TransferItem& item : items)
        sorted.emplace_back(unicode::nfc(std::string_view(item.relativePath)), &item);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return unicode::compareCodePointOrder(a.first, b.first) < 0; });
    // An item travels with a listed folder above it: look its ancestors' paths up in a set rather
    // than testing every item against every other one.
    std::unordered_set<std::string_view> listed;
    for (const TransferItem& item : items) listed.insert(item.relativePath);
    std::vector<const TransferItem*> kept;
    for (const auto& entry : sorted) {
        const TransferItem* item = entry.second;
        std::string_view path = item->relativePath;
        bool inside = false;
        for (std::size_t slash = path.find('/'); slash != std::string_view::npos && slash + 1 < path.size() && !inside;
             slash = path.find('/', slash + 1)) {
            // Tests each folder above the item but not the item itself, which would always be
            // found: for "a/b/c" it looks up "a", then "a/b".
            inside = listed.count(path.substr(0, slash)) != 0;
        }
        if (!inside) kept.push_back(item);
    }

    TransferReport report;
    std::string destinationPath = realPathAllowingMissing(destination).string();
    const auto transferOne = [&](const TransferItem& item) {
        const std::string& relative = item.relativePath;
        // Resolved so that both sides compare as real paths: copying /a into /a/b is refused, as
        // the copy would contain itself.
        std::string itemPath = realPathAllowingMissing(item.location).string();
        // By identity too: a bind mount or link can reach the item under another path.
        if (isInside(destinationPath, itemPath) || files::isSameOrInsideFolder(destination, item.location)) {
            report.failures.push_back(relative + ": a folder can't be copied or moved into itself.");
            return;
        }
        // "docs/a.txt" goes to docs/a.txt below the destination when folders are kept, otherwise
        // straight to a.txt. Without folders two items can want the same name; the one that comes
        // later finds it taken and is skipped.
        fs::path target =
            keepingFolders ? destination / relative : destination / paths::lastPathComponent(item.location);
        // Tested before the source, so an item that is gone but has a taken target is reported as
        // skipped, not as failed.
        if (itemExists(target)) {
            report.skipped.push_back(relative);
            return;
        }
        if (!itemExists(item.location)) {
            report.failures.push_back(relative + ": " +
                                      Failure::makeMissing(paths::lastPathComponent(item.location)).description());
            return;
        }
        // Declared outside the try so that the clean-up at the end can see it. When
        // `createParentFolders` throws, it has undone its own work and this stays empty.
        std::vector<fs::path> madeFolders;
        try {
            madeFolders = createParentFolders(target);
            if (moving) {
                files::moveNoReplace(item.location, target);
            } else {
                files::copyNoReplace(item.location, target);
            }
            report.transferred.push_back(relative);
            // Leaves before the clean-up below, which is for items that were not transferred.
            return;
        } catch (const files::SystemError& error) {
            // Something appeared at the target in the meantime: it is left alone.
            if (error.code() == EEXIST && itemExists(target)) {
                report.skipped.push_back(relative);
            } else {
                report.failures.push_back(relative + ": " + error.description());
            }
        } catch (const Error& error) {
            report.failures.push_back(relative + ": " + error.description());
        }
        // A failed item leaves no empty folders behind; rmdir keeps any that something else filled.
        for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it) ::rmdir(it->c_str());
    };
    for (const TransferItem* item : kept) {
        // Between items only: an item under way is finished (a half-copied folder is no use).
        if (isCancelled()) {
            // Items not yet begun appear in none of the report's lists; this flag is the sign that
            // some were left out.
            report.wasStopped = true;
            break;
        }
        transferOne(*item);
        // Called for skipped and failed items too, so it tells progress, not success.
        if (itemFinished) itemFinished(item->relativePath);
    }
    return report;
}

}  // namespace brindleaf::FolderItemOperations
