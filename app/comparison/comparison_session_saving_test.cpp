/*
 * Saves edited sides through real sessions and checks the bytes on disk, the questions asked and
 * the state of the pane afterwards. File names come from a queue instead of a save panel, and
 * questions get scripted button indexes, so no test waits for a user. Tests of overlapping work
 * park the write in a hook just after its new file is in place, act on the session meanwhile, then
 * release it. The hold flag has to be raised before the save starts, and lowered before the test
 * waits for that save.
 */
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include <QUndoStack>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/comparison/comparison_session.h"
#include "app/comparison/comparison_test_support.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_delegate.h"
#include "app/shell/recording_alerts.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"
#include "core/text/safe_file_writer.h"
#include "core/text/text_file_encoder.h"
#include "core/text/text_file_loader.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using testing::RecordingAlerts;

using testing::run;

// Holds every write at the moment its new file is in place, until released.
std::atomic<bool> gWriteHeld{false};
// Tells the test that a write has reached the hook. Waiting for it, rather than for a time, makes
// sure the save is under way.
std::atomic<bool> gWriteWaiting{false};
// Spins until the test lowers gWriteHeld, so it only works while the write runs on another thread
// than the test's. With the flag down it passes straight through.
void holdWrite(const fs::path&) {
    gWriteWaiting = true;
    while (gWriteHeld) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Lowered again so that a later test, or the next case of a loop, doesn't take the previous
    // write for its own.
    gWriteWaiting = false;
}

// Shares one set of recorded panels and answers between the sessions a test makes.
class ComparisonSessionSavingTest : public testing::ComparisonSessionFixture {
protected:
    // A failed ASSERT leaves a test early, perhaps with a write still parked. Lowering the flag
    // first lets that write finish; the hook is taken out after it.
    void TearDown() override {
        gWriteHeld = false;
        SafeFileWriter::forTesting::setAfterPlacingHook(nullptr);
    }

    // The chooser given to the session holds on to this fixture, so the session must not outlive
    // it. With no answer queued it returns nothing, which saveAs() takes as a cancelled panel.
    std::unique_ptr<ComparisonSession> makeSession() {
        auto session = ComparisonSessionFixture::makeSession();
        session->setSaveLocationChooser(
            [this](const ComparisonSession::SavePanelRequest& request, QWidget*) -> std::optional<fs::path> {
                // Recorded before the answer is looked up, so cancelled panels are counted too.
                panels.push_back(request);
                if (panelAnswers.empty()) return std::nullopt;
                fs::path answer = panelAnswers.front();
                // Each answer serves one panel; a second, unexpected panel is then cancelled
                // rather than given the same file.
                panelAnswers.erase(panelAnswers.begin());
                return answer;
            });
        return session;
    }
    static void settle(ComparisonSession& session) {
        ASSERT_TRUE(testing::processEventsUntil([&] { return !session.isComparing(); }));
    }
    // Takes raw bytes, so that a test can load text that is not UTF-8 or holds NULs. The path is
    // returned for reading the file back.
    fs::path loadFile(ComparisonSession& session, const std::string& name, std::string_view bytes,
                      PaneSide side = PaneSide::left) {
        fs::path file = folder.write(name, bytes);
        run(session.load(file, side));
        return file;
    }

    std::vector<ComparisonSession::SavePanelRequest> panels;
    std::vector<fs::path> panelAnswers;
};

