/*
 * Checks the dialog both as a plain object and through ask(), whose answer arrives while events
 * are processed. For ask() the answer sits in a nested optional: the outer one is empty while the
 * question is open, the inner one when it was cancelled. ask() returns a task and not the dialog,
 * so shownDialog() looks for it among the application's windows before a test works its controls.
 */
#include "app/folder_window/folder_dates_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>

#include "app/shell/test_application.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

using namespace std::chrono_literals;

// The start is a whole number of seconds, so it passes through the milliseconds and the picker
// unchanged and can be compared with ==.
const FolderDateRequest kRequest{.message = "Set the modification date on the left side",
                                 .information = "3 items. Only the dates change; the contents are left alone.",
                                 .start = std::chrono::system_clock::from_time_t(1000000000)};

// Gives nullptr if no dialog turns up before the wait ends. The EXPECT here does not stop the
// test, so callers assert the pointer before they use it.
FolderDatesDialog* shownDialog() {
    FolderDatesDialog* shown = nullptr;
    EXPECT_TRUE(testing::processEventsUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // The visibility check passes over a dialog that an earlier round has closed but that
            // is still waiting for its deferred deletion.
            if (auto* dialog = qobject_cast<FolderDatesDialog*>(widget); dialog && dialog->isVisible()) shown = dialog;
        }
        return shown != nullptr;
    }));
    return shown;
}

TEST(FolderDatesDialogTest, ShowsTheTextsAPickerToTheSecondAndTheContentsCheckbox) {
    testing::application();
    QWidget window;
    window.show();
    FolderDatesDialog dialog(kRequest, &window);
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(dialog.findChild<QLabel*>("folderDatesMessage")->text().toStdString(), kRequest.message);
    auto* information = dialog.findChild<QLabel*>("folderDatesInformation");
    EXPECT_EQ(information->text().toStdString(), kRequest.information);
    EXPECT_EQ(information->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.picker()->displayFormat(), "yyyy-MM-dd HH:mm:ss");
    EXPECT_FALSE(dialog.picker()->calendarPopup());
    EXPECT_EQ(dialog.picker()->width(), FolderDatesDialog::kPickerWidth);
    // Both sides are made from seconds since 1970, so the comparison holds in whatever time zone
    // the test runs.
    EXPECT_EQ(dialog.picker()->dateTime(), QDateTime::fromSecsSinceEpoch(1000000000));
    EXPECT_EQ(dialog.contents()->text(), "Also change items inside folders");
    EXPECT_FALSE(dialog.contents()->isChecked());
    EXPECT_EQ(dialog.setButton()->text(), "Set Date");
    EXPECT_TRUE(dialog.setButton()->isDefault());
    EXPECT_EQ(dialog.findChild<QPushButton*>("folderDatesCancel")->text(), "Cancel");
    // With the controls untouched the start must come back exactly, which shows that the
    // conversions to and from the picker undo each other.
    EXPECT_EQ(dialog.choice(), (FolderDateChoice{.date = kRequest.start, .includingContents = false}));
}

TEST(FolderDatesDialogTest, AnswersThePickedDateOrNothing) {
    testing::application();
    struct Case {
        const char* name;
        bool accept;
        std::optional<FolderDateChoice> expected;
    };
    const Case cases[] = {
        {"set", true, FolderDateChoice{.date = kRequest.start + 1h + 2s, .includingContents = true}},
        {"cancelled", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::optional<FolderDateChoice>> answer;
        auto task = FolderDatesDialog::ask(nullptr, kRequest).then([&](std::optional<FolderDateChoice> chosen) {
            answer = chosen;
        });
        FolderDatesDialog* dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        // 3602 seconds are the 1h + 2s of the expected date. The controls are changed in the
        // cancelled case too, so its empty answer shows that edits are dropped.
        dialog->picker()->setDateTime(dialog->picker()->dateTime().addSecs(3602));
        dialog->contents()->setChecked(true);
        if (c.accept) {
            // Accepting goes through the button, and so through its range check; cancelling calls
            // reject() directly.
            dialog->setButton()->click();
        } else {
            dialog->reject();
        }
        ASSERT_TRUE(testing::processEventsUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.expected);
    }
}

// A date no file system can hold (or that the dates cannot carry) is refused with a message
// instead of being wrapped around to some other day.
TEST(FolderDatesDialogTest, RefusesDatesTheFileSystemsCannotHold) {
    testing::application();
    // 9999 and 2263 lie past the end in 2262 and 1800 far before the start. 1901 gets December 1
    // below, less than two weeks before the first held day.
    for (int year : {9999, 2263, 1800, 1901}) {
        SCOPED_TRACE(year);
        std::optional<std::optional<FolderDateChoice>> answer;
        auto task = FolderDatesDialog::ask(nullptr, kRequest).then([&](std::optional<FolderDateChoice> chosen) {
            answer = chosen;
        });
        FolderDatesDialog* dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        auto* message = dialog->findChild<QLabel*>("folderDatesOutOfRange");
        ASSERT_NE(message, nullptr);
        EXPECT_FALSE(message->isVisible());
        dialog->picker()->setDateTime(QDateTime(QDate(year, year == 1901 ? 12 : 6, 1), QTime(12, 0)));
        dialog->setButton()->click();
        // Gives a wrongly accepted date the chance to deliver its answer; without it the next
        // check could pass too early.
        QApplication::processEvents();
        EXPECT_FALSE(answer.has_value());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(message->isVisible());
        EXPECT_EQ(message->textFormat(), Qt::PlainText);
        // The expected text stops at "1901-12-1" because the last digit of the day depends on the
        // time zone.
        EXPECT_TRUE(message->text().startsWith("File systems can\u2019t hold this date. Choose one from 1901-12-1"))
            << message->text().toStdString();

        // This lies about three months before the upper limit. Setting it must hide the message at
        // once, before the button is pressed again.
        const QDateTime held(QDate(2262, 1, 2), QTime(3, 4, 5));
        dialog->picker()->setDateTime(held);
        EXPECT_FALSE(message->isVisible());
        dialog->setButton()->click();
        ASSERT_TRUE(testing::processEventsUntil([&] { return answer.has_value(); }));
        ASSERT_TRUE(answer->has_value());
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>((*answer)->date.time_since_epoch()).count(),
                  held.toSecsSinceEpoch());
    }
}

}  // namespace
}  // namespace brindleaf
