/*
 * Checks the exact text of both formatters, mainly at the values where the wording, the rounding
 * or the unit changes.
 */
#include "core/base/byte_count.h"

#include <gtest/gtest.h>

namespace brindleaf {
namespace {

TEST(ByteCount, FileStyleRenderings) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    // The pairs 1499 and 1500, and 999'499 and 999'500, sit on either side of a rounding step; the
    // second pair also changes the unit. The last value is the largest signed 64-bit number.
    const Case cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},
        {1'500'000, "1.5 MB"},
        {67'108'864, "67.1 MB"},
        {512'000'000, "512 MB"},
        {1'234'567'890, "1.23 GB"},
        {2'000'000'000, "2 GB"},
        {2'000'000'001, "2 GB"},
        {5'500'000'000'000, "5.5 TB"},
        {9'223'372'036'854'775'807ull, "9.22 EB"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatByteCount(c.bytes), c.text) << c.bytes;
}

TEST(ByteCount, ExactCounts) {
    EXPECT_EQ(formatExactByteCount(0), "0 bytes");
    EXPECT_EQ(formatExactByteCount(1), "1 byte");
    EXPECT_EQ(formatExactByteCount(999), "999 bytes");
    EXPECT_EQ(formatExactByteCount(67'108'865), "67,108,865 bytes");
}

}  // namespace
}  // namespace brindleaf
