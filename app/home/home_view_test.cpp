/*
 * Drives real home windows and welcome sheets with simulated clicks, keys, drops and palette
 * changes, then checks widgets, session state and stored settings. Most tests build their window
 * through the fixture, whose opener only records scene names; those about launching go through a
 * window manager and its registered factories instead. Settings live in a temporary folder, but
 * process arguments and the shared alerts are global, so tests that set them put them back at the
 * end. Since the session starts from a zero timer after the first show, tests wait for the welcome
 * instead of expecting it at once.
 */
#include "app/home/home_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include "app/home/action_tile.h"
#include "app/home/home_action.h"
#include "app/home/home_style.h"
#include "app/home/sample_files.h"
#include "app/home/welcome_session.h"
#include "app/home/welcome_view.h"
#include "app/requests/window_opener.h"
#include "app/shell/alerts.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_launch.h"
#include "app/shell/launch_request.h"
#include "app/shell/saved_sessions.h"
#include "app/shell/symbol_images.h"
#include "app/shell/test_application.h"
#include "app/shell/window_manager.h"
#include "core/base/locale_format.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

// The windows on screen and the modal one in front, for a failure's message.
std::string shownWindows() {
    std::string shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        shown += std::string(window->metaObject()->className()) + (window->isVisible() ? " (shown) " : " ");
    if (QWidget* modal = QApplication::activeModalWidget())
        shown += std::string("in front: ") + modal->metaObject()->className();
    return shown;
}

// Gives each test its own settings file and data folder, a list of the scenes asked for and a
// clock it can replace.
class HomeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application has to exist before a test creates its first widget.
        testing::application();
        // Settings written by one test, such as the welcome having been seen, would otherwise
        // carry over to the next.
        AppDefaults::useFileForShared(folder / "settings.json");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((folder / "data").string()));
    }

    // Returns a window that is already shown and sized, so its tiles have their cells. The welcome
    // is off unless asked for, as a modal sheet would keep clicks from the window behind it.
    std::unique_ptr<HomeWindow> makeWindow(bool welcomeAtStart = false) {
        auto window = std::make_unique<HomeWindow>(HomeSession::Options{
            .openWindow = [this](std::string_view scene, SceneValue) { scenes.emplace_back(scene); },
            .now = [this] { return now(); },
            .welcomeAtStart = welcomeAtStart,
            .version = "1.2"});
        window->resize(940, 780);
        window->show();
        return window;
    }

    template <typename T>
    static T* child(QWidget* root, const char* name) {
        T* found = root->findChild<T*>(QString::fromLatin1(name));
        // An ASSERT can't be used in a function that returns a value, so a missing widget is
        // reported here and the caller still gets null.
        EXPECT_TRUE(found) << name;
        return found;
    }

    testing::TemporaryFolder folder;
    std::vector<std::string> scenes;
    std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
};

TEST_F(HomeViewTest, EveryInteractiveWidgetIsNamedAndTilesOpenWindows) {
    auto window = makeWindow();
    // The search includes hidden buttons, so one that appears only in some state must be named as
    // well.
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_FALSE(button->objectName().isEmpty());
        EXPECT_FALSE(button->accessibleName().isEmpty());
    }
    std::vector<std::string> tiles;
    for (ActionTile* tile : window->findChildren<ActionTile*>()) tiles.emplace_back(tile->action().id());
    // Every group's tiles together; adding or removing an action changes this number.
    EXPECT_EQ(tiles.size(), 11u);
    auto* files = child<ActionTile>(window.get(), "homeTile_files");
    QTest::mouseClick(files, Qt::LeftButton, {}, files->rect().center());
    // A second click must ask for a second window and not be swallowed because the first was
    // already requested.
    QTest::mouseClick(files, Qt::LeftButton, {}, files->rect().center());
    EXPECT_EQ(scenes, (std::vector<std::string>{"comparison", "comparison"}));
    QTest::mouseClick(child<QPushButton>(window.get(), "homeHelpLink"), Qt::LeftButton);
    EXPECT_EQ(scenes.back(), "help");
}

