/*
 * Pins down the value types around a comparison: the options with their JSON form, the differences
 * and statistics derived from a block list, and the helpers for sides and directions. The option
 * tests run in both directions, since decoding accepts missing, null and unknown keys while
 * encoding has to write the full set. Most cases build a small value in place and compare it
 * whole, so a field that is dropped or changed on the way shows up as inequality.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/base/decoding_error.h"
#include "core/diff/diff_options.h"
#include "core/diff/line_diff_result.h"

namespace brindleaf {
namespace {

TEST(DiffOptionsTest, DecodingFillsDefaultsAndIsStrictAboutTypes) {
    EXPECT_EQ(DiffOptions::fromJson(nlohmann::json::object()), DiffOptions());
    DiffOptions all = DiffOptions::fromJson(nlohmann::json::parse(R"({"whitespace":"ignoreAll"})"));
    EXPECT_EQ(all, (DiffOptions{.whitespace = WhitespaceComparison::ignoreAll}));
    // A null value counts as an absent key, and the unknown key "x" is skipped whatever its type.
    EXPECT_EQ(DiffOptions::fromJson(nlohmann::json::parse(R"({"ignoreCase":null,"whitespace":null,"x":[1]})")),
              DiffOptions());
    // The pattern "a" appears twice on purpose: decoding must keep duplicates.
    DiffOptions full = DiffOptions::fromJson(nlohmann::json::parse(
        R"({"whitespace":"ignoreTrailing","ignoreCase":true,"ignoreBlankLines":true,"ignoredPatterns":["a","a"],"ignoreComments":true})"));
    EXPECT_EQ(full, (DiffOptions{.whitespace = WhitespaceComparison::ignoreTrailing,
                                 .ignoreCase = true,
                                 .ignoreBlankLines = true,
                                 .ignoredPatterns = {"a", "a"},
                                 .ignoreComments = true}));

    // These cover an unknown mode name, wrong types for the keys, a wrong type inside the pattern
    // array and a root that is not an object. The number 0 is refused as a boolean, so no
    // conversion from numbers takes place.
    for (const char* bad :
         {R"({"whitespace":"tabs"})", R"({"whitespace":1})", R"({"ignoreCase":"yes"})", R"({"ignoreBlankLines":0})",
          R"({"ignoredPatterns":"a"})", R"({"ignoredPatterns":[1]})", R"({"ignoreComments":[]})", R"([])"}) {
        EXPECT_THROW(DiffOptions::fromJson(nlohmann::json::parse(bad)), DecodingError) << bad;
    }
    // Embedded in other JSON through the usual conversions.
    EXPECT_EQ(nlohmann::json::parse(R"({"whitespace":"ignoreLeading"})").get<DiffOptions>().whitespace,
              WhitespaceComparison::ignoreLeading);
}

TEST(DiffOptionsTest, EncodingWritesAllKeysAndRoundTrips) {
    // Comparing the whole object makes a missing key fail as well as an extra one.
    EXPECT_EQ(DiffOptions().toJson(), nlohmann::json::parse(R"({"whitespace":"exact","ignoreCase":false,
        "ignoreBlankLines":false,"ignoredPatterns":[],"ignoreComments":false})"));
    for (WhitespaceComparison mode : WhitespaceComparisons::allCases) {
        SCOPED_TRACE(WhitespaceComparisons::rawValue(mode));
        const DiffOptions options{
            .whitespace = mode, .ignoreCase = true, .ignoredPatterns = {"x+", "\\d"}, .ignoreComments = true};
        // Going through dump and parse, not just the JSON value, also tests the escaping of the
        // backslash in the second pattern.
        EXPECT_EQ(DiffOptions::fromJson(nlohmann::json::parse(options.toJson().dump())), options);
    }
}

TEST(DiffOptionsTest, PredicatesEqualityAndTitles) {
    // Ignoring blank lines is the one option on which the two predicates disagree: something is
    // ignored, yet the line keys are unchanged.
    const DiffOptions blank{.ignoreBlankLines = true};
    EXPECT_FALSE(blank.comparesEverything());
    EXPECT_TRUE(blank.isExact());
    EXPECT_TRUE(DiffOptions().comparesEverything());
    EXPECT_FALSE(DiffOptions{.ignoreComments = true}.isExact());
    // Pattern order is part of equality, so the same patterns in another order make different
    // options.
    EXPECT_NE((DiffOptions{.ignoredPatterns = {"a", "b"}}), (DiffOptions{.ignoredPatterns = {"b", "a"}}));
    // Only the rule that equal values hash equally is tested; different values are allowed to
    // collide.
    EXPECT_EQ(std::hash<DiffOptions>{}(blank), std::hash<DiffOptions>{}(DiffOptions(blank)));
    EXPECT_EQ(WhitespaceComparisons::title(WhitespaceComparison::ignoreLeading), "Ignore Indentation");
    EXPECT_EQ(WhitespaceComparisons::fromRawValue("ignoreChanges"), WhitespaceComparison::ignoreChanges);
    // Raw names are case-sensitive, so a capital letter makes the name unknown.
    EXPECT_EQ(WhitespaceComparisons::fromRawValue("Exact"), std::nullopt);
}

TEST(LineDiffResultTest, DerivesDifferencesAndStatistics) {
    LineDiffResult empty({}, 0, 0, false);
    EXPECT_TRUE(empty.differences().empty());
    EXPECT_EQ(empty.statistics(), DiffStatistics());
    // A comparison without blocks has no differences and therefore counts as identical.
    EXPECT_TRUE(empty.isIdentical());

    // The left ranges meet at 2, 4 and 4 and end at 5, the right ones meet at 2, 3 and 6 and end
    // at 6. Both ends match the line counts passed after the list, as the tiling rule for blocks
    // demands.
    LineDiffResult result({{DiffBlockKind::equal, {0, 2}, {0, 2}},
                           {DiffBlockKind::changed, {2, 4}, {2, 3}},
                           {DiffBlockKind::inserted, {4, 4}, {3, 6}},
                           {DiffBlockKind::deleted, {4, 5}, {6, 6}}},
                          5, 6, false);
    EXPECT_EQ(result.statistics(), (DiffStatistics{3, 3, 1, 1}));
    ASSERT_EQ(result.differences().size(), 3u);
    // The leading equal block is left out of the differences, so the change comes first.
    EXPECT_EQ(result.differences()[0].kind, DiffBlockKind::changed);
    EXPECT_FALSE(result.isIdentical());
    // The last argument is true here and false in the cases above, which must not alter the
    // verdict for a lone equal block.
    EXPECT_TRUE(LineDiffResult({{DiffBlockKind::equal, {0, 1}, {0, 1}}}, 1, 1, true).isIdentical());
}

TEST(PaneSideTest, RawValuesAndDirections) {
    // "Left" is the title, not the raw name, and parsing does not accept one for the other.
    EXPECT_EQ(PaneSides::fromRawValue("Left"), std::nullopt);
    EXPECT_EQ(PaneSides::fromRawValue("right"), PaneSide::right);
    EXPECT_EQ(PaneSides::title(PaneSide::left), "Left");
    EXPECT_EQ(PaneSides::opposite(PaneSide::left), PaneSide::right);
    EXPECT_EQ(TransferDirections::source(TransferDirection::rightToLeft), PaneSide::right);
    EXPECT_EQ(TransferDirections::target(TransferDirection::rightToLeft), PaneSide::left);
    DiffBlock block{DiffBlockKind::changed, {1, 2}, {3, 5}};
    EXPECT_EQ(block.lines(PaneSide::right), (IndexRange{3, 5}));
}

}  // namespace
}  // namespace brindleaf
