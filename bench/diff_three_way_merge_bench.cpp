// Merging two edited versions of a large text against their original.
#include <benchmark/benchmark.h>

#include <string>

#include "core/diff/three_way_merge.h"

namespace {

using namespace brindleaf;

struct Versions {
    std::u16string base, left, right;
};

// 200,000 lines; the left side changes every 50th line, the right every 70th, so some changes meet.
const Versions& versions() {
    static const Versions v = [] {
        Versions out;
        for (int i = 0; i < 200'000; ++i) {
            const std::u16string line = u"    value_" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                                        u" = compute(" + std::u16string(12, u'x') + u");\n";
            out.base += line;
            out.left += i % 50 == 0 ? u"    // left\n" : line;
            out.right += i % 70 == 0 ? u"    // right\n" : line;
        }
        return out;
    }();
    return v;
}

void BM_MergeAndText(benchmark::State& state) {
    const ConflictLabels labels{"left", "base", "right"};
    for (auto _ : state) {
        ThreeWayMerge merge(versions().base, versions().left, versions().right);
        benchmark::DoNotOptimize(merge.text({}, labels));
    }
}
BENCHMARK(BM_MergeAndText)->Unit(benchmark::kMillisecond);

}  // namespace
