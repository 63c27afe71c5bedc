// Parsing and comparing two large JSON documents that differ in about 1 % of their values.
#include <benchmark/benchmark.h>

#include <string>

#include "core/structured/json_document.h"
#include "core/structured/structured_diff.h"
#include "core/structured/structured_document.h"

namespace {

using namespace brindleaf;

// An array of records of about 200 bytes each; with `changeEveryHundredth`, one value in a
// hundred differs.
std::string document(std::size_t bytes, bool changeEveryHundredth) {
    // `value` counts across records, and each record passes eight values through `next`. The 100th
    // therefore falls in record 12, which holds values 97 to 104; which of its fields changes
    // depends on the order in which the compiler evaluates the operands.
    std::string out = "[\n";
    std::size_t record = 0, value = 0;
    while (out.size() < bytes) {
        if (record > 0) out += ",\n";
        // Appending a 9 keeps the JSON valid for numbers and strings alike: 12.5 becomes 12.59. An
        // id of 0 would turn into the invalid 09, but record 0 holds values 1 to 8 and is never
        // changed. `active` does not go through here, so it is equal on both sides.
        auto next = [&](const std::string& text) {
            ++value;
            return changeEveryHundredth && value % 100 == 0 ? text + "9" : text;
        };
        std::string id = std::to_string(record);
        out += "  {\"id\": " + next(id) + ", \"name\": \"" + next("user " + id) + "\", \"email\": \"" +
               next("user" + id + "@example.com") + "\", \"score\": " + next(std::to_string(record % 977) + ".5") +
               ", \"active\": " + (record % 3 ? "true" : "false") + ", \"tags\": [\"" + next("alpha") + "\", \"" +
               next("beta") + "\"], \"address\": {\"city\": \"" + next("Springfield") + "\", \"zip\": \"" +
               next(std::to_string(10000 + record % 90000)) + "\"}}";
        ++record;
    }
    return out + "\n]\n";
}

// Each text is built on first use and then shared by the benchmarks, since generating 50 MiB for
// each of them would be slow. The two have the same records in the same order and differ in the
// appended digits, and so slightly in length.
const std::string& left() {
    static const std::string text = document(50u << 20, false);
    return text;
}
const std::string& right() {
    static const std::string text = document(50u << 20, true);
    return text;
}

// The parsed tree is a temporary that dies at the end of each pass, so its destruction is part of
// the time; the variant without freeing further down shows the parse alone.
void BM_ParseJSONTree(benchmark::State& state) {
    const std::string& text = left();
    for (auto _ : state) benchmark::DoNotOptimize(JSONDocument::parse(std::string_view(text)));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseJSONTree)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ParseJSONDocument(benchmark::State& state) {
    const std::string& text = left();
    for (auto _ : state) benchmark::DoNotOptimize(StructuredDocument::parse(text, StructuredFormat::json));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseJSONDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both documents are parsed before the loop, which leaves the comparison and the release of its
// result as the timed work.
void BM_CompareParsedJSON(benchmark::State& state) {
    StructuredValue a = StructuredDocument::parse(left(), StructuredFormat::json);
    StructuredValue b = StructuredDocument::parse(right(), StructuredFormat::json);
    for (auto _ : state) {
        StructuredComparison c = StructuredDiff::compare(a, b);
        benchmark::DoNotOptimize(c.summary);
        // Every pass compares the same two values, so overwriting the counter is fine; it lets a
        // reader check that the inputs differ as intended.
        state.counters["differences"] = static_cast<double>(c.summary.differences());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (left().size() + right().size())));
}
BENCHMARK(BM_CompareParsedJSON)->Unit(benchmark::kMillisecond)->Iterations(2);

// Passes the two texts instead of parsed values, so in contrast to the benchmark above the cost of
// parsing both sides is included.
void BM_ParseAndCompareJSONFiles(benchmark::State& state) {
    for (auto _ : state) {
        StructuredComparison c = StructuredDiff::compare(left(), StructuredFormat::json, right());
        benchmark::DoNotOptimize(c.summary);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (left().size() + right().size())));
}
BENCHMARK(BM_ParseAndCompareJSONFiles)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

namespace {

// Parsing alone: freeing the tree is left out of the timing.
void BM_ParseJSONTreeWithoutFreeing(benchmark::State& state) {
    const std::string& text = left();
    for (auto _ : state) {
        // The node lives on the heap so that its destruction can be placed between pausing and
        // resuming the timer; a local would be destroyed at the end of the pass, with the timer
        // running again.
        auto* node = new brindleaf::JSONNode(brindleaf::JSONDocument::parse(std::string_view(text)));
        state.PauseTiming();
        delete node;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseJSONTreeWithoutFreeing)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

namespace {

// Same pattern as above for the structured value: the heap object is deleted while the timer is
// paused. Compared with the plain document benchmark, the difference is the cost of freeing.
void BM_ParseJSONDocumentWithoutFreeing(benchmark::State& state) {
    const std::string& text = left();
    for (auto _ : state) {
        auto* value = new brindleaf::StructuredValue(
            brindleaf::StructuredDocument::parse(text, brindleaf::StructuredFormat::json));
        state.PauseTiming();
        delete value;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseJSONDocumentWithoutFreeing)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
