/*
 * Runs the recent-items list against a settings file in a temporary folder, adding entries,
 * loading them back and comparing them by id or as whole values. GoogleTest builds a new fixture
 * for each test, so every fixture test starts with its own folder and store. Some tests open the
 * same file through a second store to see what reached the disk, and others put raw JSON under the
 * setting key to see how stored data decodes. The title test at the end needs no store and works
 * on entries alone.
 */
#include "app/shell/recent_items.h"

#include <gtest/gtest.h>

#include "app/shell/app_defaults.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

using Kind = RecentItem::Kind;
using Clock = std::chrono::system_clock;

// Entries made without a date all get the same one, so in those tests the expected order can come
// only from the order of the additions, not from comparing dates.
RecentItem item(Kind kind, std::vector<std::string> paths, int secondsAfterEpoch = 1'700'000'000) {
    return RecentItem{kind, std::move(paths), Clock::time_point(std::chrono::seconds(secondsAfterEpoch))};
}

std::vector<std::string> idsOf(const std::vector<RecentItem>& items) {
    std::vector<std::string> ids;
    for (const RecentItem& entry : items) ids.push_back(entry.id());
    return ids;
}

class RecentItemsTest : public ::testing::Test {
protected:
    // Must stay above `defaults`: members are initialised in the order of declaration, and the
    // store's path is built from this folder.
    testing::TemporaryFolder folder;
    AppDefaults defaults{folder / "settings.json"};
};

TEST_F(RecentItemsTest, ReaddingAnEntryMovesItToTheFrontWithItsNewDate) {
    RecentItems::add(item(Kind::files, {"/a", "/b"}, 1), defaults);
    RecentItems::add(item(Kind::folders, {"/x", "/y"}, 2), defaults);
    // Same kind and paths as the first addition, so the same id. Three additions leave two
    // entries, and the front one carries date 3 instead of 1.
    RecentItems::add(item(Kind::files, {"/a", "/b"}, 3), defaults);
    std::vector<RecentItem> items = RecentItems::load(defaults);
    EXPECT_EQ(idsOf(items), (std::vector<std::string>{"files:/a|/b", "folders:/x|/y"}));
    EXPECT_EQ(items.front().date, Clock::time_point(std::chrono::seconds(3)));
}

// The settings file is UTF-8: names in other encodings must still come back byte for byte, from a
// store that reads the file afresh, while entries of UTF-8 paths keep the form written so far.
TEST_F(RecentItemsTest, EveryByteOfAPathSurvivesTheSettingsFile) {
    // In the second path the lone \xe9 is not valid UTF-8. The third mixes a valid two-byte é with
    // a stray \xff and a literal "%41", which must not come back as "A". The empty paths at both
    // ends must keep their places, since a merge entry tells its paths apart by position.
    const std::vector<std::string> paths = {"", "/x/caf\xe9.txt", "/x/caf\xc3\xa9 \xff%41.txt", ""};
    RecentItems::add(item(Kind::merge, paths), defaults);
    EXPECT_EQ(RecentItems::load(AppDefaults(folder / "settings.json")),
              std::vector<RecentItem>{item(Kind::merge, paths)});

    // Puts an entry with plain UTF-8 paths straight into the store, bypassing `add`, to see what a
    // later addition does to it.
    defaults.setValue(
        RecentItems::kSettingKey,
        nlohmann::json::array({{{"kind", "files"}, {"paths", {"/a/caf\u00e9.txt", "/b"}}, {"date", 1.0}}}));
    // The patch takes index 0 and pushes the earlier entry to index 1. Its paths must still be the
    // same plain strings in the file, and must load as the bytes \xc3\xa9 for the é.
    RecentItems::add(item(Kind::patch, {"/p.diff"}), defaults);
    nlohmann::json stored = *AppDefaults(folder / "settings.json").value(RecentItems::kSettingKey);
    EXPECT_EQ(stored[1]["paths"], (nlohmann::json{"/a/caf\u00e9.txt", "/b"}));
    EXPECT_EQ(RecentItems::load(defaults).at(1).paths, (std::vector<std::string>{"/a/caf\xc3\xa9.txt", "/b"}));
}

