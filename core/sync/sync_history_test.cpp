/*
 * Checks the record of the last sync along its whole path: stamps are matched against items, a
 * comparison becomes a record, the record passes through its JSON text, and a store keeps it in a
 * file named after the ordered pair of roots. The comparison trees are built in memory, while the
 * tests that save use temporary folders. One test hands a loaded record to the planner, since a
 * name altered in the file would change what the next sync does. Damaged records are expected to
 * read as absent, but failures to save or remove must throw.
 */
#include "core/sync/sync_history.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/base/error.h"
#include "core/base/test_support.h"
#include "core/base/unicode.h"
#include "core/sync/sync_planner.h"
#include "core/sync/sync_test_support.h"

namespace brindleaf {
namespace {

using namespace synctest;
using ::testing::ElementsAre;
using ::testing::Key;
using Entry = SyncHistory::Entry;
using Stamp = SyncHistory::Stamp;
using S = FolderComparisonStatus;

TEST(SyncHistoryStampTest, Matching) {
    struct Case {
        Stamp stamp;
        std::optional<FolderItem> item;
        bool matches;
    };
    // Size and date both have to agree. A gap of 0.0019 s in either direction still matches and
    // 0.002 s no longer does, while a missing date matches only another missing date.
    const Case cases[] = {
        {{5, at(100.0)}, file(5, 100.0019), true},
        {{5, at(100.0)}, file(5, 99.9981), true},
        {{5, at(100.0)}, file(5, 100.002), false},
        {{5, at(100.0)}, file(6, 100.0), false},
        {{5, std::nullopt}, file(5, std::nullopt), true},
        {{5, std::nullopt}, file(5, 100.0), false},
        {{5, at(100.0)}, file(5, std::nullopt), false},
        {{0, at(1000.0)}, folder(1000.0), false},
        {{0, at(1000.0)}, link("x"), true},  // only folders are told apart by kind
        {{5, at(100.0)}, std::nullopt, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(c.stamp.matches(c.item), c.matches) << "case " << i;
    }
}

TEST(SyncHistoryTest, RecordingKeepsAgreeingItemsAndCarriesDisagreeingOnes) {
    Entry previousEntry{false, Stamp{1, at(1)}, Stamp{1, at(1)}};
    SyncHistory previous("/L", "/R", at(10),
                         {{"changed", previousEntry},
                          {"gone", previousEntry},
                          {"same", previousEntry},
                          {"dir/only-left", previousEntry}});
    FolderComparisonResult result = comparison({
        leaf("same", file(2, 20), file(2, 21), S::identical),
        leaf("changed", file(3), file(4), S::different),
        leaf("fresh", file(5), std::nullopt, S::leftOnly),
        branch("dir", folder(), folder(), S::different, {leaf("dir/only-left", file(6), std::nullopt, S::leftOnly)}),
        branch("dirs-differ", folder(), std::nullopt, S::leftOnly, {}),
    });
    // The record stores normalised roots, so these spellings come out as "/L" and "/R" below.
    result.left = "/L/./x/..";
    result.right = "/R/";

    // Without an earlier record a disagreeing file gets no entry, as there is no agreed state to
    // remember. "dir" is recorded although its contents differ, because it is a folder on both
    // sides; "dirs-differ" is missing on the right and stays out.
    SyncHistory first = SyncHistory::recording(result, std::nullopt, at(50));
    EXPECT_THAT(first.entries, ElementsAre(Key("dir"), Key("same")));
    EXPECT_EQ(first.entries.at("same"), (Entry{false, Stamp{2, at(20)}, Stamp{2, at(21)}}));
    EXPECT_EQ(first.entries.at("dir"), (Entry{true, std::nullopt, std::nullopt}));
    EXPECT_EQ(first.left, "/L");
    EXPECT_EQ(first.right, "/R");
    EXPECT_EQ(first.date, at(50));

    // The earlier record now fills in what disagrees: "changed" and "dir/only-left" keep their old
    // stamps. "gone" is dropped because the comparison has no such path, and "fresh" stays out
    // because the earlier record doesn't know it either.
    SyncHistory next = SyncHistory::recording(result, previous, at(60));
    EXPECT_THAT(next.entries, ElementsAre(Key("changed"), Key("dir"), Key("dir/only-left"), Key("same")));
    EXPECT_EQ(next.entries.at("changed"), previousEntry);
    EXPECT_EQ(next.entries.at("dir/only-left"), previousEntry);
    EXPECT_EQ(next.entries.at("same").left, (Stamp{2, at(20)}));
}

TEST(SyncHistoryTest, JsonForm) {
    // The entries are given with "f/x.txt" first but are written sorted. Dates become
    // milliseconds, so 1714566896.5 s is written as 1714566896500, and a missing date leaves its
    // key out.
    SyncHistory history("/a/b", "/c", at(1714566896.5),
                        {{"f/x.txt", Entry{false, Stamp{12, at(1714566000.25)}, Stamp{12, std::nullopt}}},
                         {"f", Entry{true, std::nullopt, std::nullopt}}});
    EXPECT_EQ(history.encoded(),
              R"({"date":1714566896500,"entries":{"f":{"isFolder":true},"f/x.txt":{"isFolder":false,"left":)"
              R"({"modified":1714566000250,"size":12},"right":{"size":12}}},"left":"/a/b","right":"/c"})");
    EXPECT_EQ(SyncHistory::decode(history.encoded()), history);

    // Fractional milliseconds and escaped slashes are read too.
    std::optional<SyncHistory> read = SyncHistory::decode(
        R"({"left":"\/a","right":"\/b","date":1000.5,"entries":{"p":{"isFolder":false,"left":{"size":1,"modified":2.25}}}})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->left, "/a");
    EXPECT_NEAR(syncsupport::millisecondsSince1970(read->date), 1000.5, 1e-6);
    EXPECT_NEAR(syncsupport::millisecondsSince1970(*read->entries.at("p").left->modified), 2.25, 1e-6);
    EXPECT_FALSE(read->entries.at("p").right);

    // One bad part refuses the whole record instead of yielding a partial one: a missing root,
    // date or entry list, a value of the wrong type, a date far out of range, an entry without
    // isFolder, or a stamp whose size is missing or negative.
    for (
        const char* bad : {
            "",
            "[]",
            "{}",
            R"({"left":"/a","right":"/b","date":1})",
            R"({"left":"/a","right":"/b","entries":{}})",
            R"({"left":1,"right":"/b","date":1,"entries":{}})",
            R"({"left":"/a","right":"/b","date":"x","entries":{}})",
            R"({"left":"/a","right":"/b","date":1e15,"entries":{}})",
            R"({"left":"/a","right":"/b","date":1,"entries":{"p":{"isFolder":false,"left":{"size":1,"modified":-1e16}}}})",
            R"({"left":"/a","right":"/b","date":1,"entries":{"p":{}}})",
            R"({"left":"/a","right":"/b","date":1,"entries":{"p":{"isFolder":false,"left":{}}}})",
            R"({"left":"/a","right":"/b","date":1,"entries":{"p":{"isFolder":false,"left":{"size":-1}}}})",
        }) {
        EXPECT_FALSE(SyncHistory::decode(bad)) << bad;
    }
}

// A name that is not UTF-8 comes back with its bytes, so that the next two-way sync still knows the
// file: deleted on one side since, it goes to the Trash on the other instead of coming back.
TEST(SyncHistoryTest, NamesThatAreNotUtf8KeepTheirBytes) {
    // 0xFF can't occur in UTF-8, and 0xC3 opens a two-byte sequence that is left unfinished when a
    // slash or the end of the name follows.
    const std::string bad = "bad\xFF.txt";
    const FolderComparisonResult synced = comparison({
        leaf(bad, file(3, 5), file(3, 5), S::identical),
        branch("d\xC3", folder(), folder(), S::identical,
               {leaf("d\xC3/caf\u00e9", file(1, 5), file(1, 5), S::identical)}),
    });
    SyncHistory recorded = SyncHistory::recording(synced, std::nullopt, at(10));
    // A root can hold such bytes too, and the store has to find the file again by them.
    recorded.left = "/L\xFE";
    testing::TemporaryFolder temporary;
    SyncHistoryStore store(temporary / "Sync History");
    store.save(recorded);
    const std::string text = testing::readFile(store.file(recorded.left, recorded.right));
    EXPECT_TRUE(unicode::isValidUtf8(text)) << text;
    std::optional<SyncHistory> loaded = store.load(recorded.left, recorded.right);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, recorded);
    EXPECT_THAT(loaded->entries, ElementsAre(Key(bad), Key("d\xC3"), Key("d\xC3/caf\u00e9")));

    // The remaining file has size 3 and date 5, just as in the loaded stamp, so it counts as
    // unchanged and is trashed. Under an altered name no entry would be found, and the file would
    // be copied back to the left.
    FolderComparisonResult deletedOnTheLeft = comparison({leaf(bad, std::nullopt, file(3, 5), S::rightOnly)});
    SyncPlan plan = SyncPlanner::plan(deletedOnTheLeft, SyncMode::updateBoth(), loaded);
    ASSERT_EQ(plan.operations.size(), 1u);
    EXPECT_EQ(plan.operations[0].action, SyncOperation::Action::moveToTrash);
    EXPECT_EQ(plan.operations[0].relativePath, bad);

    // Records written before, with such names replaced, read as they did.
    std::optional<SyncHistory> old = SyncHistory::decode(
        R"({"date":1,"entries":{"bad\ufffd.txt":{"isFolder":false,"left":{"size":1},"right":{"size":1}}},)"
        R"("left":"/a","right":"/b"})");
    ASSERT_TRUE(old);
    EXPECT_THAT(old->entries, ElementsAre(Key("bad\xEF\xBF\xBD.txt")));
    for (const char* bad : {
             R"({"byteEntries":{"6":{"isFolder":true}},"date":1,"entries":{},"left":"/a","right":"/b"})",
             R"({"byteEntries":{"zz":{"isFolder":true}},"date":1,"entries":{},"left":"/a","right":"/b"})",
             R"({"byteEntries":[],"date":1,"entries":{},"left":"/a","right":"/b"})",
             R"({"date":1,"entries":{},"left":"/a","leftBytes":"2f6","right":"/b"})",
             R"({"date":1,"entries":{},"left":"/a","right":"/b","rightBytes":7})",
         }) {
        // Malformed digits or a wrong JSON type in the byte fields refuse the whole record, even
        // though the plain fields beside them are valid.
        EXPECT_FALSE(SyncHistory::decode(bad)) << bad;
    }
}

TEST(SyncHistoryStoreTest, FileNameIsTheShortenedHashOfThePair) {
    SyncHistoryStore store("/h");
    // The literal pins the naming scheme: if the hash or its input changed, records already saved
    // would no longer be found.
    EXPECT_EQ(store.file("/a", "/b"), "/h/148c32fbefbb40c1555fcf69a5d463fe.json");
    EXPECT_EQ(store.file("/a/./", "/x/../b"), store.file("/a", "/b"));
    // The pair is ordered, so swapping the sides leads to a different record.
    EXPECT_NE(store.file("/b", "/a"), store.file("/a", "/b"));
    // Relative roots are taken from the current folder, like the compared folders themselves.
    EXPECT_EQ(store.file("x/./y", "/b"), store.file(std::filesystem::current_path() / "x" / "y", "/b"));
    EXPECT_EQ(SyncHistory("x", "/b", at(1), {}).left, (std::filesystem::current_path() / "x").string());
}

TEST(SyncHistoryStoreTest, SaveLoadForget) {
    testing::TemporaryFolder temporary;
    // Neither "deep" nor the folder below it exists yet, so loading and forgetting must cope with
    // that and saving must create both.
    SyncHistoryStore store(temporary / "deep" / "Sync History");
    EXPECT_FALSE(store.load("/a", "/b"));
    EXPECT_FALSE(store.hasHistory("/a", "/b"));
    EXPECT_NO_THROW(store.forget("/a", "/b"));

    SyncHistory history("/a", "/b", at(99), {{"x", Entry{false, Stamp{1, at(2)}, Stamp{1, at(2)}}}});
    store.save(history);
    EXPECT_TRUE(store.hasHistory("/a", "/b"));
    EXPECT_FALSE(store.hasHistory("/b", "/a"));
    EXPECT_EQ(store.load("/a", "/b"), history);
    EXPECT_FALSE(store.load("/b", "/a"));

    // A file that belongs to another pair under the same name reads as absent.
    SyncHistory foreign("/other", "/b", at(99), {});
    testing::TemporaryFolder scratch;
    scratch.write("x", foreign.encoded());
    std::filesystem::copy_file(scratch / "x", store.file("/a", "/b"),
                               std::filesystem::copy_options::overwrite_existing);
    // The name fits but the roots inside don't, so loading refuses the record, while hasHistory
    // still reports the file as present.
    EXPECT_FALSE(store.load("/a", "/b"));
    EXPECT_TRUE(store.hasHistory("/a", "/b"));

    // A corrupt file, or a folder in its place, is no history either.
    temporary.write("deep/Sync History/" + store.file("/a", "/b").filename().string(), "{not json");
    EXPECT_FALSE(store.load("/a", "/b"));

    // Forgetting works on a file that can't be decoded, so a corrupt record can still be cleared.
    store.forget("/a", "/b");
    EXPECT_FALSE(store.hasHistory("/a", "/b"));
}

TEST(SyncHistoryStoreTest, ForgetReportsAFailureToRemove) {
    testing::TemporaryFolder temporary;
    SyncHistoryStore store(temporary.path());
    // A non-empty folder where the file should be cannot be unlinked.
    std::filesystem::create_directories(store.file("/a", "/b") / "inside");
    EXPECT_FALSE(store.load("/a", "/b"));
    EXPECT_THROW(store.forget("/a", "/b"), Error);
}

TEST(SyncHistoryStoreTest, SaveReportsAnUnwritableFolder) {
    testing::TemporaryFolder temporary;
    temporary.write("blocker", "a file");
    // The parent is a regular file, so no folder can be created below it, whatever the user's
    // permissions are.
    SyncHistoryStore store(temporary / "blocker" / "Sync History");
    EXPECT_THROW(store.save(SyncHistory("/a", "/b", at(1), {})), Error);
}

}  // namespace
}  // namespace brindleaf
