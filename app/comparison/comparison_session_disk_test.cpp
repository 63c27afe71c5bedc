/*
 * Changes files under a loaded ComparisonSession and checks whether the side reloads, is marked,
 * or stays as it was. A typical test loads a file into the left side, rewrites, resizes or removes
 * it, and then runs fileDidChangeOnDisk to its end, so the result can be checked on the next line.
 * Tests of the watcher itself turn the event loop until the expected state appears. The order
 * matters: the load stores the snapshot and the path that later looks are compared with. Alerts
 * are recorded, and their answers are set before the question is asked.
 */
#include <QThreadPool>
#include <QUndoStack>

#include <gtest/gtest.h>

#include "app/comparison/comparison_session.h"
#include "app/comparison/comparison_test_support.h"
#include "app/comparison_window/controller_session_editor.h"
#include "app/editor/editor_pane.h"
#include "app/shell/app_defaults.h"
#include "app/shell/comparison_settings.h"
#include "app/shell/recording_alerts.h"
#include "app/shell/test_application.h"
#include "app/text/pane_edit_step.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using testing::RecordingAlerts;
using DiskChange = ComparisonSession::DiskChange;

using testing::run;

class ComparisonSessionDiskTest : public testing::ComparisonSessionFixture {
protected:
    // Returns once the load has ended, so the side already has its text and snapshot. The returned
    // path is the one the side was loaded from; a report naming another path would be dropped by
    // fileDidChangeOnDisk.
    fs::path loadFile(ComparisonSession& session, const std::string& name, std::string_view bytes) {
        fs::path file = folder.write(name, bytes);
        run(session.load(file, PaneSide::left));
        return file;
    }
    // What the watcher would have the session do.
    void examine(ComparisonSession& session, const fs::path& file) {
        // Waits for the whole look at the file, including any reload it starts, so callers need no
        // polling.
        run(session.fileDidChangeOnDisk(file, PaneSide::left));
    }
};

TEST_F(ComparisonSessionDiskTest, AnotherApplicationsWriteReloadsACleanSideAsOneUndoStep) {
    auto session = makeSession();
    fs::path file = loadFile(*session, "w.txt", "one\n");
    // Checked first, because without a watcher the wait below could only time out.
    ASSERT_TRUE(session->fileWatcher(PaneSide::left));
    folder.write("w.txt", "one\ntwo\n");
    // Through the real watcher.
    ASSERT_TRUE(testing::processEventsUntil([&] { return session->text(PaneSide::left).str() == u"one\ntwo\n"; }));
    // Replacing the text is an edit, yet the side ends clean: reloadFromDisk stores the new text
    // as savedText first and compares the two after the edit.
    EXPECT_FALSE(session->left().isDirty);
    EXPECT_FALSE(session->left().diskChange);
    // The stored snapshot must be that of the new file, or the next look would find a difference
    // again and reload once more.
    EXPECT_EQ(session->left().snapshot, FileSnapshot::capture(file));
    // The count is the total for the session: the load added no step, and the reload added one for
    // the whole text.
    EXPECT_EQ(session->undoStack().count(), 1);
    EXPECT_EQ(session->undoStack().undoText(), "Reload from Disk");
    session->undoStack().undo();
    EXPECT_EQ(session->text(PaneSide::left).str(), u"one\n");
}

