// Session behaviour that depends on the editor, run with no editor and over the window's own.

#include <QUndoStack>

#include <gtest/gtest.h>

#include "app/comparison/comparison_session.h"
#include "app/comparison/comparison_test_support.h"
#include "app/editor/pane_text_view.h"
#include "app/requests/comparison_request.h"
#include "core/base/test_support.h"
#include "core/base/unicode.h"
#include "core/git/git_client.h"
#include "core/text/tool_runner.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using testing::EditorKind;
using testing::run;

// Each test runs once per editor kind. The widget pointer is null in the run without an editor, so
// checks of scrolling and selection are guarded by it, while the rest must hold in both runs.
class ComparisonSessionEditorsTest : public testing::EitherEditorSessionFixture {
public:
    // Waits for both conditions, since a session that is not comparing may still hold an outdated
    // diff. ASSERT_TRUE needs a void function, and its failure leaves only this function, not the
    // calling test.
    static void settle(ComparisonSession& session) {
        ASSERT_TRUE(testing::processEventsUntil([&] { return !session.isComparing() && session.isDiffCurrent(); }));
    }
    // The sides are loaded one after the other, and a single settle at the end covers the
    // comparison of the final pair.
    void loadBoth(ComparisonSession& session, const std::string& left, const std::string& right) {
        run(session.load(folder.write("left.txt", left), PaneSide::left));
        run(session.load(folder.write("right.txt", right), PaneSide::right));
        settle(session);
    }
    // A file committed in a repository of its own and then deleted from its working tree.
    fs::path deletedFromGit(const std::string& name) {
        // canonical needs an existing path, so it is applied to the test folder before "repo" is
        // added and created.
        const fs::path root = fs::canonical(folder.path()) / "repo";
        fs::create_directories(root);
        const fs::path file = folder.write(fs::path("repo") / name, "committed\n");
        // The order is fixed: the repository must exist before the file is added, and the file
        // must be added before it can be committed.
        for (std::vector<std::string> arguments : std::vector<std::vector<std::string>>{
                 {"init", "-q", "-b", "main"}, {"add", "-A"}, {"commit", "-q", "-m", "first"}}) {
            // Git takes -c options only before the subcommand, hence the insertion at the front.
            // They supply an identity and turn signing off, so the commit does not depend on the
            // settings of the machine.
            arguments.insert(arguments.begin(),
                             {"-c", "user.name=A", "-c", "user.email=a@example.com", "-c", "commit.gpgsign=false"});
            ToolRunner::Output result = ToolRunner::run("/usr/bin/git", arguments, root, GitClient::environment());
            // An EXPECT rather than an ASSERT, because a function that returns a value cannot use
            // the latter.
            EXPECT_EQ(result.status, 0) << result.error;
        }
        // The removal is not committed, so HEAD still has the file while the working tree does
        // not.
        fs::remove(file);
        return file;
    }
};

// Thirty numbered lines, line 15 changed on the right.
std::string numberedLines(bool changed) {
    std::string text;
    for (int line = 1; line <= 30; ++line) text += (changed && line == 15 ? "changed" : std::to_string(line)) + "\n";
    return text;
}

TEST_P(ComparisonSessionEditorsTest, SwappingSidesMirrorsTheAlignments) {
    auto session = makeSession();
    loadBoth(*session, numberedLines(false), numberedLines(true));
    // Left and right differ in every point, so a missing swap would show. All lines lie within the
    // thirty of each text, and both columns rise, so the points stay in order when mirrored.
    const std::vector<SyncPoint> points = {{.left = 1, .right = 3}, {.left = 5, .right = 8}, {.left = 20, .right = 21}};
    session->setSyncPoints(points);
    std::vector<SyncPoint> mirrored;
    // Gives {3, 1}, {8, 5} and {21, 20}.
    for (const SyncPoint& point : points) mirrored.push_back({.left = point.right, .right = point.left});
    // The second swap must bring back exactly the original points.
    for (bool swapped : {true, false}) {
        SCOPED_TRACE(swapped ? "swapped" : "swapped back");
        session->swapSides();
        // Checked before the new comparison has settled, so the swap itself must mirror the
        // points, in the session and in the editor alike.
        EXPECT_EQ(session->syncPoints(), swapped ? mirrored : points);
        EXPECT_EQ(editorSyncPoints(), session->syncPoints());
        settle(*session);
        EXPECT_EQ(session->syncPoints(), swapped ? mirrored : points) << "kept by the comparison after the swap";
    }
}

