// Reading and comparing tables and images of realistic sizes.
#include <benchmark/benchmark.h>

#include <QImage>

#include <string>
#include <vector>

#include "core/media/data_table.h"
#include "core/media/image_comparer.h"
#include "core/media/table_comparer.h"

namespace {

// Makes a header and `rows` rows of four fields. With `changeEvery` above zero, the amount is one
// higher in each row whose index is a multiple of it: with 100, row 200 gets 201 while row 199
// keeps 199. Zero leaves every amount equal to its row index, and the test for it comes first so
// that the remainder is never taken by zero.
std::u16string csvText(int rows, int changeEvery) {
    std::u16string text = u"id,name,amount,note\n";
    for (int i = 0; i < rows; ++i) {
        // The note field contains a comma inside quotes, so the parser has to handle quoting in
        // each row; splitting at every comma would give five fields instead of four.
        std::string line = std::to_string(i) + ",name " + std::to_string(i) + "," +
                           std::to_string(changeEvery > 0 && i % changeEvery == 0 ? i + 1 : i) +
                           ",\"quoted, with comma\"\n";
        // Copies each char into one UTF-16 unit, which is correct because the line is pure ASCII.
        // Other characters would need a real conversion.
        text.append(line.begin(), line.end());
    }
    return text;
}

void BM_ParseCsv(benchmark::State& state) {
    std::u16string text = csvText(static_cast<int>(state.range(0)), 0);
    for (auto _ : state) benchmark::DoNotOptimize(brindleaf::DataTable::parse(text, std::nullopt, true));
    // Counts two bytes for each UTF-16 unit, so the rate refers to the text in memory and not to a
    // CSV file on disk.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size() * 2));
}
BENCHMARK(BM_ParseCsv)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Both variants compare the same pair of tables, in which 1,000 of 100,000 rows differ in the
// amount. They differ in whether `id` is given as key column; ids are unique within a table, so no
// key value occurs twice. Parsing happens before the loop and is not timed.
void BM_CompareTables(benchmark::State& state, bool keyed) {
    auto rows = static_cast<int>(state.range(0));
    brindleaf::DataTable left = brindleaf::DataTable::parse(csvText(rows, 0), std::nullopt, true);
    brindleaf::DataTable right = brindleaf::DataTable::parse(csvText(rows, 100), std::nullopt, true);
    brindleaf::TableComparer::Options options;
    if (keyed) options.keyColumns = {u"id"};
    for (auto _ : state) benchmark::DoNotOptimize(brindleaf::TableComparer::compare(left, right, options));
}
BENCHMARK_CAPTURE(BM_CompareTables, positional, false)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CompareTables, keyed, true)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Pairing the headers of two very wide tables (a million columns): the same names in the same
// order, or names of which none pairs (every column added or removed), the costliest case.
std::vector<std::u16string> header(int columns, const char* prefix) {
    std::vector<std::u16string> names;
    names.reserve(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i) {
        const std::string name = prefix + std::to_string(i);
        names.emplace_back(name.begin(), name.end());
    }
    return names;
}

// With `samePairs` false the left names start with "Column " and the right ones with "Field ", so
// no name occurs on both sides. The item count covers the columns of one side, not the sum of
// both.
void BM_MatchColumns(benchmark::State& state, bool samePairs) {
    const int columns = static_cast<int>(state.range(0));
    const std::vector<std::u16string> left = header(columns, "Column ");
    const std::vector<std::u16string> right = header(columns, samePairs ? "Column " : "Field ");
    for (auto _ : state) benchmark::DoNotOptimize(brindleaf::TableComparer::matchColumns(left, right));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * columns);
}
BENCHMARK_CAPTURE(BM_MatchColumns, same, true)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MatchColumns, unpaired, false)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_CompareImages(benchmark::State& state) {
    int side = static_cast<int>(state.range(0));
    QImage left(side, side, QImage::Format_ARGB32);
    left.fill(QColor(10, 120, 200));
    // The copy shares its pixels with `left` until the first write below, which gives `right` its
    // own buffer; `left` therefore stays one plain colour.
    QImage right = left;
    // Whitens every seventh pixel of the diagonal: at a side of 4,000 that is 572 scattered pixels
    // out of 16 million, so nearly all of the image is equal.
    for (int i = 0; i < side; i += 7) right.setPixelColor(i, i, Qt::white);
    for (auto _ : state)
        benchmark::DoNotOptimize(brindleaf::ImageComparer::compare(left, right, 0, "left.png", "right.png"));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * side * side);
}
BENCHMARK(BM_CompareImages)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
