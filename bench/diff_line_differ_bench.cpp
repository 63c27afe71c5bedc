// Line comparison and patch writing on large inputs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/diff/line_differ.h"
#include "core/diff/unified_diff.h"
#include "core/text/text_lines.h"

namespace {

using namespace brindleaf;

// Builds one line without its line break: 0 to 14 spaces of indentation in steps of two, then 2 to
// 9 words, then a comment of six random letters.
std::u16string lineText(std::mt19937_64& random) {
    static const char16_t* words[] = {u"value",  u"return", u"if", u"for", u"int", u"count", u"index", u"name",
                                      u"result", u"+",      u"=",  u"(",   u")",   u"{",     u"}",     u";"};
    std::u16string line(static_cast<std::size_t>(random() % 8) * 2, u' ');
    const int count = 2 + static_cast<int>(random() % 8);
    for (int i = 0; i < count; ++i) {
        if (i > 0) line += u' ';
        // The modulus has to match the 16 entries of the table.
        line += words[random() % 16];
    }
    // Six letters give 26^6, about 309 million endings, so two generated lines are rarely equal by
    // chance.
    line += u" // ";
    for (int i = 0; i < 6; ++i) line += static_cast<char16_t>(u'a' + random() % 26);
    return line;
}

// The same seed gives the same text, which keeps runs comparable. Each line ends with a line
// break, the last one too.
std::u16string makeText(std::size_t lines, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::u16string text;
    for (std::size_t i = 0; i < lines; ++i) {
        text += lineText(random);
        text += u'\n';
    }
    return text;
}

// Each line changed with probability `rate`.
std::u16string changed(const std::u16string& text, double rate, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    // Draws lie in [0, 1), so a rate of 0 changes nothing and a rate of 1 replaces each line. At
    // 0.01, a million lines get about 10,000 replacements.
    std::uniform_real_distribution<double> coin(0, 1);
    TextLines lines(text);
    for (auto& line : lines.lines)
        if (coin(random) < rate) line = lineText(random);
    return lines.text();
}

// Keeps the same lines and only moves them, so each line still has its equal on the other side and
// the differ has to deal with order alone.
std::u16string shuffled(const std::u16string& text, std::uint64_t seed) {
    TextLines lines(text);
    std::mt19937_64 random(seed);
    std::shuffle(lines.lines.begin(), lines.lines.end(), random);
    return lines.text();
}

struct Pair {
    std::u16string left, right;
};

// The first call builds all three pairs, whichever one is asked for, and they stay in memory until
// the process ends. Callers fetch their pair ahead of the timed loop, so the building is not
// measured.
const Pair& pair(int which) {
    static const Pair onePercent = [] {
        std::u16string left = makeText(1'000'000, 1);
        // The left text is copied, not moved: the members are initialised in order, and changed()
        // still has to read it.
        return Pair{left, changed(left, 0.01, 2)};
    }();
    // The seeds must differ, since equal seeds would give two identical texts.
    static const Pair unrelated{makeText(100'000, 3), makeText(100'000, 4)};
    static const Pair shuffledPair = [] {
        std::u16string left = makeText(200'000, 5);
        return Pair{left, shuffled(left, 6)};
    }();
    // Any value other than 0 and 1 selects the shuffled pair.
    return which == 0 ? onePercent : which == 1 ? unrelated : shuffledPair;
}

void BM_LineDiffer(benchmark::State& state) {
    const Pair& p = pair(static_cast<int>(state.range(0)));
    bool approximate = false;
    for (auto _ : state) {
        LineDiffResult result = LineDiffer::diff(p.left, p.right, DiffOptions());
        approximate = result.isApproximate();
        benchmark::DoNotOptimize(result);
    }
    // Shows as 1 or 0 beside the timing, taken from the last iteration, so that a fast time from
    // an approximate result is not mistaken for a full comparison.
    state.counters["approximate"] = approximate;
}

// The same with whitespace changes and case ignored, so that every line gets a key of its own.
void BM_LineDifferIgnoringWhitespaceAndCase(benchmark::State& state) {
    const Pair& p = pair(static_cast<int>(state.range(0)));
    const DiffOptions options{.whitespace = WhitespaceComparison::ignoreChanges, .ignoreCase = true};
    for (auto _ : state) benchmark::DoNotOptimize(LineDiffer::diff(p.left, p.right, options));
}

void BM_UnifiedDiff(benchmark::State& state) {
    const Pair& p = pair(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = UnifiedDiff::patch({p.left, "a/x", "\n"}, {p.right, "b/x", "\n"}, 3);
        // The input does not change between iterations, so the last size stands for them all.
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["patchBytes"] = static_cast<double>(bytes);
}

// 0: 1,000,000 lines with 1 % changed; 1: two unrelated 100,000-line texts; 2: 200,000 lines shuffled.
BENCHMARK(BM_LineDiffer)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineDifferIgnoringWhitespaceAndCase)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnifiedDiff)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
// Reading both texts once, the floor for any comparison of them.
void BM_ReadBothTexts(benchmark::State& state) {
    const Pair& p = pair(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (char16_t c : p.left) sum += c;
        for (char16_t c : p.right) sum += c;
        // Handing over the sum keeps the compiler from dropping both loops as unused work.
        benchmark::DoNotOptimize(sum);
    }
    state.counters["bytes"] = static_cast<double>((p.left.size() + p.right.size()) * 2);
}
BENCHMARK(BM_ReadBothTexts)->Arg(0)->Unit(benchmark::kMillisecond);
}  // namespace

namespace {
// Two 3-line texts, as a folder comparison or merge of many small files compares them one by one.
void BM_TinyTexts(benchmark::State& state) {
    // Only the middle line differs, so the time is mostly the fixed cost of a call.
    const std::u16string left = u"one\ntwo\nthree\n", right = u"one\n2\nthree\n";
    for (auto _ : state) benchmark::DoNotOptimize(LineDiffer::diff(left, right, DiffOptions()));
}
BENCHMARK(BM_TinyTexts)->Unit(benchmark::kMicrosecond);

void BM_TinyPatch(benchmark::State& state) {
    const std::u16string left = u"one\ntwo\nthree\n", right = u"one\n2\nthree\n";
    for (auto _ : state) benchmark::DoNotOptimize(UnifiedDiff::patch({left, "a/x", "\n"}, {right, "b/x", "\n"}, 3));
}
BENCHMARK(BM_TinyPatch)->Unit(benchmark::kMicrosecond);
}  // namespace
