// Resolving every conflict of a large merged file at once.
#include <benchmark/benchmark.h>

#include <string>

#include "core/diff/conflict_markers.h"

namespace {

using namespace brindleaf;

// 32,000 conflicts in about 4 M units.
const std::u16string& conflicted() {
    static const std::u16string text = [] {
        std::u16string out;
        const std::u16string filler(60, u'x');
        for (int i = 0; i < 32'000; ++i) {
            out += u"<<<<<<< ours\n" + filler + u"\n=======\n" + filler + u"\n>>>>>>> theirs\n";
            // An ordinary line follows each conflict, so resolving has to copy text between the
            // blocks as well as choose sides inside them.
            out += filler + u"\n";
        }
        return out;
    }();
    return text;
}

void BM_ResolvingAll(benchmark::State& state) {
    for (auto _ : state) {
        // The text is built on the first call; later iterations read the same static string.
        benchmark::DoNotOptimize(ConflictMarkers::resolvingAll(conflicted(), ConflictResolution::leftThenRight));
    }
    // Size of the input, not of the resolved text.
    state.counters["units"] = static_cast<double>(conflicted().size());
}
BENCHMARK(BM_ResolvingAll)->Unit(benchmark::kMillisecond);

}  // namespace
