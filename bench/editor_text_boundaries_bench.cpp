// Caret steps and the double-clicked word in the middle of one line of 60 million units: ordinary
// words (argument 0), and words of marks and emoji between Latin ones (argument 1). A step reads
// the text around the caret only, so each costs what it costs in a short line.
#include <benchmark/benchmark.h>

#include <string>

#include "app/editor/text_boundaries.h"

namespace brindleaf {
namespace {

constexpr std::size_t kLength = 60'000'000;

const std::u16string& line(int kind) {
    static const std::u16string lines[] = {
        [] {
            std::u16string text;
            while (text.size() < kLength) text += u"alpha, beta; gamma(delta) ";
            return text;
        }(),
        [] {
            std::u16string text;
            while (text.size() < kLength) text += u"e\u0301t\u00E9 \U0001F44D\U0001F3FD x\U0001F1E9\U0001F1EA ";
            return text;
        }(),
    };
    return lines[kind];
}

template <typename Step>
void run(benchmark::State& state, Step step) {
    const std::u16string& text = line(static_cast<int>(state.range(0)));
    const int middle = static_cast<int>(text.size() / 2);
    int answered = 0;
    for (auto _ : state) {
        for (int at = middle; at < middle + 64; ++at) answered += step(text, at) ? 1 : 0;
    }
    state.SetItemsProcessed(state.iterations() * 64);
    state.counters["answered"] = benchmark::Counter(answered, benchmark::Counter::kAvgIterations);
}

void nextCharacter(benchmark::State& state) {
    run(state, TextBoundaries::nextCharacter);
}
void previousCharacter(benchmark::State& state) {
    run(state, TextBoundaries::previousCharacter);
}
void nextWord(benchmark::State& state) {
    run(state, TextBoundaries::nextWord);
}
void previousWord(benchmark::State& state) {
    run(state, TextBoundaries::previousWord);
}
void wordAt(benchmark::State& state) {
    run(state, [](std::u16string_view text, int at) { return TextBoundaries::wordAt(text, at).second > 0; });
}

BENCHMARK(nextCharacter)->Arg(0)->Arg(1);
BENCHMARK(previousCharacter)->Arg(0)->Arg(1);
BENCHMARK(nextWord)->Arg(0)->Arg(1);
BENCHMARK(previousWord)->Arg(0)->Arg(1);
BENCHMARK(wordAt)->Arg(0)->Arg(1);

}  // namespace
}  // namespace brindleaf
