/*
 * Checks the text, naming and writing of sync logs against exact expected values. The text tests
 * build a report from fixed dates and the operation helper and compare the whole log, so a change
 * in wording, padding or line order shows up here. They need no fixed time zone because the log
 * writes UTC, while tests that look at file names hold a TimeZone object. The writing tests use
 * real files in a temporary folder.
 */
#include "core/sync/sync_report.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include "core/base/error.h"
#include "core/base/files.h"
#include "core/base/test_support.h"
#include "core/sync/sync_test_support.h"

namespace brindleaf {
namespace {

using namespace synctest;
using Action = SyncOperation::Action;
using Result = SyncOutcome::Result;

// Pins the process time zone for one test.
class TimeZone {
public:
    // Keeps a copy of the old TZ value, since the pointer from getenv may become invalid once
    // setenv runs. The setting applies to the whole process, so other threads would see it too.
    explicit TimeZone(const char* zone) {
        if (const char* old = ::getenv("TZ")) m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // A TZ that was absent is removed again, because an empty value is not the same as none. The
    // closing tzset makes the C library drop the pinned zone.
    ~TimeZone() {
        if (m_old) {
            ::setenv("TZ", m_old->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> m_old;
};

// Designated initialisers have to follow the member order of SyncOperation. The fixed reason does
// not reach the log, which prints the action, sides and paths of an operation only.
SyncOperation operation(std::string path, Action action, PaneSide target, std::optional<std::string> original = {}) {
    return {.relativePath = std::move(path),
            .action = action,
            .originalPath = std::move(original),
            .target = target,
            .reason = "why"};
}

// 2024-05-01T12:34:56Z and 30.9 s later.
const Date kStarted = at(1714566896.25);
// The fraction .9 shows that seconds are cut and not rounded: the log says 12:35:26, not 12:35:27.
const Date kFinished = at(1714566926.9);

// Covers the five actions that describe handles and the four result kinds. The last operation is a
// move without an original path, logged with a question mark. The closing true is wasStopped and
// adds the mark after the finish time.
TEST(SyncReportTest, LogText) {
    SyncReport report{SyncMode::mirror(TransferDirection::leftToRight),
                      "/home/me/A",
                      "/home/me/B",
                      {{operation("docs", Action::createFolder, PaneSide::right), Result::done()},
                       {operation("docs/a.txt", Action::copy, PaneSide::right), Result::done()},
                       {operation("b.txt", Action::replace, PaneSide::left),
                        Result::skipped("The left item changed since the comparison")},
                       {operation("c", Action::moveToTrash, PaneSide::right),
                        Result::failed("Couldn't move it to the Trash: No space")},
                       {operation("new/d", Action::move, PaneSide::right, "old/d"), Result::notRun()},
                       {operation("e", Action::move, PaneSide::left), Result::notRun()}},
                      {{"x.txt", "Both files have the same date but different contents"}},
                      kStarted,
                      kFinished,
                      true};
    // The four counts add up to the six outcomes, 2 + 1 + 1 + 2; the conflict is not among them.
    EXPECT_EQ(report.doneCount(), 2);
    EXPECT_EQ(report.skippedCount(), 1);
    EXPECT_EQ(report.failedCount(), 1);
    EXPECT_EQ(report.notRunCount(), 2);
    EXPECT_EQ(report.logText(),
              "Brindleaf folder sync \u2014 Mirror to Right\n"
              "Left:     /home/me/A\n"
              "Right:    /home/me/B\n"
              "Started:  2024-05-01T12:34:56Z\n"
              "Finished: 2024-05-01T12:35:26Z (stopped)\n"
              "Result:   2 done, 1 skipped, 1 failed, 2 not run, 1 left alone\n"
              "\n"
              "DONE     docs  [create folder on right]\n"
              "DONE     docs/a.txt  [copy left \u2192 right]\n"
              "SKIPPED (The left item changed since the comparison)  b.txt  [replace on left (old version to Trash)]\n"
              "FAILED  (Couldn't move it to the Trash: No space)  c  [move to Trash on right]\n"
              "NOT RUN  new/d  [rename on right from old/d]\n"
              "NOT RUN  e  [rename on left from ?]\n"
              "LEFT ALONE  x.txt  (Both files have the same date but different contents)\n");
}

// The left path holds a line feed followed by text that looks like a header line, and the first
// operation one that looks like a finished entry; both must stay on a single line with the line
// feed escaped. DEL (0x7F) comes out as octal 177 and byte 0x01 as 001. A backslash is doubled in
// quoted text, whereas the name with plain quotes and a backslash has no control character and is
// printed as it is.
TEST(SyncReportTest, ControlCharactersInPathsAndMessagesCannotForgeLines) {
    SyncReport report{
        SyncMode::mirror(TransferDirection::leftToRight),
        "/home/me/A\nLeft:     /elsewhere",
        "/home/me/B\t",
        {{operation("a\nDONE     forged", Action::copy, PaneSide::right), Result::done()},
         {operation("b", Action::replace, PaneSide::right), Result::failed("Could not read \u201Cb\r\u201D")},
         {operation("c", Action::replace, PaneSide::right), Result::skipped("gone\n")},
         {operation("new", Action::move, PaneSide::right, "old\x7F\\"), Result::done()},
         {operation("plain \"quoted\" \\ name", Action::copy, PaneSide::right), Result::done()}},
        {{"x\n", "why\x01"}},
        kStarted,
        kFinished,
        false};
    EXPECT_EQ(report.logText(),
              "Brindleaf folder sync \u2014 Mirror to Right\n"
              "Left:     \"/home/me/A\\nLeft:     /elsewhere\"\n"
              "Right:    \"/home/me/B\\t\"\n"
              "Started:  2024-05-01T12:34:56Z\n"
              "Finished: 2024-05-01T12:35:26Z\n"
              "Result:   3 done, 1 skipped, 1 failed, 0 not run, 1 left alone\n"
              "\n"
              "DONE     \"a\\nDONE     forged\"  [copy left \u2192 right]\n"
              "FAILED  (\"Could not read \u201Cb\\r\u201D\")  b  [replace on right (old version to Trash)]\n"
              "SKIPPED (\"gone\\n\")  c  [replace on right (old version to Trash)]\n"
              "DONE     new  [rename on right from \"old\\177\\\\\"]\n"
              "DONE     plain \"quoted\" \\ name  [copy left \u2192 right]\n"
              "LEFT ALONE  \"x\\n\"  (\"why\\001\")\n");
}

// Names that would read differently than their bytes: shown as code points, as the windows show
// them; joiners, other scripts, emoji and bytes that are not UTF-8 stay as they are.
TEST(SyncReportTest, InvisibleAndReorderingCharactersAreWrittenAsCodePoints) {
    // The name with both a line feed and U+200F is quoted and also carries a code point. U+0085 is
    // a control character too, but in UTF-8 it is the bytes C2 85, neither below 0x20, so its text
    // gets a code point without quotes. Of the stray bytes, 0xFF starts no sequence and 0xC2 has
    // nothing after it, so both are copied.
    SyncReport report{SyncMode::updateBoth(),
                      "/home/me/\u202Eevil",
                      "/home/me/B",
                      {{operation("invoice\u202Etxt.exe", Action::copy, PaneSide::right), Result::done()},
                       {operation("a\u200Bb\uFEFF\u2066c\u2069", Action::copy, PaneSide::right),
                        Result::skipped("moved \u2028 away\u0085")},
                       {operation("new\n\u200F", Action::move, PaneSide::right, "old\u061C"), Result::done()},
                       {operation("caf\u00e9 \u0645\u0631\u062D\u0628\u0627 \U0001F468\u200D\U0001F469 bad\xFF\xC2",
                                  Action::copy, PaneSide::right),
                        Result::done()}},
                      {{"x\u202D", "why"}},
                      kStarted,
                      kFinished,
                      false};
    EXPECT_EQ(
        report.logText(),
        "Brindleaf folder sync \u2014 Update Both Sides\n"
        "Left:     /home/me/<U+202E>evil\n"
        "Right:    /home/me/B\n"
        "Started:  2024-05-01T12:34:56Z\n"
        "Finished: 2024-05-01T12:35:26Z\n"
        "Result:   3 done, 1 skipped, 0 failed, 0 not run, 1 left alone\n"
        "\n"
        "DONE     invoice<U+202E>txt.exe  [copy left \u2192 right]\n"
        "SKIPPED (moved <U+2028> away<U+0085>)  a<U+200B>b<U+FEFF><U+2066>c<U+2069>  [copy left \u2192 right]\n"
        "DONE     \"new\\n<U+200F>\"  [rename on right from old<U+061C>]\n"
        "DONE     caf\u00e9 \u0645\u0631\u062D\u0628\u0627 \U0001F468\u200D\U0001F469 bad\xFF\xC2  [copy left \u2192 "
        "right]\n"
        "LEFT ALONE  x<U+202D>  (why)\n");
}

TEST(SyncReportTest, EmptyReportEndsWithTheResultLineAndTwoLineFeeds) {
    SyncReport report{SyncMode::updateBoth(), "/a", "/b", {}, {}, kStarted, kStarted, false};
    EXPECT_EQ(report.logText(),
              "Brindleaf folder sync \u2014 Update Both Sides\n"
              "Left:     /a\n"
              "Right:    /b\n"
              "Started:  2024-05-01T12:34:56Z\n"
              "Finished: 2024-05-01T12:34:56Z\n"
              "Result:   0 done, 0 skipped, 0 failed, 0 not run, 0 left alone\n"
              "\n");
}

TEST(SyncReportTest, LogNameShowsLocalWallClockTime) {
    {
        // Each zone lives in its own block, so the first is undone before the second is set.
        TimeZone zone("UTC");
        EXPECT_EQ(SyncReport::logFileName(kStarted), "Sync 2024-05-01 at 12.34.56.log");
        EXPECT_EQ(SyncReport::logFileName(kStarted, 3), "Sync 2024-05-01 at 12.34.56 (3).log");
    }
    {
        // New York is four hours behind UTC in May: 12:34:56 becomes 08:34:56, and 1714590000,
        // which is 19:00 UTC, becomes 15:00.
        TimeZone zone("America/New_York");
        EXPECT_EQ(SyncReport::logFileName(kStarted), "Sync 2024-05-01 at 08.34.56.log");
        // 24-hour clock in the afternoon, whatever the language settings.
        EXPECT_EQ(SyncReport::logFileName(at(1714590000)), "Sync 2024-05-01 at 15.00.00.log");
    }
}

TEST(SyncReportTest, WriteLogNeverReplacesAnEarlierLog) {
    TimeZone zone("UTC");
    testing::TemporaryFolder temporary;
    // Neither "state" nor "Logs" exists yet, so writeLog has to make both levels.
    std::filesystem::path folder = temporary / "state" / "Logs";
    SyncReport first{SyncMode::update(TransferDirection::rightToLeft), "/a", "/b", {}, {}, kStarted, kFinished, false};
    SyncReport second = first;
    // The extra conflict makes the second text differ from the first, so the reads below can tell
    // which run wrote which file.
    second.conflicts.push_back({"p", "r"});

    std::filesystem::path one = first.writeLog(folder);
    std::filesystem::path two = second.writeLog(folder);
    // A clash depends on the name alone, so even an equal report gets a new file.
    std::filesystem::path three = second.writeLog(folder);
    EXPECT_EQ(one, folder / "Sync 2024-05-01 at 12.34.56.log");
    EXPECT_EQ(two, folder / "Sync 2024-05-01 at 12.34.56 (2).log");
    EXPECT_EQ(three, folder / "Sync 2024-05-01 at 12.34.56 (3).log");
    EXPECT_EQ(testing::readFile(one), first.logText());
    EXPECT_EQ(testing::readFile(two), second.logText());
    struct stat status {};
    ASSERT_EQ(::stat(one.c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions, which must match the mode that
    // writeLog passes on.
    EXPECT_EQ(status.st_mode & 07777, files::defaultFileMode());

    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 3u) << "no temporary file is left behind";
}

TEST(SyncReportTest, WriteLogThrowsWhenTheFolderCannotBeMade) {
    testing::TemporaryFolder temporary;
    // A regular file stands where a parent folder would have to be, so create_directories fails.
    // Unlike a folder without write permission, this also fails when the tests run as root.
    temporary.write("file", "x");
    SyncReport report{SyncMode::updateBoth(), "/a", "/b", {}, {}, kStarted, kFinished, false};
    EXPECT_THROW(report.writeLog(temporary / "file" / "Logs"), Error);
}

}  // namespace
}  // namespace brindleaf
