/*
 * Checks how stored JSON becomes comparison settings: an empty store, single stored values, and a
 * round trip of the diff options. Each check works on a settings file in a temporary folder, so
 * nothing carries over from one to the next. Values go in through AppDefaults and come out through
 * fromSettings, which puts the store's own defaulting under test together with the lenient Boolean
 * reading.
 */
#include "app/shell/comparison_settings.h"

#include <gtest/gtest.h>

#include "app/shell/app_defaults.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

using nlohmann::json;

TEST(ComparisonSettingsTest, AnEmptyStoreGivesTheDefaultsAndReadingWritesNothing) {
    testing::application();
    testing::TemporaryFolder folder;
    AppDefaults defaults(folder / "settings.json");
    const ComparisonSettings settings = ComparisonSettings::fromSettings(defaults);
    EXPECT_EQ(settings.options, DiffOptions{});
    EXPECT_TRUE(settings.isSyntaxHighlightingEnabled);
    EXPECT_TRUE(settings.syncsHorizontalScrolling);
    EXPECT_FALSE(settings.wrapsLines);
    EXPECT_TRUE(settings.detectsMovedLines);
    EXPECT_FALSE(settings.showsWhitespace);
    EXPECT_EQ(settings.contextLines, 3);
    EXPECT_TRUE(settings.reloadsChangedFiles);
    EXPECT_FALSE(defaults.contains(ComparisonSettings::kDiffOptionsKey));
    EXPECT_FALSE(defaults.contains(ComparisonSettings::kWrapLinesKey));
}

TEST(ComparisonSettingsTest, StoredValuesAndTheirDefaultingRules) {
    testing::application();
    struct Case {
        std::string_view key;
        json stored;
        std::function<std::int64_t(const ComparisonSettings&)> read;
        std::int64_t expected;
    };
    // The readers widen Booleans to std::int64_t so that one table can hold them beside the line
    // count: true is expected as 1, false as 0.
    auto contextLines = [](const ComparisonSettings& s) { return s.contextLines; };
    auto wraps = [](const ComparisonSettings& s) -> std::int64_t { return s.wrapsLines; };
    auto whitespace = [](const ComparisonSettings& s) -> std::int64_t { return s.showsWhitespace; };
    auto highlighting = [](const ComparisonSettings& s) -> std::int64_t { return s.isSyntaxHighlightingEnabled; };
    auto scrolling = [](const ComparisonSettings& s) -> std::int64_t { return s.syncsHorizontalScrolling; };
    auto reloads = [](const ComparisonSettings& s) -> std::int64_t { return s.reloadsChangedFiles; };
    // The same kind of text fares differently by key. "YES" turns wrapping on through the lenient
    // reading, while "NO" leaves highlighting at its default of true, and the text "5" leaves the
    // context lines at 3 where the number 5 is taken.
    const std::vector<Case> cases = {
        {ComparisonSettings::kFoldContextLinesKey, 5, contextLines, 5},
        {ComparisonSettings::kFoldContextLinesKey, "5", contextLines, 3},
        {ComparisonSettings::kWrapLinesKey, "YES", wraps, 1},
        {ComparisonSettings::kWrapLinesKey, "0", wraps, 0},
        {ComparisonSettings::kShowWhitespaceKey, 2, whitespace, 1},
        {ComparisonSettings::kSyntaxHighlightingKey, "NO", highlighting, 1},
        {ComparisonSettings::kSyntaxHighlightingKey, false, highlighting, 0},
        {ComparisonSettings::kSyncHorizontalScrollingKey, false, scrolling, 0},
        {ComparisonSettings::kReloadChangedFilesKey, false, reloads, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.dump());
        testing::TemporaryFolder folder;
        AppDefaults defaults(folder / "settings.json");
        defaults.setValue(c.key, c.stored);
        EXPECT_EQ(c.read(ComparisonSettings::fromSettings(defaults)), c.expected);
    }
}

TEST(ComparisonSettingsTest, OptionsAreStoredAndReadBackAndAValueThatDoesNotDecodeIsIgnored) {
    testing::application();
    testing::TemporaryFolder folder;
    AppDefaults defaults(folder / "settings.json");
    // Both fields differ from the defaults, so the comparison below cannot pass on a fallback
    // value.
    const DiffOptions options{.ignoreCase = true, .ignoredPatterns = {"x+"}};
    ComparisonSettings::storeOptions(options, defaults);
    EXPECT_EQ(ComparisonSettings::fromSettings(defaults).options, options);
    // Replaces the good value under the same key: getting the defaults back shows that the earlier
    // options do not linger.
    defaults.setValue(ComparisonSettings::kDiffOptionsKey, "not options");
    EXPECT_EQ(ComparisonSettings::fromSettings(defaults).options, DiffOptions{});
}

}  // namespace
}  // namespace brindleaf
