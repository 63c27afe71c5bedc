// Parsing a large patch and applying it to a large text.
#include <benchmark/benchmark.h>

#include <string>

#include "core/patches/patch.h"
#include "core/patches/patch_applier.h"

namespace {

using namespace brindleaf;

// A text of `lines` lines and a patch changing every 100th line, with three lines of context.
struct Fixture {
    // The text is UTF-16, the form handed to the applier, while the patch stays a byte string for
    // the parser. Both come from the same line pattern, so the context lines match the text
    // exactly.
    std::u16string text;
    std::string patch;
};

Fixture makeFixture(int lines) {
    Fixture f;
    std::string text;
    for (int i = 0; i < lines; ++i) text += "line number " + std::to_string(i) + " with some text\n";
    f.text = std::u16string(text.begin(), text.end());
    f.patch = "--- a/big.txt\n+++ b/big.txt\n";
    for (int at = 50; at + 4 < lines; at += 100) {
        f.patch += "@@ -" + std::to_string(at - 2) + ",7 +" + std::to_string(at - 2) + ",7 @@\n";
        for (int i = at - 3; i < at; ++i) f.patch += " line number " + std::to_string(i) + " with some text\n";
        f.patch += "-line number " + std::to_string(at) + " with some text\n";
        f.patch += "+line number " + std::to_string(at) + " changed\n";
        for (int i = at + 1; i < at + 4; ++i) f.patch += " line number " + std::to_string(i) + " with some text\n";
    }
    return f;
}

void BM_ParsePatch(benchmark::State& state) {
    Fixture f = makeFixture(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Patch::parse(std::string_view(f.patch)));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.patch.size()));
}
BENCHMARK(BM_ParsePatch)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The patch is parsed once ahead of the loop, so the timing covers applying alone. Nothing changes
// `f.text` between passes, so each pass starts from the same unpatched text.
void BM_ApplyPatch(benchmark::State& state) {
    Fixture f = makeFixture(int(state.range(0)));
    Patch patch = Patch::parse(std::string_view(f.patch));
    for (auto _ : state) benchmark::DoNotOptimize(PatchApplier::apply(patch.files[0], f.text));
}
BENCHMARK(BM_ApplyPatch)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Every hunk displaced by 500 lines: each search walks outwards before it matches.
void BM_ApplyPatchWithOffsets(benchmark::State& state) {
    Fixture f = makeFixture(int(state.range(0)));
    Patch patch = Patch::parse(std::string_view(f.patch));
    std::u16string shifted;
    for (int i = 0; i < 500; ++i) shifted += u"inserted line\n";
    shifted += f.text;
    for (auto _ : state) benchmark::DoNotOptimize(PatchApplier::apply(patch.files[0], shifted));
}
BENCHMARK(BM_ApplyPatchWithOffsets)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
