#include "core/text/tool_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <utility>

#include "core/base/cancellation.h"
#include "core/base/error.h"
#include "core/base/files.h"

extern char** environ;

namespace brindleaf {

namespace {

// How often a run looks at its cancellation while the tool is quiet.
constexpr int kPollMilliseconds = 50;
// After the tool has exited, what is still arriving is read for at most this long: a background
// process the tool started may hold the pipes open for ever.
constexpr auto kDrainGrace = std::chrono::milliseconds(200);
constexpr int kDrainQuietMilliseconds = 20;

struct Pipe {
    files::FileDescriptor read;
    files::FileDescriptor write;
};

void makePipe(Pipe& pipe, const std::filesystem::path& executable) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) files::throwSystemError(errno, "Could not start", executable);
    pipe.read.reset(fds[0]);
    pipe.write.reset(fds[1]);
    // Only our end is non-blocking; the tool writes to an ordinary blocking pipe.
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
}

class SpawnSetup {
public:
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// Reads what is available; false once the pipe has reached its end (or failed).
bool readAvailable(int fd, std::string& into) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

std::int32_t statusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return WTERMSIG(waitStatus);
    return waitStatus;
}

// Reaps the child; true when it has exited (status stored).
bool reap(pid_t pid, bool block, int& waitStatus) {
    for (;;) {
        pid_t result = ::waitpid(pid, &waitStatus, block ? 0 : WNOHANG);
        if (result == pid) return true;
        if (result == 0) return false;
        if (errno == EINTR) continue;
        // Someone else reaped it (ECHILD): it has exited, its status is lost.
        waitStatus = 0;
        return true;
    }
}

}  // namespace

ToolRunner::Output ToolRunner::run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                                   const std::optional<std::filesystem::path>& workingFolder,
                                   const std::optional<std::map<std::string, std::string>>& environment) {
    checkCancellation();

    Pipe out;
    Pipe err;
    makePipe(out, executable);
    makePipe(err, executable);

    SpawnSetup setup;
    ::posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&setup.actions, out.write.get(), STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&setup.actions, err.write.get(), STDERR_FILENO);
    if (workingFolder) ::posix_spawn_file_actions_addchdir_np(&setup.actions, workingFolder->c_str());

    // The tool starts with default signal handling and nothing blocked, whatever this process set.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&setup.attributes, &none);
    ::posix_spawnattr_setsigdefault(&setup.attributes, &all);
    ::posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argvStorage;
    argvStorage.reserve(arguments.size() + 1);
    argvStorage.push_back(executable.string());
    argvStorage.insert(argvStorage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argvStorage) argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStorage;
    std::vector<char*> envp;
    if (environment) {
        for (const auto& [name, value] : *environment) envStorage.push_back(name + "=" + value);
        for (std::string& entry : envStorage) envp.push_back(entry.data());
        envp.push_back(nullptr);
    }

    // The child changes folder before it starts the tool, so a relative name is made absolute
    // here: it names the tool beside the caller, not one inside the working folder.
    std::error_code ignored;
    const std::filesystem::path program =
        executable.is_absolute() ? executable : std::filesystem::absolute(executable, ignored);

    pid_t pid = -1;
    int spawnResult = ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(),
                                    environment ? envp.data() : environ);
    if (spawnResult != 0) files::throwSystemError(spawnResult, "Could not start", executable);

    // Only the tool may hold the writing ends, so that its exit ends the streams.
    out.write.reset();
    err.write.reset();

    // A descriptor that becomes readable when the child exits; without one, exits are noticed on
    // the polling interval.
    files::FileDescriptor exitWatch(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

    Output result;
    bool outOpen = true;
    bool errOpen = true;
    bool exited = false;
    int waitStatus = 0;
    std::optional<std::chrono::steady_clock::time_point> drainUntil;

    while (outOpen || errOpen || !exited) {
        if (!exited && isCancelled()) {
            ::kill(pid, SIGKILL);
            reap(pid, true, waitStatus);
            throw CancellationError();
        }
        std::array<pollfd, 3> fds{};
        nfds_t count = 0;
        int outSlot = -1;
        int errSlot = -1;
        if (outOpen) {
            outSlot = static_cast<int>(count);
            fds[count++] = {out.read.get(), POLLIN, 0};
        }
        if (errOpen) {
            errSlot = static_cast<int>(count);
            fds[count++] = {err.read.get(), POLLIN, 0};
        }
        if (!exited && exitWatch.get() >= 0) fds[count++] = {exitWatch.get(), POLLIN, 0};

        int timeout = kPollMilliseconds;
        if (drainUntil) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*drainUntil - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            timeout = std::min<int>(kDrainQuietMilliseconds, static_cast<int>(left.count()));
        }
        int ready = ::poll(fds.data(), count, timeout);
        if (ready < 0 && errno != EINTR) break;

        if (ready > 0) {
            if (outSlot >= 0 && fds[outSlot].revents != 0) outOpen = readAvailable(out.read.get(), result.output);
            if (errSlot >= 0 && fds[errSlot].revents != 0) errOpen = readAvailable(err.read.get(), result.error);
        }
        if (!exited) {
            exited = reap(pid, false, waitStatus);
            if (exited) {
                // Everything the tool itself wrote is in the pipes now; take it, then give stragglers
                // a moment.
                if (outOpen) outOpen = readAvailable(out.read.get(), result.output);
                if (errOpen) errOpen = readAvailable(err.read.get(), result.error);
                drainUntil = std::chrono::steady_clock::now() + kDrainGrace;
            }
        } else if (ready == 0) {
            break;  // quiet during the grace period
        }
    }
    if (!exited) reap(pid, true, waitStatus);

    result.status = statusOf(waitStatus);
    return result;
}

}  // namespace brindleaf
