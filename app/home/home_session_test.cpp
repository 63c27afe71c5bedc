/*
 * Checks HomeSession without real windows: the callbacks handed to it turn each window request
 * into a short text, and the tests compare these texts with what a click, a drop, a stored row or
 * a launch should open. SetUp points the shared settings at a file in a temporary folder, so the
 * recent and saved lists start empty and the tests change them through the same store that the
 * session reads. Queued panel answers decide what the Git actions receive. A test that changes
 * process-wide state, such as the launch arguments or the default locale, puts it back before it
 * ends.
 */
#include "app/home/home_session.h"

#include <gtest/gtest.h>

#include <limits>

#include <unicode/locid.h>

#include <QSignalSpy>

#include "app/requests/comparison_request.h"
#include "app/requests/folder_request.h"
#include "app/requests/git_requests.h"
#include "app/requests/merge_request.h"
#include "app/requests/pair_requests.h"
#include "app/requests/patch_request.h"
#include "app/requests/requests_test_support.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_router.h"
#include "app/shell/recording_file_panels.h"
#include "app/shell/saved_sessions.h"
#include "app/shell/test_application.h"
#include "core/base/locale_format.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

using Path = std::filesystem::path;
using Clock = std::chrono::system_clock;

// One window the session asked for: its scene, the request's identifier and its fields.
struct Opened {
    std::string scene;
    std::string fields;
    // Stays empty when the value brings no identifier, as with the folder merge window.
    std::optional<Uuid> id;
};

// Keeps only the last part of a path, so the expected texts do not depend on where the temporary
// folder lies: "left" with /x/a.txt adds "left=a.txt;". An unset path adds nothing, which makes a
// wrongly filled field show up as a difference.
void put(std::string& fields, const char* name, const std::optional<Path>& path) {
    if (path) fields += std::string(name) + "=" + path->filename().string() + ";";
}

// Flattens a request to text, with the fields in a fixed order, so that a whole request can be
// compared with one string. The identifier is kept apart because it differs on each click.
Opened describe(std::string_view scene, const SceneValue& value) {
    Opened opened{std::string(scene), "", std::nullopt};
    // The request types have different members, so the branch is chosen at compile time; a plain
    // if would not compile for the types lacking a field. A type that matches no branch still
    // records its identifier and leaves the fields empty.
    testing::visitRequest(value, [&](const auto& request) {
        using T = std::decay_t<decltype(request)>;
        opened.id = request.id;
        if constexpr (std::is_same_v<T, ComparisonRequest>) {
            if (request.isTextComparison) opened.fields += "text;";
            put(opened.fields, "left", request.left);
            put(opened.fields, "right", request.right);
            // None of the expected texts contains "extra;", so a comparison that carries one of
            // these settings fails the exact match.
            if (request.options || request.gitFile || request.patchPreview || request.folderSession)
                opened.fields += "extra;";
        } else if constexpr (std::is_same_v<T, FolderRequest>) {
            put(opened.fields, "left", request.left);
            put(opened.fields, "right", request.right);
            if (request.filter) opened.fields += "filter;";
        } else if constexpr (std::is_same_v<T, MergeRequest>) {
            put(opened.fields, "base", request.base);
            put(opened.fields, "left", request.left);
            put(opened.fields, "right", request.right);
            put(opened.fields, "output", request.output);
            put(opened.fields, "conflicted", request.conflictedFile);
        } else if constexpr (std::is_same_v<T, ImageRequest> || std::is_same_v<T, TableRequest>) {
            put(opened.fields, "left", request.left);
            put(opened.fields, "right", request.right);
        } else if constexpr (std::is_same_v<T, PatchRequest>) {
            put(opened.fields, "patch", request.patch);
            put(opened.fields, "base", request.base);
        } else if constexpr (std::is_same_v<T, GitRequest>) {
            put(opened.fields, "folder", request.folder);
        } else if constexpr (std::is_same_v<T, FileHistoryRequest>) {
            put(opened.fields, "file", request.file);
        }
    });
    return opened;
}

class HomeSessionTest : public ::testing::Test {
protected:
    // Runs before each test makes its session, so the session reads the temporary settings file
    // and not one left by another test.
    void SetUp() override {
        testing::application();
        AppDefaults::useFileForShared(folder / "settings.json");
    }

