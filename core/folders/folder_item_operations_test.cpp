/*
 * Runs the file operations on real files in a temporary folder and checks both the returned value
 * and what is left on disk. Refusals are checked by their reason through failureOf; where only
 * Error is expected, the concrete type is left open. The transfer tests read the returned report,
 * because transfer collects failures instead of throwing, and then look at source and destination
 * for leftovers. Tests that need user attributes or a bind mount skip themselves where the system
 * refuses them. One test changes the working folder of the whole process, so nothing else may
 * resolve relative paths while it runs.
 */
#include "core/folders/folder_item_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <stop_token>

#include "core/base/cancellation.h"
#include "core/base/file_system_test_support.h"
#include "core/base/test_support.h"
#include "core/folders/folder_comparer.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
namespace Ops = FolderItemOperations;
using Failure = Ops::Failure;

// Uses lstat, so a link gives its own date and not its target's. Fractions of a second are
// dropped, and an item that can't be read gives -1, which equals none of the dates the tests set.
long mtimeOf(const fs::path& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec : -1;
}

// Needs no offset, because FolderDate counts from 1970 just as st_mtim does; the tests compare the
// same number on both sides.
FolderDate secondsSince1970(long seconds) {
    return FolderDate(std::chrono::seconds(seconds));
}

// Only Failure is caught, so another exception leaves this function and fails the test by itself.
// When nothing is thrown, ADD_FAILURE has already marked the test as failed; the value returned
// after it only satisfies the signature, even for a caller that expects missing.
template <class F>
Failure::Reason failureOf(F&& operation) {
    try {
        operation();
    } catch (const Failure& failure) {
        return failure.reason();
    }
    ADD_FAILURE() << "no failure";
    return Failure::missing;
}

// Trimming takes line breaks as well as spaces, and names are refused only when they are exactly
// "." or "..", which is why "..." passes. Letters outside ASCII come back byte for byte.
TEST(FolderItemOperationsTest, ValidName) {
    struct Case {
        std::string name;
        std::optional<std::string> valid;
    };
    // The NUL case passes its length of 3, since a string built from the bare literal would end at
    // the NUL and become "a", a valid name.
    for (const Case& c :
         {Case{"", std::nullopt}, Case{"   ", std::nullopt}, Case{".", std::nullopt}, Case{"..", std::nullopt},
          Case{"a/b", std::nullopt}, Case{"a:b", std::nullopt}, Case{std::string("a\0b", 3), std::nullopt},
          Case{"  name.txt \n", "name.txt"}, Case{"...", "..."}, Case{"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}}) {
        EXPECT_EQ(Ops::validName(c.name), c.valid) << c.name;
    }
    Failure failure = Failure::makeInvalidName("a/b");
    EXPECT_EQ(failure.description(), "\u201Ca/b\u201D can't be used as a name.");
    EXPECT_EQ(failure.recoverySuggestion(),
              "Names can't be empty, contain \u201C/\u201D or a colon, or be \u201C.\u201D or \u201C..\u201D.");
}

TEST(FolderItemOperationsTest, Rename) {
    testing::TemporaryFolder temp;
    fs::path readme = temp.write("readme.txt", "r");
    fs::path upper = Ops::rename(readme, "README.txt");
    EXPECT_EQ(upper, temp / "README.txt");
    EXPECT_EQ(testing::readFile(upper), "r");

    // A case-only rename beside a different file must leave that file alone.
    fs::path notes = temp.write("notes", "mine");
    // This needs a file system that tells "notes" from "NOTES"; on one that ignores case, the
    // write would land in the first file.
    temp.write("NOTES", "someone else's");
    EXPECT_EQ(failureOf([&] { Ops::rename(notes, "NOTES"); }), Failure::alreadyExists);
    EXPECT_EQ(testing::readFile(temp / "NOTES"), "someone else's");
    EXPECT_EQ(testing::readFile(notes), "mine");

    // Another hard link to the same file is another item, not the item under a new spelling.
    fs::path linked = temp.write("linked", "shared");
    // Both names now lead to one inode, so comparing device and inode numbers alone would wrongly
    // take this for a rename of the item onto itself.
    fs::create_hard_link(linked, temp / "other-link");
    EXPECT_EQ(failureOf([&] { Ops::rename(linked, "other-link"); }), Failure::alreadyExists);
    EXPECT_TRUE(fs::exists(linked));

    fs::path a = temp.write("a", "a");
    temp.write("b", "b");
    try {
        // The name is trimmed before the check, so " b " collides with "b", and the message shows
        // the trimmed form.
        Ops::rename(a, " b ");
        ADD_FAILURE();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.description(), "An item named \u201Cb\u201D already exists in this folder.");
        EXPECT_EQ(failure.recoverySuggestion(), "Choose a different name.");
    }
    long before = mtimeOf(a);
    // The current name is no collision with itself: the same path comes back and the file's date
    // stays as it was.
    EXPECT_EQ(Ops::rename(a, "a"), a);
    EXPECT_EQ(mtimeOf(a), before);
    EXPECT_EQ(failureOf([&] { Ops::rename(a, ".."); }), Failure::invalidName);
    try {
        // A source that is gone is reported as missing, not as a bare system error, and the
        // suggestion points to a new comparison.
        Ops::rename(temp / "gone", "new");
        ADD_FAILURE();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.reason(), Failure::missing);
        EXPECT_EQ(failure.recoverySuggestion(), "Compare the folders again to see what changed.");
    }
    // A dangling link exists and can be renamed.
    fs::create_symlink(temp / "nowhere", temp / "dangling");
    // The link's target was never made, so an existence check that followed links would report the
    // item as missing.
    EXPECT_EQ(Ops::rename(temp / "dangling", "still"), temp / "still");
    EXPECT_TRUE(fs::is_symlink(temp / "still"));
}

