#include "app/shell/alerts.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "app/shell/test_application.h"
#include "core/base/error.h"

namespace brindleaf {
namespace {

// Asks through the real alerts, presses a key in the box once it is up, and returns the answer.
int answer(QWidget* window, std::vector<std::string> buttons, const std::function<void(QMessageBox*)>& press,
           std::optional<int> destructiveIndex = std::nullopt, QMessageBox** seen = nullptr) {
    testing::application();
    MessageBoxAlerts alerts;
    std::optional<int> result;
    auto task =
        alerts.choose(window, "Message", "Information", std::move(buttons), destructiveIndex).then([&](int chosen) {
            result = chosen;
        });
    QMessageBox* box = nullptr;
    EXPECT_TRUE(testing::processEventsUntil([&] {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible()) box = found;
        }
        return box != nullptr;
    }));
    if (!box) return -1;
    if (seen) *seen = box;
    box->activateWindow();
    QApplication::setActiveWindow(box);
    press(box);
    EXPECT_TRUE(testing::processEventsUntil([&] { return result.has_value(); }));
    return result.value_or(-1);
}

TEST(AlertsTest, KeysAnswerTheirButtons) {
    const std::vector<std::string> buttons = {"Save", "Cancel", "Don't Save"};
    struct Case {
        const char* name;
        std::function<void(QMessageBox*)> press;
        int expected;
    };
    const Case cases[] = {
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, 1},
        {"Ctrl+D", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_D, Qt::ControlModifier); }, 2},
        {"Return", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, 0},
        {"click", [](QMessageBox* box) { box->findChild<QPushButton*>("alertButton2")->click(); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(answer(nullptr, buttons, c.press), c.expected);
    }
}

TEST(AlertsTest, OnlyTheExactTitlesGetKeys) {
    testing::application();
    for (const char* title : {"cancel", "CANCEL", "Dont Save", "don't save"}) {
        SCOPED_TRACE(title);
        QMessageBox* box = MessageBoxAlerts::makeChoice(nullptr, "m", "i", {"OK", title}, std::nullopt);
        EXPECT_EQ(box->escapeButton(), nullptr);
        EXPECT_TRUE(box->findChild<QPushButton*>("alertButton1")->shortcut().isEmpty());
        delete box;
    }
    QMessageBox* box = MessageBoxAlerts::makeChoice(nullptr, "m", "i", {"Save", "Cancel", "Don't Save"}, std::nullopt);
    EXPECT_EQ(box->escapeButton(), box->findChild<QPushButton*>("alertButton1"));
    EXPECT_EQ(box->findChild<QPushButton*>("alertButton2")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    EXPECT_EQ(box->defaultButton(), box->findChild<QPushButton*>("alertButton0"));
    delete box;
}

TEST(AlertsTest, TheDestructiveButtonIsMarkedOnlyInsideTheList) {
    testing::application();
    for (std::optional<int> index :
         {std::optional<int>(), std::optional<int>(5), std::optional<int>(-1), std::optional<int>(1)}) {
        SCOPED_TRACE(index.value_or(-100));
        QMessageBox* box = MessageBoxAlerts::makeChoice(nullptr, "m", "i", {"Cancel", "Delete", "Keep"}, index);
        int destructive = 0;
        for (QAbstractButton* button : box->buttons())
            destructive += box->buttonRole(button) == QMessageBox::DestructiveRole;
        EXPECT_EQ(destructive, index == 1 ? 1 : 0);
        if (index == 1) {
            EXPECT_EQ(box->buttonRole(box->findChild<QPushButton*>("alertButton1")), QMessageBox::DestructiveRole);
        }
        delete box;
    }
}

TEST(AlertsTest, WindowModalOnlyOnAVisibleWindow) {
    testing::application();
    QWidget visible, hidden;
    visible.show();
    QMessageBox* box = nullptr;
    auto escape = [](QMessageBox* shown) { QTest::keyClick(shown, Qt::Key_Escape); };
    EXPECT_EQ(answer(&visible, {"OK", "Cancel"}, escape, std::nullopt, &box), 1);
    // The box deletes itself when closed; what it was is checked through the next one.
    QMessageBox* sheet = MessageBoxAlerts::makeChoice(&visible, "m", "i", {"OK"}, std::nullopt);
    EXPECT_EQ(sheet->parentWidget(), &visible);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    delete sheet;
    QMessageBox* modal = MessageBoxAlerts::makeChoice(&hidden, "m", "i", {"OK"}, std::nullopt);
    EXPECT_EQ(modal->parentWidget(), nullptr);
    EXPECT_EQ(modal->windowModality(), Qt::ApplicationModal);
    delete modal;
    visible.showMinimized();
    QMessageBox* minimized = MessageBoxAlerts::makeChoice(&visible, "m", "i", {"OK"}, std::nullopt);
    EXPECT_EQ(minimized->parentWidget(), nullptr);
    delete minimized;
}

TEST(AlertsTest, AWindowClosedUnderTheQuestionAnswersCancel) {
    testing::application();
    auto* window = new QWidget();
    window->show();
    MessageBoxAlerts alerts;
    std::optional<int> result;
    auto task =
        alerts.choose(window, "m", "i", {"Save", "Cancel"}, std::nullopt).then([&](int chosen) { result = chosen; });
    QCoreApplication::processEvents();
    delete window;
    EXPECT_TRUE(testing::processEventsUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, 1);
}

class PlainError : public std::exception {
public:
    const char* what() const noexcept override { return "Something failed."; }
};

TEST(AlertsTest, ErrorTexts) {
    using Texts = std::pair<std::string, std::string>;
    EXPECT_EQ(MessageBoxAlerts::errorTexts(Error("Could not save.", "Try again.")),
              (Texts{"Could not save.", "Try again."}));
    EXPECT_EQ(MessageBoxAlerts::errorTexts(Error("Could not save.")), (Texts{"Could not save.", ""}));
    EXPECT_EQ(MessageBoxAlerts::errorTexts(PlainError()), (Texts{"Something failed.", ""}));
}

TEST(AlertsTest, NoticesDoNotHoldTheCaller) {
    testing::application();
    QWidget window;
    window.show();
    MessageBoxAlerts alerts;
    QWidget* shown = alerts.showError(Error("Could not save.", "Try again."), &window);
    ASSERT_NE(shown, nullptr);
    auto* box = qobject_cast<QMessageBox*>(shown);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), "Could not save.");
    EXPECT_EQ(box->informativeText(), "Try again.");
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    box->close();
}

}  // namespace
}  // namespace brindleaf
