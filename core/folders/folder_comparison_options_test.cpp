/*
 * Builds options, statuses, nodes, results and errors by hand and checks their answers against
 * fixed expectations, without running a comparison. The options tests cover which names are
 * excluded, when dates match, which text rules apply, and how settings are written to and read
 * from JSON. The model tests cover the counts, equality and lookups of a finished comparison. Each
 * test makes its own values, so the tests can run in any order.
 */
#include "core/folders/folder_comparison_options.h"

#include <gtest/gtest.h>

#include "core/base/decoding_error.h"
#include "core/folders/folder_comparison_error.h"
#include "core/folders/folder_comparison_node.h"
#include "core/folders/folder_comparison_result.h"

namespace brindleaf {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// Everything but the pattern list keeps its default, so a result can come only from the patterns
// given.
FolderComparisonOptions withPatterns(std::vector<std::string> patterns) {
    FolderComparisonOptions options;
    options.excludedPatterns = std::move(patterns);
    return options;
}

TEST(FolderCompareMethodTest, TitlesAndRawValues) {
    // The loop below covers just the methods in this list, so the count is pinned first.
    ASSERT_EQ(FolderCompareMethods::allCases.size(), 5u);
    EXPECT_EQ(FolderCompareMethods::title(FolderCompareMethod::contents), "Contents (byte by byte)");
    EXPECT_EQ(FolderCompareMethods::summary(FolderCompareMethod::name), "Comparing names only");
    EXPECT_TRUE(FolderCompareMethods::usesDates(FolderCompareMethod::sizeAndDate));
    EXPECT_TRUE(FolderCompareMethods::usesDates(FolderCompareMethod::date));
    EXPECT_FALSE(FolderCompareMethods::usesDates(FolderCompareMethod::size));
    for (FolderCompareMethod method : FolderCompareMethods::allCases) {
        EXPECT_EQ(FolderCompareMethods::fromRawValue(FolderCompareMethods::rawValue(method)), method);
    }
    // Raw values are matched by exact case: the capitalised form names no method.
    EXPECT_FALSE(FolderCompareMethods::fromRawValue("Contents"));
}

TEST(FolderComparisonOptionsTest, ExclusionPatterns) {
    FolderComparisonOptions defaults = withPatterns(FolderComparisonOptions::defaultExcludedPatterns());
    struct Case {
        // Held by reference, so rows share one options object; the objects named here outlive the
        // table.
        const FolderComparisonOptions& options;
        std::string name;
        bool excluded;
    };
    // A leading dot must be matched by a dot in the pattern: `*` keeps ".hidden", while `.*`
    // excludes it.
    FolderComparisonOptions star = withPatterns({"*"});
    FolderComparisonOptions dotStar = withPatterns({".*"});
    // Works as a set, excluding "a" and "b", and also as plain text, excluding a file named
    // "[ab]".
    FolderComparisonOptions bracket = withPatterns({"[ab]"});
    FolderComparisonOptions upper = withPatterns({"*.TXT"});
    // Plain patterns match whole names: ".git" leaves "repo.git" and ".gitignore" in, and "Icon"
    // without its carriage return is kept.
    const Case cases[] = {
        {defaults, ".DS_Store", true}, {defaults, ".git", true},      {defaults, ".svn", true},
        {defaults, ".hg", true},       {defaults, ".Trash", true},    {defaults, "Icon\r", true},
        {defaults, "Icon", false},     {defaults, "repo.git", false}, {defaults, ".gitignore", false},
        {star, ".hidden", false},      {star, "visible", true},       {dotStar, ".hidden", true},
        {bracket, "a", true},          {bracket, "b", true},          {bracket, "c", false},
        {bracket, "[ab]", true},       {upper, "a.TXT", true},        {upper, "a.txt", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.options.isExcluded(c.name), c.excluded) << c.name;
    EXPECT_FALSE(withPatterns({}).isExcluded("anything"));
}

TEST(FolderComparisonOptionsTest, DatesMatchWithinTolerance) {
    FolderComparisonOptions options;
    options.dateTolerance = 2;
    FolderDate base = FolderDate() + 1000s;
    // The limit itself is included: a difference of exactly 2 seconds matches a tolerance of 2, in
    // either order, and 2.001 seconds does not.
    EXPECT_TRUE(options.datesMatch(base, base + 2s));
    EXPECT_TRUE(options.datesMatch(base + 2s, base));
    EXPECT_FALSE(options.datesMatch(base, base + 2001ms));
    // Two missing dates match, but a missing date never matches a present one, whatever the
    // tolerance.
    EXPECT_TRUE(options.datesMatch(std::nullopt, std::nullopt));
    EXPECT_FALSE(options.datesMatch(base, std::nullopt));
    EXPECT_FALSE(options.datesMatch(std::nullopt, base));
    options.dateTolerance = 0;
    EXPECT_TRUE(options.datesMatch(base, base));
    // With no tolerance, even one nanosecond counts as a difference.
    EXPECT_FALSE(options.datesMatch(base, base + 1ns));
}

TEST(FolderComparisonOptionsTest, NegativeOrNotANumberToleranceCountsAsZero) {
    FolderDate base = FolderDate() + 1000s;
    // A bare `difference <= tolerance` would reject identical dates for the first two values: 0 <=
    // -5 is false, and so is any ordered comparison with a NaN.
    for (double tolerance : {-5.0, std::nan(""), -0.0}) {
        SCOPED_TRACE(tolerance);
        FolderComparisonOptions options{.method = FolderCompareMethod::date, .dateTolerance = tolerance};
        EXPECT_TRUE(options.datesMatch(base, base));
        EXPECT_FALSE(options.datesMatch(base, base + 1ns));
    }
    // The short form maps false to size and date, not to size alone; the setter below switches the
    // same field back to contents.
    FolderComparisonOptions shortForm = FolderComparisonOptions::make(/*compareContents=*/false, {"x"});
    EXPECT_EQ(shortForm.method, FolderCompareMethod::sizeAndDate);
    EXPECT_EQ(shortForm.excludedPatterns, std::vector<std::string>{"x"});
    EXPECT_FALSE(shortForm.compareContents());
    shortForm.setCompareContents(true);
    EXPECT_EQ(shortForm.method, FolderCompareMethod::contents);
}

TEST(FolderComparisonOptionsTest, TextComparison) {
    FolderComparisonOptions options;
    EXPECT_FALSE(options.textComparison());
    options.textOptions = DiffOptions();
    // Default text rules ask for nothing beyond the method, so setting them does not turn on text
    // comparison.
    EXPECT_FALSE(options.textComparison());
    options.ignoreLineEndings = true;
    // Ignoring line endings needs a text comparison, and now even the default rules are returned.
    EXPECT_EQ(options.textComparison(), DiffOptions());
    DiffOptions ignoring;
    ignoring.whitespace = WhitespaceComparison::ignoreAll;
    options.textOptions = ignoring;
    // Line endings are still ignored here, and the given rules come back unchanged.
    EXPECT_EQ(options.textComparison(), ignoring);
}

TEST(FolderComparisonOptionsTest, JsonKeepsKeyOrderAndRoundTrips) {
    FolderComparisonOptions options;
    // A method other than contents, so that the derived "compareContents" key has to come out
    // false below.
    options.method = FolderCompareMethod::size;
    options.dateTolerance = 1.5;
    options.excludedPatterns = {"*.o"};
    DiffOptions text;
    text.ignoreCase = true;
    options.textOptions = text;
    options.comparesTags = true;
    options.exclusionRules.rules.push_back(FolderRule::make(FolderRule::Field::name, FolderRule::Comparison::is, "x"));
    Json json = options.toJson();
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    // The vector comparison pins the order of the keys as well as their presence; `ordered_json`
    // keeps them as inserted.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"method", "compareContents", "dateTolerance", "ignoreLineEndings",
                                        "excludedPatterns", "textOptions", "followsSymbolicLinks", "skipsPackages",
                                        "comparesTags", "comparesResourceForks", "exclusionRules"}));
    std::vector<std::string> textKeys;
    for (auto it = json["textOptions"].begin(); it != json["textOptions"].end(); ++it) textKeys.push_back(it.key());
    // All the text rules are written, although only `ignoreCase` was changed.
    EXPECT_EQ(textKeys, (std::vector<std::string>{"whitespace", "ignoreCase", "ignoreBlankLines", "ignoredPatterns",
                                                  "ignoreComments"}));
    EXPECT_EQ(json["compareContents"], false);
    // Goes through text rather than the JSON object, so number and string formatting are part of
    // the round trip.
    EXPECT_EQ(FolderComparisonOptions::fromJson(Json::parse(json.dump())), options);
    options.textOptions.reset();
    // Absent text rules leave the key out instead of writing null.
    EXPECT_FALSE(options.toJson().contains("textOptions"));
    EXPECT_EQ(std::hash<FolderComparisonOptions>()(options), std::hash<FolderComparisonOptions>()(options));
    // Equal values hash alike, also when one tolerance is a negative zero.
    FolderComparisonOptions negativeZero = options;
    negativeZero.dateTolerance = -0.0;
    options.dateTolerance = 0;
    // The hash check below means something only if the two values are equal, so this stops the
    // test otherwise.
    ASSERT_EQ(negativeZero, options);
    EXPECT_EQ(std::hash<FolderComparisonOptions>()(negativeZero), std::hash<FolderComparisonOptions>()(options));
}