TEST(FolderItemOperationsTest, CreateFolder) {
    testing::TemporaryFolder temp;
    temp.write("taken", "x");
    EXPECT_EQ(Ops::createFolder(" new ", temp.path()), temp / "new");
    EXPECT_TRUE(fs::is_directory(temp / "new"));
    // A plain file blocks the name just as a folder would.
    EXPECT_EQ(failureOf([&] { Ops::createFolder("taken", temp.path()); }), Failure::alreadyExists);
    EXPECT_EQ(failureOf([&] { Ops::createFolder("a:b", temp.path()); }), Failure::invalidName);
    // Missing parents are not created on the way.
    EXPECT_THROW(Ops::createFolder("x", temp / "missing/parent"), Error);
}

TEST(FolderItemOperationsTest, Dates) {
    testing::TemporaryFolder temp;
    fs::path source = temp.write("source", "s");
    fs::path target = temp.write("target", "t");
    ASSERT_TRUE(Ops::setModificationDate(secondsSince1970(1500000000), source, /*includingContents=*/false).empty());
    Ops::copyModificationDate(source, target);
    EXPECT_EQ(mtimeOf(target), 1500000000);
    // A missing target has to be a Failure with its reason, while for a missing source any Error
    // is enough.
    EXPECT_EQ(failureOf([&] { Ops::copyModificationDate(source, temp / "gone"); }), Failure::missing);
    EXPECT_THROW(Ops::copyModificationDate(temp / "gone", target), Error);
    // The item itself being gone throws, even though failures are otherwise returned as text. The
    // date passed here plays no part.
    EXPECT_EQ(failureOf([&] { Ops::setModificationDate(FolderDate(), temp / "gone", /*includingContents=*/true); }),
              Failure::missing);

    // Recursive changes reach everything below a folder but never what a link points to.
    temp.write("outside/keep", "k");
    // Gives the file outside the tree a date of its own, so a change that leaked through the link
    // would show.
    ASSERT_TRUE(Ops::setModificationDate(secondsSince1970(1000000000), temp / "outside/keep",
                                         /*includingContents=*/false)
                    .empty());
    temp.write("tree/sub/file", "f");
    fs::create_directory_symlink(temp / "outside", temp / "tree/link");
    EXPECT_TRUE(
        Ops::setModificationDate(secondsSince1970(1200000000), temp / "tree", /*includingContents=*/true).empty());
    // The link is in this list because its own date must change while the folder behind it stays
    // untouched.
    for (const char* path : {"tree", "tree/sub", "tree/sub/file", "tree/link"}) {
        EXPECT_EQ(mtimeOf(temp / path), 1200000000) << path;
    }
    EXPECT_EQ(mtimeOf(temp / "outside/keep"), 1000000000);

    // With contents, a link to a folder changes only itself.
    EXPECT_TRUE(
        Ops::setModificationDate(secondsSince1970(1300000000), temp / "tree/link", /*includingContents=*/true).empty());
    EXPECT_EQ(mtimeOf(temp / "outside/keep"), 1000000000);
    EXPECT_EQ(mtimeOf(temp / "tree/link"), 1300000000);
}

