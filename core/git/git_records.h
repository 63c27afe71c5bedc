#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The records that the Git client's queries return.
namespace brindleaf {

// What happened to a file. Equal when the case and, for a rename, the old path are equal.
class GitChangeKind {
public:
    enum class Case : std::uint8_t { modified, added, deleted, renamed, untracked, conflicted };

    static GitChangeKind modified() { return GitChangeKind(Case::modified); }
    static GitChangeKind added() { return GitChangeKind(Case::added); }
    static GitChangeKind deleted() { return GitChangeKind(Case::deleted); }
    static GitChangeKind renamed(std::string from) { return GitChangeKind(Case::renamed, std::move(from)); }
    static GitChangeKind untracked() { return GitChangeKind(Case::untracked); }
    static GitChangeKind conflicted() { return GitChangeKind(Case::conflicted); }

    Case kind() const noexcept { return m_case; }
    bool is(Case c) const noexcept { return m_case == c; }
    // The old path of a rename; empty for every other case.
    const std::string& renamedFrom() const noexcept { return m_from; }

    bool operator==(const GitChangeKind&) const = default;

private:
    explicit GitChangeKind(Case c, std::string from = {}) : m_case(c), m_from(std::move(from)) {}

    Case m_case;
    std::string m_from;
};

// One changed file of the working copy or of a comparison of two revisions.
struct GitChange {
    using Kind = GitChangeKind;

    std::string path;  // relative to the repository root, "/" between components; the new path of a rename
    Kind kind = Kind::modified();
    bool isStaged = false;            // the index differs from the last commit
    bool hasUnstagedChanges = false;  // the working tree differs from the index

    const std::string& id() const noexcept { return path; }
    bool operator==(const GitChange&) const = default;
};

struct GitCommit {
    std::string hash;
    std::string shortHash;
    std::string subject;
    std::string author;
    std::optional<std::chrono::system_clock::time_point> date;  // the author date; none when unreadable

    const std::string& id() const noexcept { return hash; }
    bool operator==(const GitCommit&) const = default;
};

// The versions of a conflicted file in the index: the common base, ours and theirs. A merge that
// deleted the file on one side leaves that side out.
struct GitConflictStages {
    bool base = false;
    bool ours = false;
    bool theirs = false;

    bool isConflicted() const noexcept { return base || ours || theirs; }
    bool operator==(const GitConflictStages&) const = default;
};

// One entry of a file's history.
struct GitFileRevision {
    enum class Change : std::uint8_t { added, modified, renamed, deleted };

    GitCommit commit;
    std::string path;          // the file's path in this commit
    std::string previousPath;  // its path before this commit; differs from `path` only for renames and copies
    Change change = Change::modified;

    const std::string& id() const noexcept { return commit.hash; }
    // The revision to compare this commit's state of the file against: its first parent.
    std::string parentRevision() const { return commit.hash + "^"; }
    bool operator==(const GitFileRevision&) const = default;

    // "Added", "Modified", "Renamed", "Deleted".
    static std::string_view title(Change change) noexcept;
};

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::GitChangeKind> {
    std::size_t operator()(const brindleaf::GitChangeKind& kind) const noexcept;
};
template <>
struct std::hash<brindleaf::GitChange> {
    std::size_t operator()(const brindleaf::GitChange& change) const noexcept;
};
template <>
struct std::hash<brindleaf::GitCommit> {
    std::size_t operator()(const brindleaf::GitCommit& commit) const noexcept;
};
template <>
struct std::hash<brindleaf::GitFileRevision> {
    std::size_t operator()(const brindleaf::GitFileRevision& revision) const noexcept;
};