TEST_F(ComparisonSessionDiskTest, ChangesAreMarkedWhenTheSideIsNotReloaded) {
    struct Case {
        const char* name;
        bool reloadSetting;
        bool edited;
    };
    // Each row makes one half of the reload condition false: the first side is clean but the
    // setting is off, the second has the setting on but is dirty.
    const std::vector<Case> cases = {
        {"automatic reloading off", false, false},
        {"unsaved edits", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written in both rows, because the defaults are shared: the second row needs true after
        // the first stored false.
        AppDefaults::shared().setBool(ComparisonSettings::kReloadChangedFilesKey, c.reloadSetting);
        auto session = makeSession();
        fs::path file = loadFile(*session, "m.txt", "mine\n");
        if (c.edited) testing::edit(*session, u"mine, edited\n", PaneSide::left);
        // Taken after the optional edit, so it is "mine\n" in the first row and "mine, edited\n"
        // in the second. Neither may give way to "theirs\n".
        std::u16string before = session->text(PaneSide::left).str();
        folder.write("m.txt", "theirs\n");
        examine(*session, file);
        EXPECT_EQ(session->left().diskChange, DiskChange::modified);
        EXPECT_EQ(session->text(PaneSide::left).str(), before);
    }
}

TEST_F(ComparisonSessionDiskTest, ConfirmingAReloadOfEditsKeepsThemOneUndoAway) {
    struct Case {
        const char* name;
        bool locked;
    };
    // A locked side reloads in place too, as the question promises.
    for (const Case& c : {Case{"editable", false}, Case{"locked", true}}) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by both rows. The first row leaves two questions in it, so
        // without the clearing the second would count three where one is expected.
        alerts.shown.clear();
        auto session = makeSession();
        fs::path file = loadFile(*session, "e.txt", "disk 1\n");
        testing::edit(*session, u"my edit\n", PaneSide::left);
        // The lock follows the edit because a locked side refuses the user's edits.
        if (c.locked) {
            session->toggleLock(PaneSide::left);
            ASSERT_TRUE(session->left().isLockedByUser);
        }
        folder.write("e.txt", "disk 2\n");
        // The side is dirty, so this look only marks it; the reload is left to the question below.
        examine(*session, file);
        ASSERT_EQ(session->left().diskChange, DiskChange::modified);

        // Answers are indexes into the buttons, so 1 is Cancel. confirmReloadFromDisk then returns
        // before reloading, and both the mark and the edit stay.
        alerts.answers = {1};
        run(session->confirmReloadFromDisk(PaneSide::left));
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].message, "Reload “e.txt” from disk?");
        EXPECT_EQ(alerts.shown[0].information,
                  "Your unsaved changes will be replaced by the version on disk. You can get them back with Edit "
                  "▸ Undo.");
        EXPECT_EQ(alerts.shown[0].buttons, (std::vector<std::string>{"Reload", "Cancel"}));
        EXPECT_EQ(alerts.shown[0].destructiveIndex, 0);
        EXPECT_EQ(session->left().diskChange, DiskChange::modified);
        EXPECT_EQ(session->text(PaneSide::left).str(), u"my edit\n");

        // Index 0 is Reload. In the locked row the text can still be replaced, because the reload
        // passes overridingLock.
        alerts.answers = {0};
        run(session->confirmReloadFromDisk(PaneSide::left));
        EXPECT_EQ(session->text(PaneSide::left).str(), u"disk 2\n");
        EXPECT_FALSE(session->left().isDirty);
        EXPECT_FALSE(session->left().diskChange);
        session->undoStack().undo();
        EXPECT_EQ(session->text(PaneSide::left).str(), u"my edit\n");
        // Dirty again, since savedText is now "disk 2\n" and undo brought back "my edit\n".
        EXPECT_TRUE(session->left().isDirty);
    }
}

TEST_F(ComparisonSessionDiskTest, ADeletedFileIsMarkedMissingAndReloadedWhenItComesBack) {
    auto session = makeSession();
    fs::path file = loadFile(*session, "d.txt", "here\n");
    fs::remove(file);
    // Capturing a snapshot of the removed file fails, and the failure handler turns that into the
    // missing mark without touching the text.
    examine(*session, file);
    EXPECT_EQ(session->left().diskChange, DiskChange::missing);
    EXPECT_EQ(session->text(PaneSide::left).str(), u"here\n");

    folder.write("d.txt", "back again\n");
    // The stored snapshot is still that of "here\n", so the new file counts as changed. The side
    // is clean and is reloaded, which also clears the missing mark.
    examine(*session, file);
    EXPECT_FALSE(session->left().diskChange);
    EXPECT_EQ(session->text(PaneSide::left).str(), u"back again\n");
}