TEST(FolderItemOperationsTest, DateFailureIsReportedAsText) {
    // An item owned by another user refuses the change (checked as an unprivileged user, also when
    // the tests run as root); the failure names its full path.
    const std::string result = testing::asUnprivilegedUser([] {
        // The lambda hands its verdict back as text: empty when the failure is as expected,
        // otherwise the list of what was found, which the final check then prints.
        std::vector<std::string> failures =
            Ops::setModificationDate(secondsSince1970(1200000000), "/etc", /*includingContents=*/false);
        // Searching backwards from position 0 can only match at the start, so this asks whether
        // the text begins with "/etc: ". The system's wording after it is left open.
        if (failures.size() == 1 && failures[0].rfind("/etc: ", 0) == 0) return std::string();
        std::string found = "failures: ";
        for (const std::string& failure : failures) found += failure + "; ";
        return found;
    });
    EXPECT_EQ(result, "");
}

TEST(FolderItemOperationsTest, CopyTags) {
    testing::TemporaryFolder temp;
    fs::path tagged = temp.write("tagged", "x");
    fs::path plain = temp.write("plain", "x");
    fs::path target = temp.write("target", "x");
    // Tags are stored as a comma-separated list in this attribute. The size 8 is the length of
    // "Red,Blue" without its closing NUL. A file system without user attributes refuses the call,
    // and the test has nothing to check there.
    if (::setxattr(tagged.c_str(), "user.xdg.tags", "Red,Blue", 8, 0) != 0) GTEST_SKIP() << "no user attributes here";
    Ops::copyTags(tagged, target);
    EXPECT_EQ(FolderComparer::readTags(target), (std::vector<std::string>{"Red", "Blue"}));
    // The target still carries both tags from the first copy, so this shows that an untagged
    // source removes them and doesn't leave them in place.
    Ops::copyTags(plain, target);
    EXPECT_TRUE(FolderComparer::readTags(target).empty());
    EXPECT_EQ(failureOf([&] { Ops::copyTags(tagged, temp / "gone"); }), Failure::missing);
    EXPECT_THROW(Ops::copyTags(temp / "gone", target), Error);
}

TEST(FolderItemOperationsTest, Transfer) {
    testing::TemporaryFolder temp;
    temp.write("src/docs/a.txt", "a");
    temp.write("src/Docs/b.txt", "b");
    temp.write("src/deep/x/c.txt", "c");
    temp.write("src/taken.txt", "new");
    temp.write("dst/taken.txt", "old");
    fs::create_directories(temp / "dst");
    std::vector<Ops::TransferItem> items = {{temp / "src/docs/a.txt", "docs/a.txt"},
                                            {temp / "src/docs", "docs"},
                                            {temp / "src/Docs", "Docs"},
                                            {temp / "src/deep/x/c.txt", "deep/x/c.txt"},
                                            {temp / "src/taken.txt", "taken.txt"},
                                            {temp / "src/vanished", "vanished"}};
    Ops::TransferReport report = Ops::transfer(items, temp / "dst", /*keepingFolders=*/true, /*moving=*/false);
    // The report is in byte order, not list order: "D" sorts before "d", and "deep" before "docs".
    // "docs/a.txt" appears in none of the three lists, because the folder "docs" is transferred
    // too and brings it along.
    EXPECT_EQ(report.transferred, (std::vector<std::string>{"Docs", "deep/x/c.txt", "docs"}));
    EXPECT_EQ(report.skipped, std::vector<std::string>{"taken.txt"});
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0], "vanished: \u201Cvanished\u201D no longer exists.");
    EXPECT_EQ(testing::readFile(temp / "dst/taken.txt"), "old");
    EXPECT_EQ(testing::readFile(temp / "dst/deep/x/c.txt"), "c");
    EXPECT_EQ(testing::readFile(temp / "dst/docs/a.txt"), "a");
    EXPECT_TRUE(fs::exists(temp / "src/docs/a.txt"));  // copied, not moved

    // Without folder structure only the last name is used below the destination, which is made on
    // demand, while the report still gives the full relative path.
    Ops::TransferReport flat = Ops::transfer({{temp / "src/deep/x/c.txt", "deep/x/c.txt"}}, temp / "flat",
                                             /*keepingFolders=*/false, /*moving=*/true);
    EXPECT_EQ(flat.transferred, std::vector<std::string>{"deep/x/c.txt"});
    EXPECT_EQ(testing::readFile(temp / "flat/c.txt"), "c");
    EXPECT_FALSE(fs::exists(temp / "src/deep/x/c.txt"));

    // The destination is now an empty folder, as c.txt was moved out above, but it still lies
    // inside the item and must be refused.
    Ops::TransferReport into = Ops::transfer({{temp / "src/deep", "deep"}}, temp / "src/deep/x",
                                             /*keepingFolders=*/false, /*moving=*/true);
    EXPECT_TRUE(into.transferred.empty());
    EXPECT_EQ(into.failures, std::vector<std::string>{"deep: a folder can't be copied or moved into itself."});
    EXPECT_TRUE(fs::exists(temp / "src/deep/x"));
}

