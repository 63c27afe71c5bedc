#include "app/shell/app_defaults.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <vector>

#include "core/base/test_support.h"

namespace brindleaf {
namespace {

using nlohmann::json;

TEST(AppDefaultsTest, ValuesKeepTheirTypesAcrossAReload) {
    testing::TemporaryFolder folder;
    std::filesystem::path file = folder / "config/Brindleaf/settings.json";
    {
        AppDefaults defaults(file);
        defaults.setBool("PreferTabs", true);
        defaults.setDouble("FolderDateTolerance", 2.5);
        defaults.setValue("EditorTabWidth", 4);
        defaults.setString("AppAppearance", "dark");
        defaults.setValue("DiffOptions", json{{"ignoreCase", true}, {"ignoredPatterns", json::array({"^#"})}});
    }
    AppDefaults reloaded(file);
    EXPECT_EQ(reloaded.boolValue("PreferTabs"), true);
    EXPECT_EQ(reloaded.doubleValue("FolderDateTolerance"), 2.5);
    EXPECT_EQ(reloaded.integerValue("EditorTabWidth"), 4);
    EXPECT_EQ(reloaded.stringValue("AppAppearance"), "dark");
    EXPECT_EQ(reloaded.value("DiffOptions"), (json{{"ignoreCase", true}, {"ignoredPatterns", json::array({"^#"})}}));
    EXPECT_FALSE(reloaded.contains("Missing"));
    EXPECT_EQ(reloaded.value("Missing"), std::nullopt);
}

TEST(AppDefaultsTest, TypedReadsRefuseOtherTypes) {
    testing::TemporaryFolder folder;
    AppDefaults defaults(folder / "settings.json");
    defaults.setString("Text", "true");
    defaults.setBool("Flag", true);
    defaults.setDouble("Half", 0.5);
    EXPECT_EQ(defaults.boolValue("Text"), std::nullopt);
    EXPECT_EQ(defaults.stringValue("Flag"), std::nullopt);
    EXPECT_EQ(defaults.doubleValue("Flag"), std::nullopt);
    EXPECT_EQ(defaults.integerValue("Half"), std::nullopt);
    EXPECT_EQ(defaults.doubleValue("Half"), 0.5);
}

TEST(AppDefaultsTest, UnreadableFilesGiveAnEmptyStoreThatTheNextChangeReplaces) {
    for (std::string_view contents : {"", "{not json", "[1, 2]", "\"text\""}) {
        SCOPED_TRACE(std::string(contents));
        testing::TemporaryFolder folder;
        std::filesystem::path file = folder.write("settings.json", contents);
        AppDefaults defaults(file);
        EXPECT_FALSE(defaults.contains("A"));
        defaults.setBool("A", false);
        EXPECT_EQ(AppDefaults(file).boolValue("A"), false);
    }
}

TEST(AppDefaultsTest, ChangedIsEmittedOnlyForRealChanges) {
    testing::TemporaryFolder folder;
    AppDefaults defaults(folder / "settings.json");
    std::vector<QString> spy;
    QObject::connect(&defaults, &AppDefaults::changed, [&](const QString& key) { spy.push_back(key); });
    defaults.setString("AppAppearance", "dark");
    defaults.setString("AppAppearance", "dark");
    defaults.setString("AppAppearance", "light");
    defaults.remove("AppAppearance");
    defaults.remove("AppAppearance");
    defaults.setValue("Other", 1);
    defaults.setValue("Other", nullptr);  // null removes
    EXPECT_EQ(spy, (std::vector<QString>{"AppAppearance", "AppAppearance", "AppAppearance", "Other", "Other"}));
    EXPECT_FALSE(defaults.contains("Other"));
    EXPECT_FALSE(AppDefaults(folder / "settings.json").contains("Other"));
}

TEST(AppDefaultsTest, TheFileIsPrivateAndReplacedWhole) {
    testing::TemporaryFolder folder;
    std::filesystem::path file = folder / "settings.json";
    AppDefaults defaults(file);
    defaults.setString("Key", "value");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(json::parse(testing::readFile(file)), (json{{"Key", "value"}}));
    // Nothing but the settings file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(AppDefaultsTest, AFailedWriteKeepsTheValueInMemory) {
    testing::TemporaryFolder folder;
    // A file where the settings folder should be makes every write fail, also for root.
    folder.write("Brindleaf", "not a folder");
    std::filesystem::path file = folder / "Brindleaf/settings.json";
    AppDefaults defaults(file);
    defaults.setBool("Kept", true);
    EXPECT_EQ(defaults.boolValue("Kept"), true);
    std::filesystem::remove(folder / "Brindleaf");
    defaults.setBool("Other", true);  // the next write brings both to disk
    EXPECT_EQ(AppDefaults(file).boolValue("Kept"), true);
}

TEST(AppDefaultsTest, TheSharedStoreCanBePointedAtAFileForTests) {
    testing::TemporaryFolder folder;
    folder.write("settings.json", R"({"AppAppearance": "light"})");
    AppDefaults::useFileForShared(folder / "settings.json");
    EXPECT_EQ(AppDefaults::shared().stringValue("AppAppearance"), "light");
    AppDefaults::useFileForShared(folder / "fresh.json");
    EXPECT_FALSE(AppDefaults::shared().contains("AppAppearance"));
}

}  // namespace
}  // namespace brindleaf
