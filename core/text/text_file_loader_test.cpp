/*
 * Loads files written to a temporary folder and compares the content, snapshot or error with what
 * is expected. `loadError` turns a thrown error into a return value, so that tables of paths and
 * errors can be checked with a plain comparison. Besides ordinary text and binary data, the cases
 * cover links, the size limit, special files and missing permissions. The last test checks
 * `FileSnapshot` by itself, since comparing snapshots is how a changed file is noticed.
 */
#include "core/text/text_file_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "core/base/files.h"
#include "core/base/test_support.h"
#include "core/text/text_test_support.h"

namespace brindleaf {
namespace {

using std::string_literals::operator""s;
using Kind = FileOperationError::Kind;

FileOperationError loadError(const std::filesystem::path& path, std::uint64_t limit = TextFileLoader::defaultSizeLimit,
                             std::optional<StringEncoding> encoding = std::nullopt) {
    try {
        TextFileLoader::load(path, limit, encoding);
    } catch (const FileOperationError& error) {
        return error;
    }
    ADD_FAILURE() << "loaded " << path;
    return FileOperationError::notFound("");
}

// `truncate` extends the empty file with bytes that read as zero, so a file as large as the limit
// can be made without writing its content.
std::filesystem::path sparseFile(const testing::TemporaryFolder& folder, const char* name, off_t size) {
    std::filesystem::path path = folder.write(name, "");
    EXPECT_EQ(::truncate(path.c_str(), size), 0);
    return path;
}

TEST(TextFileLoaderTest, TextWithItsEncodingAndLineEnding) {
    testing::TemporaryFolder folder;
    struct Case {
        std::string bytes;
        std::u16string text;
        TextEncoding encoding;
        LineEnding ending;
        // The counts are in the order LF, CRLF, CR.
        LineEndingStatistics stats;
    };
    // An empty file counts as UTF-8 text with LF. One CR and one LF are a tie, which LF wins. In
    // the last case 0xE9 would begin a longer sequence in UTF-8 but a CR follows, so the text is
    // read as Windows CP1252.
    const std::vector<Case> cases = {
        {"", u"", TextEncoding::utf8(), LineEnding::lf, {0, 0, 0}},
        {"a\r\nb\r\nc\r\n", u"a\nb\nc\n", TextEncoding::utf8(), LineEnding::crlf, {0, 3, 0}},
        {"\xEF\xBB\xBFx\ry\n", u"x\ny\n", {StringEncoding::utf8, true}, LineEnding::lf, {1, 0, 1}},
        {"\xFF\xFE"
         "a\x00\r\x00\n\x00"s,
         u"a\n",
         {StringEncoding::utf16LittleEndian, true},
         LineEnding::crlf,
         {0, 1, 0}},
        {"caf\xE9\r", u"caf\u00e9\n", {StringEncoding::windowsCP1252, false}, LineEnding::cr, {0, 0, 1}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        // The trace has already taken the index before it is raised here, so the number in a
        // failure matches the file's name.
        std::filesystem::path path = folder.write("file" + std::to_string(index++), c.bytes);
        LoadedFile loaded = TextFileLoader::load(path);
        EXPECT_EQ(loaded.url, path);
        // Stops the test before the null pointer of a binary result would be dereferenced.
        ASSERT_FALSE(loaded.content.isBinary());
        const TextFileContent& content = *loaded.content.text();
        EXPECT_EQ(content.text, c.text);
        EXPECT_EQ(content.encoding, c.encoding);
        EXPECT_EQ(content.lineEnding, c.ending);
        EXPECT_EQ(content.lineEndingStatistics, c.stats);
        EXPECT_EQ(loaded.snapshot, FileSnapshot::capture(path));
        // The size counts bytes on disk, not characters: the UTF-16 case has 8 bytes, mark
        // included, but only 2 units of normalized text.
        EXPECT_EQ(loaded.snapshot.size, c.bytes.size());
    }
}

TEST(TextFileLoaderTest, BinaryAndChosenEncodings) {
    testing::TemporaryFolder folder;
    // The `s` suffix keeps the leading zero byte, so the full 13 bytes reach the file.
    const std::string bytes = "\x00\x01\x02\xFF\xFE\x80 binary"s;
    std::filesystem::path path = folder.write("data.bin", bytes);

    LoadedFile loaded = TextFileLoader::load(path);
    EXPECT_EQ(loaded.content, (LoadedFile::Content{LoadedFile::Binary{static_cast<std::int64_t>(bytes.size())}}));
    EXPECT_EQ(loaded.content.byteCount(), static_cast<std::int64_t>(bytes.size()));

    // A chosen encoding skips the binary test.
    LoadedFile latin = TextFileLoader::load(path, TextFileLoader::defaultSizeLimit, StringEncoding::isoLatin1);
    ASSERT_NE(latin.content.text(), nullptr);
    // ISO Latin 1 maps each byte to the code point of the same value, so even control bytes and
    // 0xFF decode.
    EXPECT_EQ(latin.content.text()->text, u"\0\x01\x02\u00ff\u00fe\u0080 binary"s);

    // The byte 0xFF cannot occur in UTF-8.
    EXPECT_EQ(loadError(path, TextFileLoader::defaultSizeLimit, StringEncoding::utf8),
              FileOperationError::notDecodable(path, "UTF-8"));
    // The name carries no mark suffix even for an encoding that has one.
    EXPECT_EQ(loadError(path, TextFileLoader::defaultSizeLimit, StringEncoding::utf16BigEndian).description(),
              "“data.bin” isn't valid UTF-16 BE text.");
}

TEST(TextFileLoaderTest, LinksFoldersAndMissingFiles) {
    testing::TemporaryFolder folder;
    std::filesystem::path target = folder.write("target.txt", "hello\n");
    // The relative target is looked up from the link's own folder, not from the working directory.
    std::filesystem::create_symlink("target.txt", folder / "link.txt");
    LoadedFile viaLink = TextFileLoader::load(folder / "link.txt");
    EXPECT_EQ(viaLink.url, folder / "link.txt");
    EXPECT_EQ(viaLink.content.text()->text, u"hello\n");
    struct ::stat status;
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    // `stat` gives the inode of the target, so the snapshot describes the target although `url`
    // still names the link.
    EXPECT_EQ(viaLink.snapshot.fileNumber, static_cast<std::uint64_t>(status.st_ino));

    std::filesystem::create_symlink("nowhere.txt", folder / "dangling.txt");
    std::filesystem::create_directory(folder / "sub");
    std::filesystem::create_symlink("sub", folder / "sublink");
    struct Case {
        std::filesystem::path path;
        FileOperationError error;
    };
    // `target / "child"` treats a regular file as a folder, which the system reports as ENOTDIR
    // rather than ENOENT. Errors reached through a link must name the link.
    const std::vector<Case> cases = {
        {folder / "dangling.txt", FileOperationError::notFound(folder / "dangling.txt")},
        {folder / "missing.txt", FileOperationError::notFound(folder / "missing.txt")},
        {target / "child", FileOperationError::notFound(target / "child")},
        {folder / "sub", FileOperationError::isDirectory(folder / "sub")},
        {folder / "sublink", FileOperationError::isDirectory(folder / "sublink")},
    };
    for (const Case& c : cases) EXPECT_EQ(loadError(c.path), c.error) << c.path;
}

TEST(TextFileLoaderTest, SizeLimit) {
    testing::TemporaryFolder folder;
    const std::uint64_t limit = TextFileLoader::defaultSizeLimit;
    // Exactly at the limit is still allowed; one byte more, below, is refused from the reported
    // size alone.
    std::filesystem::path exact = sparseFile(folder, "exact", static_cast<off_t>(limit));
    LoadedFile loaded = TextFileLoader::load(exact);
    EXPECT_EQ(loaded.content.byteCount(), static_cast<std::int64_t>(limit));  // zeros: binary

    std::filesystem::path over = sparseFile(folder, "over", static_cast<off_t>(limit + 1));
    EXPECT_EQ(loadError(over), FileOperationError::fileTooLarge(over, limit + 1, limit));

    // A file whose size the system reports as 0 is still read no further than the limit allows.
    if (std::filesystem::exists("/proc/self/status")) {
        // With a reported size of 0 the buffer starts at 1 byte, then grows to the cap of 17.
        // Reading stops there, and 17 bytes against a limit of 16 is too large.
        FileOperationError error = loadError("/proc/self/status", 16);
        EXPECT_EQ(error.kind(), Kind::fileTooLarge);
        EXPECT_EQ(error.limit(), 16u);
        EXPECT_GT(error.size(), 16u);
        EXPECT_FALSE(TextFileLoader::load("/proc/self/status").content.isBinary());
    }
}

TEST(TextFileLoaderTest, SpecialFilesAreRefusedWithoutWaiting) {
    testing::TemporaryFolder folder;
    std::filesystem::path fifo = folder / "fifo";
    // Nothing ever opens this FIFO for writing, so a loader that opened it in blocking mode before
    // checking its type would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("fifo", folder / "fifo-link");
    // `/dev/zero` has no end, so without the type check it would be read up to the size limit.
    for (const std::filesystem::path& path : {fifo, folder / "fifo-link", std::filesystem::path("/dev/zero")}) {
        EXPECT_EQ(loadError(path), FileOperationError::readFailed(path, "It is not a regular file.")) << path;
    }
}

TEST(TextFileLoaderTest, UnreadableFile) {
    testing::TemporaryFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);  // open to the unprivileged user
    std::filesystem::path path = folder.write("secret.txt", "x");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    // Mode 0 does not keep root from reading, so the load must run as another user for the refusal
    // to happen.
    const std::string result = testing::asUnprivilegedUser([&] {
        try {
            TextFileLoader::load(path);
            return std::string("loaded");
        } catch (const FileOperationError& error) {
            // An empty string means the expected error. Anything else says what happened instead
            // and shows up in the failed comparison.
            return error == FileOperationError::permissionDenied(path) ? std::string() : error.description();
        }
    });
    EXPECT_EQ(result, "");
}

TEST(TextFileLoaderTest, MapsSystemErrors) {
    // The file need not exist, because `map` only builds an error from the code and the path.
    const std::filesystem::path path = "/x/notes.txt";
    EXPECT_EQ(TextFileLoader::map(ENOENT, path), FileOperationError::notFound(path));
    EXPECT_EQ(TextFileLoader::map(ENOTDIR, path), FileOperationError::notFound(path));
    EXPECT_EQ(TextFileLoader::map(EACCES, path), FileOperationError::permissionDenied(path));
    EXPECT_EQ(TextFileLoader::map(EPERM, path), FileOperationError::permissionDenied(path));
    // EIO has no case of its own in `map`, so the system's message is used, with a full stop
    // added.
    EXPECT_EQ(TextFileLoader::map(EIO, path).description(), "“notes.txt” could not be read. Input/output error.");
}

TEST(FileSnapshotTest, ChangesAreSeen) {
    testing::TemporaryFolder folder;
    std::filesystem::path path = folder.write("a.txt", "one");
    const FileSnapshot first = FileSnapshot::capture(path);
    EXPECT_EQ(first, FileSnapshot::capture(path));
    EXPECT_EQ(first.size, 3u);

    // Same size, new date.
    folder.write("a.txt", "two");
    // The first entry is the access time, left alone by UTIME_OMIT. The second sets the
    // modification time to 1,000,000,000 seconds and 5 nanoseconds.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 5}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const FileSnapshot second = FileSnapshot::capture(path);
    EXPECT_NE(first, second);
    EXPECT_EQ(second.size, 3u);
    // The final 5 shows that nanoseconds are kept; a double could not hold them at this magnitude.
    EXPECT_EQ(second.modificationDate->time_since_epoch(), std::chrono::nanoseconds(1'000'000'000'000'000'005));

    // Same date and size, another file.
    std::filesystem::path other = folder.write("b.txt", "two");
    ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
    // The rename puts another inode at `path` while date, size and content stay equal, so
    // comparing only date and size would miss the swap.
    std::filesystem::rename(other, path);
    EXPECT_NE(second, FileSnapshot::capture(path));

    // `capture` throws the system's error itself, not a `FileOperationError`.
    EXPECT_THROW(FileSnapshot::capture(folder / "missing"), files::SystemError);
}

}  // namespace
}  // namespace brindleaf
