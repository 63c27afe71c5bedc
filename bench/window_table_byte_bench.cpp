// The byte window over two files at the 32 MiB load limit: from the open to the first paint, a
// page of scrolling, and a step to the next difference, each repainted at once.

#include <chrono>
#include <filesystem>
#include <fstream>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include "app/media_windows/byte_view.h"
#include "app/media_windows/byte_window.h"
#include "app/shell/test_application.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;

// Two 32 MiB files that differ in one byte every 64 KiB, written once per run.
struct LargePair {
    fs::path folder = fs::temp_directory_path() / ("byte-bench-" + std::to_string(::getpid()));
    fs::path left = folder / "left.bin";
    fs::path right = folder / "right.bin";

    LargePair() {
        fs::create_directories(folder);
        std::string bytes(HexComparison::defaultLimit, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7) & 0xFF);
        std::ofstream(left, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        for (std::size_t i = 100; i < bytes.size(); i += 65'536) bytes[i] = static_cast<char>(~bytes[i]);
        std::ofstream(right, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~LargePair() { fs::remove_all(folder); }
};

const LargePair& pair() {
    static LargePair files;
    return files;
}

std::unique_ptr<ByteWindow> openLoaded() {
    testing::application();
    auto window = std::make_unique<ByteWindow>(HexRequest{.left = pair().left, .right = pair().right});
    window->resize(1400, 900);
    window->show();
    testing::processEventsUntil([&] { return window->session()->comparison() != nullptr; }, std::chrono::seconds(60));
    window->rows()->repaint();
    return window;
}

// The time from the open to the first painted rows.
void BM_ByteOpenToFirstPaint(benchmark::State& state) {
    pair();
    for (auto _ : state) {
        std::unique_ptr<ByteWindow> window = openLoaded();
        benchmark::DoNotOptimize(window.get());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ByteOpenToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

// The load alone, so the paint's share shows against it.
void BM_ByteLoadOnly(benchmark::State& state) {
    pair();
    for (auto _ : state) benchmark::DoNotOptimize(HexComparison::load(pair().left, pair().right));
}
BENCHMARK(BM_ByteLoadOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// One page down and repainted, over all 2,097,152 rows.
void BM_ByteScrollPage(benchmark::State& state) {
    std::unique_ptr<ByteWindow> window = openLoaded();
    QScrollBar* bar = window->rows()->verticalScrollBar();
    for (auto _ : state) {
        int next = bar->value() + bar->pageStep();
        if (next > bar->maximum()) next = 0;
        bar->setValue(next);
        window->rows()->viewport()->repaint();
    }
    state.counters["rows"] = static_cast<double>(window->session()->listedRowCount());
}
BENCHMARK(BM_ByteScrollPage)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A step to the next (or, from none, the last) difference, scrolled to and repainted.
void BM_ByteStep(benchmark::State& state) {
    std::unique_ptr<ByteWindow> window = openLoaded();
    window->session()->step(-1);  // the last difference first
    window->rows()->viewport()->repaint();
    for (auto _ : state) {
        window->session()->step(+1);
        window->rows()->viewport()->repaint();
    }
}
BENCHMARK(BM_ByteStep)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace brindleaf
