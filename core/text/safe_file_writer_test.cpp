#include "core/text/safe_file_writer.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/acl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/base/test_support.h"
#include "core/text/file_operation_error.h"
#include "core/text/text_test_support.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using Kind = FileOperationError::Kind;

mode_t modeOf(const fs::path& path) {
    struct ::stat status;
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

// Everything in the folder, so that a test can tell that nothing was left behind.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

FileOperationError writeError(std::string_view bytes, const fs::path& to, const std::optional<FileSnapshot>& expecting,
                              bool overwrite = false) {
    try {
        SafeFileWriter::write(bytes, to, expecting, overwrite);
    } catch (const FileOperationError& error) {
        return error;
    }
    ADD_FAILURE() << "wrote " << to;
    return FileOperationError::notFound("");
}

TEST(SafeFileWriterTest, CreatesAndReplacesWithoutAnExpectation) {
    testing::TemporaryFolder folder;
    const fs::path path = folder / "new.txt";
    FileSnapshot created = SafeFileWriter::write("first", path);
    EXPECT_EQ(testing::readFile(path), "first");
    const mode_t mask = ::umask(S_IWGRP | S_IWOTH);
    ::umask(mask);
    EXPECT_EQ(modeOf(path), 0666 & ~mask);
    EXPECT_EQ(created, FileSnapshot::capture(path));

    // Changed behind our back, but no expectation given: no check.
    testing::readFile(path);
    folder.write("new.txt", "someone else");
    FileSnapshot replaced = SafeFileWriter::write("second", path);
    EXPECT_EQ(testing::readFile(path), "second");
    EXPECT_EQ(replaced, FileSnapshot::capture(path));
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"new.txt"});
}

TEST(SafeFileWriterTest, ReturnedSnapshotIsTheNextExpectation) {
    testing::TemporaryFolder folder;
    const fs::path path = folder.write("a.txt", "0");
    FileSnapshot snapshot = FileSnapshot::capture(path);
    for (int i = 1; i <= 3; ++i) {
        snapshot = SafeFileWriter::write(std::string(static_cast<std::size_t>(i), 'x'), path, snapshot);
        EXPECT_EQ(snapshot, FileSnapshot::capture(path));
    }
    EXPECT_EQ(testing::readFile(path), "xxx");
}

TEST(SafeFileWriterTest, RefusesChangedOrMissingFilesBeforeWriting) {
    testing::TemporaryFolder folder;
    const fs::path path = folder.write("a.txt", "original");
    const FileSnapshot read = FileSnapshot::capture(path);

    struct Change {
        const char* name;
        FileSnapshot expectation;
    };
    FileSnapshot otherDate = read;
    *otherDate.modificationDate += std::chrono::nanoseconds(1);
    FileSnapshot otherSize = read;
    otherSize.size += 1;
    FileSnapshot otherFile = read;
    *otherFile.fileNumber += 1;
    FileSnapshot noDate = read;
    noDate.modificationDate.reset();
    FileSnapshot otherChange = read;
    *otherChange.changeDate += std::chrono::nanoseconds(1);
    for (const Change& change : {Change{"date", otherDate}, Change{"size", otherSize}, Change{"file number", otherFile},
                                 Change{"no date", noDate}, Change{"status change", otherChange}}) {
        SCOPED_TRACE(change.name);
        EXPECT_EQ(writeError("new", path, change.expectation), FileOperationError::modifiedExternally(path));
        EXPECT_EQ(testing::readFile(path), "original");
        EXPECT_EQ(FileSnapshot::capture(path), read);
        EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"a.txt"});
    }
    // Told to go on, the same call writes.
    SafeFileWriter::write("new", path, otherDate, true);
    EXPECT_EQ(testing::readFile(path), "new");

    fs::remove(path);
    EXPECT_EQ(writeError("again", path, read), FileOperationError::missingOnDisk(path));
    EXPECT_TRUE(entries(folder.path()).empty());
    SafeFileWriter::write("again", path, read, true);
    EXPECT_EQ(testing::readFile(path), "again");

    // Gone with its folder: still missing to a caller who expects it; told to go on, there is
    // nowhere to create it.
    const fs::path inner = folder.write("sub/b.txt", "b");
    const FileSnapshot innerRead = FileSnapshot::capture(inner);
    fs::remove_all(folder / "sub");
    EXPECT_EQ(writeError("x", inner, innerRead), FileOperationError::missingOnDisk(inner));
    EXPECT_EQ(writeError("x", inner, innerRead, true), FileOperationError::notFound(inner));
}

