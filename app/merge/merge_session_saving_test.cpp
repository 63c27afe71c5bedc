/*
 * Tests saving a merge result and closing its window against real files, comparing the bytes on
 * disk and the exact questions asked. A typical test loads a merge, queues replies in `answers`,
 * `alerts.answers` or `filePanels.saveAnswers`, saves or closes, and then checks what was
 * recorded. The records keep growing within a test, so they are cleared before a step whose
 * questions are checked alone. The closing tests also run the event loop, because the session asks
 * its question only after the close event has returned.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <QWidget>

#include <gtest/gtest.h>

#include "app/merge/merge_session.h"
#include "app/merge/merge_test_support.h"
#include "app/shell/app_delegate.h"
#include "app/shell/session_registries.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;

// The expected questions are spelled out here and not taken from the session, so a change to the
// wording there makes the tests fail.
class MergeSavingTest : public testing::MergeTest {
protected:
    // A merge of left.txt and right.txt with one conflict, into `output`.
    void startOneConflict(std::optional<fs::path> output) {
        // Both sides change the same middle line of the base, b to L and b to R, which gives
        // exactly one conflict between two unchanged lines.
        const fs::path base = folder.write("base.txt", "a\nb\nc\n");
        const fs::path left = folder.write("left.txt", "a\nL\nc\n");
        const fs::path right = folder.write("right.txt", "a\nR\nc\n");
        // std::nullopt means that the load ended without a failure.
        ASSERT_EQ(startFiles(base, left, right, std::move(output)), std::nullopt);
    }

    Question conflictQuestion(int count) const {
        return {"Save with " + std::to_string(count) + " unresolved " + (count == 1 ? "conflict" : "conflicts") + "?",
                "The conflict markers will be saved in the file. Git and other tools will still see the file as "
                "conflicted.",
                "Save Anyway"};
    }

    // Serves for a file that was changed, deleted or newly created, since the session asks the
    // same question for all three.
    static Question diskQuestion(const std::string& name) {
        return {"“" + name + "” changed on disk since the merge started.",
                "Saving replaces the version on disk with the merge result.", "Overwrite"};
    }
};

TEST_F(MergeSavingTest, UnresolvedConflictsAreAskedAboutInTheSingularAndThePlural) {
    const fs::path out = folder / "out.txt";
    startOneConflict(out);
    // Declining must leave the disk alone: out.txt did not exist before and must not exist
    // afterwards.
    answers = {false};
    EXPECT_FALSE(save());
    EXPECT_EQ(questions, std::vector<Question>{conflictQuestion(1)});
    EXPECT_FALSE(fs::exists(out));

    // The same session now loads a file that already holds three conflict blocks, which checks the
    // plural and a count above one.
    const fs::path three = folder.write("three.txt", testing::conflictedText(3));
    ASSERT_EQ(resolve(three), std::nullopt);
    questions.clear();
    answers = {false};
    EXPECT_FALSE(save());
    EXPECT_EQ(questions, std::vector<Question>{conflictQuestion(3)});

    // With every block replaced no marker is left, so the save asks nothing. The bytes also show
    // that the "same" lines between the blocks survive the replacement of all of them at once.
    session->resolveAll(ConflictResolution::right);
    questions.clear();
    EXPECT_TRUE(save());
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(bytesOf(three), "same 1\nR1\nsame 2\nR2\nsame 3\nR3\nend\n");
}

TEST_F(MergeSavingTest, SavingWritesTheResultExactlyAndASecondSaveAsksNothing) {
    const fs::path out = folder / "out.txt";
    startOneConflict(out);
    // No reply is queued for the question about the markers and the save still succeeds, so the
    // fixture answers yes by default.
    EXPECT_TRUE(save());
    const std::string expected = "a\n<<<<<<< left.txt\nL\n||||||| base.txt\nb\n=======\nR\n>>>>>>> right.txt\nc\n";
    EXPECT_EQ(bytesOf(out), expected);
    // Saved and resolved are separate states: the result is no longer dirty although its conflict
    // is still there.
    EXPECT_FALSE(session->isDirty());
    EXPECT_EQ(session->lastSaveMessage(), "Saved “out.txt”");
    // The second save has no markers to ask about, and the file on disk matches the snapshot kept
    // from the first save, so neither question is due.
    session->resolveCurrent(ConflictResolution::left);
    questions.clear();
    EXPECT_TRUE(save());
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(bytesOf(out), "a\nL\nc\n");
}

TEST_F(MergeSavingTest, TheSavePanelProposesTheLeftFileOrMergedTxt) {
    startOneConflict(std::nullopt);
    // An empty reply stands for a cancelled panel, which makes the save return false.
    filePanels.saveAnswers = {std::nullopt};
    EXPECT_FALSE(save());
    ASSERT_EQ(filePanels.saved.size(), 1u);
    EXPECT_EQ(filePanels.saved[0].suggestedName, "left.txt");
    EXPECT_EQ(filePanels.saved[0].folder, folder.path());
    EXPECT_EQ(filePanels.saved[0].message, "Choose where to save the merge result.");

    // Pasted sides have no path, so neither a file name nor a folder can be proposed. Starting
    // again on the same session also shows that nothing of the earlier left.txt is kept.
    ASSERT_EQ(
        failureOf(session->start(std::nullopt, MergeInput::text(u"L\r\n"), MergeInput::text(u"R\r\n"), std::nullopt)),
        std::nullopt);
    const fs::path chosen = folder / "chosen.txt";
    filePanels.saveAnswers = {chosen};
    EXPECT_TRUE(save());
    // Index 1, because the cancelled panel from the first half is still recorded at index 0.
    EXPECT_EQ(filePanels.saved[1].suggestedName, "Merged.txt");
    EXPECT_EQ(filePanels.saved[1].folder, std::nullopt);
    // Pasted text keeps its CRLF line ends and is written as UTF-8.
    EXPECT_EQ(bytesOf(chosen),
              "<<<<<<< left (pasted)\r\nL\r\n||||||| base\r\n=======\r\nR\r\n>>>>>>> right (pasted)\r\n");
    // The chosen path becomes the session's result file, and the window title follows it.
    EXPECT_EQ(session->outputURL(), chosen);
    EXPECT_EQ(session->windowTitle(), "Merge — chosen.txt");
}

TEST_F(MergeSavingTest, AResultThatTheEncodingCannotHoldIsOfferedAsUtf8) {
    struct Case {
        bool accept;
        std::string bytes;
    };
    // The byte E9 alone is é in Latin-1 but not valid UTF-8, so the file loads in another
    // encoding. In UTF-8, é (U+00E9) is C3 A9 and ŝ (U+015D) is C5 9D, which gives the bytes
    // expected after accepting.
    for (const Case& c : {Case{false, "caf\xE9\n"}, Case{true, "caf\xC3\xA9 \xC5\x9D\n"}}) {
        SCOPED_TRACE(c.accept);
        const fs::path file = folder.write("latin.txt", "caf\xE9\n");
        ASSERT_EQ(resolve(file), std::nullopt);
        ASSERT_NE(session->encoding(), TextEncoding::utf8());
        // Read before the save, which switches the session to UTF-8 when the offer is accepted.
        const std::string name = session->encoding().displayName();
        // Offset 4 lies between "café" and the line end, so the result reads "café ŝ".
        edit(4, 0, u" \u015D");  // ŝ: not in any Latin code page
        questions.clear();
        answers = {c.accept};
        EXPECT_EQ(save(), c.accept);
        EXPECT_EQ(questions, (std::vector<Question>{{"The result can't be saved in " + name + ".",
                                                     "Save it as UTF-8 instead?", "Save as UTF-8"}}));
        EXPECT_EQ(bytesOf(file), c.bytes);
        // Declining keeps the old encoding and the unsaved change; accepting changes the encoding
        // and clears the dirty state.
        EXPECT_EQ(session->encoding() == TextEncoding::utf8(), c.accept);
        EXPECT_EQ(session->isDirty(), !c.accept);
    }
    // Later saves stay in UTF-8 without asking.
    questions.clear();
    // Relies on the loop ending with the accepted case, which leaves the session in UTF-8.
    typeAtCaret(u"x");
    EXPECT_TRUE(save());
    EXPECT_TRUE(questions.empty());
}

// Covers both kinds of change on disk with both replies. A deleted file no longer matches the
// snapshot either, so it leads to the same question.
TEST_F(MergeSavingTest, AResultChangedOrDeletedOnDiskAsksBeforeItIsReplaced) {
    struct Case {
        const char* name;
        bool deleted;
        bool overwrite;
    };
    for (const Case& c : {Case{"changed, cancel", false, false}, Case{"changed, overwrite", false, true},
                          Case{"deleted, cancel", true, false}, Case{"deleted, overwrite", true, true}}) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder.write("result.txt", "one\n");
        ASSERT_EQ(resolve(file), std::nullopt);
        // The text goes in at the start, so an overwritten file must read "new one".
        typeAtCaret(u"new ");
        if (c.deleted)
            fs::remove(file);
        else
            folder.write("result.txt", "changed by another program\n");
        questions.clear();
        answers = {c.overwrite};
        EXPECT_EQ(save(), c.overwrite);
        EXPECT_EQ(questions, std::vector<Question>{diskQuestion("result.txt")});
        if (c.overwrite) {
            EXPECT_EQ(bytesOf(file), "new one\n");
            EXPECT_FALSE(session->isDirty());
        } else {
            // After a cancel the disk stays as the other program left it: a deleted file is not
            // created again, and a changed one keeps its new text.
            EXPECT_EQ(fs::exists(file), !c.deleted);
            if (!c.deleted) {
                EXPECT_EQ(bytesOf(file), "changed by another program\n");
            }
            EXPECT_TRUE(session->isDirty());
        }
    }
}

// The output does not exist when the merge starts, so there is no snapshot to compare and write()
// has to look for the file itself.
TEST_F(MergeSavingTest, AResultFileThatAppearedSinceTheMergeStartedIsNotReplacedWithoutAQuestion) {
    const fs::path out = folder / "out.txt";
    startOneConflict(out);
    // Resolved first, so that the question about the disk is the only one the save can ask.
    session->resolveCurrent(ConflictResolution::left);
    folder.write("out.txt", "someone else's\n");
    answers = {false};
    EXPECT_FALSE(save());
    EXPECT_EQ(questions, std::vector<Question>{diskQuestion("out.txt")});
    EXPECT_EQ(bytesOf(out), "someone else's\n");
    questions.clear();
    // Nothing is queued this time, so the default yes lets the overwrite go ahead.
    EXPECT_TRUE(save());
    EXPECT_EQ(bytesOf(out), "a\nL\nc\n");
}

TEST_F(MergeSavingTest, AFailureAfterAgreeingToUtf8IsShown) {
    const fs::path file = folder.write("latin.txt", "caf\xE9\n");
    ASSERT_EQ(resolve(file), std::nullopt);
    // A lone surrogate fits no encoding, UTF-8 included.
    typeAtCaret(std::u16string(1, char16_t(0xD800)));
    // Yes to UTF-8 leads to a second failed attempt. No encoding is left to offer, so one question
    // is followed by one error alert, and the file keeps its old bytes.
    answers = {true};
    EXPECT_FALSE(save());
    EXPECT_EQ(questions.size(), 1u);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].kind, "error");
    EXPECT_EQ(bytesOf(file), "caf\xE9\n");
}

TEST_F(MergeSavingTest, ASaveWhileOneRunsIsIgnored) {
    const fs::path file = folder.write("result.txt", testing::conflictedText(1));
    ASSERT_EQ(resolve(file), std::nullopt);
    session->resolveCurrent(ConflictResolution::left);
    // Called on the session directly to hold the unfinished task. QCoro tasks start at once, so
    // the save is already marked as running when the next line checks it.
    QCoro::Task<bool> first = session->save();
    EXPECT_TRUE(session->isSaving());
    // Turned away by the check on m_isSaving, without disturbing the first save, which still
    // completes below.
    EXPECT_FALSE(save());
    EXPECT_TRUE(QCoro::waitFor(first));
    EXPECT_FALSE(session->isSaving());
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(bytesOf(file), "same 1\nL1\nend\n");
}

TEST_F(MergeSavingTest, NothingIsSavedBeforeALoad) {
    EXPECT_FALSE(save());
    // The save ends before a target is looked for, so no panel appears.
    EXPECT_TRUE(filePanels.saved.empty());
}

class MergeClosingTest : public MergeSavingTest {
protected:
    MergeClosingTest() {
        window = new QWidget();
        session->attach(window);
        window->show();
    }
    // The QPointer is null if the window already deleted itself on closing, and deleting null does
    // nothing. The window goes before the base fixture's members.
    ~MergeClosingTest() override { delete window.data(); }

    QPointer<QWidget> window;
};

TEST_F(MergeClosingTest, TheCloseQuestionSavesClosesOrKeepsTheWindow) {
    struct Case {
        const char* name;
        int answer;
        // The outer optional says whether a panel is expected, the inner one what it returns. In
        // the cases below, std::nullopt means no panel, and an empty std::optional<fs::path> means
        // a panel that is cancelled.
        std::optional<std::optional<fs::path>> panel;  // the save panel's answer, when it is shown
        bool closes;
    };
    const std::vector<Case> cases = {
        {"save", 0, fs::path("saved.txt"), true},
        {"save, panel cancelled", 0, std::optional<fs::path>(), false},
        {"cancel", 1, std::nullopt, false},
        {"don't save", 2, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own session and window, because m_allowsWindowClose stays set once a
        // close was agreed to.
        auto made = std::make_unique<MergeEditorController>();
        auto merge = std::make_unique<MergeSession>(std::move(made));
        QPointer<QWidget> shown = new QWidget();
        // The window deletes itself when it really closes, so `shown` turning null is the sign of
        // that.
        shown->setAttribute(Qt::WA_DeleteOnClose);
        merge->attach(shown);
        shown->show();
        ASSERT_EQ(
            failureOf(merge->start(std::nullopt, MergeInput::text(u"a\n"), MergeInput::text(u"a\n"), std::nullopt)),
            std::nullopt);
        // Equal sides give no conflict, but a merge that was never written still counts as dirty,
        // so the close must ask.
        ASSERT_TRUE(merge->isDirty());
        alerts.shown.clear();
        alerts.answers = {c.answer};
        if (c.panel) filePanels.saveAnswers = {c.panel->has_value() ? std::optional(folder / **c.panel) : std::nullopt};
        shown->close();
        // The close is refused at first and the question comes from a zero timer, so events have
        // to run before it can be seen.
        ASSERT_TRUE(testing::processEventsUntil([&] { return !alerts.shown.empty(); }));
        EXPECT_EQ(alerts.shown[0].message, "Do you want to save the merge result?");
        EXPECT_EQ(alerts.shown[0].information, "Your changes will be lost if you don't save them.");
        EXPECT_EQ(alerts.shown[0].buttons, (std::vector<std::string>{"Save", "Cancel", "Don't Save"}));
        // The return value is not checked: in the cases that keep the window, the wait is meant to
        // run out, and the next line compares the outcome.
        testing::processEventsUntil([&] { return shown.isNull(); }, std::chrono::milliseconds(300));
        EXPECT_EQ(shown.isNull(), c.closes);
        EXPECT_EQ(merge->allowsWindowClose(), c.closes);
        delete shown.data();
    }
}

TEST_F(MergeClosingTest, ACleanWindowClosesAtOnce) {
    // A conflicted file opened as it is has no unsaved change, so closing asks nothing even with a
    // conflict left.
    ASSERT_EQ(resolve(folder.write("c.txt", testing::conflictedText(1))), std::nullopt);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->close();
    EXPECT_TRUE(testing::processEventsUntil([&] { return window.isNull(); }));
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(MergeClosingTest, ADirtyWindowClosesForAQuitTheUserAgreedToWithoutAskingAgain) {
    ASSERT_EQ(failureOf(session->start(std::nullopt, MergeInput::text(u"a\n"), MergeInput::text(u"a\n"), std::nullopt)),
              std::nullopt);
    ASSERT_TRUE(session->isDirty());
    window->setAttribute(Qt::WA_DeleteOnClose);
    alerts.shown.clear();
    alerts.answers = {1};  // "Discard Changes and Quit"
    // Ending the application closes its windows.
    AppDelegate::shared().setQuit([this] { window->close(); });
    QCoro::waitFor(AppDelegate::shared().requestQuit());
    // The callback captures the fixture, so it must be removed before the fixture goes.
    AppDelegate::shared().setQuit(nullptr);
    testing::processEventsUntil([&] { return window.isNull(); }, std::chrono::milliseconds(300));
    EXPECT_TRUE(window.isNull());
    // Exactly one alert, the one for quitting: the session's own close question would be a second.
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].buttons, (std::vector<std::string>{"Cancel", "Discard Changes and Quit"}));
}

TEST_F(MergeSavingTest, QuittingCountsADirtySessionAsOneFileAndSkipsAClosedOne) {
    // The registry is shared by the whole process, so the test compares with the count it finds
    // and not with zero.
    const int before = QuitParticipants::shared().unsavedFileCount();
    ASSERT_EQ(resolve(folder.write("c.txt", testing::conflictedText(1))), std::nullopt);
    // An unresolved conflict alone is no unsaved change; only the edit made by resolving it raises
    // the count.
    EXPECT_EQ(session->unsavedFileCount(), 0);
    session->resolveCurrent(ConflictResolution::left);
    EXPECT_EQ(session->unsavedFileCount(), 1);
    EXPECT_EQ(QuitParticipants::shared().unsavedFileCount(), before + 1);
    // The session owns its editor, so the fixture's pointer is cleared before the reset destroys
    // it.
    editor = nullptr;
    session.reset();
    // The session was still dirty when it was destroyed, so the count falls back only if it left
    // the registry.
    EXPECT_EQ(QuitParticipants::shared().unsavedFileCount(), before);
}

}  // namespace
}  // namespace brindleaf
