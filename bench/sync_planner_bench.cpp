/*
 * Times sync planning and the encoding and decoding of sync history on comparison results built in
 * memory, without touching a disk. One generator supplies the folder tree for each benchmark. The
 * planners take that tree directly, the two-way one together with a history recorded from the same
 * tree, while the history benchmarks turn such a recording into text or read it back. Setup stays
 * outside the timed loops.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "core/sync/sync_history.h"
#include "core/sync/sync_planner.h"

namespace {

using namespace brindleaf;

// `seconds` is the offset from the zero point of `FolderDate`; the small numbers used here matter
// by their order, not as real dates.
FolderItem item(FolderItem::Kind::Type type, std::uint64_t size, int seconds) {
    return FolderItem(type, size, FolderDate(std::chrono::seconds(seconds)));
}

// A tree of `folders` folders with 100 files each: a tenth differ, a tenth are on one side only.
FolderComparisonResult sampleComparison(int folders) {
    FolderComparisonResult result;
    result.left = "/left";
    result.right = "/right";
    for (int f = 0; f < folders; ++f) {
        FolderComparisonNode folder;
        folder.relativePath = "folder" + std::to_string(f);
        folder.left = item(FolderItem::Kind::folder, 0, 1);
        folder.right = item(FolderItem::Kind::folder, 0, 1);
        folder.status = FolderComparisonStatus::different;
        // `children` is optional, so it has to be given an empty list before files can be pushed
        // through the arrow below.
        folder.children.emplace();
        for (int i = 0; i < 100; ++i) {
            FolderComparisonNode file;
            file.relativePath = folder.relativePath + "/" + ("file" + std::to_string(i) + ".txt");
            // The left file is newer by `i` seconds, so the dates agree for file 0 alone. The
            // status is set by hand below and not derived from size or date, which is why files
            // with unequal dates can still be marked identical.
            file.left = item(FolderItem::Kind::file, 100, 1000 + i);
            file.right = item(FolderItem::Kind::file, 100, 1000);
            file.status = FolderComparisonStatus::identical;
            // Among the 100 files, 1, 11 and so on up to 91 are different, and 2, 12 up to 92
            // exist on the left alone. That makes ten of each per folder and leaves 80 identical.
            if (i % 10 == 1) {
                file.status = FolderComparisonStatus::different;
            } else if (i % 10 == 2) {
                // The right item has to go along with the status, so that the node does not claim
                // to be on the left alone while still holding a right side.
                file.right.reset();
                file.status = FolderComparisonStatus::leftOnly;
            }
            folder.children->push_back(std::move(file));
        }
        result.nodes.push_back(std::move(folder));
    }
    return result;
}

void BM_PlanMirror(benchmark::State& state) {
    FolderComparisonResult result = sampleComparison(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(SyncPlanner::plan(result, SyncMode::mirror(TransferDirection::leftToRight)));
    }
    // Counts files: 100 for each folder, without the folders themselves. The two sizes thus stand
    // for 10,000 and 100,000 files.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * 100);
}
BENCHMARK(BM_PlanMirror)->Arg(100)->Arg(1000);

void BM_PlanTwoWayWithHistory(benchmark::State& state) {
    FolderComparisonResult result = sampleComparison(static_cast<int>(state.range(0)));
    // The history is recorded from the very tree that is planned, so its entries and the compared
    // files share the same paths. It is built once, and each pass reuses it.
    SyncHistory history = SyncHistory::recording(result, std::nullopt, FolderDate(std::chrono::seconds(5)));
    for (auto _ : state) benchmark::DoNotOptimize(SyncPlanner::plan(result, SyncMode::updateBoth(), history));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * 100);
}
BENCHMARK(BM_PlanTwoWayWithHistory)->Arg(1000);

void BM_HistoryEncode(benchmark::State& state) {
    FolderComparisonResult result = sampleComparison(static_cast<int>(state.range(0)));
    SyncHistory history = SyncHistory::recording(result, std::nullopt, FolderDate(std::chrono::seconds(5)));
    for (auto _ : state) benchmark::DoNotOptimize(history.encoded());
    // Items here are history entries and not files, so the rate follows what the recording
    // actually kept.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(history.entries.size()));
}
BENCHMARK(BM_HistoryEncode)->Arg(1000);

void BM_HistoryDecode(benchmark::State& state) {
    FolderComparisonResult result = sampleComparison(static_cast<int>(state.range(0)));
    // The temporary history is gone after this line; the loop needs just its encoded text, whose
    // length in bytes gives the rate.
    std::string text = SyncHistory::recording(result, std::nullopt, FolderDate(std::chrono::seconds(5))).encoded();
    for (auto _ : state) benchmark::DoNotOptimize(SyncHistory::decode(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_HistoryDecode)->Arg(1000);

}  // namespace
