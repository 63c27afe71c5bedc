/*
 * Decides whether a related window can open for the current sides and passes the request to the
 * opener. Each open request tests its files before the opener, so when both are lacking the caller
 * gets `refused`, not `noOpener`. The patch check opens nothing and reports a stale base by
 * exception.
 */
#include "app/comparison/related_comparisons.h"

#include <string>

#include "app/requests/comparison_request.h"
#include "app/requests/window_opener.h"

namespace brindleaf::RelatedComparisons {

std::optional<Path> gitFile(const std::optional<Path>& focused, const std::optional<Path>& other) {
    // With no focused file and `b.txt` on the other side this gives `b.txt`; with neither it is
    // empty, which the callers turn into `refused`.
    return focused ? focused : other;
}

Outcome compareWithGitHead(const std::optional<WindowOpener>& opener, const std::optional<Path>& focused,
                           const std::optional<Path>& other) {
    std::optional<Path> file = gitFile(focused, other);
    if (!file) return Outcome::refused;
    if (!opener) return Outcome::noOpener;
    opener->openComparison(ComparisonRequest::gitHead(*file));
    return Outcome::opened;
}

Outcome showFileHistory(const std::optional<WindowOpener>& opener, const std::optional<Path>& focused,
                        const std::optional<Path>& other) {
    std::optional<Path> file = gitFile(focused, other);
    if (!file) return Outcome::refused;
    if (!opener) return Outcome::noOpener;
    opener->openHistory(*file);
    return Outcome::opened;
}

bool canCompareBytes(const FileSide& left, const FileSide& right) {
    return left.url && right.url && !left.isRevision && !right.isRevision;
}

Outcome compareBytes(const std::optional<WindowOpener>& opener, const FileSide& left, const FileSide& right) {
    // Must come first: it guarantees both urls are present for the dereferences below.
    if (!canCompareBytes(left, right)) return Outcome::refused;
    if (!opener) return Outcome::noOpener;
    opener->openHex(*left.url, *right.url);
    return Outcome::opened;
}

StalePatchError::StalePatchError(const Path& file)
    : Error("“" + file.filename().string() + "” changed after the patch was applied to it.",
            "Open the patch again to preview it on the current file.") {}

void checkPatchBase(const PatchPreview& preview, const std::optional<FileSnapshot>& current) {
    // A preview lacking either value passes unchecked.
    if (!preview.file || !preview.baseSnapshot) return;
    // An absent `current` counts as changed, and testing it first avoids dereferencing an empty
    // optional.
    if (!current || *current != *preview.baseSnapshot) throw StalePatchError(*preview.file);
}

}  // namespace brindleaf::RelatedComparisons
