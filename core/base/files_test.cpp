#include "core/base/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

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

TEST(Files, AtomicWriteKeepsAPrivateMode) {
    TemporaryFolder folder;
    auto file = folder.write("secret.txt", "old");
    ::chmod(file.c_str(), 0600);
    writeAtomically(file, "new contents");
    EXPECT_EQ(readFile(file), "new contents");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(entryCount(folder.path()), 1u);

    writeAtomically(folder / "fresh.txt", "x", {.mode = 0640});
    EXPECT_EQ(modeOf(folder / "fresh.txt"), 0640u);
}

TEST(Files, AtomicWriteThroughALinkKeepsTheLink) {
    TemporaryFolder folder;
    auto real = folder.write("real.txt", "old");
    std::filesystem::create_symlink("real.txt", folder / "link.txt");
    writeAtomically(folder / "link.txt", "new");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.txt"));
    EXPECT_EQ(readFile(real), "new");
}

TEST(Files, AtomicWriteFailureLeavesNoTemporary) {
    TemporaryFolder folder;
    std::filesystem::create_directory(folder / "dir");
    // A folder cannot be replaced by a file.
    EXPECT_THROW(writeAtomically(folder / "dir", "x"), SystemError);
    // A missing parent folder.
    EXPECT_THROW(writeAtomically(folder / "missing" / "x.txt", "x"), SystemError);
    EXPECT_EQ(entryCount(folder.path()), 1u);
    if (!testing::runningAsRoot()) {
        auto file = folder.write("locked/a.txt", "old");
        ::chmod((folder / "locked").c_str(), 0500);
        EXPECT_THROW(writeAtomically(file, "new"), SystemError);
        ::chmod((folder / "locked").c_str(), 0700);
        EXPECT_EQ(readFile(file), "old");
        EXPECT_EQ(entryCount(folder / "locked"), 1u);
    }
}

TEST(Files, AtomicWriteWithoutReplacingRefusesAnExistingTarget) {
    TemporaryFolder folder;
    auto file = folder.write("a.txt", "old");
    try {
        writeAtomically(file, "new", {.noReplace = true});
        FAIL() << "expected a refusal";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.code(), EEXIST);
    }
    EXPECT_EQ(readFile(file), "old");
    writeAtomically(folder / "b.sh", "#!/bin/sh\n", {.mode = 0755, .noReplace = true});
    EXPECT_EQ(modeOf(folder / "b.sh"), 0755u);
    EXPECT_EQ(entryCount(folder.path()), 2u);
}

TEST(Files, UmaskIsReadWithoutChangingIt) {
    mode_t mask = ::umask(S_IWGRP | S_IRWXO);
    ::umask(mask);
    EXPECT_EQ(processUmask(), mask);
    EXPECT_EQ(defaultFileMode(), 0666 & ~mask);
}

// Files that other threads create while atomic writes run get exactly the mode the umask gives.
TEST(Files, AtomicWritesNeverWidenTheModeOfFilesOtherThreadsCreate) {
    TemporaryFolder folder;
    const mode_t expected = 0666 & ~processUmask();
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; !stop; ++i) writeAtomically(folder / ("written" + std::to_string(w) + ".txt"), "x");
        });
    }
    std::vector<std::thread> creators;
    std::atomic<int> wrong{0};
    for (int c = 0; c < 4; ++c) {
        creators.emplace_back([&, c] {
            for (int i = 0; i < 300; ++i) {
                auto path = folder / ("made" + std::to_string(c) + "-" + std::to_string(i));
                int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (fd < 0) continue;
                struct stat st;
                if (::fstat(fd, &st) != 0 || (st.st_mode & 07777) != expected) ++wrong;
                ::close(fd);
            }
        });
    }
    for (auto& thread : creators) thread.join();
    stop = true;
    for (auto& thread : writers) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(modeOf(folder / "written0.txt"), expected);
}

TEST(Files, ReadRegularFileIsBoundedAndRefusesOtherKinds) {
    TemporaryFolder folder;
    auto file = folder.write("ten.txt", "0123456789");
    struct Case {
        const char* name;
        std::uint64_t limit;
        RegularFileRead::Outcome outcome;
        std::string bytes;
    };
    const Case cases[] = {
        {"exactly the limit", 10, RegularFileRead::Outcome::read, "0123456789"},
        {"above the limit", 9, RegularFileRead::Outcome::tooLarge, "0123456789"},
        {"far above the limit", 3, RegularFileRead::Outcome::tooLarge, "0123"},
        {"no limit", UINT64_MAX, RegularFileRead::Outcome::read, "0123456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegularFileRead read = readRegularFile(file, c.limit);
        EXPECT_EQ(read.outcome, c.outcome);
        EXPECT_EQ(read.bytes, c.bytes);
    }
    // A kernel file that reports size 0 is still read to the end, and no further than the limit.
    RegularFileRead status = readRegularFile("/proc/self/status", 1 << 20);
    EXPECT_EQ(status.outcome, RegularFileRead::Outcome::read);
    EXPECT_NE(status.bytes.find("Umask:"), std::string::npos);
    EXPECT_EQ(readRegularFile("/proc/self/status", 5).bytes.size(), 6u);
    // A FIFO is refused at once, without blocking, and a folder too.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(readRegularFile(folder / "fifo", 100).outcome, RegularFileRead::Outcome::notRegular);
    EXPECT_EQ(readRegularFile(folder.path(), 100).outcome, RegularFileRead::Outcome::notRegular);
    EXPECT_THROW(readRegularFile(folder / "missing", 100), SystemError);
}

TEST(Files, FileDescriptorClosesOnceAndMoves) {
    int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(raw, 0);
    {
        FileDescriptor first(raw);
        FileDescriptor second(std::move(first));
        EXPECT_FALSE(first.valid());
        EXPECT_EQ(second.get(), raw);
        FileDescriptor third;
        third = std::move(second);
        EXPECT_EQ(third.get(), raw);
    }
    EXPECT_EQ(::fcntl(raw, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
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