// Installs a hook for one test and removes it again on every way out.
class PlacingHook {
public:
    explicit PlacingHook(SafeFileWriter::forTesting::AfterPlacingHook hook) {
        SafeFileWriter::forTesting::setAfterPlacingHook(hook);
    }
    ~PlacingHook() { SafeFileWriter::forTesting::setAfterPlacingHook(nullptr); }
    PlacingHook(const PlacingHook&) = delete;
    PlacingHook& operator=(const PlacingHook&) = delete;
};

TEST(SafeFileWriterTest, SucceedsWhenTheWrittenFileCannotBeLookedAtAgain) {
    // The file is in place but gone again before its snapshot is taken: the save happened, so it
    // is no failure, and the snapshot describes the file that was written.
    testing::TemporaryFolder folder;
    const fs::path path = folder.write("a.txt", "old");
    PlacingHook hook([](const fs::path& target) { fs::rename(target, target.parent_path() / "moved.txt"); });
    const FileSnapshot snapshot = SafeFileWriter::write("new content", path, FileSnapshot::capture(path));
    EXPECT_EQ(testing::readFile(folder / "moved.txt"), "new content");
    // The other program's rename changed the file's status time, and nothing else.
    FileSnapshot moved = FileSnapshot::capture(folder / "moved.txt");
    EXPECT_NE(snapshot.changeDate, std::nullopt);
    moved.changeDate = snapshot.changeDate;
    EXPECT_EQ(snapshot, moved);
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"moved.txt"});
}

TEST(SafeFileWriterTest, ModeIsInPlaceTheMomentTheFileIs) {
    // Never wider, not even between the swap and a later step.
    static mode_t seen = 0;
    PlacingHook hook([](const fs::path& target) { seen = modeOf(target); });
    testing::TemporaryFolder folder;
    for (mode_t mode : {mode_t{0640}, mode_t{0600}, mode_t{0604}}) {
        SCOPED_TRACE(::testing::Message() << std::oct << mode);
        const fs::path path = folder.write("m.txt", "before");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        seen = 0;
        SafeFileWriter::write("after", path);
        EXPECT_EQ(seen, mode);
    }
}

TEST(SafeFileWriterTest, KeepsPermissions) {
    testing::TemporaryFolder folder;
    for (mode_t mode : {mode_t{0640}, mode_t{0600}, mode_t{0755}, mode_t{0444 | 0200}}) {
        SCOPED_TRACE(::testing::Message() << std::oct << mode);
        const fs::path path = folder.write("m.txt", "before");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        SafeFileWriter::write("after", path, FileSnapshot::capture(path));
        EXPECT_EQ(modeOf(path), mode);
        EXPECT_EQ(testing::readFile(path), "after");
        fs::remove(path);
    }
}

TEST(SafeFileWriterTest, WritesThroughSymbolicLinks) {
    testing::TemporaryFolder folder;
    const fs::path target = folder.write("real/target.txt", "old");
    fs::create_symlink("real/target.txt", folder / "link.txt");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    FileSnapshot snapshot =
        SafeFileWriter::write("new", folder / "link.txt", FileSnapshot::capture(folder / "link.txt"));
    EXPECT_TRUE(fs::is_symlink(folder / "link.txt"));
    EXPECT_EQ(fs::read_symlink(folder / "link.txt"), "real/target.txt");
    EXPECT_EQ(testing::readFile(target), "new");
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(snapshot, FileSnapshot::capture(target));

    // A dangling link: the file it names is made, and the link then leads to it.
    fs::create_symlink("real/later.txt", folder / "dangling.txt");
    SafeFileWriter::write("made", folder / "dangling.txt");
    EXPECT_TRUE(fs::is_symlink(folder / "dangling.txt"));
    EXPECT_EQ(testing::readFile(folder / "real/later.txt"), "made");
    EXPECT_EQ(entries(folder / "real"), (std::vector<std::string>{"later.txt", "target.txt"}));
}

TEST(SafeFileWriterTest, FailuresLeaveNothingBehind) {
    testing::TemporaryFolder folder;
    // A folder where the file should be: the rename fails after the new file was written.
    fs::create_directory(folder / "busy");
    folder.write("busy/inside.txt", "keep");
    FileOperationError error = writeError("x", folder / "busy", std::nullopt);
    EXPECT_EQ(error.kind(), Kind::writeFailed);
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"busy"});
    EXPECT_EQ(testing::readFile(folder / "busy/inside.txt"), "keep");

    EXPECT_EQ(writeError("x", folder / "no/such/folder.txt", std::nullopt),
              FileOperationError::notFound(folder / "no/such/folder.txt"));
}