// What happens to the file after it was read and before it is watched reaches no watcher: the
// side still learns of it once the load is shown.
TEST_F(ComparisonSessionDiskTest, AChangeBetweenReadingAndWatchingIsNoticed) {
    struct Case {
        const char* name;
        bool deleted;
    };
    // The name doubles as the file name, so each row works on a file of its own.
    for (const Case& c : {Case{"deleted", true}, Case{"replaced", false}}) {
        SCOPED_TRACE(c.name);
        auto session = makeSession();
        const fs::path file = folder.write(std::string(c.name) + ".txt", "read\n");
        // The task starts running when it is called and hands the read to the thread pool. Waiting
        // for the pool turns no events, so the load cannot go on before the file is changed.
        QCoro::Task<> loading = session->load(file, PaneSide::left);
        // The read is done, its result not yet taken on the main thread.
        QThreadPool::globalInstance()->waitForDone();
        if (c.deleted)
            fs::remove(file);
        else
            folder.write(std::string(c.name) + ".txt", "written since\n");
        run(std::move(loading));
        ASSERT_TRUE(session->fileWatcher(PaneSide::left));
        if (c.deleted) {
            // No look is requested here: the session has to find the change by itself while events
            // are processed.
            EXPECT_TRUE(testing::processEventsUntil([&] { return session->left().diskChange == DiskChange::missing; }));
            EXPECT_EQ(session->text(PaneSide::left).str(), u"read\n");
        } else {
            EXPECT_TRUE(
                testing::processEventsUntil([&] { return session->text(PaneSide::left).str() == u"written since\n"; }));
            EXPECT_FALSE(session->left().diskChange);
        }
    }
}

TEST_F(ComparisonSessionDiskTest, TheSessionsOwnSaveIsNoChange) {
    auto session = makeSession();
    fs::path file = loadFile(*session, "s.txt", "a\n");
    testing::edit(*session, u"b\n", PaneSide::left);
    ASSERT_TRUE(run(session->save(PaneSide::left)));
    // Compared as a difference, because the edit before the save already left its own steps on the
    // stack.
    const int steps = session->undoStack().count();
    examine(*session, file);
    // The save must have stored the snapshot of the file it wrote; an older one would make this
    // look find a change.
    EXPECT_FALSE(session->left().diskChange);
    EXPECT_EQ(session->undoStack().count(), steps);
    // Another file loaded into the side meanwhile: a late report for the old one is dropped.
    fs::path other = loadFile(*session, "other.txt", "o\n");
    folder.write("s.txt", "changed\n");
    // The side's url is now that of other.txt, so the report ends at the first check, before the
    // file is looked at.
    examine(*session, file);
    EXPECT_FALSE(session->left().diskChange);
    EXPECT_EQ(session->left().url, other);
}

TEST_F(ComparisonSessionDiskTest, AFailingReloadIsReportedOnceUntilOneSucceeds) {
    auto session = makeSession();
    fs::path file = loadFile(*session, "log.txt", "start\n");
    // Resizing makes the file too large for the loader without building a text of that size in
    // memory.
    auto grow = [&](std::uintmax_t size) { fs::resize_file(file, size); };
    grow(TextFileLoader::defaultSizeLimit + 1);
    examine(*session, file);
    // A failed reload does not store a snapshot, so this look still compares with "start\n" and
    // tries to load again.
    grow(TextFileLoader::defaultSizeLimit + 2);
    examine(*session, file);
    // Both reloads failed, but takeReloadFailure lets only the first one for this path be shown.
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].kind, "error");
    EXPECT_EQ(session->text(PaneSide::left).str(), u"start\n");

    folder.write("log.txt", "start\nsmall again\n");
    // This reload succeeds and calls reloadSucceeded, which is why the next failure is shown as a
    // second alert.
    examine(*session, file);
    EXPECT_EQ(session->text(PaneSide::left).str(), u"start\nsmall again\n");
    grow(TextFileLoader::defaultSizeLimit + 1);
    examine(*session, file);
    EXPECT_EQ(alerts.shown.size(), 2u);
}

TEST_F(ComparisonSessionDiskTest, AnotherFileInTheSideHasItsFailedReloadShown) {
    auto session = makeSession();
    fs::path first = loadFile(*session, "first.log", "a\n");
    fs::resize_file(first, TextFileLoader::defaultSizeLimit + 1);
    examine(*session, first);
    ASSERT_EQ(alerts.shown.size(), 1u);

    fs::path second = loadFile(*session, "second.log", "b\n");
    fs::resize_file(second, TextFileLoader::defaultSizeLimit + 1);
    // The side has already shown a failure, but for first.log. The record is kept by path, so
    // second.log gets its own alert.
    examine(*session, second);
    EXPECT_EQ(alerts.shown.size(), 2u);

    // The shown failure moves with its file on a swap.
    run(session->load(folder.write("third.log", "c\n"), PaneSide::right));
    session->swapSides();
    // second.log is still too large and fails again, now on the right. Had the record stayed with
    // the left side, this would raise a third alert.
    run(session->fileDidChangeOnDisk(second, PaneSide::right));
    EXPECT_EQ(alerts.shown.size(), 2u);
}

