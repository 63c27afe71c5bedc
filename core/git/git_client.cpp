#include "core/git/git_client.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <system_error>

#include "core/base/paths.h"
#include "core/base/unicode.h"
#include "core/git/git_text.h"

extern char** environ;

namespace fs = std::filesystem;

namespace brindleaf {

namespace {

// Variables that tie git to one repository (git's own list of them). A process started by git,
// for example as its difftool, inherits them, and they would point every later query at that
// repository whatever folder it runs in.
constexpr std::array kRepositoryVariables = {
    "GIT_ALTERNATE_OBJECT_DIRECTORIES",
    "GIT_CONFIG",
    "GIT_CONFIG_PARAMETERS",
    "GIT_CONFIG_COUNT",
    "GIT_OBJECT_DIRECTORY",
    "GIT_DIR",
    "GIT_WORK_TREE",
    "GIT_IMPLICIT_WORK_TREE",
    "GIT_GRAFT_FILE",
    "GIT_INDEX_FILE",
    "GIT_NO_REPLACE_OBJECTS",
    "GIT_REPLACE_REF_BASE",
    "GIT_PREFIX",
    "GIT_INTERNAL_SUPER_PREFIX",
    "GIT_SHALLOW_FILE",
    "GIT_COMMON_DIR",
};

// Settings that make read-only commands run programs named in the repository's own configuration,
// which may come from an archive or a download: the file-system monitor of "status" and the
// signature check that "log" runs when told to show signatures. Neither changes what we read.
constexpr std::array<std::pair<const char*, const char*>, 2> kSafeSettings = {{
    {"core.fsmonitor", "false"},
    {"log.showSignature", "false"},
}};

std::string decimal(int value) {
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

bool isExecutableFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// Standard error as the message of `commandFailed`: trimmed, and empty when it is not UTF-8.
std::string errorMessage(std::string_view error) {
    if (!unicode::isValidUtf8(error)) return {};
    return std::string(gittext::trimWhiteSpace(error));
}

fs::path resolvingLinks(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(path, error);
    return error ? path : resolved;
}

}  // namespace

std::optional<fs::path> GitClient::findGit() {
    // Made on each call, not kept in a static: background work may still look for git while the
    // program's statics are being destroyed at exit.
    const std::array<fs::path, 2> candidates = {fs::path("/usr/bin/git"), fs::path("/usr/local/bin/git")};
    const char* searchPath = std::getenv("PATH");
    return findGit(candidates, searchPath ? std::optional<std::string_view>(searchPath) : std::nullopt);
}

std::optional<fs::path> GitClient::findGit(std::span<const fs::path> candidates,
                                           std::optional<std::string_view> searchPath) {
    for (const fs::path& candidate : candidates) {
        if (isExecutableFile(candidate)) return candidate;
    }
    if (!searchPath) return std::nullopt;
    std::string_view rest = *searchPath;
    while (true) {
        std::size_t colon = rest.find(':');
        std::string_view folder = rest.substr(0, colon);
        // Empty and relative entries name the current folder, which may be anyone's.
        if (folder.starts_with('/')) {
            fs::path candidate = fs::path(folder) / "git";
            if (isExecutableFile(candidate)) return candidate;
        }
        if (colon == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

GitClient GitClient::repository(const fs::path& containing, std::optional<fs::path> git) {
    if (!git) git = findGit();
    if (!git) throw GitError::gitNotFound();

    std::error_code ignored;
    fs::path item = paths::absoluteStandardized(containing, fs::current_path(ignored));
    fs::path start = fs::is_directory(item, ignored) ? item : paths::deletingLastPathComponent(item);
    // A folder that does not exist holds no working copy; git could not even start in it.
    if (start.empty() || !fs::is_directory(start, ignored)) throw GitError::notARepository(containing.string());

    const std::vector<std::string> arguments = {"rev-parse", "--show-toplevel"};
    RunResult result = run(*git, arguments, start);
    if (result.status == 0 && unicode::isValidUtf8(result.output)) {
        std::string_view top = gittext::trimWhiteSpace(result.output);
        if (!top.empty()) return GitClient{*git, paths::standardized(fs::path(top))};
    }
    // Only "not a repository" means that; any other refusal (a repository owned by someone else,
    // a broken configuration) is reported in git's own words.
    std::string message = errorMessage(result.error);
    if (result.status != 0 && !message.empty() && message.find("not a git repository") == std::string::npos) {
        throw GitError::commandFailed(arguments, result.status, std::move(message));
    }
    throw GitError::notARepository(containing.string());
}

std::optional<std::string> GitClient::relativePath(const fs::path& item) const {
    std::string root = resolvingLinks(repositoryRoot).native();
    std::error_code ignored;
    fs::path absolute = paths::absoluteStandardized(item, fs::current_path(ignored));
    // Only the folders are resolved: a tracked symbolic link is asked about as itself, not as the
    // file it points to, which may lie elsewhere in the repository or outside it.
    std::string path = (resolvingLinks(absolute.parent_path()) / absolute.filename()).native();
    if (root.empty() || root.back() != '/') root += '/';
    if (path.size() <= root.size() || !path.starts_with(root)) return std::nullopt;
    return path.substr(root.size());
}

std::map<std::string, std::string> GitClient::environment(
    const std::vector<std::pair<std::string, std::string>>& extraSettings) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        std::size_t equals = text.find('=');
        if (equals == std::string_view::npos || equals == 0) continue;
        variables.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    for (const char* name : kRepositoryVariables) variables.erase(name);
    std::erase_if(variables, [](const auto& variable) {
        return variable.first.starts_with("GIT_CONFIG_KEY_") || variable.first.starts_with("GIT_CONFIG_VALUE_");
    });

    variables["GIT_TERMINAL_PROMPT"] = "0";
    variables["GIT_OPTIONAL_LOCKS"] = "0";
    variables["LC_ALL"] = "C";
    // Paths are file names, never patterns: "a*b.txt" must not match "aXb.txt".
    variables["GIT_LITERAL_PATHSPECS"] = "1";
    std::vector<std::pair<std::string, std::string>> settings(kSafeSettings.begin(), kSafeSettings.end());
    settings.insert(settings.end(), extraSettings.begin(), extraSettings.end());
    variables["GIT_CONFIG_COUNT"] = decimal(static_cast<int>(settings.size()));
    for (std::size_t i = 0; i < settings.size(); ++i) {
        std::string index = decimal(static_cast<int>(i));
        variables["GIT_CONFIG_KEY_" + index] = settings[i].first;
        variables["GIT_CONFIG_VALUE_" + index] = settings[i].second;
    }
    return variables;
}

GitClient::RunResult GitClient::run(const fs::path& executable, const std::vector<std::string>& arguments,
                                    const std::optional<fs::path>& folder,
                                    const std::vector<std::pair<std::string, std::string>>& extraSettings) {
    return ToolRunner::run(executable, arguments, folder, environment(extraSettings));
}

std::string GitClient::checked(const std::vector<std::string>& arguments) const {
    RunResult result = run(executable, arguments, repositoryRoot);
    if (result.status != 0) throw GitError::commandFailed(arguments, result.status, errorMessage(result.error));
    return std::move(result.output);
}

void GitClient::validate(std::string_view revision) {
    if (revision.starts_with('-') || revision.find('\0') != std::string_view::npos ||
        revision.find('\n') != std::string_view::npos) {
        throw GitError::invalidRevision(std::string(revision));
    }
}

namespace {

// The pieces of NUL-separated output.
std::vector<std::string_view> nulPieces(std::string_view rest) {
    std::vector<std::string_view> pieces;
    while (!rest.empty()) {
        std::size_t end = rest.find('\0');
        pieces.push_back(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return pieces;
}

// The filter drivers named in the configuration of the repository at `folder` itself: its config
// file, the files that includes, and its work tree's own configuration. Every scope is listed
// (the includes come with it) and the repository's own are picked out.
void addRepositoryFilterDrivers(const fs::path& executable, const fs::path& folder, std::vector<std::string>& drivers) {
    GitClient::RunResult result = GitClient::run(
        executable, {"config", "--show-scope", "--null", "--name-only", "--get-regexp", "^filter\\."}, folder);
    if (result.status != 0) return;
    std::vector<std::string_view> pieces = nulPieces(result.output);
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
        std::string_view scope = pieces[i];
        std::string_view key = pieces[i + 1];
        if (scope != "local" && scope != "worktree") continue;
        std::size_t last = key.rfind('.');
        if (!key.starts_with("filter.") || last == std::string_view::npos || last <= 7) continue;
        std::string driver(key.substr(7, last - 7));
        if (std::find(drivers.begin(), drivers.end(), driver) == drivers.end()) drivers.push_back(driver);
    }
}

// The checked-out submodules of the working copy at `folder`, which "status" looks into with
// their own configuration.
std::vector<fs::path> checkedOutSubmodules(const fs::path& executable, const fs::path& folder) {
    GitClient::RunResult result = GitClient::run(executable, {"ls-files", "--stage", "-z"}, folder);
    std::vector<fs::path> submodules;
    if (result.status != 0) return submodules;
    for (std::string_view entry : nulPieces(result.output)) {
        std::size_t tab = entry.find('\t');
        if (!entry.starts_with("160000 ") || tab == std::string_view::npos) continue;
        fs::path submodule = folder / fs::path(entry.substr(tab + 1));
        std::error_code ignored;
        if (fs::exists(submodule / ".git", ignored)) submodules.push_back(std::move(submodule));
    }
    return submodules;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> GitClient::repositoryFilterOverrides() const {
    // "status" runs the clean filter of changed files, also in submodules, each with its own
    // configuration. Filters the user set up globally (large-file storage and the like) are the
    // user's own; filters named in a repository's own configuration may come with a downloaded
    // repository, so they are turned off for our reads. The settings reach the submodules' runs
    // through the environment.
    std::vector<std::string> drivers;
    std::vector<fs::path> pending = {repositoryRoot};
    while (!pending.empty()) {
        fs::path folder = std::move(pending.back());
        pending.pop_back();
        addRepositoryFilterDrivers(executable, folder, drivers);
        std::vector<fs::path> submodules = checkedOutSubmodules(executable, folder);
        pending.insert(pending.end(), submodules.begin(), submodules.end());
    }
    std::vector<std::pair<std::string, std::string>> overrides;
    for (const std::string& driver : drivers) {
        for (const char* command : {"clean", "smudge", "process"})
            overrides.emplace_back("filter." + driver + "." + command, "");
        overrides.emplace_back("filter." + driver + ".required", "false");
    }
    return overrides;
}

std::vector<GitChange> GitClient::status() const {
    const std::vector<std::string> arguments = {"status", "--porcelain=v2", "-z", "--untracked-files=all"};
    RunResult result = run(executable, arguments, repositoryRoot, repositoryFilterOverrides());
    if (result.status != 0) throw GitError::commandFailed(arguments, result.status, errorMessage(result.error));
    return parseStatus(result.output);
}

std::vector<std::string> GitClient::references() const {
    return parseReferences(
        checked({"for-each-ref", "--format=%(refname:short)", "refs/heads", "refs/tags", "refs/remotes"}));
}

std::vector<GitCommit> GitClient::recentCommits(int limit) const {
    return parseLog(checked({"log", "-z", "-n", decimal(std::max(limit, 0)), "--format=%H%x00%h%x00%s%x00%an%x00%aI"}));
}

std::vector<GitFileRevision> GitClient::history(const std::string& path, int limit) const {
    // NUL-separated, so that names git would otherwise quote ("R\303\251sum\303\251.txt") or that
    // hold tabs and line feeds come back as they are.
    auto log = [&](const std::string& tracked) {
        return parseHistory(checked({"log", "--follow", "-M", "-n", decimal(std::max(limit, 0)), "--name-status", "-z",
                                     "--format=%x1e%H%x00%h%x00%s%x00%an%x00%aI", "--", tracked}),
                            tracked);
    };
    std::vector<GitFileRevision> revisions = log(path);
    if (!revisions.empty()) return revisions;
    // A rename that is staged but not committed yet: the commits are all under the old name.
    if (std::optional<std::string> from = stagedRenameSource(path)) return log(*from);
    return revisions;
}

std::optional<std::string> GitClient::stagedRenameSource(const std::string& path) const {
    // The whole index, since a path limit would hide the old name and with it the rename.
    RunResult result = run(executable, {"diff", "--cached", "--name-status", "-z", "-M", "HEAD", "--"}, repositoryRoot);
    if (result.status != 0) return std::nullopt;
    for (const GitChange& change : parseNameStatus(result.output)) {
        if (change.path == path && change.kind.is(GitChange::Kind::Case::renamed)) return change.kind.renamedFrom();
    }
    return std::nullopt;
}

GitConflictStages GitClient::conflictStages(const std::string& path) const {
    GitConflictStages stages;
    // "<mode> <hash> <stage>\t<path>" per version that the index holds of an unmerged path.
    // Kept in a variable: the pieces are views into it, and a temporary would be gone before the loop.
    const std::string output = checked({"ls-files", "--unmerged", "-z", "--", path});
    for (std::string_view entry : nulPieces(output)) {
        const std::size_t tab = entry.find('\t');
        if (tab == std::string_view::npos || tab < 2 || entry[tab - 2] != ' ' || entry.substr(tab + 1) != path)
            continue;
        switch (entry[tab - 1]) {
            case '1': stages.base = true; break;
            case '2': stages.ours = true; break;
            case '3': stages.theirs = true; break;
            default: break;
        }
    }
    return stages;
}

std::vector<GitChange> GitClient::changes(const std::string& from, const std::string& to) const {
    for (const std::string* revision : {&from, &to}) {
        validate(*revision);
        bool names = false;
        try {
            names =
                run(executable, {"rev-parse", "--verify", "--quiet", *revision + "^{commit}"}, repositoryRoot).status ==
                0;
        } catch (const Error&) {
            names = false;
        }
        if (!names) throw GitError::invalidRevision(*revision);
    }
    return parseNameStatus(checked({"diff", "--name-status", "-z", "-M", from, to, "--"}));
}

std::string GitClient::contents(const std::string& path, const std::string& revision) const {
    validate(revision);
    // The trailing "--" keeps "HEAD:x" a revision even when a file of that name exists.
    const std::vector<std::string> arguments = {"show", revision + ":" + path, "--"};
    RunResult result = run(executable, arguments, repositoryRoot);
    if (result.status == 0) return std::move(result.output);

    // A file's first version is compared with empty text: the parent revision of the commit that
    // added it either does not exist (a root commit) or does not hold the file.
    if (revision.size() > 1 && revision.ends_with('^')) {
        std::string commit = revision.substr(0, revision.size() - 1);
        if (run(executable, {"rev-parse", "--verify", "--quiet", commit + "^{commit}"}, repositoryRoot).status == 0) {
            bool parentExists =
                run(executable, {"rev-parse", "--verify", "--quiet", revision + "^{commit}"}, repositoryRoot).status ==
                0;
            if (!parentExists ||
                run(executable, {"cat-file", "-e", revision + ":" + path}, repositoryRoot).status != 0) {
                return {};
            }
        }
    }
    std::string message = errorMessage(result.error);
    // The "--" makes git call any object it cannot find a bad revision, which hides whether the
    // revision or the path is missing. cat-file takes one object name and nothing else, so it can
    // give git's own explanation ("path 'x' does not exist in 'HEAD'") without the ambiguity.
    if (message == "fatal: bad revision '" + arguments[1] + "'") {
        RunResult explained = run(executable, {"cat-file", "-e", arguments[1]}, repositoryRoot);
        if (std::string reason = errorMessage(explained.error); explained.status != 0 && !reason.empty()) {
            message = std::move(reason);
        }
    }
    throw GitError::commandFailed(arguments, result.status, message);
}

bool GitClient::exists(const std::string& path, const std::string& revision) const {
    try {
        validate(revision);
        return run(executable, {"cat-file", "-e", revision + ":" + path}, repositoryRoot).status == 0;
    } catch (const Error&) {
        return false;
    }
}

}  // namespace brindleaf