TEST(SafeFileWriterTest, ReadOnlyFilesAndFolders) {
    testing::TemporaryFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);  // open to the unprivileged user
    // What a save by a user without special rights gives, as text.
    auto saveAsUser = [](const fs::path& path, std::optional<FileSnapshot> expecting) {
        return testing::asUnprivilegedUser([&] {
            try {
                SafeFileWriter::write("x", path, expecting);
                return std::string("saved");
            } catch (const FileOperationError& error) {
                return error.description();
            }
        });
    };

    const fs::path path = folder.write("ro.txt", "keep");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(saveAsUser(path, FileSnapshot::capture(path)), FileOperationError::notWritable(path).description());
    EXPECT_EQ(testing::readFile(path), "keep");
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"ro.txt"});

    // A writable file in a closed folder cannot be replaced either; that is "read-only" too, not
    // the reading message.
    fs::create_directory(folder / "closed");
    const fs::path inner = folder.write("closed/in.txt", "keep");
    ASSERT_EQ(::chmod(inner.c_str(), 0666), 0);
    ASSERT_EQ(::chmod((folder / "closed").c_str(), 0555), 0);
    if (testing::runningAsRoot()) {
        ASSERT_EQ(::chown(inner.c_str(), 65534, 65534), 0);  // the user's own file
    }
    const std::string closedFolder = "The folder “closed” can't be written: Permission denied.";
    EXPECT_EQ(saveAsUser(inner, std::nullopt), FileOperationError::writeFailed(inner, closedFolder).description());
    EXPECT_EQ(testing::readFile(inner), "keep");
    EXPECT_EQ(entries(folder / "closed"), std::vector<std::string>{"in.txt"});

    // The same for a new file there.
    EXPECT_EQ(saveAsUser(folder / "closed/new.txt", std::nullopt),
              FileOperationError::writeFailed(folder / "closed/new.txt", closedFolder).description());
    EXPECT_EQ(entries(folder / "closed"), std::vector<std::string>{"in.txt"});
}

std::string aclText(const fs::path& path) {
    acl_t acl = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (!acl) return "no ACL";
    char* text = ::acl_to_any_text(acl, nullptr, ',', 0);
    std::string result = text ? text : "";
    ::acl_free(text);
    ::acl_free(acl);
    return result;
}

std::string attribute(const fs::path& path, const char* name) {
    std::string value(256, '\0');
    const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (n < 0) return "none";
    value.resize(static_cast<std::size_t>(n));
    return value;
}

// What a save by the user without special rights did, or what went wrong.
std::string saveAsUser(std::string_view bytes, const fs::path& path) {
    return testing::asUnprivilegedUser([&] {
        try {
            const FileSnapshot snapshot = SafeFileWriter::write(bytes, path, FileSnapshot::capture(path));
            return snapshot == FileSnapshot::capture(path) ? std::string() : std::string("stale snapshot");
        } catch (const Error& error) {
            return error.description();
        }
    });
}

// A folder the unprivileged user may write, with a file of that user's in it.
struct UserFolder {
    testing::TemporaryFolder folder;
    UserFolder() {
        if (testing::runningAsRoot()) {
            EXPECT_EQ(::chown(folder.path().c_str(), 65534, 65534), 0);
        }
    }
    fs::path write(const std::string& name, std::string_view bytes, mode_t mode) const {
        const fs::path path = folder.write(name, bytes);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        if (testing::runningAsRoot()) {
            EXPECT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        }
        return path;
    }
};

TEST(SafeFileWriterTest, KeepsTheAccessControlListAndExtendedAttributes) {
    UserFolder user;
    const fs::path path = user.write("shared.txt", "before", 0640);
    // A named user may write; the owning group only read, although the mask (the mode's group
    // bits) says rw.
    acl_t acl = ::acl_from_text("u::rw-,u:daemon:rw-,g::r--,m::rw-,o::---");
    ASSERT_NE(acl, nullptr);
    ASSERT_EQ(::acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl), 0);
    ::acl_free(acl);
    ASSERT_EQ(::setxattr(path.c_str(), "user.xdg.tags", "Red", 3, 0), 0);
    const std::string aclBefore = aclText(path);
    const mode_t modeBefore = modeOf(path);

    EXPECT_EQ(saveAsUser("after", path), "");
    EXPECT_EQ(testing::readFile(path), "after");
    EXPECT_EQ(aclText(path), aclBefore);
    EXPECT_NE(aclBefore.find("user:daemon:rw-"), std::string::npos) << aclBefore;
    EXPECT_EQ(modeOf(path), modeBefore);
    EXPECT_EQ(attribute(path, "user.xdg.tags"), "Red");
    EXPECT_EQ(entries(user.folder.path()), std::vector<std::string>{"shared.txt"});

    // A plain file in a folder whose default ACL a new file would inherit keeps its plain mode.
    const fs::path plain = user.write("plain.txt", "before", 0600);
    acl_t inherited = ::acl_from_text("u::rwx,g::rwx,o::rwx");
    ASSERT_EQ(::acl_set_file(user.folder.path().c_str(), ACL_TYPE_DEFAULT, inherited), 0);
    ::acl_free(inherited);
    EXPECT_EQ(saveAsUser("after", plain), "");
    EXPECT_EQ(modeOf(plain), 0600u);
    EXPECT_EQ(aclText(plain), "user::rw-,group::---,other::---");
}

