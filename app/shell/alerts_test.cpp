/*
 * Drives real message boxes and name prompts in a running Qt application and checks which answer
 * each key, click or close gives. Tests that need an answer go through answer() or answerName(),
 * which start the asynchronous question, run the event loop until the widget is visible, act on
 * it, and run the loop again until the continuation has stored a result. Tests of how a box is
 * built call makeChoice or makeNamePrompt directly and delete what they get.
 * testing::application() comes before the first widget of a test. Buttons are found by object
 * name, "alertButton" followed by their index in the list passed in.
 */
#include "app/shell/alerts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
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
    // Has to come first: Qt aborts when a widget is made without a QApplication.
    testing::application();
    MessageBoxAlerts alerts;
    // Stays empty until the continuation runs, so an answer of 0 can be told from no answer yet.
    std::optional<int> result;
    // The continuation writes to result by reference, so it has to run while this function is
    // still active; the second wait below is there for that.
    auto task =
        alerts.choose(window, "Message", "Information", std::move(buttons), destructiveIndex).then([&](int chosen) {
            result = chosen;
        });
    QMessageBox* box = nullptr;
    // choose() hands back a task and not the box, so the box is searched for among all widgets.
    // Any visible QMessageBox matches, so a test must close its other boxes before it calls this.
    EXPECT_TRUE(testing::processEventsUntil([&] {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible()) box = found;
        }
        return box != nullptr;
    }));
    // -1 is no button index, so a box that never came up fails the caller's comparison instead of
    // being used as a null pointer.
    if (!box) return -1;
    // Stored before the key press, because the box deletes itself once closed. The caller may keep
    // the address but not use the box through it.
    if (seen) *seen = box;
    // activateWindow() is only a request to the window system, while setActiveWindow() changes
    // Qt's own active window at once, so the focus is in place before the key arrives.
    box->activateWindow();
    QApplication::setActiveWindow(box);
    press(box);
    EXPECT_TRUE(testing::processEventsUntil([&] { return result.has_value(); }));
    return result.value_or(-1);
}

// The three buttons have the indices 0, 1 and 2, so Escape must give 1 for "Cancel", Ctrl+D 2 for
// "Don't Save", and Return 0 for the default. The click reaches 2 as well, which shows that key
// and mouse lead to the same answer.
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
    // Every case opens a box of its own, since an answer closes the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(answer(nullptr, buttons, c.press), c.expected);
    }
}

