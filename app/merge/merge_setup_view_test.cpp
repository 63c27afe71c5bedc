/*
 * Tests the merge form from the outside: it finds widgets by object name, clicks, types and drops
 * on them, then compares the setup, the session and the visible texts. The form is a real one on
 * the fixture's session, with scripted answers in place of file panels and a counter in place of
 * the alert sound. Changes to the setup show at once and are checked directly; panels and loads
 * finish later, so those tests run the event loop until a condition holds.
 */
#include "app/merge/merge_setup_view.h"

#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/merge/merge_setup.h"
#include "app/merge/merge_test_support.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;

// The session, folder, file panels and beep counter come from MergeTest; this class adds the setup
// and the view.
class MergeSetupViewTest : public testing::MergeTest {
protected:
    MergeSetupViewTest() : view(*session, setup) {
        view.setBeep([this] { ++beeps; });
        view.resize(700, 600);
        // isVisible() is true only if the parents are shown too, so without this the checks of the
        // Clear buttons would fail.
        view.show();
    }

    QWidget* row(const char* name) const { return view.findChild<QWidget*>(name); }
    // Searches inside the row, because the rows use the same button names.
    QPushButton* button(const char* rowName, const char* name) const {
        return row(rowName)->findChild<QPushButton*>(name);
    }
    QPushButton* mergeButton() const { return view.findChild<QPushButton*>("mergeStartButton"); }
    QPushButton* openConflictedButton() const { return view.findChild<QPushButton*>("mergeOpenConflictedButton"); }
    QString summary(const char* rowName) const { return row(rowName)->findChild<QLabel*>("mergeSlotSummary")->text(); }

    // Drops `urls` on a row; whether it was taken.
    bool drop(const char* rowName, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QWidget* target = row(rowName);
        const QPoint at = target->rect().center();
        // Qt delivers a drop to the widget that accepted the drag's enter event, so the enter has
        // to be sent first.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent() returns after the event is handled, which lets the mime data and both events
        // live on the stack.
        QApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    }

    // Declared before the view, which takes a reference to it: it is built first and destroyed
    // last.
    MergeSetup setup;
    MergeSetupView view;
};

// Fills the slots one at a time. The base alone and base with left leave Merge disabled; adding
// right enables it.
TEST_F(MergeSetupViewTest, MergeNeedsALeftAndARightInputAndNoLoadRunning) {
    EXPECT_FALSE(mergeButton()->isEnabled());
    setup.setInput(MergeSetup::Slot::base, MergeInput::text(u"b\n"));
    EXPECT_FALSE(mergeButton()->isEnabled());
    setup.setInput(MergeSetup::Slot::left, MergeInput::text(u"l\n"));
    EXPECT_FALSE(mergeButton()->isEnabled());
    setup.setInput(MergeSetup::Slot::right, MergeInput::text(u"r\n"));
    EXPECT_TRUE(mergeButton()->isEnabled());
    EXPECT_TRUE(openConflictedButton()->isEnabled());

    // A load runs: neither Merge nor Open a File with Conflicts… may start a second one.
    std::string large;
    // Makes a file of about 3.5 MB (3,488,890 bytes), large enough for the load to be still
    // running when the next lines look at it.
    for (int i = 0; i < 300'000; ++i) large += "line " + std::to_string(i) + "\n";
    const fs::path slow = folder.write("slow.txt", large);
    // The task starts at the call, so the session is loading before any event is processed.
    QCoro::Task<> loading = session->resolveConflicts(slow);
    ASSERT_TRUE(session->isLoading());
    EXPECT_FALSE(mergeButton()->isEnabled());
    EXPECT_FALSE(openConflictedButton()->isEnabled());
    // Return presses Merge only while it is enabled.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_FALSE(setup.errorMessage().has_value());
    // Runs the load to its end; an empty result means that it didn't fail.
    EXPECT_EQ(failureOf(std::move(loading)), std::nullopt);
    EXPECT_TRUE(mergeButton()->isEnabled());
    EXPECT_TRUE(openConflictedButton()->isEnabled());
    // Enabled, Return presses it.
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !session->isLoading(); }));
    // This label comes from the pasted left input, so it shows that Return started the merge and
    // that the session no longer holds the file loaded above.
    EXPECT_EQ(session->leftLabel(), "left (pasted)");
}