// Runs 4 encodings with 3 line endings, 12 files in all. The text in the session has line feeds in
// each case; only the file's bytes differ.
TEST_F(ComparisonSessionSavingTest, EncodingsMarksAndLineEndingsSurviveASave) {
    const std::vector<std::pair<const char*, TextEncoding>> encodings = {
        {"UTF-8", TextEncoding::utf8()},
        {"UTF-8 BOM", {.encoding = StringEncoding::utf8, .hasBOM = true}},
        {"UTF-16 LE BOM", {.encoding = StringEncoding::utf16LittleEndian, .hasBOM = true}},
        {"UTF-16 BE BOM", {.encoding = StringEncoding::utf16BigEndian, .hasBOM = true}},
    };
    const std::vector<std::pair<const char*, LineEnding>> endings = {
        {"lf", LineEnding::lf}, {"crlf", LineEnding::crlf}, {"cr", LineEnding::cr}};
    for (const auto& [encodingName, encoding] : encodings) {
        for (const auto& [endingName, ending] : endings) {
            SCOPED_TRACE(std::string(encodingName) + " " + endingName);
            auto session = makeSession();
            fs::path file = loadFile(*session, "f.txt", TextFileEncoder::encode(u"one\ntwö\n", encoding, ending));
            // If the load had taken the file for something else, the comparison after the save
            // would prove nothing about keeping its format.
            ASSERT_EQ(session->left().encoding, encoding);
            ASSERT_EQ(session->left().lineEnding, ending);
            // A line typed with a line feed is written with the file's ending.
            testing::edit(*session, u"one\ntwö\nthree ✓\n", PaneSide::left);
            ASSERT_TRUE(session->canSave(PaneSide::left));
            EXPECT_TRUE(run(session->save(PaneSide::left)));
            EXPECT_FALSE(session->left().isDirty);
            EXPECT_EQ(session->lastSaveMessage(), "Saved “f.txt”");

            // Read with no encoding given, so the encoding has to be recognised from the saved
            // bytes alone.
            LoadedFile reread = TextFileLoader::load(file, TextFileLoader::defaultSizeLimit, std::nullopt);
            ASSERT_TRUE(reread.content.text());
            EXPECT_EQ(reread.content.text()->text, u"one\ntwö\nthree ✓\n");
            EXPECT_EQ(reread.content.text()->encoding, encoding);
            EXPECT_EQ(reread.content.text()->lineEnding, ending);
            EXPECT_FALSE(reread.content.text()->lineEndingStatistics.isMixed());
            // The pane has to hold the snapshot of the file just written. With the older one, the
            // next save would take this save for a change by another application.
            EXPECT_EQ(session->left().snapshot, FileSnapshot::capture(file));
        }
    }
}

// Sets up both conflicts in one save: a character the encoding lacks, and a file changed on disk
// since it was loaded.
TEST_F(ComparisonSessionSavingTest, TheEncodingQuestionComesBeforeTheOverwriteQuestionEachOnce) {
    auto session = makeSession();
    fs::path file = loadFile(*session, "latin.txt", "caf\xE9\n");
    // The lone byte E9 is no valid UTF-8, while in ISO Latin 1 it is é. The euro sign typed next
    // has no place in ISO Latin 1, which brings the first question.
    run(session->reopen(PaneSide::left, StringEncoding::isoLatin1));
    ASSERT_EQ(session->left().encoding.encoding, StringEncoding::isoLatin1);
    testing::edit(*session, u"café 10 €\n", PaneSide::left);
    // Written past the session, so the file no longer matches the snapshot that save() hands to
    // write() as the expected one.
    folder.write("latin.txt", "changed elsewhere\n");

    // One answer for each question, both the first button: save as UTF-8, then overwrite.
    alerts.answers = {0, 0};
    EXPECT_TRUE(run(session->save(PaneSide::left)));
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_EQ(alerts.shown[0].message, "The text contains characters that can't be saved as ISO Latin 1.");
    EXPECT_EQ(alerts.shown[0].information, "Save “latin.txt” as UTF-8 instead? Other characters are kept as they are.");
    EXPECT_EQ(alerts.shown[0].buttons, (std::vector<std::string>{"Save as UTF-8", "Cancel"}));
    EXPECT_EQ(alerts.shown[0].destructiveIndex, std::nullopt);
    EXPECT_EQ(alerts.shown[1].message, "“latin.txt” was changed by another application.");
    EXPECT_EQ(alerts.shown[1].information,
              "Saving will overwrite the changes made by the other application. Choose Cancel and then File ▸ "
              "Revert to Saved to load the version on disk instead.");
    EXPECT_EQ(alerts.shown[1].buttons, (std::vector<std::string>{"Overwrite", "Cancel"}));
    EXPECT_EQ(alerts.shown[1].destructiveIndex, 0);
    // In UTF-8 é takes the two bytes C3 A9 and € the three bytes E2 82 AC, so the old single byte
    // E9 is gone.
    EXPECT_EQ(testing::readFile(file), "caf\xC3\xA9 10 \xE2\x82\xAC\n");
    EXPECT_EQ(session->left().encoding, TextEncoding::utf8());

    // The encoding the file was reopened with is gone with it: reverting reads UTF-8.
    EXPECT_EQ(session->left().chosenEncoding, StringEncoding::utf8);
    // Were ISO Latin 1 still the chosen encoding, the bytes C3 A9 would come back as the two
    // characters Ã©.
    run(session->revertToSaved(PaneSide::left));
    EXPECT_EQ(session->text(PaneSide::left).str(), u"café 10 €\n");
}

