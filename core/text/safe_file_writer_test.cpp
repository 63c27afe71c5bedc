#include "core/text/safe_file_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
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
    for (const Change& change : {Change{"date", otherDate}, Change{"size", otherSize}, Change{"file number", otherFile},
                                 Change{"no date", noDate}}) {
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
    EXPECT_EQ(snapshot, FileSnapshot::capture(folder / "moved.txt"));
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
    EXPECT_EQ(saveAsUser(inner, std::nullopt), FileOperationError::notWritable(inner).description());
    EXPECT_EQ(testing::readFile(inner), "keep");
    EXPECT_EQ(entries(folder / "closed"), std::vector<std::string>{"in.txt"});

    // The same for a new file there.
    EXPECT_EQ(saveAsUser(folder / "closed/new.txt", std::nullopt),
              FileOperationError::notWritable(folder / "closed/new.txt").description());
    EXPECT_EQ(entries(folder / "closed"), std::vector<std::string>{"in.txt"});
}

}  // namespace
}  // namespace brindleaf
