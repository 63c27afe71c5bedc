// Wide folders: ordering many names the file manager's way, and comparing one folder whose names
// are all on one side. The folder is made once in $BRINDLEAF_BENCH_TREES-wide (default
// /tmp/brindleaf-folders-bench-wide).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/unicode.h"
#include "core/folders/folder_comparer.h"

namespace {

namespace fs = std::filesystem;
using namespace brindleaf;

constexpr int kNames = 100'000;

// Names as photo folders, build outputs and mail stores hold them: mixed case, accents composed and
// decomposed, digit runs with and without leading zeros.
std::vector<std::string> names() {
    const std::vector<std::string> stems = {"IMG_",
                                            "img_",
                                            "DSC",
                                            "Photo ",
                                            "photo-",
                                            "R\u00E9sum\u00E9 ",
                                            "re\u0301sume\u0301 ",
                                            "\u00C9t\u00E9 ",
                                            "build-",
                                            "Mail.",
                                            "stra\u00DFe ",
                                            "Z\u00FCrich_",
                                            "notes",
                                            "Report (",
                                            "\u00E5ngstr\u00F6m"};
    const std::vector<std::string> tails = {".jpg", ".JPG", ".heic", ".o", ".eml", ")", " copy", " Copy 2", "", ".txt"};
    std::mt19937 random(20261227);
    std::vector<std::string> out;
    out.reserve(kNames);
    for (int i = 0; i < kNames; ++i) {
        std::string number = std::to_string(random() % 50'000);
        if (random() % 3 == 0) number.insert(0, 5 - std::min<std::size_t>(number.size(), 5), '0');
        out.push_back(stems[random() % stems.size()] + number + tails[random() % tails.size()]);
    }
    return out;
}

void BM_OrderNamesWithKeys(benchmark::State& state) {
    std::vector<std::string> texts = names();
    std::vector<std::string_view> views(texts.begin(), texts.end());
    for (auto _ : state) benchmark::DoNotOptimize(unicode::localizedStandardOrder(views));
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_OrderNamesWithKeys)->Unit(benchmark::kMillisecond);

// Names of ASCII alone (most build outputs and many photo folders), which get keys made from each
// character's weight.
void BM_OrderAsciiNames(benchmark::State& state) {
    std::vector<std::string> texts = names();
    std::erase_if(texts, [](const std::string& text) {
        return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    });
    while (texts.size() < kNames) texts.push_back(texts[texts.size() % 1000] + "-" + std::to_string(texts.size()));
    std::vector<std::string_view> views(texts.begin(), texts.end());
    for (auto _ : state) benchmark::DoNotOptimize(unicode::localizedStandardOrder(views));
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_OrderAsciiNames)->Unit(benchmark::kMillisecond);

// The order made by collating the two names at every comparison, for reference.
void BM_OrderNamesByCollatingEachComparison(benchmark::State& state) {
    std::vector<std::string> texts = names();
    for (auto _ : state) {
        std::vector<std::string> sorted = texts;
        std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
            return unicode::localizedStandardCompare(a, b) < 0;
        });
        benchmark::DoNotOptimize(sorted);
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_OrderNamesByCollatingEachComparison)->Unit(benchmark::kMillisecond);

// L and R each hold half of the names as empty files, no name on both sides.
const fs::path& wideFolders() {
    static const fs::path root = [] {
        const char* chosen = std::getenv("BRINDLEAF_BENCH_TREES");
        fs::path base =
            fs::path(chosen ? std::string(chosen) : std::string("/tmp/brindleaf-folders-bench")).concat("-wide");
        if (fs::exists(base / "complete")) return base;
        fs::remove_all(base);
        fs::create_directories(base / "L");
        fs::create_directories(base / "R");
        std::vector<std::string> texts = names();
        std::sort(texts.begin(), texts.end());
        texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
        for (std::size_t i = 0; i < texts.size(); ++i) std::ofstream(base / (i % 2 ? "R" : "L") / texts[i]);
        std::ofstream(base / "complete") << "done\n";
        return base;
    }();
    return root;
}

void BM_OneFolderOfOneSidedNames(benchmark::State& state) {
    const fs::path& root = wideFolders();
    FolderComparisonOptions options;
    FolderComparisonResult last;
    for (auto _ : state) {
        FolderComparisonProgress progress;
        last = FolderComparer::compare(root / "L", root / "R", options, progress);
        benchmark::DoNotOptimize(last.summary);
    }
    state.counters["names"] = static_cast<double>(last.summary.total());
}
BENCHMARK(BM_OneFolderOfOneSidedNames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
