// The session's open and save panels and its name prompt, answered through the shared panels and
// alerts as a real run shows them.

#include <algorithm>

#include <gtest/gtest.h>

#include "app/comparison/comparison_test_support.h"
#include "app/shell/recording_file_panels.h"
#include "app/shell/saved_sessions.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using testing::RecordingAlerts;
using testing::run;

class ComparisonSessionPanelsTest : public testing::ComparisonSessionFixture {
protected:
    // Holds the answers the panels will give and the requests they received. The tests make their
    // first call with no answer queued, which counts as cancelling.
    testing::RecordingFilePanels panels;
};

TEST_F(ComparisonSessionPanelsTest, ChoosingFilesAsksForFilesBesideTheOtherSide) {
    auto session = makeSession();
    const fs::path right = folder.write("right/b.txt", "b\n");
    // The left side stays empty for now, so the first request can take its folder only from the
    // right side's file.
    run(session->load(right, PaneSide::right));
    const fs::path one = folder.write("one.txt", "1\n"), two = folder.write("two.txt", "2\n");

    session->chooseFile(PaneSide::left);  // cancelled
    panels.openAnswers = {{one, two}};
    session->chooseFile(PaneSide::left);
    // chooseFile() hands back no task to run, so events are pumped until both files have arrived.
    // The first chosen file goes to the left side and the second replaces right/b.txt.
    ASSERT_TRUE(testing::processEventsUntil([&] { return session->left().url == one && session->right().url == two; }));

    // The cancelled call is recorded too, so opened[0] dates from before either file was chosen.
    ASSERT_EQ(panels.opened.size(), 2u);
    EXPECT_EQ(panels.opened[0],
              (OpenPanelRequest{.allowsMultipleSelection = true,
                                .message = "Choose a file for the left side, or select two files to compare them.",
                                .prompt = "Open",
                                .folder = folder / "right"}));
    session->chooseFile(PaneSide::right);
    EXPECT_EQ(panels.opened.back().message, "Choose a file for the right side, or select two files to compare them.");
    // Both sides now hold files lying directly in the test folder, so the starting folder has
    // moved up from right/.
    EXPECT_EQ(panels.opened.back().folder, folder.path());
}

TEST_F(ComparisonSessionPanelsTest, SaveAsWritesWhereTheSavePanelSays) {
    auto session = makeSession();
    const fs::path file = folder.write("notes/a.txt", "a\n");
    run(session->load(file, PaneSide::left));
    // Cancelling makes saveAs() return false, but its request is still recorded and is the one
    // checked below as saved[0].
    EXPECT_FALSE(run(session->saveAs(PaneSide::left)));  // cancelled
    panels.saveAnswers = {folder / "copy.txt"};
    EXPECT_TRUE(run(session->saveAs(PaneSide::left)));

    ASSERT_EQ(panels.saved.size(), 2u);
    // Name and folder both come from the side's own file: notes/a.txt gives "a.txt" and the notes
    // folder.
    EXPECT_EQ(panels.saved[0], (SavePanelRequest{.suggestedName = "a.txt",
                                                 .folder = folder / "notes",
                                                 .message = "Save the left side to a new location."}));
    EXPECT_EQ(testing::readFile(folder / "copy.txt"), "a\n");
}

TEST_F(ComparisonSessionPanelsTest, SavingASessionAsksForItsName) {
    auto session = makeSession();
    run(session->load(folder.write("a.txt", "a\n"), PaneSide::left));
    run(session->load(folder.write("b.txt", "b\n"), PaneSide::right));
    ASSERT_TRUE(session->canSaveSession());
    session->saveSession();  // cancelled
    // The blanks and the tab around the name must not reach the store, where "Work" is expected.
    alerts.names = {"  Work\t"};
    session->saveSession();

    ASSERT_EQ(alerts.prompts.size(), 2u);
    EXPECT_EQ(alerts.prompts[0].message, "Save Session");
    EXPECT_EQ(alerts.prompts[0].information, SavedSessions::promptInformation(SavedSession::Kind::files));
    EXPECT_EQ(alerts.prompts[0].acceptButton, "Save");
    EXPECT_FALSE(alerts.prompts[0].name.empty());
    // The prompt is answered through the event loop, so the store is polled until the session
    // turns up.
    ASSERT_TRUE(testing::processEventsUntil([] { return !SavedSessions::load().empty(); }));
    std::vector<SavedSession> saved = SavedSessions::load();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "Work");
    EXPECT_EQ(saved[0].left, (folder / "a.txt").string());
}

TEST_F(ComparisonSessionPanelsTest, SavingUnderATakenNameAsksBeforeReplacing) {
    // Makes a new session for each save, so a taken name can be known only from the saved store. A
    // failed ASSERT in here leaves just the lambda, not the test.
    auto saveAs = [&](const std::string& left, const std::string& right, std::string name) {
        auto session = makeSession();
        run(session->load(folder.write(left, "l\n"), PaneSide::left));
        run(session->load(folder.write(right, "r\n"), PaneSide::right));
        alerts.names = {std::move(name)};
        session->saveSession();
        ASSERT_TRUE(testing::processEventsUntil([&] { return alerts.names.empty(); }));
    };
    auto questions = [&] {
        // Counts over the whole test because alerts.shown is not cleared: the expected values run
        // 0, 1, 2.
        return std::count_if(alerts.shown.begin(), alerts.shown.end(),
                             [](const RecordingAlerts::Shown& shown) { return shown.kind == "choose"; });
    };
    saveAs("a.txt", "b.txt", "Work");
    EXPECT_EQ(questions(), 0);

    // Answers are button positions: in {"Replace", "Cancel"}, 0 replaces and 1 cancels.
    alerts.answers = {1};  // "Cancel"
    saveAs("c.txt", "d.txt", "Work");
    ASSERT_EQ(questions(), 1);
    EXPECT_EQ(alerts.shown.back(), (RecordingAlerts::Shown{"choose",
                                                           "A session named \u201CWork\u201D already exists.",
                                                           "Saving replaces it.",
                                                           {"Replace", "Cancel"}}));
    std::vector<SavedSession> saved = SavedSessions::load();
    ASSERT_EQ(saved.size(), 1u);
    // After Cancel the stored session still names a.txt, not the c.txt of the second attempt.
    EXPECT_EQ(saved[0].left, (folder / "a.txt").string());

    alerts.answers = {0};  // "Replace"
    saveAs("c.txt", "d.txt", "Work");
    EXPECT_EQ(questions(), 2);
    saved = SavedSessions::load();
    // Replacing leaves one entry under the name instead of adding a second.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].left, (folder / "c.txt").string());
}

TEST_F(ComparisonSessionPanelsTest, SavingUnderAnEmptyNameBeepsAndSavesNothing) {
    auto session = makeSession();
    int beeps = 0;
    session->setBeeper([&] { ++beeps; });
    run(session->load(folder.write("a.txt", "a\n"), PaneSide::left));
    run(session->load(folder.write("b.txt", "b\n"), PaneSide::right));
    // A name of nothing but a blank and a tab counts as empty.
    alerts.names = {std::string(" \t")};
    session->saveSession();
    // Waiting for the beep shows that the name was handled; without it the store could be empty
    // merely because nothing had happened yet.
    ASSERT_TRUE(testing::processEventsUntil([&] { return beeps == 1; }));
    EXPECT_TRUE(SavedSessions::load().empty());
}

}  // namespace
}  // namespace brindleaf
