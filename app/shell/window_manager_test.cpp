#include "app/shell/window_manager.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QWidget>

#include "app/requests/comparison_request.h"
#include "app/requests/merge_request.h"
#include "app/requests/window_opener.h"
#include "app/shell/app_router.h"
#include "app/shell/launch_ticket.h"
#include "app/shell/recording_alerts.h"
#include "app/shell/test_application.h"

namespace brindleaf {
namespace {

// Window kinds of the test's own, one of each way of opening again.
const Scenes::Scene kTestScenes[] = {
    {Scenes::home, Scenes::Kind::single, "Brindleaf", 940, 780, "home"},
    {Scenes::comparison, Scenes::Kind::valueGroup, "", 1280, 820, "comparison", &SceneValue::decode<ComparisonRequest>},
    {Scenes::folderMerge, Scenes::Kind::plainGroup, "Folder Merge", 980, 700, "folder merge"},
    {Scenes::settings, Scenes::Kind::single, "Settings", 0, 0, "settings"},
};

class WindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::application();
        for (const Scenes::Scene& scene : kTestScenes) {
            manager.registerScene(scene, [this, scene](const SceneValue& value) {
                made.emplace_back(std::string(scene.identifier), value);
                return new QWidget();
            });
        }
        QObject::connect(&manager, &WindowManager::lastWindowClosed, [this] { ++lastClosed; });
    }
    void TearDown() override {
        for (QWidget* window : QApplication::topLevelWidgets()) window->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    WindowManager manager;
    std::vector<std::pair<std::string, SceneValue>> made;
    int lastClosed = 0;
};

TEST_F(WindowManagerTest, ScenesOpenAgainByTheirKind) {
    QWidget* home = manager.open(Scenes::home);
    EXPECT_EQ(manager.open(Scenes::home), home);  // raised, not made again

    ComparisonRequest request{.left = "/a", .right = "/b"};
    QWidget* first = manager.open(Scenes::comparison, request);
    EXPECT_EQ(manager.open(Scenes::comparison, request), first);  // the same request: that window
    QWidget* second = manager.open(Scenes::comparison, ComparisonRequest{.left = "/a", .right = "/b"});
    EXPECT_NE(second, first);  // a new request for the same files: a new window
    QWidget* empty1 = manager.open(Scenes::comparison);
    QWidget* empty2 = manager.open(Scenes::comparison);
    EXPECT_NE(empty1, empty2);  // without a value every open makes one

    EXPECT_NE(manager.open(Scenes::folderMerge), manager.open(Scenes::folderMerge));
    EXPECT_EQ(made.size(), 7u);
    EXPECT_EQ(manager.windows(Scenes::comparison).size(), 4u);
    EXPECT_TRUE(first->isVisible());
}

TEST_F(WindowManagerTest, WindowsGetTheirSceneTitleAndDefaultSize) {
    struct Case {
        std::string_view scene;
        const char* title;
        QSize size;
    };
    const Case cases[] = {
        {Scenes::home, "Brindleaf", {940, 780}},
        {Scenes::comparison, "", {1280, 820}},
        {Scenes::folderMerge, "Folder Merge", {980, 700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene));
        QWidget* window = manager.open(c.scene);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), QString(c.title));
        // The default size, or as much of it as the screen has room for beside the frame.
        const QRect available = window->screen()->availableGeometry();
        if (available.contains(QRect(available.topLeft(), c.size + QSize(16, 48))))
            EXPECT_EQ(window->size(), c.size);
        else
            EXPECT_EQ(window->size(), c.size.boundedTo(window->size()));
        EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    }
}

// The test screen (800 x 600) is smaller than the comparison window's default size, as a 1600 x 1000
// screen is at a scale of 2 or a 1024 x 700 one is. The whole window, title bar and borders included,
// stays on the screen, so its status bar is never below it.
TEST_F(WindowManagerTest, ANewWindowFitsTheScreen) {
    for (std::string_view scene : {Scenes::home, Scenes::comparison, Scenes::folderMerge}) {
        SCOPED_TRACE(std::string(scene));
        QWidget* window = manager.open(scene);
        ASSERT_NE(window, nullptr);
        const QRect available = window->screen()->availableGeometry();
        EXPECT_LE(window->width(), available.width());
        EXPECT_LE(window->height(), available.height());
        QCoreApplication::processEvents();
        EXPECT_NE(window->frameGeometry(), window->geometry()) << "the test screen draws no frame";
        EXPECT_TRUE(available.contains(window->frameGeometry()))
            << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " at "
            << window->frameGeometry().x() << "," << window->frameGeometry().y();
    }
    EXPECT_LT(QGuiApplication::primaryScreen()->availableGeometry().width(), 1280);
}

// A window the frame was not foreseen for (the first one, before any frame is known) is made to fit
// once its frame is known.
TEST_F(WindowManagerTest, AWindowWhoseFrameOverflowsIsFittedOnceShown) {
    manager.registerFactory(Scenes::settings, [](const SceneValue&) {
        auto* window = new QWidget();
        // Content the size of the whole screen, as a window given the screen's size would be.
        window->resize(QGuiApplication::primaryScreen()->availableGeometry().size());
        return window;
    });
    QWidget* window = manager.open(Scenes::settings);  // sized by its content
    ASSERT_NE(window, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->screen()->availableGeometry().contains(window->frameGeometry()));
}

