/*
 * Runs the saved-session functions against a real settings file and compares what load gives back,
 * and in places the raw JSON, with what was stored. The shared defaults are the state under all of
 * it, so the fixture points them at a file in a temporary folder before a test starts. Pointing
 * them at the same file again makes a test read from disk instead of memory. The last test also
 * drives the save prompt, with RecordingAlerts supplying the typed name and the answer and keeping
 * the texts that were shown.
 */
#include "app/shell/saved_sessions.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "app/shell/app_defaults.h"
#include "app/shell/recording_alerts.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

using SavedSessions::SaveOutcome;
using Shown = testing::RecordingAlerts::Shown;

// Gives a fresh random id on each call, so two sessions of one name can still be told apart. The
// last two braces leave both options absent.
SavedSession fileSession(std::string name = "Prepared") {
    return SavedSession{Uuid::random(), std::move(name), SavedSession::Kind::files, "/l/a.txt", "/r/a.txt", {}, {}};
}

// Keeps the order of the list, which the sorting test relies on.
std::vector<std::string> namesOf(const std::vector<SavedSession>& sessions) {
    std::vector<std::string> names;
    for (const SavedSession& session : sessions) names.push_back(session.name);
    return names;
}

class SavedSessionsTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so a list stored by one test is not seen by
    // the next.
    void SetUp() override { AppDefaults::useFileForShared(folder / "settings.json"); }
    testing::TemporaryFolder folder;
};

TEST_F(SavedSessionsTest, SessionsAreKeptInFileManagerNameOrder) {
    for (const char* name : {"Project 10", "beta", "Project 2", "Alpha", "alpha"})
        SavedSessions::add(fileSession(name));
    std::vector<std::string> names = namesOf(SavedSessions::load());
    // Names that differ in case are separate sessions, next to each other.
    ASSERT_EQ(names.size(), 5u);
    // Digits have to compare as numbers: byte by byte "Project 10" would come before "Project 2".
    // Case has to be ignored too, since a capital P sorts before a small b in bytes.
    EXPECT_EQ(std::vector<std::string>(names.begin() + 2, names.end()),
              (std::vector<std::string>{"beta", "Project 2", "Project 10"}));
    // Compared as a set because the order between "Alpha" and "alpha" is left open.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.begin() + 2), (std::set<std::string>{"Alpha", "alpha"}));
}

TEST_F(SavedSessionsTest, AddingUnderATakenNameReplacesThatSession) {
    SavedSession first = fileSession("Work"), second = fileSession("Work");
    SavedSessions::add(first);
    SavedSessions::add(second);
    std::vector<SavedSession> sessions = SavedSessions::load();
    ASSERT_EQ(sessions.size(), 1u);
    // The names are the same, so only the id shows that the later session is the one kept.
    EXPECT_EQ(sessions[0].id, second.id);
}

TEST_F(SavedSessionsTest, RemovingRewritesTheList) {
    SavedSession keep = fileSession("Keep"), drop = fileSession("Drop");
    SavedSessions::add(keep);
    SavedSessions::add(drop);
    SavedSessions::remove(drop.id);
    EXPECT_EQ(SavedSessions::load(), std::vector<SavedSession>{keep});
    // An id that no session has leaves the contents as they were.
    SavedSessions::remove(Uuid::random());
    EXPECT_EQ(SavedSessions::load(), std::vector<SavedSession>{keep});
    // An unreadable list is replaced by the (empty) list read from it.
    AppDefaults::shared().setValue(SavedSessions::kSettingKey, "garbage");
    SavedSessions::remove(keep.id);
    // Looks at the raw value because load would return an empty list for "garbage" as well.
    EXPECT_EQ(AppDefaults::shared().value(SavedSessions::kSettingKey), nlohmann::json::array());
}

