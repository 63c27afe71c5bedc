/*
 * Runs the file helpers on real files in temporary folders and checks what is left on disk
 * afterwards: contents, modes, links and the errno a refusal carries. Counting the entries of a
 * folder is the usual way to show that no temporary stayed behind. One sequence of non-replacing
 * writes, moves and copies is shared by two tests, which run it with the exclusive rename switched
 * off and on an exFAT mount. Where a mount cannot be made, the checks that need it are skipped
 * with the reason.
 */
#include "core/base/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/base/file_system_test_support.h"
#include "core/base/test_support.h"

namespace brindleaf::files {
namespace {

using testing::readFile;
using testing::TemporaryFolder;

// Follows links, so it gives the mode of the file pointed to. The mask drops the file type but
// keeps the setuid, setgid and sticky bits: a regular file's 0100600 becomes 0600.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// Counts direct entries only, hidden ones included, so a leftover temporary raises the count
// whatever its name is.
std::size_t entryCount(const std::filesystem::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

TEST(Files, AtomicWriteKeepsAPrivateMode) {
    TemporaryFolder folder;
    auto file = folder.write("secret.txt", "old");
    ::chmod(file.c_str(), 0600);
    // No mode is passed, so the new file must take the 0600 of the one it replaces. The default
    // under a umask of 022 would be 0644, which opens the content to other users.
    writeAtomically(file, "new contents");
    EXPECT_EQ(readFile(file), "new contents");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(entryCount(folder.path()), 1u);

    // An explicit mode must arrive unreduced by the umask. With a umask of 077, a mode that was
    // only passed to open would end as 0600 here.
    writeAtomically(folder / "fresh.txt", "x", {.mode = 0640});
    EXPECT_EQ(modeOf(folder / "fresh.txt"), 0640u);
}

TEST(Files, AtomicWriteThroughALinkKeepsTheLink) {
    TemporaryFolder folder;
    auto real = folder.write("real.txt", "old");
    // The link text is relative and resolves against the folder holding the link, not the working
    // directory.
    std::filesystem::create_symlink("real.txt", folder / "link.txt");
    writeAtomically(folder / "link.txt", "new");
    // Both checks are needed: a rename over the link's own name would deliver the new text under
    // link.txt, but turn it into a regular file and leave real.txt with the old one.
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
    // Only "dir" may be there: neither a temporary beside it nor a newly made "missing" folder.
    EXPECT_EQ(entryCount(folder.path()), 1u);
    // Root is not bound by folder permissions, so this refusal can only be seen as an ordinary
    // user.
    if (!testing::runningAsRoot()) {
        auto file = folder.write("locked/a.txt", "old");
        ::chmod((folder / "locked").c_str(), 0500);
        // Mode 0500 allows entering the folder but not adding names, so the temporary sibling
        // cannot be created even though a.txt itself is writable. The mode is put back before the
        // checks so that the folder can be changed again.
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
        // Caught by hand because the errno matters: a plain EXPECT_THROW would also accept an
        // unrelated failure such as EACCES.
        writeAtomically(file, "new", {.noReplace = true});
        FAIL() << "expected a refusal";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.code(), EEXIST);
    }
    EXPECT_EQ(readFile(file), "old");
    writeAtomically(folder / "b.sh", "#!/bin/sh\n", {.mode = 0755, .noReplace = true});
    EXPECT_EQ(modeOf(folder / "b.sh"), 0755u);
    // The two entries are a.txt and b.sh, so neither the refused write nor the successful one left
    // a temporary.
    EXPECT_EQ(entryCount(folder.path()), 2u);
}

TEST(Files, UmaskIsReadWithoutChangingIt) {
    // umask can only be read by setting it, so the test sets 027 for a moment, keeps the returned
    // old value and puts it back at once. No other thread of this test exists yet.
    mode_t mask = ::umask(S_IWGRP | S_IRWXO);
    ::umask(mask);
    EXPECT_EQ(processUmask(), mask);
    // With a mask of 022 this expects 0644.
    EXPECT_EQ(defaultFileMode(), 0666 & ~mask);
}

// Files that other threads create while atomic writes run get exactly the mode the umask gives.
TEST(Files, AtomicWritesNeverWidenTheModeOfFilesOtherThreadsCreate) {
    TemporaryFolder folder;
    const mode_t expected = 0666 & ~processUmask();
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        // The index is captured by value because the loop variable changes while the thread runs.
        // The locals captured by reference outlive the threads, which are joined before the test
        // ends.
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
                // Each name is used once and O_EXCL forbids reusing a file, so the mode seen below
                // comes from the umask at this very moment. A umask cleared for an instant by a
                // writer would show as 0666.
                int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (fd < 0) continue;
                struct stat st;
                if (::fstat(fd, &st) != 0 || (st.st_mode & 07777) != expected) ++wrong;
                ::close(fd);
            }
        });
    }
    // The creators are joined first, so the writers are not told to stop until the last file has
    // been made and checked.
    for (auto& thread : creators) thread.join();
    stop = true;
    for (auto& thread : writers) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // The first write finds no target and uses the default mode; later ones keep the mode of the
    // file they replace, so the result is the same.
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
    // At most limit + 1 bytes are read, and the extra byte is what tells a full file from a longer
    // one. Limit 10 meets the end after 10 bytes; limit 9 reads all 10 and is still too large;
    // limit 3 stops at the 4 bytes "0123". With UINT64_MAX, limit + 1 wraps to 0 in 64 bits, which
    // must not turn into an empty read.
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
    // The first 5 + 1 bytes are kept when the content is too large.
    EXPECT_EQ(readRegularFile("/proc/self/status", 5).bytes.size(), 6u);
    // A FIFO is refused at once, without blocking, and a folder too.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    // The FIFO has no writer, so an ordinary blocking open for reading would hang the test here.
    EXPECT_EQ(readRegularFile(folder / "fifo", 100).outcome, RegularFileRead::Outcome::notRegular);
    EXPECT_EQ(readRegularFile(folder.path(), 100).outcome, RegularFileRead::Outcome::notRegular);
    EXPECT_THROW(readRegularFile(folder / "missing", 100), SystemError);
}

