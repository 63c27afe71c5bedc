#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/test_support.h"

extern char** environ;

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

const fs::path kBuiltExecutable = fs::path(BRINDLEAF_BINARY_DIR) / "bin/Brindleaf";

class LauncherTest : public ::testing::Test {
protected:
    testing::TemporaryFolder temp;
    fs::path root = fs::canonical(temp.path());

    // A copy of the built executable at `relative`, with a stand-in for the windows beside it
    // (which says how it was called) unless `withWindows` is false.
    fs::path placeExecutable(const fs::path& relative, bool withWindows = true) {
        const fs::path executable = root / relative;
        fs::create_directories(executable.parent_path());
        fs::copy_file(kBuiltExecutable, executable);
        // Where the executable links the shared core (sanitizer builds), the copy finds it beside itself.
        for (const fs::directory_entry& entry : fs::directory_iterator(kBuiltExecutable.parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("libBrindleaf") && name.ends_with(".so") && name != "libBrindleafApp.so")
                fs::create_symlink(entry.path(), executable.parent_path() / name);
        }
        if (withWindows) fs::copy_file(BRINDLEAF_TEST_WINDOWS, executable.parent_path() / "libBrindleafApp.so");
        return executable;
    }
    fs::path link(const fs::path& target, const fs::path& relative) {
        fs::create_directories((root / relative).parent_path());
        fs::create_symlink(target, root / relative);
        return root / relative;
    }

    // Runs `program` with exactly these arguments, no shell between, in `root`.
    Outcome run(const fs::path& program, const std::vector<std::string>& arguments, int status = 0) {
        const fs::path output = root / "output", error = root / "error";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addchdir_np(&actions, root.c_str());
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> environment{"STATUS=" + std::to_string(status), "LC_ALL=C"};
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view text = *entry;
            if (!text.starts_with("STATUS=") && !text.starts_with("LC_ALL=")) envp.push_back(*entry);
        }
        envp.push_back(nullptr);
        pid_t pid = -1;
        const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return {"", "spawn failed", -1};
        int result = 0;
        ::waitpid(pid, &result, 0);
        return {testing::readFile(output), testing::readFile(error), WIFEXITED(result) ? WEXITSTATUS(result) : -1};
    }
    // What the window-free mode answers to `arguments`, from the built executable called directly.
    Outcome windowFree(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "--cli");
        return run(kBuiltExecutable, arguments);
    }
    static Outcome windows(const std::string& called, int status) { return {"windows:" + called, "", status}; }
};

// As built, as installed, and through the links a user or the command installer makes, the command
// finds the windows beside its real file, or compares without them, handing on every argument byte
// for byte, and the status.
TEST_F(LauncherTest, FindsTheWindowsOfItsCopyAndHandsOnArgumentsAndStatus) {
    placeExecutable("build tree/bin/Brindleaf");
    const fs::path built = link("Brindleaf", "build tree/bin/brindleaf");
    placeExecutable("pre fix/lib/brindleaf/Brindleaf");
    const fs::path installed = link("../lib/brindleaf/Brindleaf", "pre fix/bin/brindleaf");
    const fs::path userLink = link(installed, "usr local/bin/brindleaf");
    const fs::path relative = link("../../build tree/bin/brindleaf", "usr local/bin/relative");
    const fs::path linkToLink = link(relative, "link to a link");

    const std::string odd = "odd \xff\x01 name\t*";
    const fs::path left = temp.write("a b", "one\ntwo\n"), right = temp.write(odd, "one\nTWO\n");
    struct Case {
        fs::path program;
        std::vector<std::string> arguments;
        Outcome expected;
    };
    const Case cases[] = {
        {built, {"--brief", "a b", odd}, windowFree({"--brief", "a b", odd})},
        {installed, {"-w", "--diff", "", "a b"}, windowFree({"-w", "--diff", "", "a b"})},
        {userLink, {odd, "--brief"}, windows("[" + odd + "][--brief]", 2)},
        {relative, {"--quiet", "a b", "a b"}, windowFree({"--quiet", "a b", "a b"})},
        {linkToLink, {}, windows("", 0)},
        {installed, {"--wait", "l", "r"}, windows("[--wait][l][r]", 7)},
        {userLink, {"--cli", "--brief", "a b", odd}, windowFree({"--brief", "a b", odd})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.string() + " " + c.expected.output);
        EXPECT_EQ(run(c.program, c.arguments, c.expected.status), c.expected);
    }
    // The window-free answers are real comparisons, not the same failure twice.
    EXPECT_EQ(windowFree({"--brief", "a b", odd}).status, 1);
    EXPECT_EQ(windowFree({"--quiet", "a b", "a b"}).status, 0);
}