TEST_F(SavedSessionsTest, StoredFormLeavesAbsentOptionsOut) {
    SavedSession files = fileSession("Files");
    SavedSession folders{Uuid::random(), "Folders", SavedSession::Kind::folders, "/l", "/r", {}, {}};
    // A file session that also carries a folder filter: whether an option is present decides what
    // is written, not the kind.
    SavedSession withBoth = fileSession("With");
    withBoth.diffOptions =
        DiffOptions{.whitespace = WhitespaceComparison::ignoreAll, .ignoreCase = true, .ignoredPatterns = {"^//"}};
    withBoth.folderFilter = FolderFilterPreset{.name = "", .excludedPatterns = ".git"};
    // Already in name order, so the stored positions 0, 1 and 2 below are files, folders and
    // withBoth.
    for (const SavedSession& session : {files, folders, withBoth}) SavedSessions::add(session);

    nlohmann::json stored = *AppDefaults::shared().value(SavedSessions::kSettingKey);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_FALSE(stored[0].contains("diffOptions"));   // Files
    EXPECT_FALSE(stored[1].contains("folderFilter"));  // Folders
    EXPECT_EQ(stored[1]["kind"], "folders");
    EXPECT_EQ(stored[1]["id"], folders.id.text());
    EXPECT_TRUE(stored[2].contains("diffOptions") && stored[2].contains("folderFilter"));

    AppDefaults::useFileForShared(folder / "settings.json");  // read back from disk
    EXPECT_EQ(SavedSessions::load(), (std::vector<SavedSession>{files, folders, withBoth}));
}

TEST_F(SavedSessionsTest, EveryByteOfAPathSurvivesTheSettingsFile) {
    SavedSession session = fileSession();
    // A lone E9 byte before the dot is not valid UTF-8, which a JSON string cannot carry as it is;
    // C3 A9 on the next line is the valid encoding of the same letter.
    session.left = "/l/caf\xe9.txt";
    session.right = "/r/caf\xc3\xa9.txt";
    SavedSessions::add(session);
    AppDefaults::useFileForShared(folder / "settings.json");  // read back from the file itself
    EXPECT_EQ(SavedSessions::load(), std::vector<SavedSession>{session});
    nlohmann::json stored = *AppDefaults::shared().value(SavedSessions::kSettingKey);
    // A valid path is stored as plain text, without a special form.
    EXPECT_EQ(stored[0]["right"], "/r/caf\u00e9.txt");
}

