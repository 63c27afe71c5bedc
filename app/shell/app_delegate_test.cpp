/*
 * Checks the quit confirmation, the quit itself and the clean-up of old archive folders. The quit
 * tests put fakes into the process-wide registries, script the alert answers, and then compare the
 * agreed result and the alerts shown with what is expected. Registries and delegate are shared by
 * all tests here, so each test has to destroy its fakes and put back the quit handler before it
 * ends. The clean-up test works on real folders with altered times and points two environment
 * variables at them while it runs.
 */
#include "app/shell/app_delegate.h"

#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include "app/shell/recording_alerts.h"
#include "app/shell/session_registries.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

// Dirty flags are fixed at construction, one for each side, so a session adds 0, 1 or 2 to the
// unsaved count.
class FakeComparison : public QObject, public RegisteredComparisonSession {
public:
    FakeComparison(bool left, bool right) : m_left(left), m_right(right) {}
    bool isPaneDirty(PaneSide side) const override { return side == PaneSide::left ? m_left : m_right; }

private:
    bool m_left, m_right;
};

class FakeParticipant : public QObject, public QuitParticipant {
public:
    FakeParticipant(int unsaved, bool running) : m_unsaved(unsaved), m_running(running) {}
    int unsavedFileCount() const override { return m_unsaved; }
    bool isRunningWork() const override { return m_running; }

private:
    int m_unsaved;
    bool m_running;
};

// Runs the coroutine to its end from plain test code: the continuation stores the answer while
// events are processed. A wait that gives up fails the expectation and returns false.
bool ask(AppDelegate& delegate) {
    std::optional<bool> result;
    auto task = delegate.shouldTerminate().then([&](bool terminate) { result = terminate; });
    EXPECT_TRUE(testing::processEventsUntil([&] { return result.has_value(); }));
    return result.value_or(false);
}