// Each near miss stands at index 1 beside "OK". A missing escape button and an empty shortcut show
// that titles are compared exactly, including upper case and the apostrophe.
TEST(AlertsTest, OnlyTheExactTitlesGetKeys) {
    testing::application();
    for (const char* title : {"cancel", "CANCEL", "Dont Save", "don't save"}) {
        SCOPED_TRACE(title);
        QMessageBox* box = MessageBoxAlerts::makeChoice(nullptr, "m", "i", {"OK", title}, std::nullopt);
        EXPECT_EQ(box->escapeButton(), nullptr);
        EXPECT_TRUE(box->findChild<QPushButton*>("alertButton1")->shortcut().isEmpty());
        delete box;
    }
    // The counterpart with the exact titles: "Cancel" becomes the escape button, "Don't Save" gets
    // Ctrl+D, and the first button is the default.
    QMessageBox* box = MessageBoxAlerts::makeChoice(nullptr, "m", "i", {"Save", "Cancel", "Don't Save"}, std::nullopt);
    EXPECT_EQ(box->escapeButton(), box->findChild<QPushButton*>("alertButton1"));
    EXPECT_EQ(box->findChild<QPushButton*>("alertButton2")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    EXPECT_EQ(box->defaultButton(), box->findChild<QPushButton*>("alertButton0"));
    delete box;
}

// An index outside the list must be ignored, not moved to the nearest button: with three buttons,
// 5 and -1 mark nothing, just like no index, and 1 marks "Delete".
TEST(AlertsTest, TheDestructiveButtonIsMarkedOnlyInsideTheList) {
    testing::application();
    for (std::optional<int> index :
         {std::optional<int>(), std::optional<int>(5), std::optional<int>(-1), std::optional<int>(1)}) {
        // -100 stands for "no index" in the trace, so it can't be confused with the tested -1.
        SCOPED_TRACE(index.value_or(-100));
        QMessageBox* box = MessageBoxAlerts::makeChoice(nullptr, "m", "i", {"Cancel", "Delete", "Keep"}, index);
        int destructive = 0;
        // Each comparison adds 0 or 1. Counting over all buttons also catches a role given to a
        // wrong button.
        for (QAbstractButton* button : box->buttons())
            destructive += box->buttonRole(button) == QMessageBox::DestructiveRole;
        // An empty optional never equals 1, so the case without an index expects 0 here.
        EXPECT_EQ(destructive, index == 1 ? 1 : 0);
        if (index == 1) {
            EXPECT_EQ(box->buttonRole(box->findChild<QPushButton*>("alertButton1")), QMessageBox::DestructiveRole);
        }
        delete box;
    }
}

// Return never answers with the choice that loses work; Escape is Cancel.
TEST(AlertsTest, ADestructiveChoiceIsNeverTheDefault) {
    testing::application();
    struct Case {
        std::vector<std::string> buttons;
        std::optional<int> destructive;
        int defaultIndex;
    };
    // The default moves for two reasons. In the first row index 0 is marked destructive, so
    // "Cancel" at 1 takes over. In {"Don't Save", "Save", "Cancel"} no index is given, yet the
    // title alone moves the default on to "Save" at 1. "Save as UTF-8" keeps the default, so
    // sharing a word with a risky title is not enough.
    const Case cases[] = {
        {{"Overwrite", "Cancel"}, 0, 1},
        {{"Save Anyway", "Cancel"}, 0, 1},
        {{"Cancel", "Stop and Quit"}, std::nullopt, 0},
        {{"Save", "Cancel", "Don't Save"}, std::nullopt, 0},
        {{"Don't Save", "Save", "Cancel"}, std::nullopt, 1},
        {{"Revert", "Cancel"}, 0, 1},
        {{"Save as UTF-8", "Cancel"}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons.front());
        QMessageBox* box = MessageBoxAlerts::makeChoice(nullptr, "m", "i", c.buttons, c.destructive);
        // The default is checked twice: as a property of a box that was never shown, then below by
        // pressing Return in a shown one, because showing a box can still change its focus and
        // default.
        EXPECT_EQ(box->defaultButton(),
                  box->findChild<QPushButton*>(QStringLiteral("alertButton%1").arg(c.defaultIndex)));
        delete box;
        EXPECT_EQ(
            answer(
                nullptr, c.buttons, [](QMessageBox* shown) { QTest::keyClick(shown, Qt::Key_Return); }, c.destructive),
            c.defaultIndex);
        // The position of "Cancel" in the row, for example 2 in {"Don't Save", "Save", "Cancel"}.
        // Every row must contain it, otherwise this would be the size of the list, which is no
        // button.
        const auto cancel = std::find(c.buttons.begin(), c.buttons.end(), "Cancel") - c.buttons.begin();
        EXPECT_EQ(
            answer(
                nullptr, c.buttons, [](QMessageBox* shown) { QTest::keyClick(shown, Qt::Key_Escape); }, c.destructive),
            cancel);
    }
}

// Only a window that is shown and not minimized becomes the parent of a box and is blocked alone.
// For a hidden window the box has no parent and blocks the whole application.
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
    // Qt still reports a minimized window as visible, so this case is not covered by the hidden
    // one: isVisible() alone would pick the wrong parent.
    visible.showMinimized();
    QMessageBox* minimized = MessageBoxAlerts::makeChoice(&visible, "m", "i", {"OK"}, std::nullopt);
    EXPECT_EQ(minimized->parentWidget(), nullptr);
    delete minimized;
}

// Deleting the window takes its box along with no button pressed. The task must still finish, with
// the index of "Cancel", which is 1 here, or whoever waits for the answer would wait forever.
TEST(AlertsTest, AWindowClosedUnderTheQuestionAnswersCancel) {
    testing::application();
    auto* window = new QWidget();
    window->show();
    MessageBoxAlerts alerts;
    std::optional<int> result;
    auto task =
        alerts.choose(window, "m", "i", {"Save", "Cancel"}, std::nullopt).then([&](int chosen) { result = chosen; });
    // Gives the question the chance to open its box before the window goes away.
    QCoreApplication::processEvents();
    delete window;
    EXPECT_TRUE(testing::processEventsUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, 1);
}