// A bind mount shows the item's own folder under another path: copying into it would copy the
// copy again, without end.
TEST(FolderItemOperationsTest, TransferIntoItselfThroughABindMountIsRefused) {
    testing::TemporaryFolder temp;
    temp.write("L/dir/inner/a.txt", "a");
    // After this, Lbind/dir/inner and L/dir/inner are one folder under two paths. Neither path
    // begins with the other, and resolving links doesn't bring them together, so comparing paths
    // can't find the overlap.
    testing::TestMount bind = testing::TestMount::bind(temp / "L", temp / "Lbind");
    if (!bind.unavailable().empty()) GTEST_SKIP() << "no bind mount here: " << bind.unavailable();
    for (bool moving : {false, true}) {
        SCOPED_TRACE(moving ? "moving" : "copying");
        Ops::TransferReport report = Ops::transfer({{temp / "L/dir", "dir"}}, temp / "Lbind/dir/inner",
                                                   /*keepingFolders=*/false, moving);
        EXPECT_TRUE(report.transferred.empty());
        EXPECT_EQ(report.failures, std::vector<std::string>{"dir: a folder can't be copied or moved into itself."});
        // This is where the first nested copy would appear if the refusal came too late.
        EXPECT_FALSE(fs::exists(temp / "L/dir/inner/dir"));
        EXPECT_EQ(testing::readFile(temp / "L/dir/inner/a.txt"), "a");
    }
}

TEST(FolderItemOperationsTest, AStoppedTransferEndsAfterTheItemUnderWay) {
    struct Case {
        int stopAfter;  // items finished when the stop is asked; -1: asked before the first
        std::vector<std::string> done;
        bool wasStopped;
    };
    const Case cases[] = {
        {-1, {}, true},
        {0, {"a.txt"}, true},
        {1, {"a.txt", "b"}, true},
        {2, {"a.txt", "b", "c.txt"}, false},  // asked during the last item: nothing was left
    };
    for (bool moving : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.stopAfter) + (moving ? ", moving" : ", copying"));
            testing::TemporaryFolder temp;
            temp.write("src/a.txt", "a");
            temp.write("src/b/inner.txt", "inner");
            temp.write("src/c.txt", "c");
            // Listed in reverse on purpose: the expected results start with a.txt, so the order of
            // work is the sorted one and not that of the list.
            const std::vector<Ops::TransferItem> items = {
                {temp / "src/c.txt", "c.txt"}, {temp / "src/b", "b"}, {temp / "src/a.txt", "a.txt"}};
            std::stop_source stop;
            if (c.stopAfter < 0) stop.request_stop();
            int finished = 0;
            Ops::TransferReport report = [&] {
                // Makes the token the current work's one for this thread, which is how transfer
                // finds it without a parameter. The scope ends with the lambda, before the checks
                // run.
                CancellationScope scope(stop.get_token());
                return Ops::transfer(items, temp / "dst", /*keepingFolders=*/true, moving, [&](const std::string&) {
                    // The old value of the counter is compared, so stopAfter is the index of the
                    // item just finished. With 1, the call for a.txt compares 0 and goes on, the
                    // call for b compares 1 and asks to stop, and c.txt is never started.
                    if (finished++ == c.stopAfter) stop.request_stop();
                });
            }();
            EXPECT_EQ(report.transferred, c.done);
            EXPECT_EQ(report.wasStopped, c.wasStopped);
            EXPECT_TRUE(report.failures.empty());
            for (const char* name : {"a.txt", "b", "c.txt"}) {
                const bool done = std::find(c.done.begin(), c.done.end(), name) != c.done.end();
                EXPECT_EQ(fs::exists(temp / "dst" / name), done) << name;
                // A source disappears only when its item was moved. Items that were not started
                // keep theirs in both modes.
                EXPECT_EQ(fs::exists(temp / "src" / name), !(moving && done)) << name;
            }
            if (fs::exists(temp / "dst/b")) {
                EXPECT_EQ(testing::readFile(temp / "dst/b/inner.txt"), "inner");
            }
        }
    }
}

