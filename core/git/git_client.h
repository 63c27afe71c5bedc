#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/git/git_error.h"
#include "core/git/git_records.h"
#include "core/text/tool_runner.h"

namespace brindleaf {

// A handle on one Git working copy. It holds no process, cache or open file: every operation runs
// the git tool once (or a few times) and waits for it, so copies are independent and may be used
// from several threads at once. Callers run the operations off the main thread.
//
// Operations throw `GitError`, or the tool runner's error when git cannot be started.
struct GitClient {
    std::filesystem::path executable;      // the git program used for every command
    std::filesystem::path repositoryRoot;  // the working copy's top folder, standardised

    bool operator==(const GitClient&) const = default;

    // The first executable of "/usr/bin/git", "/usr/local/bin/git" and git in the absolute
    // directories of PATH; none when there is no git.
    static std::optional<std::filesystem::path> findGit();
    // The same search over the given fixed candidates and PATH value.
    static std::optional<std::filesystem::path> findGit(std::span<const std::filesystem::path> candidates,
                                                        std::optional<std::string_view> searchPath);

    // The working copy that holds `containing` (a file, a folder, or a path that does not exist, whose
    // folder is asked). Without `git` the executable is searched with `findGit()`.
    static GitClient repository(const std::filesystem::path& containing,
                                std::optional<std::filesystem::path> git = std::nullopt);

    // The path of `item` relative to the root, with symbolic links resolved on both sides; none for
    // the root itself and for anything outside it.
    std::optional<std::string> relativePath(const std::filesystem::path& item) const;

    // --- Queries.
    std::vector<GitChange> status() const;
    // Local branches, tags and remote branches by their short names, in git's order.
    std::vector<std::string> references() const;
    std::vector<GitCommit> recentCommits(int limit) const;
    // The commits that touched `path` (relative to the root), newest first, following renames.
    std::vector<GitFileRevision> history(const std::string& path, int limit) const;
    // The files that differ between two revisions; both are checked to name commits first.
    std::vector<GitChange> changes(const std::string& from, const std::string& to) const;
    // Which versions of `path` the index holds while a merge left it in conflict; none outside one.
    GitConflictStages conflictStages(const std::string& path) const;
    // The file's bytes at `revision` (the empty revision reads the index). Before the file's first
    // commit ("<commit>^" when that parent lacks the file, or a root commit's "<root>^") it reads as empty.
    std::string contents(const std::string& path, const std::string& revision) const;
    // Whether `path` exists at `revision`; false also for an unusable revision or when git cannot
    // start. Only a cancellation is thrown.
    bool exists(const std::string& path, const std::string& revision) const;

    // --- Running git.
    using RunResult = ToolRunner::Output;

    // Runs git in the root; returns standard output, or throws `commandFailed` on a non-zero exit.
    std::string checked(const std::vector<std::string>& arguments) const;
    // Runs `executable` with the git environment; a non-zero exit is an ordinary result.
    static RunResult run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                         const std::optional<std::filesystem::path>& folder,
                         const std::vector<std::pair<std::string, std::string>>& extraSettings = {});
    // The environment of every git run: the process environment without the variables that tie
    // git to one repository, plus fixed settings for a quiet, locale-free and read-only run.
    static std::map<std::string, std::string> environment(
        const std::vector<std::pair<std::string, std::string>>& extraSettings = {});
    // Settings that turn off the content filters named in the own configuration of the repository
    // and of its checked-out submodules.
    std::vector<std::pair<std::string, std::string>> repositoryFilterOverrides() const;
    // The old name of a file whose rename is staged but not committed yet.
    std::optional<std::string> stagedRenameSource(const std::string& path) const;
    // Refuses a revision that git could take for an option or that holds a NUL or a line feed.
    static void validate(std::string_view revision);

    // --- Parsers of git's output (complete standard output in, records out). Malformed records are
    // skipped; they never fail.
    static std::vector<GitChange> parseStatus(std::string_view output);
    static std::vector<GitChange> parseNameStatus(std::string_view output);
    static std::vector<GitCommit> parseLog(std::string_view output);
    static std::vector<std::string> parseReferences(std::string_view output);
    // `path` is the path that was asked for; older commits fall back to a renamed file's old name.
    static std::vector<GitFileRevision> parseHistory(std::string_view output, std::string_view path);
};

}  // namespace brindleaf
