/*
 * Exercises the settings store through its public calls and checks the outcome in memory, in the
 * file on disk, in the signals and in the notices shown to the user. Two stores on one file in a
 * single process stand in for two processes, since each opens the lock file for itself; one test
 * starts real writer processes. Writing happens in the background, so a test either flushes,
 * destroys the store or builds a second store, whose constructor waits for the writers' lock,
 * before it looks at the file. Tests that need a pending write to stay pending set the delay to an
 * hour.
 */
#include "app/shell/app_defaults.h"

#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "app/shell/alerts.h"
#include "app/shell/app_launch.h"
#include "app/shell/app_test.h"
#include "app/shell/recent_items.h"
#include "app/shell/saved_sessions.h"
#include "app/shell/test_application.h"
#include "core/base/files.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

using nlohmann::json;

// The inner block ends the first store, whose destructor writes what is pending before the second
// one loads. The folders in the path don't exist at first, so the first change has to create them.
TEST(AppDefaultsTest, ValuesKeepTheirTypesAcrossAReload) {
    testing::TemporaryFolder folder;
    std::filesystem::path file = folder / "config/Brindleaf/settings.json";
    {
        AppDefaults defaults(file);
        defaults.setBool("PreferTabs", true);
        defaults.setDouble("FolderDateTolerance", 2.5);
        defaults.setValue("EditorTabWidth", 4);
        defaults.setString("AppAppearance", "dark");
        defaults.setValue("DiffOptions", json{{"ignoreCase", true}, {"ignoredPatterns", json::array({"^#"})}});
    }
    AppDefaults reloaded(file);
    EXPECT_EQ(reloaded.boolValue("PreferTabs"), true);
    EXPECT_EQ(reloaded.doubleValue("FolderDateTolerance"), 2.5);
    EXPECT_EQ(reloaded.integerValue("EditorTabWidth"), 4);
    EXPECT_EQ(reloaded.stringValue("AppAppearance"), "dark");
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    EXPECT_EQ(reloaded.value("DiffOptions"), (json{{"ignoreCase", true}, {"ignoredPatterns", json::array({"^#"})}}));
    EXPECT_FALSE(reloaded.contains("Missing"));
    EXPECT_EQ(reloaded.value("Missing"), std::nullopt);
}

TEST(AppDefaultsTest, TypedReadsRefuseOtherTypes) {
    testing::TemporaryFolder folder;
    AppDefaults defaults(folder / "settings.json");
    defaults.setString("Text", "true");
    defaults.setBool("Flag", true);
    defaults.setDouble("Half", 0.5);
    EXPECT_EQ(defaults.boolValue("Text"), std::nullopt);
    EXPECT_EQ(defaults.stringValue("Flag"), std::nullopt);
    EXPECT_EQ(defaults.doubleValue("Flag"), std::nullopt);
    EXPECT_EQ(defaults.integerValue("Half"), std::nullopt);
    EXPECT_EQ(defaults.doubleValue("Half"), 0.5);
}

// The names in the folder other than the settings file and its lock.
std::vector<std::string> besideTheSettings(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename();
        if (name != "settings.json" && name != "settings.json.lock") names.push_back(name);
    }
    return names;
}

// Covers an empty file, malformed text and two well-formed values that are no objects. All start
// as an empty store and none prevents the next change from being saved.
TEST(AppDefaultsTest, UnreadableFilesGiveAnEmptyStoreThatTheNextChangeReplaces) {
    for (std::string_view contents : {"", "{not json", "[1, 2]", "\"text\""}) {
        SCOPED_TRACE(std::string(contents));
        testing::TemporaryFolder folder;
        std::filesystem::path file = folder.write("settings.json", contents);
        AppDefaults defaults(file);
        EXPECT_FALSE(defaults.contains("A"));
        defaults.setBool("A", false);
        // No flush is needed: the change holds the writers' lock until it is written, and the new
        // store's constructor waits for that lock before it reads.
        EXPECT_EQ(AppDefaults(file).boolValue("A"), false);
    }
}