TEST_F(WindowManagerTest, AKindWithoutItsWindowSaysSo) {
    testing::RecordingAlerts alerts;
    manager.declareScene({Scenes::merge, Scenes::Kind::valueGroup, "Merge", 1200, 800, "merge"});
    manager.declareScene({Scenes::images, Scenes::Kind::valueGroup, "Image Comparison", 1100, 720, "image comparison"});
    EXPECT_EQ(manager.open(Scenes::merge, MergeRequest{}), nullptr);
    EXPECT_EQ(manager.open(Scenes::images), nullptr);
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_EQ(alerts.shown[0].message, "The merge window is not available yet.");
    EXPECT_EQ(alerts.shown[1].message, "The image comparison window is not available yet.");
}

TEST_F(WindowManagerTest, AWindowOpenedWhileTheLastClosesKeepsTheApplication) {
    QWidget* home = manager.open(Scenes::home);
    // The home window hands on a launch request and closes in the same turn.
    home->close();
    manager.open(Scenes::comparison, ComparisonRequest{});
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(lastClosed, 0);
    for (QWidget* window : manager.windows(Scenes::comparison)) window->close();
    EXPECT_TRUE(testing::processEventsUntil([&] { return lastClosed == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(lastClosed, 1);
}

TEST_F(WindowManagerTest, ATicketFinishesWhenItsWindowsAreGone) {
    auto ticket = std::make_shared<LaunchTicket>();
    bool finished = false;
    QObject::connect(ticket.get(), &LaunchTicket::finished, [&] { finished = true; });
    QWidget* window = nullptr;
    {
        LaunchTicket::Scope scope(ticket.get());
        window = manager.open(Scenes::comparison, ComparisonRequest{});
    }
    QWidget* other = manager.open(Scenes::comparison, ComparisonRequest{});
    ticket->release();
    QCoreApplication::processEvents();
    EXPECT_FALSE(finished);
    other->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_FALSE(finished);  // another window's closing says nothing
    window->close();
    EXPECT_TRUE(testing::processEventsUntil([&] { return finished; }));

    auto empty = std::make_shared<LaunchTicket>();
    bool emptyFinished = false;
    QObject::connect(empty.get(), &LaunchTicket::finished, [&] { emptyFinished = true; });
    empty->release();
    EXPECT_TRUE(emptyFinished);  // nothing opened for it: finished at once
}

TEST(AppRouterTest, RequestsWaitForTheFirstWindow) {
    AppRouter router;
    std::vector<std::string> opened;
    int activations = 0;
    router.setActivate([&] { ++activations; });
    auto ticket = std::make_shared<LaunchTicket>();
    bool finished = false;
    QObject::connect(ticket.get(), &LaunchTicket::finished, [&] { finished = true; });
    router.open(LaunchRequest::resolve("/first"), ticket);
    router.open(LaunchRequest::merge({}, "/l", "/r", {}));
    EXPECT_EQ(router.pendingCount(), 2u);
    EXPECT_FALSE(finished);
    auto opener = [&](std::string name) {
        WindowOpener made;
        made.openMerge = [&opened, name](const MergeRequest& request) {
            opened.push_back(name + ":" +
                             (request.conflictedFile ? request.conflictedFile->string() : request.left->string()));
        };
        return made;
    };
    router.registerOpener(opener("one").launchOpener());
    EXPECT_EQ(opened, (std::vector<std::string>{"one:/first", "one:/l"}));
    EXPECT_EQ(router.pendingCount(), 0u);
    EXPECT_TRUE(finished);
    EXPECT_EQ(activations, 0);
    // Later requests go at once to the newest opener, and bring the application forward.
    router.registerOpener(opener("two").launchOpener());
    router.open(LaunchRequest::resolve("/later"));
    EXPECT_EQ(opened.back(), "two:/later");
    EXPECT_EQ(activations, 1);
}

TEST(AppRouterTest, TheDesktopEntryPassesOnTheFirstTwoItems) {
    AppRouter& router = AppRouter::shared();
    std::vector<LaunchRequest> seen;
    router.setActivate([] {});
    WindowOpener recording;
    recording.openFiles = [&](std::optional<std::filesystem::path> left, std::optional<std::filesystem::path> right) {
        seen.push_back(LaunchRequest::items({*left, *right}));
    };
    router.registerOpener(recording.launchOpener());
    EXPECT_EQ(DesktopEntryService::compareItems({}), "Select one or two files or folders to compare.");
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(DesktopEntryService::compareItems({"/x/./a.txt", "/x/b.txt", "/x/c.txt"}), std::nullopt);
    EXPECT_EQ(seen, std::vector<LaunchRequest>{LaunchRequest::items({"/x/a.txt", "/x/b.txt"})});
    router.setActivate(nullptr);
}

}  // namespace
}  // namespace brindleaf