// The count is the number of line feeds plus one: "a\nb\n" has two and gives 3, while empty text
// has none and gives 1. A carriage return adds nothing, so the CRLF case gives 3 as well. The
// wording stays "lines" for one.
TEST_F(MergeSetupViewTest, PastedTextSummariesCountTheLinesALineFeedStarts) {
    struct Case {
        std::u16string text;
        std::string summary;
    };
    const std::vector<Case> cases = {
        {u"", "Pasted text — 1 lines"},
        {u"a\nb\n", "Pasted text — 3 lines"},
        {u"a\r\nb\r\n", "Pasted text — 3 lines"},
        {u"one line", "Pasted text — 1 lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        QApplication::clipboard()->setText(QString::fromStdU16String(c.text));
        button("mergeLeftSlot", "mergePasteButton")->click();
        // The stored text equals the clipboard's, carriage returns included.
        EXPECT_EQ(setup.input(MergeSetup::Slot::left), MergeInput::text(c.text));
        EXPECT_EQ(summary("mergeLeftSlot").toStdString(), c.summary);
    }
    // Pasting into the left row leaves the base row on its prompt.
    EXPECT_EQ(summary("mergeBaseSlot"), "The common ancestor. Without it, every difference is a conflict.");
}

TEST_F(MergeSetupViewTest, PasteWithoutTextBeepsAndKeepsTheRow) {
    setup.setInput(MergeSetup::Slot::right, MergeInput::text(u"kept\n"));
    // Holds an image and no text. The clipboard takes ownership of it, so the test doesn't delete
    // it.
    auto* image = new QMimeData;
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    image->setImageData(picture);
    QApplication::clipboard()->setMimeData(image);
    button("mergeRightSlot", "mergePasteButton")->click();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(setup.input(MergeSetup::Slot::right), MergeInput::text(u"kept\n"));
}

TEST_F(MergeSetupViewTest, ADropTakesTheFirstFileAndRefusesFoldersAndWebLinks) {
    const fs::path first = folder.write("first.txt", "1\n");
    const fs::path second = folder.write("second.txt", "2\n");
    fs::create_directories(folder / "sub");
    const QUrl firstUrl = QUrl::fromLocalFile(QString::fromStdString(first.string()));
    const QUrl secondUrl = QUrl::fromLocalFile(QString::fromStdString(second.string()));
    const QUrl folderUrl = QUrl::fromLocalFile(QString::fromStdString((folder / "sub").string()));
    struct Case {
        const char* name;
        QList<QUrl> urls;
        bool taken;
    };
    // The order matters: the slot isn't reset between cases, so the refused drops come first,
    // while it is still empty, and the accepted one comes last.
    const std::vector<Case> cases = {
        {"a folder", {folderUrl}, false},
        {"a folder before a file", {folderUrl, firstUrl}, false},
        {"a web link", {QUrl("https://example.com/file.txt")}, false},
        {"two files", {firstUrl, secondUrl}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drop("mergeBaseSlot", c.urls), c.taken);
        // For two files the slot must hold the first one.
        EXPECT_EQ(setup.input(MergeSetup::Slot::base),
                  c.taken ? std::optional<MergeInput>(MergeInput::file(first)) : std::nullopt);
    }
}

// Visibility is checked right after each change, without running the event loop, so the refresh
// has to happen within the call that changed the setup.
TEST_F(MergeSetupViewTest, ClearShowsOnlyOnAFilledRow) {
    EXPECT_FALSE(button("mergeLeftSlot", "mergeClearButton")->isVisible());
    EXPECT_FALSE(button("mergeResultSlot", "mergeClearButton")->isVisible());
    // Neither path exists on disk; filling a slot only records the path.
    setup.setInput(MergeSetup::Slot::left, MergeInput::file(folder / "a.txt"));
    setup.setOutput(folder / "out.txt");
    EXPECT_TRUE(button("mergeLeftSlot", "mergeClearButton")->isVisible());
    EXPECT_FALSE(button("mergeRightSlot", "mergeClearButton")->isVisible());
    EXPECT_TRUE(button("mergeResultSlot", "mergeClearButton")->isVisible());
    button("mergeLeftSlot", "mergeClearButton")->click();
    EXPECT_EQ(setup.input(MergeSetup::Slot::left), std::nullopt);
    EXPECT_FALSE(button("mergeLeftSlot", "mergeClearButton")->isVisible());
    EXPECT_EQ(summary("mergeLeftSlot"), "One edited version — a file or pasted text");
}

TEST_F(MergeSetupViewTest, AFailedStartShowsItsDescriptionAndKeepsTheSlotsUntilALaterFailureReplacesIt) {
    const fs::path left = folder.write("left.txt", "L\n");
    // The length is given because the content begins with a zero byte, at which a plain C string
    // would end and leave the file empty.
    const fs::path binary = folder.write("right.bin", std::string("\0\1", 2));
    setup.setInput(MergeSetup::Slot::left, MergeInput::file(left));
    setup.setInput(MergeSetup::Slot::right, MergeInput::file(binary));
    mergeButton()->click();
    ASSERT_TRUE(testing::processEventsUntil([&] { return setup.errorMessage().has_value(); }));
    auto* message = view.findChild<QLabel*>("mergeSetupError");
    EXPECT_EQ(message->text(), "“right.bin” is a binary file and can't be merged as text.");
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->palette().color(QPalette::WindowText), QColor(0xFF, 0x95, 0x00));
    // Both inputs survive the failure, so the user can correct one and try again.
    EXPECT_EQ(setup.input(MergeSetup::Slot::left), MergeInput::file(left));
    EXPECT_EQ(setup.input(MergeSetup::Slot::right), MergeInput::file(binary));
    EXPECT_FALSE(session->isLoaded());

    // One inner list answers one panel. The file was never written, so loading it has to fail.
    filePanels.openAnswers = {{folder / "missing.txt"}};
    openConflictedButton()->click();
    // Waits for the text to change and not for a message to appear, since the earlier one is still
    // on show. Only the file name is checked in the new text.
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return message->text() != "“right.bin” is a binary file and can't be merged as text."; }));
    EXPECT_NE(message->text().indexOf("missing.txt"), -1);
    EXPECT_EQ(filePanels.opened.back().message, "Choose a file that contains conflict markers.");
}

TEST_F(MergeSetupViewTest, ChoosingAFileNamesTheRowInItsMessage) {
    const fs::path chosen = folder.write("chosen.txt", "x\n");
    filePanels.openAnswers = {{chosen}};
    button("mergeBaseSlot", "mergeChooseButton")->click();
    // The answer arrives through a coroutine, so the slot may fill after click() has returned.
    ASSERT_TRUE(testing::processEventsUntil([&] { return setup.input(MergeSetup::Slot::base).has_value(); }));
    EXPECT_EQ(filePanels.opened.back().message, "Choose the base (original) file.");
    EXPECT_EQ(setup.input(MergeSetup::Slot::base), MergeInput::file(chosen));
}

}  // namespace
}  // namespace brindleaf
