/*
 * Times the preview of one large patch file through the C-style provider call, from the path on
 * disk to the finished reply. The patch text is generated and written to a fresh temporary folder
 * before timing starts. Each pass then asks for a reply and frees its buffers, and the folder is
 * removed at the end.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "preview/preview_provider.h"

namespace {

// A 19 MB unified patch of many files: the preview reads, decodes and parses all of it and shows
// the first 20,000 lines.
std::string largePatch(std::size_t bytes) {
    std::string patch;
    patch.reserve(bytes + 4096);
    // The size is tested between files, so the patch ends with a complete file section and may be
    // somewhat longer than `bytes`.
    for (int file = 0; patch.size() < bytes; ++file) {
        const std::string name = "src/module_" + std::to_string(file) + ".cpp";
        patch += "diff --git a/" + name + " b/" + name + "\n--- a/" + name + "\n+++ b/" + name + "\n";
        patch += "@@ -1,300 +1,300 @@\n";
        for (int line = 0; line < 100; ++line) {
            const std::string text = "    value_" + std::to_string(line) + " = compute(input, " +
                                     std::to_string(file * 1000 + line) + ");  // a typical line of code\n";
            patch += " " + text;
            patch += "-" + text;
            // The two extra spaces make the added line differ from the removed one by indentation
            // alone.
            patch += "+  " + text;
        }
    }
    return patch;
}

void BM_PreviewLargePatch(benchmark::State& state) {
    // `mkdtemp` replaces the X characters in place, so after the call `folder` holds the real
    // name, which the paths below rely on.
    std::string folder = (std::filesystem::temp_directory_path() / "brindleaf-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path file = std::filesystem::path(folder) / "large.patch";
    {
        // The block drops the 19 MB string before timing begins, and the temporary stream is
        // flushed and closed at the end of its statement, so the provider finds the whole file.
        const std::string patch = largePatch(19'000'000);
        std::ofstream(file, std::ios::binary).write(patch.data(), static_cast<std::streamsize>(patch.size()));
    }
    for (auto _ : state) {
        // A zeroed reply for each pass means that a pointer the call leaves unset is null, which
        // `free` accepts.
        BrindleafPreviewReply reply{};
        if (brindleaf_preview_provide(file.c_str(), &reply) != BrindleafPreviewOK) state.SkipWithError("failed");
        benchmark::DoNotOptimize(reply.data);
        std::free(reply.data);
        std::free(reply.error);
    }
    // The file size has to be read before the folder is removed.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(file)));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PreviewLargePatch)->Unit(benchmark::kMillisecond);

}  // namespace
