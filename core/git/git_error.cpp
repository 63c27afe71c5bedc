/*
 * Builds the Git client's errors: each factory composes the sentence meant for the reader and
 * passes the raw payload to the private constructor. One text member holds the path, the revision
 * or git's message, so its meaning depends on the case.
 */
#include "core/git/git_error.h"

#include "core/base/paths.h"

namespace brindleaf {

GitError::GitError(Case kind, std::string description, std::optional<std::string> suggestion, std::string text,
                   std::vector<std::string> arguments, std::int32_t status)
    : Error(std::move(description), std::move(suggestion)),
      m_case(kind),
      m_text(std::move(text)),
      m_arguments(std::move(arguments)),
      m_status(status) {}

GitError GitError::notARepository(std::string path) {
    // The description has to be built first, because the return statement moves `path` into the
    // payload.
    std::string description = "“" + paths::lastPathComponent(path) + "” isn't in a Git repository.";
    return GitError(Case::notARepository, std::move(description), "Open a file inside a Git working copy.",
                    std::move(path));
}

GitError GitError::commandFailed(std::vector<std::string> arguments, std::int32_t status, std::string message) {
    std::string description = "git ";
    if (!arguments.empty()) description += arguments.front();
    description += " failed: ";
    // Only the description gets the substitute text: {"log", "-z"} with an empty message reads
    // "git log failed: unknown error", while message() stays empty.
    description += message.empty() ? std::string("unknown error") : message;
    return GitError(Case::commandFailed, std::move(description), std::nullopt, std::move(message), std::move(arguments),
                    status);
}

GitError GitError::invalidRevision(std::string revision) {
    std::string description = "“" + revision + "” isn't a branch, tag or commit in this repository.";
    return GitError(Case::invalidRevision, std::move(description),
                    "Choose a branch or tag from the list, or enter a commit hash.", std::move(revision));
}

GitError GitError::gitNotFound() {
    // The empty braces are the payload text; with nothing else to tell them apart, two of these
    // errors compare equal.
    return GitError(Case::gitNotFound, "Git isn't installed.",
                    "Install Git with your package manager (for example “sudo apt install git”).", {});
}

}  // namespace brindleaf
