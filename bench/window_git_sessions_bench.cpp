// The Git windows' sessions on large repositories: the history of a file touched by 10,000 commits
// (its 500 newest listed, git included), and a working copy of 20,000 untracked files turned into
// groups, with real git and with a git that only replays the saved status (the time after git
// returns), plus reading the groups again and the window listing them.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QImage>

#include "app/git_windows/file_history_session.h"
#include "app/git_windows/git_changes_session.h"
#include "app/git_windows/git_changes_view.h"
#include "app/git_windows/git_changes_window.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"
#include "core/git/git_client.h"
#include "core/text/tool_runner.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;

constexpr int kCommits = 10'000;
constexpr int kUntrackedFiles = 20'000;

void git(const fs::path& root, const std::vector<std::string>& arguments) {
    ToolRunner::Output result = ToolRunner::run("/usr/bin/git", arguments, root, GitClient::environment());
    if (result.status != 0) std::abort();
}

// A fresh repository, its configuration kept from the machine's.
fs::path makeRepository(const fs::path& folder) {
    ::setenv("HOME", folder.c_str(), 1);
    ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    fs::path root = folder / "repo";
    fs::create_directories(root);
    git(root, {"init", "-q", "-b", "main"});
    return root;
}

// 10,000 commits that each change f.txt, written by fast-import in one go.
struct LongHistory {
    testing::TemporaryFolder folder;
    fs::path root = makeRepository(fs::canonical(folder.path()));

    LongHistory() {
        fs::path stream = folder / "stream";
        {
            std::ofstream out(stream, std::ios::binary);
            for (int i = 0; i < kCommits; ++i) {
                std::string content = "version " + std::to_string(i) + "\n";
                std::string message = "change " + std::to_string(i) + "\n";
                out << "commit refs/heads/main\n"
                    << "committer Ann Author <ann@example.com> " << (1'700'000'000 + i * 60) << " +0000\n"
                    << "data " << message.size() << "\n"
                    << message << "M 100644 inline f.txt\n"
                    << "data " << content.size() << "\n"
                    << content << "\n";
            }
        }
        ToolRunner::Output result = ToolRunner::run(
            "/bin/sh", {"-c", "git fast-import --quiet < '" + stream.string() + "'"}, root, GitClient::environment());
        if (result.status != 0) std::abort();
        git(root, {"checkout", "-q", "-f", "main"});
    }
};

void BM_HistoryOfAFileWithTenThousandCommits(benchmark::State& state) {
    testing::application();
    static LongHistory history;
    for (auto _ : state) {
        FileHistorySession session;
        QCoro::waitFor(session.load(history.root / "f.txt"));
        if (session.revisions().size() != FileHistorySession::kRevisionLimit) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(session.revisions().data());
    }
    state.counters["listed"] = FileHistorySession::kRevisionLimit;
}
BENCHMARK(BM_HistoryOfAFileWithTenThousandCommits)->Unit(benchmark::kMillisecond)->UseRealTime();

// A working copy with one commit and 20,000 untracked files in 200 folders, and a git that replays
// its status output.
struct ManyUntracked {
    testing::TemporaryFolder folder;
    fs::path root = makeRepository(fs::canonical(folder.path()));
    fs::path replayingGit = folder / "replaying-git";

    ManyUntracked() {
        std::ofstream(root / "tracked.txt") << "t\n";
        git(root, {"add", "tracked.txt"});
        git(root, {"-c", "user.name=A", "-c", "user.email=a@example.com", "commit", "-q", "-m", "first"});
        for (int i = 0; i < kUntrackedFiles; ++i) {
            fs::path dir = root / ("folder " + std::to_string(i % 200));
            if (i < 200) fs::create_directories(dir);
            std::ofstream(dir / ("file " + std::to_string(i) + ".txt")) << i << "\n";
        }
        fs::path saved = folder / "status";
        std::ofstream(saved, std::ios::binary)
            << GitClient{"/usr/bin/git", root}.checked({"status", "--porcelain=v2", "-z", "--untracked-files=all"});
        std::ofstream script(replayingGit);
        script << "#!/bin/sh\ncase \"$1\" in\n"
               << "rev-parse) echo '" << root.string() << "' ;;\n"
               << "status) cat '" << saved.string() << "' ;;\nesac\n";
        script.close();
        ::chmod(replayingGit.c_str(), 0755);
    }
};

ManyUntracked& manyUntracked() {
    static ManyUntracked copy;
    return copy;
}

void refreshAndGroup(benchmark::State& state, const std::optional<fs::path>& git) {
    testing::application();
    ManyUntracked& copy = manyUntracked();
    for (auto _ : state) {
        GitChangesSession session;
        session.setFolder(copy.root);
        session.setGitExecutable(git);
        QCoro::waitFor(session.refresh());
        if (session.groups().size() != 1 || session.groups()[0].rows.size() != kUntrackedFiles) {
            state.SkipWithError("wrong groups");
        }
        benchmark::DoNotOptimize(session.groups().data());
    }
}

void BM_UntrackedFilesGroupedWithGit(benchmark::State& state) {
    refreshAndGroup(state, fs::path("/usr/bin/git"));
}
BENCHMARK(BM_UntrackedFilesGroupedWithGit)->Unit(benchmark::kMillisecond)->UseRealTime();

// What is left once git has returned: starting the replaying script, parsing, sorting, grouping.
void BM_UntrackedFilesGroupedAfterGitReturns(benchmark::State& state) {
    refreshAndGroup(state, manyUntracked().replayingGit);
}
BENCHMARK(BM_UntrackedFilesGroupedAfterGitReturns)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window over the same working copy: the status replayed, grouped and turned into the list's
// 20,000 rows, then painted once.
void BM_WindowListsTwentyThousandUntrackedFiles(benchmark::State& state) {
    testing::application();
    ManyUntracked& copy = manyUntracked();
    for (auto _ : state) {
        GitChangesWindow window(std::nullopt);
        window.resize(760, 560);
        window.show();
        window.session().setFolder(copy.root);
        window.session().setGitExecutable(copy.replayingGit);
        QCoro::waitFor(window.session().refresh());
        QCoreApplication::processEvents();
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        window.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_WindowListsTwentyThousandUntrackedFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window reads the groups on every redraw; they are built once per change.
void BM_ReadingTheGroupsAgain(benchmark::State& state) {
    testing::application();
    ManyUntracked& copy = manyUntracked();
    GitChangesSession session;
    session.setFolder(copy.root);
    session.setGitExecutable(copy.replayingGit);
    QCoro::waitFor(session.refresh());
    for (auto _ : state) {
        std::size_t rows = 0;
        for (const auto& group : session.groups()) rows += group.rows.size();
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ReadingTheGroupsAgain);

}  // namespace
}  // namespace brindleaf
