/*
 * Feeds hand-made drag events to plain widgets and checks what the drop target answers, highlights
 * and passes on. sendEvent() delivers at once through the target's event filter, so a result can
 * be read on the next line and no real drag is needed. The events go in the order a drag produces
 * them, since the answer to a move depends on the highlight set by the enter. Each target is a
 * child of its widget and is deleted with it.
 */
#include "app/ui/file_drop_target.h"

#include <gtest/gtest.h>

#include <optional>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include "app/shell/test_application.h"
#include "core/base/file_url.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;

// Goes through an encoded URL rather than a QString, so name bytes that are not UTF-8 can reach
// the target unchanged.
QUrl urlOf(const fs::path& path) {
    return QUrl::fromEncoded(QByteArray::fromStdString(FileUrl::fromPath(path)));
}

TEST(FileDropTarget, TakesDragsWithLocalFilesHighlightsMeanwhileAndHandsOverTheirPaths) {
    testing::application();
    testing::TemporaryFolder folder;
    const fs::path plain = folder.write("a.txt", "a\n");
    // \xE9 before a space and a lone \xFF are not valid UTF-8, so a detour through QString would
    // damage this name.
    const fs::path odd = folder.write("caf\xE9 & \xFF.txt", "b\n");
    const QUrl web("https://example.com/c.txt");

    // `entered` is the expected answer to both the enter and the move. `handed` is what the
    // handler should have received, with no value where it must not be called.
    struct Case {
        const char* name;
        QList<QUrl> urls;  // none: the drag carries text only
        bool widgetRefuses = false;
        bool handlerTakes = true;
        bool entered;
        std::optional<std::vector<fs::path>> handed;
    };
    const Case cases[] = {
        {.name = "local files",
         .urls = {urlOf(plain), urlOf(odd)},
         .entered = true,
         .handed = std::vector<fs::path>{plain, odd}},
        {.name = "a web link beside a file",
         .urls = {web, urlOf(odd)},
         .entered = true,
         .handed = std::vector<fs::path>{odd}},
        {.name = "text only", .urls = {}, .entered = false, .handed = std::nullopt},
        {.name = "a web link only", .urls = {web}, .entered = false, .handed = std::nullopt},
        {.name = "files the widget refuses",
         .urls = {urlOf(plain)},
         .widgetRefuses = true,
         .entered = false,
         .handed = std::nullopt},
        {.name = "files the handler does not use",
         .urls = {urlOf(plain)},
         .handlerTakes = false,
         .entered = true,
         .handed = std::vector<fs::path>{plain}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget widget;
        std::optional<std::vector<fs::path>> handed;
        std::vector<bool> highlights;
        auto* target = new FileDropTarget(&widget, [&](const FileDrag& drag) {
            handed = drag.paths;
            // The handler sees all URLs of the drag, web links included, while the paths hold just
            // the local files.
            EXPECT_EQ(drag.urls, c.urls);
            return c.handlerTakes;
        });
        if (c.widgetRefuses) target->setAccepts([](const FileDrag&) { return false; });
        target->setOnTargetedChanged([&](bool targeted) { highlights.push_back(targeted); });
        EXPECT_TRUE(widget.acceptDrops());

        QMimeData data;
        if (c.urls.isEmpty())
            data.setText("words");
        else
            data.setUrls(c.urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Accepted beforehand, so a refusal is seen to come from the target and not from the
        // event's initial state.
        enter.accept();
        QCoreApplication::sendEvent(&widget, &enter);
        EXPECT_EQ(enter.isAccepted(), c.entered);
        EXPECT_EQ(target->isTargeted(), c.entered);
        QDragMoveEvent move(QPoint(8, 8), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &move);
        EXPECT_EQ(move.isAccepted(), c.entered);

        // Sent even after a refused enter: the target judges the drop's data again, so the refusal
        // must hold here too.
        QDropEvent drop(QPointF(8, 8), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &drop);
        EXPECT_EQ(handed, c.handed);
        // Both must be true: files the handler does not use are handed over, yet the drop is
        // ignored.
        EXPECT_EQ(drop.isAccepted(), c.handed && c.handlerTakes);
        EXPECT_FALSE(target->isTargeted());
        // A taken drag switches the highlight on once and off once. A refused one reports nothing,
        // because setting the highlight to the value it already has returns early.
        const std::vector<bool> shown = c.entered ? std::vector<bool>{true, false} : std::vector<bool>{};
        EXPECT_EQ(highlights, shown);
    }
}

// A file manager proposes a move for a Shift-drag and removes the original once the drop says it
// was moved: a drop is always answered as a copy.
TEST(FileDropTarget, TakesAProposedMoveAsACopy) {
    testing::application();
    testing::TemporaryFolder folder;
    QWidget widget;
    new FileDropTarget(&widget, [](const FileDrag&) { return true; });
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder.write("a.txt", "a\n").string()))});
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    // Both actions are offered and Shift is held, which makes a move the proposed action; the
    // target must replace it at the enter, the move and the drop.
    QDragEnterEvent enter(QPoint(5, 5), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(&widget, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDragMoveEvent move(QPoint(8, 8), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(&widget, &move);
    EXPECT_EQ(move.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(8, 8), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    // Confirms that the event really proposes a move before it is sent, otherwise the copy checked
    // below would prove nothing.
    EXPECT_EQ(drop.proposedAction(), Qt::MoveAction);
    QCoreApplication::sendEvent(&widget, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
}

// Over the widget or a child it takes drags over too (a list's viewport), the highlight is the
// widget's; a drag that leaves drops nothing.
TEST(FileDropTarget, ALeaveClearsTheHighlightOverTheWidgetAndOverAChildItTakesDragsOver) {
    testing::application();
    testing::TemporaryFolder folder;
    QWidget widget;
    auto* child = new QWidget(&widget);
    int drops = 0;
    // Counts the drops and reports each as used, since the count is above zero after the
    // increment.
    auto* target = new FileDropTarget(&widget, [&](const FileDrag&) { return ++drops > 0; });
    target->alsoOver(child);
    EXPECT_TRUE(child->acceptDrops());
    QMimeData data;
    data.setUrls({urlOf(folder.write("a.txt", "a\n"))});
    // The widget comes round again after the child, to show that a leave over one does not upset
    // the next enter over the other.
    for (QWidget* over : {&widget, child, &widget}) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(over, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_TRUE(target->isTargeted());
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(over, &leave);
        EXPECT_FALSE(target->isTargeted());
    }
    EXPECT_EQ(drops, 0);

    // This time the drag ends in a drop on the child, which must run the shared handler once and
    // clear the highlight.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(child, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(child, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drops, 1);
    EXPECT_FALSE(target->isTargeted());
}

}  // namespace
}  // namespace brindleaf