TEST(Files, FileDescriptorClosesOnceAndMoves) {
    int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(raw, 0);
    {
        // From here the descriptor belongs to the objects. Each move leaves -1 in its source, so
        // at the end of the block only `third` has something to close.
        FileDescriptor first(raw);
        FileDescriptor second(std::move(first));
        EXPECT_FALSE(first.valid());
        EXPECT_EQ(second.get(), raw);
        FileDescriptor third;
        third = std::move(second);
        EXPECT_EQ(third.get(), raw);
    }
    // F_GETFD touches nothing and fails with EBADF on a closed number, which shows that the
    // descriptor was really closed.
    EXPECT_EQ(::fcntl(raw, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST(Files, MoveNoReplaceRefusesAnExistingTarget) {
    TemporaryFolder folder;
    auto a = folder.write("a.txt", "a");
    // On a case-sensitive file system these are two separate files, so the move below differs only
    // in case and must still be refused.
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
    // The first entry is the access time and the second the modification time. The odd nanoseconds
    // reveal a copy that keeps only whole seconds.
    struct timespec times[2] = {{1'000'000'000, 123}, {1'000'000'000, 456'789}};
    ::utimensat(AT_FDCWD, source.c_str(), times, 0);
    // The relative text stays valid inside the copied tree, where it leads to the copied file.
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

// Writes, moves and copies that must not replace, on a file system where renameat2 has no flags
// and hard links cannot be made: each arrives whole, and a name that exists is never replaced.
void checkWritesWithoutReplacing(const std::filesystem::path& folder) {
    // True only for a SystemError with EEXIST. A step that succeeds or fails with another code
    // gives false, and an exception of another type escapes and fails the test.
    auto refused = [](const std::function<void()>& step) {
        try {
            step();
        } catch (const SystemError& error) {
            return error.code() == EEXIST;
        }
        return false;
    };
    writeAtomically(folder / "new.txt", "fresh", {.mode = 0644, .noReplace = true});
    EXPECT_EQ(readFile(folder / "new.txt"), "fresh");
    EXPECT_TRUE(refused([&] { writeAtomically(folder / "new.txt", "other", {.noReplace = true}); }));
    EXPECT_EQ(readFile(folder / "new.txt"), "fresh");

    std::filesystem::create_directories(folder / "tree" / "sub");
    {
        // Each stream is a temporary that is flushed and closed at the end of its statement, so
        // the content is on disk before the moves start.
        std::ofstream(folder / "tree" / "sub" / "f.txt") << "inside";
        std::ofstream(folder / "moving.txt") << "moving";
        std::ofstream(folder / "taken.txt") << "taken";
    }
    moveNoReplace(folder / "moving.txt", folder / "moved.txt");
    EXPECT_FALSE(std::filesystem::exists(folder / "moving.txt"));
    EXPECT_EQ(readFile(folder / "moved.txt"), "moving");
    EXPECT_TRUE(refused([&] { moveNoReplace(folder / "moved.txt", folder / "taken.txt"); }));
    EXPECT_EQ(readFile(folder / "moved.txt"), "moving");
    EXPECT_EQ(readFile(folder / "taken.txt"), "taken");
    moveNoReplace(folder / "tree", folder / "renamed tree");
    EXPECT_EQ(readFile(folder / "renamed tree" / "sub" / "f.txt"), "inside");
    EXPECT_FALSE(std::filesystem::exists(folder / "tree"));
    // A folder cannot move into its own subtree. Only the error type is checked, not its code, and
    // the next line makes sure that no partial copy was started there.
    EXPECT_THROW(moveNoReplace(folder / "renamed tree", folder / "renamed tree" / "sub" / "into itself"), SystemError);
    EXPECT_FALSE(std::filesystem::exists(folder / "renamed tree" / "sub" / "into itself"));
    copyNoReplace(folder / "moved.txt", folder / "copy.txt");
    EXPECT_EQ(readFile(folder / "copy.txt"), "moving");
    EXPECT_TRUE(refused([&] { copyNoReplace(folder / "moved.txt", folder / "taken.txt"); }));
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".brindleaf-"), std::string::npos) << entry.path();
}

TEST(Files, WithoutAnExclusiveRenameNothingIsReplaced) {
    TemporaryFolder folder;
    testing::WithoutExclusiveRename fallback;
    checkWritesWithoutReplacing(folder.path());
}

TEST(Files, OnExfatNothingIsReplaced) {
    TemporaryFolder work;
    // Declared after `work`, so it is destroyed first, while the folder it was given still exists.
    testing::TestMount exfat = testing::TestMount::exfat(work.path());
    if (!exfat.unavailable().empty()) GTEST_SKIP() << "no exFAT mount here: " << exfat.unavailable();
    checkWritesWithoutReplacing(exfat.folder());

    // The names are case-insensitive there: a case-only rename finds its own file at the new name.
    std::ofstream(exfat.folder() / "case.txt") << "c";
    moveNoReplace(exfat.folder() / "case.txt", exfat.folder() / "CASE.txt");
    // The folder is listed because a lookup ignores case here: exists("case.txt") would be true
    // for CASE.txt as well.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(exfat.folder()))
        names.push_back(entry.path().filename().string());
    EXPECT_NE(std::find(names.begin(), names.end(), "CASE.txt"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "case.txt"), names.end());
    // The shared checks left taken.txt behind, and Taken.TXT names that same file, so the move
    // must be refused.
    EXPECT_THROW(moveNoReplace(exfat.folder() / "CASE.txt", exfat.folder() / "Taken.TXT"), SystemError);
    EXPECT_EQ(readFile(exfat.folder() / "taken.txt"), "taken");
}

// Beyond the file size limit a write fails with EFBIG rather than killing the process, and leaves
// nothing behind.
TEST(Files, WritesBeyondTheFileSizeLimitFailAndLeaveNothing) {
    TemporaryFolder folder;
    const std::string big(256 * 1024, 'x');
    auto source = folder.write("big.bin", big);
    // The limit lowers the hard value too, which an ordinary process cannot raise again, so it is
    // set in a child and the other tests keep their own.
    const std::string outcome = testing::inChildProcess([&]() -> std::string {
        struct rlimit limit {
            64 * 1024, 64 * 1024
        };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return "no limit";
        std::string seen;
        // Each step adds its errno, or "written;" if it wrongly succeeds. Both try to write 256
        // KiB against a limit of 64 KiB, so EFBIG is expected twice, in order.
        for (int step = 0; step < 2; ++step) {
            try {
                if (step == 0) writeAtomically(folder / "written.bin", big);
                if (step == 1) copyNoReplace(source, folder / "copied.bin");
                seen += "written;";
            } catch (const SystemError& error) {
                seen += std::to_string(error.code()) + ";";
            }
        }
        return seen;
    });
    EXPECT_EQ(outcome, std::to_string(EFBIG) + ";" + std::to_string(EFBIG) + ";");
    EXPECT_EQ(entryCount(folder.path()), 1u) << "only the source remains";
}

// Nesting is judged by identity: a link or a bind mount reaches a folder under another path.
TEST(Files, SameOrInsideFolderByIdentity) {
    TemporaryFolder folder;
    std::filesystem::create_directories(folder / "P" / "sub" / "deeper");
    std::filesystem::create_directories(folder / "Q");
    std::filesystem::create_directory_symlink(folder / "P", folder / "Plink");
    struct Case {
        std::filesystem::path path;
        std::filesystem::path folder;
        bool inside;
    };
    // The missing tail of P/sub/missing/more is judged by its nearest existing ancestor, P/sub,
    // which is the folder asked about. In the last case the folder itself does not exist, so
    // nothing can lie inside it.
    const Case cases[] = {
        {folder / "P", folder / "P", true},
        {folder / "P/sub/deeper", folder / "P", true},
        {folder / "P/sub/missing/more", folder / "P/sub", true},
        {folder / "P", folder / "P/sub", false},
        {folder / "Q", folder / "P", false},
        {folder / "Plink/sub", folder / "P", true},
        {folder / "P/sub", folder / "Plink", true},
        {folder / "Q/x", folder / "missing", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSameOrInsideFolder(c.path, c.folder), c.inside) << c.path << " in " << c.folder;

    testing::TestMount bind = testing::TestMount::bind(folder / "P", folder / "Pbind");
    // The cases above have already been checked when this skips.
    if (!bind.unavailable().empty()) GTEST_SKIP() << "no bind mount here: " << bind.unavailable();
    EXPECT_TRUE(isSameOrInsideFolder(folder / "P/sub", folder / "Pbind"));
    // "new" does not exist, so Pbind/sub stands in for it, and that has the same device and inode
    // as P/sub.
    EXPECT_TRUE(isSameOrInsideFolder(folder / "Pbind/sub/new", folder / "P/sub"));
    EXPECT_FALSE(isSameOrInsideFolder(folder / "Pbind", folder / "P/sub"));
    EXPECT_FALSE(isSameOrInsideFolder(folder / "Q", folder / "Pbind"));
}

TEST(Files, ErrnoMessages) {
    EXPECT_EQ(errnoMessage(ENOENT), "No such file or directory");
    try {
        throwSystemError(EACCES, "Could not open", "/x/y");
    } catch (const SystemError& error) {
        // The path is set in curly quotes and the sentence gets a full stop, which errnoMessage
        // alone does not give.
        EXPECT_EQ(error.description(), "Could not open \u201C/x/y\u201D: Permission denied.");
        EXPECT_EQ(error.code(), EACCES);
    }
}

}  // namespace
}  // namespace brindleaf::files
