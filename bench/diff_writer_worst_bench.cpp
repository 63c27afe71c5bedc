// The patch writer on pairs of 64 MiB inputs chosen to make its comparison work hard: every line
// occurs on both sides, so nothing can be set aside and the work limit has to stop the search.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/diff/unified_diff.h"

namespace {

using namespace brindleaf;

constexpr std::size_t kBytes = 64u << 20;

std::u16string join(const std::vector<std::u16string>& lines) {
    std::u16string text;
    text.reserve(kBytes);
    for (const auto& line : lines) {
        text += line;
        text += u'\n';
    }
    return text;
}

std::u16string numbered(std::size_t i) {
    std::u16string s = u"0000000";
    for (int k = 6; k >= 0; --k, i /= 10) s[static_cast<std::size_t>(k)] = static_cast<char16_t>(u'0' + i % 10);
    return s;
}

struct Pair {
    std::u16string left, right;
};

Pair make(int which) {
    std::mt19937_64 random(static_cast<std::uint64_t>(which) + 11);
    if (which == 0) {
        // 8-byte lines, the same lines in a different order.
        std::vector<std::u16string> lines;
        for (std::size_t i = 0; i < kBytes / 8; ++i) lines.push_back(numbered(i));
        std::u16string left = join(lines);
        std::shuffle(lines.begin(), lines.end(), random);
        return {left, join(lines)};
    }
    if (which == 1) {
        // 2-byte lines over an alphabet of two: many short matches everywhere.
        std::vector<std::u16string> a, b;
        for (std::size_t i = 0; i < kBytes / 2; ++i) {
            a.push_back(random() % 2 ? u"a" : u"b");
            b.push_back(random() % 2 ? u"a" : u"b");
        }
        return {join(a), join(b)};
    }
    if (which == 2) {
        // Long runs of one repeated line, offset against each other: long snakes on many diagonals.
        std::vector<std::u16string> a, b;
        for (std::size_t i = 0; i < kBytes / 2; ++i) {
            a.push_back((i / 1000) % 2 ? u"a" : u"b");
            b.push_back(((i + 500) / 997) % 2 ? u"a" : u"b");
        }
        return {join(a), join(b)};
    }
    // Mostly equal with scattered reorderings of a 1,000-line vocabulary.
    std::vector<std::u16string> a, b;
    for (std::size_t i = 0; i < kBytes / 8; ++i) a.push_back(numbered(random() % 1000));
    b = a;
    for (std::size_t i = 0; i + 1 < b.size(); i += 1 + random() % 50) std::swap(b[i], b[random() % b.size()]);
    return {join(a), join(b)};
}

void BM_WriterWorstCase(benchmark::State& state) {
    const Pair p = make(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = UnifiedDiff::patch({p.left, "a/x", "\n"}, {p.right, "b/x", "\n"}, 3);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["patchBytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_WriterWorstCase)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
