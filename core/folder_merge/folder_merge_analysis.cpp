/*
 * Compares two edited folder trees, left and right, with their common base and decides per path
 * what a merge should do. Each tree is first flattened by a recursive walk into a map of files and
 * a set of folders, both keyed by relative path. The union of the file paths is then put in
 * display order, and a three-way comparison gives each path an outcome. Folders are settled
 * separately at the end. A listing error or a cancellation leaves by exception, so no partial plan
 * is returned.
 */
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/base/cancellation.h"
#include "core/base/files.h"
#include "core/base/unicode.h"
#include "core/folder_merge/folder_merge_text.h"
#include "core/folder_merge/folder_merger.h"
#include "core/folders/file_content_comparer.h"
#include "core/folders/folder_comparer.h"
#include "core/folders/folder_comparison_error.h"

namespace brindleaf {

namespace fs = std::filesystem;
using Outcome = FolderMergeItem::Outcome;
using Conflict = FolderMergeItem::Conflict;

namespace {

constexpr std::size_t kTextTestBytes = 8192;

// One tree flattened: every entry that is not a folder by relative path, and the folders.
struct Flat {
    std::unordered_map<std::string, FolderEntry> files;
    std::unordered_set<std::string> folders;

    const FolderEntry* find(const std::string& path) const {
        auto it = files.find(path);
        return it == files.end() ? nullptr : &it->second;
    }
};

// Takes the ancestor set by value, so each branch extends its own copy and a folder reached
// through one sibling is not mistaken for an ancestor of another.
void walk(const fs::path& folder, const std::string& prefix, const FolderComparisonOptions& options,
          FolderComparer::AncestorSet ancestors, Flat& flat) {
    checkCancellation();
    // Only followed links can lead back to a folder already being walked, so the real path is
    // recorded only then. If realpath fails, the set stays as it was and the listing is still
    // tried.
    if (options.followsSymbolicLinks) {
        char resolved[PATH_MAX];
        if (::realpath(folder.c_str(), resolved)) ancestors.insert(resolved);
    }
    auto listed = FolderComparer::list(folder, options, ancestors);
    // One unreadable folder ends the whole analysis: skipping it would make its files look deleted
    // on that side.
    if (auto* failure = std::get_if<FolderComparer::ListingError>(&listed))
        throw FolderComparisonError::makeUnreadable(failure->message);
    for (auto& [name, entry] : std::get<FolderListing>(listed)) {
        // The root has an empty prefix, so "b" stays "b", and its child "x" becomes "b/x" with no
        // leading slash. The three trees are matched by these strings.
        std::string path = prefix.empty() ? name : prefix + "/" + name;
        if (entry.item.isFolder()) {
            flat.folders.insert(path);
            walk(entry.location, path, options, ancestors, flat);
        } else {
            flat.files.emplace(std::move(path), std::move(entry));
        }
    }
}

Flat flatten(const fs::path& root, const FolderComparisonOptions& options) {
    Flat flat;
    walk(root, "", options, {}, flat);
    return flat;
}

// Only regular files are read: a pipe would block and a device has no contents to speak of. A
// file that cannot be read is not text.
bool isText(const FolderEntry& entry) {
    if (!entry.item.isFile()) return false;
    try {
        // The kind was noted when the folder was listed, so the outcome of the read is checked
        // again in case something else now sits at that path.
        files::RegularFileRead read = files::readRegularFile(entry.location, kTextTestBytes - 1);
        if (read.outcome == files::RegularFileRead::Outcome::notRegular) return false;
        return foldermerge::looksLikeText(read.bytes);
    } catch (const files::SystemError&) {
        return false;
    }
}

// Decides whether two entries count as equal and remembers content comparisons for the length of
// one analysis.
class Analysis {
public:
    // A null entry means the path is absent: two absences are equal, one absence is a difference.
    // Kinds are compared next, then link destinations, and file contents come last because they
    // cost the most.
    bool same(const FolderEntry* x, const FolderEntry* y) {
        if (!x && !y) return true;
        if (!x || !y) return false;
        const FolderItem::Kind& a = x->item.kind;
        const FolderItem::Kind& b = y->item.kind;
        if (a.type != b.type) return false;
        if (a.type == FolderItem::Kind::symlink) return a.destination() == b.destination();
        // Pipes, sockets and devices are never opened; two of them at one path are the same.
        if (a.type == FolderItem::Kind::other) return true;
        // Different sizes settle the matter without opening either file: "b" against "r!" is 1
        // byte against 2. "abcd" against "abce" has to be read.
        if (x->item.size != y->item.size) return false;
        std::string key = x->location.string();
        // A path cannot contain a NUL, so the separator keeps two different pairs from producing
        // the same key.
        key.push_back('\0');
        key += y->location.string();
        if (auto it = m_cache.find(key); it != m_cache.end()) return it->second;
        bool equal = FileContentComparer::contentsEqual(x->location, y->location, FileContentComparer::kChunkSize);
        m_cache.emplace(std::move(key), equal);
        return equal;
    }

private:
    std::unordered_map<std::string, bool> m_cache;
};

// Called only for a side that differs from the base, so both pointers are never null together.
std::string reason(const FolderEntry* base, const FolderEntry* side) {
    if (base && !side) return "Deleted";
    if (!base && side) return "Added";
    return "Changed";
}

std::optional<fs::path> locationOf(const FolderEntry* entry) {
    if (!entry) return std::nullopt;
    return entry->location;
}

}  // namespace

FolderComparisonOptions FolderMerger::defaultOptions() {
    return {.excludedPatterns = FolderComparisonOptions::defaultExcludedPatterns()};
}

FolderMergePlan FolderMerger::analyze(const fs::path& base, const fs::path& left, const fs::path& right,
                                      const FolderComparisonOptions& options) {
    const Flat baseTree = flatten(base, options);
    const Flat leftTree = flatten(left, options);
    const Flat rightTree = flatten(right, options);

    // A path present in several trees must give one item, so the set drops the repeats.
    std::set<std::string> unique;
    for (const Flat* tree : {&baseTree, &leftTree, &rightTree}) {
        for (const auto& [path, entry] : tree->files) unique.insert(path);
    }
    // These views point into the strings owned by the set, which must stay alive and unchanged
    // until the ordered copies are made below.
    std::vector<std::string_view> paths(unique.begin(), unique.end());
    std::vector<std::string> order;
    order.reserve(paths.size());
    for (std::size_t index : unicode::localizedStandardOrder(paths)) order.emplace_back(paths[index]);

    FolderMergePlan plan{base, left, right, {}, {}};
    Analysis analysis;
    for (const std::string& path : order) {
        checkCancellation();
        const FolderEntry* b = baseTree.find(path);
        const FolderEntry* l = leftTree.find(path);
        const FolderEntry* r = rightTree.find(path);
        Outcome outcome;
        // Tested first because a folder is missing from the file maps. With a file in base and
        // left and a folder on the right, the steps below would see a plain deletion on the right.
        if ((l && rightTree.folders.contains(path)) || (r && leftTree.folders.contains(path))) {
            outcome = Outcome::conflicting(Conflict::kindMismatch);
        } else {
            bool leftSame = analysis.same(l, b);
            bool rightSame = analysis.same(r, b);
            // Each side is held against the base: a side equal to it made no change, so the other
            // side wins.
            if (leftSame && rightSame) {
                outcome = Outcome::unchanged();
            } else if (leftSame) {
                outcome = Outcome::takeRight(reason(b, r));
            } else if (rightSame) {
                // Both sides changed from here on. Two deletions land here too, since two null
                // entries are equal.
                outcome = Outcome::takeLeft(reason(b, l));
            } else if (analysis.same(l, r)) {
                // A side missing at this point was deleted, not never added: if the base lacked
                // the path too, that side would have counted as unchanged. The other side
                // therefore holds a changed file.
                outcome = Outcome::sameChange();
            } else if (!l) {
                outcome = Outcome::conflicting(Conflict::deletedOnLeft);
            } else if (!r) {
                outcome = Outcome::conflicting(Conflict::deletedOnRight);
            } else {
                // A missing base does not rule out a text conflict, but a base that is present
                // must be text as well.
                bool text = isText(*l) && isText(*r) && (!b || isText(*b));
                outcome = Outcome::conflicting(text ? Conflict::text : Conflict::binary);
            }
        }
        plan.items.push_back({path, locationOf(b), locationOf(l), locationOf(r), std::move(outcome)});
    }

    std::set<std::string> folders;
    for (const Flat* side : {&leftTree, &rightTree}) {
        const Flat& other = side == &leftTree ? rightTree : leftTree;
        for (const std::string& folder : side->folders) {
            // A folder stays if both sides have it or if one side added it. A base folder found on
            // one side only was deleted by the other and is dropped, and one left only in the base
            // is never visited.
            if (other.folders.contains(folder) || !baseTree.folders.contains(folder)) folders.insert(folder);
        }
    }
    plan.folders.assign(folders.begin(), folders.end());
    // Folders are sorted by code point, unlike the items, so "Zebra" comes before "apple".
    std::sort(plan.folders.begin(), plan.folders.end(),
              [](const std::string& a, const std::string& b) { return unicode::compareCodePointOrder(a, b) < 0; });
    return plan;
}

}  // namespace brindleaf
