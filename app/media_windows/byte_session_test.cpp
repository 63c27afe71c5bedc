/*
 * Checks the texts on comparisons built in memory, then the session on real files in the fixture's
 * folder. The session tests run load() to its end before they look at the state, because the
 * reading is asynchronous. They cover absent files, a failed read, and stepping with several, one
 * and no differing rows.
 */
#include "app/media_windows/byte_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/media_windows/media_test_support.h"
#include "app/shell/app_test.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::run;

// The parentheses matter: braces would make a vector of the two values instead of count copies.
Bytes filled(std::size_t count, std::uint8_t value = 0x41) {
    return Bytes(count, value);
}

TEST(ByteTexts, Summaries) {
    // 64 bytes make four full rows. The change at index 31 is offset 0x1F, in row 1; the byte
    // added to the longer copy lies at index 64, which is 0x40, and counts as one differing byte
    // in a row of its own.
    Bytes base = filled(64);
    Bytes changed = base;
    changed[31] = 0x42;
    Bytes longer = base;
    longer.push_back(0x43);
    struct Case {
        HexComparison comparison;
        std::string summary;
    };
    const Case cases[] = {
        {HexComparison(base, base), "The files are identical"},
        {HexComparison({}, {}), "The files are identical"},
        {HexComparison(base, changed), "1 bytes differ in 1 rows \u00B7 first at 0x1F"},
        {HexComparison(base, longer), "1 bytes differ in 1 rows \u00B7 first at 0x40 \u00B7 sizes differ"},
        // Truncated prefixes that agree: nothing is known about the bytes past them.
        {HexComparison(base, base, 40'000'000, 40'000'000), "No differences in the first 33.6 MB"},
        {HexComparison(base, base, 40'000'000, 41'000'000), "0 bytes differ in 0 rows \u00B7 sizes differ"},
    };
    for (const Case& c : cases) EXPECT_EQ(ByteTexts::summary(c.comparison, "en_US"), c.summary);
}

TEST(ByteTexts, RowTexts) {
    // 18 bytes fill row 0 and put two in row 1, which the right side lacks once cut to 16. The
    // values sit on both edges of printable ASCII: 0x20 and 0x7E show as themselves, 0x1F and 0x7F
    // as dots.
    Bytes left = {0x00, 0x1F, 0x20, 0x7E, 0x7F, 0xFF, 0x41, 0x42, 0x43,
                  0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x61, 0x62};
    Bytes right = left;
    right.resize(16);
    HexComparison comparison(left, right);
    EXPECT_EQ(ByteTexts::byteText(comparison, 0, PaneSide::left), "00 1F 20 7E 7F FF 41 42  43 44 45 46 47 48 49 4A ");
    EXPECT_EQ(ByteTexts::characterText(comparison, 0, PaneSide::left), ".. ~..ABCDEFGHIJ");
    // 14 missing bytes take three spaces each, and one more comes from the wider gap after the
    // eighth column.
    EXPECT_EQ(ByteTexts::byteText(comparison, 1, PaneSide::left), "61 62 " + std::string(14 * 3 + 1, ' '));
    EXPECT_EQ(ByteTexts::characterText(comparison, 1, PaneSide::right), std::string(16, ' '));
    EXPECT_EQ(ByteTexts::characterText(comparison, 1, PaneSide::left), "ab" + std::string(14, ' '));
    EXPECT_EQ(ByteTexts::accessibleText(comparison, 0), "Offset 0, same");
    EXPECT_EQ(ByteTexts::accessibleText(comparison, 1), "Offset 16, differs");
    EXPECT_EQ(ByteTexts::offsetText(1), "00000010");
}

class ByteSessionTest : public testing::AppTest {
protected:
    // Built from a range, so zero bytes reach the file instead of ending the string.
    fs::path write(const std::string& name, const Bytes& bytes) {
        return folder.write(name, std::string(bytes.begin(), bytes.end()));
    }
};

