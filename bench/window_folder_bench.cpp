// The folder comparison window over a 100,000-file result in 2,000 folders, twenty of them
// expanded and a few rows selected: showing the result (rows, table reset, restored expansion and
// selection, one paint), one keystroke in the name filter (re-filter, reset, restore, paint) and
// one scroll step's repaint.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <QImage>
#include <QScrollBar>
#include <QTreeView>

#include "app/folder_session/folder_comparison_session.h"
#include "app/folder_window/folder_compare_view.h"
#include "app/folder_window/folder_result_model.h"
#include "app/folder_window/folder_window.h"
#include "app/shell/app_defaults.h"
#include "app/shell/test_application.h"
#include "bench/window_bench_program.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

// Times the folder window as it shows a large made-up result, filters it by name and scrolls it. A
// single shared fixture owns the window and the result; each benchmark first brings the window to
// the same state, then repeats its action and paints the whole window into an image. The result is
// handed straight to the session, so no 100,000 files are needed on disk.
constexpr int kFolders = 2'000;
constexpr int kFilesPerFolder = 50;

FolderComparisonResult makeResult() {
    using Status = FolderComparisonStatus;
    // One instant for all items, so both sides of a file get equal dates.
    const auto now = std::chrono::system_clock::now();
    FolderComparisonResult result;
    for (int f = 0; f < kFolders; ++f) {
        FolderComparisonNode folder;
        folder.relativePath = "folder " + std::to_string(f);
        folder.left = FolderItem(FolderItem::Kind::folder, 0, now);
        folder.right = FolderItem(FolderItem::Kind::folder, 0, now);
        folder.status = f % 3 == 0 ? Status::identical : Status::different;
        // The list must exist before files are pushed through `children->` below.
        folder.children.emplace();
        for (int i = 0; i < kFilesPerFolder; ++i) {
            FolderComparisonNode file;
            file.relativePath = folder.relativePath + "/" +
                                ((i % 10 == 0 ? "r\xC3\xA9sum\xC3\xA9 " : "file ") + std::to_string(i) + ".txt");
            // Kinds 5 and 6 exist on one side only, 1 differs, and the other four are identical.
            // As 50 % 7 is 1, each folder starts one kind further: file 0 is kind 0 in folder 0
            // and kind 1 in folder 1.
            const int kind = (f * kFilesPerFolder + i) % 7;
            const std::uint64_t size = static_cast<std::uint64_t>(i) * 40'000;
            const auto date = now - std::chrono::hours(24 * (i % 20));
            if (kind != 5) file.left = FolderItem(FolderItem::Kind::file, size, date);
            // A file of kind 1 is one byte larger on the right, which fits its status of
            // different.
            if (kind != 6) file.right = FolderItem(FolderItem::Kind::file, size + (kind == 1 ? 1 : 0), date);
            file.status = kind == 5   ? Status::rightOnly
                          : kind == 6 ? Status::leftOnly
                          : kind == 1 ? Status::different
                                      : Status::identical;
            folder.children->push_back(std::move(file));
        }
        result.nodes.push_back(std::move(folder));
    }
    // Set directly, not counted from the nodes; the two add up to the 2,000 × 50 files.
    result.summary.identical = 60'000;
    result.summary.different = 40'000;
    return result;
}

// The window is declared last and so destroyed first, while its folders and settings file still
// exist.
struct Fixture {
    testing::TemporaryFolder folder;
    FolderComparisonResult result;
    std::unique_ptr<FolderWindow> window;

    Fixture() {
        testing::application();
        // Comes before the window is made, so that it starts with the settings file in the
        // temporary folder.
        AppDefaults::useFileForShared(folder / "settings.json");
        std::filesystem::create_directories(folder / "L");
        std::filesystem::create_directories(folder / "R");
        result = makeResult();
        window = std::make_unique<FolderWindow>(FolderRequest{.left = folder / "L", .right = folder / "R"});
        window->resize(1400, 900);
        window->show();
        // The window compares the two empty folders by itself; waiting for that keeps it from
        // still running when a benchmark sets its own result.
        testing::processEventsUntil([&] { return window->session().finishedComparisonCount() == 1; });
    }

    FolderComparisonSession& session() { return window->session(); }
    QTreeView& table() { return *window->content().table(); }

    // Twenty folders expanded and three rows selected, as a user leaves them.
    void expandSome() {
        FolderResultModel& model = *window->content().model();
        for (int f = 0; f < 2'000; f += 100) table().expand(model.index(f, 0));
        // These paths must match the names makeResult() builds. File numbers divisible by 10 have
        // another prefix, so "folder 0/file 10.txt" would not exist.
        window->content().select({"folder 0/file 1.txt", "folder 100/file 7.txt", "folder 1999"});
    }

    void paint() {
        QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
        window->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
};

Fixture& fixture() {
    return benchmarks::sharedFixture<Fixture>();
}

void BM_ShowResult(benchmark::State& state) {
    Fixture& f = fixture();
    // The window is shared, so a filter left by another benchmark must go first. Rows are updated
    // before expandSome(), which addresses folders by row number.
    f.session().setNameQuery("");
    f.session().setResult(f.result);
    f.session().updateRows();
    f.expandSome();
    for (auto _ : state) {
        // Expansion and selection are not set again here: each pass includes the session and view
        // restoring them.
        f.session().setResult(f.result);
        f.session().updateRows();
        f.paint();
    }
}
// Wall time is used because CPU time would by default cover only the main thread.
BENCHMARK(BM_ShowResult)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NameFilterKeystroke(benchmark::State& state) {
    Fixture& f = fixture();
    f.session().setNameQuery("");
    f.session().setResult(f.result);
    f.session().updateRows();
    f.expandSome();
    // Starts with "file 4." and then alternates. As a substring that fits only file 4 of a folder,
    // while "file 4" also fits 41 to 49.
    bool longer = false;
    for (auto _ : state) {
        // Typing one more letter, then taking it back: a re-filter, a reset and a restore each.
        f.session().setNameQuery(longer ? "file 4" : "file 4.");
        longer = !longer;
        f.paint();
    }
}
BENCHMARK(BM_NameFilterKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollStep(benchmark::State& state) {
    Fixture& f = fixture();
    f.session().setNameQuery("");
    f.session().setResult(f.result);
    f.session().updateRows();
    f.expandSome();
    QScrollBar* bar = f.table().verticalScrollBar();
    int value = 0;
    for (auto _ : state) {
        // Moves three single steps at a time and returns to the top when the next move would pass
        // the end: with a step of 20 and a maximum of 100, the values are 60, 0, 60.
        value = value + bar->singleStep() * 3 > bar->maximum() ? 0 : value + bar->singleStep() * 3;
        bar->setValue(value);
        f.paint();
    }
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace brindleaf