    // The callbacks hold the fixture and look up `opened` and `available` when they are called. A
    // test can therefore replace `available` after this and still change the answer, but the
    // callbacks must not be called once the fixture is gone.
    std::unique_ptr<HomeSession> makeSession(bool welcomeAtStart = false) {
        return std::make_unique<HomeSession>(
            HomeSession::Options{.openWindow = [this](std::string_view scene,
                                                      SceneValue value) { opened.push_back(describe(scene, value)); },
                                 .isAvailable = [this](std::string_view scene) { return available(scene); },
                                 .welcomeAtStart = welcomeAtStart,
                                 .version = "1.2"});
    }

    std::vector<std::string> scenesAndFields() const {
        std::vector<std::string> result;
        for (const Opened& entry : opened) result.push_back(entry.scene + " " + entry.fields);
        return result;
    }

    // Declared first and so destroyed last: the folder is still there while the other members go.
    testing::TemporaryFolder folder;
    std::vector<Opened> opened;
    testing::RecordingFilePanels panels;
    // By default each scene counts as built; a test that needs a missing window replaces this
    // function.
    std::function<bool(std::string_view scene)> available = [](std::string_view) { return true; };
};

TEST_F(HomeSessionTest, EveryTileOpensItsWindowWithAFreshRequestEachClick) {
    // The Git tiles, each clicked twice, choose this folder.
    for (int i = 0; i < 4; ++i) panels.openAnswers.push_back({folder / "repo"});
    struct Case {
        HomeAction action;
        std::string expected;  // scene and fields
    };
    // The actions for text and JSON expect the same request, a comparison marked as text. The Git
    // tiles expect the queued folder in different fields, "folder" for the changes and "file" for
    // the history.
    const std::vector<Case> cases = {
        {HomeAction::files, "comparison "},     {HomeAction::text, "comparison text;"},
        {HomeAction::json, "comparison text;"}, {HomeAction::tables, "tables "},
        {HomeAction::images, "images "},        {HomeAction::folders, "folders "},
        {HomeAction::merge, "merge "},          {HomeAction::folderMerge, "folderMerge "},
        {HomeAction::git, "git folder=repo;"},  {HomeAction::history, "history file=repo;"},
        {HomeAction::patch, "patch "},
    };
    auto session = makeSession();
    for (const Case& entry : cases) {
        SCOPED_TRACE(std::string(entry.action.id()));
        opened.clear();
        session->perform(entry.action);
        session->perform(entry.action);
        // Stops the test here if a click opened nothing, because the checks below index both
        // entries.
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(scenesAndFields(), (std::vector<std::string>{entry.expected, entry.expected}));
        if (entry.action == HomeAction::folderMerge) {
            EXPECT_FALSE(opened[0].id);  // opened by identifier alone
        } else {
            // Asserted before the values are read, since reading an empty optional is undefined.
            // The two texts are equal, so only the identifiers can tell the second request from
            // the first.
            ASSERT_TRUE(opened[0].id && opened[1].id);
            EXPECT_NE(*opened[0].id, *opened[1].id);
        }
    }
}

// No answers are queued here, so both panels end as if cancelled. The requests are still recorded,
// which lets the test check the wording and whether folders or files can be chosen.
TEST_F(HomeSessionTest, GitActionsAskForTheRightItemAndACancelOpensNothing) {
    auto session = makeSession();
    session->perform(HomeAction::git);
    session->perform(HomeAction::history);
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(panels.opened.size(), 2u);
    EXPECT_EQ(panels.opened[0], (OpenPanelRequest{.chooseFolders = true,
                                                  .message = "Choose a folder inside a Git repository.",
                                                  .prompt = "Show Changes"}));
    EXPECT_EQ(panels.opened[1],
              (OpenPanelRequest{.chooseFolders = false,
                                .message = "Choose a file in a Git repository to see the commits that changed it.",
                                .prompt = "Show History"}));
}

