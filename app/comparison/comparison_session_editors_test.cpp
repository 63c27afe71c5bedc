// Session behaviour that depends on the editor, run over the widget-free stand-in and over the
// window's own editor.

#include <QUndoStack>

#include <gtest/gtest.h>

#include "app/comparison/comparison_session.h"
#include "app/comparison/comparison_test_support.h"
#include "core/base/test_support.h"
#include "core/git/git_client.h"
#include "core/text/tool_runner.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using testing::EditorKind;
using testing::run;

class ComparisonSessionEditorsTest : public testing::EitherEditorSessionFixture {
public:
    static void settle(ComparisonSession& session) {
        ASSERT_TRUE(testing::processEventsUntil([&] { return !session.isComparing() && session.isDiffCurrent(); }));
    }
    void loadBoth(ComparisonSession& session, const std::string& left, const std::string& right) {
        run(session.load(folder.write("left.txt", left), PaneSide::left));
        run(session.load(folder.write("right.txt", right), PaneSide::right));
        settle(session);
    }
    // A file committed in a repository of its own and then deleted from its working tree.
    fs::path deletedFromGit(const std::string& name) {
        const fs::path root = fs::canonical(folder.path()) / "repo";
        fs::create_directories(root);
        const fs::path file = folder.write(fs::path("repo") / name, "committed\n");
        for (std::vector<std::string> arguments : std::vector<std::vector<std::string>>{
                 {"init", "-q", "-b", "main"}, {"add", "-A"}, {"commit", "-q", "-m", "first"}}) {
            arguments.insert(arguments.begin(),
                             {"-c", "user.name=A", "-c", "user.email=a@example.com", "-c", "commit.gpgsign=false"});
            ToolRunner::Output result = ToolRunner::run("/usr/bin/git", arguments, root, GitClient::environment());
            EXPECT_EQ(result.status, 0) << result.error;
        }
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
    const std::vector<SyncPoint> points = {{.left = 1, .right = 3}, {.left = 5, .right = 8}, {.left = 20, .right = 21}};
    session->setSyncPoints(points);
    std::vector<SyncPoint> mirrored;
    for (const SyncPoint& point : points) mirrored.push_back({.left = point.right, .right = point.left});
    for (bool swapped : {true, false}) {
        SCOPED_TRACE(swapped ? "swapped" : "swapped back");
        session->swapSides();
        EXPECT_EQ(session->syncPoints(), swapped ? mirrored : points);
        EXPECT_EQ(editorSyncPoints(), session->syncPoints());
        settle(*session);
        EXPECT_EQ(session->syncPoints(), swapped ? mirrored : points) << "kept by the comparison after the swap";
    }
}

TEST_P(ComparisonSessionEditorsTest, TypingAfterTheOtherSideIsReplacedIsOneUndoStep) {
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
             ASSERT_EQ(s.left().revision, "HEAD");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PaneSide typed = PaneSides::opposite(c.replaced);
        auto session = makeSession();
        loadBoth(*session, "left\n", "right\n");
        const std::u16string before = text(typed);
        type("x", typed);
        c.replace(*this, *session);
        EXPECT_EQ(undoStack().count(), 0) << "undo never reaches across a load";
        type("y", typed);
        EXPECT_EQ(undoStack().count(), 1);
        undoStack().undo();
        EXPECT_EQ(text(typed), before + u"x");
    }
}

INSTANTIATE_TEST_SUITE_P(Editors, ComparisonSessionEditorsTest,
                         ::testing::Values(EditorKind::plain, EditorKind::widget), testing::editorKindName);

}  // namespace
}  // namespace brindleaf
