#include "app/base/trash.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

// A fresh account has no data folder yet: the trash is made there, never under the working folder.
TEST(TrashTest, TheTrashIsMadeInAMissingDataFolderAndNeverUnderTheWorkingFolder) {
    testing::application();
    testing::TemporaryFolder folder;
    const std::filesystem::path working = std::filesystem::current_path();
    std::filesystem::create_directories(folder / "work");
    std::filesystem::current_path(folder / "work");
    ScopedVariable home("HOME", (folder / "home").string());
    ScopedVariable data("XDG_DATA_HOME", (folder / "home/.local/share").string());
    const std::filesystem::path file = folder.write("home/notes.txt", "kept\n");

    Trash::moveToTrash(file);
    EXPECT_EQ(testing::readFile(folder / "home/.local/share/Trash/files/notes.txt"), "kept\n");

    // A data folder that cannot be made (a file stands in its way): the item stays where it was.
    ScopedVariable blocked("XDG_DATA_HOME", (folder / "home/notes-blocked/share").string());
    folder.write("home/notes-blocked", "a file, not a folder\n");
    const std::filesystem::path second = folder.write("home/second.txt", "still here\n");
    EXPECT_THROW(Trash::moveToTrash(second), Error);
    EXPECT_EQ(testing::readFile(second), "still here\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "work/files"));
    std::filesystem::current_path(working);
}

}  // namespace
}  // namespace brindleaf