TEST(SafeFileWriterTest, KeepsEveryNameOfAHardLinkedFile) {
    UserFolder user;
    const fs::path path = user.write("a.txt", "old text", 0644);
    fs::create_hard_link(path, user.folder / "b.txt");
    const std::optional<std::uint64_t> inode = FileSnapshot::capture(path).fileNumber;
    EXPECT_EQ(saveAsUser("new", path), "");
    EXPECT_EQ(testing::readFile(path), "new");
    EXPECT_EQ(testing::readFile(user.folder / "b.txt"), "new");
    EXPECT_EQ(FileSnapshot::capture(path).fileNumber, inode);
    EXPECT_EQ(fs::hard_link_count(path), 2u);
    EXPECT_EQ(modeOf(path), 0644u);
    // The copy of the old bytes went again.
    EXPECT_EQ(entries(user.folder.path()), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST(SafeFileWriterTest, KeepsTheOwnerOfAnotherUsersGroupWritableFile) {
    if (!testing::runningAsRoot()) GTEST_SKIP() << "making another user's file needs root";
    // In the user's folder, and in a sticky folder open to all, as /tmp is.
    for (mode_t folderMode : {mode_t{0755}, mode_t{01777}}) {
        SCOPED_TRACE(::testing::Message() << std::oct << folderMode);
        UserFolder user;
        ASSERT_EQ(::chmod(user.folder.path().c_str(), folderMode), 0);
        // The sticky folder is root's: there only a file's owner may replace it.
        if (folderMode & S_ISVTX) {
            ASSERT_EQ(::chown(user.folder.path().c_str(), 0, 0), 0);
        }
        const fs::path path = user.folder.write("theirs.txt", "theirs");
        ASSERT_EQ(::chown(path.c_str(), 0, 65534), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
        const std::uint64_t inode = *FileSnapshot::capture(path).fileNumber;

        EXPECT_EQ(saveAsUser("mine", path), "");
        struct ::stat status;
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, 0u);
        EXPECT_EQ(status.st_gid, 65534u);
        EXPECT_EQ(status.st_mode & 07777, 0664u);
        EXPECT_EQ(status.st_ino, inode);
        EXPECT_EQ(testing::readFile(path), "mine");
        EXPECT_EQ(entries(user.folder.path()), std::vector<std::string>{"theirs.txt"});
    }
}

TEST(SafeFileWriterTest, AWriteInPlaceThatFailsMidwayPutsTheOldBytesBack) {
    testing::TemporaryFolder folder;
    const fs::path path = folder.write("a.txt", "old text");
    fs::create_hard_link(path, folder / "b.txt");
    // Files may grow to 1000 bytes only: the new bytes stop partway.
    struct ::rlimit previous;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    void (*previousHandler)(int) = ::signal(SIGXFSZ, SIG_IGN);
    struct ::rlimit small = previous;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const FileOperationError error = writeError(std::string(5000, 'x'), path, FileSnapshot::capture(path));
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(error, FileOperationError::writeFailed(path, "File too large."));
    EXPECT_EQ(testing::readFile(path), "old text");
    EXPECT_EQ(testing::readFile(folder / "b.txt"), "old text");
    EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST(SafeFileWriterTest, ASameSizeRewriteWithItsTimePutBackIsSeen) {
    testing::TemporaryFolder folder;
    const fs::path path = folder.write("a.txt", "ours");
    const FileSnapshot read = FileSnapshot::capture(path);
    // Another program comes later (past the clock's tick), writes as many bytes and sets the
    // modification time back.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    folder.write("a.txt", "them");
    struct ::timespec times[2] = {{0, UTIME_OMIT}, {}};
    times[1].tv_sec =
        std::chrono::duration_cast<std::chrono::seconds>(read.modificationDate->time_since_epoch()).count();
    times[1].tv_nsec = static_cast<long>((read.modificationDate->time_since_epoch() % std::chrono::seconds(1)).count());
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    FileSnapshot now = FileSnapshot::capture(path);
    ASSERT_EQ(now.modificationDate, read.modificationDate);
    ASSERT_EQ(now.fileNumber, read.fileNumber);

    EXPECT_EQ(writeError("mine", path, read), FileOperationError::modifiedExternally(path));
    EXPECT_EQ(testing::readFile(path), "them");
}

}  // namespace
}  // namespace brindleaf
