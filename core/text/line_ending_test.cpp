/*
 * Checks line endings from three sides: the names and JSON form of each kind, the counting of
 * kinds in UTF-16 text, and conversion to and from LF. Most tests run a table of inputs through a
 * scan or a conversion and compare exact results. The last test chains the steps as a load and
 * save would: scan, normalize to LF, then apply the dominant ending again.
 */
#include "core/text/line_ending.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "core/base/error.h"

namespace brindleaf {
namespace {

TEST(LineEndingTest, RawValuesNamesAndSequences) {
    EXPECT_EQ(kAllLineEndings, (std::array{LineEnding::lf, LineEnding::crlf, LineEnding::cr}));
    EXPECT_EQ(rawValue(LineEnding::crlf), "crlf");
    EXPECT_EQ(displayName(LineEnding::crlf), "CRLF");
    EXPECT_EQ(sequence(LineEnding::crlf), u"\r\n");
    EXPECT_EQ(sequence(LineEnding::cr), u"\r");
    for (LineEnding ending : kAllLineEndings) EXPECT_EQ(lineEndingFromRawValue(rawValue(ending)), ending);
    // The lookup is exact: another case, a trailing space or an empty string gives nothing instead
    // of a nearest match.
    for (std::string_view other : {"CRLF", "LF", "Cr", "", "crlf "}) {
        EXPECT_EQ(lineEndingFromRawValue(other), std::nullopt) << other;
    }
}

TEST(LineEndingTest, JsonIsTheRawValue) {
    EXPECT_EQ(nlohmann::json(LineEnding::cr).dump(), "\"cr\"");
    EXPECT_EQ(nlohmann::json::parse("\"crlf\"").get<LineEnding>(), LineEnding::crlf);
    // A wrong name and a wrong JSON type must both surface as the project's own Error, so callers
    // need only one handler.
    EXPECT_THROW(nlohmann::json::parse("\"CRLF\"").get<LineEnding>(), Error);
    EXPECT_THROW(nlohmann::json::parse("1").get<LineEnding>(), Error);
}

TEST(LineEndingStatisticsTest, Scan) {
    struct Case {
        std::u16string text;
        LineEndingStatistics stats;
        bool mixed;
        LineEnding dominant;
    };
    // Counts are in the order lf, crlf, cr. A CR directly before an LF belongs to that pair and
    // isn't counted alone: "a\r\r\nb" is one CR and one CRLF, and that tie goes to CRLF. Text
    // without any ending reports LF.
    const std::vector<Case> cases = {
        {u"", {0, 0, 0}, false, LineEnding::lf},
        {u"no line end", {0, 0, 0}, false, LineEnding::lf},
        {u"a\r\nb\nc\r", {1, 1, 1}, true, LineEnding::lf},
        {u"a\r\r\nb", {0, 1, 1}, true, LineEnding::crlf},
        {u"a\r", {0, 0, 1}, false, LineEnding::cr},
        {u"\r\r\r", {0, 0, 3}, false, LineEnding::cr},
        {u"a\r\nb\r\nc\r\n", {0, 3, 0}, false, LineEnding::crlf},
        {u"\n\n\n\n", {4, 0, 0}, false, LineEnding::lf},
        {u"\u00e9\r\u4e2d\n", {1, 0, 1}, true, LineEnding::lf},
    };
    for (const Case& c : cases) {
        // Each unit is narrowed to one char, so the label is readable for ASCII only; the
        // comparisons use the full text.
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        LineEndingStatistics stats = LineEndingStatistics::scan(c.text);
        EXPECT_EQ(stats, c.stats);
        EXPECT_EQ(stats.total(), c.stats.lf + c.stats.crlf + c.stats.cr);
        EXPECT_EQ(stats.isMixed(), c.mixed);
        EXPECT_EQ(stats.dominant(), c.dominant);
    }
}

TEST(LineEndingStatisticsTest, DominantTies) {
    struct Case {
        LineEndingStatistics stats;
        LineEnding dominant;
    };
    // Ties resolve in the order lf, crlf, cr: {0, 3, 3} gives CRLF, while {1, 2, 3} gives CR
    // because a strictly larger count wins.
    const std::vector<Case> cases = {
        {{2, 2, 0}, LineEnding::lf}, {{0, 3, 3}, LineEnding::crlf}, {{1, 0, 2}, LineEnding::cr},
        {{1, 1, 1}, LineEnding::lf}, {{0, 1, 0}, LineEnding::crlf}, {{0, 0, 1}, LineEnding::cr},
        {{5, 1, 4}, LineEnding::lf}, {{1, 2, 3}, LineEnding::cr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.stats.dominant(), c.dominant) << c.stats.lf << " " << c.stats.crlf << " " << c.stats.cr;
    }
}

TEST(LineEndingConverterTest, Normalize) {
    struct Case {
        std::u16string in;
        std::u16string out;
    };
    // Only CR followed by LF collapses into one LF. The reverse order, "\n\r", is two endings and
    // stays two.
    const std::vector<Case> cases = {
        {u"", u""},
        {u"a\nb", u"a\nb"},
        {u"a\r\r\nb", u"a\n\nb"},
        {u"a\r\nb\rc\n", u"a\nb\nc\n"},
        {u"\r", u"\n"},
        {u"\r\n\r\n", u"\n\n"},
        {u"\n\r", u"\n\n"},
        {u"\u00e9\r\n\U0001F600\r", u"\u00e9\n\U0001F600\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineEndingConverter::normalize(c.in), c.out) << std::string(c.in.begin(), c.in.end());
    }
}

TEST(LineEndingConverterTest, Apply) {
    // The input here has LF endings only, the form normalize produces.
    EXPECT_EQ(LineEndingConverter::apply(LineEnding::crlf, u"a\nb\n"), u"a\r\nb\r\n");
    EXPECT_EQ(LineEndingConverter::apply(LineEnding::cr, u"a\nb\n"), u"a\rb\r");
    EXPECT_EQ(LineEndingConverter::apply(LineEnding::lf, u"a\nb\n"), u"a\nb\n");
    EXPECT_EQ(LineEndingConverter::apply(LineEnding::crlf, u"no line end"), u"no line end");
    EXPECT_EQ(LineEndingConverter::apply(LineEnding::crlf, u""), u"");
}

// The round trip is exact only for a uniform file, since a mixed one comes back with a single
// kind. The last line has no ending, so an added final one would show.
TEST(LineEndingConverterTest, NormalizeThenApplyRestoresAUniformFile) {
    for (LineEnding ending : kAllLineEndings) {
        SCOPED_TRACE(displayName(ending));
        std::u16string file;
        for (int i = 0; i < 5; ++i) file += u"line \u00e4" + std::u16string(sequence(ending));
        file += u"last";
        LineEndingStatistics stats = LineEndingStatistics::scan(file);
        EXPECT_FALSE(stats.isMixed());
        std::u16string normalized = LineEndingConverter::normalize(file);
        EXPECT_EQ(normalized.find(u'\r'), std::u16string::npos);
        EXPECT_EQ(LineEndingConverter::apply(stats.dominant(), normalized), file);
    }
}

}  // namespace
}  // namespace brindleaf