TEST(FolderComparisonOptionsTest, JsonReadingDefaults) {
    // Without a "method" key, "compareContents" decides the method.
    FolderComparisonOptions sizeAndDate =
        FolderComparisonOptions::fromJson(Json::parse(R"({"compareContents":false})"));
    EXPECT_EQ(sizeAndDate.method, FolderCompareMethod::sizeAndDate);
    EXPECT_EQ(sizeAndDate.dateTolerance, 0);
    // A missing key gives the default names, whereas default-constructed options have an empty
    // list.
    EXPECT_EQ(sizeAndDate.excludedPatterns, FolderComparisonOptions::defaultExcludedPatterns());
    EXPECT_EQ(sizeAndDate.exclusionRules, FolderRuleSet());
    EXPECT_FALSE(sizeAndDate.textOptions);

    EXPECT_EQ(FolderComparisonOptions::fromJson(Json::object()).method, FolderCompareMethod::contents);
    // When both keys are present "method" wins, even if "compareContents" contradicts it.
    EXPECT_EQ(FolderComparisonOptions::fromJson(Json::parse(R"({"method":"date","compareContents":true})")).method,
              FolderCompareMethod::date);
    // A null value is read like a missing key.
    EXPECT_EQ(FolderComparisonOptions::fromJson(Json::parse(R"({"method":null,"skipsPackages":null})")).method,
              FolderCompareMethod::contents);
    // A stored negative tolerance is read as 0, so dates can still match.
    FolderComparisonOptions negative = FolderComparisonOptions::fromJson(Json::parse(R"({"dateTolerance":-5})"));
    // The value itself is corrected on reading, not merely treated as 0 when dates are compared.
    EXPECT_EQ(negative.dateTolerance, 0);
    EXPECT_TRUE(negative.datesMatch(FolderDate(), FolderDate()));
}

