#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/test_support.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    std::string output, error;
    int status = -1;
    bool operator==(const Outcome&) const = default;
};
void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "{output: \"" << o.output << "\", error: \"" << o.error << "\", status: " << o.status << "}";
}

class LauncherTest : public ::testing::Test {
protected:
    testing::TemporaryFolder temp;
    fs::path root = fs::canonical(temp.path());

    // A copy of the built launcher at `relative`.
    fs::path placeLauncher(const fs::path& relative) {
        fs::path launcher = root / relative;
        fs::create_directories(launcher.parent_path());
        fs::copy_file(fs::path(BRINDLEAF_BINARY_DIR) / "bin/brindleaf", launcher);
        return launcher;
    }
    // An executable that says how it was called, then exits with $STATUS.
    fs::path placeExecutable(const fs::path& relative, mode_t mode = 0755) {
        fs::path executable =
            temp.write(relative,
                       "#!/bin/sh\nprintf '%s|' \"$0\"\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done\n"
                       "exit \"${STATUS:-0}\"\n");
        EXPECT_EQ(::chmod(executable.c_str(), mode), 0);
        return executable;
    }

    // Runs `program` with exactly these arguments, no shell between.
    Outcome run(const fs::path& program, const std::vector<std::string>& arguments, int status = 0) {
        const fs::path output = root / "output", error = root / "error";
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open(error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            ::setenv("STATUS", std::to_string(status).c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        int result = 0;
        ::waitpid(pid, &result, 0);
        return {testing::readFile(output), testing::readFile(error), WIFEXITED(result) ? WEXITSTATUS(result) : -1};
    }
};

// As built, as installed, and through the links a user or the command installer makes, the launcher
// finds the executable of its own copy and hands on every argument byte for byte, and its status.
TEST_F(LauncherTest, FindsItsExecutableAndHandsOnArgumentsAndStatus) {
    const fs::path built = placeLauncher("build tree/bin/brindleaf");
    const fs::path builtExecutable = placeExecutable("build tree/bin/Brindleaf");
    const fs::path installed = placeLauncher("pre fix/bin/brindleaf");
    placeExecutable("pre fix/lib/brindleaf/Brindleaf");
    const fs::path installedExecutable = root / "pre fix/bin/../lib/brindleaf/Brindleaf";
    fs::create_directories(root / "usr local/bin");
    fs::create_symlink(installed, root / "usr local/bin/brindleaf");
    fs::create_symlink("../../build tree/bin/brindleaf", root / "usr local/bin/relative");
    fs::create_symlink(root / "usr local/bin/relative", root / "link to a link");

    const std::string odd = "odd \xff\x01 name\t*";
    struct Case {
        fs::path launcher, executable;
        std::vector<std::string> arguments;
        std::string called;
        int status;
    };
    const Case cases[] = {
        {built, builtExecutable, {"--brief", "a b", odd}, "[--cli][--brief][a b][" + odd + "]", 1},
        {installed, installedExecutable, {"-w", "--diff", "", "-"}, "[--cli][-w][--diff][][-]", 0},
        {root / "usr local/bin/brindleaf", installedExecutable, {odd, "--brief"}, "[" + odd + "][--brief]", 2},
        {root / "usr local/bin/relative", builtExecutable, {"--quiet", "x", "y"}, "[--cli][--quiet][x][y]", 1},
        {root / "link to a link", builtExecutable, {}, "", 0},
        {installed, installedExecutable, {"--wait", "l", "r"}, "[--wait][l][r]", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.launcher.string() + " " + c.called);
        EXPECT_EQ(run(c.launcher, c.arguments, c.status),
                  (Outcome{c.executable.string() + "|" + c.called, "", c.status}));
    }
}

// Without an executable it can run in its copy the launcher says so and reports trouble.
TEST_F(LauncherTest, WithoutAnExecutableItReportsTrouble) {
    const Outcome missing{"", "brindleaf: cannot find the Brindleaf executable\n", 2};
    EXPECT_EQ(run(placeLauncher("alone/bin/brindleaf"), {"--brief", "a", "b"}), missing);
    // One that may not be run does not count.
    placeExecutable("kept/lib/brindleaf/Brindleaf", 0644);
    EXPECT_EQ(run(placeLauncher("kept/bin/brindleaf"), {"a", "b"}), missing);
    // One that the system cannot start is named, with the reason.
    temp.write("broken/bin/Brindleaf", "not a program\n");
    ASSERT_EQ(::chmod((root / "broken/bin/Brindleaf").c_str(), 0755), 0);
    EXPECT_EQ(
        run(placeLauncher("broken/bin/brindleaf"), {"--brief", "a", "b"}),
        (Outcome{"", "brindleaf: cannot run " + (root / "broken/bin/Brindleaf").string() + ": Exec format error\n",
                 2}));
}

}  // namespace
}  // namespace brindleaf
