#pragma once

// Helpers for the Git windows' tests and benchmarks only (header-only, not part of the library).

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/requests/comparison_request.h"
#include "app/requests/merge_request.h"
#include "app/requests/window_opener.h"
#include "core/base/test_support.h"
#include "core/git/git_client.h"
#include "core/text/tool_runner.h"

namespace brindleaf::testing {

// A repository made with Debian's git in a folder of its own, with the home folder and the
// configuration of the machine kept out, so only what a test sets up plays a part.
class GitRepository {
public:
    explicit GitRepository(std::filesystem::path root)
        : m_root(std::move(root)),
          m_home("HOME", (m_root.parent_path() / "home").string()),
          m_global("GIT_CONFIG_GLOBAL", "/dev/null"),
          m_system("GIT_CONFIG_NOSYSTEM", "1") {
        std::filesystem::create_directories(m_root);
        std::filesystem::create_directories(m_root.parent_path() / "home");
        git({"init", "-q", "-b", "main"});
        git({"config", "user.name", "Ann Author"});
        git({"config", "user.email", "ann@example.com"});
        git({"config", "commit.gpgsign", "false"});
    }

    const std::filesystem::path& root() const noexcept { return m_root; }

    std::string git(const std::vector<std::string>& arguments, int expectedStatus = 0) const {
        ToolRunner::Output result = ToolRunner::run("/usr/bin/git", arguments, m_root, GitClient::environment());
        EXPECT_EQ(result.status, expectedStatus) << arguments.front() << ": " << result.error;
        return result.output;
    }
    std::filesystem::path write(const std::filesystem::path& relative, std::string_view bytes) const {
        std::filesystem::path file = m_root / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    // Commits everything; returns the new commit's full hash.
    std::string commit(const std::string& message) const {
        git({"add", "-A"});
        git({"commit", "-q", "--allow-empty-message", "-m", message});
        return head();
    }
    std::string head() const { return git({"rev-parse", "HEAD"}).substr(0, 40); }
    // Stops a merge on a conflict in `file`, committed before on "main": "ours" there against
    // "theirs" on the branch "other".
    void mergeWithConflict(const std::string& file) const {
        git({"checkout", "-q", "-b", "other"});
        write(file, "theirs\n");
        commit("theirs");
        git({"checkout", "-q", "main"});
        write(file, "ours\n");
        commit("ours");
        git({"merge", "-q", "other"}, 1);
    }

private:
    std::filesystem::path m_root;
    EnvironmentVariable m_home, m_global, m_system;
};

// A git that waits a second before it runs: on its first call only, or on every call whose folder
// or arguments hold "slow". Sessions that run it show how overlapping runs settle.
inline std::filesystem::path writeSlowGit(const std::filesystem::path& folder, bool firstCallOnly) {
    std::filesystem::path script = folder / (firstCallOnly ? "git-slow-once" : "git-slow-word");
    std::string marker = (folder / "slow-once-marker").string();
    std::ofstream out(script, std::ios::trunc);
    out << "#!/bin/sh\n";
    if (firstCallOnly) {
        out << "if mkdir '" << marker << "' 2>/dev/null; then sleep 1; fi\n";
    } else {
        out << "case \"$(pwd) $*\" in *slow*) sleep 1 ;; esac\n";
    }
    out << "exec /usr/bin/git \"$@\"\n";
    out.close();
    ::chmod(script.c_str(), 0755);
    return script;
}

// What the sessions asked to open, in order.
struct RecordingOpener {
    std::vector<ComparisonRequest> comparisons;
    std::vector<MergeRequest> merges;
    std::vector<std::filesystem::path> histories;

    WindowOpener opener() {
        WindowOpener opener;
        opener.openComparison = [this](const ComparisonRequest& request) { comparisons.push_back(request); };
        opener.openMerge = [this](const MergeRequest& request) { merges.push_back(request); };
        opener.openHistory = [this](const std::filesystem::path& file) { histories.push_back(file); };
        return opener;
    }
    std::size_t count() const { return comparisons.size() + merges.size() + histories.size(); }
};

// The request with another's identifier, so that two requests compare by their fields alone.
template <class Request>
Request withId(Request request, const Request& other) {
    request.id = other.id;
    return request;
}

}  // namespace brindleaf::testing
