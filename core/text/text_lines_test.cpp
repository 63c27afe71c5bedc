/*
 * Checks that splitting text at line feeds and joining the lines again restores the text, both for
 * views and for copied lines. One table drives the split, the copying constructor and `text`. The
 * other tests cover joins whose result is easy to get wrong, and the part the newline flag plays
 * in equality.
 */
#include "core/text/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindleaf {
namespace {

struct SplitCase {
    std::u16string text;
    std::vector<std::u16string> lines;
    bool endsWithNewline;
};

TEST(TextLinesTest, SplitAndJoinAreInverse) {
    // An empty text has no lines, while a lone LF gives one empty line plus the flag. CR and
    // U+2028 do not split.
    const std::vector<SplitCase> cases = {
        {u"", {}, false},
        {u"\n", {u""}, true},
        {u"a", {u"a"}, false},
        {u"a\n", {u"a"}, true},
        {u"a\n\nb", {u"a", u"", u"b"}, false},
        {u"a\r\nb\r\n", {u"a\r", u"b\r"}, true},
        {u"\n\n", {u"", u""}, true},
        {u"x\ry", {u"x\ry"}, false},
        {u"\u00e9\U0001F600\n\u2028z", {u"\u00e9\U0001F600", u"\u2028z"}, false},
    };
    for (const SplitCase& c : cases) {
        // Each UTF-16 unit is cut down to one `char`, so the label is readable only for ASCII.
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        TextLines::Slices slices = TextLines::split(c.text);
        EXPECT_EQ(slices.endsWithNewline, c.endsWithNewline);
        ASSERT_EQ(slices.lines.size(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(slices.lines[i], c.lines[i]);
            // Slices point into the text rather than into copies.
            EXPECT_GE(slices.lines[i].data(), c.text.data());
            EXPECT_LE(slices.lines[i].data() + slices.lines[i].size(), c.text.data() + c.text.size());
        }
        TextLines lines(c.text);
        EXPECT_EQ(lines, TextLines(c.lines, c.endsWithNewline));
        EXPECT_EQ(lines.text(), c.text);
    }
}

TEST(TextLinesTest, JoinWithoutLinesIsEmptyEvenWithTheFlag) {
    EXPECT_EQ(TextLines({}, true).text(), u"");
    EXPECT_EQ(TextLines::join(std::vector<std::u16string_view>{}, true), u"");
    EXPECT_EQ(TextLines::join(std::vector<std::u16string_view>{u"a", u"b"}, true), u"a\nb\n");
    // A single empty line joins to the same text as no lines, so splitting that text does not
    // bring the line back.
    EXPECT_EQ(TextLines::join(std::vector<std::u16string>{u""}, false), u"");
    EXPECT_EQ(TextLines::join(std::vector<std::u16string>{u"", u""}, false), u"\n");
}

TEST(TextLinesTest, EqualityComparesLinesAndFlag) {
    EXPECT_EQ(TextLines({u"a"}, true), TextLines(u"a\n"));
    EXPECT_NE(TextLines({u"a"}, true), TextLines({u"a"}, false));
    EXPECT_NE(TextLines({u"a", u"b"}, false), TextLines({u"a"}, false));
}

}  // namespace
}  // namespace brindleaf
