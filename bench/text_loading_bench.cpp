// Loading, decoding and splitting large text files.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/text/line_index.h"
#include "core/text/text_decoding.h"
#include "core/text/text_file_encoder.h"
#include "core/text/text_file_loader.h"
#include "core/text/text_lines.h"

namespace {

using namespace brindleaf;

// Measures the way from bytes to lines: decoding from memory, loading from disk, splitting into
// lines and building a LineIndex. All benchmarks share one fixture, which encodes the same sample
// text as UTF-8 and as Windows-1252 and writes both to a temporary folder. The first benchmark
// that asks for the fixture builds it, and it is removed when the program exits. Throughput is
// counted in encoded bytes, so the figures can be compared with each other.
constexpr std::size_t kSize = 64u << 20;

// Source-like lines, one in eight with letters beyond ASCII.
std::u16string sampleText() {
    const std::u16string plain[] = {
        u"    for (std::size_t index = 0; index < count; ++index) total += values[index];\n",
        u"// The quick brown fox jumps over the lazy dog, twice, for good measure.\n",
        u"    return std::make_pair(first, second); /* nothing to see here */\n",
        u"\n",
        u"int main(int argc, char** argv) { return run(argc, argv) ? 0 : 1; }\n",
        u"    if (value > limit) throw std::out_of_range(\"value above the limit\");\n",
        u"        result.push_back(std::move(entry));\n",
    };
    const std::u16string accented =
        u"// Caf\u00e9, na\u00efve r\u00e9sum\u00e9 \u2014 \u00e0 la fa\u00e7on de Gen\u00e8ve.\n";
    std::u16string text;
    // The loop stops after the line that reaches kSize, and every line is shorter than 128 units,
    // so the text never has to grow.
    text.reserve(kSize + 128);
    std::size_t i = 0;
    while (text.size() < kSize) {
        // With i from 0 to 6 the plain lines come in order, 7 gives the accented one, and 8 goes
        // on with plain[1]. As 7 and 8 share no factor, the whole pattern repeats after 56 lines.
        text += (i % 8 == 7) ? accented : plain[i % 7];
        ++i;
    }
    return text;
}

struct Fixture {
    std::filesystem::path folder;
    std::string utf8;
    std::string windows1252;
    std::filesystem::path utf8File;
    std::filesystem::path windows1252File;

    Fixture() {
        // mkdtemp writes the folder's name over the X's, so it needs a string it may change,
        // ending in them.
        std::string pattern = (std::filesystem::temp_directory_path() / "brindleaf-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        const std::u16string text = sampleText();
        // The text has at least kSize units and each takes at least one byte, so the cut leaves
        // exactly kSize bytes. The file benchmarks count on that when they report kSize per
        // iteration.
        utf8 = TextFileEncoder::encode(text, TextEncoding::utf8(), LineEnding::lf).substr(0, kSize);
        windows1252 =
            TextFileEncoder::encode(text, {StringEncoding::windowsCP1252, false}, LineEnding::lf).substr(0, kSize);
        utf8File = folder / "utf8.txt";
        windows1252File = folder / "windows1252.txt";
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before anything loads it.
        std::ofstream(utf8File, std::ios::binary) << utf8;
        std::ofstream(windows1252File, std::ios::binary) << windows1252;
    }
    ~Fixture() {
        // The overload with an error code does not throw; an exception leaving a destructor would
        // end the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Fixture& fixture() {
    static Fixture made;
    return made;
}

void BM_DecodeUtf8(benchmark::State& state) {
    // Taken before the loop, so that building the fixture is not timed.
    const std::string& data = fixture().utf8;
    for (auto _ : state) benchmark::DoNotOptimize(TextDecoding::decode(data));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_DecodeUtf8)->Unit(benchmark::kMillisecond);

void BM_DecodeWindows1252(benchmark::State& state) {
    const std::string& data = fixture().windows1252;
    // The call names no encoding, here as for UTF-8, so whatever it takes to settle on one is part
    // of the time.
    for (auto _ : state) benchmark::DoNotOptimize(TextDecoding::decode(data));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_DecodeWindows1252)->Unit(benchmark::kMillisecond);

void BM_LoadUtf8File(benchmark::State& state) {
    const std::filesystem::path& path = fixture().utf8File;
    for (auto _ : state) benchmark::DoNotOptimize(TextFileLoader::load(path));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_LoadUtf8File)->Unit(benchmark::kMillisecond);

void BM_LoadWindows1252File(benchmark::State& state) {
    const std::filesystem::path& path = fixture().windows1252File;
    for (auto _ : state) benchmark::DoNotOptimize(TextFileLoader::load(path));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_LoadWindows1252File)->Unit(benchmark::kMillisecond);

void BM_LoadAndSplitLines(benchmark::State& state) {
    const std::filesystem::path& path = fixture().utf8File;
    for (auto _ : state) {
        LoadedFile loaded = TextFileLoader::load(path);
        // `loaded` is a named local, so the text outlives the split result. The text is
        // dereferenced unchecked: the file must load as text.
        benchmark::DoNotOptimize(TextLines::split(loaded.content.text()->text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_LoadAndSplitLines)->Unit(benchmark::kMillisecond);

void BM_SplitLines(benchmark::State& state) {
    // The library may call this function several times while it settles the number of iterations;
    // the static loads the file only once, outside the loop.
    static const std::u16string text = TextFileLoader::load(fixture().utf8File).content.text()->text;
    for (auto _ : state) benchmark::DoNotOptimize(TextLines::split(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond);

void BM_LineIndex(benchmark::State& state) {
    static const std::u16string text = TextFileLoader::load(fixture().utf8File).content.text()->text;
    for (auto _ : state) benchmark::DoNotOptimize(LineIndex(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_LineIndex)->Unit(benchmark::kMillisecond);

}  // namespace
