/*
 * Times UTF-16 to UTF-8, UTF-8 to UTF-16 and NFC on about a million units of lightly accented
 * text. The input is built before the timed loop, so only the conversion counts.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "core/base/unicode.h"

namespace {

std::u16string sampleText(std::size_t units) {
    std::u16string text;
    while (text.size() < units) text += u"The caf\u00E9 on the corner serves na\u00EFve cr\u00E8me br\u00FBl\u00E9e. ";
    // The loop adds whole sentences and overshoots, so this cuts to the exact count; no character
    // here takes two units, so none is split.
    text.resize(units);
    return text;
}

void BM_Utf16ToUtf8(benchmark::State& state) {
    std::u16string text = sampleText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(brindleaf::unicode::toUtf8(text));
    // Two bytes per UTF-16 unit.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * 2);
}
BENCHMARK(BM_Utf16ToUtf8)->Arg(1 << 20);

void BM_NfcOfComposedText(benchmark::State& state) {
    std::u16string text = sampleText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(brindleaf::unicode::nfc(std::u16string_view(text)));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * 2);
}
BENCHMARK(BM_NfcOfComposedText)->Arg(1 << 20);

}  // namespace

namespace {

void BM_Utf8ToUtf16(benchmark::State& state) {
    std::string text = brindleaf::unicode::toUtf8(sampleText(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(brindleaf::unicode::toUtf16(text));
    // Counts the UTF-8 bytes read, which exceed range(0) because accented letters take two.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Utf8ToUtf16)->Arg(1 << 20);

}  // namespace
