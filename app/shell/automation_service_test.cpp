/*
 * Tests the comparison behind the automation actions, first by direct calls and then over a real
 * D-Bus connection. The direct tests cover sentences, result kinds, failures and the life of
 * scratch copies, which the fixture sends to a temporary cache folder. The bus tests start a
 * private daemon, register an `AutomationService` on it and call it through `gdbus` or a second
 * connection. Service and caller share one thread there, so each wait has to keep processing
 * events or the service could not answer. Those tests are skipped where the tools are missing.
 */
#include "app/shell/automation_service.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>

#include "app/shell/test_application.h"
#include "core/base/test_support.h"
#include "core/text/safe_file_writer.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using ShortcutComparison::Answer;

// Scratch copies go below a cache folder of the test's own.
class ShortcutComparisonTest : public ::testing::Test {
protected:
    // Declared first, so that the application exists before the other members and the test body.
    QApplication& app = testing::application();
    testing::TemporaryFolder temp;
    testing::TemporaryFolder cache;
    // Read while the fixture is constructed, which is before `SetUp` replaces the variable. Unset
    // and empty both become an empty string, and `TearDown` unsets the variable for either.
    std::string savedCache = ::getenv("XDG_CACHE_HOME") ? ::getenv("XDG_CACHE_HOME") : "";
    void SetUp() override { ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1); }
    void TearDown() override {
        if (savedCache.empty())
            ::unsetenv("XDG_CACHE_HOME");
        else
            ::setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
    }
    // Has to match the place the comparison code derives from `XDG_CACHE_HOME`; otherwise the
    // counts below would look at the wrong folder.
    fs::path scratch() const { return cache / "Brindleaf" / "Shortcuts"; }
    std::size_t scratchFolders() const {
        // The folder is made with the first copy, and iterating over a missing one would throw.
        if (!fs::exists(scratch())) return 0;
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(scratch()), fs::directory_iterator()));
    }
};

