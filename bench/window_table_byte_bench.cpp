// The byte window over two files at the 32 MiB load limit: from the open to the first paint, a
// page of scrolling, and a step to the next difference, each repainted at once. The table window
// over two tables of 200,000 rows: a frame of scrolling and a page, repainted at once.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include "app/media_windows/byte_view.h"
#include "app/media_windows/byte_window.h"
#include "app/media_windows/table_grid.h"
#include "app/media_windows/table_window.h"
#include "app/shell/action_table.h"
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

// Two tables of 200,000 rows and five columns; every 500th row differs in one cell.
std::pair<std::u16string, std::u16string> largeTables() {
    std::u16string left = u"id,name,city,amount,note\n";
    std::u16string right = left;
    for (int row = 0; row < 200'000; ++row) {
        const std::u16string id = QString::number(row).toStdU16String();
        const std::u16string line = id + u",Name " + id + u",City " + QString::number(row % 97).toStdU16String() +
                                    u"," + QString::number(row * 3).toStdU16String() + u",";
        left += line + u"same note\n";
        right += line + (row % 500 == 0 ? u"other note\n" : u"same note\n");
    }
    return {std::move(left), std::move(right)};
}

// The process's peak resident memory (VmHWM).
long peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

std::unique_ptr<TableWindow> openLargeTable() {
    testing::application();
    static const std::pair<std::u16string, std::u16string> tables = largeTables();
    auto window = std::make_unique<TableWindow>(std::nullopt);
    window->resize(1400, 900);
    window->show();
    TableSession* session = window->session();
    ActionTable::detach(session->paste(tables.first, PaneSide::left));
    ActionTable::detach(session->paste(tables.second, PaneSide::right));
    testing::processEventsUntil([&] { return session->comparison().has_value() && !session->isComparing(); },
                                std::chrono::seconds(120));
    window->grid()->viewport()->repaint();
    return window;
}

// From pasting both tables to the first painted grid: parsing and comparing in the background, then
// the grid taking 200,000 rows.
void BM_TableOpenToFirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<TableWindow> window = openLargeTable();
        benchmark::DoNotOptimize(window.get());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["peakMiB"] = static_cast<double>(peakResidentKiB()) / 1024;
}
BENCHMARK(BM_TableOpenToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(2);

// Scrolling by one frame's worth (three rows) and repainting, through all 200,000 rows.
void BM_TableScrollFrame(benchmark::State& state) {
    std::unique_ptr<TableWindow> window = openLargeTable();
    QScrollBar* bar = window->grid()->verticalScrollBar();
    for (auto _ : state) {
        int next = bar->value() + 3 * TableGridModel::kRowHeight;
        if (next > bar->maximum()) next = 0;
        bar->setValue(next);
        window->grid()->viewport()->repaint();
    }
    state.counters["rows"] = window->grid()->gridModel()->rowCount();
}
BENCHMARK(BM_TableScrollFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// One page down and repainted.
void BM_TableScrollPage(benchmark::State& state) {
    std::unique_ptr<TableWindow> window = openLargeTable();
    QScrollBar* bar = window->grid()->verticalScrollBar();
    for (auto _ : state) {
        int next = bar->value() + bar->pageStep();
        if (next > bar->maximum()) next = 0;
        bar->setValue(next);
        window->grid()->viewport()->repaint();
    }
}
BENCHMARK(BM_TableScrollPage)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A jump from the top to the end and back, as dragging the scroll bar's knob does.
void BM_TableJumpToEnd(benchmark::State& state) {
    std::unique_ptr<TableWindow> window = openLargeTable();
    QScrollBar* bar = window->grid()->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->value() == 0 ? bar->maximum() : 0);
        window->grid()->viewport()->repaint();
    }
}
BENCHMARK(BM_TableJumpToEnd)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Switching Show between all rows and the differing ones: the grid takes the new rows.
void BM_TableSwitchShow(benchmark::State& state) {
    std::unique_ptr<TableWindow> window = openLargeTable();
    for (auto _ : state) {
        window->session()->setShowsOnlyDifferences(!window->session()->showsOnlyDifferences());
        window->grid()->viewport()->repaint();
    }
}
BENCHMARK(BM_TableSwitchShow)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace brindleaf
