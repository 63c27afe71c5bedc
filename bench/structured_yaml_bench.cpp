// Reading a large YAML document of nested mappings, sequences and scalars.
#include <benchmark/benchmark.h>

#include <string>

#include "core/base/unicode.h"
#include "core/structured/yaml_parser.h"

namespace {

// Each record mixes plain and quoted scalars, a comment, a flow sequence and a nested mapping. The
// zip puts decimal digits after 0x, which is still valid hexadecimal: record 12 gives 0x12. Size
// is tested between records, so the last one is complete.
std::u16string document(std::size_t bytes) {
    std::string out = "items:\n";
    for (std::size_t i = 0; out.size() < bytes; ++i) {
        std::string n = std::to_string(i);
        out += "  - id: " + n + "\n    name: \"user " + n + "\"  # quoted\n    score: " + n + ".5\n" +
               "    tags: [alpha, beta, 'g" + n + "']\n    address:\n      city: Springfield\n      zip: 0x" + n + "\n";
    }
    return brindleaf::unicode::toUtf16(out);
}

void BM_ParseYAML(benchmark::State& state) {
    // Generation and conversion to UTF-16 happen once, outside the timed loop.
    static const std::u16string text = document(10u << 20);
    for (auto _ : state) benchmark::DoNotOptimize(brindleaf::YAMLParser::parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));  // UTF-16 units of ASCII text
}
BENCHMARK(BM_ParseYAML)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
