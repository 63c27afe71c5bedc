// Archives come from anywhere: listing, checking and expanding one must never crash, leak or
// write outside the scratch folder.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/base/error.h"
#include "core/folders/archive_extractor.h"
#include "fuzz/fuzz_work_folder.h"

namespace {

const std::filesystem::path& workFolder() {
    return brindleaf::fuzzing::workFolder("archive");
}

// A one-entry ustar archive whose name, type and contents come from the input, so that the
// expansion steps are reached without a seed corpus.
std::string wrappedInTar(const std::uint8_t* data, std::size_t size) {
    std::string header(512, '\0');
    // The first byte picks a length up to 99, capped by the bytes that follow: 250 asks for 50,
    // but an input of ten bytes gives 9 and an empty body.
    std::size_t nameLength = size ? std::min<std::size_t>(data[0] % 100, size - 1) : 0;
    for (std::size_t i = 0; i < nameLength; ++i) header[i] = static_cast<char>(data[1 + i]);
    std::string body(reinterpret_cast<const char*>(data) + (size ? 1 + nameLength : 0),
                     size ? size - 1 - nameLength : 0);
    // File, symbolic link or directory, chosen by a byte that also serves as the first of a
    // non-empty name.
    char type = size > 1 ? "0255"[data[1] % 4] : '0';
    std::snprintf(&header[100], 8, "%07o", 0644);
    std::snprintf(&header[108], 8, "%07o", 0);
    std::snprintf(&header[116], 8, "%07o", 0);
    // Only a file is followed by contents, so the other types must declare size zero.
    std::snprintf(&header[124], 12, "%011o", type == '0' ? static_cast<unsigned>(body.size()) : 0u);
    std::snprintf(&header[136], 12, "%011o", 0u);
    header[156] = type;
    // The link target replaces equally many bytes, keeping the header at 512.
    if (type == '2') header.replace(157, std::min<std::size_t>(body.size(), 99), body.substr(0, 99));
    std::memcpy(&header[257], "ustar", 6);
    std::memcpy(&header[263], "00", 2);
    // The checksum counts its own field as spaces, so this comes after every other field is
    // filled.
    std::memset(&header[148], ' ', 8);
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    std::snprintf(&header[148], 8, "%06o", sum);
    std::string tar = header;
    if (type == '0') {
        tar += body;
        // Pads to a whole block: 600 bytes get 424 more, while 512 get none because of the outer
        // remainder.
        tar.append((512 - body.size() % 512) % 512, '\0');
    }
    // Two zero blocks mark the end of the archive.
    tar.append(1024, '\0');
    return tar;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brindleaf;
    const std::filesystem::path& work = workFolder();
    std::filesystem::path scratch = work / "scratch";
    std::filesystem::create_directories(scratch);
    std::string raw(reinterpret_cast<const char*>(data), size);
    std::string tar = wrappedInTar(data, size);
    for (int round = 0; round < 3; ++round) {
        std::filesystem::path archive = work / (round == 0 ? "input.zip" : round == 1 ? "input.tar.gz" : "input.tar");
        {
            // The raw input is tried as zip and as compressed tar, the wrapped one as plain tar.
            // The enclosing block closes the stream, so the bytes are written out before
            // extraction.
            const std::string& bytes = round == 2 ? tar : raw;
            std::ofstream out(archive, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        // Refusing an archive with `Error` is a normal outcome; any other exception escapes and
        // counts as a finding.
        try {
            std::filesystem::path expanded = ArchiveExtractor::extract(archive, scratch, 1 << 20);
            (void)ArchiveExtractor::contentRoot(expanded);
            ArchiveExtractor::remove(expanded);
        } catch (const Error&) {
        }
        ArchiveExtractor::removeStale(std::chrono::seconds(-1), scratch);
    }
    return 0;
}
