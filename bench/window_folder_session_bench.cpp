// A folder session recomputing its rows over a result of 100,000 files in 2,000 folders, as it
// does when a filter or the name query changes: once per filter kind and for a name query.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/folder_session/folder_comparison_session.h"
#include "app/shell/app_defaults.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

constexpr int kFolders = 2'000;
constexpr int kFilesPerFolder = 50;

FolderComparisonResult makeResult() {
    using Status = FolderComparisonStatus;
    const auto now = std::chrono::system_clock::now();
    FolderComparisonResult result;
    for (int f = 0; f < kFolders; ++f) {
        FolderComparisonNode folder;
        folder.relativePath = "folder " + std::to_string(f);
        folder.name = folder.relativePath;
        folder.left = FolderItem(FolderItem::Kind::folder, 0, now);
        folder.right = FolderItem(FolderItem::Kind::folder, 0, now);
        folder.status = f % 3 == 0 ? Status::identical : Status::different;
        folder.children.emplace();
        for (int i = 0; i < kFilesPerFolder; ++i) {
            FolderComparisonNode file;
            // Every tenth name is not ASCII, as accented names are in many trees.
            file.name = (i % 10 == 0 ? "r\xC3\xA9sum\xC3\xA9 " : "file ") + std::to_string(i) + ".txt";
            file.relativePath = folder.relativePath + "/" + file.name;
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

struct Fixture {
    testing::TemporaryFolder folder;
    std::unique_ptr<FolderComparisonSession> session;

    Fixture() {
        testing::application();
        AppDefaults::useFileForShared(folder / "settings.json");
        session = std::make_unique<FolderComparisonSession>();
        session->setResult(makeResult());
    }
};

Fixture& fixture() {
    static Fixture made;
    return made;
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
    std::size_t rows = 0;
    for (const FolderComparisonNode& node : session.rows()) rows += 1 + (node.children ? node.children->size() : 0);
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_UpdateRows)->ArgName("filter")->DenseRange(none, asciiName)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brindleaf