TEST_F(ShortcutComparisonTest, SentencesSayWhatDiffers) {
    fs::path a = temp.write("a.txt", "one\ntwo\nthree\nfour\nfive\nsix\n");
    fs::path b = temp.write("b.txt", "one\nTWO\nthree\nFOUR\nfive\nsix\nseven\neight\nnine\n");
    fs::path c = temp.write("c.txt", "one\ntwo\nthree\nfour\nfive\n");
    // The same text under another path, so that "the same" must come from the contents.
    fs::path same = temp.write("same.txt", "one\ntwo\nthree\nfour\nfive\nsix\n");
    fs::path crlf = temp.write("crlf.txt", "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\n");
    // The length is given because the first byte is zero: read as a C string, both files would be
    // empty and therefore equal.
    fs::path bin1 = temp.write("x.bin", std::string("\0\1\2", 3));
    fs::path bin2 = temp.write("y.bin", std::string("\0\1\3", 3));
    temp.write("old/same.txt", "s\n");
    temp.write("old/changed.txt", "1\n");
    temp.write("new/same.txt", "s\n");
    temp.write("new/changed.txt", "2\n");
    temp.write("old2/only.txt", "x\n");
    temp.write("old2/other.txt", "x\n");
    // Stays empty, so both files of `old2` count as items found on one side.
    fs::create_directory(temp / "new2");

    struct Case {
        const char* name;
        fs::path left, right;
        DiffOptions options;
        std::string sentence;
        bool same;
    };
    // In the first case "two" and "four" are replaced, which makes 2 changed blocks, and "seven"
    // to "nine" are appended, which makes 3 added lines. Ignoring case turns both replacements
    // into matches and leaves the 3 lines. A count of zero is left out, and files that differ in
    // line endings alone get no counts at all.
    const Case cases[] = {
        {"changes, additions and removals",
         a,
         b,
         {},
         "“a.txt” and “b.txt” differ. 3 lines added, 2 blocks changed.",
         false},
        {"one line removed", a, c, {}, "“a.txt” and “c.txt” differ. 1 removed.", false},
        {"identical", a, same, {}, "“a.txt” and “same.txt” are the same.", true},
        {"the same text in other line endings", a, crlf, {}, "“a.txt” and “crlf.txt” differ.", false},
        {"ignoring whitespace covers line endings", a, crlf, ShortcutComparison::options(true, false, false),
         "“a.txt” and “crlf.txt” are the same.", true},
        {"ignoring case", a, b, ShortcutComparison::options(false, true, false),
         "“a.txt” and “b.txt” differ. 3 lines added.", false},
        {"binary files", bin1, bin2, {}, "“x.bin” and “y.bin” differ.", false},
        {"folders with one changed item", temp / "old", temp / "new", {}, "“old” and “new” differ: 1 item.", false},
        {"folders with two items on one side",
         temp / "old2",
         temp / "new2",
         {},
         "“old2” and “new2” differ: 2 items.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer answer = ShortcutComparison::compare(c.left, c.right, c.options, ShortcutResultKind::summary);
        // For the summary kind the result text and the sentence are the same string, so the whole
        // answer is compared at once.
        EXPECT_EQ(answer, (Answer{.isSame = c.same, .resultText = c.sentence, .summarySentence = c.sentence}));
        // A patch of two folders still counts items in its sentence.
        Answer patch = ShortcutComparison::compare(c.left, c.right, c.options, ShortcutResultKind::patch);
        EXPECT_EQ(patch.summarySentence, c.sentence);
    }
    // The counts of the example: 3 added, 1 removed, 2 blocks changed.
    fs::path d = temp.write("d.txt", "a\nb\nc\nd\ne\nf\ng\nh\n");
    // Against the file above, "b" and "h" are replaced (2 blocks), "x", "y" and "z" come in after
    // "c" (3 added) and "e" is gone (1 removed).
    fs::path e = temp.write("e.txt", "a\nB\nc\nx\ny\nz\nd\nf\ng\nH\n");
    EXPECT_EQ(ShortcutComparison::compare(d, e, {}, ShortcutResultKind::summary).summarySentence,
              "“d.txt” and “e.txt” differ. 3 lines added, 1 removed, 2 blocks changed.");
}

TEST_F(ShortcutComparisonTest, ResultKindsReturnTheWindowFreeOutput) {
    fs::path a = temp.write("a.txt", "one\n");
    fs::path b = temp.write("b.txt", "two\n");
    Answer differences = ShortcutComparison::compare(a, b, {}, ShortcutResultKind::differences);
    // This text has full paths and ends in a newline, while the sentences name the files by their
    // last component.
    EXPECT_EQ(differences.resultText, "Files " + a.string() + " and " + b.string() + " differ\n");
    Answer patch = ShortcutComparison::compare(a, b, {}, ShortcutResultKind::patch);
    EXPECT_TRUE(patch.resultText.find("-one\n+two\n") != std::string::npos) << patch.resultText;
    // One line replaced by another counts as a changed block, not as one line added and one
    // removed.
    EXPECT_EQ(patch.summarySentence, "“a.txt” and “b.txt” differ. 1 block changed.");
    // Equal files give an empty patch, so the sentence is what tells the user that the comparison
    // took place.
    Answer same = ShortcutComparison::compare(a, a, {}, ShortcutResultKind::patch);
    EXPECT_EQ(same.resultText, "");
    EXPECT_EQ(same.summarySentence, "“a.txt” and “a.txt” are the same.");
    EXPECT_EQ(ShortcutResultKinds::fromRawValue("differences"), ShortcutResultKind::differences);
    // Raw values are case-sensitive. `handleMessage` answers a value without a kind with an error
    // that lists the valid ones.
    EXPECT_EQ(ShortcutResultKinds::fromRawValue("Summary"), std::nullopt);
    EXPECT_EQ(ShortcutResultKinds::title(ShortcutResultKind::patch), "Patch (Unified Diff)");
}

TEST_F(ShortcutComparisonTest, TroubleBecomesAFailureWithACapital) {
    fs::path a = temp.write("a.txt", "one\n");
    fs::create_directory(temp / "folder");
    try {
        ShortcutComparison::compare(a, temp / "folder", {}, ShortcutResultKind::summary);
        // Reached when nothing was thrown; `FAIL` then returns from the test.
        FAIL() << "no failure";
    } catch (const ShortcutComparison::Failure& failure) {
        EXPECT_EQ(failure.message, "Can't compare a file with a folder");
    }
    try {
        ShortcutComparison::compare(a, temp / "missing", {}, ShortcutResultKind::summary);
        FAIL() << "no failure";
    } catch (const ShortcutComparison::Failure& failure) {
        EXPECT_EQ(failure.message, "No such file or folder: " + (temp / "missing").string());
    }
    // Behind a folder the user may not search: the system's reason.
    ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);
    fs::path hidden = temp.write("closed/b.txt", "two\n");
    // Mode 0 on the folder, not on the file: without search permission even the file's existence
    // can't be looked up, so the message must give the permission as the reason and not a missing
    // file.
    ASSERT_EQ(::chmod((temp / "closed").c_str(), 0), 0);
    // Permission bits don't stop root, so the comparison runs as a user they apply to. The lambda
    // returns the message as a string, and the check is made outside.
    EXPECT_EQ(testing::asUnprivilegedUser([&] {
                  try {
                      ShortcutComparison::compare(a, hidden, {}, ShortcutResultKind::summary);
                      return std::string("no failure");
                  } catch (const ShortcutComparison::Failure& failure) {
                      return failure.message;
                  }
              }),
              "Can't read " + hidden.string() + ": Permission denied");
    // Opened again so that the temporary folder can be emptied afterwards; a user other than root
    // couldn't list a folder of mode 0.
    ASSERT_EQ(::chmod((temp / "closed").c_str(), 0755), 0);
}