// Each edit reaches the session once, from the side's own text, in lines; a load never does.
TEST_P(ComparisonSessionEditorsTest, EditsReachTheSessionOnceFromTheTextAndLoadsNever) {
    auto session = makeSession();
    std::vector<PaneSide> edits;
    // Connected before the loads, so that a change signal sent by a load would be recorded and
    // fail the check for emptiness.
    for (PaneSide side : PaneSides::allCases)
        QObject::connect(&session->text(side), &PaneText::changed, session.get(),
                         [&edits, side] { edits.push_back(side); });
    loadBoth(*session, numberedLines(false), numberedLines(true));
    EXPECT_TRUE(edits.empty());
    EXPECT_FALSE(session->left().isDirty);
    EXPECT_EQ(undoStack().count(), 0);
    EXPECT_EQ(text(PaneSide::left), unicode::toUtf16(numberedLines(false)));

    // Deliberately not in line order: the expected list further down has the same order, so an
    // edit must shift points without sorting them.
    session->setSyncPoints({{.left = 20, .right = 21}, {.left = 2, .right = 2}});
    // Read after the sync points are set, so the later difference of one belongs to the edit
    // alone.
    const std::int64_t generation = session->textGeneration();
    // A new line before line 5 (0-based 4) of the left side.
    const int at = session->text(PaneSide::left).lineStart(4);
    // With the widget the edit enters through the view, as typing would; without it the text is
    // changed directly. Both insert at offset 8, after the four two-character lines "1\n" to
    // "4\n".
    if (widget) {
        widget->pane(PaneSide::left).textView()->replaceAsUser(at, 0, u"new\n");
    } else {
        session->text(PaneSide::left).replace(at, 0, u"new\n");
    }
    EXPECT_EQ(edits, std::vector<PaneSide>{PaneSide::left});
    EXPECT_EQ(session->textGeneration(), generation + 1);
    EXPECT_TRUE(session->left().isDirty);
    EXPECT_EQ(session->syncPoints(), (std::vector<SyncPoint>{{.left = 21, .right = 21}, {.left = 2, .right = 2}}));
    EXPECT_EQ(editorSyncPoints(), session->syncPoints());
}

