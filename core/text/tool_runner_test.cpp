/*
 * Runs real programs, mostly `/bin/sh` scripts passed through `shell`, and compares status and
 * streams with what the script must produce. Scripts, flags and process ids that tests share with
 * the tools lie in temporary folders. Where order matters, a test waits for a file the tool
 * writes; process ids let it ask the system afterwards whether a process still exists. Changes to
 * the current folder and the environment affect the whole test process, so they are undone.
 */
#include "core/text/tool_runner.h"

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

#include "core/base/cancellation.h"
#include "core/base/files.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

ToolRunner::Output shell(const std::string& script) {
    return ToolRunner::run("/bin/sh", {"-c", script});
}

// A runner that read standard output to its end first would hang: the tool would be stuck on a
// full error pipe and never get to its output.
TEST(ToolRunnerTest, CollectsMegabytesOnBothStreamsWithoutBlocking) {
    // Standard error is filled first, far beyond a pipe's capacity, while standard output waits.
    ToolRunner::Output result = shell("head -c 3000000 /dev/zero >&2; head -c 5000000 /dev/zero; echo tail >&2");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output.size(), 5'000'000u);
    // The 3 000 000 zero bytes plus the five of "tail\n", written after the output.
    EXPECT_EQ(result.error.size(), 3'000'005u);
    EXPECT_EQ(result.error.substr(3'000'000), "tail\n");

    ToolRunner::Output errorOnly = shell("head -c 4000000 /dev/zero >&2");
    EXPECT_EQ(errorOnly.output, "");
    EXPECT_EQ(errorOnly.error.size(), 4'000'000u);
}

TEST(ToolRunnerTest, StatusIsReportedNotThrown) {
    EXPECT_EQ(shell("echo out; echo err >&2; exit 3"), (ToolRunner::Output{3, "out\n", "err\n"}));
    // The shell kills itself, so there is no exit code and the status is the signal's number.
    EXPECT_EQ(shell("kill -TERM $$").status, SIGTERM);
}

TEST(ToolRunnerTest, StandardInputIsEmpty) {
    // With no arguments `cat` copies its input until the end, so it would wait on an inherited
    // terminal.
    ToolRunner::Output result = ToolRunner::run("/bin/cat", {});
    EXPECT_EQ(result, (ToolRunner::Output{0, "", ""}));
}

TEST(ToolRunnerTest, ArgumentsReachTheToolUntouched) {
    // The "sh" after the script becomes `$0`, so `$@` holds the last four arguments. `printf`
    // repeats its format for each, which makes even the empty one visible as `[]`.
    ToolRunner::Output result =
        ToolRunner::run("/bin/sh", {"-c", "printf '[%s]' \"$@\"", "sh", "a b", "$HOME", "*", ""});
    EXPECT_EQ(result.output, "[a b][$HOME][*][]");
}

TEST(ToolRunnerTest, WorkingFolderAndEnvironment) {
    testing::TemporaryFolder folder;
    ToolRunner::Output result = ToolRunner::run("/bin/sh", {"-c", "pwd -P; echo \"$FOO\""}, folder.path(),
                                                std::map<std::string, std::string>{{"FOO", "bar"}});
    // `pwd -P` resolves symbolic links, so the expected path must be resolved too.
    EXPECT_EQ(result.output, std::filesystem::canonical(folder.path()).string() + "\nbar\n");

    // A given environment is the whole environment.
    ToolRunner::Output env =
        ToolRunner::run("/usr/bin/env", {}, std::nullopt, std::map<std::string, std::string>{{"A", "1"}});
    EXPECT_EQ(env.output, "A=1\n");

    // Without one the tool inherits ours.
    ::setenv("BRINDLEAF_TOOL_RUNNER_TEST", "inherited", 1);
    EXPECT_EQ(shell("echo $BRINDLEAF_TOOL_RUNNER_TEST").output, "inherited\n");
    ::unsetenv("BRINDLEAF_TOOL_RUNNER_TEST");
}

