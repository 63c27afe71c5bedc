#pragma once

// Helpers for the patch window's tests only (header-only, not part of the library).

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QElapsedTimer>

#include "app/base/task_test_support.h"
#include "app/patch_window/patch_session.h"
#include "core/text/tool_runner.h"

namespace brindleaf::testing {

// A change of the second of three lines ("one", `from`, "three") of `file`, as diff -u writes it
// between a/ and b/.
inline std::string changeOf(const std::string& file, const std::string& from, const std::string& to) {
    return "--- a/" + file + "\n+++ b/" + file + "\n@@ -1,3 +1,3 @@\n one\n-" + from + "\n+" + to + "\n three\n";
}

// A planner held back until the test lets each of its runs go, so runs end in an order the test
// chooses. Runs are counted from 0 in the order they start.
class PlannerGate {
public:
    PatchSession::Planner planner() {
        return
            [state = m_state](const Patch& patch, const std::filesystem::path& base, std::int64_t strip, bool reverse) {
                std::unique_lock lock(state->mutex);
                const int run = state->started++;
                state->changed.notify_all();
                state->changed.wait(lock, [&] { return state->open || state->released.count(run) > 0; });
                lock.unlock();
                return PatchPlanner::plan(patch, base, strip, reverse);
            };
    }
    int started() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->started;
    }
    void release(int run) {
        std::lock_guard lock(m_state->mutex);
        m_state->released.insert(run);
        m_state->changed.notify_all();
    }
    void openAll() {
        std::lock_guard lock(m_state->mutex);
        m_state->open = true;
        m_state->changed.notify_all();
    }
    ~PlannerGate() { openAll(); }

private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable changed;
        int started = 0;
        bool open = false;
        std::set<int> released;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Runs git for setting up, with no configuration of the machine's or the user's.
inline std::string git(const std::filesystem::path& folder, std::vector<std::string> arguments) {
    std::vector<std::string> all{"-c", "user.name=Ann", "-c", "user.email=ann@example.com"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    ToolRunner::Output result = ToolRunner::run("/usr/bin/git", all, folder,
                                                std::map<std::string, std::string>{{"GIT_CONFIG_GLOBAL", "/dev/null"},
                                                                                   {"GIT_CONFIG_NOSYSTEM", "1"},
                                                                                   {"HOME", folder.string()},
                                                                                   {"PATH", "/usr/bin:/bin"}});
    EXPECT_EQ(result.status, 0) << arguments.front() << ": " << result.error;
    return result.output;
}

}  // namespace brindleaf::testing