TEST_F(ShortcutComparisonTest, ScratchCopiesKeepOnlyTheNamesLastComponentAndGoAway) {
    struct Case {
        std::string name;
        std::string written;
    };
    // The last component is kept when it can be a file name. An empty one, "." and ".." become
    // "file", which also covers "a/.." and "dir/", whose last components are ".." and empty.
    const Case cases[] = {{"notes.txt", "notes.txt"},
                          {"../../escape.txt", "escape.txt"},
                          {"/etc/passwd", "passwd"},
                          {"", "file"},
                          {".", "file"},
                          {"..", "file"},
                          {"a/..", "file"},
                          {"dir/", "file"}};
    ShortcutComparison::ScratchCopies copies;
    std::set<fs::path> folders;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path written = ShortcutComparison::location({.bytes = "data", .name = c.name}, copies);
        EXPECT_EQ(written.filename(), c.written);
        // A copy lies two levels down: the scratch folder, a folder made for this input, then the
        // file.
        EXPECT_EQ(written.parent_path().parent_path(), scratch());
        EXPECT_TRUE(written.parent_path().filename().string().starts_with("Brindleaf-Shortcuts-"));
        EXPECT_EQ(testing::readFile(written), "data");
        folders.insert(written.parent_path());
    }
    // Five of the eight names end up as "file", so in a shared folder they would overwrite one
    // another.
    EXPECT_EQ(folders.size(), std::size(cases));  // each input its own folder
    EXPECT_EQ(scratchFolders(), std::size(cases));
    // Nothing was written beside the scratch folder.
    EXPECT_FALSE(fs::exists(cache / "Brindleaf" / "escape.txt"));
    // Where "../../escape.txt" would land depends on where it starts: from an input's own folder
    // it leads to `Brindleaf`, checked above, and from `Shortcuts` to the cache folder itself,
    // checked here.
    EXPECT_FALSE(fs::exists(scratch().parent_path().parent_path() / "escape.txt"));

    // A file on disk is used where it is.
    fs::path own = temp.write("own.txt", "x");
    EXPECT_EQ(ShortcutComparison::location({.file = own}, copies), own);
    // A path must be absolute. The caller is another process, whose working directory the service
    // doesn't share.
    EXPECT_THROW(ShortcutComparison::location({.file = fs::path("relative.txt")}, copies), ShortcutComparison::Failure);

    copies.removeAll();
    EXPECT_EQ(scratchFolders(), 0u);
}