// An exception that is not an Error, so errorTexts has only what() to work with.
class PlainError : public std::exception {
public:
    const char* what() const noexcept override { return "Something failed."; }
};

// The pair holds the message first and the information second. Where an error has no information,
// the second text is empty.
TEST(AlertsTest, ErrorTexts) {
    using Texts = std::pair<std::string, std::string>;
    EXPECT_EQ(MessageBoxAlerts::errorTexts(Error("Could not save.", "Try again.")),
              (Texts{"Could not save.", "Try again."}));
    EXPECT_EQ(MessageBoxAlerts::errorTexts(Error("Could not save.")), (Texts{"Could not save.", ""}));
    EXPECT_EQ(MessageBoxAlerts::errorTexts(PlainError()), (Texts{"Something failed.", ""}));
}

// The box is visible as soon as showError() returns, with no events processed in between. A nested
// event loop would block that call until somebody closed the box.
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
    // With plain text, markup in a message, such as a file name containing tags, is shown as it is
    // and not rendered.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    box->close();
}

// Both sides of a stale recent pair missing: one alert for what reads the same. Notices that differ
// each show, the newest in front with the keys, and closing one gives the keys to the next.
TEST(AlertsTest, NoticesShowOnceAndEachTakesTheKeys) {
    testing::application();
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    MessageBoxAlerts alerts;
    const Error missing("\u201CCMakeLists.txt\u201D could not be found.");
    // A QPointer turns null when its widget is deleted, which the waits below use to tell that a
    // notice is gone.
    QPointer<QWidget> first = alerts.showError(missing, &window);
    // The same address comes back while the first notice is still open, so no second box was made.
    EXPECT_EQ(alerts.showError(missing, &window), first.data());
    QPointer<QWidget> second = alerts.showMessage("Another notice.", "", &window);
    ASSERT_TRUE(first && second && first != second);

    // Keys go where a keyboard sends them: to the active window.
    ASSERT_TRUE(testing::processEventsUntil([&] { return QApplication::activeWindow() == second; }));
    // Sent to whichever window is active and not to second by name, so the test depends on the
    // notice really having taken the keyboard.
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_Escape);
    // Deleting one notice and activating the next may happen in different passes of the event
    // loop, so the wait asks for both.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !second && QApplication::activeWindow() == first; }));
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_Return);
    EXPECT_TRUE(testing::processEventsUntil([&] { return !first; }));
}

// An alert with no Cancel button of its own still goes from the keyboard: a notice or an error
// closes with Escape and with Return (its one button, the default), also behind a details button.
TEST(AlertsTest, ANoticeClosesWithEscapeOrReturn) {
    testing::application();
    QWidget window;
    window.show();
    MessageBoxAlerts alerts;
    struct Case {
        const char* name;
        // Opens a notice on each call, because every kind is shown twice, once for each key.
        std::function<QWidget*()> show;
    };
    const Case kinds[] = {
        {"notice", [&] { return alerts.showMessage("Saved.", "", &window); }},
        {"notice with details", [&] { return alerts.showMessage("2 items failed.", "", &window, "a.txt\nb.txt"); }},
        {"error", [&] { return alerts.showError(Error("Could not save.", "Try again."), &window); }},
        {"without a window", [&] { return alerts.showMessage("Nothing to open.", "", nullptr); }},
    };
    for (const Case& kind : kinds) {
        // Four kinds and two keys make eight notices, each opened, closed and checked in turn.
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
            SCOPED_TRACE(std::string(kind.name) + (key == Qt::Key_Escape ? " / Escape" : " / Return"));
            QPointer<QWidget> shown = kind.show();
            ASSERT_TRUE(shown);
            auto* box = qobject_cast<QMessageBox*>(shown.data());
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(testing::processEventsUntil([&] { return box->isVisible(); }));
            box->activateWindow();
            QApplication::setActiveWindow(box);
            QTest::keyClick(box, key);
            // The key may delete the box, so the wait looks at shown, which turns null then, and
            // no longer at box. Hidden counts as closed too.
            EXPECT_TRUE(
                testing::processEventsUntil([&] { return !shown || !shown->isVisible(); }, std::chrono::seconds(2)));
            // A notice that ignored its key is closed here. Left open, it could be handed back for
            // the same text in the next round and spoil that result too.
            if (shown) shown->close();
            QCoreApplication::processEvents();
        }
    }
}