TEST_F(RecentItemsTest, KindAndOrderOfPathsMakeSeparateEntries) {
    RecentItems::add(item(Kind::files, {"/a", "/b"}), defaults);
    // The same two paths swapped are another comparison, so this is a new entry and not a move of
    // the first. The images entry below differs by kind alone.
    RecentItems::add(item(Kind::files, {"/b", "/a"}), defaults);
    RecentItems::add(item(Kind::images, {"/a", "/b"}), defaults);
    EXPECT_EQ(idsOf(RecentItems::load(defaults)),
              (std::vector<std::string>{"images:/a|/b", "files:/b|/a", "files:/a|/b"}));
}

TEST_F(RecentItemsTest, PathsHoldingTheSeparatorNeverShareAnId) {
    // Each pair joins to the same text with a bare "|"; both entries must stay in the list.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> pairs = {
        {{"/a|b", "/c"}, {"/a", "b|/c"}},
        {{"/a\\", "|/b"}, {"/a\\|", "/b"}},
        {{"/a|", "/b"}, {"/a", "|/b"}},
    };
    // A settings file of its own for each pair makes the expected size of 2 count that pair only.
    // With a bare separator the first pair would give "/a|b|/c" both times, and the second
    // addition would replace the first.
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [first, second] = pairs[i];
        SCOPED_TRACE(first[0] + " / " + second[0]);
        EXPECT_NE(item(Kind::files, first).id(), item(Kind::files, second).id());
        AppDefaults store{folder / ("pair" + std::to_string(i) + ".json")};
        RecentItems::add(item(Kind::files, first), store);
        RecentItems::add(item(Kind::files, second), store);
        EXPECT_EQ(RecentItems::load(store).size(), 2u);
    }
}

TEST_F(RecentItemsTest, TheListKeepsTheTwelveNewest) {
    // Thirteen additions, /p0 to /p12, are one more than the list holds. The first one added, /p0,
    // falls off the end, which leaves /p12 in front and /p1 last.
    for (int i = 0; i < 13; ++i) RecentItems::add(item(Kind::patch, {"/p" + std::to_string(i)}), defaults);
    std::vector<RecentItem> items = RecentItems::load(defaults);
    ASSERT_EQ(items.size(), 12u);
    EXPECT_EQ(items.front().id(), "patch:/p12");
    EXPECT_EQ(items.back().id(), "patch:/p1");
}