// A session bus of the test's own, for the methods called with gdbus.
class PrivateBus {
public:
    // Returns early when a tool is missing or the daemon doesn't report in time. The address then
    // stays empty, `available()` is false and the tests skip themselves.
    PrivateBus() {
        QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        m_gdbus = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
        if (daemon.isEmpty() || m_gdbus.isEmpty()) return;
        // With `--nofork` the daemon stays the child that the destructor terminates.
        // `--print-address` writes the address to standard output, from which it is read below.
        m_daemon.start(daemon,
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000)) return;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        // Qt keeps a named connection until it is told to drop it. Without this, the next test's
        // `connection()` would get the old one, which leads to a daemon that is gone.
        QDBusConnection::disconnectFromBus(QStringLiteral("automation-test"));
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    bool available() const { return !m_address.isEmpty(); }
    const QString& address() const { return m_address; }
    QDBusConnection connection() { return QDBusConnection::connectToBus(m_address, QStringLiteral("automation-test")); }

    struct Result {
        int status;
        std::string output;
        std::string error;
    };
    // `gdbus call` of a method of the service, while this process keeps serving the bus.
    Result call(const QString& method, const QStringList& arguments) {
        QProcess gdbus;
        // The `data()` pointers may be read as C strings because these constants are whole string
        // literals, which end in a null.
        QStringList all = {QStringLiteral("call"),
                           QStringLiteral("--address"),
                           m_address,
                           QStringLiteral("--dest"),
                           QString::fromUtf8(AutomationService::kServiceName.data()),
                           QStringLiteral("--object-path"),
                           QString::fromUtf8(AutomationService::kObjectPath.data()),
                           QStringLiteral("--method"),
                           QString::fromUtf8(AutomationService::kInterface.data()) + "." + method};
        gdbus.start(m_gdbus, all + arguments);
        // Waiting with `waitForFinished` would block the thread on which the service handles the
        // call, and `gdbus` would get no answer.
        testing::processEventsUntil([&] { return gdbus.state() == QProcess::NotRunning; });
        // A `gdbus` that crashed is reported as -1, so it can't pass for success.
        return {gdbus.exitStatus() == QProcess::NormalExit ? gdbus.exitCode() : -1,
                gdbus.readAllStandardOutput().trimmed().toStdString(), gdbus.readAllStandardError().toStdString()};
    }

private:
    QProcess m_daemon;
    QString m_gdbus;
    QString m_address;
};

// A file argument in GVariant text: a path, or bytes with a name.
QString onDisk(const fs::path& path) {
    // The `@ay` prefix gives the empty array its type, which can't be inferred from `[]`.
    return QStringLiteral("('%1', @ay [], '')").arg(QString::fromStdString(path.string()));
}
QString asBytes(const std::string& bytes, const std::string& name) {
    QStringList list;
    // Read as `unsigned char`, so that a byte from 0x80 up isn't sign-extended. Two digits with a
    // leading zero turn a newline into "byte 0x0a".
    for (unsigned char c : bytes) list << QStringLiteral("byte 0x%1").arg(c, 2, 16, QLatin1Char('0'));
    // Both texts go in through one `arg` call, so a "%2" within the first could not be taken for
    // the second placeholder.
    return QStringLiteral("('', @ay [%1], '%2')").arg(list.join(", "), QString::fromStdString(name));
}

// A file argument made in this process, for calls too large for a command line.
QVariant argument(const QString& path, const QByteArray& bytes, const QString& name) {
    // Writes the fields in the order in which the service's `input` reads them. Between the begin
    // and end calls they form one struct, which gives the signature `(says)` that `handleMessage`
    // demands.
    QDBusArgument structure;
    structure.beginStructure();
    structure << path << bytes << name;
    structure.endStructure();
    return QVariant::fromValue(structure);
}

