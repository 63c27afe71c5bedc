// Parsing the output of a large working copy: status with many untracked files (sorted in the file
// manager's order) and a long file history.

#include <benchmark/benchmark.h>

#include <string>

#include "core/git/git_client.h"

namespace {

// Builds status output of NUL-ended records: a branch header, then `count` untracked paths. Since
// 7919 is prime, `(i * 7919) % count` gives each part number below 1,000 or 100,000 exactly once
// but out of order, so sorting the paths has real work to do. The product is an int: at 100,000 it
// peaks near 792 million, and a count above about 271,000 would overflow.
std::string untrackedStatus(int count) {
    std::string output = "# branch.head main";
    output += '\0';
    for (int i = 0; i < count; ++i) {
        output += "? build/output/part " + std::to_string((i * 7919) % count) + "/file " + std::to_string(i) + ".o";
        output += '\0';
    }
    return output;
}

std::string history(int count) {
    std::string output;
    for (int i = 0; i < count; ++i) {
        output += "\x1e" + std::string(40, 'a') + '\0' + "aaaaaaa" + '\0' + "Change number " + std::to_string(i) +
                  '\0' + "Ann Author" + '\0' + "2024-03-05T14:07:09+01:00";
        // The length of 20 is needed because the literal holds NULs; without it the string would
        // end at the first one and be empty. Recount it when the path changes: 4 characters, 15 of
        // path, 1 closing NUL.
        output += std::string("\0\nM\0src/some/file.c\0", 20);
    }
    return output;
}

void BM_ParseStatusUntracked(benchmark::State& state) {
    std::string output = untrackedStatus(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(brindleaf::GitClient::parseStatus(output));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseStatusUntracked)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ParseHistory(benchmark::State& state) {
    std::string output = history(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(brindleaf::GitClient::parseHistory(output, "src/some/file.c"));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseHistory)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
