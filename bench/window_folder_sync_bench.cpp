// Preparing a sync in a folder session: loading the pair's history and planning, over a result of
// 100,000 files in 2,000 folders with a history of the same size, until the preview is shown.
#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <string>

#include "bench/folder_session_bench_support.h"
#include "bench/window_bench_program.h"

namespace brindleaf {
namespace {

constexpr int kFolders = 2'000;
constexpr int kFilesPerFolder = 50;

// Builds the result in memory, with no files behind it. The two roots are stored in the result
// because the history recorded from it has to belong to the same pair that the session later
// prepares.
FolderComparisonResult makeResult(const std::filesystem::path& left, const std::filesystem::path& right) {
    using Status = FolderComparisonStatus;
    // One clock reading serves the whole tree, so dates differ only by the offsets set below.
    const auto now = std::chrono::system_clock::now();
    FolderComparisonResult result;
    result.left = left;
    result.right = right;
    for (int f = 0; f < kFolders; ++f) {
        FolderComparisonNode folder =
            benchmarks::generatedFolder("folder " + std::to_string(f), Status::different, now);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            FolderComparisonNode file;
            file.relativePath = folder.relativePath + "/" + ("file " + std::to_string(i) + ".txt");
            // 50 files per folder is a multiple of 10, so kind equals i % 10: each folder gets 5
            // changed files, 5 on the left only and 40 identical, or 10,000, 10,000 and 80,000 in
            // total.
            const int kind = (f * kFilesPerFolder + i) % 10;
            const auto date = now - std::chrono::hours(24 * (i % 20));
            file.left = FolderItem(FolderItem::Kind::file, 1000 + i, date);
            file.right = FolderItem(FolderItem::Kind::file, 1000 + i, date);
            file.status = Status::identical;
            if (kind == 1) {
                file.status = Status::different;
                // The left copy is the newer one by an hour, and the sizes differ too: file 11 has
                // 1011 bytes on the left and 2011 on the right.
                file.right = FolderItem(FolderItem::Kind::file, 2000 + i, date - std::chrono::hours(1));
            } else if (kind == 2) {
                file.status = Status::leftOnly;
                file.right.reset();
            }
            folder.children->push_back(std::move(file));
        }
        result.nodes.push_back(std::move(folder));
    }
    return result;
}

struct Fixture : benchmarks::FolderSessionFixture {
    Fixture() {
        const SyncHistoryStore store(folder / "history");
        session->sync().setHistoryStore(store);
        FolderComparisonResult result = makeResult(folder / "L", folder / "R");
        // The history must be recorded before the next line moves the result away.
        store.save(SyncHistory::recording(result, std::nullopt, std::chrono::system_clock::now()));
        session->setResult(std::move(result));
    }
};

void BM_PrepareSync(benchmark::State& state) {
    Fixture& fixture = benchmarks::sharedFixture<Fixture>();
    FolderComparisonSession& session = *fixture.session;
    const SyncMode mode =
        state.range(0) == 0 ? SyncMode::updateBoth() : SyncMode::mirror(TransferDirection::leftToRight);
    std::size_t operations = 0;
    for (auto _ : state) {
        // Blocks until the coroutine ends, running the event loop meanwhile; real time is measured
        // so that this waiting counts.
        QCoro::waitFor(session.sync().prepare(mode));
        // Read while the preview is still open; without a phase the count is 0.
        operations = session.sync().phase() ? session.sync().phase()->plan.operations.size() : 0;
        state.PauseTiming();
        // Both modes share one fixture, so each iteration closes its preview, untimed, before the
        // next prepare.
        session.sync().close();
        state.ResumeTiming();
    }
    state.counters["operations"] = static_cast<double>(operations);
}
BENCHMARK(BM_PrepareSync)->ArgName("mirror")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace brindleaf
