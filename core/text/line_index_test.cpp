#include "core/text/line_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/text_lines.h"

namespace brindleaf {
namespace {

struct IndexCase {
    std::u16string text;
    std::vector<std::uint32_t> starts;
    std::size_t lineCount;
    bool endsWithNewline;
};

TEST(LineIndexTest, StartsCountAndFinalNewline) {
    const std::vector<IndexCase> cases = {
        {u"", {0}, 0, false},
        {u"a", {0}, 1, false},
        {u"a\n", {0, 2}, 1, true},
        {u"a\nb", {0, 2}, 2, false},
        {u"\n", {0, 1}, 1, true},
        {u"a\r\nb\r\n", {0, 3, 6}, 2, true},
        {u"a\rb\u2028c\u2029d", {0}, 1, false},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        LineIndex index(c.text);
        EXPECT_EQ(index.starts, c.starts);
        EXPECT_EQ(index.length, c.text.size());
        EXPECT_EQ(index.lineCount(), c.lineCount);
        EXPECT_EQ(index.endsWithNewline(), c.endsWithNewline);
    }
}

TEST(LineIndexTest, LineContainingAnOffset) {
    EXPECT_EQ(LineIndex(u"").line(5), 0u);
    EXPECT_EQ(LineIndex(u"").line(-3), 0u);

    LineIndex ab(u"a\nb");
    EXPECT_EQ(ab.line(-1), 0u);
    EXPECT_EQ(ab.line(0), 0u);
    EXPECT_EQ(ab.line(1), 0u);  // the LF belongs to its line
    EXPECT_EQ(ab.line(2), 1u);
    EXPECT_EQ(ab.line(3), 1u);
    EXPECT_EQ(ab.line(1000), 1u);

    // After a final LF the end lies one past the last counted line.
    LineIndex a(u"a\n");
    EXPECT_EQ(a.line(1), 0u);
    EXPECT_EQ(a.line(2), 1u);

    LineIndex many(u"0\n1\n2\n3\n4\n5\n6\n");
    for (std::ptrdiff_t offset = 0; offset < 14; ++offset) {
        EXPECT_EQ(many.line(offset), static_cast<std::size_t>(offset / 2)) << offset;
    }
    EXPECT_EQ(many.line(14), 7u);
}

TEST(LineIndexTest, StartOfLineIsBoundsChecked) {
    LineIndex ab(u"a\nb");
    EXPECT_EQ(ab.start(0), 0u);
    EXPECT_EQ(ab.start(1), 2u);
    EXPECT_EQ(ab.start(2), std::nullopt);
    EXPECT_EQ(ab.start(-1), std::nullopt);
    // The entry after a final LF is reachable although it opens no counted line.
    EXPECT_EQ(LineIndex(u"a\n").start(1), 2u);
}

TEST(LineIndexTest, LinesAcrossAChunkBoundary) {
    // LFs just before, at and just after the 16,384-unit mark, and a CR held at the boundary.
    std::u16string text(40000, u'x');
    const std::vector<std::size_t> lfAt = {16382, 16383, 16384, 32767, 32768};
    for (std::size_t at : lfAt) text[at] = u'\n';
    text[16381] = u'\r';
    LineIndex index(text);
    std::vector<std::uint32_t> expected = {0};
    for (std::size_t at : lfAt) expected.push_back(at + 1);
    EXPECT_EQ(index.starts, expected);
    EXPECT_EQ(index.lineCount(), lfAt.size() + 1);
    EXPECT_EQ(index.line(16382), 0u);
    EXPECT_EQ(index.line(16383), 1u);
    EXPECT_EQ(index.line(16385), 3u);

    // The same text split by lines agrees with the index.
    TextLines lines(text);
    ASSERT_EQ(lines.lines.size(), index.lineCount());
    EXPECT_EQ(lines.lines[0].back(), u'\r');
    for (std::size_t i = 0; i < lines.lines.size(); ++i) {
        EXPECT_EQ(text.substr(*index.start(static_cast<std::ptrdiff_t>(i)), lines.lines[i].size()), lines.lines[i]);
    }
}

}  // namespace
}  // namespace brindleaf