// Goes through empty, filled and cleared lists. The checks follow each change of the store
// directly, with no event processing in between, so the column has to update within the call.
TEST_F(HomeViewTest, TheSideColumnFollowsTheStore) {
    auto window = makeWindow();
    auto* recent = child<QListWidget>(window.get(), "homeRecentList");
    auto* empty = child<QLabel>(window.get(), "homeRecentEmpty");
    auto* clear = child<QPushButton>(window.get(), "homeClearRecent");
    auto* saved = child<QListWidget>(window.get(), "homeSavedList");
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), "Comparisons you open appear here.");
    EXPECT_FALSE(clear->isVisible());
    EXPECT_FALSE(saved->isVisible());

    // A merge has four path slots, and here only the middle two are filled. The names hold a tag
    // and an ampersand, which would be altered if a label took them for rich text.
    RecentItems::add(RecentItem{.kind = RecentItem::Kind::merge,
                                .paths = {"", "/m/<i>mine.txt", "/m/theirs & co", ""},
                                .date = std::chrono::system_clock::now()},
                     AppDefaults::shared());
    ASSERT_EQ(recent->count(), 1);
    EXPECT_TRUE(recent->isVisible());
    EXPECT_TRUE(clear->isVisible());
    EXPECT_FALSE(empty->isVisible());
    // Only the last part of each path is shown: /m/theirs & co becomes theirs & co.
    EXPECT_EQ(recent->item(0)->data(Qt::AccessibleTextRole).toString(), "Merge <i>mine.txt + theirs & co");
    // File names are shown as written, never as markup.
    for (QLabel* label : recent->itemWidget(recent->item(0))->findChildren<QLabel*>()) {
        // A label with a pixmap is the row's icon and has no file name to check.
        if (!label->pixmap().isNull()) continue;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }

    SavedSessions::add(SavedSession{
        .id = Uuid::random(), .name = "Site", .kind = SavedSession::Kind::folders, .left = "/a/v1", .right = "/b/v2"});
    EXPECT_TRUE(saved->isVisible());
    ASSERT_EQ(saved->count(), 1);

    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(recent->count(), 0);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_FALSE(clear->isVisible());

    // The id was random, so it is read back from the window's session. Removing the only entry
    // hides the list again.
    SavedSessions::remove(window->session()->savedSessions().front().id);
    EXPECT_FALSE(saved->isVisible());
}

TEST_F(HomeViewTest, ALongNameIsShortenedToItsRow) {
    auto window = makeWindow();
    auto* recent = child<QListWidget>(window.get(), "homeRecentList");
    // 204 characters, far wider than the side column in any usual font.
    const std::string name = std::string(200, 'n') + ".txt";
    RecentItems::add(RecentItem{.kind = RecentItem::Kind::files,
                                .paths = {"/a/" + name, "/b/" + name},
                                .date = std::chrono::system_clock::now()},
                     AppDefaults::shared());
    ASSERT_EQ(recent->count(), 1);
    // Lets pending layout work finish, so that the label positions below are the final ones.
    QCoreApplication::processEvents();
    QWidget* row = recent->itemWidget(recent->item(0));
    EXPECT_LE(row->sizeHint().width(), recent->viewport()->width());
    for (QLabel* label : row->findChildren<QLabel*>()) {
        EXPECT_LE(label->geometry().right(), recent->viewport()->width()) << label->text().toStdString();
    }
}