TEST(ToolRunnerTest, RelativeExecutableIsFoundFromTheCallersFolder) {
    // Not from the working folder the tool is started in, even when that holds a tool of the
    // same name.
    testing::TemporaryFolder tools;
    testing::TemporaryFolder elsewhere;
    for (const auto& [folder, text] : {std::pair{&tools, "right"}, std::pair{&elsewhere, "wrong"}}) {
        const std::filesystem::path script = folder->write("tool.sh", std::string("#!/bin/sh\necho ") + text + "\n");
        // Without the execute permission the launch itself would fail, whichever folder was used.
        ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    }
    // Saves the folder on construction and restores it even when an assertion leaves the test
    // early. Declared after the temporary folders, it is destroyed first, so the process has left
    // `tools` before that folder's destructor runs.
    struct RestoreFolder {
        std::filesystem::path saved = std::filesystem::current_path();
        ~RestoreFolder() { std::filesystem::current_path(saved); }
    } restore;
    std::filesystem::current_path(tools.path());
    EXPECT_EQ(ToolRunner::run("tool.sh", {}, elsewhere.path()), (ToolRunner::Output{0, "right\n", ""}));
}

TEST(ToolRunnerTest, MissingExecutableFailsAtLaunch) {
    testing::TemporaryFolder folder;
    try {
        ToolRunner::run(folder / "no-such-tool", {});
        // Without this, a run that returned normally would pass unnoticed.
        FAIL() << "expected a launch failure";
    } catch (const files::SystemError& error) {
        EXPECT_EQ(error.code(), ENOENT);
        EXPECT_NE(error.description().find("no-such-tool"), std::string::npos);
    }
    std::filesystem::path plain = folder.write("plain.txt", "not a program");
    EXPECT_THROW(ToolRunner::run(plain, {}), files::SystemError);
}

TEST(ToolRunnerTest, ConcurrentRunsDoNotWaitForEachOther) {
    // The first tool waits until the second has run; were runs serialised, it would give up.
    testing::TemporaryFolder folder;
    const std::string flag = (folder / "flag").string();
    // `std::launch::async` forces a separate thread. A deferred first run would start only at
    // `first.get()`, after the flag exists, and pass without any overlap.
    auto first = std::async(std::launch::async, [&] {
        // Gives up after 1000 sleeps of 0.01 s, about ten seconds, so serialised runs fail instead
        // of hanging.
        return shell("i=0; while [ ! -e '" + flag +
                     "' ]; do i=$((i+1)); [ $i -gt 1000 ] && exit 1; sleep 0.01; done; echo first");
    });
    auto second = std::async(std::launch::async, [&] { return shell("echo second; : > '" + flag + "'"); });
    EXPECT_EQ(second.get(), (ToolRunner::Output{0, "second\n", ""}));
    EXPECT_EQ(first.get(), (ToolRunner::Output{0, "first\n", ""}));
}

TEST(ToolRunnerTest, BackgroundProcessHoldingThePipesDoesNotHoldUpTheRun) {
    // `sleep` inherits both pipes, so neither reaches its end; `$!` is its process id.
    ToolRunner::Output result = shell("sleep 60 & echo $!; echo done >&2");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.error, "done\n");
    pid_t background = std::stoi(result.output);
    // The background process is still alive, still holding the pipes, when the run has returned.
    EXPECT_EQ(::kill(background, 0), 0);
    ::kill(background, SIGKILL);
}

TEST(ToolRunnerTest, CancellationKillsTheTool) {
    std::stop_source source;
    source.request_stop();
    {
        // The stop is already requested, so `run` throws at its opening check and starts no
        // process.
        CancellationScope scope(source.get_token());
        EXPECT_THROW(shell("echo never"), CancellationError);
    }

    testing::TemporaryFolder folder;
    const std::string pidFile = (folder / "pid").string();
    std::stop_source running;
    auto run = std::async(std::launch::async, [&] {
        // The scope is created inside the task, on the thread that runs the tool.
        CancellationScope scope(running.get_token());
        // `exec` keeps the process id, so the number in the file is that of the very process the
        // runner kills, and no separate `sleep` is left behind.
        shell("echo $$ > '" + pidFile + "'; exec sleep 60");
    });
    while (testing::readFile(pidFile).empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    running.request_stop();
    EXPECT_THROW(run.get(), CancellationError);
    // A killed child that nobody has reaped would still be found by signal 0, so the check below
    // covers the reaping too.
    pid_t pid = std::stoi(testing::readFile(pidFile));
    // The tool was killed and reaped.
    EXPECT_EQ(::kill(pid, 0), -1);
}

}  // namespace
}  // namespace brindleaf
