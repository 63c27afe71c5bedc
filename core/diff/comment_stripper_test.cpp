/*
 * Checks comment stripping line by line, then its effect on comparing two whole texts. The first
 * tests look at the stripped lines themselves, for chosen samples and for each comment marker in
 * the language catalogue. The later ones go through the text comparison and cover the option, the
 * language of each side and the length limit.
 */
#include "core/diff/comment_stripper.h"

#include <gtest/gtest.h>

#include "core/base/unicode.h"
#include "core/text/syntax_highlighter.h"
#include "core/text/text_lines.h"

namespace brindleaf {
namespace {

// Returns owned strings, because the result that holds the cut lines is destroyed on return. It
// also checks on each call that no line was added or dropped.
std::vector<std::u16string> strip(std::u16string_view text, const SyntaxLanguage* language) {
    const TextLines::Slices split = TextLines::split(text);
    CommentStripper::Result result = CommentStripper::lines(split.lines, text, language);
    EXPECT_EQ(result.lines.size(), split.lines.size());
    return std::vector<std::u16string>(result.lines.begin(), result.lines.end());
}

TEST(CommentStripperTest, LineAndBlockComments) {
    const SyntaxLanguage* swift = &SyntaxLanguage::swift();
    EXPECT_EQ(strip(u"let x = 1 // note\nlet y = 2\n", swift),
              (std::vector<std::u16string>{u"let x = 1 ", u"let y = 2"}));
    // A line wholly inside a comment turns into an empty line instead of vanishing, and the text
    // before and after the comment stays on its own line.
    EXPECT_EQ(strip(u"a\nb /* one\ntwo\nthree */ c\nd", swift),
              (std::vector<std::u16string>{u"a", u"b ", u"", u" c", u"d"}));
    EXPECT_EQ(strip(u"x /* a */ y /* b */ z", swift), (std::vector<std::u16string>{u"x  y  z"}));
    EXPECT_EQ(strip(u"# only a comment\nvalue = 1", &SyntaxLanguage::python()),
              (std::vector<std::u16string>{u"", u"value = 1"}));
    EXPECT_EQ(strip(u"<a><!-- c\n --></a>", &SyntaxLanguage::xml()), (std::vector<std::u16string>{u"<a>", u"</a>"}));
    EXPECT_EQ(strip(u"let x = 1 // note", nullptr), (std::vector<std::u16string>{u"let x = 1 // note"}));
    // An empty text splits into no lines at all, not into one empty line.
    EXPECT_EQ(strip(u"", swift), (std::vector<std::u16string>{}));
}

TEST(CommentStripperTest, EveryCatalogueLanguage) {
    // Walks the catalogue itself, so a language added there is tested without a change here.
    for (const SyntaxLanguage& language : SyntaxLanguage::all()) {
        for (const std::string& marker : language.lineComments) {
            // Plain lines on both sides show that the comment ends with its line and that the text
            // before the marker survives, including its space.
            const std::u16string text = u"x\nvalue " + unicode::toUtf16(marker) + u" note\ny";
            EXPECT_EQ(strip(text, &language), (std::vector<std::u16string>{u"x", u"value ", u"y"}))
                << language.id << " " << marker;
        }
        for (const SyntaxLanguage::BlockComment& block : language.blockComments) {
            const std::u16string text =
                u"a " + unicode::toUtf16(block.open) + u" one\ntwo\nthree " + unicode::toUtf16(block.close) + u" b";
            EXPECT_EQ(strip(text, &language), (std::vector<std::u16string>{u"a ", u"", u" b"}))
                << language.id << " " << block.open;
        }
    }
}

TEST(CommentStripperTest, TextFrontEnd) {
    const DiffOptions comments{.ignoreComments = true};
    const DiffOptions commentsTrailing{.whitespace = WhitespaceComparison::ignoreTrailing, .ignoreComments = true};
    const SyntaxLanguage* swift = &SyntaxLanguage::swift();
    auto identical = [&](std::u16string_view a, std::u16string_view b, const DiffOptions& options,
                         const SyntaxLanguage* language) {
        return LineDiffer::diff(a, b, options, language, language, {}).result.isIdentical();
    };
    // The cut leaves "let x = 1 " with its trailing space, so the sides match only when trailing
    // white space is ignored as well.
    EXPECT_FALSE(identical(u"let x = 1 // note\n", u"let x = 1\n", comments, swift));
    EXPECT_TRUE(identical(u"let x = 1 // note\n", u"let x = 1\n", commentsTrailing, swift));
    // Adding a comment line is no difference; without a language, or without the option, it is.
    EXPECT_TRUE(identical(u"a()\n// added\nb()\n", u"a()\nb()\n", comments, swift));
    EXPECT_FALSE(identical(u"a()\n// added\nb()\n", u"a()\nb()\n", comments, nullptr));
    EXPECT_FALSE(identical(u"a()\n// added\nb()\n", u"a()\nb()\n", DiffOptions(), swift));
    // Each side uses its own language.
    EXPECT_FALSE(LineDiffer::diff(u"a // x\n", u"a // x\n", comments, swift, nullptr, {}).result.isIdentical());
    // A real difference is still found with the option on, and nothing is reported as kept when
    // both texts are short enough.
    const LineDiffer::TextComparison plain = LineDiffer::diff(u"a\n", u"b\n", comments, swift, swift, {});
    EXPECT_FALSE(plain.commentsKept);
    EXPECT_EQ(plain.result.differences().size(), 1u);
}

TEST(CommentStripperTest, ATextTooLongToHighlightKeepsItsCommentsAndSaysSo) {
    const SyntaxLanguage* swift = &SyntaxLanguage::swift();
    const DiffOptions comments{.ignoreComments = true};
    // The filler alone is exactly as long as the limit allows; the comment line added next takes
    // the text over it.
    std::u16string longText(SyntaxHighlighter::maximumLength, u'x');
    longText += u"\n// note\n";
    const TextLines::Slices split = TextLines::split(longText);
    const CommentStripper::Result kept = CommentStripper::lines(split.lines, longText, swift);
    EXPECT_TRUE(kept.commentsKept);
    EXPECT_EQ(kept.lines[1], u"// note");

    // One side over the limit is enough to set the flag, whichever side it is.
    const LineDiffer::TextComparison oneSide = LineDiffer::diff(longText, u"x\n", comments, swift, swift, {});
    EXPECT_TRUE(oneSide.commentsKept);
    EXPECT_TRUE(LineDiffer::diff(u"x\n", longText, comments, swift, swift, {}).commentsKept);
    // Without a language, or without the option, nothing was given up.
    EXPECT_FALSE(LineDiffer::diff(longText, u"x\n", comments, nullptr, nullptr, {}).commentsKept);
    // With the option off the stripper does not run, and without a language it returns before
    // looking at the length, so neither case sets the flag.
    EXPECT_FALSE(LineDiffer::diff(longText, u"x\n", DiffOptions{}, swift, swift, {}).commentsKept);
}

}  // namespace
}  // namespace brindleaf
