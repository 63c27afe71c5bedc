/*
 * Drives the pane header and the placeholder through real Qt events and a live session, and checks
 * what the session or the widgets report afterwards. Drag tests build mime data by hand and send
 * enter and drop events straight to the widget. Session work may finish on a later turn of the
 * event loop, so tests wait with processEventsUntil() before they read its result. The header
 * tests look up child widgets by object name, which ties them to the names set in the view.
 */
#include "app/comparison_window/pane_placeholder_view.h"

#include <gtest/gtest.h>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "app/comparison_window/pane_header_view.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_test.h"
#include "app/shell/recording_alerts.h"
#include "app/shell/test_application.h"
#include "core/base/file_url.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

// Adds nothing to AppTest; the tests use its temporary folder and its record of alerts.
class PaneAccessoryTest : public testing::AppTest {};

// Dropped files reach the session with their names' bytes as they are, on the header and on the
// placeholder alike.
TEST_F(PaneAccessoryTest, ADroppedFileKeepsTheBytesOfItsName) {
    // The bytes E9 and FF are not valid UTF-8 here, so a path that passed through a QString as
    // text would come back changed and no longer name the file.
    const std::filesystem::path file = folder.write("caf\xE9 & \xFF.txt", "one\n");
    for (bool onHeader : {true, false}) {
        SCOPED_TRACE(onHeader ? "header" : "placeholder");
        // A new session for each target, so the second round cannot pass on what the first one
        // loaded.
        ComparisonSession session;
        std::unique_ptr<QWidget> target;
        if (onHeader)
            target = std::make_unique<PaneHeaderView>(session, PaneSide::left);
        else
            target = std::make_unique<PanePlaceholderView>(session, PaneSide::left);
        QMimeData data;
        data.setUrls({QUrl::fromEncoded(QByteArray::fromStdString(FileUrl::fromPath(file)))});
        // Checks the decoding by itself first; if it fails, the fault is not in the widgets.
        ASSERT_EQ(droppedFilePaths(data), std::vector<std::filesystem::path>{file});

        // A drop is preceded by an enter event, as in a real drag, and both must be accepted.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target.get(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        ASSERT_TRUE(testing::processEventsUntil([&] { return session.left().isLoaded(); }));
        EXPECT_EQ(session.left().url, file);
        // A load that failed would have raised an alert.
        EXPECT_TRUE(alerts.shown.empty());
    }
}

TEST_F(PaneAccessoryTest, EveryLocalFileOfADragIsTakenAsItIs) {
    // Each name breaks a different careless decoding: "#" and "?" would cut the path short,
    // "x%41y.txt" decoded twice would become "xAy.txt", and "+" must not turn into a space. Others
    // hold a lone percent sign, a broken UTF-8 sequence and a line break.
    std::vector<std::filesystem::path> files;
    for (const char* name :
         {"a#b.txt", "what?.txt", "100%.txt", "x%41y.txt", "sp ace+plus.txt", "\xC3\xA9\xFE.txt", "new\nline.txt"})
        files.push_back(folder.write(name, "x\n"));
    QList<QUrl> urls;
    for (const auto& file : files)
        urls.push_back(QUrl::fromEncoded(QByteArray::fromStdString(FileUrl::fromPath(file))));
    urls.push_back(QUrl::fromLocalFile(QString::fromStdString((folder / "from Qt.txt").string())));
    // This file is named but never written, so a path is taken without asking whether the file
    // exists.
    files.push_back(folder / "from Qt.txt");
    // The web address has no entry in the expected list: it is left out without spoiling the rest,
    // whose order is kept.
    urls.push_back(QUrl("https://example.com/a.txt"));
    QMimeData data;
    data.setUrls(urls);
    EXPECT_EQ(droppedFilePaths(data), files);
}

