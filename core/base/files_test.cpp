#include "core/base/files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/base/test_support.h"

namespace brindleaf::files {
namespace {

using testing::readFile;
using testing::TemporaryFolder;

mode_t modeOf(const std::filesystem::path& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

std::size_t entryCount(const std::filesystem::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

TEST(Files, ReplaceContentsKeepsAPrivateMode) {
    TemporaryFolder folder;
    auto file = folder.write("secret.txt", "old");
    ::chmod(file.c_str(), 0600);
    replaceContents(file, "new contents");
    EXPECT_EQ(readFile(file), "new contents");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(entryCount(folder.path()), 1u);

    replaceContents(folder / "fresh.txt", "x", 0640);
    EXPECT_EQ(modeOf(folder / "fresh.txt"), 0640u);
}

TEST(Files, ReplaceContentsThroughALinkKeepsTheLink) {
    TemporaryFolder folder;
    auto real = folder.write("real.txt", "old");
    std::filesystem::create_symlink("real.txt", folder / "link.txt");
    replaceContents(folder / "link.txt", "new");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.txt"));
    EXPECT_EQ(readFile(real), "new");
}

TEST(Files, ReplaceContentsFailureLeavesNoTemporary) {
    TemporaryFolder folder;
    std::filesystem::create_directory(folder / "dir");
    // A folder cannot be replaced by a file.
    EXPECT_THROW(replaceContents(folder / "dir", "x"), SystemError);
    // A missing parent folder.
    EXPECT_THROW(replaceContents(folder / "missing" / "x.txt", "x"), SystemError);
    EXPECT_EQ(entryCount(folder.path()), 1u);
    if (!testing::runningAsRoot()) {
        auto file = folder.write("locked/a.txt", "old");
        ::chmod((folder / "locked").c_str(), 0500);
        EXPECT_THROW(replaceContents(file, "new"), SystemError);
        ::chmod((folder / "locked").c_str(), 0700);
        EXPECT_EQ(readFile(file), "old");
        EXPECT_EQ(entryCount(folder / "locked"), 1u);
    }
}

TEST(Files, MoveNoReplaceRefusesAnExistingTarget) {
    TemporaryFolder folder;
    auto a = folder.write("a.txt", "a");
    auto upper = folder.write("A.txt", "other");
    try {
        moveNoReplace(a, upper);
        FAIL() << "expected a refusal";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.code(), EEXIST);
    }
    EXPECT_EQ(readFile(a), "a");
    EXPECT_EQ(readFile(upper), "other");

    auto b = folder.write("b.txt", "b");
    moveNoReplace(b, folder / "B.txt");
    EXPECT_FALSE(std::filesystem::exists(b));
    EXPECT_EQ(readFile(folder / "B.txt"), "b");
}

TEST(Files, CopyNoReplaceKeepsModesAndTimes) {
    TemporaryFolder folder;
    auto source = folder.write("tree/sub/f.txt", "data");
    ::chmod(source.c_str(), 0640);
    struct timespec times[2] = {{1'000'000'000, 123}, {1'000'000'000, 456'789}};
    ::utimensat(AT_FDCWD, source.c_str(), times, 0);
    std::filesystem::create_symlink("sub/f.txt", folder / "tree" / "link");

    copyNoReplace(folder / "tree", folder / "copy");
    auto copied = folder / "copy" / "sub" / "f.txt";
    EXPECT_EQ(readFile(copied), "data");
    EXPECT_EQ(modeOf(copied), 0640u);
    struct stat st;
    ASSERT_EQ(::stat(copied.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1'000'000'000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 456'789);
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "copy" / "link"));

    EXPECT_THROW(copyNoReplace(source, copied), SystemError);
    EXPECT_EQ(readFile(copied), "data");
}

TEST(Files, ErrnoMessages) {
    EXPECT_EQ(errnoMessage(ENOENT), "No such file or directory");
    try {
        throwSystemError(EACCES, "Could not open", "/x/y");
    } catch (const SystemError& error) {
        EXPECT_EQ(error.description(), "Could not open \u201C/x/y\u201D: Permission denied.");
        EXPECT_EQ(error.code(), EACCES);
    }
}

}  // namespace
}  // namespace brindleaf::files
