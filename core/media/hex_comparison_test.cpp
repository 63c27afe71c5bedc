/*
 * Checks a byte-by-byte comparison that is presented in rows of 16 bytes, first on vectors in
 * memory and then on files read up to a limit. The in-memory cases pin down row numbers,
 * difference counts and out-of-range queries; the file cases write their input into a temporary
 * folder and go through `load`. A recurring point is that equal bytes are not enough for identity:
 * the full sizes, kept apart from the bytes read, count too.
 */
#include "core/media/hex_comparison.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "core/base/files.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(HexComparisonTest, LongerRightSideDiffersPastTheShorterEnd) {
    std::vector<std::uint8_t> left = bytesOf("0123456789");
    std::vector<std::uint8_t> right = bytesOf("0123456789abcdefghij");
    HexComparison c(left, right);
    // Offsets 10 to 19 exist on the right alone and count as differing: 10 to 15 fall in row 0 and
    // 16 to 19 in row 1, so both rows are listed and the count is 6 + 4 = 10.
    EXPECT_EQ(c.differingRows, (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(c.differingByteCount, 10);
    EXPECT_EQ(c.firstDifferenceOffset(), 10);
    EXPECT_EQ(c.rowCount(), 2);
    EXPECT_FALSE(c.isIdentical());
    EXPECT_FALSE(c.isTruncated());
    EXPECT_FALSE(c.differs(9));
    EXPECT_TRUE(c.differs(10));
    EXPECT_TRUE(c.differs(19));
    // Offset 20 is one past the longer side; it and a negative offset must answer false instead of
    // reading out of bounds.
    EXPECT_FALSE(c.differs(20));
    EXPECT_FALSE(c.differs(-1));
    EXPECT_EQ(c.leftBytes(1).size(), 0u);
    EXPECT_EQ(c.rightBytes(1).size(), 4u);
    EXPECT_EQ(c.bytes(1, PaneSide::right).size(), 4u);
    EXPECT_EQ(c.bytes(0, PaneSide::left)[3], '3');
}

TEST(HexComparisonTest, EmptyAndEqualSides) {
    HexComparison empty({}, {});
    EXPECT_EQ(empty.rowCount(), 0);
    EXPECT_TRUE(empty.differingRows.empty());
    EXPECT_EQ(empty.firstDifferenceOffset(), std::nullopt);
    EXPECT_TRUE(empty.isIdentical());

    std::vector<std::uint8_t> seventeen = bytesOf("abcdefghijklmnopq");
    HexComparison equal(seventeen, seventeen);
    EXPECT_EQ(equal.rowCount(), 2);
    EXPECT_TRUE(equal.differingRows.empty());
    EXPECT_TRUE(equal.isIdentical());
    ASSERT_EQ(equal.leftBytes(1).size(), 1u);
    EXPECT_EQ(equal.leftBytes(1)[0], 'q');
    EXPECT_TRUE(equal.rightBytes(2).empty());
    EXPECT_TRUE(equal.rightBytes(-1).empty());
    // A row this large overflows if it is multiplied by 16 before being checked, so the range test
    // has to come first.
    EXPECT_TRUE(equal.rightBytes(INT64_MAX).empty());
}

TEST(HexComparisonTest, SingleDifferenceAtOffset31) {
    std::vector<std::uint8_t> left(40, 'x');
    std::vector<std::uint8_t> right = left;
    // Offset 31 is the last byte of row 1 (16 to 31), where an off-by-one in the division would
    // name row 2.
    right[31] = 'y';
    HexComparison c(left, right);
    EXPECT_EQ(c.differingRows, (std::vector<std::int64_t>{1}));
    EXPECT_EQ(c.differingByteCount, 1);
    EXPECT_EQ(c.firstDifferenceOffset(), 31);
}

TEST(HexComparisonTest, SizesDecideIdentityBeyondTheBytes) {
    std::vector<std::uint8_t> bytes = bytesOf("same");
    // The last two arguments are the full sizes. Sizes 4 and 5 rule out identity although the four
    // bytes at hand agree.
    EXPECT_FALSE(HexComparison(bytes, bytes, 4, 5).isIdentical());
    EXPECT_TRUE(HexComparison(bytes, bytes, 4, 5).isTruncated());
    EXPECT_TRUE(HexComparison(bytes, bytes, 4, std::nullopt).isIdentical());
}

TEST(HexComparisonTest, CharacterColumn) {
    struct Case {
        std::uint8_t byte;
        char shown;
    };
    // Covers both edges of printable ASCII, 0x20 and 0x7E, and their outer neighbours, which show
    // as a dot.
    for (Case c :
         {Case{0x20, ' '}, {0x7E, '~'}, {'A', 'A'}, {0x1F, '.'}, {0x7F, '.'}, {0x80, '.'}, {0xFF, '.'}, {0, '.'}}) {
        EXPECT_EQ(HexComparison::character(c.byte), c.shown) << int(c.byte);
    }
}

// Makes a sparse file of `size` bytes holding `marker` at `offset`.
std::filesystem::path sparseFile(const testing::TemporaryFolder& folder, const char* name, off_t size, off_t offset,
                                 char marker) {
    std::filesystem::path path = folder / name;
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    // EXPECT is needed here because ASSERT macros return void and cannot be used in a function
    // that returns a path.
    EXPECT_GE(fd, 0);
    // Extending by `ftruncate` leaves a hole that reads as zeros, so 40 MiB takes hardly any disk
    // space.
    EXPECT_EQ(::ftruncate(fd, size), 0);
    EXPECT_EQ(::pwrite(fd, &marker, 1, offset), 1);
    ::close(fd);
    return path;
}

TEST(HexComparisonTest, TruncatedFilesAreNeverIdentical) {
    testing::TemporaryFolder folder;
    constexpr off_t size = 40 * 1024 * 1024;
    // The differing byte sits at 36 MiB, past the 32 MiB that are read, so the count stays 0 while
    // the files do differ.
    auto a = sparseFile(folder, "a.bin", size, 36 * 1024 * 1024, 'a');
    auto b = sparseFile(folder, "b.bin", size, 36 * 1024 * 1024, 'b');
    HexComparison c = HexComparison::load(a, b);
    EXPECT_EQ(c.left.size(), HexComparison::defaultLimit);
    EXPECT_EQ(c.right.size(), HexComparison::defaultLimit);
    EXPECT_EQ(c.leftSize, static_cast<std::uint64_t>(size));
    EXPECT_EQ(c.differingByteCount, 0);
    EXPECT_TRUE(c.isTruncated());
    EXPECT_FALSE(c.isIdentical());
    EXPECT_EQ(c.truncationNote(), "Only the first 32 MiB of each file were compared.");
}

TEST(HexComparisonTest, LoadsFilesWithinTheLimit) {
    testing::TemporaryFolder folder;
    auto a = folder.write("a", "hello world");
    auto b = folder.write("b", "hello there");
    HexComparison c = HexComparison::load(a, b);
    EXPECT_EQ(c.firstDifferenceOffset(), 6);
    EXPECT_EQ(c.truncationNote(), std::nullopt);

    HexComparison small = HexComparison::load(a, b, 4);
    EXPECT_EQ(small.left, bytesOf("hell"));
    // The size remains that of the whole file, 11 bytes, although 4 were read; that gap is what
    // marks the result as truncated.
    EXPECT_EQ(small.leftSize, 11u);
    EXPECT_TRUE(small.isTruncated());
    EXPECT_FALSE(small.isIdentical());
    EXPECT_EQ(small.truncationNote(), "Only the first 4 bytes of each file were compared.");

    auto empty = folder.write("empty", "");
    EXPECT_TRUE(HexComparison::load(empty, empty).isIdentical());
}

TEST(HexComparisonTest, UnreadableSidesThrow) {
    testing::TemporaryFolder folder;
    auto file = folder.write("file", "x");
    EXPECT_THROW(HexComparison::load(folder / "missing", file), files::SystemError);
    EXPECT_THROW(HexComparison::load(file, folder / "missing"), files::SystemError);
    // POSIX lets a directory be opened for reading, so a successful open alone must not be taken
    // for a readable file.
    EXPECT_THROW(HexComparison::load(file, folder.path()), files::SystemError);
}

}  // namespace
}  // namespace brindleaf
