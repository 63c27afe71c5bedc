#include "app/base/trash.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "app/shell/test_application.h"
#include "core/base/error.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

using ScopedVariable = testing::EnvironmentVariable;

TEST(TrashTest, TheDesktopTrashKeepsWhatCanBeRestored) {
    testing::application();
    testing::TemporaryFolder folder;
    // A home of the test's own, so that nothing reaches the user's trash.
    ScopedVariable home("HOME", (folder / "home").string());
    ScopedVariable data("XDG_DATA_HOME", (folder / "home/.local/share").string());
    std::filesystem::create_directories(folder / "home/.local/share");
    const std::filesystem::path file = folder.write("home/notes.txt", "kept\n");
    const std::filesystem::path tree =
        folder.write("home/project/src/main.cpp", "int main() {}\n").parent_path().parent_path();

    Trash::moveToTrash(file);
    Trash::moveToTrash(tree);

    const std::filesystem::path trash = folder / "home/.local/share/Trash";
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(tree));
    EXPECT_EQ(testing::readFile(trash / "files/notes.txt"), "kept\n");
    EXPECT_TRUE(std::filesystem::exists(trash / "files/project/src/main.cpp"));
    EXPECT_TRUE(std::filesystem::exists(trash / "info/notes.txt.trashinfo"));
    EXPECT_THROW(Trash::moveToTrash(folder / "home/missing.txt"), Error);
}

// Runs `body` in a child process of its own mount namespace and returns what it returned.
std::string inMountNamespace(const std::function<std::string()>& body) {
    return testing::inChildProcess([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "skip: no mount namespace";
        return body();
    });
}

// An item on a read-only file system can go nowhere, and the failure says why.
TEST(TrashTest, AnItemOnAReadOnlyFileSystemSaysWhyItStays) {
    if (!testing::runningAsRoot()) GTEST_SKIP() << "mounting a file system needs root";
    testing::application();
    testing::TemporaryFolder folder;
    ScopedVariable home("HOME", (folder / "home").string());
    ScopedVariable data("XDG_DATA_HOME", (folder / "home/.local/share").string());
    std::filesystem::create_directories(folder / "home/.local/share");
    const std::filesystem::path mounted = folder / "disk";
    std::filesystem::create_directories(mounted);
    const std::string outcome = inMountNamespace([&]() -> std::string {
        if (::mount("scratch", mounted.c_str(), "tmpfs", 0, "size=1m") != 0) return "skip: no tmpfs";
        std::ofstream(mounted / "notes.txt") << "kept\n";
        if (::mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return "skip: no read-only remount";
        try {
            Trash::moveToTrash(mounted / "notes.txt");
            return "moved";
        } catch (const Error& error) {
            return std::string(error.what()) + (std::filesystem::exists(mounted / "notes.txt") ? "" : " (gone)");
        }
    });
    if (outcome.starts_with("skip: ")) GTEST_SKIP() << outcome.substr(6);
    EXPECT_EQ(outcome, "Read-only file system");
}

TEST(TrashTest, AHomeWithoutADataFolderGetsItsTrashThere) {
    // A fresh account may have no ~/.local/share yet; the trash goes there all the same, and nothing
    // lands in the folder the application was started from.
    testing::application();
    testing::TemporaryFolder folder;
    ScopedVariable home("HOME", (folder / "home").string());
    ScopedVariable data("XDG_DATA_HOME", (folder / "home/.local/share").string());
    const std::filesystem::path file = folder.write("home/project/gone.c", "gone\n");
    const std::filesystem::path started = folder / "home/project";
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(started);

    Trash::moveToTrash(file);
    std::filesystem::current_path(before);

    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(testing::readFile(folder / "home/.local/share/Trash/files/gone.c"), "gone\n");
    EXPECT_TRUE(std::filesystem::exists(folder / "home/.local/share/Trash/info/gone.c.trashinfo"));
    EXPECT_FALSE(std::filesystem::exists(started / "files"));
    EXPECT_FALSE(std::filesystem::exists(started / "info"));
}

// A data folder that cannot be made (a file stands in its way): the item stays where it was, and
// nothing is left under the folder the application was started from.
TEST(TrashTest, WithoutATrashTheItemStaysWhereItWas) {
    testing::application();
    testing::TemporaryFolder folder;
    std::filesystem::create_directories(folder / "work");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder / "work");
    ScopedVariable home("HOME", (folder / "home").string());
    ScopedVariable data("XDG_DATA_HOME", (folder / "home/blocked/share").string());
    folder.write("home/blocked", "a file, not a folder\n");
    const std::filesystem::path file = folder.write("home/notes.txt", "still here\n");

    EXPECT_THROW(Trash::moveToTrash(file), Error);
    std::filesystem::current_path(before);

    EXPECT_EQ(testing::readFile(file), "still here\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "work/files"));
    EXPECT_FALSE(std::filesystem::exists(folder / "work/info"));
}

// The trash files an item's record under its name plus ".trashinfo"; a name too long for that
// must come back as a failure, with the item where it was, rather than keep the caller waiting.
TEST(TrashTest, ANameTooLongForItsTrashRecordStaysWhereItWas) {
    testing::application();
    testing::TemporaryFolder folder;
    ScopedVariable home("HOME", (folder / "home").string());
    ScopedVariable data("XDG_DATA_HOME", (folder / "home/.local/share").string());
    const std::filesystem::path file = folder.write("home/" + std::string(250, 'L') + ".txt", "long\n");

    EXPECT_THROW(Trash::moveToTrash(file), Error);

    EXPECT_EQ(testing::readFile(file), "long\n");
}

// File names are bytes; one that is not UTF-8 (a Latin-1 "café") goes to the trash as it is, with a
// record that gives its exact path back.
TEST(TrashTest, ANameThatIsNotUtf8GoesToTheTrashAsItIs) {
    testing::application();
    testing::TemporaryFolder folder;
    ScopedVariable home("HOME", (folder / "home").string());
    ScopedVariable data("XDG_DATA_HOME", (folder / "home/.local/share").string());
    const std::string name = "caf\xe9.txt";
    const std::filesystem::path file = folder.write("home/" + name, "latin\n");

    Trash::moveToTrash(file);

    const std::filesystem::path trash = folder / "home/.local/share/Trash";
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(testing::readFile(trash / "files" / name), "latin\n");
    const std::string record = testing::readFile(trash / "info" / (name + ".trashinfo"));
    EXPECT_NE(record.find("Path=" + (folder / "home").string() + "/caf%E9.txt\n"), std::string::npos) << record;
}

// A control character in a name is percent-encoded in the trash record like any other byte, so a
// line feed cannot end the record's "Path=" line and leave the item unrestorable.
TEST(TrashTest, ANameWithControlCharactersKeepsItsRecordWhole) {
    testing::application();
    testing::TemporaryFolder folder;
    ScopedVariable home("HOME", (folder / "home").string());
    ScopedVariable data("XDG_DATA_HOME", (folder / "home/.local/share").string());
    const std::filesystem::path trash = folder / "home/.local/share/Trash";
    struct Case {
        std::string name;
        std::string encoded;
    };
    for (const Case& c : {Case{"only\nright.txt", "only%0Aright.txt"}, Case{"tab\there\r", "tab%09here%0D"},
                          Case{"bell\x07\x7f", "bell%07%7F"}}) {
        SCOPED_TRACE(c.encoded);
        const std::filesystem::path file = folder.write("home/" + c.name, "x\n");
        Trash::moveToTrash(file);
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(testing::readFile(trash / "files" / c.name), "x\n");
        const std::string record = testing::readFile(trash / "info" / (c.name + ".trashinfo"));
        const std::string path = "Path=" + (folder / "home").string() + "/" + c.encoded + "\n";
        EXPECT_EQ(record.substr(0, 13 + path.size()), "[Trash Info]\n" + path) << record;
        EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), 3) << record;
    }
}

