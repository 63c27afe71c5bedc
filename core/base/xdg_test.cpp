/*
 * Checks how the folder paths follow the environment variables, and that the scratch folder is
 * private and never a symbolic link. Both tests set the variables through scoped objects, and the
 * second works inside a temporary folder, so the user's real cache is not touched.
 */
#include "core/base/xdg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "core/base/error.h"
#include "core/base/test_support.h"

namespace brindleaf::xdg {
namespace {

using testing::EnvironmentVariable;

TEST(Xdg, FoldersFollowTheEnvironment) {
    EnvironmentVariable home("HOME", "/home/tester");
    EnvironmentVariable data("XDG_DATA_HOME", "/data");
    // Set but relative, so the logs path below is expected under HOME and not under this value.
    EnvironmentVariable state("XDG_STATE_HOME", "relative/is/ignored");
    EnvironmentVariable config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(applicationSupportFolder().native(), "/data/Brindleaf");
    EXPECT_EQ(logsFolder().native(), "/home/tester/.local/state/Brindleaf/Logs");
    EXPECT_EQ(settingsFile().native(), "/home/tester/.config/Brindleaf/settings.json");
}

TEST(Xdg, ScratchFolderIsPrivateAndRefusesALink) {
    testing::TemporaryFolder folder;
    EnvironmentVariable cache("XDG_CACHE_HOME", folder.path().c_str());
    auto scratch = scratchFolder("Archives");
    EXPECT_EQ(scratch, folder / "Brindleaf" / "Archives");
    struct stat st;
    ASSERT_EQ(::lstat(scratch.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The second call finds the folder already there and must accept it as it is.
    EXPECT_EQ(scratchFolder("Archives"), scratch);

    std::filesystem::create_directory(folder / "elsewhere");
    // The link can be placed here because the earlier calls made the "Brindleaf" folder. Its
    // target is a real folder of the same user, so only a check of the link itself can refuse it.
    std::filesystem::create_directory_symlink(folder / "elsewhere", folder / "Brindleaf" / "Linked");
    EXPECT_THROW(scratchFolder("Linked"), Error);
}

}  // namespace
}  // namespace brindleaf::xdg
