// Two cases the big tree does not stress: many one-sided files of one size (moved-file
// detection) and a modification-date exclusion rule tested on every entry. The trees are made once
// in $BRINDLEAF_BENCH_TREES-one-sided (default /tmp/brindleaf-folders-bench-one-sided).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/folders/folder_comparer.h"

namespace {

namespace fs = std::filesystem;
using namespace brindleaf;

constexpr int kOneSidedFiles = 10'000;  // on each side: 20,000 one-sided files of one size
constexpr int kOneSidedSize = 4096;
constexpr int kRuleFolders = 100;
constexpr int kRuleFilesPerFolder = 200;  // 20,000 files on each side

fs::path treeRoot() {
    const char* chosen = std::getenv("BRINDLEAF_BENCH_TREES");
    return fs::path(chosen ? std::string(chosen) : std::string("/tmp/brindleaf-folders-bench")).concat("-one-sided");
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// L/a holds 10,000 files, R/b 10,000 others of the same size; every 100th right file is a left
// file moved under its name, the rest differ from every left file in their first bytes.
// rules/L and rules/R are two equal trees of 20,000 files.
const fs::path& trees() {
    static const fs::path root = [] {
        fs::path base = treeRoot();
        if (fs::exists(base / "complete")) return base;
        fs::remove_all(base);
        std::mt19937_64 random(20261226);
        auto randomBytes = [&] {
            std::string bytes(kOneSidedSize, '\0');
            for (char& c : bytes) c = static_cast<char>('a' + random() % 26);
            return bytes;
        };
        fs::create_directories(base / "moves/L/a");
        fs::create_directories(base / "moves/R/b");
        for (int i = 0; i < kOneSidedFiles; ++i) {
            std::string left = randomBytes();
            writeFile(base / "moves/L/a" / ("left" + std::to_string(i) + ".bin"), left);
            if (i % 100 == 0) {
                writeFile(base / "moves/R/b" / ("left" + std::to_string(i) + ".bin"), left);
            } else {
                writeFile(base / "moves/R/b" / ("right" + std::to_string(i) + ".bin"), randomBytes());
            }
        }
        for (int folder = 0; folder < kRuleFolders; ++folder) {
            fs::path relative = "f" + std::to_string(folder);
            fs::create_directories(base / "rules/L" / relative);
            fs::create_directories(base / "rules/R" / relative);
            for (int file = 0; file < kRuleFilesPerFolder; ++file) {
                std::string name = "file" + std::to_string(file) + ".txt";
                writeFile(base / "rules/L" / relative / name, name);
                writeFile(base / "rules/R" / relative / name, name);
            }
        }
        std::ofstream(base / "complete") << "done\n";
        return base;
    }();
    return root;
}

FolderComparisonResult compareOnce(const fs::path& left, const fs::path& right,
                                   const FolderComparisonOptions& options) {
    FolderComparisonProgress progress;
    return FolderComparer::compare(left, right, options, progress);
}

void BM_MovedFilesAmongOneSidedFilesOfOneSize(benchmark::State& state) {
    const fs::path& root = trees();
    FolderComparisonOptions options;
    FolderComparisonResult last;
    for (auto _ : state) {
        last = compareOnce(root / "moves/L", root / "moves/R", options);
        benchmark::DoNotOptimize(last.summary);
    }
    state.counters["moved"] = static_cast<double>(last.summary.moved);
}
BENCHMARK(BM_MovedFilesAmongOneSidedFilesOfOneSize)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same walk for a caller that never shows moved files.
void BM_OneSidedFilesWithoutMoveDetection(benchmark::State& state) {
    const fs::path& root = trees();
    FolderComparisonOptions options;
    for (auto _ : state) {
        FolderComparisonProgress progress;
        benchmark::DoNotOptimize(FolderComparer::compare(root / "moves/L", root / "moves/R", options, progress,
                                                         FolderComparer::MoveDetection::skip)
                                     .summary);
    }
}
BENCHMARK(BM_OneSidedFilesWithoutMoveDetection)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DateRuleOnEveryEntry(benchmark::State& state) {
    const fs::path& root = trees();
    FolderComparisonOptions options;
    options.method = FolderCompareMethod::sizeAndDate;
    // A day no file was written on: the rule is tested on every entry and excludes none.
    options.exclusionRules.rules.push_back(FolderRule::make(FolderRule::Field::modificationDate,
                                                            FolderRule::Comparison::is, {}, FolderRule::SizeUnit::bytes,
                                                            FolderDate(std::chrono::seconds(1000000000))));
    FolderComparisonResult last;
    for (auto _ : state) {
        last = compareOnce(root / "rules/L", root / "rules/R", options);
        benchmark::DoNotOptimize(last.summary);
    }
    state.counters["identical"] = static_cast<double>(last.summary.identical);
    state.counters["differences"] = static_cast<double>(last.summary.differences());
}
BENCHMARK(BM_DateRuleOnEveryEntry)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_NoRuleOnTheSameTree(benchmark::State& state) {
    const fs::path& root = trees();
    FolderComparisonOptions options;
    options.method = FolderCompareMethod::sizeAndDate;
    for (auto _ : state) benchmark::DoNotOptimize(compareOnce(root / "rules/L", root / "rules/R", options).summary);
}
BENCHMARK(BM_NoRuleOnTheSameTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