TEST_F(ByteSessionTest, StatesAndTitles) {
    ByteSession none(std::nullopt, std::nullopt);
    EXPECT_EQ(none.title(), "Byte Comparison");
    EXPECT_FALSE(none.hasFiles());
    // With no files load() returns at once, leaving neither a comparison nor an error.
    run(none.load());
    EXPECT_FALSE(none.comparison());
    ByteSession leftOnly(folder / "x.bin", std::nullopt);
    EXPECT_EQ(leftOnly.title(), "x.bin \u2194 ");
    EXPECT_FALSE(leftOnly.hasFiles());

    Bytes base = filled(64);
    Bytes changed = base;
    changed[31] = 0;
    ByteSession session(write("x.bin", base), write("y.bin", changed));
    EXPECT_EQ(session.title(), "x.bin \u2194 y.bin");
    run(session.load());
    ASSERT_TRUE(session.comparison());
    EXPECT_EQ(session.summary(), "1 bytes differ in 1 rows \u00B7 first at 0x1F");

    // Only the left file is absent; y.bin was written above, so the error comes from the left
    // side.
    ByteSession missing(folder / "gone.bin", folder / "y.bin");
    run(missing.load());
    EXPECT_TRUE(missing.errorMessage());
}

// Opening a FIFO for plain reading waits for a writer, and there is none here. A load that tried
// it would hang the test instead of failing it.
TEST_F(ByteSessionTest, AFifoIsRefusedWithoutBlocking) {
    const fs::path fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ByteSession session(fifo, write("y.bin", filled(4)));
    run(session.load());
    ASSERT_TRUE(session.errorMessage());
    EXPECT_FALSE(session.comparison());
}

TEST_F(ByteSessionTest, Stepping) {
    Bytes left = filled(16 * 6);
    Bytes right = left;
    // Changes the third byte of rows 1, 3 and 4, at offsets 18, 50 and 66.
    for (int row : {1, 3, 4}) right[static_cast<std::size_t>(row * 16 + 2)] = 0;
    ByteSession session(write("l.bin", left), write("r.bin", right));
    run(session.load());
    struct Step {
        int direction;
        std::int64_t current;
    };
    // The fourth step wraps from the last differing row to the first, and the fifth wraps back.
    for (Step s : {Step{+1, 1}, Step{+1, 3}, Step{+1, 4}, Step{+1, 1}, Step{-1, 4}, Step{-1, 3}}) {
        session.step(s.direction);
        EXPECT_EQ(session.current(), s.current);
    }
    // A new session on the same files has no current row, so stepping back starts at the last
    // differing row.
    ByteSession fresh(folder / "l.bin", folder / "r.bin");
    run(fresh.load());
    fresh.step(-1);
    EXPECT_EQ(fresh.current(), 4);
    // Only Differences keeps the current row and lists just the differing ones.
    fresh.setOnlyDifferences(true);
    EXPECT_EQ(fresh.current(), 4);
    EXPECT_EQ(fresh.listedRowCount(), 3);
    // Row 4 is third among 1, 3 and 4, hence index 2; row 0 holds no difference and is not listed.
    EXPECT_EQ(fresh.listedIndex(4), 2);
    EXPECT_EQ(fresh.listedIndex(0), std::nullopt);

    // One differing row, number 5, is its own neighbour: (0 + 1) % 1 is 0, so each step stays
    // there.
    Bytes single = left;
    single[5 * 16] = 0;
    ByteSession one(write("a.bin", left), write("b.bin", single));
    run(one.load());
    for (int i = 0; i < 3; ++i) {
        one.step(+1);
        EXPECT_EQ(one.current(), 5);
    }
    // With no differing rows step() must return early, as there is no first row to take and the
    // remainder would divide by zero.
    ByteSession same(write("c.bin", left), write("d.bin", left));
    run(same.load());
    EXPECT_FALSE(same.canStep());
    same.step(+1);
    EXPECT_FALSE(same.current());
}

}  // namespace
}  // namespace brindleaf