// A question without "Cancel" (the command-line tool's "Copy Git Setup Commands" / "Done") closes
// with Return on its first choice; Escape, which names no button there, leaves it up.
TEST(AlertsTest, AQuestionWithoutCancelClosesWithReturn) {
    const std::vector<std::string> buttons = {"Copy Git Setup Commands", "Done"};
    EXPECT_EQ(answer(nullptr, buttons, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }), 0);
    EXPECT_EQ(answer(nullptr, buttons,
                     [](QMessageBox* box) {
                         // Escape must leave the question up, so "Done" is clicked afterwards;
                         // without that, answer() would wait in vain and return -1.
                         QTest::keyClick(box, Qt::Key_Escape);
                         // Lets a close that was only queued take effect before visibility is
                         // checked.
                         QCoreApplication::processEvents();
                         EXPECT_TRUE(box->isVisible());
                         box->findChild<QPushButton*>("alertButton1")->click();
                     }),
              1);
}

TEST(AlertsTest, ALongListWaitsBehindTheDetailsButton) {
    testing::application();
    MessageBoxAlerts alerts;
    // The empty text is the ordinary notice, whose detailedText() must stay empty; the other shows
    // that line breaks in the list are kept.
    for (const std::string details : {"", "a.txt: Permission denied\nb.txt: No such file"}) {
        SCOPED_TRACE(details);
        auto* box =
            qobject_cast<QMessageBox*>(alerts.showMessage("2 items failed.", "See the list.", nullptr, details));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->detailedText().toStdString(), details);
        EXPECT_EQ(box->informativeText(), "See the list.");
        // Closed before the next round, so the two notices, alike except for their details, are
        // not up together.
        box->close();
    }
}

// The box is told to be application-modal without a window; opening it must not make it modal
// to no window at all.
TEST(AlertsTest, WithoutAWindowAnAlertHoldsTheWholeApplication) {
    testing::application();
    MessageBoxAlerts alerts;
    // The modality is read after the notice has been shown, whereas the makeChoice checks above
    // read it before showing.
    auto* notice = qobject_cast<QMessageBox*>(alerts.showMessage("m", "i", nullptr));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->windowModality(), Qt::ApplicationModal);
    // Closed first, because answer() takes any visible message box and could pick this notice
    // instead of the question.
    notice->close();

    QMessageBox* box = nullptr;
    EXPECT_EQ(answer(
                  nullptr, {"OK", "Cancel"},
                  [](QMessageBox* shown) {
                      // Checked inside the callback, while the box certainly exists; the Escape
                      // that follows ends it.
                      EXPECT_EQ(shown->windowModality(), Qt::ApplicationModal);
                      QTest::keyClick(shown, Qt::Key_Escape);
                  },
                  std::nullopt, &box),
              1);
}

// Asks for a name through the real alerts, does `act` in the prompt once it is up, and returns
// the answer.
std::optional<std::string> answerName(QWidget* window, const Alerts::NamePrompt& prompt,
                                      const std::function<void(QInputDialog*)>& act) {
    testing::application();
    MessageBoxAlerts alerts;
    // The outer optional tells whether an answer has come, the inner one whether it holds a name.
    // Escape stores an empty inner value in a filled outer one, so has_value() is true and the
    // wait ends.
    std::optional<std::optional<std::string>> result;
    auto task = alerts.askForName(window, prompt).then([&](std::optional<std::string> name) { result = name; });
    QInputDialog* dialog = nullptr;
    EXPECT_TRUE(testing::processEventsUntil([&] {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* found = qobject_cast<QInputDialog*>(widget); found && found->isVisible()) dialog = found;
        }
        return dialog != nullptr;
    }));
    // A missing prompt returns a text, since an empty optional would pass for a dismissed prompt
    // and let the Escape case succeed. The fallback "no answer" below works the same way.
    if (!dialog) return "no prompt";
    act(dialog);
    EXPECT_TRUE(testing::processEventsUntil([&] { return result.has_value(); }));
    return result.value_or("no answer");
}

