#include "app/comparison_window/go_to_line_sheet.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/comparison_window/comparison_window.h"
#include "app/comparison_window/file_compare_view.h"
#include "app/shell/app_defaults.h"
#include "app/shell/recording_alerts.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

TEST(GoToLineSheet, OnlyAWholeNumberWithinSixtyFourBitsIsALine) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> line;
    };
    const Case cases[] = {
        {"12", 12},
        {" 12\t", 12},
        {"+12", 12},
        {"-5", -5},
        {"0", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"12a", std::nullopt},
        {"1.5", std::nullopt},
        {"+", std::nullopt},
        {"1 2", std::nullopt},
        {"12\n", std::nullopt},
        {"١٢", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GoToLineSheet::parseLine(QString::fromUtf8(c.text)), c.line);
    }
}

TEST(GoToLineSheet, TheSessionsFlagPresentsTheSheetDescribingTheFocusedPane) {
    testing::application();
    testing::TemporaryFolder folder;
    AppDefaults::useFileForShared(folder / "settings.json");
    testing::RecordingAlerts alerts;
    ComparisonWindow window(std::nullopt);
    window.show();
    window.session().setGoToLineVisible(true);
    GoToLineSheet* sheet = window.content().goToLineSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->caption()->text(), "In the left pane, which has 1 line.");
    EXPECT_EQ(sheet->field()->placeholderText(), "1–1");
    sheet->field()->setText("12a");
    EXPECT_FALSE(sheet->goButton()->isEnabled());
    sheet->go();
    EXPECT_TRUE(sheet->isVisible());
    sheet->field()->setText(" 3 ");
    EXPECT_TRUE(sheet->goButton()->isEnabled());
    sheet->findChild<QPushButton*>("cancelButton")->click();
    EXPECT_FALSE(window.session().isGoToLineVisible());
}

}  // namespace
}  // namespace brindleaf
