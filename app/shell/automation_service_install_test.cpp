#include "app/shell/automation_service.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/test_support.h"

extern char** environ;

namespace brindleaf {
namespace {

namespace fs = std::filesystem;

// Installs the bus's service file with `cmake --install` under a prefix of the test's own.
int installServiceFile(const fs::path& prefix) {
    std::vector<std::string> arguments = {"cmake",         "--install",   BRINDLEAF_BINARY_DIR, "--prefix",
                                          prefix.string(), "--component", "dbus_service"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int spawned = ::posix_spawnp(&pid, "cmake", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Without it the session bus cannot start Brindleaf, and a script's OpenComparison fails unless an
// instance happens to run.
TEST(AutomationServiceInstallTest, TheBusStartsTheInstalledLauncher) {
    testing::TemporaryFolder prefix;
    int status = installServiceFile(prefix.path());
    if (status == -1) GTEST_SKIP() << "cmake is not available";
    ASSERT_EQ(status, 0);
    const fs::path file =
        prefix / "share/dbus-1/services" / (std::string(AutomationService::kServiceName) + ".service");
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(testing::readFile(file), "[D-BUS Service]\nName=" + std::string(AutomationService::kServiceName) +
                                           "\nExec=" + (prefix / "bin" / "brindleaf").string() + "\n");
}

}  // namespace
}  // namespace brindleaf
