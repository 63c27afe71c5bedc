/*
 * Runs a real comparison session against the real two-pane editor and checks both directions of
 * their traffic. Files written to a temporary folder are loaded through the session, and the
 * results are read from the controller; edits, drops and gutter actions start at the editor and
 * are read back from the session. Loading, comparing and searching finish through the event loop,
 * so the tests wait for the matching state before they check anything that depends on it.
 */
#include "app/comparison_window/controller_session_editor.h"

#include <QTest>

#include <gtest/gtest.h>

#include "app/base/compare_editor_delegate.h"
#include "app/comparison/comparison_session.h"
#include "app/editor/editor_pane.h"
#include "app/editor/editor_test_support.h"
#include "app/editor/pane_text_view.h"
#include "app/shell/app_test.h"
#include "app/shell/test_application.h"
#include "app/text/pane_edit_step.h"
#include "core/base/file_url.h"
#include "core/base/test_support.h"
#include "core/text/line_index.h"

namespace brindleaf {
namespace {

// The session driving the real two-pane editor.
class ControllerSessionEditorTest : public testing::AppTest {
protected:
    // The order of these three members matters: the controller reference is taken while this
    // pointer still holds the editor, and the session's initializer then moves the editor out,
    // leaving this null.
    std::unique_ptr<ControllerSessionEditor> owned = std::make_unique<ControllerSessionEditor>();
    CompareEditorController& controller = owned->controller();
    // Declared last and so destroyed first, taking the editor with it; the controller reference
    // must not be used after that.
    ComparisonSession session{std::move(owned)};
};

TEST_F(ControllerSessionEditorTest, TheSessionShowsItsComparisonInTheEditorAndHearsItsEdits) {
    QCoro::waitFor(session.load(folder.write("a.txt", "one\ntwo\nthree\n"), PaneSide::left));
    QCoro::waitFor(session.load(folder.write("b.txt", "one\n2\nthree\n"), PaneSide::right));
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.isDiffCurrent(); }));
    EXPECT_EQ(controller.text(PaneSide::left), u"one\ntwo\nthree\n");
    ASSERT_TRUE(controller.layout());
    EXPECT_EQ(controller.layout()->regions().size(), 1u);
    EXPECT_EQ(controller.differenceIndex(1, PaneSide::right), 0);
    EXPECT_FALSE(controller.pane(PaneSide::left).isReadOnly());

    // Changes the text through the undo stack, as typing in the pane would, so the session has to
    // learn of it from the editor's report.
    PaneEditStep::replaceAll(controller.undoManager(), controller.pane(PaneSide::left).paneText(), u"one\n2\nthree\n",
                             QStringLiteral("Typing"));
    EXPECT_TRUE(session.left().isDirty);
    // The old comparison counts as outdated at once, before the event loop has run; the wait below
    // is for the new one.
    EXPECT_FALSE(session.isDiffCurrent());
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.isDiffCurrent(); }));
    EXPECT_EQ(session.summaryText(), "Files are identical");
    // Only the edit is on the stack: comparing again adds no step.
    EXPECT_EQ(controller.undoManager().count(), 1);
    controller.undoManager().undo();
    EXPECT_FALSE(session.left().isDirty);
    EXPECT_TRUE(alerts.shown.empty());
}

