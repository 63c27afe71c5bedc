// Peak memory of the comparison window over a 200,000-line and a 1,000,000-line pair (the pairs of
// window_comparison_bench: about 47 bytes a line, 1 % of the lines changed, removed or inserted).
// Each case runs in a process of its own that opens the window as a user does and reports its peak
// resident size (VmHWM) once the comparison is shown with both documents built, and how long that
// took from the window's creation, and its peak once the sides' colouring has arrived as well (which
// may come after). Counters: `peak_MB` (the latter, the higher), `peak_at_ready_MB`, `ready_ms`, and
// `peak_over_files`, the peak over the two files' bytes.
//
// `window_comparison_memory_bench --write-pair LINES FOLDER` only writes the pair (left.cpp,
// right.cpp), so that other programs can be measured on the same files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <QElapsedTimer>

#include "app/editor/compare_editor_controller.h"
#include "app/editor/editor_pane.h"
#include "app/shell/app_defaults.h"
#include "app/shell/test_application.h"
#include "bench/window_bench_program.h"
#include "bench/window_bench_support.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

void writePair(int lines, const std::filesystem::path& folder) {
    std::string a;
    std::string b;
    for (int i = 0; i < lines; ++i) {
        std::string line = "    value_" + std::string(1, static_cast<char>('a' + i % 26)) + " = " + std::to_string(i) +
                           "; // a line of ordinary length\n";
        a += line;
        if (i % 997 < 2) continue;  // lines the right side lacks
        if (i % 701 == 0) b += "inserted\n";
        b += i % 1301 == 5 ? std::string("changed\n") : line;
    }
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "left.cpp", std::ios::binary) << a;
    std::ofstream(folder / "right.cpp", std::ios::binary) << b;
}

long peakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// The child: opens the window over the pair in `folder` and prints its peak at ready, its time to
// ready, whether it was ready, and its peak once both sides are coloured.
int openPair(const std::filesystem::path& folder) {
    testing::TemporaryFolder settings;
    testing::application();
    AppDefaults::useFileForShared(settings / "settings.json");
    QElapsedTimer clock;
    clock.start();
    auto window =
        benchmarks::openComparisonWindow(folder / "left.cpp", folder / "right.cpp", std::chrono::seconds(600));
    benchmarks::repaint(*window);
    const qint64 elapsed = clock.elapsed();
    const long atReady = peakKilobytes();
    const bool ready = benchmarks::isReady(*window);
    CompareEditorController& editor = window->editor();
    testing::processEventsUntil(
        [&] { return !editor.leftPane().isHighlightingPending() && !editor.rightPane().isHighlightingPending(); },
        std::chrono::seconds(600));
    std::printf("%ld %lld %d %ld\n", atReady, static_cast<long long>(elapsed), ready, peakKilobytes());
    std::fflush(stdout);
    // Tearing the window down is not measured.
    std::error_code ignored;
    std::filesystem::remove_all(settings.path(), ignored);
    ::_exit(0);
}

void BM_PeakMemoryOpeningWindow(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    testing::TemporaryFolder folder;
    writePair(lines, folder.path());
    const double bytes = static_cast<double>(std::filesystem::file_size(folder / "left.cpp") +
                                             std::filesystem::file_size(folder / "right.cpp"));
    long peakAtReady = 0;
    long peak = 0;
    long long ready = 0;
    int isReady = 0;
    for (auto _ : state) {
        const std::string command =
            "'/proc/" + std::to_string(::getpid()) + "/exe' --open-pair '" + folder.path().string() + "'";
        FILE* child = ::popen(command.c_str(), "r");
        if (!child || std::fscanf(child, "%ld %lld %d %ld", &peakAtReady, &ready, &isReady, &peak) != 4) {
            if (child) ::pclose(child);
            state.SkipWithError("the child did not report");
            return;
        }
        ::pclose(child);
    }
    if (!isReady) state.SkipWithError("the window was not ready in time");
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
    state.counters["peak_at_ready_MB"] = static_cast<double>(peakAtReady) / 1024.0;
    state.counters["ready_ms"] = static_cast<double>(ready);
    state.counters["peak_over_files"] = static_cast<double>(peak) * 1024.0 / bytes;
}
BENCHMARK(BM_PeakMemoryOpeningWindow)->Arg(200'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace brindleaf

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--write-pair") == 0) {
        brindleaf::writePair(std::atoi(argv[2]), argv[3]);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--open-pair") == 0) return brindleaf::openPair(argv[2]);
    return brindleaf::benchmarks::runWindowBenchmarks(argc, argv);
}