TEST(AppDefaultsTest, AFileThatDoesNotReadIsKeptAsideAndTheUserToldOnce) {
    // Well-formed JSON that is refused for its size alone: 64 MiB of x plus the 9 characters
    // around them is 9 bytes over the limit.
    const std::string huge = "{\"A\": \"" + std::string(64 * 1024 * 1024, 'x') + "\"}";
    for (const std::string& contents :
         {std::string(R"({"RecentItems": [1, 2], "PreferTabs": true,})"), std::string("[1, 2]"), huge}) {
        // Cut short, so that a failure with the huge file doesn't print 64 MiB. The comparison of
        // the contents below uses EXPECT_TRUE for the same effect.
        SCOPED_TRACE(contents.substr(0, 40));
        testing::TemporaryFolder folder;
        std::filesystem::path file = folder.write("settings.json", contents);
        AppDefaults defaults(file);
        EXPECT_FALSE(defaults.contains("PreferTabs"));
        const std::vector<std::string> aside = besideTheSettings(folder.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(aside[0].starts_with("settings.json.unreadable-")) << aside[0];
        EXPECT_TRUE(testing::readFile(folder / aside[0]) == contents);
        // The notice is stored while the constructor runs, so it can be taken without an event
        // loop; only the signal needs one.
        std::optional<AppDefaults::Notice> notice = defaults.takeNotice();
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->message, "Your settings file couldn't be read.");
        EXPECT_NE(notice->information.find(aside[0]), std::string::npos) << notice->information;
        EXPECT_EQ(defaults.takeNotice(), std::nullopt);

        // Defaults from now on; the kept bytes stay as they were.
        defaults.setBool("PreferTabs", false);
        EXPECT_EQ(AppDefaults(file).boolValue("PreferTabs"), false);
        EXPECT_EQ(besideTheSettings(folder.path()), aside);
        // The file is readable again by now, so a store opened on it has nothing to tell.
        EXPECT_EQ(AppDefaults(file).takeNotice(), std::nullopt);
    }
}

TEST(AppDefaultsTest, AReadOnlyFileOrADanglingLinkIsNotReplacedAndTheUserIsTold) {
    testing::TemporaryFolder folder;
    const std::filesystem::path file = folder.write("settings.json", R"({"PreferTabs": true})");
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    // An atomic write would put a new file under the name, so an unchanged inode number shows that
    // no replacement took place.
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    {
        AppDefaults defaults(file);
        // The two changes may be refused in one write or in two, depending on the delay. Either
        // way a single notice is expected.
        defaults.setBool("PreferTabs", false);
        defaults.setBool("Other", true);
        defaults.flush();
        EXPECT_EQ(defaults.boolValue("PreferTabs"), false);  // kept in memory
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode & 07777, 0444u);
        EXPECT_EQ(json::parse(testing::readFile(file)), (json{{"PreferTabs", true}}));
        std::optional<AppDefaults::Notice> notice = defaults.takeNotice();
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->message, "Your settings can't be saved.");
        EXPECT_EQ(defaults.takeNotice(), std::nullopt);  // once, not at every change
    }

    // With a dangling link stat finds no file, so the read-only test is passed over and the write
    // itself has to fail. The link must survive it, and the missing target folder must not be
    // created.
    const std::filesystem::path link = folder / "linked/settings.json";
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_symlink(folder / "gone/settings.json", link);
    AppDefaults defaults(link);
    defaults.setBool("PreferTabs", false);
    defaults.flush();
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_FALSE(std::filesystem::exists(folder / "gone"));
    std::optional<AppDefaults::Notice> notice = defaults.takeNotice();
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->information.find("No such file or directory"), std::string::npos) << notice->information;
}