// Changes the working folder for one test and back.
class WorkingFolder {
public:
    // The member is set before the body runs, so it holds the folder that was current before the
    // change.
    explicit WorkingFolder(const fs::path& folder) : m_previous(fs::current_path()) { fs::current_path(folder); }
    // Runs also when a test leaves early, so later tests start from the usual folder.
    ~WorkingFolder() { fs::current_path(m_previous); }

private:
    fs::path m_previous;
};

TEST(FolderItemOperationsTest, TransferIntoItselfThroughALinkOrARelativePathIsRefusedBeforeCopying) {
    testing::TemporaryFolder temp;
    temp.write("src/deep/a.txt", "a");
    fs::create_directory_symlink(temp / "src/deep", temp / "link");
    struct Case {
        const char* name;
        fs::path destination;   // not existing yet
        const char* madeBelow;  // what must not have been made
    };
    // All four lead into src/deep. The relative ones start there, because the loop makes it the
    // working folder: "../deep/./new" goes up to src and back down to src/deep/new. In the last
    // one, "missing" and ".." cancel out, which again leaves src/deep/new.
    const Case cases[] = {
        {"through a link", temp / "link/new/deeper", "src/deep/new"},
        {"relative", "new/deeper", "src/deep/new"},
        {"relative with dots", "../deep/./new", "src/deep/new"},
        {"dots above a missing folder", temp / "link/missing/../new", "src/deep/new"},
    };
    for (bool moving : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (moving ? ", moving" : ", copying"));
            // Declared inside the loop and after temp, so the old working folder is back before
            // the temporary folder is removed.
            WorkingFolder working(temp / "src/deep");
            Ops::TransferReport report =
                Ops::transfer({{temp / "src/deep", "deep"}}, c.destination, /*keepingFolders=*/false, moving);
            EXPECT_TRUE(report.transferred.empty());
            EXPECT_EQ(report.failures,
                      std::vector<std::string>{"deep: a folder can't be copied or moved into itself."});
            // A check made only after creating the destination would leave this folder behind
            // inside the item.
            EXPECT_FALSE(fs::exists(temp / c.madeBelow));
            EXPECT_EQ(testing::readFile(temp / "src/deep/a.txt"), "a");
        }
    }
    // A link to the item's parent is a fine destination.
    fs::create_directory_symlink(temp / "src", temp / "up");
    // "up" leads to src, so the file lands in src/new, beside the folder deep and not inside the
    // item.
    Ops::TransferReport report = Ops::transfer({{temp / "src/deep/a.txt", "a.txt"}}, temp / "up/new",
                                               /*keepingFolders=*/false, /*moving=*/false);
    EXPECT_EQ(report.transferred, std::vector<std::string>{"a.txt"});
    EXPECT_EQ(testing::readFile(temp / "src/new/a.txt"), "a");
}

TEST(FolderItemOperationsTest, FailedTransferRemovesTheFoldersItMade) {
    testing::TemporaryFolder temp;
    fs::path source = temp.write("src/a.txt", "a");
    fs::create_directories(temp / "dst");
    // The folders above the target can be made, the target's own name is too long.
    std::string relative = "made/below/" + std::string(300, 'x');
    // The second item uses the same source and shows that the run goes on after a failure.
    Ops::TransferReport report = Ops::transfer({{source, relative}, {source, "ok/a.txt"}}, temp / "dst",
                                               /*keepingFolders=*/true, /*moving=*/false);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].rfind(relative + ": ", 0), 0u);
    EXPECT_EQ(report.transferred, std::vector<std::string>{"ok/a.txt"});
    // Both "made" and "below" have to go, while the destination itself, which existed before,
    // stays and receives the second item.
    EXPECT_FALSE(fs::exists(temp / "dst/made"));
    EXPECT_EQ(testing::readFile(temp / "dst/ok/a.txt"), "a");
}

}  // namespace
}  // namespace brindleaf
