// Compares two generated copies of a 100,000-file tree (bench/folder_bench_trees.h).

#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/folder_bench_trees.h"
#include "core/folders/folder_comparer.h"

namespace {

namespace fs = std::filesystem;
using namespace brindleaf;

using benchmarks::trees;

// Times a whole folder comparison, once by contents and once by size and date, over the same
// generated trees. The trees are fetched before the loop, so generating them is not timed. Each
// pass gets a fresh progress object, and the counters come from the last pass's result.
void compareWith(benchmark::State& state, FolderCompareMethod method) {
    const fs::path& root = trees();
    FolderComparisonOptions options{.method = method,
                                    .excludedPatterns = FolderComparisonOptions::defaultExcludedPatterns()};
    FolderComparisonResult last;
    for (auto _ : state) {
        FolderComparisonProgress progress;
        last = FolderComparer::compare(root / "L", root / "R", options, progress);
        benchmark::DoNotOptimize(last.summary);
    }
    state.counters["different"] = static_cast<double>(last.summary.different);
    state.counters["leftOnly"] = static_cast<double>(last.summary.leftOnly);
    state.counters["moved"] = static_cast<double>(last.summary.moved);
    state.counters["identical"] = static_cast<double>(last.summary.identical);
}

void BM_CompareTreesByContents(benchmark::State& state) {
    compareWith(state, FolderCompareMethod::contents);
}
BENCHMARK(BM_CompareTreesByContents)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Files changed without a change of size, such as index 203, still carry a date 60 seconds later
// on the right, so this method has a difference to find.
void BM_CompareTreesBySizeAndDate(benchmark::State& state) {
    compareWith(state, FolderCompareMethod::sizeAndDate);
}
// Wall-clock time includes waiting for the disk, which CPU time leaves out.
BENCHMARK(BM_CompareTreesBySizeAndDate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
