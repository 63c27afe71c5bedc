/*
 * Computes hashes for the Git records and the English title of a revision's change. Each hash
 * starts from one field and folds the others in through `combine`; a record held inside another
 * contributes its own hash. The hashed fields are the ones the defaulted equality compares, so
 * equal records hash alike, and a field taken out of equality must leave the hash too.
 */
#include "core/git/git_records.h"

namespace brindleaf {

std::string_view GitFileRevision::title(Change change) noexcept {
    switch (change) {
        case Change::added: return "Added";
        case Change::modified: return "Modified";
        case Change::renamed: return "Renamed";
        case Change::deleted: return "Deleted";
    }
    // Only a value outside the enumeration gets here; its title is empty.
    return {};
}

}  // namespace brindleaf

namespace {

void combine(std::size_t& seed, std::size_t value) noexcept {
    // The shifted seed makes the order of the calls count.
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

std::size_t hashText(const std::string& text) noexcept {
    return std::hash<std::string>{}(text);
}

}  // namespace

std::size_t std::hash<brindleaf::GitChangeKind>::operator()(const brindleaf::GitChangeKind& kind) const noexcept {
    std::size_t seed = static_cast<std::size_t>(kind.kind());
    combine(seed, hashText(kind.renamedFrom()));
    return seed;
}

std::size_t std::hash<brindleaf::GitChange>::operator()(const brindleaf::GitChange& change) const noexcept {
    std::size_t seed = hashText(change.path);
    combine(seed, std::hash<brindleaf::GitChangeKind>{}(change.kind));
    // Packs both flags into 0 to 3: staged alone is 2, unstaged alone 1.
    combine(seed, static_cast<std::size_t>(change.isStaged) * 2 + static_cast<std::size_t>(change.hasUnstagedChanges));
    return seed;
}

std::size_t std::hash<brindleaf::GitCommit>::operator()(const brindleaf::GitCommit& commit) const noexcept {
    std::size_t seed = hashText(commit.hash);
    combine(seed, hashText(commit.shortHash));
    combine(seed, hashText(commit.subject));
    combine(seed, hashText(commit.author));
    // A missing date mixes in a fixed value; equality still tells it from a real date.
    combine(seed, commit.date ? static_cast<std::size_t>(commit.date->time_since_epoch().count()) : 0x5a5aU);
    return seed;
}

std::size_t std::hash<brindleaf::GitFileRevision>::operator()(
    const brindleaf::GitFileRevision& revision) const noexcept {
    std::size_t seed = std::hash<brindleaf::GitCommit>{}(revision.commit);
    combine(seed, hashText(revision.path));
    combine(seed, hashText(revision.previousPath));
    combine(seed, static_cast<std::size_t>(revision.change));
    return seed;
}