// Each case gives the dropped items in order and the one window they should open; an empty
// expectation goes with a drop that is refused.
TEST_F(HomeSessionTest, DropsOpenWhatTheirItemsAre) {
    Path a = folder / "a", b = folder / "b";
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(b);
    // The image files hold a single letter, so the image window expected for them cannot depend on
    // decoding their contents.
    Path one = folder.write("one.txt", "1\n"), two = folder.write("two.txt", "2\n"),
         three = folder.write("three.txt", "3\n"), fix = folder.write("fix.patch", "--- a\n+++ b\n"),
         zip = folder.write("old.zip", "PK"), left = folder.write("left.png", "x"),
         right = folder.write("right.png", "y");
    auto url = [](const Path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); };
    const QUrl web("https://example.com/a.txt");
    struct Case {
        std::string name;
        QList<QUrl> urls;
        bool accepted;
        std::string expected;
    };
    // A folder outranks a file: with one.txt dropped before the folder a, only a is kept, as the
    // left side. An archive counts as a folder. A third text is left out, a patch opens the patch
    // window only when it is alone, and one image beside a text falls back to the comparison.
    // Links that are not local files are passed over, so a text beside one still opens.
    const std::vector<Case> cases = {
        {"two folders", {url(a), url(b)}, true, "folders left=a;right=b;"},
        {"a folder and a file", {url(one), url(a)}, true, "folders left=a;"},
        {"an archive and a folder", {url(zip), url(b)}, true, "folders left=old.zip;right=b;"},
        {"three texts", {url(one), url(two), url(three)}, true, "comparison left=one.txt;right=two.txt;"},
        {"one text", {url(one)}, true, "comparison left=one.txt;"},
        {"one patch", {url(fix)}, true, "patch patch=fix.patch;"},
        {"a patch with another file", {url(fix), url(one)}, true, "comparison left=fix.patch;right=one.txt;"},
        {"two images", {url(left), url(right)}, true, "images left=left.png;right=right.png;"},
        {"an image with text", {url(left), url(one)}, true, "comparison left=left.png;right=one.txt;"},
        {"a web link with a text", {web, url(one)}, true, "comparison left=one.txt;"},
        {"a web link only", {web}, false, ""},
    };
    auto session = makeSession();
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        opened.clear();
        // The return value tells whether the drop was taken. It is false just for the lone web
        // link, where no local item remains.
        EXPECT_EQ(session->drop(entry.urls), entry.accepted);
        // A refused drop must also leave the record empty, so no window may be opened before the
        // refusal.
        EXPECT_EQ(scenesAndFields(),
                  entry.accepted ? std::vector<std::string>{entry.expected} : std::vector<std::string>{});
    }
}

TEST_F(HomeSessionTest, ListsFollowTheStoreAndClearAndRemoveChangeIt) {
    auto session = makeSession();
    EXPECT_TRUE(session->recentItems().empty());
    EXPECT_TRUE(session->savedSessions().empty());
    // The spies are attached before the first write, so their counts cover each change made below.
    QSignalSpy recentChanged(session.get(), &HomeSession::recentItemsChanged);
    QSignalSpy savedChanged(session.get(), &HomeSession::savedSessionsChanged);

    // Written straight to the store and not through the session, so the new item can only reach
    // the list if the session follows the settings.
    RecentItems::add(RecentItem{.kind = RecentItem::Kind::files, .paths = {"/x/a.txt", "/x/b.txt"}},
                     AppDefaults::shared());
    ASSERT_EQ(session->recentItems().size(), 1u);
    EXPECT_EQ(session->recentItems()[0].title(), "a.txt ↔ b.txt");
    EXPECT_EQ(recentChanged.count(), 1);

    SavedSession first{
        .id = Uuid::random(), .name = "First", .kind = SavedSession::Kind::folders, .left = "/l", .right = "/r"};
    // A copy with a new identifier and name but the same kind and paths. Removing the first must
    // leave this one, which shows that the identifier decides and not the contents.
    SavedSession second = first;
    second.id = Uuid::random();
    second.name = "Second";
    SavedSessions::add(first);
    SavedSessions::add(second);
    ASSERT_EQ(session->savedSessions().size(), 2u);

    // Writing a key the lists do not read changes neither.
    AppDefaults::shared().setBool("PreferTabs", true);
    EXPECT_EQ(recentChanged.count(), 1);
    // One change for each of the two sessions added; the unrelated key has not raised the count.
    EXPECT_EQ(savedChanged.count(), 2);

    session->removeSaved(first.id);
    ASSERT_EQ(session->savedSessions().size(), 1u);
    EXPECT_EQ(session->savedSessions()[0].name, "Second");

    session->clearRecent();
    EXPECT_TRUE(session->recentItems().empty());
    // Clearing takes the key out of the settings instead of storing an empty list under it.
    EXPECT_FALSE(AppDefaults::shared().contains(RecentItems::kSettingKey));
    // One change from the added item and one from clearing. Removing a saved session in between
    // did not count as a change of the recent items.
    EXPECT_EQ(recentChanged.count(), 2);

    // Undecodable data reads as an empty list, without a message.
    AppDefaults::shared().setValue(SavedSessions::kSettingKey, "not a list");
    EXPECT_TRUE(session->savedSessions().empty());
}