TEST_F(ShortcutComparisonTest, TheMethodsAnswerOnTheSessionBus) {
    PrivateBus bus;
    if (!bus.available()) GTEST_SKIP() << "dbus-daemon or gdbus is not installed";
    std::vector<std::pair<fs::path, fs::path>> opened;
    {
        // Lives in a block of its own, so that the checks after it see what remains on disk once
        // the service is destroyed.
        AutomationService service([&](fs::path first, fs::path second) { opened.emplace_back(first, second); });
        ASSERT_TRUE(service.registerOn(bus.connection(), /*claimName=*/true));
        fs::path a = temp.write("a.txt", "one\ntwo\n");
        fs::path b = temp.write("b.txt", "one\nTWO\nthree\n");

        auto compared = bus.call("CompareFilesOrFolders", {onDisk(a), onDisk(b), "summary", "false", "false", "false"});
        EXPECT_EQ(compared.status, 0) << compared.error;
        // "two" became the neighbouring lines "TWO" and "three", which is one changed block with
        // no separate addition. `gdbus` prints the reply as a tuple, and for a summary the value
        // and the dialog text are equal.
        EXPECT_EQ(compared.output,
                  "('“a.txt” and “b.txt” differ. 1 block changed.', "
                  "'“a.txt” and “b.txt” differ. 1 block changed.')");

        auto bytes = bus.call("CompareFilesOrFolders",
                              {asBytes("one\ntwo\n", "../x.txt"), onDisk(a), "differences", "false", "false", "false"});
        EXPECT_EQ(bytes.status, 0) << bytes.error;
        // The contents match, so the "differences" value is empty. "../x.txt" has been cut to
        // "x.txt" in the sentence too.
        EXPECT_EQ(bytes.output, "('', '“x.txt” and “a.txt” are the same.')");
        EXPECT_EQ(scratchFolders(), 0u);  // the copy went when the action answered

        // A tuple of one element is printed with a trailing comma.
        EXPECT_EQ(bus.call("AreFilesTheSame", {onDisk(a), onDisk(a), "false"}).output, "(true,)");
        EXPECT_EQ(bus.call("AreFilesTheSame", {onDisk(a), onDisk(b), "true"}).output, "(false,)");

        fs::create_directory(temp / "folder");
        auto failed = bus.call("AreFilesTheSame", {onDisk(a), onDisk(temp / "folder"), "false"});
        EXPECT_NE(failed.status, 0);
        EXPECT_NE(failed.error.find(AutomationService::kFailedError), std::string::npos) << failed.error;
        EXPECT_NE(failed.error.find("Can't compare a file with a folder"), std::string::npos) << failed.error;

        auto badKind =
            bus.call("CompareFilesOrFolders", {onDisk(a), onDisk(b), "everything", "false", "false", "false"});
        EXPECT_NE(badKind.status, 0);

        // Bytes without a name, so the copy is called "file", as in the table of names above.
        auto open = bus.call("OpenComparison", {asBytes("left", ""), onDisk(b)});
        EXPECT_EQ(open.status, 0) << open.error;
        // An assertion that ends the test, because the lines below read `opened[0]`.
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].first.filename(), "file");
        EXPECT_EQ(testing::readFile(opened[0].first), "left");
        EXPECT_EQ(opened[0].second, b);
        EXPECT_EQ(scratchFolders(), 1u);  // kept for the open window
        // The replies to the comparisons may have overtaken the signals that lower the count, so
        // it is waited for instead of read once.
        EXPECT_TRUE(testing::processEventsUntil([&] { return service.runningCount() == 0; }));
    }
    // The service went, as at quit, and the copy stays: the user may have saved into it.
    EXPECT_EQ(scratchFolders(), 1u);
    EXPECT_EQ(testing::readFile(opened[0].first), "left");
}