// A link that points nowhere is an item of its own: it goes to the trash as a link.
TEST(TrashTest, ALinkThatPointsNowhereGoesToTheTrash) {
    testing::application();
    testing::TemporaryFolder folder;
    ScopedVariable home("HOME", (folder / "home").string());
    ScopedVariable data("XDG_DATA_HOME", (folder / "home/.local/share").string());
    std::filesystem::create_directories(folder / "home");
    const std::filesystem::path link = folder / "home/dangling";
    std::filesystem::create_symlink("nowhere", link);

    Trash::moveToTrash(link);

    EXPECT_FALSE(std::filesystem::is_symlink(link));
    const std::filesystem::path trash = folder / "home/.local/share/Trash";
    EXPECT_EQ(std::filesystem::read_symlink(trash / "files/dangling"), "nowhere");
    EXPECT_TRUE(std::filesystem::exists(trash / "info/dangling.trashinfo"));
}

// On another device than the home trash, such an item goes to that device's own trash folder,
// as every other item does there.
TEST(TrashTest, ANameThatIsNotUtf8OnAnotherDeviceGoesToThatDevicesTrash) {
    testing::application();
    testing::TemporaryFolder folder;
    ScopedVariable home("HOME", (folder / "home").string());
    ScopedVariable data("XDG_DATA_HOME", (folder / "home/.local/share").string());
    std::filesystem::create_directories(folder / "home/.local/share");
    const std::filesystem::path device = "/dev/shm";
    struct stat homeStatus {
    }, deviceStatus{};
    const std::filesystem::path ownTrash = device / (".Trash-" + std::to_string(::getuid()));
    if (::stat(folder.path().c_str(), &homeStatus) != 0 || ::stat(device.c_str(), &deviceStatus) != 0 ||
        homeStatus.st_dev == deviceStatus.st_dev || ::access(device.c_str(), W_OK) != 0 ||
        std::filesystem::exists(device / ".Trash") || std::filesystem::exists(ownTrash))
        GTEST_SKIP() << "needs a writable /dev/shm on a device of its own, without a trash yet";
    char scratch[] = "/dev/shm/brindleaf-trash-XXXXXX";
    ASSERT_NE(::mkdtemp(scratch), nullptr);
    const std::string name = "caf\xe9.txt";
    const std::filesystem::path file = std::filesystem::path(scratch) / name;
    std::ofstream(file, std::ios::binary) << "latin\n";

    EXPECT_NO_THROW(Trash::moveToTrash(file));

    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(testing::readFile(ownTrash / "files" / name), "latin\n");
    EXPECT_TRUE(std::filesystem::exists(ownTrash / "info" / (name + ".trashinfo")));
    EXPECT_FALSE(std::filesystem::exists(folder / "home/.local/share/Trash/files" / name));
    std::error_code ignored;
    std::filesystem::remove_all(ownTrash, ignored);
    std::filesystem::remove_all(scratch, ignored);
}

}  // namespace
}  // namespace brindleaf
