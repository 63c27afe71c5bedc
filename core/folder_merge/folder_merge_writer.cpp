/*
 * Carries out a folder merge plan into a result folder that must be new or empty.
 * FolderMerger::write() makes the path absolute, has checkResultFolder() refuse or create it, and
 * then runs a Writer over the plan: folders first, then the items in plan order. An item ends as a
 * copy, a copy under a sibling name, a merged text, nothing at all, or an entry in the report's
 * failures. One failed item doesn't stop the others, but cancellation does, and what was written
 * by then stays.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <thread>
#include <vector>

#include "core/base/cancellation.h"
#include "core/base/files.h"
#include "core/base/paths.h"
#include "core/folder_merge/folder_merge_text.h"
#include "core/folder_merge/folder_merger.h"
#include "core/sync/sync_support.h"

namespace brindleaf {

namespace fs = std::filesystem;
using Kind = FolderMergeItem::Outcome::Kind;
using Conflict = FolderMergeItem::Conflict;
using Resolution = FolderMergeResolution;

namespace {

// Uses lstat so that a symbolic link counts as existing even when its target doesn't.
bool itemExists(const fs::path& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Compares text only, so both paths must be in the same standardized form. The character after the
// prefix must be a slash: "/a/bc" starts with "/a/b" but isn't inside it.
bool isSameOrInside(const fs::path& path, const fs::path& root) {
    const std::string p = path.string();
    const std::string r = root.string();
    if (p == r) return true;
    if (r == "/") return !p.empty() && p[0] == '/';
    return p.size() > r.size() && p.compare(0, r.size(), r) == 0 && p[r.size()] == '/';
}

std::string messageOf(const std::exception& error) {
    if (auto* failure = dynamic_cast<const Error*>(&error)) return failure->description();
    if (auto* system = dynamic_cast<const fs::filesystem_error*>(&error))
        return files::errnoMessage(system->code().value()) + ".";
    return error.what();
}

void createFolders(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) files::throwSystemError(error.value(), "Could not create the folder", folder);
}

// The tests against the inputs come before createFolders(), so a refused result leaves no new
// folder in an input.
void checkResultFolder(const FolderMergePlan& plan, const fs::path& result) {
    std::optional<fs::path> realResult = syncsupport::resolvedPath(result);
    for (const fs::path& input : {plan.base, plan.left, plan.right}) {
        fs::path standardized = paths::absoluteStandardized(input, fs::current_path());
        if (isSameOrInside(result, standardized)) throw FolderMergeError::outputInsideInput(result.string());
        // Through symbolic links too: the real folders must not nest either.
        std::optional<fs::path> realInput = syncsupport::resolvedPath(standardized);
        if (realResult && realInput && isSameOrInside(*realResult, *realInput))
            throw FolderMergeError::outputInsideInput(result.string());
        // And by identity, for a bind mount that shows an input under another path.
        if (files::isSameOrInsideFolder(result, standardized))
            throw FolderMergeError::outputInsideInput(result.string());
    }
    if (itemExists(result)) {
        // opendir fails on a plain file, so a result path that names one ends here with a system
        // error.
        DIR* dir = ::opendir(result.c_str());
        if (!dir) files::throwSystemError(errno, "Could not read the folder", result);
        bool empty = true;
        while (struct dirent* entry = ::readdir(dir)) {
            std::string_view name = entry->d_name;
            if (name != "." && name != ".." && name != ".DS_Store") empty = false;
        }
        ::closedir(dir);
        if (!empty) throw FolderMergeError::outputNotEmpty(result.string());
    } else {
        createFolders(result);
    }
}

std::string parentPath(const std::string& relativePath) {
    std::size_t slash = relativePath.rfind('/');
    return slash == std::string::npos ? std::string() : relativePath.substr(0, slash);
}

std::string lastName(const std::string& relativePath) {
    std::size_t slash = relativePath.rfind('/');
    return slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);
}

class Writer {
public:
    Writer(const FolderMergePlan& plan, const std::map<std::string, Resolution>& resolutions, fs::path result,
           SyncProgress* progress)
        : m_plan(plan), m_resolutions(resolutions), m_result(std::move(result)), m_progress(progress) {
        // The names of the plan's items and folders are taken from the start, including those not
        // written yet; otherwise a sibling copy could occupy the path of a later item.
        for (const FolderMergeItem& item : plan.items) m_reserved.insert(item.relativePath);
        for (const std::string& folder : plan.folders) m_reserved.insert(folder);
        noteKeptFolders();
    }

    FolderMergeReport run() {
        std::error_code ignored;
        // Errors are ignored here; a file below a folder that couldn't be made fails later in
        // createFolders() and is reported there.
        for (const std::string& folder : m_plan.folders) fs::create_directories(m_result / folder, ignored);
        for (const auto& [path, side] : m_keptFolders) fs::create_directories(m_result / path, ignored);

        for (const FolderMergeItem& item : m_plan.items) {
            // Checked between items, so a stop seen here adds no failure; a stop during an item
            // lists that item as failed.
            if (isCancelled()) {
                m_report.wasStopped = true;
                break;
            }
            if (m_progress) m_progress->begin(item.relativePath);
            bool interrupted = false;
            try {
                write(item);
            } catch (const CancellationError&) {
                m_report.failed.push_back({item.relativePath, "The merge was stopped before this file was written."});
                interrupted = true;
            } catch (const std::exception& error) {
                m_report.failed.push_back({item.relativePath, messageOf(error)});
            }
            // Runs for failed and deleted items too, so the completed count follows the number of
            // items handled.
            if (m_progress) m_progress->finish(0);
            if (interrupted) {
                m_report.wasStopped = true;
                break;
            }
            std::this_thread::yield();
        }
        return m_report;
    }

private:
    // A file facing a folder that is kept beside it: the folder side's files must survive even
    // where the file side "deleted" them by turning the folder into a file.
    void noteKeptFolders() {
        for (const FolderMergeItem& item : m_plan.items) {
            if (!item.isConflict() || item.outcome.conflict != Conflict::kindMismatch) continue;
            // With the file left out, nothing stands beside the folder, so deletions below it
            // apply as planned.
            if (resolution(item) == Resolution::omit) continue;
            // In a kind mismatch the side without a file path is the one that has the folder.
            if (item.left && !item.right) m_keptFolders.emplace(item.relativePath, PaneSide::right);
            if (item.right && !item.left) m_keptFolders.emplace(item.relativePath, PaneSide::left);
        }
    }

    std::optional<Resolution> resolution(const FolderMergeItem& item) const {
        auto it = m_resolutions.find(item.relativePath);
        if (it == m_resolutions.end()) return std::nullopt;
        return it->second;
    }

    // The side whose folder stands at an ancestor of the item that is kept against a file.
    std::optional<PaneSide> keptFolderSide(const std::string& relativePath) const {
        // For "docs/a/b.txt" this tries "docs/a", then "docs", and ends at the empty path. The
        // nearest kept folder wins.
        for (std::string ancestor = parentPath(relativePath); !ancestor.empty(); ancestor = parentPath(ancestor)) {
            if (auto it = m_keptFolders.find(ancestor); it != m_keptFolders.end()) return it->second;
        }
        return std::nullopt;
    }

    void copy(const std::optional<fs::path>& source, const FolderMergeItem& item) {
        // An absent source is a deletion: nothing is written and nothing is reported.
        if (!source) return;
        fs::path target = m_result / item.relativePath;
        createFolders(target.parent_path());
        // Throws if the target exists, so the path is listed as written only after a successful
        // copy.
        files::copyNoReplace(*source, target);
        m_report.written.push_back(item.relativePath);
    }

    // Saves a second version beside the item under a suffixed name that nothing else uses.
    void copyBeside(const fs::path& source, const FolderMergeItem& item, const std::string& suffix) {
        std::string parent = parentPath(item.relativePath);
        std::string name = lastName(item.relativePath);
        fs::path folder = parent.empty() ? m_result : m_result / parent;
        std::string sibling;
        for (int counter = 1;; ++counter) {
            sibling = FolderMerger::siblingName(name, suffix, counter);
            std::string relative = parent.empty() ? sibling : parent + "/" + sibling;
            // Both tests are needed: the set covers names planned but not on disk yet, the disk
            // covers names outside the plan. For "bin.dat" with "bin (right).dat" taken, the
            // second round gives "bin (right) 2.dat".
            if (!m_reserved.contains(relative) && !itemExists(folder / sibling)) {
                m_reserved.insert(relative);
                break;
            }
        }
        createFolders(folder);
        files::copyNoReplace(source, folder / sibling);
        m_report.keptBoth.push_back(item.relativePath);
    }

    void write(const FolderMergeItem& item) {
        switch (item.outcome.kind) {
            case Kind::takeLeft:
            case Kind::takeRight: {
                bool left = item.outcome.kind == Kind::takeLeft;
                const std::optional<fs::path>& taken = left ? item.left : item.right;
                if (!taken) {
                    // Deleted only because that side turned a kept folder into a file.
                    std::optional<PaneSide> kept = keptFolderSide(item.relativePath);
                    // Suppose the left made "docs" a file and the right still has "docs/old.txt"
                    // unchanged: the outcome is takeLeft with no left path, the kept side is
                    // right, and the right's file is copied. If the kept folder is on the deleting
                    // side, the deletion stands.
                    if (kept && *kept != (left ? PaneSide::left : PaneSide::right))
                        copy(*kept == PaneSide::left ? item.left : item.right, item);
                    return;
                }
                copy(taken, item);
                return;
            }
            case Kind::unchanged:
            // The sides agree here, so either file will do. When both deleted it, copy() gets no
            // source and writes nothing.
            case Kind::sameChange: copy(item.left ? item.left : item.right, item); return;
            case Kind::conflict: break;
        }
        std::optional<Resolution> chosen = resolution(item);
        // The folder's own files are separate items, so just the file is handled here. Its plain
        // name belongs to the folder, hence the sibling name; a resolution other than omit has the
        // same effect as none.
        if (item.outcome.conflict == Conflict::kindMismatch) {
            if (chosen == Resolution::omit) return;
            if (item.left) {
                copyBeside(*item.left, item, " (left)");
            } else if (item.right) {
                copyBeside(*item.right, item, " (right)");
            }
            return;
        }
        switch (chosen.value_or(FolderMergeResolutions::defaultFor(item.outcome.conflict))) {
            case Resolution::useLeft: copy(item.left, item); return;
            case Resolution::useRight: copy(item.right, item); return;
            case Resolution::omit: return;
            case Resolution::keepBoth:
                copy(item.left, item);
                if (item.right) copyBeside(*item.right, item, " (right)");
                return;
            case Resolution::mergeText:
                // A line merge needs two versions; if one side deleted the file, the surviving one
                // is copied unchanged.
                if (!item.left) {
                    copy(item.right, item);
                } else if (!item.right) {
                    copy(item.left, item);
                } else {
                    writeMergedText(item);
                }
                return;
        }
    }

    void writeMergedText(const FolderMergeItem& item) {
        // Merges fully in memory before touching the result, so a version that isn't text leaves
        // no file behind.
        foldermerge::MergedText merged = foldermerge::mergeText(item);
        fs::path target = m_result / item.relativePath;
        createFolders(target.parent_path());
        // The merged file keeps the mode of the version it came from (a script stays executable).
        files::writeAtomically(target, merged.bytes, {.mode = mergedMode(item), .noReplace = true});
        m_report.written.push_back(item.relativePath);
        if (merged.hasConflicts) m_report.withConflictMarkers.push_back(item.relativePath);
        if (merged.savedAsUTF8) m_report.savedAsUTF8.push_back(item.relativePath);
    }

    // The left's permission bits, else the right's, else those of a new file.
    static mode_t mergedMode(const FolderMergeItem& item) {
        for (const std::optional<fs::path>& side : {item.left, item.right}) {
            struct stat st;
            // stat follows a symbolic link to the mode of its target. The mask keeps the nine
            // permission bits and drops set-user-ID, set-group-ID and sticky.
            if (side && ::stat(side->c_str(), &st) == 0) return st.st_mode & 0777;
        }
        return files::defaultFileMode();
    }

    // Held by reference, so the caller's plan and resolutions must outlive the Writer.
    const FolderMergePlan& m_plan;
    const std::map<std::string, Resolution>& m_resolutions;
    fs::path m_result;
    SyncProgress* m_progress;
    FolderMergeReport m_report;
    std::set<std::string> m_reserved;
    // Relative path of each kept folder, with the side that has it.
    std::map<std::string, PaneSide> m_keptFolders;
};

}  // namespace

std::string FolderMerger::siblingName(const std::string& name, const std::string& suffix, int counter) {
    std::string extension = paths::pathExtension(name);
    std::string stem = paths::deletingPathExtension(name).string();
    std::string result = stem + suffix;
    // The first try has no number: "notes.txt" gives "notes (right).txt", then "notes (right)
    // 2.txt".
    if (counter > 1) result += " " + std::to_string(counter);
    if (!extension.empty()) result += "." + extension;
    return result;
}

FolderMergeReport FolderMerger::write(const FolderMergePlan& plan, const std::map<std::string, Resolution>& resolutions,
                                      const fs::path& resultFolder, SyncProgress* progress) {
    fs::path result = paths::absoluteStandardized(resultFolder, fs::current_path());
    checkResultFolder(plan, result);
    return Writer(plan, resolutions, result, progress).run();
}

}  // namespace brindleaf
