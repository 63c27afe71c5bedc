// Peak memory of reading and comparing two large CSV tables, as the table window does it: each
// side's text decoded, parsed into a table and dropped, then the two tables compared. Every run
// happens in a child process, whose peak resident size is the figure; the ratio relates it to the
// bytes of the two files.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/media/data_table.h"
#include "core/media/table_comparer.h"
#include "core/text/text_file_loader.h"

namespace {

constexpr int kRows = 300'000;

// Ten columns of the kinds a real export holds; the right side changes every 100th row and
// inserts a row every 1,000.
std::string csv(bool right) {
    std::string text = "id,name,city,amount,date,code,quantity,price,flag,note\n";
    const char* cities[] = {"Berlin", "Lisbon", "Osaka", "Toronto", "Nairobi"};
    for (int i = 0; i < kRows; ++i) {
        if (right && i % 1000 == 500) text += "new" + std::to_string(i) + ",x,y,1,2024-01-01,Z,1,1.00,no,inserted\n";
        int amount = right && i % 100 == 0 ? i + 1 : i;
        text += std::to_string(i) + ",Customer " + std::to_string(i % 9973) + "," + cities[i % 5] + "," +
                std::to_string(amount) + ",2024-" + std::to_string(1 + i % 12) + "-" + std::to_string(1 + i % 28) +
                ",C" + std::to_string(i % 777) + "," + std::to_string(i % 50) + "," + std::to_string(i % 1000) +
                ".99," + (i % 2 ? "yes" : "no") + ",note " + std::to_string(i % 31) + "\n";
    }
    return text;
}

// The two input files, written once and removed when the program ends.
struct Inputs {
    std::filesystem::path left;
    std::filesystem::path right;
    std::uintmax_t bytes = 0;

    Inputs() {
        auto folder = std::filesystem::temp_directory_path();
        left = folder / ("brindleaf-bench-" + std::to_string(::getpid()) + "-left.csv");
        right = folder / ("brindleaf-bench-" + std::to_string(::getpid()) + "-right.csv");
        std::ofstream(left, std::ios::binary) << csv(false);
        std::ofstream(right, std::ios::binary) << csv(true);
        bytes = std::filesystem::file_size(left) + std::filesystem::file_size(right);
    }
    ~Inputs() {
        std::error_code ignored;
        std::filesystem::remove(left, ignored);
        std::filesystem::remove(right, ignored);
    }
    Inputs(const Inputs&) = delete;
    Inputs& operator=(const Inputs&) = delete;
};

const Inputs& inputs() {
    static const Inputs made;
    return made;
}

// As the table window reads a side: the file loaded as text, parsed, and the text dropped.
brindleaf::DataTable load(const std::filesystem::path& path) {
    brindleaf::LoadedFile file = brindleaf::TextFileLoader::load(path);
    return brindleaf::DataTable::parse(file.content.text()->text, std::nullopt, /*hasHeader=*/true);
}

// Runs `work` in a child and returns the child's peak resident size in bytes.
template <typename Work>
long peakOfChild(Work work) {
    pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    return usage.ru_maxrss * 1024L;
}

void BM_TableComparisonPeakMemory(benchmark::State& state, bool keyed) {
    const Inputs& in = inputs();
    long baseline = peakOfChild([] {});
    long peak = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        peak = peakOfChild([&] {
            brindleaf::DataTable left = load(in.left);
            brindleaf::DataTable right = load(in.right);
            brindleaf::TableComparer::Options options;
            if (keyed) options.keyColumns = {u"id"};
            auto result = brindleaf::TableComparer::compare(left, right, options);
            benchmark::DoNotOptimize(result);
            rows = result.rows.size();
        });
    }
    state.counters["inputs_MB"] = static_cast<double>(in.bytes) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["baseline_MB"] = static_cast<double>(baseline) / 1e6;
    state.counters["ratio"] = static_cast<double>(peak - baseline) / static_cast<double>(in.bytes);
}
BENCHMARK_CAPTURE(BM_TableComparisonPeakMemory, positional, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TableComparisonPeakMemory, keyed, true)->Iterations(1)->Unit(benchmark::kMillisecond);

// The tables alone, without comparing: what the comparison adds is the difference.
void BM_TableReadingPeakMemory(benchmark::State& state) {
    const Inputs& in = inputs();
    long baseline = peakOfChild([] {});
    long peak = 0;
    for (auto _ : state) {
        peak = peakOfChild([&] {
            brindleaf::DataTable left = load(in.left);
            brindleaf::DataTable right = load(in.right);
            benchmark::DoNotOptimize(left);
            benchmark::DoNotOptimize(right);
        });
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["ratio"] = static_cast<double>(peak - baseline) / static_cast<double>(in.bytes);
}
BENCHMARK(BM_TableReadingPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