TEST_F(HomeViewTest, TheWelcomeSheetShowsUntilSeenAndAnyDismissalRecordsIt) {
    // One way of leaving the sheet, with the scenes it is expected to open; an empty list means
    // the sheet closes and opens nothing.
    struct Case {
        std::string name;
        std::function<void(WelcomeView*)> dismiss;
        std::vector<std::string> opened;
    };
    const std::vector<Case> cases = {
        {"Get Started",
         [](WelcomeView* sheet) {
             QTest::mouseClick(sheet->findChild<QPushButton*>("welcomeGetStarted"), Qt::LeftButton);
         },
         {}},
        {"Escape", [](WelcomeView* sheet) { QTest::keyClick(sheet, Qt::Key_Escape); }, {}},
        {"Try Sample Folders",
         [](WelcomeView* sheet) {
             QTest::mouseClick(sheet->findChild<QPushButton*>("welcomeSampleFolders"), Qt::LeftButton);
         },
         {"folders"}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // The previous round has recorded the welcome as seen, so the key is removed or the next
        // sheet would not appear.
        AppDefaults::shared().remove(HomeSession::kHasSeenWelcomeKey);
        scenes.clear();
        auto window = makeWindow(/*welcomeAtStart=*/true);
        // The session starts only when the event loop runs, and the sheet is created after that.
        ASSERT_TRUE(testing::processEventsUntil([&] { return window->view()->welcomeView() != nullptr; }));
        WelcomeView* sheet = window->view()->welcomeView();
        ASSERT_TRUE(testing::processEventsUntil([&] { return sheet->isVisible(); }));
        entry.dismiss(sheet);
        // The flag is cleared through the sheet's finished signal, whichever way it was dismissed.
        ASSERT_TRUE(testing::processEventsUntil([&] { return !window->session()->showsWelcome(); }));
        EXPECT_TRUE(AppDefaults::shared().boolValue(HomeSession::kHasSeenWelcomeKey, false));
        EXPECT_EQ(scenes, entry.opened);
    }
    // Seen: the start-up leaves it out.
    auto window = makeWindow(/*welcomeAtStart=*/true);
    // There is nothing to wait for when a sheet should stay away, so the start-up just gets time
    // to run.
    QTest::qWait(50);
    EXPECT_FALSE(window->view()->welcomeView());
    // The footer link shows the welcome even when it has been seen.
    QTest::mouseClick(child<QPushButton>(window.get(), "homeWelcomeLink"), Qt::LeftButton);
    EXPECT_TRUE(window->view()->welcomeView());
}

// The welcome says what is true on Linux: nothing goes online, not even for updates.
TEST_F(HomeViewTest, TheWelcomeSaysBrindleafNeverGoesOnline) {
    auto window = makeWindow();
    QTest::mouseClick(child<QPushButton>(window.get(), "homeWelcomeLink"), Qt::LeftButton);
    ASSERT_TRUE(window->view()->welcomeView());
    QStringList texts;
    for (QLabel* label : window->view()->welcomeView()->findChildren<QLabel*>()) texts.push_back(label->text());
    EXPECT_TRUE(texts.contains("Brindleaf collects no data and never goes online.")) << texts.join('|').toStdString();
    // Matching part of a word in any case also catches Updates and updated.
    EXPECT_FALSE(texts.join('|').contains("update", Qt::CaseInsensitive)) << texts.join('|').toStdString();
}

// A first launch with files: home shows the welcome, then closes itself for the opened comparison,
// taking the sheet with it. That counts as seen, or the welcome would come back at every launch.
TEST_F(HomeViewTest, AWelcomeThatGoesWithItsWindowIsSeen) {
    // The first argument is the program's name, and the two files after it are what the session
    // opens at its start.
    LaunchArguments::setProcessArguments(
        {"Brindleaf", folder.write("a.txt", "a").string(), folder.write("b.txt", "b").string()});
    // The window deletes itself on closing, so the unique_ptr must give it up or it would be
    // deleted twice. The QPointer turns null at that moment, which is what the wait below looks
    // for.
    QPointer<HomeWindow> window = makeWindow(/*welcomeAtStart=*/true).release();
    window->setAttribute(Qt::WA_DeleteOnClose);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !window; }));
    EXPECT_EQ(scenes, std::vector<std::string>{"comparison"});
    EXPECT_TRUE(AppDefaults::shared().boolValue(HomeSession::kHasSeenWelcomeKey, false));
    // The arguments belong to the process, and later tests would otherwise open these files too.
    LaunchArguments::setProcessArguments({});
}

