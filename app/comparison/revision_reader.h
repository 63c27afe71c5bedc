#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace brindleaf {

// A working file's contents at a Git revision, as a comparison side shows them.
struct RevisionContent {
    std::string bytes;                 // empty when the file is missing at the revision
    bool isMissingAtRevision = false;  // the revision exists but does not hold the file
    bool operator==(const RevisionContent&) const = default;
};

namespace RevisionReader {

// Reads `file` (a working-copy file) at `revision`; the empty revision is the staged version.
// `path` is the file's path in the repository at that revision, else derived from `file`. The
// revision is checked first, so a misspelt one is `GitError::invalidRevision` and never reads as a
// file missing at a revision; "<commit>^" of a first commit and the HEAD of a repository without
// commits are valid revisions without the file.
// Throws `GitError` (not a repository, no git, invalid revision, git failing). Blocking: callers
// run it in the background.
RevisionContent read(const std::filesystem::path& file, const std::optional<std::string>& path,
                     const std::string& revision, std::optional<std::filesystem::path> git = std::nullopt);

}  // namespace RevisionReader

}  // namespace brindleaf
