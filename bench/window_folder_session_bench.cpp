// A folder session over 100,000 files in 2,000 folders: recomputing its rows as it does when a
// filter or the name query changes (once per filter kind and for a name query); comparing two
// generated trees through the session until the rows are built, beside the core comparison of
// the same trees; and stepping to the next changed file once the candidates are cached.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/folder_bench_trees.h"
#include "bench/folder_session_bench_support.h"
#include "bench/window_bench_program.h"
#include "core/folders/folder_comparer.h"

namespace brindleaf {
namespace {

constexpr int kFolders = 2'000;
constexpr int kFilesPerFolder = 50;

FolderComparisonResult makeResult() {
    using Status = FolderComparisonStatus;
    const auto now = std::chrono::system_clock::now();
    FolderComparisonResult result;
    for (int f = 0; f < kFolders; ++f) {
        FolderComparisonNode folder = benchmarks::generatedFolder(
            "folder " + std::to_string(f), f % 3 == 0 ? Status::identical : Status::different, now);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            FolderComparisonNode file;
            // Every tenth name is not ASCII, as accented names are in many trees.
            file.relativePath = folder.relativePath + "/" +
                                ((i % 10 == 0 ? "r\xC3\xA9sum\xC3\xA9 " : "file ") + std::to_string(i) + ".txt");
            const int kind = (f * kFilesPerFolder + i) % 7;
            const std::uint64_t size = static_cast<std::uint64_t>(i) * 40'000;
            const auto date = now - std::chrono::hours(24 * (i % 20));
            if (kind != 5) file.left = FolderItem(FolderItem::Kind::file, size, date);
            if (kind != 6) file.right = FolderItem(FolderItem::Kind::file, size + (kind == 1 ? 1 : 0), date);
            file.status = kind == 5   ? Status::rightOnly
                          : kind == 6 ? Status::leftOnly
                          : kind == 1 ? Status::different
                                      : Status::identical;
            if (folder.status.type == Status::identical) {
                file.status = Status::identical;
                file.left = file.right = FolderItem(FolderItem::Kind::file, size, date);
            }
            folder.children->push_back(std::move(file));
        }
        result.nodes.push_back(std::move(folder));
    }
    return result;
}

std::size_t countRows(const std::vector<FolderComparisonNode>& nodes) {
    std::size_t count = nodes.size();
    for (const FolderComparisonNode& node : nodes) {
        if (node.children) count += countRows(*node.children);
    }
    return count;
}

struct Fixture : benchmarks::FolderSessionFixture {
    Fixture() { session->setResult(makeResult()); }
};

Fixture& fixture() {
    return benchmarks::sharedFixture<Fixture>();
}

enum Filter { none, differences, matches, orphans, noOrphans, under10KB, over1MB, day, week, name, asciiName };

void BM_UpdateRows(benchmark::State& state) {
    FolderComparisonSession& session = *fixture().session;
    session.setShowFilter(FolderShowFilter::all);
    session.setSizeFilter(FolderSizeFilter::any);
    session.setDateFilter(FolderDateFilter::any);
    session.setNameQuery("");
    switch (static_cast<Filter>(state.range(0))) {
        case none: break;
        case differences: session.setShowFilter(FolderShowFilter::differences); break;
        case matches: session.setShowFilter(FolderShowFilter::matches); break;
        case orphans: session.setShowFilter(FolderShowFilter::orphans); break;
        case noOrphans: session.setShowFilter(FolderShowFilter::noOrphans); break;
        case under10KB: session.setSizeFilter(FolderSizeFilter::under10KB); break;
        case over1MB: session.setSizeFilter(FolderSizeFilter::over1MB); break;
        case day: session.setDateFilter(FolderDateFilter::day); break;
        case week: session.setDateFilter(FolderDateFilter::week); break;
        case name: session.setNameQuery("RESUME 1"); break;
        case asciiName: session.setNameQuery("File 4"); break;
    }
    for (auto _ : state) {
        session.updateRows();
        benchmark::DoNotOptimize(session.rows().data());
    }
    state.counters["rows"] = static_cast<double>(countRows(session.rows()));
}
BENCHMARK(BM_UpdateRows)->ArgName("filter")->DenseRange(none, asciiName)->Unit(benchmark::kMillisecond);

// The core comparison of the generated trees with the options a new folder window uses.
void BM_CompareTreesInTheCore(benchmark::State& state) {
    const std::filesystem::path& root = benchmarks::trees();
    const FolderComparisonOptions options = fixture().session->settings().comparisonOptions();
    for (auto _ : state) {
        FolderComparisonProgress progress;
        FolderComparisonResult result = FolderComparer::compare(root / "L", root / "R", options, progress);
        benchmark::DoNotOptimize(result.summary);
    }
}
BENCHMARK(BM_CompareTreesInTheCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same through a session: from compare() until the rows of the result are built.
void BM_CompareTreesThroughTheSession(benchmark::State& state) {
    const std::filesystem::path& root = benchmarks::trees();
    testing::application();
    FolderComparisonSession session;
    session.setFolders(root / "L", root / "R");
    testing::processEventsUntil([&] { return session.finishedComparisonCount() == 1; }, std::chrono::minutes(5));
    for (auto _ : state) {
        const std::int64_t finished = session.finishedComparisonCount();
        session.compare();
        testing::processEventsUntil([&] { return session.finishedComparisonCount() > finished; },
                                    std::chrono::minutes(5));
    }
    state.counters["rows"] = static_cast<double>(countRows(session.rows()));
}
BENCHMARK(BM_CompareTreesThroughTheSession)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Stepping from a changed file in the middle of the rows, the candidates already cached.
void BM_AdjacentChangedFile(benchmark::State& state) {
    FolderComparisonSession& session = *fixture().session;
    session.setShowFilter(FolderShowFilter::all);
    session.setSizeFilter(FolderSizeFilter::any);
    session.setDateFilter(FolderDateFilter::any);
    session.setNameQuery("");
    const std::string from = "folder 1000/file 2.txt";  // a changed file
    auto first = session.adjacentChangedFile(from, true);
    state.SetLabel(first ? first->relativePath : "none");
    for (auto _ : state) benchmark::DoNotOptimize(session.adjacentChangedFile(from, true));
}
BENCHMARK(BM_AdjacentChangedFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brindleaf