// A first launch that names files (git difftool) shows only their window: nothing modal in front of
// it, typing goes into it and it closes at once. The welcome waits for the first home window.
TEST_F(HomeViewTest, ALaunchNamingItemsShowsOnlyItsWindowAndTheWelcomeWaitsForHome) {
    // The router keeps the manager's opener after the test.
    static WindowManager manager;
    HomeWindow::registerScene(manager);
    // A plain window with one text field takes the place of the real comparison, enough to tell
    // whether typing reaches it.
    manager.registerScene({Scenes::comparison}, [](const SceneValue&) -> QWidget* {
        auto* window = new QMainWindow;
        auto* field = new QLineEdit(window);
        field->setObjectName("typed");
        window->setCentralWidget(field);
        return window;
    });
    LaunchArguments::setProcessArguments(
        {"Brindleaf", folder.write("a.txt", "a").string(), folder.write("b.txt", "b").string()});
    AppLaunch::openInitialWindows(manager);
    // Gives a wrongly shown welcome time to turn up before the checks that there is none.
    QTest::qWait(100);

    ASSERT_EQ(manager.windows(Scenes::comparison).size(), 1u);
    QPointer<QWidget> comparison = manager.windows(Scenes::comparison).front();
    EXPECT_TRUE(manager.windows(Scenes::home).empty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Looks through every top-level window, as a sheet could hang from any of them and need not be
    // modal to be found.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_TRUE(window->findChildren<WelcomeView*>().isEmpty()) << window->objectName().toStdString();
    auto* field = comparison->findChild<QLineEdit*>("typed");
    field->setFocus();
    QTest::keyClicks(field, "typed");
    EXPECT_EQ(field->text(), "typed");
    EXPECT_TRUE(comparison->close());
    // Closing only schedules the deletion. Delivering the deferred deletes here makes the QPointer
    // null before the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(comparison);
    // The launch with files must not use up the welcome: it stays unseen until a home window has
    // shown it.
    EXPECT_FALSE(AppDefaults::shared().boolValue(HomeSession::kHasSeenWelcomeKey));

    auto* home = qobject_cast<HomeWindow*>(manager.open(Scenes::home));
    ASSERT_TRUE(home);
    EXPECT_TRUE(testing::processEventsUntil([&] { return home->view()->welcomeView() != nullptr; }));
    delete home;
    LaunchArguments::setProcessArguments({});
}

// An unreadable settings file is told as the first window appears: in front of it and of its
// welcome, so the user's first keys go to the notice and none comes up later under the fingers.
TEST_F(HomeViewTest, AnUnreadableSettingsFileIsToldInFrontOfTheFirstWindowAndItsWelcome) {
    // Uses real message boxes, because the test is about which window ends up in front.
    MessageBoxAlerts shown;
    Alerts::setShared(&shown);
    // Replaces the file chosen in SetUp with one that isn't valid JSON.
    AppDefaults::useFileForShared(folder.write("own/settings.json", "{,"));
    static WindowManager manager;
    HomeWindow::registerScene(manager);
    LaunchArguments::setProcessArguments({"Brindleaf"});
    AppLaunch::openInitialWindows(manager);
    // Comes after the windows are opened, so that there is a window for the notice to go in front
    // of.
    AppLaunch::showSettingsNotices(AppDefaults::shared());

    QMessageBox* box = nullptr;
    // The front modal widget may be the welcome sheet for a while; the cast then gives null and
    // the wait goes on until the notice is visible. The pointer set here is used by the checks
    // that follow.
    ASSERT_TRUE(testing::processEventsUntil([&] {
        box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box && box->isVisible();
    })) << shownWindows();
    ASSERT_EQ(manager.windows(Scenes::home).size(), 1u);
    auto* home = qobject_cast<HomeWindow*>(manager.windows(Scenes::home).front());
    ASSERT_TRUE(home && home->view()->welcomeView());
    EXPECT_EQ(box->text(), "Your settings file couldn't be read.");
    // The parent is the sheet and not the home window. Being modal to the sheet is what keeps the
    // notice above it and takes the keys first.
    EXPECT_EQ(box->parentWidget(), home->view()->welcomeView());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    box->close();
    QCoreApplication::processEvents();
    // With the notice gone, the sheet is the modal widget again, still open and not dismissed
    // along with it.
    EXPECT_EQ(QApplication::activeModalWidget(), home->view()->welcomeView());
    delete home;
    // The alerts object is local to this test, so the shared pointer must not outlast it.
    Alerts::setShared(nullptr);
    LaunchArguments::setProcessArguments({});
}

// "2 hours ago" is told again while the window is shown, not only when the list was built.
TEST_F(HomeViewTest, RecentDatesFollowTheClockWhileShown) {
    using namespace std::chrono_literals;
    std::chrono::system_clock::time_point clock = std::chrono::system_clock::now();
    // The clock is captured by reference, so changing the variable moves the window's time. It is
    // declared before the window and therefore outlives it.
    now = [&] { return clock; };
    const auto date = clock - 2h;
    RecentItems::add(RecentItem{.kind = RecentItem::Kind::files, .paths = {"/a/x.txt", "/b/x.txt"}, .date = date},
                     AppDefaults::shared());
    auto window = makeWindow();
    auto* label = child<QLabel>(window.get(), "homeRecentDate");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), formatRelativeDate(date, clock));

    // The entry is now 3 hours old, but the label keeps its old text until the timer fires.
    clock += 1h;
    auto* refresh = child<QTimer>(window.get(), "homeDateRefresh");
    ASSERT_NE(refresh, nullptr);
    EXPECT_TRUE(refresh->isActive());
    // Shortens the wait to a millisecond in place of the timer's own interval.
    refresh->setInterval(1);
    EXPECT_TRUE(
        testing::processEventsUntil([&] { return label->text().toStdString() == formatRelativeDate(date, clock); }));
    // Makes sure the texts for 2 and 3 hours differ; if they were equal, the wait above would pass
    // without any refresh.
    EXPECT_NE(formatRelativeDate(date, clock), formatRelativeDate(date, clock - 1h));
    window->hide();
    // A hidden window has no dates to keep current, so its timer must stop.
    EXPECT_FALSE(refresh->isActive());
}

