#include "app/shell/app_launch.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/shell/app_scenes.h"
#include "app/shell/launch_request.h"
#include "app/shell/test_application.h"
#include "app/shell/window_manager.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;

// Launches as a user meets them: the built executable, offscreen, in a session of the test's own
// (its own runtime folder, so its own instance, and its own settings).
class AppLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(executable().c_str(), X_OK) != 0) GTEST_SKIP() << "no Brindleaf executable in this build";
        for (const char* name : {"home", "run", "config", "data", "cache", "state"})
            fs::create_directories(folder / name);
        ::chmod((folder / "run").c_str(), 0700);
    }

    void TearDown() override {
        for (pid_t pid : m_started) {
            if (::waitpid(pid, nullptr, WNOHANG) != 0) continue;  // reaped already
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    static fs::path executable() { return fs::path(BRINDLEAF_BINARY_DIR) / "bin" / "Brindleaf"; }

    pid_t launch(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), executable().string());
        std::vector<std::string> environment = {
            "HOME=" + (folder / "home").string(),
            "XDG_RUNTIME_DIR=" + (folder / "run").string(),
            "XDG_CONFIG_HOME=" + (folder / "config").string(),
            "XDG_DATA_HOME=" + (folder / "data").string(),
            "XDG_CACHE_HOME=" + (folder / "cache").string(),
            "XDG_STATE_HOME=" + (folder / "state").string(),
            "QT_QPA_PLATFORM=offscreen",
            // No session bus: the automation service stays away from the user's.
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (folder / "no-bus").string(),
            "PATH=/usr/bin:/bin",
        };
        std::vector<char*> argv, envp;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
        m_started.push_back(pid);
        return pid;
    }

    // The settings file as the instance wrote it, empty while there is none.
    std::string settings() const {
        std::ifstream file(folder / "config" / "Brindleaf" / "settings.json");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Polls until `done`, giving up after a minute: enough for any start, short of a hang.
    static bool eventually(const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    // A comparison window of that file opened: it put the pair into the recent list.
    bool opened(const fs::path& file) const { return settings().find(file.string()) != std::string::npos; }

    testing::TemporaryFolder folder;

private:
    std::vector<pid_t> m_started;
};

// As git difftool runs it: while one waiting launcher's window is open, another launch (waiting or
// not) still reaches the instance and gets its window.
TEST_F(AppLaunchTest, AWaitingLauncherHoldsUpNoOtherLaunch) {
    const fs::path a = folder.write("files/a.txt", "a\n"), b = folder.write("files/b.txt", "b\n");
    const fs::path c = folder.write("files/c.txt", "c\n"), d = folder.write("files/d.txt", "d\n");
    const fs::path e = folder.write("files/e.txt", "e\n"), f = folder.write("files/f.txt", "f\n");
    launch({});  // the instance, with its home window
    ASSERT_TRUE(eventually([&] { return fs::exists(folder / "run" / "brindleaf-instance"); }));

    pid_t first = launch({"--wait", a.string(), b.string()});
    ASSERT_TRUE(eventually([&] { return opened(a); }));
    pid_t second = launch({"--wait", c.string(), d.string()});
    ASSERT_TRUE(eventually([&] { return opened(c); })) << "a second waiting launch opened nothing";

    pid_t plain = launch({e.string(), f.string()});
    int status = -1;
    ASSERT_TRUE(eventually([&] { return ::waitpid(plain, &status, WNOHANG) == plain; }))
        << "a launch hung while others wait";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(eventually([&] { return opened(e); }));
    // Both waiting launchers still wait for their windows.
    EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), 0);
    EXPECT_EQ(::waitpid(second, nullptr, WNOHANG), 0);
}

// The first windows of a launch, in the order they appear, with window kinds of the test's own.
TEST(InitialWindowsTest, ItemsNamedOpenOnlyTheirWindow) {
    brindleaf::testing::application();
    testing::TemporaryFolder folder;
    const fs::path left = folder.write("a.txt", "one\n");
    const fs::path right = folder.write("b.txt", "two\n");
    fs::create_directories(folder / "x");
    fs::create_directories(folder / "y");
    // The router keeps the manager's opener after the test: both live to the end of the run.
    static WindowManager manager;
    static std::vector<std::string> events;
    static std::vector<QPointer<QWidget>> shown;
    manager.declareScene({Scenes::folders, Scenes::Kind::valueGroup, "", 0, 0, "folder comparison"});
    for (const Scenes::Scene& kind : {Scenes::Scene{Scenes::home, Scenes::Kind::single, "Brindleaf", 940, 780, "home"},
                                      Scenes::Scene{Scenes::comparison, Scenes::Kind::valueGroup, "", 1280, 820}}) {
        manager.registerScene(kind, [scene = std::string(kind.identifier)](const SceneValue&) -> QWidget* {
            events.push_back(scene);
            auto* window = new QWidget;
            window->setObjectName(QString::fromStdString(scene));
            shown.emplace_back(window);
            return window;
        });
    }
    manager.setUnavailable([](const Scenes::Scene& scene) -> QWidget* {
        events.push_back("notice " + std::string(scene.identifier));
        return nullptr;
    });
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> expected;
    };
    for (const Case& c : {
             Case{{left.string(), right.string()}, {"comparison"}},
             Case{{left.string()}, {"comparison"}},
             // The desktop entry's "Compare with Brindleaf" names items too.
             Case{{"--compare-items", left.string(), right.string()}, {"comparison"}},
             // Without items the home window reads the launch itself, as it always did.
             Case{{}, {"home"}},
             // A missing side is the comparison window's to tell.
             Case{{(folder / "missing.txt").string(), right.string()}, {"comparison"}},
             // A kind not built yet opens only its notice: the home window follows.
             Case{{(folder / "x").string(), (folder / "y").string()}, {"notice folders", "home"}},
         }) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        std::vector<std::string> arguments{"Brindleaf"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        LaunchArguments::setProcessArguments(arguments);
        events.clear();
        AppLaunch::openInitialWindows(manager);
        EXPECT_EQ(events, c.expected);
        for (QPointer<QWidget>& window : shown) delete window.data();
        shown.clear();
    }
    LaunchArguments::setProcessArguments({});
}

}  // namespace
}  // namespace brindleaf