// The widget editor refuses edits of a read-only pane, programmatic ones too.
TEST_F(ComparisonSessionDiskTest, ALockedSideOfTheWidgetEditorIsReloadedInPlace) {
    auto owned = std::make_unique<ControllerSessionEditor>();
    // The reference is taken before ownership moves to the session; moving the pointer leaves the
    // editor itself where it is.
    CompareEditorController& controller = owned->controller();
    ComparisonSession session(std::move(owned));
    fs::path file = folder.write("locked.txt", "disk 1\n");
    run(session.load(file, PaneSide::left));
    // Goes through the undo manager as typing does, while the pane is still editable, so that the
    // reload has an edit to keep.
    PaneEditStep::replaceAll(controller.undoManager(), controller.pane(PaneSide::left).paneText(), u"my edit\n",
                             QStringLiteral("Typing"));
    session.toggleLock(PaneSide::left);
    ASSERT_TRUE(controller.pane(PaneSide::left).isReadOnly());
    folder.write("locked.txt", "disk 2, longer\n");
    run(session.fileDidChangeOnDisk(file, PaneSide::left));
    ASSERT_EQ(session.left().diskChange, DiskChange::modified);

    alerts.answers = {0};
    run(session.confirmReloadFromDisk(PaneSide::left));
    EXPECT_EQ(controller.text(PaneSide::left), u"disk 2, longer\n");
    EXPECT_FALSE(session.left().isDirty);
    EXPECT_FALSE(session.left().diskChange);
    // The reload gets past the lock without lifting it: the side and its pane are both still
    // locked afterwards.
    EXPECT_TRUE(session.left().isLockedByUser);
    EXPECT_TRUE(controller.pane(PaneSide::left).isReadOnly());
    EXPECT_EQ(controller.undoManager().undoText(), "Reload from Disk");
    controller.undoManager().undo();
    EXPECT_EQ(controller.text(PaneSide::left), u"my edit\n");
}

// A long text's document takes no edits while it is built: a change on disk meanwhile loads the
// file anew instead of marking the old text as the user's edit, which a save then wrote over the
// newer file.
TEST_F(ComparisonSessionDiskTest, AChangeOnDiskWhileTheDocumentIsBuiltShowsTheNewFile) {
    auto owned = std::make_unique<ControllerSessionEditor>();
    CompareEditorController& controller = owned->controller();
    ComparisonSession session(std::move(owned));
    // Well above the background build length, so the document is still being built when the load
    // returns. The assertion below confirms this before the test relies on it.
    std::string longText;
    while (longText.size() < 8 * EditorPane::kBackgroundBuildLength) longText += "a line of a long file\n";
    fs::path file = folder.write("long.txt", longText);
    run(session.load(file, PaneSide::left));
    ASSERT_FALSE(controller.isDocumentReady(PaneSide::left));

    folder.write("long.txt", "written by another application\n");
    // The side is clean, so this reaches reloadFromDisk, which sees a document that is not ready
    // and calls load instead of replacing the text.
    run(session.fileDidChangeOnDisk(file, PaneSide::left));
    // The old text's build may still finish first on a busy machine; the new file must follow it.
    const auto showsNewFile = [&] {
        return controller.isDocumentReady(PaneSide::left) &&
               controller.text(PaneSide::left) == u"written by another application\n";
    };
    // Compared as a whole: the old text is too long to print.
    EXPECT_TRUE(testing::processEventsUntil(showsNewFile));
    EXPECT_FALSE(session.left().isDirty);
    EXPECT_FALSE(session.left().diskChange);
}

TEST_F(ComparisonSessionDiskTest, AFileThatTurnedBinaryShowsAsBinary) {
    auto session = makeSession();
    fs::path file = loadFile(*session, "b.dat", "text\n");
    // The length is given because the literal starts with a zero byte; without it the string would
    // be empty.
    folder.write("b.dat", std::string("\0\1\2\3", 4));
    // The reloaded content has no text, so it is applied as a newly loaded file rather than as an
    // undoable edit.
    examine(*session, file);
    EXPECT_EQ(session->left().binaryByteCount, 4);
    EXPECT_EQ(session->textKind(PaneSide::left), PaneDocument::Kind::binary);
}

}  // namespace
}  // namespace brindleaf