// The side column's background is one step from the view's, while its texts stay at the view's
// levels: computed over the column's own background they would come out a shade off.
TEST_F(HomeViewTest, AChangeOfLookRecoloursTheSideColumnFromTheViewsColours) {
    RecentItems::add(RecentItem{.kind = RecentItem::Kind::files,
                                .paths = {"/a/x.txt", "/b/x.txt"},
                                .date = std::chrono::system_clock::now()},
                     AppDefaults::shared());
    auto window = makeWindow();
    QPalette dark = window->palette();
    // The lightness of this colour is 42, the mean of its highest and lowest channel, so isDark
    // holds and the side background is made lighter instead of darker.
    dark.setColor(QPalette::Window, QColor(40, 40, 44));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    // The view inherits the window's palette, and that change is what sets off its recolouring.
    window->setPalette(dark);

    const QPalette view = window->view()->palette();
    auto* side = child<QWidget>(window.get(), "homeSideColumn");
    EXPECT_EQ(side->palette().color(QPalette::Window), HomeStyle::sidebarBackground(view));
    // The rows are new: the list drops the old ones later.
    auto* recent = child<QListWidget>(window.get(), "homeRecentList");
    ASSERT_EQ(recent->count(), 1);
    auto* date = recent->itemWidget(recent->item(0))->findChild<QLabel*>("homeRecentDate");
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->palette().color(QPalette::WindowText), HomeStyle::secondary(view));
    // Shows that the check above can tell the two apart. Over the window colour the red channel is
    // 0.62 * 235 + 0.38 * 40, about 161; over the lighter side background, with the same text
    // colour, it is about 164.
    EXPECT_NE(HomeStyle::secondary(view), HomeStyle::secondary(side->palette()));

    // The empty text was hidden when the look changed, and it must still come up in the new
    // colours.
    window->session()->clearRecent();
    EXPECT_EQ(child<QLabel>(window.get(), "homeRecentEmpty")->palette().color(QPalette::WindowText),
              HomeStyle::secondary(view));
}

TEST_F(HomeViewTest, AFailedSampleShowsItsErrorInTheSheet) {
    testing::TemporaryFolder other;
    // A plain file sits where the sample folder should be made, so creating the folder fails.
    other.write("Samples", "in the way");
    // The opener, the session and the sheet are declared in the order they depend on each other,
    // so they are destroyed the other way round.
    WindowOpener opener;
    WelcomeSession session(opener, other / "Samples");
    WelcomeView sheet(&session);
    sheet.show();
    auto* error = child<QLabel>(&sheet, "welcomeError");
    EXPECT_FALSE(error->isVisible());
    QTest::mouseClick(sheet.findChild<QPushButton*>("welcomeSampleFiles"), Qt::LeftButton);
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(error->text().startsWith("The sample couldn't be created: "));
    // The message may quote a path, which has to appear as written.
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    // A failure leaves the sheet open, so the error can be read and another choice made.
    EXPECT_TRUE(sheet.isVisible());
}

