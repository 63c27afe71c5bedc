// The patch writers on a file run's inputs: the text writer on decoded UTF-16 and the byte writer
// on the files' own bytes, which is what the window-free mode prints.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "core/base/unicode.h"
#include "core/diff/line_interner.h"
#include "core/diff/unified_diff.h"

namespace brindleaf {
namespace {

struct Pair {
    std::string left, right;
};

// `lines` lines of source-like text; every line changed with probability `rate` on the right.
const Pair& pair(int which) {
    static const Pair pairs[2] = {[] {
                                      std::mt19937_64 random(1);
                                      Pair p;
                                      for (int i = 0; i < 1'000'000; ++i) {
                                          std::string line = "    value_" + std::to_string(random() % 50'000) +
                                                             " = compute(" + std::to_string(i) + ");\r\n";
                                          p.left += line;
                                          p.right += random() % 100 == 0 ? "    changed();\r\n" : line;
                                      }
                                      return p;
                                  }(),
                                  [] {
                                      std::mt19937_64 random(2);
                                      Pair p;
                                      for (int i = 0; i < 100'000; ++i) {
                                          p.left += "left " + std::to_string(random()) + "\n";
                                          p.right += "right " + std::to_string(random()) + "\n";
                                      }
                                      return p;
                                  }()};
    return pairs[which];
}

void BM_BytePatch(benchmark::State& state) {
    const Pair& p = pair(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = UnifiedDiff::patchBytes({p.left, "a/x"}, {p.right, "b/x"}, 3);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["patchBytes"] = static_cast<double>(bytes);
}

// The byte writer's first stage alone: both texts cut into lines and interned.
void BM_ByteLineInterning(benchmark::State& state) {
    const Pair& p = pair(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(internByteLines<std::uint32_t>(p.left, p.right));
}

void BM_TextPatch(benchmark::State& state) {
    const Pair& p = pair(static_cast<int>(state.range(0)));
    auto lf = [](const std::string& text) {
        std::string out;
        for (char c : text)
            if (c != '\r') out += c;
        return unicode::toUtf16(out);
    };
    const std::u16string left = lf(p.left), right = lf(p.right);
    for (auto _ : state) benchmark::DoNotOptimize(UnifiedDiff::patch({left, "a/x", "\r\n"}, {right, "b/x", "\r\n"}, 3));
}

// 0: 1,000,000 CRLF lines with 1 % changed; 1: two unrelated 100,000-line texts.
BENCHMARK(BM_BytePatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByteLineInterning)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextPatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brindleaf
