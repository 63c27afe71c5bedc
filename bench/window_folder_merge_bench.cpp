// The folder merge window on a 10,000-file merge with 1 % of the files changed on both sides:
// the analysis shown as a plan (with the longest time the window's event loop was held up), and the write into a new
// folder with how often the window's progress moved (the session polls it, at most ten times a second).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "app/folder_merge_window/folder_merge_session.h"
#include "app/folder_merge_window/folder_merge_window.h"
#include "app/shell/test_application.h"
#include "bench/window_bench_support.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using Slot = FolderMergeSession::Slot;

constexpr int kFiles = 10'000;

void put(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Every 100th file changed on both sides, the other tenths only on the left, sevenths (not
// tenths) only on the right; the rest the same everywhere. Files lie 100 to a folder.
struct MergeTrees {
    testing::TemporaryFolder folder;

    MergeTrees() {
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = "d" + std::to_string(i / 100) + "/f" + std::to_string(i) + ".txt";
            const std::string text = "line one\nline two " + std::to_string(i) + "\nline three\n";
            put(folder / "base" / path, text);
            const bool both = i % 100 == 0;
            put(folder / "left" / path, both || i % 10 == 0 ? text + "left\n" : text);
            put(folder / "right" / path, both || (i % 7 == 0 && i % 10 != 0) ? "right\n" + text : text);
        }
    }
};

MergeTrees& trees() {
    static MergeTrees made;
    return made;
}

std::unique_ptr<FolderMergeWindow> analyzedWindow() {
    auto window = std::make_unique<FolderMergeWindow>();
    window->resize(980, 700);
    window->show();
    FolderMergeSession& session = window->session();
    session.set(trees().folder / "base", Slot::base);
    session.set(trees().folder / "left", Slot::left);
    session.set(trees().folder / "right", Slot::right);
    session.analyze();
    testing::processEventsUntil([&] { return !session.isWorking(); }, std::chrono::minutes(5));
    return window;
}

void BM_AnalyzeTenThousandFiles(benchmark::State& state) {
    testing::application();
    trees();
    double longestStall = 0;
    for (auto _ : state) {
        benchmarks::StallMonitor stalls;
        auto window = analyzedWindow();
        if (!window->session().plan()) state.SkipWithError("no plan");
        QCoreApplication::processEvents();
        longestStall = std::max(longestStall, stalls.longestMilliseconds());
    }
    state.counters["longest_stall_ms"] = longestStall;
}
BENCHMARK(BM_AnalyzeTenThousandFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_WriteTenThousandFileMerge(benchmark::State& state) {
    testing::application();
    auto window = analyzedWindow();
    FolderMergeSession& session = window->session();
    int updates = 0;
    QObject::connect(&session, &FolderMergeSession::progressCompletedChanged, [&] { ++updates; });
    double seconds = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path output = trees().folder / ("out" + std::to_string(run++));
        session.set(output, Slot::output);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        session.write();
        testing::processEventsUntil([&] { return !session.isWorking(); }, std::chrono::minutes(5));
        seconds += clock.nsecsElapsed() / 1e9;
        if (!session.report() || session.report()->written.size() != kFiles) state.SkipWithError("incomplete write");
        state.PauseTiming();
        fs::remove_all(output);
        state.ResumeTiming();
    }
    state.counters["conflicts"] = static_cast<double>(session.plan()->conflicts().size());
    state.counters["progress_updates_per_s"] = seconds > 0 ? updates / seconds : 0;
}
BENCHMARK(BM_WriteTenThousandFileMerge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace brindleaf