// Each case refuses the save once, then accepts it, to show that a cancelled save leaves the side
// able to try again.
TEST_F(ComparisonSessionSavingTest, CancellingAQuestionWritesNothing) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
        std::string button;
    };
    const std::vector<Case> cases = {
        {"changed", [this](const fs::path&) { folder.write("c.txt", "theirs\n"); }, "Overwrite"},
        {"deleted", [](const fs::path& f) { fs::remove(f); }, "Save Anyway"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder outlives each case, so its list is emptied before questions are counted.
        alerts.shown.clear();
        auto session = makeSession();
        fs::path file = loadFile(*session, "c.txt", "mine\n");
        testing::edit(*session, u"mine, edited\n", PaneSide::left);
        c.change(file);
        // Index 1 is Cancel, the second button of the question.
        alerts.answers = {1};
        EXPECT_FALSE(run(session->save(PaneSide::left)));
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].buttons[0], c.button);
        EXPECT_TRUE(session->left().isDirty);
        // write() returns before it sets a message when nothing was written.
        EXPECT_FALSE(session->lastSaveMessage());

        // Cancelling left the pane's old snapshot in place, so the conflict still stands and this
        // answer accepts it.
        alerts.answers = {0};
        EXPECT_TRUE(run(session->save(PaneSide::left)));
        EXPECT_EQ(testing::readFile(file), "mine, edited\n");
        EXPECT_EQ(session->left().snapshot, FileSnapshot::capture(file));
    }
}

// Loads two lines ending in CRLF and one in LF; the pane keeps CRLF as its one ending and
// remembers that the file was mixed.
TEST_F(ComparisonSessionSavingTest, ASaveWritesOneLineEndingAndSaysSo) {
    auto session = makeSession();
    fs::path file = loadFile(*session, "mixed.txt", "a\r\nb\r\nc\n");
    ASSERT_TRUE(session->left().hasMixedLineEndings);
    testing::edit(*session, u"a\nb\nc\nd\n", PaneSide::left);
    EXPECT_TRUE(run(session->save(PaneSide::left)));
    // The whole text is written with the pane's ending: line c, which had a bare LF, gets CRLF
    // just like the new line d.
    EXPECT_EQ(testing::readFile(file), "a\r\nb\r\nc\r\nd\r\n");
    EXPECT_FALSE(session->left().hasMixedLineEndings);
}

// Parks a first save and starts a second for the same side, which write() has to turn away.
TEST_F(ComparisonSessionSavingTest, OneSavePerSideAtATime) {
    auto session = makeSession();
    fs::path file = loadFile(*session, "one.txt", "x\n");
    testing::edit(*session, u"y\n", PaneSide::left);
    gWriteHeld = true;
    SafeFileWriter::forTesting::setAfterPlacingHook(holdWrite);
    // The task runs as soon as it is called, up to its first real wait, so the write begins
    // without anyone awaiting it.
    auto first = session->save(PaneSide::left);
    ASSERT_TRUE(testing::processEventsUntil([] { return gWriteWaiting.load(); }));
    EXPECT_TRUE(session->isSaving(PaneSide::left));
    EXPECT_FALSE(session->canSave(PaneSide::left));
    // Refused with a beep before the file is looked at, so no question comes up; the empty list
    // below checks that.
    EXPECT_FALSE(run(session->save(PaneSide::left)));
    gWriteHeld = false;
    EXPECT_TRUE(QCoro::waitFor(first));
    EXPECT_FALSE(session->isSaving(PaneSide::left));
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(testing::readFile(file), "y\n");
}