// A window-free flag anywhere among the options chooses the window-free mode; a value, a path or
// "--" ends the options.
TEST_F(LauncherTest, ChoosesTheModeFromTheFlagsBeforeThePaths) {
    placeExecutable("bin/Brindleaf");
    const fs::path command = link("Brindleaf", "bin/brindleaf");
    temp.write("a", "a\n");
    temp.write("b", "b\n");
    struct Case {
        std::vector<std::string> arguments;
        bool windowFree;
    };
    const Case cases[] = {
        {{"--brief", "a", "b"}, true},
        {{"-w", "--brief", "a", "b"}, true},
        {{"-i", "-B", "--diff", "a", "b"}, true},
        {{"--exclude", "*.o", "-q", "a", "b"}, true},
        {{"-w", "--help"}, true},
        {{"--report", "r.html", "a", "b"}, true},
        {{"--structure", "a", "b"}, true},
        {{"-h"}, true},
        // A value is not a flag, and nothing after the paths or "--" decides.
        {{"--exclude", "--brief", "a", "b"}, false},
        {{"--ignore", "-q", "a", "b"}, false},
        {{"a", "--brief", "b"}, false},
        {{"-w", "--", "--brief", "b"}, false},
        {{"-", "--brief"}, false},
        {{}, false},
        {{"left.txt", "right.txt"}, false},
    };
    for (const Case& c : cases) {
        std::string called;
        for (const std::string& argument : c.arguments) called += "[" + argument + "]";
        SCOPED_TRACE(called);
        EXPECT_EQ(run(command, c.arguments), c.windowFree ? windowFree(c.arguments) : windows(called, 0));
    }
}

// Without the windows beside it the command still compares, and says why no window opens.
TEST_F(LauncherTest, WithoutItsWindowsItComparesAndReportsTrouble) {
    const fs::path alone = placeExecutable("alone/bin/Brindleaf", /*withWindows=*/false);
    temp.write("a", "a\n");
    temp.write("b", "b\n");
    EXPECT_EQ(run(alone, {"--brief", "a", "b"}), windowFree({"--brief", "a", "b"}));
    EXPECT_EQ(run(alone, {"a", "b"}),
              (Outcome{"",
                       "brindleaf: cannot load the windows: " + (root / "alone/bin/libBrindleafApp.so").string() +
                           ": cannot open shared object file: No such file or directory\n",
                       2}));
    // A library the system cannot load is named, with the reason.
    const fs::path broken = placeExecutable("broken/bin/Brindleaf", /*withWindows=*/false);
    temp.write("broken/bin/libBrindleafApp.so", "not a library\n");
    const Outcome outcome = run(link(broken, "broken link"), {"a", "b"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_TRUE(outcome.error.starts_with(
        "brindleaf: cannot load the windows: " + (root / "broken/bin/libBrindleafApp.so").string() + ": "))
        << outcome.error;
}

// `cmake --install` lays out bin/brindleaf as a relative link to lib/brindleaf/Brindleaf, so the
// installation can move; it replaces whatever an earlier installation left there.
TEST_F(LauncherTest, InstallingMakesTheCommandARelativeLinkToTheExecutable) {
    const fs::path prefix = root / "pre fix";
    temp.write("pre fix/bin/brindleaf", "an earlier copy's launcher\n");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const Outcome installed = run("/usr/bin/env", {"cmake", "--install", BRINDLEAF_BINARY_DIR, "--prefix",
                                                       prefix.string(), "--component", "command"});
        if (installed.status == 127) GTEST_SKIP() << "cmake is not available";
        ASSERT_EQ(installed.status, 0) << installed.error;
        ASSERT_TRUE(fs::is_symlink(prefix / "bin/brindleaf"));
        EXPECT_EQ(fs::read_symlink(prefix / "bin/brindleaf"), "../lib/brindleaf/Brindleaf");
    }
}

}  // namespace
}  // namespace brindleaf