// Needs no event loop, since a store emits its own changes directly on the thread that made them.
// Of seven calls five count: dark, light, the removal, Other set and Other set to null. Repeating
// "dark" and removing a missing key change nothing.
TEST(AppDefaultsTest, ChangedIsEmittedOnlyForRealChanges) {
    testing::TemporaryFolder folder;
    AppDefaults defaults(folder / "settings.json");
    std::vector<QString> spy;
    QObject::connect(&defaults, &AppDefaults::changed, [&](const QString& key) { spy.push_back(key); });
    defaults.setString("AppAppearance", "dark");
    defaults.setString("AppAppearance", "dark");
    defaults.setString("AppAppearance", "light");
    defaults.remove("AppAppearance");
    defaults.remove("AppAppearance");
    defaults.setValue("Other", 1);
    defaults.setValue("Other", nullptr);  // null removes
    EXPECT_EQ(spy, (std::vector<QString>{"AppAppearance", "AppAppearance", "AppAppearance", "Other", "Other"}));
    EXPECT_FALSE(defaults.contains("Other"));
    EXPECT_FALSE(AppDefaults(folder / "settings.json").contains("Other"));
}

// Looks at the permission bits alone, as st_mode also holds the file type. The names go into a set
// because the folder lists them in no fixed order.
TEST(AppDefaultsTest, TheFileIsPrivateAndReplacedWhole) {
    testing::TemporaryFolder folder;
    std::filesystem::path file = folder / "settings.json";
    AppDefaults defaults(file);
    defaults.setString("Key", "value");
    defaults.flush();
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(json::parse(testing::readFile(file)), (json{{"Key", "value"}}));
    // Nothing but the settings file and the writers' lock file is left beside it.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"settings.json", "settings.json.lock"}));
}

// The lock file can't be opened below a plain file either, so the first change queues no write and
// just stays in `m_unsaved`.
TEST(AppDefaultsTest, AFailedWriteKeepsTheValueInMemory) {
    testing::TemporaryFolder folder;
    // A file where the settings folder should be makes every write fail, also for root.
    folder.write("Brindleaf", "not a folder");
    std::filesystem::path file = folder / "Brindleaf/settings.json";
    AppDefaults defaults(file);
    defaults.setBool("Kept", true);
    EXPECT_EQ(defaults.boolValue("Kept"), true);
    // From here the folder can be created. The next change gets the lock, reloads, lays the
    // unsaved "Kept" over the empty result and writes it together with "Other".
    std::filesystem::remove(folder / "Brindleaf");
    defaults.setBool("Other", true);  // the next write brings both to disk
    EXPECT_EQ(AppDefaults(file).boolValue("Kept"), true);
}

// The second call must replace the first store, not merely redirect it: nothing of "AppAppearance"
// may carry over into the fresh file.
TEST(AppDefaultsTest, TheSharedStoreCanBePointedAtAFileForTests) {
    testing::TemporaryFolder folder;
    folder.write("settings.json", R"({"AppAppearance": "light"})");
    AppDefaults::useFileForShared(folder / "settings.json");
    EXPECT_EQ(AppDefaults::shared().stringValue("AppAppearance"), "light");
    AppDefaults::useFileForShared(folder / "fresh.json");
    EXPECT_FALSE(AppDefaults::shared().contains("AppAppearance"));
    AppDefaults::shared().setBool("PreferTabs", true);
    EXPECT_EQ(AppDefaults(folder / "fresh.json").boolValue("PreferTabs"), true);
}

// Each key is read as all three types, so a row shows which reads find their type and which fall
// back to true, 3 or "x".
TEST(AppDefaultsTest, TypedReadsWithTheSettingsDefaults) {
    testing::TemporaryFolder folder;
    AppDefaults defaults(folder / "settings.json");
    defaults.setValue("Flag", "false");
    defaults.setValue("Width", 2.5);
    defaults.setValue("Count", 7);
    defaults.setValue("Whole", 8.0);
    defaults.setValue("Name", 3);
    struct Case {
        const char* key;
        bool flag;
        long long number;
        std::string text;
    };
    const Case cases[] = {
        {"Missing", true, 3, "x"},                            // nothing stored: every default
        {"Flag", true, 3, "false"},                           // text is no Boolean
        {"Width", true, 3, "x"},                              // a fraction is no integer
        {"Count", true, 7, "x"},    {"Whole", true, 8, "x"},  // a whole number stored as a double still counts
        {"Name", true, 3, "x"},                               // a number is no text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(defaults.boolValue(c.key, true), c.flag);
        EXPECT_EQ(defaults.integerValue(c.key, 3), c.number);
        EXPECT_EQ(defaults.stringValue(c.key, "x"), c.text);
    }
}