TEST(FolderComparisonOptionsTest, JsonReadingFailures) {
    // All of these are valid JSON, so the exception comes from `fromJson`, not the parser. Values
    // are not converted: the string "1" is no number and 1 is no boolean.
    for (const char* text : {R"({"method":"bytes"})", R"({"method":3})", R"({"dateTolerance":"1"})",
                             R"({"comparesTags":1})", R"({"excludedPatterns":"x"})", R"({"excludedPatterns":[1]})",
                             R"({"exclusionRules":{"match":"any"}})", R"([])"}) {
        EXPECT_THROW(FolderComparisonOptions::fromJson(Json::parse(text)), DecodingError) << text;
    }
}

TEST(FolderComparisonModelTest, SummaryStatusAndNodeValues) {
    FolderComparisonSummary summary;
    summary.identical = 4;
    summary.different = 1;
    summary.leftOnly = 2;
    summary.unreadable = 1;
    FolderComparisonSummary moved = summary;
    moved.moved = 3;
    // 1 different + 2 left only + 1 unreadable = 4; the 4 identical entries bring the total to 8.
    // Setting `moved` to 3 changes neither sum.
    EXPECT_EQ(summary.differences(), 4);
    EXPECT_EQ(moved.differences(), summary.differences());
    EXPECT_EQ(moved.total(), summary.total());
    EXPECT_EQ(summary.total(), 8);

    EXPECT_EQ(FolderComparisonStatus(FolderComparisonStatus::kindMismatch).title(), "File vs. folder");
    EXPECT_EQ(FolderComparisonStatus::makeUnreadable("x").title(), "Can't read");
    EXPECT_TRUE(FolderComparisonStatus::makeUnreadable("x").isDifference());
    EXPECT_FALSE(FolderComparisonStatus().isDifference());
    // The message takes part in equality, though the title is the same for both.
    EXPECT_NE(FolderComparisonStatus::makeUnreadable("x"), FolderComparisonStatus::makeUnreadable("y"));

    FolderComparisonNode node;
    node.left = FolderItem(FolderItem::Kind::file, 1, std::nullopt, std::vector<std::string>{"Red", "Blue"});
    node.right = FolderItem(FolderItem::Kind::file, 1, std::nullopt, std::vector<std::string>{"Blue", "Red", "Red"});
    EXPECT_TRUE(node.isFilePair());
    // Tags compare as sets: order and the repeated "Red" do not matter.
    EXPECT_FALSE(node.tagsDiffer());
    node.right->tags = std::vector<std::string>{"Blue"};
    EXPECT_TRUE(node.tagsDiffer());
    node.right->tags.reset();
    // Absent tags on one side mean no difference, unlike a present list with other names.
    EXPECT_FALSE(node.tagsDiffer());
    node.right = FolderItem(FolderItem::Kind::makeSymlink("x"), 0, std::nullopt);
    EXPECT_FALSE(node.isFilePair());
    EXPECT_FALSE(node.isFolder());
    // Even an empty list of children makes the node a folder, although its items are a file and a
    // link.
    EXPECT_TRUE(node.replacingChildren(std::vector<FolderComparisonNode>{}).isFolder());
    // The link's destination is part of the kind's equality.
    EXPECT_NE(FolderItem::Kind::makeSymlink("a"), FolderItem::Kind::makeSymlink("b"));
}