// Covers the ticket that write() takes before it starts: the load gives the side a new one, so the
// finished save must not store its url, snapshot or text in the pane.
TEST_F(ComparisonSessionSavingTest, ASaveThatEndsAfterTheSideChangedLeavesTheSideAlone) {
    auto session = makeSession();
    fs::path first = loadFile(*session, "first.txt", "1\n");
    fs::path second = folder.write("second.txt", "2\n");
    testing::edit(*session, u"1 edited\n", PaneSide::left);
    gWriteHeld = true;
    SafeFileWriter::forTesting::setAfterPlacingHook(holdWrite);
    auto saving = session->save(PaneSide::left);
    ASSERT_TRUE(testing::processEventsUntil([] { return gWriteWaiting.load(); }));
    // Loading asks first, since the side has edits.
    alerts.answers = {0};
    ASSERT_TRUE(run(session->confirmDiscardingChanges(PaneSide::left, "Opening another file")));
    run(session->load(second, PaneSide::left));
    ASSERT_EQ(session->left().url, second);
    gWriteHeld = false;
    // Still true, as the text did reach its file; only the side has moved on.
    EXPECT_TRUE(QCoro::waitFor(saving));
    SafeFileWriter::forTesting::setAfterPlacingHook(nullptr);

    EXPECT_EQ(testing::readFile(first), "1 edited\n");
    EXPECT_EQ(session->left().url, second);
    EXPECT_EQ(session->left().snapshot, FileSnapshot::capture(second));
    EXPECT_EQ(session->lastSaveMessage(), "Saved “first.txt”");
    // The next save of the side is checked against its own file.
    testing::edit(*session, u"2 edited\n", PaneSide::left);
    // If the late save had left first.txt's state in the pane, the question below would not name
    // second.txt.
    folder.write("second.txt", "2 elsewhere\n");
    alerts.shown.clear();
    alerts.answers = {1};
    EXPECT_FALSE(run(session->save(PaneSide::left)));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "“second.txt” was changed by another application.");
}

// Points the cache at the test folder, so that a file below its Brindleaf/Archives counts as an
// archive's copy.
TEST_F(ComparisonSessionSavingTest, AnArchivesCopyIsSavedElsewhere) {
    const char* old = std::getenv("XDG_CACHE_HOME");
    // Copied into a string, since the pointer from getenv may not hold once the variable is set
    // anew.
    std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    fs::path copy = folder.write("cache/Brindleaf/Archives/5E1A/pkg/readme.txt", "inside\n");
    auto session = makeSession();
    run(session->load(copy, PaneSide::left));
    EXPECT_TRUE(session->isReadOnly(PaneSide::left));
    ASSERT_TRUE(session->saveRefusal(PaneSide::left));
    EXPECT_EQ(*session->saveRefusal(PaneSide::left),
              "“readme.txt” is a copy taken from an archive, so it can't be saved in place. Use Save As to keep a "
              "copy.");
    testing::edit(*session, u"inside, edited\n", PaneSide::left);
    // The side is dirty and loaded; the refusal alone keeps this false. save() still works, as it
    // goes on to saveAs() for such a file.
    EXPECT_FALSE(session->canSave(PaneSide::left));
    fs::path chosen = folder / "kept.txt";
    panelAnswers = {chosen};
    EXPECT_TRUE(run(session->save(PaneSide::left)));
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].suggestedName, "readme.txt");
    // The copy's own folder is a temporary one, so the panel is given none to start in.
    EXPECT_EQ(panels[0].folder, std::nullopt);
    EXPECT_EQ(testing::readFile(copy), "inside\n");
    EXPECT_EQ(testing::readFile(chosen), "inside, edited\n");
    EXPECT_EQ(session->left().url, chosen);
    EXPECT_FALSE(session->saveRefusal(PaneSide::left));
    // Now an ordinary file, which takes edits.
    EXPECT_FALSE(session->isReadOnly(PaneSide::left));
    if (saved) {
        ::setenv("XDG_CACHE_HOME", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_CACHE_HOME");
    }
}

