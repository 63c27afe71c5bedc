/*
 * Tests the saved filter sets through folder sessions and through the shared defaults store that
 * backs them. Some tests write raw JSON into the store and look at what a session makes of it;
 * others save and delete through sessions and inspect the stored array. They cover encoding,
 * applying, naming and ordering, the check for the current set, and changes made by a second
 * session or a second defaults object. List comparisons include the order, since saving sorts.
 */
#include "app/folder_session/folder_filter_presets.h"

#include <gtest/gtest.h>

#include <QTest>

#include "app/folder_session/folder_comparison_session.h"
#include "app/folder_session/folder_session_test_support.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_test.h"

namespace brindleaf {
namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;

Strings names(const std::vector<FolderFilterPreset>& presets) {
    Strings out;
    for (const FolderFilterPreset& preset : presets) out.push_back(preset.name);
    return out;
}

class FolderFilterPresetsTest : public testing::AppTest {
protected:
    AppDefaults& store() { return AppDefaults::shared(); }
};

TEST_F(FolderFilterPresetsTest, CurrentFilterRoundTripsWithEveryKey) {
    FolderComparisonSession session;
    // These settings are moved off their defaults so that a field lost in encoding shows up as an
    // inequality after the round trip.
    session.setCompareMethod(FolderCompareMethod::date);
    session.setDateTolerance(2.5);
    session.setComparesTags(true);
    session.setSizeFilter(FolderSizeFilter::over1MB);
    session.setTextOptions(DiffOptions{.ignoreCase = true});
    session.setExclusionRules(
        FolderRuleSet{.rules = {FolderRule::make(FolderRule::Field::name, FolderRule::Comparison::is, "x")}});
    const FolderFilterPreset current = session.settings().preset();
    const nlohmann::ordered_json encoded = current.toJson();
    // Settings left untouched above, such as the date filter, must be written as well: a set taken
    // from a session states every value instead of leaving defaults out.
    for (const char* key : {"name", "excludedPatterns", "compareContents", "sizeFilter", "dateFilter", "textOptions",
                            "compareMethod", "dateTolerance", "ignoreLineEndings", "followsSymbolicLinks",
                            "skipsPackages", "comparesTags", "comparesResourceForks", "exclusionRules"}) {
        EXPECT_TRUE(encoded.contains(key)) << key;
    }
    EXPECT_EQ(FolderFilterPreset::fromJson(encoded), current);
    // A set taken straight from the settings has no name; one is given on saving.
    EXPECT_EQ(current.name, "");
    // The older flag follows the method: comparing by date is not comparing contents, so it is
    // false.
    EXPECT_FALSE(current.compareContents);
    EXPECT_TRUE(session.settings().matches(current));
    // Neither the show filter nor the name query plays a part.
    session.setShowFilter(FolderShowFilter::orphans);
    session.setNameQuery("abc");
    EXPECT_TRUE(session.settings().matches(current));
}

TEST_F(FolderFilterPresetsTest, ASetOfTheThreeRequiredKeysAppliesTheDefaults) {
    // Only the three required keys are stored, so every other setting has to come from the
    // defaults when the set is applied.
    store().setValue("FolderFilterPresets",
                     json::array({{{"name", "Quick"}, {"excludedPatterns", "build"}, {"compareContents", false}}}));
    FolderComparisonSession session;
    // Each of these moves a setting away from its default first; otherwise the checks below would
    // pass even if applying left it alone.
    session.setIgnoreLineEndings(true);
    session.setComparesTags(true);
    session.setDateTolerance(60);
    session.setSizeFilter(FolderSizeFilter::over1MB);
    session.setDateFilter(FolderDateFilter::week);
    session.setTextOptions(DiffOptions{.ignoreCase = true});
    session.setShowFilter(FolderShowFilter::differences);
    session.setNameQuery("x");
    ASSERT_EQ(names(session.filterPresets()), Strings{"Quick"});
    // The counts are taken after the setup, so they measure applying alone and not the setters
    // above.
    const auto compares = session.compareCount();
    const auto updates = session.rowUpdateCount();
    session.applyFilter(session.filterPresets()[0]);
    // Applying resets several comparison settings at once but must start a single comparison, not
    // one for each setting.
    EXPECT_EQ(session.compareCount(), compares + 1);
    // The size and date filters re-filter first, then the comparison (without roots) once more.
    EXPECT_EQ(session.rowUpdateCount(), updates + 3);
    EXPECT_EQ(session.settings().excludedPatternsText, "build");
    // With no "compareMethod" stored, the method comes from "compareContents": false gives size
    // and date.
    EXPECT_EQ(session.settings().compareMethod, FolderCompareMethod::sizeAndDate);
    EXPECT_EQ(session.settings().dateTolerance, 0);
    EXPECT_FALSE(session.settings().ignoreLineEndings || session.settings().followsSymbolicLinks ||
                 session.settings().skipsPackages || session.settings().comparesTags ||
                 session.settings().comparesResourceForks);
    EXPECT_EQ(session.settings().textOptions, DiffOptions{});
    EXPECT_EQ(session.settings().exclusionRules, FolderRuleSet{});
    EXPECT_EQ(session.settings().sizeFilter, FolderSizeFilter::any);
    EXPECT_EQ(session.settings().dateFilter, FolderDateFilter::any);
    // The show filter and the name query are not part of a set, so applying one leaves them as
    // they were.
    EXPECT_EQ(session.settings().showFilter, FolderShowFilter::differences);
    EXPECT_EQ(session.nameQuery(), "x");
    EXPECT_TRUE(session.settings().matches(session.filterPresets()[0]));
    // Applying what is already current still compares once.
    session.applyFilter(session.filterPresets()[0]);
    EXPECT_EQ(session.compareCount(), compares + 2);
}

TEST_F(FolderFilterPresetsTest, SavingTrimsReplacesAndSortsByName) {
    FolderComparisonSession session;
    session.saveCurrentFilter("  Photos ");
    EXPECT_EQ(names(session.filterPresets()), Strings{"Photos"});
    session.setComparesTags(true);
    // The tag switch changed between the two saves, so the check below can tell that the later set
    // replaced the earlier one.
    session.saveCurrentFilter("Photos");
    ASSERT_EQ(names(session.filterPresets()), Strings{"Photos"});
    EXPECT_EQ(session.filterPresets()[0].comparesTags, true);
    // Differs from "Photos" in case only and must be stored as a set of its own.
    session.saveCurrentFilter("photos");
    session.saveCurrentFilter("Set 10");
    session.saveCurrentFilter("Set 9");
    session.saveCurrentFilter("set 2");
    // Trims to nothing, so no set is stored: the expected list has five names after seven saves,
    // one of which was a replacement.
    session.saveCurrentFilter(" \t ");
    // Digits sort by value and case doesn't separate the names: "set 2" comes before "Set 9", and
    // 9 before 10, where a plain byte comparison would put "Set 10" first.
    EXPECT_EQ(names(session.filterPresets()), (Strings{"Photos", "photos", "set 2", "Set 9", "Set 10"}));
    EXPECT_EQ(names(FolderFilterPresets::load(store())), names(session.filterPresets()));
    // Deleting takes the name exactly.
    session.deleteFilter(" Photos");
    // Saving trims the name but deleting does not, so the leading space finds nothing and all five
    // sets stay.
    EXPECT_EQ(session.filterPresets().size(), 5u);
    session.deleteFilter("Photos");
    EXPECT_EQ(names(session.filterPresets()), (Strings{"photos", "set 2", "Set 9", "Set 10"}));
}

TEST_F(FolderFilterPresetsTest, IsCurrentComparesEveryCoveredSetting) {
    FolderComparisonSession session;
    // Takes the excluded text from the session because that text is compared exactly; the optional
    // fields stay unset and stand for their defaults.
    const FolderFilterPreset bare{.name = "bare", .excludedPatterns = session.settings().excludedPatternsText};
    struct Case {
        const char* name;
        std::function<void(FolderFilterPreset&)> edit;
        bool current;
    };
    // Each case changes one thing about the bare set. Where a field is given its default
    // explicitly, as with a zero tolerance or any size, the result must equal that of leaving it
    // unset. The rules case has an empty list but a different match mode, and that alone makes the
    // set not current.
    const Case cases[] = {
        {"bare set over the defaults", [](auto&) {}, true},
        {"another name", [](auto& p) { p.name = "other"; }, true},
        {"other excluded text", [](auto& p) { p.excludedPatterns += " "; }, false},
        {"size and date by the flag", [](auto& p) { p.compareContents = false; }, false},
        {"method beats the flag",
         [](auto& p) {
             // The flag alone would mean size and date and fail, as in the case before; the
             // explicit contents method overrides it, so the set is current again.
             p.compareContents = false;
             p.compareMethod = FolderCompareMethod::contents;
         },
         true},
        {"size filter", [](auto& p) { p.sizeFilter = FolderSizeFilter::over1MB; }, false},
        {"size filter any", [](auto& p) { p.sizeFilter = FolderSizeFilter::any; }, true},
        {"date filter", [](auto& p) { p.dateFilter = FolderDateFilter::day; }, false},
        {"text options", [](auto& p) { p.textOptions = DiffOptions{.ignoreBlankLines = true}; }, false},
        {"default text options", [](auto& p) { p.textOptions = DiffOptions{}; }, true},
        {"tolerance", [](auto& p) { p.dateTolerance = 1; }, false},
        {"zero tolerance", [](auto& p) { p.dateTolerance = 0; }, true},
        {"line endings", [](auto& p) { p.ignoreLineEndings = true; }, false},
        {"links", [](auto& p) { p.followsSymbolicLinks = true; }, false},
        {"packages", [](auto& p) { p.skipsPackages = true; }, false},
        {"tags", [](auto& p) { p.comparesTags = true; }, false},
        {"forks", [](auto& p) { p.comparesResourceForks = true; }, false},
        {"switch off", [](auto& p) { p.comparesTags = false; }, true},
        {"rules", [](auto& p) { p.exclusionRules = FolderRuleSet{.match = FolderRuleSet::Match::all, .rules = {}}; },
         false},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one edit from leaking into the next.
        FolderFilterPreset preset = bare;
        c.edit(preset);
        EXPECT_EQ(session.settings().matches(preset), c.current) << c.name;
    }
    // After a tolerance change, a set holding the old one is no longer current, and one without
    // a tolerance only while it is 0.
    const FolderFilterPreset withZero = session.settings().preset();
    session.setDateTolerance(2);
    EXPECT_FALSE(session.settings().matches(withZero));
    EXPECT_FALSE(session.settings().matches(bare));
    session.setDateTolerance(0);
    EXPECT_TRUE(session.settings().matches(bare));
}

TEST_F(FolderFilterPresetsTest, AnElementThatDoesNotDecodeSurvivesSavesAndDeletesUnchanged) {
    const json handEdited = {{"name", "Newer"}, {"excludedPatterns", ""}};  // no "compareContents"
    // Has all required keys, but "huge" is not a size filter that can be read, so the whole
    // element fails to decode instead of losing one field.
    const json foreign = {
        {"name", "Later"}, {"excludedPatterns", ""}, {"compareContents", true}, {"sizeFilter", "huge"}};
    const json good = json(FolderFilterPreset{.name = "Good", .excludedPatterns = "x"}.toJson());
    // Of the four elements only `good` decodes; the bare number checks that an element need not
    // even be an object.
    store().setValue("FolderFilterPresets", json::array({handEdited, good, foreign, 7}));
    FolderComparisonSession session;
    EXPECT_EQ(names(session.filterPresets()), Strings{"Good"});
    session.saveCurrentFilter("Added");
    session.deleteFilter("Good");
    EXPECT_EQ(names(session.filterPresets()), Strings{"Added"});
    const json stored = store().value("FolderFilterPresets").value_or(json());
    ASSERT_TRUE(stored.is_array());
    // Four at the start, plus "Added", minus "Good".
    EXPECT_EQ(stored.size(), 4u);
    // Looks for each value anywhere in the array, because saving sorts it and may move the
    // undecodable elements too.
    for (const json& kept : {handEdited, foreign, json(7)}) {
        EXPECT_NE(std::find(stored.begin(), stored.end(), kept), stored.end()) << kept.dump();
    }
    // Replacing by name leaves an undecodable element of that name alone.
    session.saveCurrentFilter("Newer");
    // The hand-edited "Newer" stays and the saved one is added beside it, so four become five.
    EXPECT_EQ(store().value("FolderFilterPresets")->size(), 5u);
}

TEST_F(FolderFilterPresetsTest, TwoWindowsKeepEachOthersSets) {
    // Both sessions exist before either saves, so the second would lose "From first" if it wrote
    // back a list it had read at the start.
    FolderComparisonSession first;
    FolderComparisonSession second;
    first.saveCurrentFilter("From first");
    second.saveCurrentFilter("From second");
    EXPECT_EQ(names(FolderFilterPresets::load(store())), (Strings{"From first", "From second"}));
    // Each session must also show the other's set, not just keep it in the store.
    EXPECT_EQ(names(first.filterPresets()), (Strings{"From first", "From second"}));
    EXPECT_EQ(names(second.filterPresets()), (Strings{"From first", "From second"}));
    // Deletes a set the other session saved; the save that follows must not bring it back.
    first.deleteFilter("From second");
    second.saveCurrentFilter("Again");
    EXPECT_EQ(names(FolderFilterPresets::load(store())), (Strings{"Again", "From first"}));
    EXPECT_EQ(names(first.filterPresets()), (Strings{"Again", "From first"}));
}

TEST_F(FolderFilterPresetsTest, AStoreChangedByAnotherProcessReloadsTheList) {
    FolderComparisonSession session;
    // A separate defaults object on the same file plays the other process; writing through the
    // shared one would not test the reload.
    AppDefaults other(store().file());
    FolderFilterPresets::saveNamed(FolderFilterPreset{.name = "Elsewhere"}, other);
    // The change arrives through the event loop, so the test keeps processing events until the
    // list has one set, for at most five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.filterPresets().size() == 1; }, 5000));
    EXPECT_EQ(session.filterPresets()[0].name, "Elsewhere");
}

}  // namespace
}  // namespace brindleaf