TEST_F(ShortcutComparisonTest, KeptCopiesAgeOutOnlyWhenUnchanged) {
    // Makes a copy as `OpenComparison` does. `keep()` comes before the return, since the
    // `ScratchCopies` object ends with the lambda and the file has to outlast it.
    auto keptCopy = [&](const std::string& bytes) {
        ShortcutComparison::ScratchCopies copies;
        fs::path file = ShortcutComparison::location({.bytes = bytes, .name = "pasted.txt"}, copies);
        copies.keep();
        return file;
    };
    const fs::path unchanged = keptCopy("as made");
    const fs::path saved = keptCopy("as made");
    SafeFileWriter::write("edited and saved", saved);
    const fs::path savedBack = keptCopy("same size");
    // Saved with bytes of the same size and its time put back: still not the file as made.
    const auto before = fs::last_write_time(savedBack);
    SafeFileWriter::write("SAME SIZE", savedBack);
    // Size and modification time are now as they were: "same size" and "SAME SIZE" both have 9
    // bytes. For this copy to survive, the clean-up has to notice the change by something else.
    fs::last_write_time(savedBack, before);
    // This copy itself is left unchanged, but a second file joins it in its folder, and the folder
    // must stay for that reason.
    const fs::path crowded = keptCopy("as made");
    temp.write("note.txt", "x");
    fs::copy_file(temp / "note.txt", crowded.parent_path() / "note.txt");
    ASSERT_EQ(scratchFolders(), 4u);

    ShortcutComparison::removeStaleCopies(std::chrono::hours(24));  // all young
    EXPECT_EQ(scratchFolders(), 4u);
    // With an age of zero all four are old enough, so what decides is whether anything was
    // changed. One folder goes and three stay.
    ShortcutComparison::removeStaleCopies(std::chrono::seconds(0));
    EXPECT_FALSE(fs::exists(unchanged.parent_path()));
    EXPECT_EQ(testing::readFile(saved), "edited and saved");
    EXPECT_EQ(testing::readFile(savedBack), "SAME SIZE");
    EXPECT_TRUE(fs::exists(crowded));
    EXPECT_EQ(scratchFolders(), 3u);
}