// A side with no url has no refusal, so canSave() allows it once edited, and save() then asks for
// a place.
TEST_F(ComparisonSessionSavingTest, UntitledTextIsSavedThroughThePanelAndWatched) {
    auto session = makeSession();
    run(session->startTextComparison());
    testing::edit(*session, u"typed\n", PaneSide::left);
    EXPECT_TRUE(session->canSave(PaneSide::left));
    EXPECT_FALSE(run(session->save(PaneSide::left)));  // the panel was cancelled
    ASSERT_EQ(panels.size(), 1u);
    // Without a url the name is built from the side's title.
    EXPECT_EQ(panels[0].suggestedName, "Left Text.txt");
    EXPECT_EQ(panels[0].folder, std::nullopt);
    EXPECT_EQ(panels[0].message, "Save the left side to a new location.");
    EXPECT_TRUE(session->left().isDirty);

    fs::path target = folder / "typed.txt";
    panelAnswers = {target};
    EXPECT_TRUE(run(session->save(PaneSide::left)));
    EXPECT_EQ(session->left().url, target);
    EXPECT_FALSE(session->left().isUntitled);
    EXPECT_FALSE(session->left().isDirty);
    // The side had no file before, so write() starts watching the chosen one.
    ASSERT_TRUE(session->fileWatcher(PaneSide::left));
    EXPECT_EQ(session->fileWatcher(PaneSide::left)->path(), target);
    EXPECT_EQ(session->lastSaveMessage(), "Saved “typed.txt”");
}

// saveAll() skips sides without edits and returns at the first save that fails, a cancelled panel
// included.
TEST_F(ComparisonSessionSavingTest, SaveAllStopsAtTheFirstSideNotSaved) {
    auto session = makeSession();
    run(session->startTextComparison());
    fs::path right = loadFile(*session, "r.txt", "r\n", PaneSide::right);
    testing::edit(*session, u"r2\n", PaneSide::right);
    // Only the right side is dirty: only it is saved, without a panel for the empty left side.
    EXPECT_TRUE(run(session->saveAll()));
    EXPECT_TRUE(panels.empty());
    EXPECT_EQ(testing::readFile(right), "r2\n");

    // The left side's panel is cancelled: the right side is not attempted.
    testing::edit(*session, u"l\n", PaneSide::left);
    testing::edit(*session, u"r3\n", PaneSide::right);
    // No answer is queued, so the left panel is cancelled. r3 stays unsaved, and the file keeps
    // the r2 of the earlier save.
    EXPECT_FALSE(run(session->saveAll()));
    EXPECT_EQ(panels.size(), 1u);
    EXPECT_EQ(testing::readFile(right), "r2\n");
}

TEST_F(ComparisonSessionSavingTest, WhatCanBeSavedInPlace) {
    auto session = makeSession();
    loadFile(*session, "a.txt", "a\n");
    // The length is given because the text starts with a NUL, which would otherwise end it at
    // once.
    loadFile(*session, "b.bin", std::string("\0\1\2", 3), PaneSide::right);
    EXPECT_FALSE(session->canSave(PaneSide::left));   // clean
    EXPECT_FALSE(session->canSave(PaneSide::right));  // binary
    EXPECT_FALSE(run(session->save(PaneSide::right)));
    testing::edit(*session, u"a2\n", PaneSide::left);
    EXPECT_TRUE(session->canSave(PaneSide::left));
}