// The stored kind picks the window and the paths fill its two sides, for a recent item as well as
// for a saved session.
TEST_F(HomeSessionTest, RowsOpenThroughTheOpener) {
    auto session = makeSession();
    session->open(RecentItem{.kind = RecentItem::Kind::images, .paths = {"/x/a.png", "/x/b.png"}});
    session->open(SavedSession{
        .id = Uuid::random(), .name = "S", .kind = SavedSession::Kind::folders, .left = "/l/one", .right = "/r/two"});
    EXPECT_EQ(scenesAndFields(),
              (std::vector<std::string>{"images left=a.png;right=b.png;", "folders left=one;right=two;"}));
}

// Goes through the two conditions for the welcome at start: the option must allow it and the
// setting must not say that it was seen. In the first block the key is missing, which counts as
// not seen.
TEST_F(HomeSessionTest, WelcomeAtStartOnlyWhileNotSeen) {
    {
        auto session = makeSession(/*welcomeAtStart=*/true);
        session->start();
        EXPECT_TRUE(session->showsWelcome());
    }
    AppDefaults::shared().setBool(HomeSession::kHasSeenWelcomeKey, true);
    auto session = makeSession(/*welcomeAtStart=*/true);
    session->start();
    EXPECT_FALSE(session->showsWelcome());
    // The footer's link shows it whatever the setting holds.
    session->showWelcome();
    EXPECT_TRUE(session->showsWelcome());

    // With the key gone, the setting would allow the welcome again, so only the option can be what
    // holds it back in the last check.
    AppDefaults::shared().remove(HomeSession::kHasSeenWelcomeKey);
    auto inTests = makeSession(/*welcomeAtStart=*/false);
    inTests->start();
    EXPECT_FALSE(inTests->showsWelcome());
}