TEST_F(ShortcutComparisonTest, AutomationJobsNeverHoldUpTheWindowsWork) {
    PrivateBus bus;
    if (!bus.available()) GTEST_SKIP() << "dbus-daemon or gdbus is not installed";
    AutomationService service([](fs::path, fs::path) {});
    ASSERT_TRUE(service.registerOn(bus.connection(), /*claimName=*/true));
    fs::path a = temp.write("a.txt", "one\n");
    // A second connection of this process, under another name, so that calls can be sent without
    // `gdbus` and several can wait at once.
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("automation-client"));
    auto callLater = [&] {
        QDBusMessage message = QDBusMessage::createMethodCall(QString::fromUtf8(AutomationService::kServiceName.data()),
                                                              QString::fromUtf8(AutomationService::kObjectPath.data()),
                                                              QString::fromUtf8(AutomationService::kInterface.data()),
                                                              QStringLiteral("AreFilesTheSame"));
        message.setArguments({argument(QString::fromStdString(a.string()), {}, ""),
                              argument(QString::fromStdString(a.string()), {}, ""), false});
        // Asynchronous, because a blocking call would stop the thread that has to serve it.
        return client.asyncCall(message, 60'000);
    };

    // The automation pool is taken up, as by long folder comparisons.
    std::atomic<bool> release = false;
    // One blocker for each of the pool's two threads, so that the comparisons sent next are
    // accepted but can't start.
    for (int i = 0; i < AutomationService::kConcurrentJobs; ++i) {
        AutomationService::jobPool().start([&] {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    }
    std::vector<QDBusPendingCall> waiting;
    for (int i = 0; i < AutomationService::kMaximumJobs; ++i) waiting.push_back(callLater());
    // Waiting jobs count as well: none of the eight has started, yet the limit is reached. The
    // ninth call may go out only after this, or it could still find a free place.
    ASSERT_TRUE(testing::processEventsUntil([&] { return service.runningCount() == AutomationService::kMaximumJobs; }));
    // One more is refused at once instead of piling up.
    QDBusPendingCall refused = callLater();
    testing::processEventsUntil([&] { return refused.isFinished(); });
    EXPECT_TRUE(refused.isError());
    EXPECT_NE(refused.error().message().toStdString().find("busy"), std::string::npos);

    // A window's background work runs meanwhile.
    std::atomic<bool> saved = false;
    // Runs on Qt's global pool, which the blocked automation pool takes no thread from.
    QThreadPool::globalInstance()->start([&] { saved = true; });
    EXPECT_TRUE(testing::processEventsUntil([&] { return saved.load(); }));
    // Shows that the comparisons were still held up when the other work was done, and that it
    // didn't just come after them.
    EXPECT_FALSE(waiting.front().isFinished());

    release = true;
    // All eight accepted calls are answered without an error once the threads are free; the
    // refusal cost none of them its place.
    EXPECT_TRUE(testing::processEventsUntil([&] {
        return std::all_of(waiting.begin(), waiting.end(),
                           [](const QDBusPendingCall& call) { return call.isFinished(); });
    }));
    for (const QDBusPendingCall& call : waiting) EXPECT_FALSE(call.isError()) << call.error().message().toStdString();
    // The blockers read `release` by reference, so they have to be out of the pool before the test
    // returns.
    AutomationService::jobPool().waitForDone();
    // The next test uses the same connection name for another daemon and must not be handed this
    // connection.
    QDBusConnection::disconnectFromBus(QStringLiteral("automation-client"));
}

TEST_F(ShortcutComparisonTest, HugeBytesAreRefusedAndTheServiceAnswersAfter) {
    PrivateBus bus;
    if (!bus.available()) GTEST_SKIP() << "dbus-daemon or gdbus is not installed";
    AutomationService service([](fs::path, fs::path) {});
    ASSERT_TRUE(service.registerOn(bus.connection(), /*claimName=*/true));
    fs::path a = temp.write("a.txt", "one\n");

    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("automation-client"));
    ASSERT_TRUE(client.isConnected());
    auto call = [&](const QString& method, const QVariantList& arguments) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(QString::fromUtf8(AutomationService::kServiceName.data()),
                                           QString::fromUtf8(AutomationService::kObjectPath.data()),
                                           QString::fromUtf8(AutomationService::kInterface.data()), method);
        message.setArguments(arguments);
        QDBusPendingCall pending = client.asyncCall(message, 60'000);
        // A minute is allowed here because a message of more than 16 MiB has to pass through the
        // daemon.
        testing::processEventsUntil([&] { return pending.isFinished(); }, std::chrono::seconds(60));
        return pending.reply();
    };
    // One byte over the limit, 16,777,217, is the smallest size that `input` refuses.
    const QByteArray huge(static_cast<qsizetype>(AutomationService::kMaximumInputBytes) + 1, 'x');
    for (const QString& method : {QStringLiteral("AreFilesTheSame"), QStringLiteral("OpenComparison")}) {
        SCOPED_TRACE(method.toStdString());
        QVariantList arguments = {argument("", huge, "big.txt"), argument(QString::fromStdString(a.string()), {}, "")};
        // This method has a third argument. Without it the signature check would answer first,
        // with another error name, and the size limit would go untested.
        if (method == QLatin1String("AreFilesTheSame")) arguments << false;
        QDBusMessage refused = call(method, arguments);
        EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(refused.errorName().toStdString(), AutomationService::kFailedError);
        // Holds for both methods, since the size is checked while the arguments are decoded,
        // before a job starts or a location is made.
        EXPECT_EQ(scratchFolders(), 0u);  // nothing was copied
        // The service still answers.
        QDBusMessage answered = call("AreFilesTheSame", {argument(QString::fromStdString(a.string()), {}, ""),
                                                         argument(QString::fromStdString(a.string()), {}, ""), false});
        ASSERT_EQ(answered.type(), QDBusMessage::ReplyMessage) << answered.errorMessage().toStdString();
        // A comparison of a file with itself must succeed after each refusal, so a refused call
        // can't have left the service or its connection stuck.
        EXPECT_EQ(answered.arguments().value(0).toBool(), true);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("automation-client"));
}

}  // namespace
}  // namespace brindleaf