TEST_F(SavedSessionsTest, UnreadableListsAreEmpty) {
    const nlohmann::json good = {{"id", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
                                 {"name", "n"},
                                 {"kind", "files"},
                                 {"left", "/l"},
                                 {"right", "/r"}};
    for (const char* missing : {"id", "name", "kind", "left", "right"}) {
        SCOPED_TRACE(missing);
        nlohmann::json broken = good;
        broken.erase(missing);
        // One entry that cannot be read empties the whole list: the good entry in front of it is
        // not returned either.
        AppDefaults::shared().setValue(SavedSessions::kSettingKey, nlohmann::json{good, broken});
        EXPECT_TRUE(SavedSessions::load().empty());
    }
    nlohmann::json otherKind = good;
    // Neither "files" nor "folders", so it counts as unreadable just like a missing key.
    otherKind["kind"] = "merge";
    AppDefaults::shared().setValue(SavedSessions::kSettingKey, nlohmann::json{otherKind});
    EXPECT_TRUE(SavedSessions::load().empty());
    // The control: the good entry loads by itself, so the empty results above come from the broken
    // entries and not from how the list is built.
    AppDefaults::shared().setValue(SavedSessions::kSettingKey, nlohmann::json{good});
    EXPECT_EQ(SavedSessions::load().size(), 1u);
}

TEST_F(SavedSessionsTest, SavingTheTypedName) {
    // Runs on through the whole test without a reset, so each check of it covers all the calls
    // before.
    int questions = 0;
    auto refuse = [&](const std::string&) {
        ++questions;
        return false;
    };
    auto agree = [&](const std::string&) {
        ++questions;
        return true;
    };

    // Trims to nothing, and the outcome is settled before any question about replacing.
    EXPECT_EQ(SavedSessions::saveNamed(fileSession(), " \t ", refuse), SaveOutcome::emptyName);
    // Trimmed to "Work", which replaces the session's own name "Prepared". Nothing is stored yet,
    // so `refuse` is not called.
    EXPECT_EQ(SavedSessions::saveNamed(fileSession(), "  Work\t", refuse), SaveOutcome::saved);
    EXPECT_EQ(namesOf(SavedSessions::load()), std::vector<std::string>{"Work"});
    EXPECT_EQ(questions, 0);

    std::vector<SavedSession> before = SavedSessions::load();
    EXPECT_EQ(SavedSessions::saveNamed(fileSession(), "Work", refuse), SaveOutcome::notReplaced);
    // Whole sessions are compared, ids included, so a refused save that swapped in the new session
    // would show.
    EXPECT_EQ(SavedSessions::load(), before);
    EXPECT_EQ(SavedSessions::saveNamed(fileSession(), "work", refuse), SaveOutcome::saved);  // another case
    // Only the refused "Work" asked. "work" differs in case, so it was not a taken name and became
    // a second session.
    EXPECT_EQ(questions, 1);

    SavedSession replacement = fileSession();
    EXPECT_EQ(SavedSessions::saveNamed(replacement, "Work", agree), SaveOutcome::saved);
    std::vector<SavedSession> after = SavedSessions::load();
    ASSERT_EQ(after.size(), 2u);
    auto work = std::find_if(after.begin(), after.end(), [](const SavedSession& s) { return s.name == "Work"; });
    ASSERT_NE(work, after.end());
    // The new session keeps its own id and does not take over that of the session it replaced.
    EXPECT_EQ(work->id, replacement.id);

    // Line breaks are not trimmed.
    EXPECT_EQ(SavedSessions::trimmedName("\n Work \n"), "\n Work \n");
    EXPECT_EQ(SavedSessions::replaceMessage("Work"), "A session named \u201CWork\u201D already exists.");
    EXPECT_EQ(SavedSessions::promptInformation(SavedSession::Kind::folders),
              "The session remembers both folders and the current options. Open it again from Home.");
}

TEST_F(SavedSessionsTest, ThePromptAsksBeforeReplacingAndBeepsOnAnEmptyName) {
    const Shown prompt{"name",
                       "Save Session",
                       "The session remembers both files and the current options. Open it again from Home.",
                       {"Save", "Cancel"}};
    const Shown question{
        "choose", "A session named \u201CWork\u201D already exists.", "Saving replaces it.", {"Replace", "Cancel"}};
    struct Case {
        const char* name;
        std::optional<std::string> typed;  // none: the prompt was cancelled
        std::optional<int> answer;         // to the question, when asked
        std::vector<Shown> shown;
        bool replaced;
        int beeps;
    };
    // An answer is the position of a button in the question: 0 is "Replace", 1 is "Cancel". Cases
    // that should not reach the question give none.
    const std::vector<Case> cases = {
        {"a new name", "Other", {}, {prompt}, false, 0},
        {"the taken name, replaced", " Work ", 0, {prompt, question}, true, 0},
        {"the taken name, cancelled", "Work", 1, {prompt, question}, false, 0},
        {"a name of blanks", " \t ", {}, {prompt}, false, 1},
        {"the prompt cancelled", std::nullopt, {}, {prompt}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::RecordingAlerts alerts;
        // The cases share one settings file, so each starts again from a list holding just one
        // "Work".
        AppDefaults::shared().remove(SavedSessions::kSettingKey);
        const SavedSession stored = fileSession("Work");
        SavedSessions::add(stored);
        alerts.names = {c.typed};
        if (c.answer) alerts.answers = {*c.answer};
        int beeps = 0;
        // This name differs from all the typed ones, so the prompt's starting text cannot be
        // confused with the name saved.
        const SavedSession prepared = fileSession("a.txt \u2194 b.txt");
        // Blocks until the coroutine has finished, so the checks below see the final list and
        // `beeps` outlives the callback that refers to it.
        QCoro::waitFor(SavedSessions::promptAndSave(prepared, nullptr, [&] { ++beeps; }));

        EXPECT_EQ(alerts.shown, c.shown);
        ASSERT_EQ(alerts.prompts.size(), 1u);
        EXPECT_EQ(alerts.prompts[0].name, "a.txt \u2194 b.txt");
        EXPECT_EQ(beeps, c.beeps);
        std::vector<SavedSession> after = SavedSessions::load();
        auto work = std::find_if(after.begin(), after.end(), [](const SavedSession& s) { return s.name == "Work"; });
        ASSERT_NE(work, after.end());
        EXPECT_EQ(work->id, c.replaced ? prepared.id : stored.id);
        // Replacing must not leave the old session beside the new one.
        EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const SavedSession& s) { return s.name == "Work"; }), 1);
        // A cancelled prompt has no typed name, and an empty optional is unequal to any string, so
        // it counts as adding nothing.
        const bool addsOther = c.typed == "Other";
        EXPECT_EQ(after.size(), addsOther ? 2u : 1u);
    }
}

}  // namespace
}  // namespace brindleaf