// An flock belongs to the opened file, so the two stores exclude each other even within one
// process. Each change waits until the other store's previous one is written, then reloads before
// altering its own key. With a long write delay the second change would wait just as long.
TEST(AppDefaultsTest, TwoStoresOnOneFileKeepEachOthersChanges) {
    testing::TemporaryFolder folder;
    AppDefaults first(folder / "settings.json");
    AppDefaults second(folder / "settings.json");
    first.setString("AppAppearance", "dark");
    second.setBool("PreferTabs", true);
    first.setValue("EditorTabWidth", 4);
    // The constructor waits for the last change to be written, so the reads below find it on disk.
    AppDefaults reloaded(folder / "settings.json");
    EXPECT_EQ(reloaded.stringValue("AppAppearance"), "dark");
    EXPECT_EQ(reloaded.boolValue("PreferTabs"), true);
    EXPECT_EQ(reloaded.integerValue("EditorTabWidth"), 4);
    // Each store reads what the other wrote.
    EXPECT_EQ(second.integerValue("EditorTabWidth"), 4);
    EXPECT_EQ(first.boolValue("PreferTabs"), true);
    second.remove("AppAppearance");
    // Reading takes no writers' lock and so doesn't wait; without the flush `first` could still
    // see the old file.
    second.flush();  // another process reads a change once it is written
    EXPECT_FALSE(first.contains("AppAppearance"));
}

// The application has to exist before the stores are made, because the constructor sets up the
// folder watch only then.
TEST(AppDefaultsTest, ChangesOfAnotherWriterAreSignalled) {
    testing::application();
    testing::TemporaryFolder folder;
    AppDefaults watching(folder / "settings.json");
    AppDefaults other(folder / "settings.json");
    std::vector<QString> spy;
    QObject::connect(&watching, &AppDefaults::changed, [&](const QString& key) { spy.push_back(key); });
    // Returns before the file is written; the writer thread does that later, and the folder watch
    // reports it through the event loop.
    other.setString("AppAppearance", "dark");
    // Noticed by the folder watch, without anyone reading.
    EXPECT_TRUE(testing::processEventsUntil([&] { return !spy.empty(); }));
    EXPECT_EQ(spy, std::vector<QString>{"AppAppearance"});
    EXPECT_EQ(watching.stringValue("AppAppearance"), "dark");
    // A replaced file written by hand counts too.
    spy.clear();
    // Writes past the store and its lock, as an editor would. "AppAppearance" keeps its value, so
    // only "PreferTabs" may be signalled.
    files::writeAtomically(folder / "settings.json", R"({"AppAppearance": "dark", "PreferTabs": true})");
    EXPECT_TRUE(testing::processEventsUntil([&] { return !spy.empty(); }));
    EXPECT_EQ(spy, std::vector<QString>{"PreferTabs"});
}

// How often the settings file was replaced while `during` ran: each atomic write renames once.
int replacementsDuring(const std::filesystem::path& file, const std::function<void()>& during) {
    // Non-blocking, so that the read fails once the queue is empty and the loop below ends instead
    // of waiting for another event.
    files::FileDescriptor watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    EXPECT_GE(::inotify_add_watch(watch.get(), file.parent_path().c_str(), IN_MOVED_TO), 0);
    during();
    int count = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t length; (length = ::read(watch.get(), buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // The name is padded with null characters that count in `len`; it is therefore
            // compared as a C string, while the step to the next event uses the full `len`.
            if (event->len > 0 && file.filename() == event->name) ++count;
            at += sizeof(inotify_event) + event->len;
        }
    }
    return count;
}