// A window kind that is not built yet shows only its notice: the launch (or drop) opened nothing, so
// home stays instead of closing and leaving the notice as the last window.
TEST_F(HomeSessionTest, ALaunchClosesHomeOnlyWhenItsWindowOpened) {
    // Each file is written into its own subfolder, and its parent path then serves as the folder
    // item. The third case uses the files themselves.
    const Path one = folder.write("one/a.txt", "a").parent_path(), two = folder.write("two/b.txt", "b").parent_path();
    struct Case {
        const char* name;
        std::vector<Path> items;
        // Whether the folder window counts as available. The file case sets it to false and still
        // opens, since only the availability of the requested scene matters.
        bool foldersBuilt;
        // What the session asks for, recorded even when the window is not built: the first case
        // expects a request and yet no opening.
        std::string opened;
        bool opens;
    };
    const Case cases[] = {
        {"two folders, no folder window yet", {one, two}, false, "folders left=one;right=two;", false},
        {"two folders", {one, two}, true, "folders left=one;right=two;", true},
        {"two files", {one / "a.txt", two / "b.txt"}, false, "comparison left=a.txt;right=b.txt;", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refers to the current case, so it is set again on each turn and must not be called after
        // its own turn ends.
        available = [&](std::string_view scene) { return scene != Scenes::folders || c.foldersBuilt; };
        // The first argument stands for the program's name, as in a real command line; the items
        // follow it.
        std::vector<std::string> arguments{"Brindleaf"};
        for (const Path& item : c.items) arguments.push_back(item.string());
        // Must come before start(), which opens what the arguments name.
        LaunchArguments::setProcessArguments(arguments);
        opened.clear();
        auto session = makeSession();
        QSignalSpy closing(session.get(), &HomeSession::closeRequested);
        session->start();
        // Lets posted events run, so that a close request delivered through the event loop is
        // counted as well.
        QCoreApplication::processEvents();
        EXPECT_EQ(closing.count(), c.opens ? 1 : 0);
        EXPECT_EQ(scenesAndFields(), std::vector<std::string>{c.opened});

        QList<QUrl> dropped;
        for (const Path& item : c.items) dropped.push_back(QUrl::fromLocalFile(QString::fromStdString(item.string())));
        // A drop follows the same rule as a launch: it reports true only when its window opened.
        // It adds to the record too, which is cleared at the top of the next turn.
        EXPECT_EQ(session->drop(dropped), c.opens);
    }
    // The arguments belong to the whole process. Left in place, they would make a later test that
    // calls start() open these items.
    LaunchArguments::setProcessArguments({});
}

TEST_F(HomeSessionTest, TheRegisteredOpenerOutlivesTheSession) {
    // The session is a temporary and is destroyed at the end of this statement, while the callback
    // it was given still writes to the fixture.
    makeSession()->start();  // registers, then the session is gone
    AppRouter::shared().open(LaunchRequest::items({folder.write("late.txt", "x")}));
    EXPECT_EQ(scenesAndFields(), (std::vector<std::string>{"comparison left=late.txt;"}));
}

// Both flags begin as false. Setting true, true, false, false changes them at the first and third
// step only, hence two notifications each.
TEST_F(HomeSessionTest, FlagsNotifyOnlyOnChange) {
    auto session = makeSession();
    QSignalSpy targeted(session.get(), &HomeSession::isTargetedChanged);
    QSignalSpy welcome(session.get(), &HomeSession::showsWelcomeChanged);
    for (bool value : {true, true, false, false}) {
        session->setTargeted(value);
        session->setShowsWelcome(value);
    }
    EXPECT_EQ(targeted.count(), 2);
    EXPECT_EQ(welcome.count(), 2);
    EXPECT_FALSE(session->isTargeted());
}

TEST_F(HomeSessionTest, RowTexts) {
    // The first and last paths are empty, and the tooltip leaves them out instead of showing blank
    // lines.
    RecentItem merge{.kind = RecentItem::Kind::merge, .paths = {"", "/m/mine.txt", "/m/theirs.txt", ""}};
    EXPECT_EQ(HomeSession::tooltip(merge), "/m/mine.txt\n/m/theirs.txt");
    SavedSession saved{.name = "S", .left = "/a/left dir", .right = "/b/right.txt"};
    // The row shows only the last part of each path, while the tooltip below has the paths in
    // full.
    EXPECT_EQ(HomeSession::pairText(saved), "left dir ↔ right.txt");
    EXPECT_EQ(HomeSession::tooltip(saved), "/a/left dir\n/b/right.txt");
    EXPECT_EQ(makeSession()->versionText(), "Version 1.2");

    std::vector<std::string> hinted;
    for (HomeAction action : HomeAction::allCases()) {
        if (!HomeSession::shortcutHint(action).empty()) hinted.push_back(std::string(action.id()));
    }
    // An exact list, so a hint added to or lost from another action fails here. The order is that
    // of allCases().
    EXPECT_EQ(hinted, (std::vector<std::string>{"files", "text", "folders", "merge", "patch"}));
    EXPECT_EQ(HomeSession::shortcutHint(HomeAction::text), "Ctrl+Alt+N");
}

// U+202E makes the text after it run from right to left, so "x", the mark and "txt.exe" would be
// seen as "xexe.txt". Writing the mark out keeps the real ending visible. The newline becomes a
// symbol because a tooltip's line breaks separate its two paths.
TEST_F(HomeSessionTest, TooltipsShowWhatWouldHideOrReorderAPath) {
    const RecentItem item =
        RecentItem::fromJson({{"kind", "files"}, {"paths", {"/a/x\u202etxt.exe", "/b/two\nlines"}}, {"date", 0.0}});
    EXPECT_EQ(HomeSession::tooltip(item), "/a/x<U+202E>txt.exe\n/b/two␊lines");
    // The byte ff is not valid UTF-8 and is shown as the replacement character. The letter after
    // it ends the escape; one from a to f would be read as part of it.
    SavedSession saved{.name = "S", .left = "/a/\u2066left", .right = "/b/bad\xffname"};
    EXPECT_EQ(HomeSession::tooltip(saved), "/a/<U+2066>left\n/b/bad�name");
}

TEST_F(HomeSessionTest, RelativeDatesOfStoredDatesFarFromNow) {
    // The wording comes from ICU's default locale, which is shared by the process, so English is
    // set for the checks and the former locale is kept for restoring.
    icu::Locale previous = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    struct Case {
        double stored;  // seconds since 2001, as the recent items keep them
        std::string_view expectedEnd;
    };
    // The values 1e308 and minus infinity lie far beyond what the clock can hold, so the
    // conversion has to limit them and still give a text in years. -3e9 seconds is about 95 years
    // before 2001, an ordinary date around 1906.
    for (const Case& entry : {Case{-1e308, " years ago"}, Case{-3e9, " years ago"}, Case{1e308, " years"},
                              Case{-std::numeric_limits<double>::infinity(), " years ago"}}) {
        SCOPED_TRACE(entry.stored);
        // Goes through fromJson to use the same conversion as stored items. The value is passed in
        // memory, so infinity arrives unchanged, which JSON text could not express.
        const RecentItem item =
            RecentItem::fromJson({{"kind", "files"}, {"paths", {"/a", "/b"}}, {"date", entry.stored}});
        const std::string text = formatRelativeDate(item.date, Clock::now());
        // Only the ending is compared, as the number of years depends on the day the test runs. A
        // failed check does not leave the loop, so the locale is still restored below.
        EXPECT_TRUE(text.ends_with(entry.expectedEnd)) << text;
    }
    icu::Locale::setDefault(previous, status);
}

}  // namespace
}  // namespace brindleaf