// The session's steps and the views' typing go on the window's one stack, named; undoing a
// session's step puts the caret of the view showing that text where Qt's editor would.
TEST_F(ControllerSessionEditorTest, TheSessionsStepsAreNamedOnTheWindowsOneStack) {
    QCoro::waitFor(session.load(folder.write("a.txt", "one\ntwo\nthree\n"), PaneSide::left));
    QCoro::waitFor(session.load(folder.write("b.txt", "one\n2\nthree\n"), PaneSide::right));
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.isDiffCurrent(); }));
    // Addresses are compared, not contents: the session and the editor must share one stack and
    // one text, or undo in one would miss the changes of the other.
    EXPECT_EQ(&controller.undoManager(), &session.undoStack());
    EXPECT_EQ(&controller.paneText(PaneSide::left), &session.text(PaneSide::left));

    session.copyAll(TransferDirection::rightToLeft);
    EXPECT_EQ(session.undoStack().undoText(), QStringLiteral("Copy All to Left"));
    EXPECT_EQ(controller.text(PaneSide::left), u"one\n2\nthree\n");
    PaneTextView* left = controller.pane(PaneSide::left).textView();
    left->setSelection(PaneSelection::caret(0));
    QTest::keyClicks(left, QStringLiteral("x"));
    // The copy and the typed letter stay two separate steps, which the two undo calls below take
    // back one at a time.
    ASSERT_EQ(session.undoStack().count(), 2);
    EXPECT_EQ(session.undoStack().undoText(), QStringLiteral("Typing"));

    session.undoStack().undo();
    session.undoStack().undo();
    EXPECT_EQ(session.text(PaneSide::left).str(), u"one\ntwo\nthree\n");
    EXPECT_FALSE(session.left().isDirty);
    // The undo puts \"two\" back at offset 4, after \"one\" and its line break, so the caret lands
    // at 4 + 3 = 7. The redo puts in \"2\" at the same place, giving 4 + 1 = 5.
    EXPECT_EQ(left->selection(), PaneSelection::caret(7)) << "after the text put back";
    session.undoStack().redo();
    EXPECT_EQ(left->selection(), PaneSelection::caret(5)) << "after the text put in";
    EXPECT_TRUE(session.left().isDirty);

    // A locked side takes none of the session's steps (a reload aside).
    session.undoStack().undo();
    session.toggleLock(PaneSide::left);
    // Both steps are undone by now but still counted, so this is 2. A copy that got through would
    // drop them and push its own, leaving 1, so the unchanged count shows that nothing was pushed.
    const int steps = session.undoStack().count();
    session.copyAll(TransferDirection::rightToLeft);
    EXPECT_EQ(session.undoStack().count(), steps);
    EXPECT_EQ(session.text(PaneSide::left).str(), u"one\ntwo\nthree\n");
}

// The line starts a load brings, short text or long, are those of the text the pane shows, and
// stay so through an edit.
TEST_F(ControllerSessionEditorTest, ALoadedSideKnowsWhereItsLinesStart) {
    std::string longText;
    for (int i = 0; longText.size() < EditorPane::kBackgroundBuildLength + 1000; ++i)
        longText += "line " + std::to_string(i) + (i % 3 == 0 ? "\r\n" : "\n");
    QCoro::waitFor(session.load(folder.write("a.txt", "one\r\ntwo\r\n\r\nfour"), PaneSide::left));
    QCoro::waitFor(session.load(folder.write("b.txt", longText), PaneSide::right));
    // A finished comparison does not stand for finished documents, so the readiness of both panes
    // is awaited as well.
    ASSERT_TRUE(testing::processEventsUntil([&] {
        return session.isDiffCurrent() && controller.isDocumentReady(PaneSide::left) &&
               controller.isDocumentReady(PaneSide::right);
    }));
    for (PaneSide side : PaneSides::allCases) {
        EditorPane& pane = controller.pane(side);
        // The index the pane holds must equal one built from scratch out of the text it shows.
        EXPECT_EQ(pane.lineIndex(), LineIndex(pane.text()));
    }
    // A carriage return with its line feed is one break: three breaks give four lines, the third
    // of them empty. Counted separately they would give seven.
    EXPECT_EQ(controller.pane(PaneSide::left).lineIndex().lineCount(), 4u);

    EditorPane& right = controller.pane(PaneSide::right);
    // Five characters put in at the front move every later line start, so an index left as it was
    // would be wrong throughout. It is checked right after the edit, without waiting.
    PaneEditStep::replaceAll(controller.undoManager(), right.paneText(), u"zero\n" + right.text(),
                             QStringLiteral("Typing"));
    EXPECT_EQ(right.lineIndex(), LineIndex(right.text()));
}

