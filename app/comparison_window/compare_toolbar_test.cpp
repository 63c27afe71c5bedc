#include "app/comparison_window/compare_toolbar.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>

#include "app/comparison_window/comparison_window.h"
#include "app/shell/app_defaults.h"
#include "app/shell/recording_alerts.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

class CompareToolbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::application();
        AppDefaults::useFileForShared(folder / "settings.json");
    }
    testing::TemporaryFolder folder;
    testing::RecordingAlerts alerts;
};

TEST_F(CompareToolbarTest, AnEmptyWindowEnablesOnlyWhatNeedsNoFiles) {
    ComparisonWindow window(std::nullopt);
    auto* toolbar = window.findChild<CompareToolbar*>("compare");
    ASSERT_NE(toolbar, nullptr);
    for (const char* enabled : {"openLeft", "openRight", "find", "onlyDifferences", "wrap", "options"}) {
        SCOPED_TRACE(enabled);
        EXPECT_TRUE(toolbar->action(enabled)->isEnabled());
    }
    for (const char* disabled :
         {"previousDifference", "nextDifference", "copyToLeft", "copyToRight", "format", "recompare"}) {
        SCOPED_TRACE(disabled);
        EXPECT_FALSE(toolbar->action(disabled)->isEnabled());
    }
    toolbar->action("find")->trigger();
    EXPECT_TRUE(window.session().isSearchVisible());
    toolbar->action("find")->trigger();
    EXPECT_FALSE(window.session().isSearchVisible());
}

TEST_F(CompareToolbarTest, DifferencesAreSteppedAndCopiedOnlyWhileTheResultIsCurrent) {
    ComparisonWindow window(ComparisonRequest{.left = folder.write("a.txt", "1\nx\n2\ny\n3\nz\n"),
                                              .right = folder.write("b.txt", "1\nX\n2\nY\n3\nZ\n")});
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.session().isDiffCurrent(); }));
    auto* toolbar = window.findChild<CompareToolbar*>("compare");
    EXPECT_TRUE(toolbar->action("recompare")->isEnabled());
    EXPECT_FALSE(toolbar->action("copyToRight")->isEnabled());
    toolbar->action("nextDifference")->trigger();
    EXPECT_EQ(window.session().currentDifference(), 0);
    EXPECT_FALSE(toolbar->action("previousDifference")->isEnabled());
    EXPECT_TRUE(toolbar->action("copyToRight")->isEnabled());
    toolbar->action("nextDifference")->trigger();
    toolbar->action("nextDifference")->trigger();
    EXPECT_EQ(window.session().currentDifference(), 2);
    EXPECT_FALSE(toolbar->action("nextDifference")->isEnabled());

    toolbar->action("copyToRight")->trigger();
    EXPECT_FALSE(window.session().isDiffCurrent());
    EXPECT_FALSE(toolbar->action("copyToLeft")->isEnabled());
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.session().isDiffCurrent(); }));
    EXPECT_EQ(window.session().diff()->statistics().differenceCount, 2);
}

TEST_F(CompareToolbarTest, TheOptionsMenuWritesTheSessionsOptions) {
    ComparisonWindow window(std::nullopt);
    auto* toolbar = window.findChild<CompareToolbar*>("compare");
    QMenu* menu = toolbar->optionsMenu();
    auto item = [&](const char* name) { return menu->findChild<QAction*>(name); };
    ASSERT_NE(item("ignoreCase"), nullptr);
    item("ignoreCase")->trigger();
    EXPECT_TRUE(window.session().options().ignoreCase);
    EXPECT_TRUE(item("ignoreCase")->isChecked());
    item("ignoreRules")->trigger();
    EXPECT_TRUE(window.session().isIgnoreRulesVisible());

    DiffOptions options = window.session().options();
    options.ignoredPatterns = {"a+", "b"};
    window.session().setOptions(options);
    EXPECT_EQ(item("ignoreRules")->text(), "Ignore Rules (2)…");

    window.session().setContextLines(5);
    EXPECT_EQ(toolbar->action("onlyDifferences")->toolTip(),
              "Hide unchanged lines, keeping 5 lines around each difference. Change the number in Comparison "
              "Options.");
}

TEST(CompareToolbar, HelpTextsCountTheirLines) {
    EXPECT_EQ(
        CompareToolbar::onlyDifferencesHelp(0),
        "Hide unchanged lines, keeping no lines around each difference. Change the number in Comparison Options.");
    EXPECT_EQ(CompareToolbar::onlyDifferencesHelp(1),
              "Hide unchanged lines, keeping 1 line around each difference. Change the number in Comparison Options.");
    EXPECT_EQ(CompareToolbar::ignoreRulesTitle(0), "Ignore Rules…");
}

}  // namespace
}  // namespace brindleaf
