/*
 * Exercises FolderMerger::write() on real files, from the checks on the result folder to copies,
 * conflicts, stopping and line merges. A typical test fills the three input folders, lets write()
 * analyze and merge them into a "result" folder that doesn't exist yet, then compares the report
 * and the files on disk. Tests that need a hand-edited plan or several targets call analyze() and
 * FolderMerger::write() themselves. Report lists are compared in plan order, so the order of the
 * expected paths matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/cancellation.h"
#include "core/base/file_system_test_support.h"
#include "core/base/test_support.h"
#include "core/folder_merge/folder_merge_test_support.h"
#include "core/folder_merge/folder_merger.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Resolution = FolderMergeResolution;

// The explicit length is needed because of the zero byte: a string built from the pointer alone
// would end after two bytes.
const std::string kBinary("\x01\x02\x00\x03 binary", 12);

class FolderMergeWriterTest : public testing::ThreeTreesTest {
protected:
    fs::path result() const { return m_temporary / "result"; }
    std::string read(const std::string& path) const { return testing::readFile(result() / path); }

    // Analyzes the folders afresh on each call. The result folder has to be new or empty, so a
    // second call in a test must remove it first.
    FolderMergeReport write(const std::map<std::string, Resolution>& resolutions = {},
                            SyncProgress* progress = nullptr) {
        return FolderMerger::write(analyze(), resolutions, result(), progress);
    }

    // Every entry below the result folder, as relative paths, folders with a trailing "/".
    std::vector<std::string> tree() const {
        std::vector<std::string> names;
        // The iteration order is unspecified, so the names are sorted below to compare with fixed
        // lists. It throws if the result folder doesn't exist.
        for (const auto& entry : fs::recursive_directory_iterator(result())) {
            std::string name = entry.path().lexically_relative(result()).string();
            // is_directory() follows links, so a link to a folder is excluded by hand and listed
            // without the slash.
            names.push_back(entry.is_directory() && !entry.is_symlink() ? name + "/" : name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Temporary files a failed or finished write could have left in the result.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const std::string& name : tree()) {
            if (name.find(".brindleaf-") != std::string::npos) names.push_back(name);
        }
        return names;
    }
};

TEST(FolderMergeSiblingNameTest, SuffixGoesBeforeTheExtension) {
    struct Row {
        const char* name;
        const char* suffix;
        int counter;
        const char* sibling;
    };
    // Only the last extension counts, so "archive.tar.gz" splits before ".gz". A leading dot
    // starts no extension, and the bare dot of "trailing." stays with the stem. Counters above 1
    // follow the suffix.
    const Row rows[] = {
        {"notes.txt", " (right)", 1, "notes (right).txt"}, {"Makefile", " (right)", 1, "Makefile (right)"},
        {".bashrc", " (left)", 1, ".bashrc (left)"},       {"archive.tar.gz", " (right)", 1, "archive.tar (right).gz"},
        {"trailing.", " (right)", 1, "trailing. (right)"}, {"notes.txt", " (right)", 2, "notes (right) 2.txt"},
        {"Makefile", " (left)", 3, "Makefile (left) 3"},
    };
    for (const Row& row : rows) EXPECT_EQ(FolderMerger::siblingName(row.name, row.suffix, row.counter), row.sibling);
}

// A bind mount shows an input under a path that does not say so: writing there would write into
// the input.
TEST_F(FolderMergeWriterTest, ResultFolderInsideAnInputThroughABindMountIsRefused) {
    FolderMergePlan plan = analyze();
    testing::TestMount bind = testing::TestMount::bind(m_temporary / "left", m_temporary / "shown again");
    if (!bind.unavailable().empty()) GTEST_SKIP() << "no bind mount here: " << bind.unavailable();
    try {
        FolderMerger::write(plan, {}, m_temporary / "shown again" / "out");
        FAIL() << "expected a refusal";
    } catch (const FolderMergeError& error) {
        EXPECT_EQ(error.kind(), FolderMergeError::Kind::outputInsideInput);
    }
    EXPECT_FALSE(fs::exists(m_temporary / "left" / "out"));
}

TEST_F(FolderMergeWriterTest, ResultFolderChecks) {
    FolderMergePlan plan = analyze();
    // Gives the refusal, or nothing if the write succeeded. Errors of other types pass through and
    // fail the test.
    auto failure = [&](const fs::path& folder) -> std::optional<FolderMergeError> {
        try {
            FolderMerger::write(plan, {}, folder);
        } catch (const FolderMergeError& error) {
            return error;
        }
        return std::nullopt;
    };
    const std::string inside = "The result folder can't be inside one of the folders being merged.";
    // An input itself, a path below one that doesn't exist yet, and "right/./x/..", which is
    // "right" once its dots are resolved.
    for (const fs::path& folder :
         {m_temporary / "left", m_temporary / "base" / "sub" / "deeper", m_temporary / "right" / "." / "x" / ".."}) {
        SCOPED_TRACE(folder);
        std::optional<FolderMergeError> error = failure(folder);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->description(), inside);
        EXPECT_EQ(error->recoverySuggestion(), "Choose a folder somewhere else.");
    }
    EXPECT_FALSE(fs::exists(m_temporary / "base" / "sub"));

    // Through a symbolic link to an input.
    ::symlink((m_temporary / "left").c_str(), (m_temporary / "alias").c_str());
    // Neither path is a textual prefix of the other, so comparing them as written isn't enough to
    // see that "alias/out" lies in the left folder.
    std::optional<FolderMergeError> throughLink = failure(m_temporary / "alias" / "out");
    ASSERT_TRUE(throughLink);
    EXPECT_EQ(throughLink->kind(), FolderMergeError::Kind::outputInsideInput);
    EXPECT_FALSE(fs::exists(m_temporary / "left" / "out"));

    m_temporary.write("full/thing", "x");
    std::optional<FolderMergeError> full = failure(m_temporary / "full");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->description(), "The result folder must be new or empty.");
    EXPECT_EQ(full->recoverySuggestion(),
              "\u201Cfull\u201D already contains items. Choose an empty folder so nothing is overwritten.");
    EXPECT_EQ(full->path(), (m_temporary / "full").string());

    m_temporary.write("only-ds/.DS_Store", "x");
    EXPECT_FALSE(failure(m_temporary / "only-ds"));
    EXPECT_FALSE(failure(m_temporary / "new" / "nested" / "result"));
    EXPECT_TRUE(fs::is_directory(m_temporary / "new" / "nested" / "result"));

    // A plain file can't be opened as a folder, so a system error is thrown here instead of a
    // refusal.
    m_temporary.write("a-file", "x");
    EXPECT_THROW(FolderMerger::write(plan, {}, m_temporary / "a-file"), Error);
}

TEST_F(FolderMergeWriterTest, OutcomesAndFolders) {
    put("left", "added/left.txt", "L");
    put("right", "right.txt", "R");
    everywhere("same.txt", "S");
    everywhere("changed.txt", "old");
    put("right", "changed.txt", "new");
    put("base", "gone-both.txt", "g");
    // Deleted on the left and unchanged on the right: the deletion wins.
    everywhere("gone-left.txt", "g");
    fs::remove(m_temporary / "left" / "gone-left.txt");
    fs::create_directories(m_temporary / "left" / "empty-new");
    // An empty folder in the base and right but not the left is one the left deleted, so it must
    // not appear in the result.
    fs::create_directories(m_temporary / "base" / "empty-old");
    fs::create_directories(m_temporary / "right" / "empty-old");
    ::symlink("same.txt", (m_temporary / "left" / "link").c_str());

    SyncProgress progress(6);
    FolderMergeReport report = write({}, &progress);
    EXPECT_THAT(report.written, ElementsAre("added/left.txt", "changed.txt", "link", "right.txt", "same.txt"));
    EXPECT_THAT(report.failed, IsEmpty());
    EXPECT_FALSE(report.wasStopped);
    EXPECT_THAT(tree(),
                ElementsAre("added/", "added/left.txt", "changed.txt", "empty-new/", "link", "right.txt", "same.txt"));
    EXPECT_EQ(read("changed.txt"), "new");
    // The link itself is copied, not the file it points to.
    EXPECT_EQ(fs::read_symlink(result() / "link"), "same.txt");
    // Seven items finish: the five written ones and the two deletions, which write nothing but
    // still count.
    EXPECT_EQ(progress.completed(), 7);
    EXPECT_EQ(progress.currentPath(), "same.txt");
}

TEST_F(FolderMergeWriterTest, ResolutionsOfConflicts) {
    everywhere("bin.dat", "base");
    // Binary on both sides, so no line merge applies and, without a resolution, both versions are
    // kept.
    put("left", "bin.dat", kBinary + "L");
    put("right", "bin.dat", kBinary + "R");
    everywhere("pick-left", "base");
    put("left", "pick-left", kBinary + "L");
    put("right", "pick-left", kBinary + "R");
    everywhere("pick-right", "base");
    put("left", "pick-right", kBinary + "L");
    put("right", "pick-right", kBinary + "R");
    // Changed on the left, deleted on the right. The next two files are such conflicts without a
    // resolution, where the changed version is kept.
    everywhere("omit", "base");
    put("left", "omit", "changed");
    fs::remove(m_temporary / "right" / "omit");
    everywhere("deleted-right", "base");
    put("left", "deleted-right", "changed");
    fs::remove(m_temporary / "right" / "deleted-right");
    everywhere("deleted-left", "base");
    put("right", "deleted-left", "changed");
    fs::remove(m_temporary / "left" / "deleted-left");
    // Another item already uses the first sibling name.
    put("left", "bin (right).dat", "taken");

    // "same.txt" isn't in the plan: a resolution for an unknown path has no effect.
    FolderMergeReport report = write({{"pick-left", Resolution::useLeft},
                                      {"pick-right", Resolution::useRight},
                                      {"omit", Resolution::omit},
                                      {"same.txt", Resolution::omit}});
    EXPECT_THAT(report.written,
                ElementsAre("bin (right).dat", "bin.dat", "deleted-left", "deleted-right", "pick-left", "pick-right"));
    EXPECT_THAT(report.keptBoth, ElementsAre("bin.dat"));
    EXPECT_THAT(report.failed, IsEmpty());
    EXPECT_EQ(read("bin.dat"), kBinary + "L");
    // The first sibling name belongs to a plan item, so the counter moves on to 2.
    EXPECT_EQ(read("bin (right) 2.dat"), kBinary + "R");
    EXPECT_EQ(read("bin (right).dat"), "taken");
    EXPECT_EQ(read("pick-left"), kBinary + "L");
    EXPECT_EQ(read("pick-right"), kBinary + "R");
    EXPECT_EQ(read("deleted-left"), "changed");
    EXPECT_FALSE(fs::exists(result() / "omit"));
}

TEST_F(FolderMergeWriterTest, FileFacingAFolderIsKeptBesideIt) {
    // The left turned the folder "docs" into a file; the right kept the folder and added to it.
    put("base", "docs/old.txt", "old");
    put("base", "docs/edited.txt", "v1");
    put("left", "docs", "now a file");
    // Unchanged on the right, so the left's deletion of "docs/old.txt" would win if the folder
    // weren't kept. "docs/edited.txt" is a conflict instead, because the right changed what the
    // left deleted.
    put("right", "docs/old.txt", "old");
    put("right", "docs/edited.txt", "v2");
    put("right", "docs/new.txt", "new");
    // The right has a file where the left has a folder.
    put("right", "notes.md", "a file");
    put("left", "notes.md/inside.md", "inside");

    FolderMergeReport report = write();
    EXPECT_THAT(report.keptBoth, ElementsAre("docs", "notes.md"));
    EXPECT_THAT(tree(), ElementsAre("docs (left)", "docs/", "docs/edited.txt", "docs/new.txt", "docs/old.txt",
                                    "notes (right).md", "notes.md/", "notes.md/inside.md"));
    EXPECT_EQ(read("docs (left)"), "now a file");
    EXPECT_EQ(read("docs/old.txt"), "old");
    EXPECT_EQ(read("docs/edited.txt"), "v2");
    EXPECT_EQ(read("notes (right).md"), "a file");

    // Leaving the file out leaves what the plan says of the folder.
    fs::remove_all(result());
    // Omitting the file also stops "docs" from being a kept folder, so the left's deletion of the
    // unchanged "docs/old.txt" takes effect.
    FolderMergeReport omitted = write({{"docs", Resolution::omit}});
    EXPECT_THAT(omitted.keptBoth, ElementsAre("notes.md"));
    EXPECT_FALSE(fs::exists(result() / "docs (left)"));
    EXPECT_FALSE(fs::exists(result() / "docs" / "old.txt"));
}

TEST_F(FolderMergeWriterTest, ItemsThatCannotBeWrittenAreReported) {
    ::mkfifo((m_temporary / "left" / "pipe").c_str(), 0600);
    put("left", ".DS_Store", "x");
    // The result may hold a ".DS_Store" and still pass as empty, which lets a planned item meet an
    // existing file.
    fs::create_directories(result());
    m_temporary.write("result/.DS_Store", "existing");
    // The default options leave ".DS_Store" out, so plan it by hand.
    FolderMergePlan plan = analyze();
    plan.items.push_back({".DS_Store", std::nullopt, m_temporary / "left" / ".DS_Store", std::nullopt,
                          FolderMergeItem::Outcome::takeLeft("Added")});
    FolderMergeReport report = FolderMerger::write(plan, {}, result());
    // The pipe fails first, and the run goes on to the item added by hand.
    ASSERT_EQ(report.failed.size(), 2u);
    EXPECT_EQ(report.failed[0].path, "pipe");
    EXPECT_EQ(report.failed[1].path, ".DS_Store");
    EXPECT_THAT(report.failed[1].message, ::testing::HasSubstr("File exists"));
    EXPECT_EQ(read(".DS_Store"), "existing");
    EXPECT_THAT(report.written, IsEmpty());
}

TEST_F(FolderMergeWriterTest, StoppingKeepsWhatWasWritten) {
    put("left", "a", "a");
    put("left", "b", "b");
    FolderMergePlan plan = analyze();
    // Added by hand to show that plan folders are created before the first check for a stop.
    plan.folders.push_back("made");
    std::stop_source stop;
    stop.request_stop();
    SyncProgress progress(2);
    // The scope makes the stop token current just for this call, so the checks below run without
    // it.
    FolderMergeReport report = [&] {
        CancellationScope scope(stop.get_token());
        return FolderMerger::write(plan, {}, result(), &progress);
    }();
    EXPECT_TRUE(report.wasStopped);
    EXPECT_THAT(report.written, IsEmpty());
    // The stop is noticed before the first item starts, so no file counts as failed and no
    // progress is made.
    EXPECT_THAT(report.failed, IsEmpty());
    EXPECT_EQ(progress.completed(), 0);
    EXPECT_THAT(tree(), ElementsAre("made/"));
}

TEST_F(FolderMergeWriterTest, TextConflictsAreMergedWithMarkers) {
    everywhere("notes.txt", "one\ntwo\nthree\n");
    put("left", "notes.txt", "one\nTWO from the left\nthree\n");
    put("right", "notes.txt", "one\nTWO from the right\nthree\n");
    // Added on both sides with different text, so the merge runs with an empty base.
    put("left", "new.txt", "left start\n");
    put("right", "new.txt", "right start\n");

    FolderMergeReport report = write();
    EXPECT_THAT(report.written, ElementsAre("new.txt", "notes.txt"));
    EXPECT_THAT(report.withConflictMarkers, ElementsAre("new.txt", "notes.txt"));
    EXPECT_THAT(report.keptBoth, IsEmpty());
    EXPECT_THAT(report.savedAsUTF8, IsEmpty());
    std::string merged = read("notes.txt");
    for (const char* marker : {"<<<<<<< left\n", "\n||||||| base\n", "\n=======\n", "\n>>>>>>> right\n"})
        EXPECT_THAT(merged, ::testing::HasSubstr(marker));
    EXPECT_THAT(merged, ::testing::HasSubstr("TWO from the left\n"));
    EXPECT_THAT(merged, ::testing::HasSubstr("TWO from the right\n"));
    // The two marker lines touch because the base part has no lines.
    EXPECT_THAT(read("new.txt"), ::testing::HasSubstr("||||||| base\n=======\n"));
    EXPECT_THAT(leftovers(), IsEmpty());
}

TEST_F(FolderMergeWriterTest, MergedTextIsExact) {
    everywhere("notes.txt", "one\ntwo\nthree\n");
    put("left", "notes.txt", "one\nTWO from the left\nthree\n");
    put("right", "notes.txt", "one\nTWO from the right\nthree\n");
    everywhere("apart.txt", "a\nb\nc\nd\ne\n");
    put("left", "apart.txt", "A\nb\nc\nd\ne\n");
    put("right", "apart.txt", "a\nb\nc\nd\nE");  // also drops the final line feed
    put("left", "no-base.txt", "same\nleft\n");
    put("right", "no-base.txt", "same\nright\n");

    FolderMergeReport report = write();
    EXPECT_THAT(report.written, ElementsAre("apart.txt", "no-base.txt", "notes.txt"));
    EXPECT_THAT(report.withConflictMarkers, ElementsAre("no-base.txt", "notes.txt"));
    EXPECT_EQ(read("notes.txt"),
              "one\n<<<<<<< left\nTWO from the left\n||||||| base\ntwo\n=======\nTWO from the right\n>>>>>>> right\n"
              "three\n");
    EXPECT_EQ(read("apart.txt"), "A\nb\nc\nd\nE");
    EXPECT_THAT(read("no-base.txt"), ::testing::HasSubstr("||||||| base\n=======\n"));
}

TEST_F(FolderMergeWriterTest, MergedTextFallsBackToUtf8AndKeepsTheLeftLineEnding) {
    everywhere("menu.txt", "a\r\n");
    // The byte E9 followed by a carriage return is not valid UTF-8, so the left can't be read as
    // UTF-8.
    put("left", "menu.txt", "caf\xE9\r\n");             // Windows-1252
    put("right", "menu.txt", "a\r\n\xE4\xB8\xAD\r\n");  // a character Windows-1252 lacks
    FolderMergeReport report = write();
    ASSERT_THAT(report.written, ElementsAre("menu.txt"));
    EXPECT_THAT(report.savedAsUTF8, ElementsAre("menu.txt"));
    std::string merged = read("menu.txt");
    // The E9 byte of the left becomes the UTF-8 pair C3 A9 for the same letter.
    EXPECT_THAT(merged, ::testing::HasSubstr("caf\xC3\xA9\r\n"));
    EXPECT_THAT(merged, ::testing::HasSubstr("\xE4\xB8\xAD\r\n"));
    EXPECT_EQ(merged.find("\n<"), std::string::npos) << "every line ends with CR LF";
}

TEST_F(FolderMergeWriterTest, MergedTextKeepsTheLeftMode) {
    struct Case {
        const char* name;
        mode_t left;
        mode_t right;
    };
    // The three rows keep an execute bit the right lacks, keep private text from opening up to the
    // right's 0666, and keep an execute bit of the right from spreading to the left's 0644.
    const Case cases[] = {{"script.sh", 0755, 0644}, {"private.txt", 0600, 0666}, {"plain.txt", 0644, 0755}};
    for (const Case& c : cases) {
        everywhere(c.name, "one\n");
        // Both sides add a different line, so each file goes through the line merge and not a
        // plain copy.
        put("left", c.name, "one\nleft\n");
        put("right", c.name, "one\nright\n");
        ::chmod((m_temporary / "left" / c.name).c_str(), c.left);
        ::chmod((m_temporary / "right" / c.name).c_str(), c.right);
    }
    FolderMergeReport report = write();
    EXPECT_THAT(report.failed, IsEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat st;
        ASSERT_EQ(::stat((result() / c.name).c_str(), &st), 0);
        // The wider mask would also show a set-user-ID, set-group-ID or sticky bit.
        EXPECT_EQ(st.st_mode & 07777, c.left);
    }
}

TEST_F(FolderMergeWriterTest, MergingAVersionThatIsNotText) {
    everywhere("data", "base\n");
    put("left", "data", kBinary);
    put("right", "data", "text\n");
    // The line merge is asked for by name, and the binary left then fails to load as text before
    // anything is written.
    FolderMergeReport report = write({{"data", Resolution::mergeText}});
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0].message, "One version is not text, so it can't be merged line by line.");
    EXPECT_THAT(report.written, IsEmpty());
    EXPECT_FALSE(fs::exists(result() / "data"));
    EXPECT_THAT(leftovers(), IsEmpty());
}

}  // namespace
}  // namespace brindleaf
