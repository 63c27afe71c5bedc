/*
 * Checks byte equality for each pairing of sources: memory with memory, a file with memory in
 * either order, and two files. The data is sized from the comparer's own chunk size, so the chunk
 * boundaries stay covered if that size changes. Unreadable files are tested apart, since they must
 * throw and not count as different.
 */
#include "app/comparison/side_bytes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/base/test_support.h"
#include "core/folders/file_content_comparer.h"
#include "core/text/file_operation_error.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;

// Callers with zero bytes must pass a string of explicit length, as a plain literal would end at
// the first zero.
SideBytes::Source bytes(std::string value) {
    return std::make_shared<const std::string>(std::move(value));
}

TEST(SideBytesTest, BytesInMemoryAreComparedWithEachOtherAndWithFiles) {
    testing::TemporaryFolder folder;
    const std::size_t chunk = FileContentComparer::kChunkSize;
    // Long enough to cross chunk boundaries, with a difference only in the last chunk.
    std::string big(chunk * 2 + 17, '\x01');
    // A leading zero byte exposes a comparison that treats the data as C strings: it would stop at
    // once and find both versions equal.
    big[0] = '\0';
    std::string bigChanged = big;
    // The text is two full chunks and 17 bytes, and the changed byte is the last of those 17.
    bigChanged.back() = '\x02';
    const fs::path bigFile = folder.write("big.bin", big);
    // The first read fills the whole chunk, so the end shows only when a second read returns 0
    // bytes.
    const fs::path exactChunk = folder.write("chunk.bin", std::string(chunk, '\x03'));
    const fs::path small = folder.write("small.bin", std::string("\x00\x01", 2));

    struct Case {
        const char* name;
        SideBytes::Source first, second;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"equal bytes", bytes(std::string("\x00\x01", 2)), bytes(std::string("\x00\x01", 2)), true},
        {"different bytes", bytes(std::string("\x00\x01", 2)), bytes(std::string("\x00\x02", 2)), false},
        {"both empty", bytes(""), bytes(""), true},
        {"a file equal to the bytes", small, bytes(std::string("\x00\x01", 2)), true},
        {"the bytes equal to a file", bytes(std::string("\x00\x01", 2)), small, true},
        {"a file longer than the bytes", small, bytes(std::string("\x00", 1)), false},
        {"a file shorter than the bytes", small, bytes(std::string("\x00\x01\x02", 3)), false},
        {"a file of several chunks", bigFile, bytes(big), true},
        {"a difference in the last chunk", bigFile, bytes(bigChanged), false},
        {"a file of exactly one chunk", exactChunk, bytes(std::string(chunk, '\x03')), true},
        {"two files", bigFile, bigFile, true},
        {"two files that differ", bigFile, small, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SideBytes::equal(c.first, c.second), c.equal);
    }
}

TEST(SideBytesTest, AFileThatCannotBeReadIsAnErrorNotADifference) {
    testing::TemporaryFolder folder;
    const fs::path missing = folder / "missing.bin";
    const fs::path directory = folder / "folder";
    fs::create_directories(directory);
    // The missing file fails on opening, the directory on the check of its file type.
    for (const fs::path& path : {missing, directory}) {
        SCOPED_TRACE(path.string());
        // Stays empty if the call returns normally, so the ASSERT below reports that and stops
        // before the error is dereferenced.
        std::optional<FileOperationError> error;
        try {
            SideBytes::equal(bytes("x"), path);
        } catch (const FileOperationError& thrown) {
            error = thrown;
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, path == missing ? FileOperationError::notFound(path) : FileOperationError::isDirectory(path));
    }
}

}  // namespace
}  // namespace brindleaf