// Asks to close or quit while the write is parked. Typing during the save decides the outcome: the
// text written no longer matches the side, so it stays dirty and a question has to come.
TEST_F(ComparisonSessionSavingTest, ClosingOrQuittingDuringASaveWaitsForItBeforeAsking) {
    struct Case {
        const char* name;
        bool quits;
        bool typesDuringSave;
        // The questions expected; none means that the window closes or the application quits by
        // itself.
        std::vector<std::string> asked;
    };
    const std::vector<Case> cases = {
        {"close", false, false, {}},
        {"close, typed meanwhile", false, true, {"Do you want to save the changes to “one.txt”?"}},
        {"quit", true, false, {}},
        {"quit, typed meanwhile", true, true, {"You have unsaved changes in 1 file."}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        alerts.shown.clear();
        // Cancel stands first in the quit question and second in the close question.
        alerts.answers = {test.quits ? 0 : 1};  // Cancel
        auto session = makeSession();
        QWidget window;
        window.show();
        session->attach(&window);
        fs::path file = loadFile(*session, "one.txt", "x\n");
        testing::edit(*session, u"saved\n", PaneSide::left);
        gWriteHeld = true;
        SafeFileWriter::forTesting::setAfterPlacingHook(holdWrite);
        auto saving = session->save(PaneSide::left);
        ASSERT_TRUE(testing::processEventsUntil([] { return gWriteWaiting.load(); }));
        bool quit = false;
        std::optional<QCoro::Task<>> quitting;
        if (test.quits) {
            AppDelegate::shared().setQuit([&quit] { quit = true; });
            // Kept in the optional because the request has to stay pending while the write is
            // held; it is awaited once the save is over.
            quitting.emplace(AppDelegate::shared().requestQuit());
        } else {
            // The close is turned down for now; write() takes it up again through
            // closeAfterSaving() when the save ends.
            EXPECT_FALSE(window.close());
        }
        // The condition is never met, so this just handles events for 50 ms, time enough for a
        // premature question to show.
        testing::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_TRUE(alerts.shown.empty());
        if (test.typesDuringSave) testing::edit(*session, u"saved, then more\n", PaneSide::left);
        gWriteHeld = false;
        EXPECT_TRUE(QCoro::waitFor(saving));
        SafeFileWriter::forTesting::setAfterPlacingHook(nullptr);
        if (quitting) QCoro::waitFor(*quitting);
        // The handler refers to this round's local flag, so it must go before the round ends.
        AppDelegate::shared().setQuit(nullptr);
        testing::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));

        EXPECT_EQ(testing::readFile(file), "saved\n");
        std::vector<std::string> asked;
        for (const auto& shown : alerts.shown) asked.push_back(shown.message);
        EXPECT_EQ(asked, test.asked);
        const bool ended = test.asked.empty();
        EXPECT_EQ(test.quits ? quit : !window.isVisible(), ended);
    }
}

// Answers the first question only after running `during`, as a user who closes the window while
// the save's question is up.
class AskingWhileClosingAlerts : public RecordingAlerts {
public:
    QCoro::Task<int> choose(QWidget* window, std::string message, std::string information,
                            std::vector<std::string> buttons, std::optional<int> destructiveIndex) override {
        // Emptied before it is called, so a question raised from within, or a later one, doesn't
        // run it again.
        if (during) std::exchange(during, nullptr)();
        return RecordingAlerts::choose(window, std::move(message), std::move(information), std::move(buttons),
                                       destructiveIndex);
    }
    std::function<void()> during;
};

// The window is asked to close while the overwrite question is up, and that question is then
// cancelled. write() passes false to closeAfterSaving(), and the edits must not be lost with the
// window.
TEST_F(ComparisonSessionSavingTest, ACloseDuringASaveThatWasCancelledKeepsTheWindowOpen) {
    auto session = makeSession();
    QWidget window;
    window.show();
    session->attach(&window);
    fs::path file = loadFile(*session, "one.txt", "x\n");
    testing::edit(*session, u"mine\n", PaneSide::left);
    folder.write("one.txt", "theirs, longer\n");
    {
        AskingWhileClosingAlerts asking;
        asking.during = [&window] { EXPECT_FALSE(window.close()); };
        asking.answers = {1};  // Cancel, not Overwrite
        EXPECT_FALSE(run(session->save(PaneSide::left)));
        // Gives a close that was wrongly kept pending time to happen before the window is checked.
        testing::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
        ASSERT_EQ(asking.shown.size(), 1u);
        EXPECT_EQ(asking.shown[0].message, "“one.txt” was changed by another application.");
    }
    // The recorder of the block above is gone, so questions go to the fixture's own again.
    Alerts::setShared(&alerts);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(session->left().isDirty);
    EXPECT_EQ(testing::readFile(file), "theirs, longer\n");
}

}  // namespace
}  // namespace brindleaf
