#include "core/text/shared_text.h"

#include <gtest/gtest.h>

namespace brindleaf {
namespace {

TEST(SharedTextTest, ReplacingLeavesOtherHoldersTheirText) {
    SharedText text(u"hello world");
    const SharedText kept = text;
    text.replace(6, 5, u"there");
    EXPECT_EQ(text, u"hello there");
    EXPECT_EQ(kept, u"hello world");
    EXPECT_FALSE(text.sharesStorageWith(kept));

    // Positions and lengths past the end are cut to the text.
    text.replace(11, 3, u"!");
    EXPECT_EQ(text, u"hello there!");
    text.replace(0, 100, u"");
    EXPECT_EQ(text, u"");
    SharedText empty;
    empty.replace(0, 0, u"a");
    EXPECT_EQ(empty, u"a");
}

// A copy made for an edit has room for the edits after it: they change it in place.
TEST(SharedTextTest, EditsAfterACopyKeepItsBuffer) {
    SharedText text(std::u16string(100'000, u'x'));
    const SharedText snapshot = text;
    text.replace(50'000, 1, u"ab");
    const char16_t* buffer = text.data();
    for (int i = 0; i < 1'000; ++i) text.replace(50'000, 0, u"c");
    EXPECT_EQ(text.data(), buffer);
    EXPECT_EQ(text.size(), 101'001u);
    EXPECT_EQ(text.str().substr(49'999, 4), u"xccc");
    EXPECT_EQ(snapshot.size(), 100'000u);
}

}  // namespace
}  // namespace brindleaf
