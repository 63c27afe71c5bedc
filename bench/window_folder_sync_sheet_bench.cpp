// The sync sheet over a plan of 50,000 steps (offscreen): opening it until it is painted, and one
// tick of a step's box until the summary, the button and the row show the new choice.
#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <string>

#include <QCoreApplication>
#include <QLabel>

#include "app/folder_window/folder_sync_sheet.h"
#include "bench/folder_session_bench_support.h"
#include "bench/window_bench_program.h"

namespace brindleaf {
namespace {

constexpr int kFolders = 500;
constexpr int kFilesPerFolder = 100;

// 50,000 files on the left only, in 500 folders that both sides have: a mirror copies each.
FolderComparisonResult makeResult(const std::filesystem::path& left, const std::filesystem::path& right) {
    using Status = FolderComparisonStatus;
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
            file.left = FolderItem(FolderItem::Kind::file, 1000 + i, now);
            file.status = Status::leftOnly;
            folder.children->push_back(std::move(file));
        }
        result.nodes.push_back(std::move(folder));
    }
    return result;
}

struct Fixture : benchmarks::FolderSessionFixture {
    Fixture() {
        session->sync().setHistoryStore(SyncHistoryStore(folder / "history"));
        session->setResult(makeResult(folder / "L", folder / "R"));
        QCoro::waitFor(session->sync().prepare(SyncMode::mirror(TransferDirection::leftToRight)));
    }
    std::size_t steps() const { return session->sync().phase() ? session->sync().phase()->plan.operations.size() : 0; }
};

Fixture& fixture() {
    return benchmarks::sharedFixture<Fixture>();
}

void BM_OpenSheet(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto sheet = std::make_unique<FolderSyncSheet>(f.session->sync());
        sheet->show();
        sheet->repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        sheet.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["steps"] = static_cast<double>(f.steps());
}
BENCHMARK(BM_OpenSheet)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TickOneStep(benchmark::State& state) {
    Fixture& f = fixture();
    FolderSyncSheet sheet(f.session->sync());
    sheet.show();
    QCoreApplication::processEvents();
    SyncStepModel* model = sheet.preview()->model();
    auto* summary = sheet.findChild<QLabel*>(QStringLiteral("folderSyncSummary"));
    // A row in the middle of the plan, ticked off and on in turn.
    const QModelIndex box = model->index(model->rowCount() / 2, SyncStepModel::includeColumn);
    bool on = false;
    for (auto _ : state) {
        model->setData(box, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        sheet.repaint();
        benchmark::DoNotOptimize(summary->text());
        on = !on;
    }
    f.session->sync().setAllOperations(true);
    state.counters["steps"] = static_cast<double>(f.steps());
}
BENCHMARK(BM_TickOneStep)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace brindleaf
