#include "app/comparison/revision_reader.h"

#include <vector>

#include "core/git/git_client.h"
#include "core/git/git_error.h"

namespace brindleaf::RevisionReader {
namespace {

bool namesCommit(const GitClient& client, const std::string& revision) {
    return GitClient::run(client.executable, {"rev-parse", "--verify", "--quiet", revision + "^{commit}"},
                          client.repositoryRoot)
               .status == 0;
}

bool isUnbornHead(const GitClient& client) {
    return GitClient::run(client.executable, {"symbolic-ref", "--quiet", "HEAD"}, client.repositoryRoot).status == 0;
}

void verify(const GitClient& client, const std::string& revision) {
    if (revision.empty()) return;  // the index
    GitClient::validate(revision);
    if (namesCommit(client, revision)) return;
    // The parent of a first commit names nothing, yet stands for the file before it existed.
    if (revision.size() > 1 && revision.ends_with('^') &&
        namesCommit(client, revision.substr(0, revision.size() - 1))) {
        return;
    }
    // HEAD of a repository without commits names the branch still to be born: a revision that
    // holds no file yet.
    if (revision == "HEAD" && isUnbornHead(client)) return;
    throw GitError::invalidRevision(revision);
}

}  // namespace

RevisionContent read(const std::filesystem::path& file, const std::optional<std::string>& path,
                     const std::string& revision, std::optional<std::filesystem::path> git) {
    GitClient client = GitClient::repository(file, std::move(git));
    std::optional<std::string> inRepository = path ? path : client.relativePath(file);
    if (!inRepository) throw GitError::notARepository(file.string());
    verify(client, revision);
    if (!client.exists(*inRepository, revision)) return {.bytes = {}, .isMissingAtRevision = true};
    return {.bytes = client.contents(*inRepository, revision), .isMissingAtRevision = false};
}

}  // namespace brindleaf::RevisionReader