// What a window does when it opens (its recent item among other settings) costs no disk write on
// the calling thread: every read sees the changes at once, and the burst is written once.
TEST(AppDefaultsTest, ChangesAreSeenAtOnceAndABurstIsWrittenOnceInTheBackground) {
    testing::TemporaryFolder folder;
    const std::filesystem::path file = folder / "settings.json";
    AppDefaults defaults(file);
    // With an hour's delay only the flush can bring about the write, so the check that the file
    // doesn't exist yet does not depend on timing.
    defaults.setWriteDelay(std::chrono::hours(1));
    const int writes = replacementsDuring(file, [&] {
        defaults.setBool("PreferTabs", true);
        for (int i = 0; i < 14; ++i)
            RecentItems::add(RecentItem{RecentItem::Kind::files, {"/" + std::to_string(i), "/b"}, {}}, defaults);
        defaults.setString("AppAppearance", "dark");
        defaults.remove("PreferTabs");
        EXPECT_EQ(defaults.stringValue("AppAppearance"), "dark");
        EXPECT_FALSE(defaults.contains("PreferTabs"));
        EXPECT_EQ(RecentItems::load(defaults).size(), RecentItems::kLimit);
        EXPECT_FALSE(std::filesystem::exists(file)) << "written on the thread that made the change";
        defaults.flush();
    });
    EXPECT_EQ(writes, 1);
    const json stored = json::parse(testing::readFile(file));
    // Two keys remain, the recent items and "AppAppearance"; "PreferTabs" was set and removed
    // within the burst and never reaches the file.
    EXPECT_EQ(stored.size(), 2u) << stored.dump();
    EXPECT_EQ(stored.at("AppAppearance"), "dark");
    EXPECT_EQ(RecentItems::load(AppDefaults(file)), RecentItems::load(defaults));
    // Nothing new, nothing written.
    EXPECT_EQ(replacementsDuring(file,
                                 [&] {
                                     // Setting the value already stored takes the lock, finds no
                                     // difference and gives it back without queuing, so the flush
                                     // returns at once.
                                     defaults.setString("AppAppearance", "dark");
                                     defaults.flush();
                                 }),
              0);
}

