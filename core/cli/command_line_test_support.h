#pragma once

// Runs the window-free mode for tests: the built executable when there is one (so that start-up,
// output streams and exit status are checked as a user sees them), else the same code in process
// (builds without the windowed application, such as the sanitizer build).

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cli/command_line_comparison.h"

extern char** environ;

namespace brindleaf::testing {

struct CliResult {
    std::string out;
    std::string err;
    int status = -1;
    bool operator==(const CliResult&) const = default;
};

inline void PrintTo(const CliResult& result, std::ostream* os) {
    *os << "{out: " << ::testing::PrintToString(result.out) << ", err: " << ::testing::PrintToString(result.err)
        << ", status: " << result.status << "}";
}

inline std::filesystem::path brindleafExecutable() {
#ifdef BRINDLEAF_BINARY_DIR
    return std::filesystem::path(BRINDLEAF_BINARY_DIR) / "bin" / "Brindleaf";
#else
    return {};
#endif
}

inline bool haveExecutable() {
    std::filesystem::path path = brindleafExecutable();
    return !path.empty() && ::access(path.c_str(), X_OK) == 0;
}

// The executable with "--cli" and `arguments`, in `folder`, without a display; the output of the
// first `closeAfter` bytes only when that is not -1 (the reading end is then closed). With
// `standardOutput`, the output goes to that file instead (and `out` stays empty).
inline CliResult spawnCli(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                          long closeAfter = -1, const char* standardOutput = nullptr) {
    CliResult result;
    std::string program = brindleafExecutable().string();
    std::vector<std::string> args = {program, "--cli"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "DISPLAY=", 8) == 0 || std::strncmp(*e, "WAYLAND_DISPLAY=", 16) == 0) continue;
        env.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (standardOutput)
        posix_spawn_file_actions_addopen(&actions, 1, standardOutput, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    else
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        return result;
    }
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) sinks[i]->append(buffer, std::size_t(n));
            bool cut = i == 0 && closeAfter >= 0 && long(result.out.size()) >= closeAfter;
            if (n <= 0 || cut) {
                if (cut) result.out.resize(std::size_t(closeAfter));
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

inline CliResult runCli(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
    if (haveExecutable()) return spawnCli(arguments, folder);
    CommandLineComparison::Output output = CommandLineComparison::run(arguments, folder);
    return {output.standardOutput, output.standardError, output.exitCode};
}

}  // namespace brindleaf::testing