TEST(AppDelegateTest, QuittingAsksAboutUnsavedFilesAndRunningWork) {
    testing::application();
    const std::string lost = "If you quit now, your changes will be lost.";
    const std::string stops = "If you quit now, it stops before it is finished.";
    using Shown = testing::RecordingAlerts::Shown;
    const std::vector<std::string> unsavedButtons = {"Cancel", "Discard Changes and Quit"};
    const std::vector<std::string> runningButtons = {"Cancel", "Stop and Quit"};
    struct Case {
        const char* name;
        std::vector<std::pair<bool, bool>> comparisons;
        std::vector<std::pair<int, bool>> participants;  // unsaved merges, running work
        // Taken as button positions: 0 is Cancel, and shouldTerminate goes on only for 1.
        std::deque<int> answers;
        bool terminate;
        std::vector<Shown> shown;
    };
    // Counts from panes and participants add up: one dirty pane and one unsaved merge give "2
    // files". With one dirty pane and two running participants, the unsaved question comes first
    // and the running one follows only after answer 1.
    const std::vector<Case> cases = {
        {"nothing open", {}, {}, {}, true, {}},
        {"all saved", {{false, false}}, {{0, false}}, {}, true, {}},
        {"both panes",
         {{true, true}},
         {},
         {1},
         true,
         {{"choose", "You have unsaved changes in 2 files.", lost, unsavedButtons, 1}}},
        {"one pane and a merge",
         {{false, true}},
         {{1, false}},
         {0},
         false,
         {{"choose", "You have unsaved changes in 2 files.", lost, unsavedButtons, 1}}},
        {"merge only",
         {},
         {{1, false}},
         {1},
         true,
         {{"choose", "You have unsaved changes in 1 file.", lost, unsavedButtons, 1}}},
        {"a sync runs",
         {},
         {{0, true}},
         {0},
         false,
         {{"choose", "An operation is still running.", stops, runningButtons, 1}}},
        {"unsaved and two running",
         {{true, false}},
         {{0, true}, {0, true}},
         {1, 1},
         true,
         {{"choose", "You have unsaved changes in 1 file.", lost, unsavedButtons, 1},
          {"choose", "2 operations are still running.", stops, runningButtons, 1}}},
        {"cancel stops before the running question",
         {{true, false}},
         {{0, true}},
         {0},
         false,
         {{"choose", "You have unsaved changes in 1 file.", lost, unsavedButtons, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::RecordingAlerts alerts;
        alerts.answers = c.answers;
        // Owns the fakes for one case only; their destruction at the end of the pass keeps them
        // out of the next case's counts. Deleting through QObject works because its destructor is
        // virtual.
        std::vector<std::unique_ptr<QObject>> owned;
        for (auto [left, right] : c.comparisons) {
            auto* session = new FakeComparison(left, right);
            SessionRegistry::shared().registerSession(session);
            owned.emplace_back(session);
        }
        for (auto [unsaved, running] : c.participants) {
            auto* participant = new FakeParticipant(unsaved, running);
            QuitParticipants::shared().registerParticipant(participant);
            owned.emplace_back(participant);
        }
        EXPECT_EQ(ask(AppDelegate::shared()), c.terminate);
        // Comparing the whole list also catches a surplus alert or a wrong order.
        EXPECT_EQ(alerts.shown, c.shown);
    }
}

TEST(AppDelegateTest, AClosedWindowsSessionIsNoLongerCounted) {
    testing::application();
    testing::RecordingAlerts alerts;
    auto* session = new FakeComparison(true, true);
    SessionRegistry::shared().registerSession(session);
    EXPECT_EQ(SessionRegistry::shared().sessionsWithUnsavedChanges().size(), 1u);
    // No unregister call comes first: the registry has to drop a destroyed session by itself.
    delete session;
    EXPECT_TRUE(SessionRegistry::shared().sessionsWithUnsavedChanges().empty());
    EXPECT_TRUE(ask(AppDelegate::shared()));
    EXPECT_TRUE(alerts.shown.empty());
}

TEST(AppDelegateTest, QuitEndsOnlyWhenAgreedAndAsksOnceAtATime) {
    testing::application();
    testing::RecordingAlerts alerts;
    auto* participant = new FakeParticipant(1, false);
    QuitParticipants::shared().registerParticipant(participant);
    int quits = 0, ends = 0;
    AppDelegate& delegate = AppDelegate::shared();
    delegate.setQuit([&] { ++quits; });
    QObject::connect(&delegate, &AppDelegate::willTerminate, [&] { ++ends; });
    alerts.answers = {0};
    // Cancel makes requestQuit return before willTerminate and the quit handler, and clears the
    // asking flag so that a later request can ask again.
    delegate.requestQuit();
    EXPECT_EQ(quits, 0);
    alerts.answers = {1};
    delegate.requestQuit();
    EXPECT_TRUE(testing::processEventsUntil([&] { return quits == 1; }));
    // The signal is emitted before the quit handler runs, so it has been counted by the time quits
    // reaches 1. The cancelled request added nothing.
    EXPECT_EQ(ends, 1);
    delete participant;
    // The handler refers to a local counter, so it must not outlive the test. An empty one makes
    // requestQuit fall back to QCoreApplication::quit.
    delegate.setQuit(nullptr);
}

// Sets both access and modification time, in whole seconds. ASSERT_EQ needs a void function and
// leaves only this helper, not the calling test.
void setAge(const std::filesystem::path& path, std::chrono::hours age) {
    auto when = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - age);
    struct utimbuf times {
        when, when
    };
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

TEST(AppDelegateTest, StaleArchivesGoOnlyFromThePrivateScratchFolder) {
    testing::TemporaryFolder folder;
    // Both names have the same form, so age alone separates the two folders.
    const char* name = "0F5A3C1E-1111-4222-8333-944455556666";
    const char* fresh = "0F5A3C1E-1111-4222-8333-944455557777";
    std::filesystem::path scratch = folder / "cache/Brindleaf/Archives";
    std::filesystem::path shared = folder / "tmp";
    for (const auto& base : {scratch, shared}) {
        folder.write(std::filesystem::relative(base / name / "a.txt", folder.path()), "x");
        folder.write(std::filesystem::relative(base / fresh / "a.txt", folder.path()), "x");
        // Ages are set after the writes because creating a file inside a folder renews the
        // folder's modification time. Against the 24-hour limit, 48 hours is stale and 1 hour is
        // not.
        setAge(base / name, std::chrono::hours(48));
        setAge(base / fresh, std::chrono::hours(1));
    }
    ::chmod((folder / "cache/Brindleaf").c_str(), 0700);
    ::chmod(scratch.c_str(), 0700);
    std::string cache = (folder / "cache").string(), tmp = shared.string();
    // Copies are kept because setenv may invalidate the pointer from getenv. An empty optional
    // means the variable was unset, so it is unset again afterwards.
    std::optional<std::string> oldCache, oldTmp;
    if (const char* value = std::getenv("XDG_CACHE_HOME")) oldCache = value;
    if (const char* value = std::getenv("TMPDIR")) oldTmp = value;
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    // Runs directly on this thread, so the results can be checked as soon as it returns.
    AppDelegate::removeStaleArchives();
    if (oldCache)
        ::setenv("XDG_CACHE_HOME", oldCache->c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
    if (oldTmp)
        ::setenv("TMPDIR", oldTmp->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_FALSE(std::filesystem::exists(scratch / name));
    EXPECT_TRUE(std::filesystem::exists(scratch / fresh));
    // Just as old as the deleted folder, but outside the scratch folder, so its age must not be
    // enough to remove it.
    EXPECT_TRUE(std::filesystem::exists(shared / name));
    EXPECT_TRUE(std::filesystem::exists(shared / fresh));
}

}  // namespace
}  // namespace brindleaf
