/*
 * Checks the conflict scanner, the resolved texts built from its regions, and the search for
 * leftover marker lines. Block tests compare offsets, labels and replacements for complete, broken
 * and nested input. Two of the tests need an independent answer: resolving everything at once is
 * compared with resolving block by block, and the marker lines are compared with what the
 * installed git reports.
 */
#include "core/diff/conflict_markers.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/test_support.h"
#include "core/base/unicode.h"

namespace brindleaf {
namespace {

// The half-open range from the first occurrence of one string to the first of another, or to the
// end of the text when `to` is empty. Both must occur in the text, as a failed search would turn
// into -1. In the first test "a\n" up to "===" gives {13, 15}.
IndexRange at(std::u16string_view text, std::u16string_view from, std::u16string_view to) {
    const auto start = static_cast<std::int64_t>(text.find(from));
    const auto end = to.empty() ? static_cast<std::int64_t>(text.size()) : static_cast<std::int64_t>(text.find(to));
    return {start, end};
}

TEST(ConflictMarkersTest, FindsABlockWithAndWithoutBase) {
    const std::u16string text = u"<<<<<<< mine\na\n=======\nb\n>>>>>>> theirs\nc\n";
    const auto regions = ConflictMarkers::conflicts(text);
    ASSERT_EQ(regions.size(), 1u);
    const ConflictRegion& region = regions[0];
    EXPECT_EQ(region.block, at(text, u"<<<", u"c\n"));
    EXPECT_EQ(region.left, at(text, u"a\n", u"==="));
    EXPECT_EQ(region.base, std::nullopt);
    EXPECT_EQ(region.right, at(text, u"b\n", u">>>"));
    EXPECT_EQ(region.leftLabel, "mine");
    EXPECT_EQ(region.rightLabel, "theirs");
    // Two separate scans give equal regions, and equal regions must have equal hashes.
    EXPECT_EQ(std::hash<ConflictRegion>{}(region), std::hash<ConflictRegion>{}(ConflictMarkers::conflicts(text)[0]));
    EXPECT_EQ(ConflictMarkers::resolving(region, text, ConflictResolution::leftThenRight), u"a\nb\nc\n");
    // The block has no base section, so choosing the base removes it altogether and leaves only
    // the line after it.
    EXPECT_EQ(ConflictMarkers::resolving(region, text, ConflictResolution::base), u"c\n");
    EXPECT_EQ(ConflictMarkers::resolving(region, text, ConflictResolution::rightThenLeft), u"b\na\nc\n");

    // The blanks around the label test the trimming. Those after it also keep the search for "a\n"
    // from finding the opening line instead of the content line.
    const std::u16string withBase = u"<<<<<<< \ta \t\na\n||||||| x\no\n=======\nb\n>>>>>>>\n";
    const auto based = ConflictMarkers::conflicts(withBase);
    ASSERT_EQ(based.size(), 1u);
    EXPECT_EQ(based[0].left, at(withBase, u"a\n", u"|||"));
    EXPECT_EQ(based[0].base, at(withBase, u"o\n", u"==="));
    EXPECT_EQ(based[0].leftLabel, "a");
    EXPECT_EQ(based[0].rightLabel, "");
    EXPECT_EQ(based[0].block.upperBound, static_cast<std::int64_t>(withBase.size()));
    EXPECT_EQ(ConflictMarkers::replacement(based[0], withBase, ConflictResolution::base), u"o\n");
}

TEST(ConflictMarkersTest, IncompleteNestedAndMalformedBlocks) {
    struct Case {
        std::u16string text;
        std::size_t regions;
    };
    const std::vector<Case> cases = {
        {u"", 0},
        {u"<<<<<<< a\nx\n=======\ny\n", 0},                                            // no closing marker
        {u"<<<<<<< a\nx\n>>>>>>> b\n=======\ny\n", 0},                                 // closing before the separator
        {u"<<<<<<< a\n<<<<<<< b\nx\n=======\ny\n>>>>>>> c\n=======\n>>>>>>> d\n", 1},  // the inner block wins
        {u"<<<<<<< a\r\nx\r\n=======\r\ny\r\n>>>>>>> b\r\n", 1},                       // CRLF marker lines
        {u" <<<<<<< a\nx\n=======\ny\n>>>>>>> b\n", 0},                                // leading space: ordinary text
        {u"<<<<<<<< a\nx\n=======\ny\n>>>>>>> b\n", 0},                                // eight marker characters
        {u"<<<<<<< a\nx\n======= \ny\n>>>>>>> b\n", 0},  // the separator takes nothing after it
        {u"<<<<<<<", 0},
        {u"<<<<<<<\nx\n=======\n>>>>>>>", 1},            // closing marker without terminator
        {u"<<<<<<<\rx\u2028=======\u2029>>>>>>>\r", 1},  // every line break the scanner knows
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConflictMarkers::conflicts(c.text).size(), c.regions) << ::testing::PrintToString(c.text);
    }
    // Taken by position, so the nested case must stay fourth in the table. Once the inner block
    // closes, the outer separator and closing line meet the idle state and are passed over.
    const std::u16string nested = cases[3].text;
    EXPECT_EQ(ConflictMarkers::conflicts(nested)[0].leftLabel, "b");
}

TEST(ConflictMarkersTest, SectionsHoldOtherMarkersAsContent) {
    // A closing marker before the separator belongs to the left section. Only the first separator
    // switches sides; the second one and the base marker after it are content of the right
    // section.
    const std::u16string text = u"<<<<<<< a\n>>>>>>> no\n=======\n=======\n||||||| z\n>>>>>>> b\n";
    const auto regions = ConflictMarkers::conflicts(text);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(ConflictMarkers::replacement(regions[0], text, ConflictResolution::left), u">>>>>>> no\n");
    EXPECT_EQ(ConflictMarkers::replacement(regions[0], text, ConflictResolution::right), u"=======\n||||||| z\n");
}

TEST(ConflictMarkersTest, ResolvingAllAndStaleRegions) {
    const std::u16string text = u"x\n<<<<<<< a\n1\n=======\n2\n>>>>>>> b\ny\n<<<<<<< a\n3\n=======\n4\n>>>>>>> b\n";
    EXPECT_EQ(ConflictMarkers::conflicts(text).size(), 2u);
    EXPECT_TRUE(ConflictMarkers::hasConflicts(text));
    EXPECT_EQ(ConflictMarkers::resolvingAll(text, ConflictResolution::right), u"x\n2\ny\n4\n");
    EXPECT_EQ(ConflictMarkers::resolvingAll(u"plain\n", ConflictResolution::left), u"plain\n");
    // A region from before an edit that shortened the text answers nothing instead of reading past it.
    const ConflictRegion stale = ConflictMarkers::conflicts(text)[1];
    EXPECT_EQ(ConflictMarkers::resolving(stale, u"x\n", ConflictResolution::left), std::nullopt);
    // A region made by hand: its block and right side fit "ab", but the left range starts at -1,
    // and one bad range is enough to refuse it.
    EXPECT_EQ(ConflictMarkers::replacement(ConflictRegion{{0, 1}, {-1, 0}, std::nullopt, {0, 1}, "", ""}, u"ab",
                                           ConflictResolution::left),
              std::nullopt);
}

TEST(ConflictMarkersTest, ResolvingAllAgreesWithResolvingEachBlockFromTheEnd) {
    // Among these are CRLF lines with a base, an empty left section directly followed by another
    // block, an opening line that restarts the block, an unfinished block at the end and Unicode
    // line breaks.
    const std::vector<std::u16string> texts = {
        u"",
        u"<<<<<<< a\n1\n=======\n2\n>>>>>>> b\n",
        u"head\r\n<<<<<<< a\r\n1\r\n||||||| base\r\n0\r\n=======\r\n2\r\n>>>>>>> b\r\ntail",
        u"<<<<<<< a\n=======\n>>>>>>> b\n<<<<<<< c\nx\n||||||| o\n=======\ny\n>>>>>>> d",
        u"<<<<<<< a\n<<<<<<< again\n1\n=======\n2\n>>>>>>> b\nend\n<<<<<<< open\n3\n=======\n",
        u"a\u2028<<<<<<< a\u20281\u2029=======\u20292\u2028>>>>>>> b\u2028z",
    };
    const ConflictResolution resolutions[] = {ConflictResolution::left, ConflictResolution::right,
                                              ConflictResolution::leftThenRight, ConflictResolution::rightThenLeft,
                                              ConflictResolution::base};
    for (std::size_t t = 0; t < texts.size(); ++t) {
        for (ConflictResolution resolution : resolutions) {
            SCOPED_TRACE(::testing::Message() << "text " << t << ", resolution " << static_cast<int>(resolution));
            std::u16string expected = texts[t];
            const auto regions = ConflictMarkers::conflicts(texts[t]);
            // Goes from the last region to the first: each step changes only text behind the
            // blocks still to come, so their offsets from the first scan remain right.
            for (auto it = regions.rbegin(); it != regions.rend(); ++it)
                expected = *ConflictMarkers::resolving(*it, expected, resolution);
            EXPECT_EQ(ConflictMarkers::resolvingAll(texts[t], resolution), expected);
        }
    }
}

// The one-based numbers of the lines `git diff --check` calls leftover conflict markers.
std::set<std::size_t> gitMarkerLines(const std::filesystem::path& file) {
    std::set<std::size_t> lines;
    // Compared with /dev/null each line of the file counts as added, so the check looks at all of
    // them, and --no-index lets it run outside a repository.
    const std::string command = "git diff --no-index --check -- /dev/null '" + file.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return lines;
    char buffer[4096];
    std::string output;
    // Reads until nothing more comes, so output longer than the buffer is collected whole.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    ::pclose(pipe);
    const std::string prefix = file.string() + ":";
    for (std::size_t at = output.find(prefix); at != std::string::npos; at = output.find(prefix, at + 1)) {
        const std::size_t number = at + prefix.size();
        const std::size_t colon = output.find(':', number);
        // Reports have the form "path:3: leftover conflict marker", and 26 is the length of the
        // part from the second colon on. Other complaints, such as trailing white space, also
        // start with the path and are left out here.
        if (colon != std::string::npos && output.compare(colon, 26, ": leftover conflict marker") == 0)
            lines.insert(std::stoul(output.substr(number, colon - number)));
    }
    return lines;
}

std::set<std::size_t> lineNumbers(std::u16string_view text, const std::vector<std::size_t>& starts) {
    std::set<std::size_t> numbers;
    for (std::size_t start : starts) {
        std::size_t number = 1;
        for (std::size_t i = 0; i < start; ++i) number += text[i] == u'\n' ? 1 : 0;
        numbers.insert(number);
    }
    return numbers;
}

TEST(ConflictMarkersTest, MarkerLinesAreTheLinesGitReportsAsLeftoverMarkers) {
    // Without git there is nothing to compare with, so the test is skipped instead of failing.
    if (std::system("command -v git >/dev/null 2>&1") != 0) GTEST_SKIP() << "git is missing";
    testing::TemporaryFolder folder;
    // The third text holds the near misses: a heading underline of seven "=" does count, as does a
    // marker followed by a tab, while eight characters, a leading space, six characters or a
    // letter right after the marker do not.
    const std::vector<std::string> texts = {
        "<<<<<<< mine\na\n||||||| base\no\n=======\nb\n>>>>>>> theirs\nc\n",
        // A conflict resolved by hand up to its closing line, and one whose opening line went.
        "a\nb\n>>>>>>> theirs\nc\nd\n=======\ne\n>>>>>>>\n",
        "Title\n=======\n\n======= x\n========\n<<<<<<<x\n <<<<<<<\n<<<<<<<\t\n|||||||\n>>>>>>\n",
        "<<<<<<<\r\nx\r\n=======\r\ny\r\n>>>>>>>\r\n",
        "no markers\n<<<<<< six\n=-=-=-=\n",
        "last line\n=======",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::filesystem::path file = folder.write("result.txt", text);
        const std::u16string utf16 = unicode::toUtf16(text);
        // Compares sets of line numbers, so neither the order nor the repetition of git's reports
        // matters.
        EXPECT_EQ(lineNumbers(utf16, ConflictMarkers::markerLines(utf16)), gitMarkerLines(file));
    }
    // Every line break the block scanner knows ends a marker line too.
    EXPECT_EQ(ConflictMarkers::markerLines(u"a\r=======\u2028b\u2029>>>>>>> x"), (std::vector<std::size_t>{2, 12}));
    EXPECT_TRUE(ConflictMarkers::markerLines(u"").empty());
}

}  // namespace
}  // namespace brindleaf