TEST_P(ComparisonSessionEditorsTest, TypingAfterTheOtherSideIsReplacedIsOneUndoStep) {
    // The replaced side also decides where the typing goes: always into the opposite one, whose
    // text must survive.
    struct Case {
        const char* name;
        PaneSide replaced;
        std::function<void(ComparisonSessionEditorsTest&, ComparisonSession&)> replace;
    };
    const std::vector<Case> cases = {
        {"loaded", PaneSide::right,
         [](ComparisonSessionEditorsTest& t, ComparisonSession& s) {
             run(s.load(t.folder.write("other.txt", "other\n"), PaneSide::right));
         }},
        {"cleared", PaneSide::right,
         [](ComparisonSessionEditorsTest&, ComparisonSession& s) { s.clear(PaneSide::right); }},
        {"given a Git revision", PaneSide::left,
         [](ComparisonSessionEditorsTest& t, ComparisonSession& s) {
             // Without the file in the working tree only the revision's side is opened.
             run(s.handle(ComparisonRequest{.gitFile = t.deletedFromGit("gone.txt"), .gitRevision = "HEAD"}));
             // Confirms that the revision went to the left, the side this row names as replaced,
             // before the right one is typed into.
             ASSERT_EQ(s.left().revision, "HEAD");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PaneSide typed = PaneSides::opposite(c.replaced);
        auto session = makeSession();
        loadBoth(*session, "left\n", "right\n");
        const std::u16string before = text(typed);
        // Leaves a step on the stack that the replacement has to drop.
        type("x", typed);
        c.replace(*this, *session);
        EXPECT_EQ(undoStack().count(), 0) << "undo never reaches across a load";
        // Must start a new step. If it joined the typing of "x", the undo below would take both
        // letters away.
        type("y", typed);
        EXPECT_EQ(undoStack().count(), 1);
        undoStack().undo();
        // For a typed right side this is "right\nx": "y" is undone, while "x" stays although its
        // own step is gone.
        EXPECT_EQ(text(typed), before + u"x");
    }
}

// While the structure view shows, Previous and Next Difference mark its differences one by one
// and leave the hidden text, its selected difference, its scroll position and its undo alone.
TEST_P(ComparisonSessionEditorsTest, TheStructureViewsStepsChangeNothingInTheText) {
    auto session = makeSession();
    int beeps = 0;
    // Counts the beeps in place of sounding them, which makes a refused step visible to the test.
    session->setBeeper([&] { ++beeps; });
    // Two differences in the text, four in the structure.
    run(session->load(folder.write("a.json", "{\n\"a\": 1,\n\"b\": {\"c\": 1, \"d\": 2},\n\"e\": 0,\n\"f\": 0\n}\n"),
                      PaneSide::left));
    run(session->load(folder.write("b.json", "{\n\"a\": 2,\n\"b\": {\"c\": 1, \"d\": 3},\n\"e\": 0,\n\"g\": 0\n}\n"),
                      PaneSide::right));
    settle(*session);
    // Selects the text's first difference without scrolling to it, which gives the later checks a
    // known index of 0 to find unchanged.
    session->selectDifference(0, /*reveal=*/false);
    const std::u16string left = text(PaneSide::left);
    const std::u16string right = text(PaneSide::right);
    const int undoSteps = undoStack().count();
    // Without the widget there is nothing to scroll or select; the placeholder values are never
    // compared.
    const double scrolled = widget ? widget->leftPane().verticalOffset() : 0;
    const PaneSelection caret = widget ? widget->leftPane().textView()->selection() : PaneSelection{};

    session->structure().setViewMode(ViewMode::structure);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !session->structure().isComparing(); }));
    EXPECT_EQ(session->structure().selection(), std::nullopt);
    EXPECT_EQ(session->differencePositionText(), std::nullopt) << "the text's difference is hidden";
    // An assertion, because the loop below uses the current step as an index into this list.
    ASSERT_EQ(session->structure().steps().differences.size(), 4u);

    struct Step {
        bool forward;
        const char* path;  // the marked row afterwards; none: refused with a beep
        const char* position;
    };
    // Walks forward through all four, is refused once at the end with the mark left on $.f, and
    // then goes back two. The right-only $.g comes before the left-only $.f.
    const std::vector<Step> steps = {
        {true, "$.a", "1 of 4"},   {true, "$.b.d", "2 of 4"}, {true, "$.g", "3 of 4"},    {true, "$.f", "4 of 4"},
        {true, nullptr, "4 of 4"}, {false, "$.g", "3 of 4"},  {false, "$.b.d", "2 of 4"},
    };
    int expectedBeeps = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.forward ? "next to " : "previous to ") + (step.path ? step.path : "nothing"));
        // Asked before the step is taken, so the answer must predict whether that step moves or
        // beeps.
        EXPECT_EQ(step.forward ? session->canGoToNextDifference() : session->canGoToPreviousDifference(),
                  step.path != nullptr);
        step.forward ? session->goToNextDifference() : session->goToPreviousDifference();
        if (!step.path) ++expectedBeeps;
        EXPECT_EQ(beeps, expectedBeeps);
        // Holds after the refused step too, since a refusal keeps the last mark.
        ASSERT_TRUE(session->structure().steps().current.has_value());
        if (step.path) {
            EXPECT_EQ(session->structure().steps().differences[*session->structure().steps().current].path, step.path);
        }
        // The position follows the structure's mark, while the text's own current difference stays
        // at 0 throughout.
        EXPECT_EQ(session->differencePositionText(), step.position);
        EXPECT_EQ(session->currentDifference(), 0);
    }
    EXPECT_EQ(text(PaneSide::left), left);
    EXPECT_EQ(text(PaneSide::right), right);
    EXPECT_EQ(undoStack().count(), undoSteps);
    if (widget) {
        EXPECT_EQ(widget->currentDifference(), 0);
        EXPECT_EQ(widget->leftPane().verticalOffset(), scrolled);
        EXPECT_EQ(widget->leftPane().textView()->selection(), caret) << "no difference of the text revealed";
    }

    // Back in the text the steps are the text's again, and the next entry starts unmarked.
    session->structure().setViewMode(ViewMode::text);
    EXPECT_EQ(session->structure().selection(), std::nullopt);
    // The text's selection outlived the structure steps: index 0 reads as "1 of 2", and the next
    // step goes to index 1.
    EXPECT_EQ(session->differencePositionText(), "1 of 2");
    session->goToNextDifference();
    EXPECT_EQ(session->currentDifference(), 1);
    session->structure().setViewMode(ViewMode::structure);
    // The mark left on $.b.d is not remembered across the visit to the text.
    EXPECT_EQ(session->structure().selection(), std::nullopt);
}

// Runs every test of the fixture without an editor and with the widget one, and editorKindName
// supplies the suffix that tells the two runs apart.
INSTANTIATE_TEST_SUITE_P(Editors, ComparisonSessionEditorsTest, ::testing::Values(EditorKind::none, EditorKind::widget),
                         testing::editorKindName);

}  // namespace
}  // namespace brindleaf
