// Literal search over large texts: a long needle that almost matches everywhere, and a short one.
#include <benchmark/benchmark.h>

#include <string>

#include "core/text/text_search.h"

namespace {

using namespace brindleaf;

// Times TextSearch::ranges on texts of about four million units, built before the loop so that
// only searching is measured. One case is built to make partial matches costly, one looks for an
// absent and a frequent word, and one searches without asking for case sensitivity. All pass the
// same cap on matches.
constexpr std::size_t kSize = 4'000'000;

void BM_LongNeedleNearMisses(benchmark::State& state) {
    const std::u16string text(kSize, u'a');
    // The text has no "b", so nearly every position matches 2,000 units before failing: comparing
    // afresh at each would take about 8 billion steps.
    const std::u16string needle = std::u16string(2000, u'a') + u"b";
    for (auto _ : state) {
        benchmark::DoNotOptimize(TextSearch::ranges(needle, text, {.caseSensitive = true}, TextSearch::maximumMatches));
    }
}
BENCHMARK(BM_LongNeedleNearMisses)->Unit(benchmark::kMillisecond);

void BM_ShortNeedleInProse(benchmark::State& state) {
    std::u16string text;
    while (text.size() < kSize) text += u"The quick brown fox jumps over the lazy dog, again and again.\n";
    for (auto _ : state) {
        // "lazy cat" fails after "lazy " in every sentence; "dog" occurs once per 62 units.
        benchmark::DoNotOptimize(
            TextSearch::ranges(u"lazy cat", text, {.caseSensitive = true}, TextSearch::maximumMatches));
        benchmark::DoNotOptimize(TextSearch::ranges(u"dog", text, {.caseSensitive = true}, TextSearch::maximumMatches));
    }
}
BENCHMARK(BM_ShortNeedleInProse)->Unit(benchmark::kMillisecond);

void BM_IgnoringCase(benchmark::State& state) {
    std::u16string text;
    while (text.size() < kSize) text += u"The Quick Brown Fox Jumps Over The Lazy Dog, Again And Again.\n";
    for (auto _ : state) {
        benchmark::DoNotOptimize(TextSearch::ranges(u"lazy cat", text, {}, TextSearch::maximumMatches));
    }
}
BENCHMARK(BM_IgnoringCase)->Unit(benchmark::kMillisecond);

}  // namespace
