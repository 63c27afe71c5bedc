// The Myers search on one thread and spread over the pool, on inputs whose bisections have wide
// steps: a million keys with scattered edits, as the byte writer meets them once the lines of one
// side only are set aside. Both settings give the same script.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/diff/myers_diff.h"

namespace brindleaf {
namespace {

struct Keys {
    std::vector<std::int32_t> a, b;
};

// `edits` removals and insertions of existing keys spread over `count` keys.
const Keys& keys(int edits) {
    static std::vector<std::pair<int, Keys>> made;
    for (const auto& [e, k] : made)
        if (e == edits) return k;
    std::mt19937 random(static_cast<unsigned>(edits));
    Keys k;
    constexpr int count = 1'000'000;
    k.a.resize(count);
    for (auto& key : k.a) key = static_cast<std::int32_t>(random() % 500'000);
    k.b.reserve(count + edits);
    for (int i = 0; i < count; ++i) {
        const auto roll = random() % count;
        if (roll < static_cast<unsigned>(edits) / 2) continue;                          // removed
        if (roll < static_cast<unsigned>(edits)) k.b.push_back(k.a[random() % count]);  // inserted
        k.b.push_back(k.a[i]);
    }
    made.emplace_back(edits, std::move(k));
    return made.back().second;
}

void BM_MyersSearch(benchmark::State& state) {
    const Keys& k = keys(static_cast<int>(state.range(0)));
    const MyersDiff::Threading threading{.threads = static_cast<int>(state.range(1))};
    std::size_t ops = 0;
    for (auto _ : state) {
        const MyersDiff::Result result = MyersDiff::diff(k.a, k.b, 300'000'000, threading);
        ops = result.ops.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["ops"] = static_cast<double>(ops);
}
// Edits, then threads (0: the pool's).
BENCHMARK(BM_MyersSearch)
    ->Args({2'000, 1})
    ->Args({2'000, 0})
    ->Args({6'000, 1})
    ->Args({6'000, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brindleaf