TEST_F(PaneAccessoryTest, ADragWithoutLocalFilesIsNotTaken) {
    QMimeData data;
    data.setUrls({QUrl("https://example.com/a.txt")});
    ComparisonSession session;
    PanePlaceholderView placeholder(session, PaneSide::right);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Starts the event as refused, so acceptance at the end could come only from the placeholder.
    enter.ignore();
    QCoreApplication::sendEvent(&placeholder, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(placeholder.isTargeted());
}

// A press that is dragged off the placeholder before its release is no click.
TEST_F(PaneAccessoryTest, OnlyAClickEndingOnThePlaceholderStartsText) {
    ComparisonSession session;
    PanePlaceholderView placeholder(session, PaneSide::left);
    // The size matters: x = 450 lies outside a width of 400, while (10, 10) is inside and clear of
    // the buttons.
    placeholder.resize(400, 300);
    placeholder.show();
    QTest::mousePress(&placeholder, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&placeholder, Qt::LeftButton, {}, QPoint(450, 10));
    // Gives a text started by mistake the chance to appear before the check that there is none.
    QCoreApplication::processEvents();
    EXPECT_FALSE(session.left().isUntitled);
    QTest::mouseClick(&placeholder, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(testing::processEventsUntil([&] { return session.left().isUntitled; }));
}

// The lock button and the "Edited" mark sit right after the name, however wide the header is;
// a name too long for the strip is shortened and the marks stay in view.
TEST_F(PaneAccessoryTest, TheMarksOfASideFollowItsName) {
    ComparisonSession session;
    PaneHeaderView header(session, PaneSide::left);
    header.resize(900, 46);
    header.show();
    session.pasteText(std::u16string(u"one\n"), PaneSide::left);
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.left().isLoaded(); }));
    // The second paste is the edit that brings up the "Edited" mark; the first one merely fills
    // the side.
    session.pasteText(std::u16string(u"two\n"), PaneSide::left);
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.left().isDirty; }));
    session.toggleLock(PaneSide::left);
    ASSERT_TRUE(session.left().isLockedByUser);
    // 900 pixels leave room to spare, 260 force the name to be shortened.
    for (int width : {900, 260}) {
        SCOPED_TRACE(width);
        header.resize(width, 46);
        QCoreApplication::processEvents();
        auto* name = header.findChild<QWidget*>("comparisonPaneName");
        auto* lock = header.findChild<QWidget*>("comparisonUnlockButton");
        auto* edited = header.findChild<QWidget*>("comparisonEditedBadge");
        ASSERT_TRUE(lock->isVisible());
        ASSERT_TRUE(edited->isVisible());
        // A name label stretched beyond its text would push the marks away from the visible name.
        EXPECT_LE(name->width(), name->sizeHint().width());
        // QRect::right() is the last pixel inside, so 1 leads to the first pixel beyond and 6 is
        // the gap. A name from 10 with width 100 ends at 109, and the lock starts at 116.
        EXPECT_EQ(lock->geometry().left(), name->geometry().right() + 1 + 6);
        EXPECT_EQ(edited->geometry().left(), lock->geometry().right() + 1 + 6);
        EXPECT_LE(edited->geometry().right(), header.width());
    }
}

// The header is described again after every change signal of the session, several times a
// keystroke: its format menu must not pile up, and must still follow the side.
TEST_F(PaneAccessoryTest, DescribingTheHeaderAgainKeepsOneFormatMenu) {
    ComparisonSession session;
    PaneHeaderView header(session, PaneSide::left);
    session.load(folder.write("a.txt", "one\n"), PaneSide::left);
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.left().isLoaded(); }));
    // Counted after the load, when the header already describes a file, so the later count differs
    // only if refreshing adds actions.
    const auto actions = header.findChildren<QAction*>().size();
    for (int i = 0; i < 20; ++i) header.refresh();
    // Changes a fact that the menu shows: a menu that was merely kept and not updated would still
    // offer to lock.
    session.toggleLock(PaneSide::left);
    ASSERT_TRUE(session.left().isLockedByUser);
    for (int i = 0; i < 20; ++i) header.refresh();
    EXPECT_EQ(header.findChildren<QAction*>().size(), actions);
    const QList<QMenu*> reopen = header.findChildren<QMenu*>("comparisonReopenWithEncodingMenu");
    ASSERT_EQ(reopen.size(), 1);
    EXPECT_EQ(reopen.front()->actions().size(), static_cast<qsizetype>(TextEncoding::reopenChoices().size()));
    EXPECT_FALSE(reopen.front()->actions().front()->icon().isNull());
    EXPECT_EQ(header.findChild<QAction*>("comparisonLockSideAction")->text(), "Unlock Left Side");
}

}  // namespace
}  // namespace brindleaf
