// Large inputs for the steps that once looked at every item against every other one: moved-file
// pairing of a renamed folder whose files all have one size, and a transfer of many items into a
// folder that already holds them all.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/folders/folder_item_operations.h"
#include "core/folders/moved_file_detector.h"

namespace {

namespace fs = std::filesystem;
using namespace brindleaf;

fs::path freshFolder() {
    std::string pattern = (fs::temp_directory_path() / "brindleaf-ops-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return fs::path(pattern);
}

std::string numbered(const char* prefix, long index) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%06ld", prefix, index);
    return name;
}

FolderItem fileOfSize(std::uint64_t size) {
    return FolderItem(FolderItem::Kind::file, size, std::nullopt);
}

// L/old/fNNNNNN and R/new/fNNNNNN hold the same 16 bytes each; every file has the same size.
void BM_MovedFilesOfARenamedFolder(benchmark::State& state) {
    long count = state.range(0);
    fs::path root = freshFolder();
    fs::create_directories(root / "L/old");
    fs::create_directories(root / "R/new");
    FolderComparisonNode oldFolder{"old",
                                   FolderItem(FolderItem::Kind::folder, 0, std::nullopt),
                                   std::nullopt,
                                   FolderComparisonStatus::leftOnly,
                                   std::vector<FolderComparisonNode>{},
                                   {}};
    FolderComparisonNode newFolder{"new",
                                   std::nullopt,
                                   FolderItem(FolderItem::Kind::folder, 0, std::nullopt),
                                   FolderComparisonStatus::rightOnly,
                                   std::vector<FolderComparisonNode>{},
                                   {}};
    for (long i = 0; i < count; ++i) {
        std::string name = numbered("f", i);
        std::string bytes = numbered("contents", i);
        std::ofstream(root / "L/old" / name) << bytes;
        std::ofstream(root / "R/new" / name) << bytes;
        oldFolder.children->push_back({"old/" + name,
                                       fileOfSize(bytes.size()),
                                       std::nullopt,
                                       FolderComparisonStatus::leftOnly,
                                       std::nullopt,
                                       {}});
        newFolder.children->push_back({"new/" + name,
                                       std::nullopt,
                                       fileOfSize(bytes.size()),
                                       FolderComparisonStatus::rightOnly,
                                       std::nullopt,
                                       {}});
    }
    std::vector<FolderComparisonNode> nodes = {newFolder, oldFolder};
    std::size_t paired = 0;
    for (auto _ : state) paired = MovedFileDetector::detect(nodes, root / "L", root / "R").size();
    state.counters["paired"] = static_cast<double>(paired);
    fs::remove_all(root);
}
BENCHMARK(BM_MovedFilesOfARenamedFolder)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// 30,000 files of the folder "a", listed without the folder, into a destination that already
// holds them all: every item is skipped, so planning and existence tests are what is timed.
void BM_TransferPlanningOfManyItems(benchmark::State& state) {
    long count = state.range(0);
    fs::path root = freshFolder();
    fs::create_directories(root / "src/a");
    fs::create_directories(root / "dst/a");
    std::vector<FolderItemOperations::TransferItem> items;
    for (long i = 0; i < count; ++i) {
        std::string name = numbered("f", i);
        std::ofstream(root / "dst/a" / name) << "";
        items.push_back({root / "src/a" / name, "a/" + name});
    }
    FolderItemOperations::TransferReport report;
    for (auto _ : state) report = FolderItemOperations::transfer(items, root / "dst", true, false);
    state.counters["skipped"] = static_cast<double>(report.skipped.size());
    fs::remove_all(root);
}
BENCHMARK(BM_TransferPlanningOfManyItems)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
