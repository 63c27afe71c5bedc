/*
 * Drives FolderComparisonSession from its inputs to its visible results. A test seeds the shared
 * defaults store if it needs to, creates a session that reads it, applies setters, and checks the
 * settings value, the stored keys and the counts of comparisons and row updates. Other tests cover
 * what is derived from the settings (comparison options, description, window title, tolerance
 * titles), the confirmation hooks and the moved-file maps. The store outlives a session, so loops
 * that create one session per case clear it first, and values must be seeded before the session is
 * constructed.
 */
#include "app/folder_session/folder_comparison_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "app/folder_session/folder_session_test_support.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_test.h"

namespace brindleaf {
namespace {

using nlohmann::json;
using testing::run;

// Two complete rules, which the description test relies on: both count towards "2 Exclusion
// Rules", and the first alone gives the singular form.
const FolderRuleSet& twoRules() {
    // Built once, so what is stored and what is expected come from the same rule objects wherever
    // the tests call this.
    static const FolderRuleSet rules{
        .rules = {FolderRule::make(FolderRule::Field::name, FolderRule::Comparison::contains, "tmp"),
                  FolderRule::make(FolderRule::Field::name, FolderRule::Comparison::endsWith, "~")}};
    return rules;
}

// The keys that clearStore removes between cases. It holds the two older keys and the settings
// window's default exclusions as well as the current ones, because creation falls back to them. A
// new key that the session reads or writes belongs here, or its value leaks from one case into the
// next.
const std::string_view kFolderKeys[] = {"FolderShowFilter",           "FolderSizeFilter",
                                        "FolderDateFilter",           "FolderCompareMethod",
                                        "FolderDateTolerance",        "FolderIgnoreLineEndings",
                                        "FolderFollowsSymbolicLinks", "FolderSkipsPackages",
                                        "FolderComparesTags",         "FolderComparesResourceForks",
                                        "FolderExclusionRules",       "FolderTextOptions",
                                        "FolderExcludedPatterns",     "FolderLayout",
                                        "DefaultFolderExclusions",    "FolderCompareContents",
                                        "FolderShowsOnlyDifferences"};

FolderSettings settingsOf(const FolderComparisonSession& session) {
    return session.settings();
}

class FolderComparisonSessionTest : public testing::AppTest {
protected:
    // This is the shared store that sessions read and write, so a value set through it is seen by
    // the next session constructed.
    AppDefaults& store() { return AppDefaults::shared(); }
    // Needed only between the cases of one test. The first test expects an empty store without
    // calling it, so a test has to start with one.
    void clearStore() {
        for (std::string_view key : kFolderKeys) store().remove(key);
    }
};

TEST_F(FolderComparisonSessionTest, AnEmptyStoreGivesTheDefaultsAndThenHoldsOnlyTheCompareMethod) {
    FolderComparisonSession session;
    // Only the excluded names are spelled out. The other expected values are the struct's own
    // initial ones, so changing such a default changes this expectation too.
    FolderSettings expected{.excludedPatternsText = ".DS_Store, .git, .svn, .hg, .Trash"};
    EXPECT_EQ(settingsOf(session), expected);
    EXPECT_EQ(session.nameQuery(), "");
    EXPECT_TRUE(session.rows().empty());
    EXPECT_FALSE(session.isApplyingFilter());
    // Creation writes the method it settled on back to the store, even when nothing was stored.
    // Later tests must allow for this key being present after construction.
    EXPECT_EQ(store().value("FolderCompareMethod"), json("contents"));
    // Reading a fallback must not store it. A default written here would look like a user's choice
    // to the next session.
    for (std::string_view key : {"FolderShowFilter", "FolderSizeFilter", "FolderDateFilter", "FolderDateTolerance",
                                 "FolderIgnoreLineEndings", "FolderExclusionRules", "FolderTextOptions",
                                 "FolderExcludedPatterns", "FolderLayout", "FolderFilterPresets"}) {
        EXPECT_FALSE(store().contains(key)) << key;
    }
    EXPECT_EQ(session.compareCount(), 0);
    // Creation also registers the session under its id, and the registry hands back the same
    // object, not a copy.
    EXPECT_EQ(FolderSessionRegistry::shared().session(session.sessionId()), &session);
}

// Checks each stored value against what a new session makes of it. Values of the wrong type,
// unknown names and names differing only in case count as absent, so the older key or the default
// decides.
TEST_F(FolderComparisonSessionTest, CreationReadsEveryKeyWithItsFallbacks) {
    const DiffOptions ignoreCase{.ignoreCase = true};
    struct Case {
        const char* name;
        json stored;
        // Edits a settings value that already holds the defaults, so a case states only what
        // differs. An empty function means that the stored value must be ignored.
        std::function<void(FolderSettings&)> expect;
        // The method found in the store after creation, which is "contents" unless the case says
        // otherwise.
        json methodAfter = "contents";
    };
    // The JSON library turns a brace list of pairs that start with a string into an object, so
    // each case reads as key and value. As an example, the method "bytes" is unknown, so
    // FolderCompareContents false decides: the session uses sizeAndDate and "sizeAndDate" replaces
    // "bytes" in the store. With a valid show filter "matches", the older
    // FolderShowsOnlyDifferences true has no effect.
    const Case cases[] = {
        {"every key",
         {{"FolderShowFilter", "orphans"},
          {"FolderSizeFilter", "over10MB"},
          {"FolderDateFilter", "week"},
          {"FolderCompareMethod", "date"},
          {"FolderDateTolerance", 2.5},
          {"FolderIgnoreLineEndings", true},
          {"FolderFollowsSymbolicLinks", true},
          {"FolderSkipsPackages", true},
          {"FolderComparesTags", true},
          {"FolderComparesResourceForks", true},
          {"FolderExclusionRules", json(twoRules().toJson())},
          {"FolderTextOptions", ignoreCase.toJson()},
          {"FolderExcludedPatterns", "build, *.o"},
          {"FolderLayout", "sideBySide"}},
         [&](FolderSettings& s) {
             s.showFilter = FolderShowFilter::orphans;
             s.sizeFilter = FolderSizeFilter::over10MB;
             s.dateFilter = FolderDateFilter::week;
             s.compareMethod = FolderCompareMethod::date;
             s.dateTolerance = 2.5;
             s.ignoreLineEndings = s.followsSymbolicLinks = s.skipsPackages = s.comparesTags = s.comparesResourceForks =
                 true;
             // The expectation takes the same trip through JSON as the stored rules, so the case
             // compares what reading gives for that JSON.
             s.exclusionRules = FolderRuleSet::fromJson(json(twoRules().toJson()));
             s.textOptions = ignoreCase;
             s.excludedPatternsText = "build, *.o";
             s.layout = FolderLayout::sideBySide;
         },
         "date"},
        {"older compare contents false",
         {{"FolderCompareContents", false}},
         [](FolderSettings& s) { s.compareMethod = FolderCompareMethod::sizeAndDate; },
         "sizeAndDate"},
        {"older compare contents true", {{"FolderCompareContents", true}}, [](FolderSettings&) {}},
        {"older compare contents a text", {{"FolderCompareContents", "NO"}}, [](FolderSettings&) {}},
        {"unknown method with the older key false",
         {{"FolderCompareMethod", "bytes"}, {"FolderCompareContents", false}},
         [](FolderSettings& s) { s.compareMethod = FolderCompareMethod::sizeAndDate; },
         "sizeAndDate"},
        {"unknown method alone", {{"FolderCompareMethod", "Contents"}}, [](FolderSettings&) {}},
        {"older only differences",
         {{"FolderShowsOnlyDifferences", true}},
         [](FolderSettings& s) { s.showFilter = FolderShowFilter::differences; }},
        {"show filter beside the older key",
         {{"FolderShowsOnlyDifferences", true}, {"FolderShowFilter", "matches"}},
         [](FolderSettings& s) { s.showFilter = FolderShowFilter::matches; }},
        {"unknown show filter falls back to the older key",
         {{"FolderShowsOnlyDifferences", true}, {"FolderShowFilter", "everything"}},
         [](FolderSettings& s) { s.showFilter = FolderShowFilter::differences; }},
        {"values of another type",
         {{"FolderShowFilter", 1},
          {"FolderSizeFilter", true},
          {"FolderDateTolerance", "60"},
          {"FolderIgnoreLineEndings", 1},
          {"FolderExcludedPatterns", 5},
          {"FolderLayout", 2},
          {"FolderExclusionRules", "rules"},
          {"FolderTextOptions", json::array()}},
         [](FolderSettings&) {}},
        {"unknown raw values", {{"FolderSizeFilter", "huge"}, {"FolderDateFilter", "Week"}}, [](FolderSettings&) {}},
        {"layout differing in case", {{"FolderLayout", "SideBySide"}}, [](FolderSettings&) {}},
        {"negative tolerance", {{"FolderDateTolerance", -5}}, [](FolderSettings&) {}},
        {"whole tolerance", {{"FolderDateTolerance", 60}}, [](FolderSettings& s) { s.dateTolerance = 60; }},
        {"text options with an unknown whitespace mode",
         {{"FolderTextOptions", {{"whitespace", "some"}}}},
         [](FolderSettings&) {}},
        {"empty excluded text stays empty",
         {{"FolderExcludedPatterns", ""}},
         [](FolderSettings& s) { s.excludedPatternsText = ""; }},
        {"default exclusions of the settings window",
         {{"DefaultFolderExclusions", "node_modules"}},
         [](FolderSettings& s) { s.excludedPatternsText = "node_modules"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's session wrote at least the compare method, which would otherwise
        // override this case's older key.
        clearStore();
        for (const auto& [key, value] : c.stored.items()) store().setValue(key, value);
        FolderComparisonSession session;
        // Starts again from the defaults for each case, since expect changes the value in place.
        FolderSettings expected{.excludedPatternsText = ".DS_Store, .git, .svn, .hg, .Trash"};
        c.expect(expected);
        EXPECT_EQ(settingsOf(session), expected);
        // For an unknown name such as "Contents" this shows that the stored text is replaced by
        // the valid "contents", not left alone.
        EXPECT_EQ(store().value("FolderCompareMethod"), c.methodAfter);
        // Older keys stay as they were.
        for (std::string_view older : {"FolderCompareContents", "FolderShowsOnlyDifferences"}) {
            // A key that the case did not store must still be absent, hence the empty optional.
            // The value is read by older key name, so a migration that deleted or rewrote it would
            // fail here.
            EXPECT_EQ(store().value(older),
                      c.stored.contains(older) ? std::optional(c.stored[std::string(older)]) : std::nullopt);
        }
        // Creation sets the fields without the side effects of the setters: nothing is compared
        // and no rows are updated, whatever was stored.
        EXPECT_EQ(session.compareCount(), 0);
        EXPECT_EQ(session.rowUpdateCount(), 0);
    }
}

// Pins three effects of each setter separately: what reaches the store, whether a comparison
// starts, and whether the rows are filtered again. They do not always go together. The size and
// date filters store and re-filter even for an unchanged value, the name query re-filters but is
// not stored, and the excluded names and the layout are stored without either.
TEST_F(FolderComparisonSessionTest, ChangeRulesStoreThenCompareOrRefilter) {
    using Change = std::function<void(FolderComparisonSession&)>;
    struct Case {
        const char* name;
        // The method the session starts with. It matters for the tolerance, which starts a
        // comparison only under the methods that look at dates: 60 is stored under contents with
        // no comparison, but causes one under sizeAndDate.
        FolderCompareMethod method;
        Change change;
        std::string_view key;
        // Empty means that the key must be absent after the change, which shows that the setter
        // returned without storing.
        std::optional<json> stored;
        int compares;
        // Counts only the updates the setter causes directly. Those that come with a comparison
        // are added in the check, so a new method has 1 comparison and 0 here, and 1 update in
        // total.
        int rowUpdates;
    };
    const auto contents = FolderCompareMethod::contents;
    const auto sizeAndDate = FolderCompareMethod::sizeAndDate;
    // Most settings have a "same" case, which gives the value the session already holds, and a
    // "new" one. A tolerance of -1 is stored as given, although a negative stored value is ignored
    // when the next session is created.
    const Case cases[] = {
        {"show filter, same", contents, [](auto& s) { s.setShowFilter(FolderShowFilter::all); }, "FolderShowFilter",
         std::nullopt, 0, 0},
        {"show filter, new", contents, [](auto& s) { s.setShowFilter(FolderShowFilter::noOrphans); },
         "FolderShowFilter", "noOrphans", 0, 1},
        {"size filter, same", contents, [](auto& s) { s.setSizeFilter(FolderSizeFilter::any); }, "FolderSizeFilter",
         "any", 0, 1},
        {"size filter, new", contents, [](auto& s) { s.setSizeFilter(FolderSizeFilter::over1MB); }, "FolderSizeFilter",
         "over1MB", 0, 1},
        {"date filter, same", contents, [](auto& s) { s.setDateFilter(FolderDateFilter::any); }, "FolderDateFilter",
         "any", 0, 1},
        {"date filter, new", contents, [](auto& s) { s.setDateFilter(FolderDateFilter::year); }, "FolderDateFilter",
         "year", 0, 1},
        {"name query, same", contents, [](auto& s) { s.setNameQuery(""); }, "FolderNameQuery", std::nullopt, 0, 0},
        {"name query, new", contents, [](auto& s) { s.setNameQuery("a"); }, "FolderNameQuery", std::nullopt, 0, 1},
        {"method, same", contents, [](auto& s) { s.setCompareMethod(FolderCompareMethod::contents); },
         "FolderCompareMethod", std::nullopt, 0, 0},
        {"method, new", contents, [](auto& s) { s.setCompareMethod(FolderCompareMethod::size); }, "FolderCompareMethod",
         "size", 1, 0},
        {"tolerance, same", sizeAndDate, [](auto& s) { s.setDateTolerance(0); }, "FolderDateTolerance", std::nullopt, 0,
         0},
        {"tolerance under contents", contents, [](auto& s) { s.setDateTolerance(60); }, "FolderDateTolerance", 60.0, 0,
         0},
        {"tolerance under size and date", sizeAndDate, [](auto& s) { s.setDateTolerance(60); }, "FolderDateTolerance",
         60.0, 1, 0},
        {"tolerance under dates", FolderCompareMethod::date, [](auto& s) { s.setDateTolerance(-1); },
         "FolderDateTolerance", -1.0, 1, 0},
        {"not a number, twice", sizeAndDate,
         [](auto& s) {
             // NaN is unequal to everything, itself included, so the second call counts as a
             // change too and two comparisons are expected. The store receives 0 in its place.
             s.setDateTolerance(std::numeric_limits<double>::quiet_NaN());
             s.setDateTolerance(std::numeric_limits<double>::quiet_NaN());
         },
         "FolderDateTolerance", 0.0, 2, 0},
        {"line endings, same", contents, [](auto& s) { s.setIgnoreLineEndings(false); }, "FolderIgnoreLineEndings",
         std::nullopt, 0, 0},
        {"line endings, new", contents, [](auto& s) { s.setIgnoreLineEndings(true); }, "FolderIgnoreLineEndings", true,
         1, 0},
        {"links, new", contents, [](auto& s) { s.setFollowsSymbolicLinks(true); }, "FolderFollowsSymbolicLinks", true,
         1, 0},
        {"packages, new", contents, [](auto& s) { s.setSkipsPackages(true); }, "FolderSkipsPackages", true, 1, 0},
        {"tags, same", contents, [](auto& s) { s.setComparesTags(false); }, "FolderComparesTags", std::nullopt, 0, 0},
        {"tags, new", contents, [](auto& s) { s.setComparesTags(true); }, "FolderComparesTags", true, 1, 0},
        {"forks, new", contents, [](auto& s) { s.setComparesResourceForks(true); }, "FolderComparesResourceForks", true,
         1, 0},
        {"rules, same", contents, [](auto& s) { s.setExclusionRules(FolderRuleSet{}); }, "FolderExclusionRules",
         std::nullopt, 0, 0},
        {"rules, new", contents,
         [](auto& s) { s.setExclusionRules(FolderRuleSet{.match = FolderRuleSet::Match::all, .rules = {}}); },
         "FolderExclusionRules", json(FolderRuleSet{.match = FolderRuleSet::Match::all, .rules = {}}.toJson()), 1, 0},
        {"text options, same", contents, [](auto& s) { s.setTextOptions(DiffOptions{}); }, "FolderTextOptions",
         std::nullopt, 0, 0},
        {"text options, new", contents, [](auto& s) { s.setTextOptions(DiffOptions{.ignoreBlankLines = true}); },
         "FolderTextOptions", DiffOptions{.ignoreBlankLines = true}.toJson(), 1, 0},
        {"excluded names, same", contents,
         [](auto& s) { s.setExcludedPatternsText(".DS_Store, .git, .svn, .hg, .Trash"); }, "FolderExcludedPatterns",
         ".DS_Store, .git, .svn, .hg, .Trash", 0, 0},
        {"excluded names, new", contents, [](auto& s) { s.setExcludedPatternsText("tmp"); }, "FolderExcludedPatterns",
         "tmp", 0, 0},
        {"layout, same", contents, [](auto& s) { s.setLayout(FolderLayout::table); }, "FolderLayout", "table", 0, 0},
        {"layout, new", contents, [](auto& s) { s.setLayout(FolderLayout::sideBySide); }, "FolderLayout", "sideBySide",
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearStore();
        // Must come before construction, because the session takes its starting method from the
        // store.
        store().setString("FolderCompareMethod", FolderCompareMethods::rawValue(c.method));
        FolderComparisonSession session;
        // Creation has just written the method back. Without this removal, the "method, same" case
        // would find "contents" in the store and could not tell whether the setter wrote it.
        store().remove("FolderCompareMethod");
        c.change(session);
        EXPECT_EQ(store().value(c.key), c.stored);
        EXPECT_EQ(session.compareCount(), c.compares);
        // Without roots, each comparison clears the result and re-filters too.
        EXPECT_EQ(session.rowUpdateCount(), c.rowUpdates + c.compares);
    }
}

// Each setter writes its field of the one settings value and nothing else, notifies once, and
// stores it so that the next window starts from the same value.
TEST_F(FolderComparisonSessionTest, EverySetterChangesOneFieldOfTheSettingsAndTheNextWindowReadsThemBack) {
    using Change = std::function<void(FolderComparisonSession&)>;
    // Pairs a setter call with the same edit on a plain settings value, so a setter that touched a
    // second field would make the whole-value comparison fail.
    struct Case {
        const char* name;
        Change change;
        std::function<void(FolderSettings&)> expected;
    };
    const Case cases[] = {
        {"show filter", [](auto& s) { s.setShowFilter(FolderShowFilter::orphans); },
         [](auto& e) { e.showFilter = FolderShowFilter::orphans; }},
        {"size filter", [](auto& s) { s.setSizeFilter(FolderSizeFilter::over10MB); },
         [](auto& e) { e.sizeFilter = FolderSizeFilter::over10MB; }},
        {"date filter", [](auto& s) { s.setDateFilter(FolderDateFilter::week); },
         [](auto& e) { e.dateFilter = FolderDateFilter::week; }},
        {"method", [](auto& s) { s.setCompareMethod(FolderCompareMethod::date); },
         [](auto& e) { e.compareMethod = FolderCompareMethod::date; }},
        {"tolerance", [](auto& s) { s.setDateTolerance(2); }, [](auto& e) { e.dateTolerance = 2; }},
        {"line endings", [](auto& s) { s.setIgnoreLineEndings(true); }, [](auto& e) { e.ignoreLineEndings = true; }},
        {"links", [](auto& s) { s.setFollowsSymbolicLinks(true); }, [](auto& e) { e.followsSymbolicLinks = true; }},
        {"packages", [](auto& s) { s.setSkipsPackages(true); }, [](auto& e) { e.skipsPackages = true; }},
        {"tags", [](auto& s) { s.setComparesTags(true); }, [](auto& e) { e.comparesTags = true; }},
        {"forks", [](auto& s) { s.setComparesResourceForks(true); }, [](auto& e) { e.comparesResourceForks = true; }},
        {"rules", [](auto& s) { s.setExclusionRules(twoRules()); }, [](auto& e) { e.exclusionRules = twoRules(); }},
        {"text options", [](auto& s) { s.setTextOptions(DiffOptions{.ignoreCase = true}); },
         [](auto& e) { e.textOptions = DiffOptions{.ignoreCase = true}; }},
        {"excluded names", [](auto& s) { s.setExcludedPatternsText("build, *.o"); },
         [](auto& e) { e.excludedPatternsText = "build, *.o"; }},
        {"layout", [](auto& s) { s.setLayout(FolderLayout::sideBySide); },
         [](auto& e) { e.layout = FolderLayout::sideBySide; }},
    };
    // One session serves all cases and nothing is reset, so the changes pile up and the final
    // checks see every field away from its default.
    FolderComparisonSession session;
    FolderSettings expected = session.settings();
    int notified = 0;
    QObject::connect(&session, &FolderComparisonSession::settingsChanged, [&] { ++notified; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expectation is carried forward, so each case also proves that the earlier changes
        // are still in place.
        c.expected(expected);
        const int before = notified;
        c.change(session);
        EXPECT_EQ(session.settings(), expected);
        EXPECT_EQ(notified, before + 1);
        // The same value again changes nothing.
        c.change(session);
        // This holds for the size and date filters too: giving them the same value stores and
        // re-filters, but does not announce a change of settings.
        EXPECT_EQ(notified, before + 1);
    }
    // Reads the store directly, without a session, so a setter that changed only the session's own
    // value is caught here.
    EXPECT_EQ(FolderSettings::fromSettings(store()), expected);
    FolderComparisonSession next;
    EXPECT_EQ(next.settings(), expected);
    // Equal settings must also lead to equal comparison options, so both windows would compare
    // folders in the same way.
    EXPECT_EQ(next.settings().comparisonOptions(), session.settings().comparisonOptions());
}

// Applying a filter set changes nine settings that would each start a comparison on their own.
// They are stored one by one, but the comparison runs once, after they are in place.
TEST_F(FolderComparisonSessionTest, ChangesWhileAFilterSetIsAppliedAreStoredWithoutComparingEach) {
    FolderComparisonSession session;
    // Starting from the session's present values means that only the fields assigned below differ.
    FolderFilterPreset preset = session.settings().preset();
    preset.compareMethod = FolderCompareMethod::date;
    // The preset carries the method and this older yes-or-no form side by side, so both are set to
    // say that contents are not compared.
    preset.compareContents = false;
    preset.dateTolerance = 60;
    preset.ignoreLineEndings = preset.followsSymbolicLinks = preset.skipsPackages = preset.comparesTags =
        preset.comparesResourceForks = true;
    preset.exclusionRules = twoRules();
    preset.textOptions = DiffOptions{.ignoreComments = true};
    session.applyFilter(preset);
    EXPECT_EQ(session.compareCount(), 1);
    EXPECT_EQ(store().value("FolderCompareMethod"), json("date"));
    EXPECT_EQ(store().value("FolderDateTolerance"), json(60.0));
    for (std::string_view key : {"FolderIgnoreLineEndings", "FolderFollowsSymbolicLinks", "FolderSkipsPackages",
                                 "FolderComparesTags", "FolderComparesResourceForks"}) {
        EXPECT_EQ(store().value(key), json(true)) << key;
    }
    EXPECT_EQ(store().value("FolderExclusionRules"), json(twoRules().toJson()));
    EXPECT_EQ(store().value("FolderTextOptions"), DiffOptions{.ignoreComments = true}.toJson());
    EXPECT_FALSE(session.isApplyingFilter());
    // An ordinary setter afterwards must compare again, from 1 to 2. If the applying state stayed
    // on, this change would be stored silently.
    session.setComparesTags(false);
    EXPECT_EQ(session.compareCount(), 2);
}

// Covers the step from settings as typed to options the comparison can use, where the text is
// split and out-of-range values are replaced.
TEST_F(FolderComparisonSessionTest, OptionsAssembleTheExcludedNamesAndTheTextRules) {
    struct Case {
        const char* name;
        std::string excluded;
        std::vector<std::string> patterns;
    };
    // The text is split at commas, each piece loses its blanks and tabs, and empty pieces are
    // dropped; the two fixed names are then appended. So " , .git ,,.hg" gives " ", " .git ", ""
    // and ".hg", of which ".git" and ".hg" remain. Line breaks are not trimmed and duplicates are
    // not merged, so a typed ".DS_Store" appears twice.
    const Case cases[] = {
        {"blanks and empty pieces", " , .git ,,.hg", {".git", ".hg", ".DS_Store", "Icon\r"}},
        {"empty text", "", {".DS_Store", "Icon\r"}},
        {"tabs trimmed, line breaks kept, duplicates kept", "\ta\t,b\n,a", {"a", "b\n", "a", ".DS_Store", "Icon\r"}},
        {"always excluded even when typed", ".DS_Store", {".DS_Store", ".DS_Store", "Icon\r"}},
    };
    FolderComparisonSession session;
    for (const Case& c : cases) {
        session.setExcludedPatternsText(c.excluded);
        EXPECT_EQ(session.settings().comparisonOptions().excludedPatterns, c.patterns) << c.name;
    }
    // Default text options become an absent value, so the comparison can tell "no text rules" from
    // rules that are set.
    EXPECT_EQ(session.settings().comparisonOptions().textOptions, std::nullopt);
    EXPECT_EQ(session.settings().comparisonOptions().method, FolderCompareMethod::contents);
    session.setTextOptions(DiffOptions{.ignoreCase = true});
    EXPECT_EQ(session.settings().comparisonOptions().textOptions, DiffOptions{.ignoreCase = true});
    session.setDateTolerance(-3);
    EXPECT_EQ(session.settings().dateTolerance, -3);
    // The setting keeps -3 as given; only the derived options raise it to 0. NaN gets the same
    // treatment below.
    EXPECT_EQ(session.settings().comparisonOptions().dateTolerance, 0);
    session.setDateTolerance(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(session.settings().comparisonOptions().dateTolerance, 0);
    session.setDateTolerance(2);
    session.setFollowsSymbolicLinks(true);
    session.setSkipsPackages(true);
    session.setComparesTags(true);
    session.setComparesResourceForks(true);
    session.setIgnoreLineEndings(true);
    session.setExclusionRules(twoRules());
    const FolderComparisonOptions options = session.settings().comparisonOptions();
    EXPECT_EQ(options.dateTolerance, 2);
    EXPECT_TRUE(options.followsSymbolicLinks && options.skipsPackages && options.comparesTags &&
                options.comparesResourceForks && options.ignoreLineEndings);
    EXPECT_EQ(options.exclusionRules, twoRules());
}

// The order of the parts is fixed by the description, not by the order of the setter calls, and
// options without effect under the chosen method can be left out.
TEST_F(FolderComparisonSessionTest, DescriptionNamesTheOptionsInOrder) {
    // No text is given to look for, so this rule is incomplete and must not be counted in the
    // description.
    FolderRuleSet incomplete{.rules = {FolderRule::make(FolderRule::Field::name, FolderRule::Comparison::contains)}};
    FolderRuleSet oneRule{.rules = {twoRules().rules[0]}};
    struct Case {
        const char* name;
        std::function<void(FolderComparisonSession&)> change;
        std::string description;
    };
    // The tolerance shows only for methods using dates, so 60 adds "± 1 minute" under date and
    // nothing under contents. Resource forks and line endings vanish under size, yet a whitespace
    // rule still shows under names only. In the "everything" case the ignored pattern "x" adds no
    // part of its own.
    const Case cases[] = {
        {"defaults", [](auto&) {}, "Comparing contents"},
        {"ignore case and two rules",
         [](auto& s) {
             s.setTextOptions(DiffOptions{.ignoreCase = true});
             s.setExclusionRules(twoRules());
         },
         "Comparing contents · Ignore Case · 2 Exclusion Rules"},
        {"dates with a minute",
         [](auto& s) {
             s.setCompareMethod(FolderCompareMethod::date);
             s.setDateTolerance(60);
         },
         "Comparing dates · ± 1 minute"},
        {"tolerance without a dates method", [](auto& s) { s.setDateTolerance(60); }, "Comparing contents"},
        {"size and date, fraction",
         [](auto& s) {
             s.setCompareMethod(FolderCompareMethod::sizeAndDate);
             s.setDateTolerance(2.5);
         },
         "Comparing size and date · ± 2.5 seconds"},
        {"forks and line endings under size",
         [](auto& s) {
             s.setCompareMethod(FolderCompareMethod::size);
             s.setComparesResourceForks(true);
             s.setIgnoreLineEndings(true);
         },
         "Comparing size"},
        {"an incomplete rule", [&](auto& s) { s.setExclusionRules(incomplete); }, "Comparing contents"},
        {"everything",
         [&](auto& s) {
             s.setIgnoreLineEndings(true);
             s.setTextOptions(DiffOptions{.whitespace = WhitespaceComparison::ignoreLeading,
                                          .ignoreCase = true,
                                          .ignoreBlankLines = true,
                                          .ignoredPatterns = {"x"},
                                          .ignoreComments = true});
             s.setComparesTags(true);
             s.setComparesResourceForks(true);
             s.setExclusionRules(oneRule);
             s.setFollowsSymbolicLinks(true);
             s.setSkipsPackages(true);
         },
         "Comparing contents · Ignore Line Endings · Ignore Indentation · Ignore Case · Ignore Blank Lines · Ignore "
         "Comments · Tags · Resource Forks · 1 Exclusion Rule · Following Links · Skipping Packages"},
        {"names only with whitespace",
         [](auto& s) {
             s.setCompareMethod(FolderCompareMethod::name);
             s.setTextOptions(DiffOptions{.whitespace = WhitespaceComparison::ignoreAll});
         },
         "Comparing names only · Ignore All Whitespace"},
    };
    for (const Case& c : cases) {
        // The setters store their values, so without this the next case would start with the
        // options of the one before.
        clearStore();
        FolderComparisonSession session;
        c.change(session);
        EXPECT_EQ(session.comparisonDescription(), c.description) << c.name;
    }
}

TEST_F(FolderComparisonSessionTest, ToleranceTitles) {
    // A unit larger than seconds is used where the value is exactly one of it: 60 is "1 minute"
    // but 90 stays "90 seconds". Only exactly 1 takes the singular, so 0.5 and -2 are "seconds",
    // and fractions are written without padding zeros.
    const std::pair<double, std::string> cases[] = {
        {0, "Exact"},       {1, "1 second"},      {2, "2 seconds"},     {60, "1 minute"},   {3600, "1 hour"},
        {90, "90 seconds"}, {0.5, "0.5 seconds"}, {2.5, "2.5 seconds"}, {-2, "-2 seconds"}, {0.1, "0.1 seconds"}};
    for (const auto& [seconds, title] : cases) EXPECT_EQ(FolderDateTolerance::title(seconds), title) << seconds;
    // Copied into vectors so that the two lists can be compared whole, order included.
    EXPECT_EQ(std::vector<double>(FolderDateTolerance::choices.begin(), FolderDateTolerance::choices.end()),
              (std::vector<double>{0, 1, 2, 60, 3600}));
}

// The three hooks share one form of question and differ only in the label of the accepting button.
TEST_F(FolderComparisonSessionTest, ConfirmationsAskThroughTheAlertsWithTheirButtons) {
    FolderComparisonSession session;
    struct Case {
        const FolderComparisonSession::Confirmation& hook;
        std::string button;
    };
    const Case cases[] = {{session.sync().confirmation(), "Sync"},
                          {session.confirmMoveToTrash(), "Move to Trash"},
                          {session.confirmMoveToFolder(), "Move"}};
    for (const Case& c : cases) {
        alerts.shown.clear();
        // Answers are button positions, used up in order: 0 picks the action and gives true, 1
        // picks Cancel and gives false.
        alerts.answers = {0, 1};
        EXPECT_TRUE(run(c.hook("Replace 2 items?", "They go to the Trash.")));
        EXPECT_FALSE(run(c.hook("Replace 2 items?", "They go to the Trash.")));
        // Stops the test here if a question is missing, since the next check indexes into the
        // list.
        ASSERT_EQ(alerts.shown.size(), 2u);
        EXPECT_EQ(alerts.shown[0],
                  (testing::RecordingAlerts::Shown{
                      "choose", "Replace 2 items?", "They go to the Trash.", {c.button, "Cancel"}, 0}));
    }
    // Another confirmation can take a hook's place.
    session.setConfirmMoveToTrash([](std::string, std::string) -> QCoro::Task<bool> { co_return true; });
    alerts.shown.clear();
    EXPECT_TRUE(run(session.confirmMoveToTrash()("a", "b")));
    EXPECT_TRUE(alerts.shown.empty());
}

// A confirmation may be held by work that outlasts its window, so the hook must not reach back
// into the session.
TEST_F(FolderComparisonSessionTest, AConfirmationOfASessionThatIsGoneStillAsks) {
    FolderComparisonSession::Confirmation hook;
    {
        FolderComparisonSession session;
        // Takes a copy that survives the closing brace, where the session is destroyed.
        hook = session.sync().confirmation();
    }
    alerts.answers = {0};
    EXPECT_TRUE(run(hook("m", "i")));
    EXPECT_EQ(alerts.shown.size(), 1u);
}

// With one root the title is that name alone, and with two the left comes first even though the
// right was set first.
TEST_F(FolderComparisonSessionTest, WindowTitleNamesTheRoots) {
    FolderComparisonSession session;
    EXPECT_EQ(session.windowTitle(), "Folder Comparison");
    // The whole name is kept, with both of its extensions.
    session.setFolder(folder / "backup.tar.gz", PaneSide::right);
    EXPECT_EQ(session.windowTitle(), "backup.tar.gz");
    // The trailing slash leaves the path without a last component, so the title has to step back
    // to "work" instead of showing an empty name.
    session.setFolder(folder / "work/", PaneSide::left);
    EXPECT_EQ(session.windowTitle(), "work ↔ backup.tar.gz");
    // Both roots are set by now, so the session is stopped before it goes out of scope.
    session.stop();
}

// The two maps are filled separately and need not mirror each other when a path occurs in several
// pairs.
TEST_F(FolderComparisonSessionTest, MovedFileMapsFollowTheResultAndTheFirstPairWins) {
    FolderComparisonSession session;
    FolderItem item(FolderItem::Kind::file, 1, std::nullopt);
    FolderComparisonResult result;
    // The first pair claims "a.txt" in one map and "b/a.txt" in the other. The second can then add
    // only the origin of "c/a.txt", and the third only the target of "d.txt". Thus "d.txt" leads
    // to "b/a.txt", while "b/a.txt" leads back to "a.txt".
    result.movedFiles = {
        {"a.txt", "b/a.txt", item, item}, {"a.txt", "c/a.txt", item, item}, {"d.txt", "b/a.txt", item, item}};
    session.setResult(result);
    EXPECT_EQ(session.movedTo(), (std::map<std::string, std::string>{{"a.txt", "b/a.txt"}, {"d.txt", "b/a.txt"}}));
    EXPECT_EQ(session.movedFrom(), (std::map<std::string, std::string>{{"b/a.txt", "a.txt"}, {"c/a.txt", "a.txt"}}));
    // Clearing the result must empty both maps, or rows would go on showing moves from an earlier
    // comparison.
    session.setResult(std::nullopt);
    EXPECT_TRUE(session.movedTo().empty());
    EXPECT_TRUE(session.movedFrom().empty());
}

}  // namespace
}  // namespace brindleaf
