#include "core/diff/ignore_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/diff/line_differ.h"

namespace brindleaf {
namespace {

std::string slowPatternOf(const std::vector<std::u16string>& left, const std::vector<std::u16string>& right,
                          const std::vector<std::string>& patterns) {
    try {
        LineDiffer::diff(left, right, DiffOptions{.ignoredPatterns = patterns});
    } catch (const SlowPatternError& error) {
        return error.pattern();
    }
    return "";
}

TEST(IgnoreRulesTest, ARunawayPatternStopsTheComparisonNamingIt) {
    IgnoreRules rules({"c", "(a+)+b"});
    try {
        rules.removingMatches(std::u16string(40, u'a') + u"c");
        ADD_FAILURE() << "no failure";
    } catch (const Error& error) {
        EXPECT_EQ(error.description(), "\u201C(a+)+b\u201D takes too long to match; simplify the pattern.");
        EXPECT_EQ(error.recoverySuggestion(), std::nullopt);
    }

    struct Case {
        const char* name;
        std::vector<std::u16string> lines;
        std::vector<std::string> patterns;
        std::string slow;  // empty: the comparison completes
    };
    const std::vector<Case> cases = {
        // Each line alone is past the limit.
        {"backtracking on every line",
         std::vector<std::u16string>(200, std::u16string(40, u'a')),
         {"x", "(a+)+b"},
         "(a+)+b"},
        // Each line stays within its limit, but together they take far longer than a comparison may.
        {"slow on many lines", std::vector<std::u16string>(1000, std::u16string(16, u'a')), {"(a+)+b"}, "(a+)+b"},
        {"a few slow lines", std::vector<std::u16string>(10, std::u16string(16, u'a')), {"(a+)+b"}, ""},
        // A quick pattern on a long line is not refused for the line's length.
        {"long line", {std::u16string(2'000'000, u'7') + u"x"}, {"[0-9]+", "x$"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::u16string> right = c.lines;
        right.back() += u"!";
        EXPECT_EQ(slowPatternOf(c.lines, right, c.patterns), c.slow);
    }
}

}  // namespace
}  // namespace brindleaf