// A file dropped on the text keeps the bytes of its name, UTF-8 or not.
TEST_F(ControllerSessionEditorTest, AFileDroppedOnTheTextKeepsTheBytesOfItsName) {
    CompareEditorDelegate& delegate = *controller.delegate();
    // The byte E9 followed by a space is not valid UTF-8, and a bare # would begin a fragment in a
    // URL, so the name survives only if both are escaped and restored byte for byte.
    const std::filesystem::path file = folder.write("caf\xE9 #1.txt", "dropped\n");
    const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(FileUrl::fromPath(file)));

    // The web address comes first in the list, yet the drop is accepted and the local file behind
    // it is the one loaded.
    EXPECT_TRUE(delegate.handleDrop({QUrl(QStringLiteral("https://example.org/a.txt")), url}, PaneSide::left));
    // Waiting for the URL too keeps this from ending before the load has set anything.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !session.left().isLoading && session.left().url; }));
    EXPECT_EQ(session.left().url->native(), file.native());
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(ControllerSessionEditorTest, SearchHitsNavigationAndAlignmentsReachTheEditor) {
    QCoro::waitFor(session.load(folder.write("a.txt", "one\ntwo\nthree\n"), PaneSide::left));
    QCoro::waitFor(session.load(folder.write("b.txt", "one\n2\nthree\n"), PaneSide::right));
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.isDiffCurrent(); }));

    session.search().showSearch();
    session.search().setSearchQuery(u"two");
    ASSERT_TRUE(testing::processEventsUntil([&] { return !session.search().isSearching(); }));
    EXPECT_EQ(session.search().searchStatus(), "1 match");
    EXPECT_EQ(session.search().searchMatches().at(0).row, 1);
    // \"two\" occurs only on the left, at offsets 4 up to but not including 7, which is row 1
    // counted from 0.
    EXPECT_EQ(controller.pane(PaneSide::left).searchMatches(), (std::vector<TextRange>{{4, 7}}));
    session.search().findNext();
    const PaneSelection selected = controller.pane(PaneSide::left).textView()->selection();
    EXPECT_EQ(selected.start(), 4);
    EXPECT_EQ(selected.end(), 7);

    session.selectDifference(0, /*reveal=*/true);
    EXPECT_EQ(controller.currentDifference(), 0);
    session.goToLine(3);
    EXPECT_EQ(testing::caretLine(*controller.pane(PaneSide::left).textView()), 2);
    session.setSyncPoints({{.left = 2, .right = 2}});
    EXPECT_EQ(controller.syncPoints(), (std::vector<SyncPoint>{{.left = 2, .right = 2}}));
    EXPECT_TRUE(alerts.shown.empty());
}

// What the gutter's copy arrows, its clicks and the overview bar report.
TEST_F(ControllerSessionEditorTest, TheGuttersCopiesAndPicksReachTheSession) {
    int beeps = 0;
    session.setBeeper([&] { ++beeps; });
    QCoro::waitFor(session.load(folder.write("a.txt", "one\ntwo\nthree\nfour\n"), PaneSide::left));
    QCoro::waitFor(session.load(folder.write("b.txt", "one\n2\nthree\n4\n"), PaneSide::right));
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.isDiffCurrent(); }));
    CompareEditorDelegate* delegate = controller.delegate();
    ASSERT_NE(delegate, nullptr);

    delegate->selectDifference(1, /*reveal=*/false);
    EXPECT_EQ(session.currentDifference(), 1);
    // There is no difference 7, so the selection stays at 1.
    delegate->selectDifference(7, /*reveal=*/false);
    EXPECT_EQ(session.currentDifference(), 1);

    delegate->copyDifference(1, TransferDirection::rightToLeft);
    EXPECT_EQ(controller.text(PaneSide::left), u"one\ntwo\nthree\n4\n");
    EXPECT_EQ(controller.undoManager().undoText(), "Copy to Left");
    EXPECT_TRUE(session.left().isDirty);
    EXPECT_EQ(beeps, 0);
    // Outdated until compared again: refused.
    delegate->copyDifference(0, TransferDirection::leftToRight);
    EXPECT_EQ(beeps, 1);
    // The copy made the fourth lines equal, so the new comparison has just difference 0 left, and
    // its index has not shifted.
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.isDiffCurrent(); }));
    delegate->copyDifference(0, TransferDirection::leftToRight);
    EXPECT_EQ(controller.text(PaneSide::right), u"one\ntwo\nthree\n4\n");
    EXPECT_EQ(controller.undoManager().undoText(), "Copy to Right");
    EXPECT_TRUE(alerts.shown.empty());
}

}  // namespace
}  // namespace brindleaf
