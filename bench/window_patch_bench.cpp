// The patch window over a 2,000-file patch of about 200,000 lines: from the request until every
// file is checked and listed, with the longest time the window's event loop was held up meanwhile.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "app/patch_window/patch_window.h"
#include "app/shell/app_defaults.h"
#include "app/shell/test_application.h"
#include "bench/window_bench_support.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

constexpr int kFiles = 2'000;
constexpr int kLines = 60;    // per file
constexpr int kChanged = 49;  // lines replaced in each file's one hunk

// Builds both halves of the input together: the files below `proj` in their old state, and one
// patch whose hunks match those files line for line. A change to the text of one half must be made
// in the other too.
struct Fixture {
    testing::TemporaryFolder folder;
    std::filesystem::path patch;
    std::size_t patchLines = 0;

    Fixture() {
        testing::application();
        AppDefaults::useFileForShared(folder / "settings.json");
        std::string text;
        for (int f = 0; f < kFiles; ++f) {
            // Integer division puts 100 files in each folder: file 0 to 99 go to module0, and file
            // 1999 goes to module19.
            const std::string name = "src/module" + std::to_string(f / 100) + "/file" + std::to_string(f) + ".c";
            std::string file;
            for (int i = 0; i < kLines; ++i)
                file += "int value" + std::to_string(i) + " = " + std::to_string(f) + ";\n";
            folder.write(std::filesystem::path("proj") / name, file);
            // The counts in the hunk header cover context and changes of one side: 49 + 2 gives
            // "@@ -1,51 +1,51 @@". They must agree with the lines appended below.
            text += "--- a/" + name + "\n+++ b/" + name + "\n@@ -1," + std::to_string(kChanged + 2) + " +1," +
                    std::to_string(kChanged + 2) + " @@\n";
            text += " int value0 = " + std::to_string(f) + ";\n";
            for (int i = 1; i <= kChanged; ++i)
                text += "-int value" + std::to_string(i) + " = " + std::to_string(f) + ";\n";
            for (int i = 1; i <= kChanged; ++i)
                text += "+long value" + std::to_string(i) + " = " + std::to_string(f) + ";\n";
            text += " int value" + std::to_string(kChanged + 1) + " = " + std::to_string(f) + ";\n";
            // Three header lines, two context lines, 49 removed and 49 added make 103 lines per
            // file, or 206,000 for the 2,000 files.
            patchLines += 3 + 2 + 2 * kChanged;
        }
        patch = folder.write("fix.patch", text);
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void BM_OpenAndCheckPatch(benchmark::State& state) {
    // The fixture is built by the first call, here ahead of the loop, so writing the files isn't
    // timed.
    Fixture& f = fixture();
    double longestStall = 0;
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // Started before the window exists, so that a stall in its construction counts as well.
        benchmarks::StallMonitor stalls;
        auto window = std::make_unique<PatchWindow>(PatchRequest{.patch = f.patch, .base = f.folder / "proj"});
        window->resize(820, 560);
        window->show();
        // Both conditions are needed: a session that isn't working may not have begun yet, and one
        // that has plans may still be busy. The wait is limited to 60 seconds, and the size check
        // below catches a list that is incomplete by then.
        testing::processEventsUntil(
            [&] { return !window->session()->plans().empty() && !window->session()->isWorking(); },
            std::chrono::seconds(60));
        // One more round handles what the end of the work has queued for the window, so it is part
        // of the time and of the stall measurement.
        QCoreApplication::processEvents();
        // This keeps the last iteration's time, while `longestStall` keeps the worst value over
        // all iterations.
        seconds = static_cast<double>(clock.elapsed()) / 1000;
        longestStall = std::max(longestStall, stalls.longestMilliseconds());
        if (window->session()->plans().size() != static_cast<std::size_t>(kFiles))
            state.SkipWithError("the patch was not checked in time");
        state.PauseTiming();
        // The window is taken down and the remaining events handled while the timer is paused, so
        // the teardown isn't counted and doesn't run into the next iteration.
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["files"] = kFiles;
    state.counters["patch_lines"] = static_cast<double>(f.patchLines);
    state.counters["seconds"] = seconds;
    state.counters["longest_stall_ms"] = longestStall;
}
BENCHMARK(BM_OpenAndCheckPatch)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace brindleaf
