/*
 * Checks going to a line at two levels: the parsing of the typed text on its own, and the sheet as
 * the window presents it. The window tests raise the session's flag, which makes the content view
 * open a sheet for the focused pane, and then work its field and buttons. Closing the sheet lowers
 * the flag again. The sheet is deleted after it closes, so its pointer is fetched anew for each
 * opening.
 */
#include "app/ui/go_to_line_sheet.h"
#include "app/requests/comparison_request.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/comparison_window/comparison_window.h"
#include "app/comparison_window/file_compare_view.h"
#include "app/editor/compare_editor_controller.h"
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
    // Spaces and tabs around the number and one leading sign are accepted, but a newline, inner
    // spaces and digits other than ASCII are not. One past either the largest value gives no line
    // instead of wrapping or being cut to the limit. Zero and negative numbers do parse; fitting
    // them to the file happens later.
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
    // Qt needs an application object before the first widget is made.
    testing::application();
    testing::TemporaryFolder folder;
    AppDefaults::useFileForShared(folder / "settings.json");
    testing::RecordingAlerts alerts;
    // A window without files: the left pane has the focus and its empty text counts as one line,
    // hence the caption and the range "1–1".
    ComparisonWindow window(std::nullopt);
    window.show();
    window.session().setGoToLineVisible(true);
    GoToLineSheet* sheet = window.content().goToLineSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->caption()->text(), "In the left pane, which has 1 line.");
    EXPECT_EQ(sheet->field()->placeholderText(), "1–1");
    sheet->field()->setText("12a");
    EXPECT_FALSE(sheet->goButton()->isEnabled());
    // Calling `go()` directly passes by the disabled button, and text that is no line must still
    // leave the sheet open.
    sheet->go();
    EXPECT_TRUE(sheet->isVisible());
    sheet->field()->setText(" 3 ");
    EXPECT_TRUE(sheet->goButton()->isEnabled());
    sheet->findChild<QPushButton*>("cancelButton")->click();
    EXPECT_FALSE(window.session().isGoToLineVisible());
}

// Return in the field goes where "Go" would, and only beeps while the text is no line.
TEST(GoToLineSheet, ReturnInTheFieldGoesToTheLineOrOnlyBeeps) {
    testing::application();
    testing::TemporaryFolder folder;
    AppDefaults::useFileForShared(folder / "settings.json");
    testing::RecordingAlerts alerts;
    ComparisonWindow window(
        ComparisonRequest{.left = folder.write("a.txt", "1\n2\n3\n4\n5"), .right = folder.write("b.txt", "1\n2\nX")});
    window.show();
    ComparisonSession& session = window.session();
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.isDiffCurrent(); }));
    int beeps = 0;
    session.setBeeper([&] { ++beeps; });
    // The sheet takes its pane and line count from the focused side when it opens. The left pane
    // has five lines and the right three, so the limits below hold only for the left.
    window.editor().focus(PaneSide::left);
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.focusedSide() == PaneSide::left; }));

    struct Case {
        const char* text;
        std::optional<std::int64_t> line;  // none: a beep, and the sheet stays open
    };
    const Case cases[] = {
        {"12a", std::nullopt},
        {"", std::nullopt},
        {"1.5", std::nullopt},
        {" 3 ", 3},
        {"+4", 4},
        {"0", 1},
        {"-5", 1},
        {"2", 2},
        {"9223372036854775807", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A closed sheet is deleted by a posted event. Until that is delivered the view still
        // holds the old sheet and would not build a new one when the flag rises.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        session.setGoToLineVisible(true);
        GoToLineSheet* sheet = window.content().goToLineSheet();
        ASSERT_NE(sheet, nullptr);
        sheet->field()->setText(QString::fromUtf8(c.text));
        const int beepsBefore = beeps;
        QTest::keyClick(sheet->field(), Qt::Key_Return);
        // After a beep the sheet stays open, so the next case types into the same one.
        if (!c.line) {
            EXPECT_EQ(beeps, beepsBefore + 1);
            EXPECT_TRUE(session.isGoToLineVisible());
            EXPECT_TRUE(sheet->isVisible());
            continue;
        }
        EXPECT_EQ(beeps, beepsBefore);
        EXPECT_FALSE(session.isGoToLineVisible());
        EXPECT_TRUE(testing::processEventsUntil([&] {
            const auto cursor = session.pane(PaneSide::left).cursor;
            return cursor && cursor->line == *c.line;
        }));
    }
}

}  // namespace
}  // namespace brindleaf