TEST(AlertsTest, ANamePromptAnswersTheTypedNameOrNothing) {
    // The tags, the ampersand and the arrow outside ASCII each put a text conversion to the test:
    // the first two in the built dialog, the arrow also in the returned name.
    const Alerts::NamePrompt prompt{.message = "Save Session",
                                    .information = "The session remembers both <b>files</b>.",
                                    .name = "a.txt ↔ b.txt",
                                    .acceptButton = "Save & Close"};
    struct Case {
        const char* name;
        std::function<void(QInputDialog*)> act;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"Return keeps the name", [](QInputDialog* d) { QTest::keyClick(d->findChild<QLineEdit*>(), Qt::Key_Return); },
         "a.txt ↔ b.txt"},
        {"typed, untrimmed",
         [](QInputDialog* d) {
             auto* field = d->findChild<QLineEdit*>();
             // Selecting everything makes the typed text replace the suggested name. The spaces
             // around "Work" must come back unchanged.
             field->selectAll();
             QTest::keyClicks(field, " Work ");
             QTest::keyClick(field, Qt::Key_Return);
         },
         " Work "},
        {"Escape", [](QInputDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, std::nullopt},
        {"closed", [](QInputDialog* d) { d->close(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(answerName(nullptr, prompt, c.act), c.expected);
    }

    QWidget window;
    window.show();
    // From here on the dialogs are only built, not shown, so the test owns them and deletes them
    // itself.
    QInputDialog* dialog = MessageBoxAlerts::makeNamePrompt(&window, prompt);
    EXPECT_EQ(dialog->parentWidget(), &window);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->windowTitle(), "Save Session");
    EXPECT_EQ(dialog->textValue(), "a.txt ↔ b.txt");
    // Qt reads a single ampersand in a button text as the mark of a shortcut letter, so it is
    // doubled to appear as one.
    EXPECT_EQ(dialog->okButtonText(), "Save && Close");
    EXPECT_EQ(dialog->cancelButtonText(), "Cancel");
    // Without a name findChild() returns the first label it meets, which has to be the information
    // text. The message label is looked up by its object name further down.
    auto* label = dialog->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "The session remembers both <b>files</b>.");
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    auto* field = dialog->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    // Only a lower bound, so a wider field passes.
    EXPECT_GE(field->minimumWidth(), 280);
    auto* message = dialog->findChild<QLabel*>("namePromptMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "Save Session");
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_EQ(field->placeholderText(), "");
    delete dialog;

    // A prompt for a new name says what to type while its field is empty.
    Alerts::NamePrompt named = prompt;
    // Qt shows a placeholder only while the field is empty, so the suggested name is cleared in
    // this copy.
    named.name = "";
    named.placeholder = "Name, for example “Web <b>site</b>”";
    dialog = MessageBoxAlerts::makeNamePrompt(&window, named);
    field = dialog->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    // The placeholder is kept apart from the field's text, which stays empty below, so the example
    // can't be taken for a typed name.
    EXPECT_EQ(field->placeholderText(), "Name, for example “Web <b>site</b>”");
    EXPECT_EQ(field->text(), "");
    delete dialog;
}

// As with a question, deleting the window must still finish the task, here with no name instead of
// a button index.
TEST(AlertsTest, ANamePromptClosedWithItsWindowAnswersNothing) {
    testing::application();
    auto* window = new QWidget();
    window->show();
    MessageBoxAlerts alerts;
    std::optional<std::optional<std::string>> result;
    auto task = alerts.askForName(window, {.message = "m", .information = "i", .name = "n", .acceptButton = "Save"})
                    .then([&](std::optional<std::string> name) { result = name; });
    QCoreApplication::processEvents();
    delete window;
    EXPECT_TRUE(testing::processEventsUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result.has_value());
    // The star removes only the outer optional, which the assertion above has shown to be filled;
    // what is compared is the empty inner one.
    EXPECT_EQ(*result, std::nullopt);
}

}  // namespace
}  // namespace brindleaf