// The delay of an hour means that a file found afterwards was written because of the ending, not
// because time ran out.
TEST(AppDefaultsTest, APendingChangeIsWrittenWhenTheStoreGoesOrTheApplicationQuits) {
    testing::application();
    struct Case {
        const char* name;
        // Takes the pointer by reference so that the first case can destroy the store. The second
        // leaves it alive, which shows that quitting alone was enough.
        std::function<void(std::unique_ptr<AppDefaults>&)> end;
    };
    const Case cases[] = {
        {"the store is destroyed", [](std::unique_ptr<AppDefaults>& store) { store.reset(); }},
        {"the application quits",
         [](std::unique_ptr<AppDefaults>&) {
             // Runs as soon as the event loop starts; exec() then returns after the quit signal,
             // inside which the store flushes.
             QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
             QCoreApplication::exec();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder folder;
        auto store = std::make_unique<AppDefaults>(folder / "settings.json");
        store->setWriteDelay(std::chrono::hours(1));
        store->setBool("PreferTabs", true);
        c.end(store);
        ASSERT_TRUE(std::filesystem::exists(folder / "settings.json"));
        EXPECT_EQ(json::parse(testing::readFile(folder / "settings.json")), (json{{"PreferTabs", true}}));
    }
}

// The write fails on the writer's thread, but the signal has to arrive on the store's.
TEST(AppDefaultsTest, AWriteTheDiskRefusesIsToldOnTheStoresThreadAndTheChangeKept) {
    testing::application();
    testing::TemporaryFolder folder;
    const std::filesystem::path file = folder.write("settings.json", "{}");
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    AppDefaults defaults(file);
    defaults.setWriteDelay(std::chrono::hours(1));
    std::vector<QThread*> raisedOn;
    // Connected without a receiver object, so the lambda runs on whichever thread emits, and that
    // is the thread recorded.
    QObject::connect(&defaults, &AppDefaults::noticeRaised, [&] { raisedOn.push_back(QThread::currentThread()); });
    defaults.setBool("PreferTabs", true);
    EXPECT_EQ(defaults.takeNotice(), std::nullopt);  // not tried yet
    defaults.flush();
    const std::optional<AppDefaults::Notice> notice = defaults.takeNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message, "Your settings can't be saved.");
    EXPECT_TRUE(notice->information.ends_with(" Changes are kept until Brindleaf quits.")) << notice->information;
    // The signal was only queued by the writer, so events must be processed before it can be seen.
    EXPECT_TRUE(testing::processEventsUntil([&] { return !raisedOn.empty(); }));
    EXPECT_EQ(raisedOn, std::vector<QThread*>{QCoreApplication::instance()->thread()});
    EXPECT_EQ(defaults.boolValue("PreferTabs"), true);
    EXPECT_EQ(json::parse(testing::readFile(file)), json::object());
}

// A file spoiled by hand after it was read is set aside by the next change, which the writers'
// lock, already held for that change, must not keep waiting.
TEST(AppDefaultsTest, AFileSpoiledAfterLoadingIsSetAsideByTheNextChange) {
    testing::TemporaryFolder folder;
    const std::filesystem::path file = folder.write("settings.json", R"({"PreferTabs": true})");
    AppDefaults defaults(file);
    // Replaces the file without taking the writers' lock, so the store learns of it only at its
    // next refresh.
    files::writeAtomically(file, "{,");
    defaults.setBool("Other", true);
    defaults.flush();
    const std::vector<std::string> aside = besideTheSettings(folder.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(testing::readFile(folder / aside[0]), "{,");
    // "PreferTabs" is gone too: the unreadable file loads as an empty object, and only unsaved
    // changes are laid over it.
    EXPECT_EQ(json::parse(testing::readFile(file)), (json{{"Other", true}}));
}

// The writer processes of the next test: the test executable itself, started with this test
// selected and the environment naming the store and the writer.
TEST(SettingsWriterProcess, Run) {
    const char* file = std::getenv("BRINDLEAF_SETTINGS_WRITER_FILE");
    const char* tag = std::getenv("BRINDLEAF_SETTINGS_WRITER_TAG");
    if (!file || !tag) GTEST_SKIP() << "runs only as a writer process of the test below";
    // SavedSessions::add is given no store, so the shared one is pointed at the common file before
    // anything is added.
    AppDefaults::useFileForShared(file);
    AppDefaults& defaults = AppDefaults::shared();
    // Three lists are extended in turn, so the two processes keep meeting on the same keys as well
    // as on the same file.
    for (int i = 0; i < 6; ++i) {
        std::string name = std::string(tag) + std::to_string(i);
        RecentItems::add(RecentItem{RecentItem::Kind::files, {"/" + name, "/other"}, {}}, defaults);
        SavedSessions::add(SavedSession{Uuid::random(), name, SavedSession::Kind::files, "/l", "/r", {}, {}});
        // The new list is built from the value handed in, which was read under the writers' lock.
        // Reading with value() and storing with setValue() would drop an entry the other process
        // added in between.
        defaults.update("FolderFilterPresets", [&](std::optional<json> current) -> std::optional<json> {
            // An unset key, or one that holds something other than a list, starts as an empty
            // list.
            json presets = current && current->is_array() ? *current : json::array();
            presets.push_back(json(FolderFilterPreset{.name = name}.toJson()));
            return presets;
        });
    }
}

TEST(AppDefaultsTest, ListsWrittenByTwoProcessesAtOnceKeepEveryEntry) {
    testing::TemporaryFolder folder;
    std::filesystem::path file = folder / "settings.json";
    std::vector<pid_t> children;
    // Both processes are started before either is waited for, so that they write at the same time.
    for (const char* tag : {"a", "b"}) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
        environment.push_back("BRINDLEAF_SETTINGS_WRITER_FILE=" + file.string());
        environment.push_back(std::string("BRINDLEAF_SETTINGS_WRITER_TAG=") + tag);
        std::vector<char*> envp;
        // The pointers are taken once the vector is complete, since a string added later could
        // move the others and leave them dangling. The list must end with a null pointer.
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        // Runs the writer test alone in the child, which also keeps it from starting children of
        // its own.
        std::string filter = "--gtest_filter=SettingsWriterProcess.Run";
        std::string quiet = "--gtest_brief=1";
        char* argv[] = {self.data(), filter.data(), quiet.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child that skipped its work would also exit with 0; only the comparisons of the lists
        // below show that it wrote.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    AppDefaults defaults(file);
    // Sets, because the order in which the two processes' entries interleave differs from run to
    // run.
    std::set<std::string> recent, sessions, presets;
    for (const RecentItem& item : RecentItems::load(defaults)) recent.insert(item.paths.at(0));
    // SavedSessions::load reads without being given a store, so the shared one has to look at this
    // file here as well.
    AppDefaults::useFileForShared(file);
    for (const SavedSession& session : SavedSessions::load()) sessions.insert(session.name);
    for (const json& preset : defaults.value("FolderFilterPresets").value_or(json::array()))
        presets.insert(preset.at("name").get<std::string>());
    // Twelve names, a0 to a5 and b0 to b5; a missing one means that a process wrote over an entry
    // of the other.
    std::set<std::string> names;
    for (const char* tag : {"a", "b"})
        for (int i = 0; i < 6; ++i) names.insert(std::string(tag) + std::to_string(i));
    std::set<std::string> recentNames;
    for (const std::string& name : names) recentNames.insert("/" + name);
    EXPECT_EQ(recent, recentNames);
    EXPECT_EQ(sessions, names);
    EXPECT_EQ(presets, names);
}

class SettingsNoticeTest : public testing::AppTest {};

// The first notice is raised in the constructor, before showSettingsNotices is called, and must be
// shown all the same.
TEST_F(SettingsNoticeTest, NoticesAreShownInTheWindowNotOnlyOnStandardError) {
    const std::filesystem::path file = folder.write("own/settings.json", "{,");
    AppDefaults defaults(file);
    AppLaunch::showSettingsNotices(defaults);
    ASSERT_TRUE(testing::processEventsUntil([&] { return alerts.shown.size() == 1; }));
    EXPECT_EQ(alerts.shown[0].message, "Your settings file couldn't be read.");

    // A later refusal of the disk comes up when it happens.
    defaults.setBool("PreferTabs", true);
    // The unreadable file was moved away, so the path exists again only once this change is
    // written. Without the flush the chmod below could find no file, or the write could come after
    // it and be refused.
    defaults.flush();
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    defaults.setBool("PreferTabs", false);
    ASSERT_TRUE(testing::processEventsUntil([&] { return alerts.shown.size() == 2; }));
    EXPECT_EQ(alerts.shown[1].message, "Your settings can't be saved.");
}

// A notice raised while the user types waits for a pause: every key goes into the window, and the
// notice then comes up over it.
TEST_F(SettingsNoticeTest, ALaterNoticeWaitsUntilTheUserStopsTyping) {
    // This test needs real message boxes, so these take the place of the fixture's `alerts`, which
    // just records what it is asked to show.
    MessageBoxAlerts shown;
    Alerts::setShared(&shown);
    QWidget window;
    auto* field = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    // Key events and the active modal widget depend on the window having the focus of the desktop,
    // which arrives some time after show().
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();

    const std::filesystem::path file = folder.write("own/settings.json", "{}");
    AppDefaults defaults(file);
    AppLaunch::showSettingsNotices(defaults, /*quietMilliseconds=*/400);
    QCoreApplication::processEvents();
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    QTest::keyClick(field, Qt::Key_A);
    defaults.setBool("PreferTabs", true);  // refused: "Your settings can't be saved."
    // The gaps of about 100 ms stay below the quiet time of 400 ms, while the typing lasts about
    // 800 ms. A notice that merely came 400 ms after the refusal would therefore appear within
    // this loop.
    for (int key = 0; key < 8; ++key) {
        QTest::qWait(100);
        QTest::keyClick(field, Qt::Key_A);
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a notice came up while typing";
    // One key before the change and eight in the loop make nine letters; a box that took the focus
    // would have swallowed some.
    EXPECT_EQ(field->text(), "aaaaaaaaa");

    QMessageBox* box = nullptr;
    ASSERT_TRUE(testing::processEventsUntil([&] {
        // Reset on each round: the cast gives null while no modal widget is up, or when it is not
        // a message box.
        box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box && box->isVisible();
    }));
    EXPECT_EQ(box->text(), "Your settings can't be saved.");
    EXPECT_EQ(box->parentWidget(), &window);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    box->close();
    // `shown` ends with this test, so the shared pointer goes back to the fixture's object before
    // that.
    Alerts::setShared(&alerts);
}

}  // namespace
}  // namespace brindleaf