TEST_F(HomeViewTest, EverySymbolOfTheHomeAndWelcomeWindowsIsDrawnFromTheSharedTable) {
    std::vector<std::string_view> symbols;
    // Collects the names first from every action, then from each kind of recent and saved item
    // listed below, and checks them all in one loop.
    for (HomeAction action : HomeAction::allCases()) symbols.push_back(action.symbol());
    for (RecentItem::Kind kind :
         {RecentItem::Kind::files, RecentItem::Kind::images, RecentItem::Kind::tables, RecentItem::Kind::folders,
          RecentItem::Kind::merge, RecentItem::Kind::resolve, RecentItem::Kind::patch})
        symbols.push_back(HomeSession::symbol(kind));
    for (SavedSession::Kind kind : {SavedSession::Kind::files, SavedSession::Kind::folders})
        symbols.push_back(HomeSession::symbol(kind));
    for (std::string_view symbol : symbols) {
        SCOPED_TRACE(std::string(symbol));
        EXPECT_TRUE(SymbolImages::isKnown(symbol));
        // A name can be known to the table and still draw nothing, so the pixmap is checked as
        // well.
        EXPECT_FALSE(SymbolImages::drawnPixmap(symbol, 18, Qt::white).isNull());
    }

    // The welcome sheet: the application's icon and one symbol per point, none of them empty.
    WelcomeSession session(WindowOpener{}, folder / "samples");
    WelcomeView sheet(&session);
    int images = 0;
    for (QLabel* label : sheet.findChildren<QLabel*>()) {
        const QImage image = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        // Labels with text only have no pixmap and are not counted.
        if (image.isNull()) continue;
        ++images;
        // A pixmap of the right size may still be fully transparent, so the pixels that show are
        // counted. More than a twentieth must be painted: for 18 by 18, 324 / 20 = 16, so at least
        // 17.
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(painted, image.width() * image.height() / 20);
    }
    // The application's icon and four points.
    EXPECT_EQ(images, 5);
}

// At its smallest the window still shows every tile, text and link whole: the main column is never
// wider than the space it scrolls in, which has no horizontal scroll bar.
TEST_F(HomeViewTest, TheMainColumnFitsItsSpaceAtTheSmallestSize) {
    auto window = makeWindow();
    auto* scroll = child<QScrollArea>(window.get(), "homeMainColumn");
    // The first size is the view's own minimum; the second leaves room for more columns, so the
    // tiles are also checked after being placed anew.
    for (QSize size : {QSize(760, 500), QSize(1600, 1000)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        QApplication::processEvents();
        ASSERT_EQ(scroll->widget()->objectName(), "homeContent");
        EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
        for (ActionTile* tile : window->findChildren<ActionTile*>()) {
            SCOPED_TRACE(std::string(tile->action().id()));
            // Tile positions are relative to their group, so they are mapped to the viewport
            // before being compared with its width.
            const QRect inView(tile->mapTo(scroll->viewport(), QPoint(0, 0)), tile->size());
            EXPECT_LE(inView.right(), scroll->viewport()->width());
        }
    }
}

// The drop area's highlight is the session's; two dropped files open their comparison.
TEST_F(HomeViewTest, TheDropAreaHighlightsWhileFilesAreOverItAndOpensWhatIsDropped) {
    auto window = makeWindow();
    QWidget* area = child<QWidget>(window.get(), "homeDropArea");
    HomeSession* session = window->session();
    // The drag events keep only a pointer to this data, so it has to live until the drop has been
    // delivered.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder.write("a.txt", "a\n").string())),
                   QUrl::fromLocalFile(QString::fromStdString(folder.write("b.txt", "b\n").string()))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(session->isTargeted());
    QDragLeaveEvent leave;
    // Leaving without a drop must take the highlight away, or it would stay on after the drag has
    // moved elsewhere.
    QApplication::sendEvent(area, &leave);
    EXPECT_FALSE(session->isTargeted());

    QMimeData text;
    text.setText("words");
    // Text without file addresses is refused at entry, so the area never lights up for something
    // it can't open.
    QDragEnterEvent plain(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &plain);
    EXPECT_FALSE(plain.isAccepted());
    EXPECT_FALSE(session->isTargeted());

    // A drop follows an enter in a real drag, so the area is highlighted again first; the drop
    // itself then has to end the highlight.
    QApplication::sendEvent(area, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(session->isTargeted());
    // Both files go into one comparison, and the refused text has opened nothing.
    EXPECT_EQ(scenes, std::vector<std::string>{"comparison"});
}

TEST_F(HomeViewTest, TheRegisteredFactoryBuildsTheHomeWindow) {
    WindowManager manager;
    HomeWindow::registerScene(manager);
    EXPECT_TRUE(manager.hasFactory(Scenes::home));
    QWidget* opened = manager.open(Scenes::home);
    ASSERT_TRUE(qobject_cast<HomeWindow*>(opened));
    // The scene is registered as single, so opening it again gives back the window that is already
    // there.
    EXPECT_EQ(manager.open(Scenes::home), opened);  // one home window
    // The window's options refer to the manager, so it is deleted before the manager goes out of
    // scope.
    delete opened;
}

}  // namespace
}  // namespace brindleaf