TEST(FolderComparisonModelTest, MoveLookupReturnsFirstMatch) {
    FolderComparisonResult result;
    // Both entries share the left path "a/x", so a lookup from the left must choose between them.
    result.movedFiles = {{"a/x", "b/x", {}, {}}, {"a/x", "c/x", {}, {}}};
    // Stops the test on null, since the next line dereferences the same lookup.
    ASSERT_NE(result.move("a/x", PaneSide::left), nullptr);
    EXPECT_EQ(result.move("a/x", PaneSide::left)->rightPath, "b/x");
    EXPECT_EQ(result.move("c/x", PaneSide::right)->rightPath, "c/x");
    // "c/x" exists only as a right path, so the same text finds nothing on the left.
    EXPECT_EQ(result.move("c/x", PaneSide::left), nullptr);
    EXPECT_EQ(result.movedFiles[1].path(PaneSide::right), "c/x");
}

TEST(FolderComparisonModelTest, ErrorTexts) {
    FolderComparisonError error = FolderComparisonError::makeNotAFolder("/home/me/notes.txt");
    // The description shows just the last path component; `detail` keeps the full path.
    EXPECT_EQ(error.description(), "\u201Cnotes.txt\u201D is not a folder.");
    EXPECT_EQ(error.recoverySuggestion(), "Choose a folder on each side to compare folders.");
    EXPECT_EQ(error.detail(), "/home/me/notes.txt");
    FolderComparisonError unreadable = FolderComparisonError::makeUnreadable("Permission denied");
    EXPECT_EQ(unreadable.description(), "The folder can't be read.");
    // The system's reason is given as the suggestion, while the description stays general.
    EXPECT_EQ(unreadable.recoverySuggestion(), "Permission denied");
}

}  // namespace
}  // namespace brindleaf
