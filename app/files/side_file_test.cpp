/*
 * Checks how a SideFile numbers its replacements, remembers a reload failure it has shown, and
 * delivers or drops background work. The tests with background work call testing::application(),
 * start a task, and later drive it to its result with testing::run(). Whatever overtakes the work,
 * be it a replacement, a newer request or the end of the owner, comes between those two steps, so
 * the order of these lines is what is tested.
 */
#include "app/files/side_file.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include <gtest/gtest.h>

#include "app/base/task_test_support.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;

TEST(SideFileTest, OnlyTheLatestTicketIsCurrentAndNoTwoSidesShareOne) {
    SideFile left;
    SideFile right;
    const std::uint64_t first = left.beginReplacement();
    EXPECT_TRUE(left.isCurrent(first));
    const std::uint64_t other = right.beginReplacement();
    // Were each side to count for itself, both would hold the same number here, and after a swap
    // one side would accept work begun for the other.
    EXPECT_NE(other, first);
    // After a swap each side meets the other's ticket: neither may take it for its own.
    EXPECT_FALSE(right.isCurrent(first));
    EXPECT_FALSE(left.isCurrent(other));
    const std::uint64_t second = left.beginReplacement();
    EXPECT_FALSE(left.isCurrent(first));
    EXPECT_TRUE(left.isCurrent(second));
    EXPECT_EQ(left.ticket(), second);
}

TEST(SideFileTest, AFailedReloadIsShownOnceUntilAReloadSucceeds) {
    SideFile file;
    const fs::path one = "/tmp/one.txt";
    const fs::path two = "/tmp/two.txt";
    EXPECT_TRUE(file.takeReloadFailure(one));
    EXPECT_FALSE(file.takeReloadFailure(one));
    // Another file is reported afresh, and then the first one again.
    EXPECT_TRUE(file.takeReloadFailure(two));
    // A side remembers a single path, and two has taken the place of one, so the calls one, one,
    // two, one give true, false, true, true.
    EXPECT_TRUE(file.takeReloadFailure(one));
    file.reloadSucceeded();
    EXPECT_TRUE(file.takeReloadFailure(one));
}

TEST(SideFileTest, AReadGivesItsFileOrFailureOnlyWhileItIsCurrent) {
    testing::application();
    testing::TemporaryFolder folder;
    const fs::path present = folder.write("present.txt", "text\n");
    const fs::path absent = folder / "absent.txt";
    // What happens to the side before the read returns.
    enum class Then { nothing, replaced, readAgain };
    struct Case {
        const char* name;
        bool exists;
        Then then;
        bool givesFile;
        bool showsFailure;
    };
    const std::vector<Case> cases = {
        {"current file", true, Then::nothing, true, false},
        {"file of a replaced side", true, Then::replaced, false, false},
        {"file read again", true, Then::readAgain, false, false},
        {"current failure", false, Then::nothing, false, true},
        {"failure of a replaced side", false, Then::replaced, false, false},
        {"failure read again", false, Then::readAgain, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QObject owner;
        SideFile file(&owner);
        int failures = 0;
        // A QCoro task starts running when it is created, so this read is already under way when
        // the side is replaced or read again below.
        QCoro::Task<std::optional<LoadedFile>> reading =
            file.read(c.exists ? present : absent, std::nullopt, [&](const Error&) { ++failures; });
        std::optional<QCoro::Task<std::optional<LoadedFile>>> again;
        if (c.then == Then::replaced) file.beginReplacement();
        // The newer read asks for the present file even where the first asked for the absent one,
        // so the success checked at the end is its own.
        if (c.then == Then::readAgain) again.emplace(file.read(present, std::nullopt, [](const Error&) {}));
        std::optional<LoadedFile> loaded = testing::run(std::move(reading));
        EXPECT_EQ(loaded.has_value(), c.givesFile);
        // An overtaken read of the absent file leaves the count at 0: a stale error is dropped
        // just as a stale file is.
        EXPECT_EQ(failures, c.showsFailure ? 1 : 0);
        if (again) {
            EXPECT_TRUE(testing::run(std::move(*again)).has_value());
        }
    }
}

TEST(SideFileTest, AReadComesBackOnlyWhileItsOwnerLives) {
    testing::application();
    testing::TemporaryFolder folder;
    const fs::path present = folder.write("present.txt", "text\n");
    auto owner = std::make_unique<QObject>();
    SideFile file(owner.get());
    QCoro::Task<std::optional<LoadedFile>> reading = file.read(present, std::nullopt, [](const Error&) {});
    // The SideFile itself lives on, so it is the loss of the owner that drops the result.
    owner.reset();
    EXPECT_FALSE(testing::run(std::move(reading)).has_value());
    SideFile ownerless;
    EXPECT_FALSE(testing::run(ownerless.read(present, std::nullopt, [](const Error&) {})).has_value());
}

TEST(SideFileTest, ALookAtTheDiskIsDroppedByANewerLookButNotByAReplacement) {
    testing::application();
    for (const bool lookedAgain : {false, true}) {
        SCOPED_TRACE(lookedAgain ? "looked again" : "replaced");
        QObject owner;
        SideFile file(&owner);
        QCoro::Task<std::optional<int>> first = file.followInBackground([] { return 1; }, {});
        std::optional<QCoro::Task<std::optional<int>>> second;
        if (lookedAgain) {
            second.emplace(file.followInBackground([] { return 2; }, {}));
        } else {
            // Looks run through m_following, apart from m_replacing, so the side's replacement
            // leaves the first one to deliver its 1.
            file.beginReplacement();
        }
        EXPECT_EQ(testing::run(std::move(first)), lookedAgain ? std::nullopt : std::optional<int>(1));
        if (second) {
            EXPECT_EQ(testing::run(std::move(*second)), std::optional<int>(2));
        }
    }
}

TEST(SideFileTest, ATextIsReadWithItsLineStartsAndABinaryFileWithout) {
    testing::application();
    testing::TemporaryFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t lineCount;  // 0 for a binary file
    };
    // The CRLF text has three breaks and a last line without one, which makes 4; a break at the
    // very end opens no further line, so the Latin-1 text has 2. The strings with zero bytes are
    // given their length, 10 and 5, because a plain literal would be cut at the first zero.
    const std::vector<Case> cases = {
        {"CRLF", "one\r\ntwo\r\n\r\nfour", 4},
        {"UTF-16 with its mark",
         std::string("\xFF\xFE"
                     "a\0\n\0b\0\n\0",
                     10),
         2},
        {"Latin-1", "caf\xE9\nna\xEFve\n", 2},
        {"empty", "", 0},
        {"binary", std::string("\0\x01\x02\n\0", 5), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QObject owner;
        SideFile file(&owner);
        std::optional<LoadedFile> loaded = testing::run(
            file.read(folder.write(std::string(c.name) + ".txt", c.bytes), std::nullopt, [](const Error&) {}));
        ASSERT_TRUE(loaded.has_value());
        const TextFileContent* content = loaded->content.text();
        // The empty file has a count of 0 too but is text, so the name has to pick out the binary
        // case.
        if (std::string(c.name) == "binary") {
            EXPECT_EQ(content, nullptr);
            EXPECT_FALSE(loaded->lines.has_value());
            continue;
        }
        ASSERT_NE(content, nullptr);
        ASSERT_TRUE(loaded->lines.has_value());
        // The line starts that came with the file must match an index built from the decoded text,
        // not from its bytes.
        EXPECT_EQ(*loaded->lines, LineIndex(content->text));
        EXPECT_EQ(loaded->lines->lineCount(), c.lineCount);
    }
}

}  // namespace
}  // namespace brindleaf