TEST_F(RecentItemsTest, StoredFormAndItsRoundTrip) {
    RecentItem merge = item(Kind::merge, {"", "/m/mine.txt", "/m/theirs.txt", ""});
    merge.date = Clock::time_point(std::chrono::milliseconds(978'307'200'500));  // half a second after 2001
    RecentItems::add(merge, defaults);
    nlohmann::json stored = *defaults.value(RecentItems::kSettingKey);
    ASSERT_TRUE(stored.is_array());
    EXPECT_EQ(stored[0]["kind"], "merge");
    EXPECT_EQ(stored[0]["paths"], (nlohmann::json{"", "/m/mine.txt", "/m/theirs.txt", ""}));
    // The stored date counts seconds from the start of 2001 in UTC, while the clock counts from
    // 1970: 978307200.5 - 978307200 = 0.5. One half is exact in binary, so the round trip below
    // can compare whole entries for equality.
    EXPECT_DOUBLE_EQ(stored[0]["date"].get<double>(), 0.5);
    EXPECT_EQ(RecentItems::load(AppDefaults(folder / "settings.json")), std::vector<RecentItem>{merge});
}

TEST_F(RecentItemsTest, AnUnreadableListIsEmptyAndReplacedByTheNextAddition) {
    // A string, an object and a number are all valid JSON but not an array. Loading must give an
    // empty list for each, and the next addition must start a new list instead of failing on the
    // old value.
    for (const nlohmann::json& stored : {nlohmann::json("text"), nlohmann::json::object(), nlohmann::json(12)}) {
        SCOPED_TRACE(stored.dump());
        defaults.setValue(RecentItems::kSettingKey, stored);
        EXPECT_TRUE(RecentItems::load(defaults).empty());
        RecentItems::add(item(Kind::patch, {"/fix.patch"}), defaults);
        EXPECT_EQ(idsOf(RecentItems::load(defaults)), std::vector<std::string>{"patch:/fix.patch"});
    }
}

TEST_F(RecentItemsTest, AnEntryThatDoesNotDecodeIsDroppedAlone) {
    const nlohmann::json good = {{"kind", "files"}, {"paths", {"/a", "/b"}}, {"date", 10.0}};
    // In turn: an unknown kind, a missing date, paths that are a string instead of an array, a
    // path that is a number, an entry that is a bare string, and null.
    for (const nlohmann::json& bad : {nlohmann::json{{"kind", "movies"}, {"paths", {"/a"}}, {"date", 1}},
                                      nlohmann::json{{"kind", "files"}, {"paths", {"/a"}}},
                                      nlohmann::json{{"kind", "files"}, {"paths", "/a"}, {"date", 1}},
                                      nlohmann::json{{"kind", "files"}, {"paths", {1}}, {"date", 1}},
                                      nlohmann::json("files:/a|/b"), nlohmann::json()}) {
        SCOPED_TRACE(bad.dump());
        // The bad entry comes first, so the good one is found only if decoding goes on after a
        // failure.
        defaults.setValue(RecentItems::kSettingKey, nlohmann::json{bad, good});
        EXPECT_EQ(idsOf(RecentItems::load(defaults)), std::vector<std::string>{"files:/a|/b"});
        RecentItems::add(item(Kind::patch, {"/fix.patch"}), defaults);
        EXPECT_EQ(idsOf(RecentItems::load(defaults)), (std::vector<std::string>{"patch:/fix.patch", "files:/a|/b"}));
    }
}

TEST(RecentItemTest, Titles) {
    struct Case {
        Kind kind;
        std::vector<std::string> paths;
        std::string title;
    };
    // Names are last path components, and a trailing slash does not count: "/x/left/" gives
    // "left". With one side empty, a two-sided title drops the arrow and shows the other name.
    // Merge titles take the second and third of the four paths and keep the " + " even when a name
    // is empty, hence the two spaces in "Merge  + theirs.txt".
    const Case cases[] = {
        {Kind::files, {"/x/a.txt", "/y/b.txt"}, "a.txt ↔ b.txt"},
        {Kind::files, {"/x/a.txt", ""}, "a.txt"},
        {Kind::folders, {"/x/left/", "/y/right"}, "left ↔ right"},
        {Kind::tables, {"", "/t/b.csv"}, "b.csv"},
        {Kind::merge, {"/x/base.txt", "/x/mine.txt", "/x/theirs.txt", "/x/out.txt"}, "Merge mine.txt + theirs.txt"},
        {Kind::merge, {"", "/x/mine.txt", "/x/theirs.txt", ""}, "Merge mine.txt + theirs.txt"},
        {Kind::merge, {"/x/base.txt", "", "/x/theirs.txt", ""}, "Merge  + theirs.txt"},
        {Kind::resolve, {"/x/conflicted.txt"}, "Resolve conflicted.txt"},
        {Kind::patch, {"/x/fix.patch"}, "Patch fix.patch"},
        {Kind::patch, {""}, "Patch "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ((RecentItem{c.kind, c.paths, {}}.title()), c.title);
    }
}

}  // namespace
}  // namespace brindleaf
