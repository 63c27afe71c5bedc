// Colouring large source files.
#include <benchmark/benchmark.h>

#include <string>

#include "core/text/syntax_highlighter.h"

namespace {

using namespace brindleaf;

// Measures how fast SyntaxHighlighter::tokens splits ten million UTF-16 units of C++ and of JSON.
// Each text is a small snippet repeated to the same length and kept in a function static. Both
// benchmarks pass their text and language to highlight(), which runs the timing loop and sets the
// counters.
constexpr std::size_t kSize = 10'000'000;

// Whole pieces are appended until the size is reached, so the text can overshoot by almost one
// piece; the reserve covers that, and resize cuts back to exactly kSize, possibly inside a token.
// `piece` must not be empty, or the loop would not end.
std::u16string repeatedTo(std::u16string_view piece) {
    std::u16string text;
    text.reserve(kSize + piece.size());
    while (text.size() < kSize) text += piece;
    text.resize(kSize);
    return text;
}

const std::u16string& cppText() {
    static const std::u16string text = repeatedTo(
        u"#include <vector>\n"
        u"// Sums the values below the limit.\n"
        u"template <typename T>\n"
        u"static constexpr long total(const std::vector<T>& values, T limit) noexcept {\n"
        u"    long sum = 0; /* running total */\n"
        u"    for (std::size_t i = 0; i < values.size(); ++i) {\n"
        u"        if (values[i] < limit && values[i] != 0x1F) sum += values[i] * 3.14;\n"
        u"        else throw std::runtime_error(\"value \\\"too\\\" large\");\n"
        u"    }\n"
        u"    return sum;\n"
        u"}\n\n");
    return text;
}

const std::u16string& jsonText() {
    static const std::u16string text = repeatedTo(
        u"  {\n"
        u"    \"id\": 12345,\n"
        u"    \"name\": \"Caf\u00e9 on the corner\",\n"
        u"    \"price\": 3.75e2,\n"
        u"    \"tags\": [\"coffee\", \"tea\", \"cake\"],\n"
        u"    \"open\": true,\n"
        u"    \"manager\": null\n"
        u"  },\n");
    return text;
}

void highlight(benchmark::State& state, const std::u16string& text, const SyntaxLanguage& language) {
    std::size_t tokens = 0;
    for (auto _ : state) {
        SyntaxTokens result = SyntaxHighlighter::tokens(text, language);
        // The text is the same in each pass, so the last count stands for all of them.
        tokens = result.count();
        benchmark::DoNotOptimize(result);
    }
    // Source bytes as UTF-8 would be about one byte per unit here.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    // kIsRate divides by the elapsed time: 10 passes of 2,000,000 tokens in 4 seconds give
    // 5,000,000 tokens/s.
    state.counters["tokens/s"] = benchmark::Counter(
        static_cast<double>(tokens) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_HighlightCpp(benchmark::State& state) {
    highlight(state, cppText(), SyntaxLanguage::cpp());
}
BENCHMARK(BM_HighlightCpp)->Unit(benchmark::kMillisecond);

void BM_HighlightJson(benchmark::State& state) {
    highlight(state, jsonText(), SyntaxLanguage::json());
}
BENCHMARK(BM_HighlightJson)->Unit(benchmark::kMillisecond);

}  // namespace
