// Session behaviour that depends on the editor, run over the widget-free stand-in and over the
// window's own editor.

#include <QUndoStack>

#include <gtest/gtest.h>

#include "app/comparison/comparison_session.h"
#include "app/comparison/comparison_test_support.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

using testing::EditorKind;
using testing::run;

class ComparisonSessionEditorsTest : public testing::EitherEditorSessionFixture {
protected:
    static void settle(ComparisonSession& session) {
        ASSERT_TRUE(testing::processEventsUntil([&] { return !session.isComparing() && session.isDiffCurrent(); }));
    }
    void loadBoth(ComparisonSession& session, const std::string& left, const std::string& right) {
        run(session.load(folder.write("left.txt", left), PaneSide::left));
        run(session.load(folder.write("right.txt", right), PaneSide::right));
        settle(session);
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
        std::function<void(ComparisonSessionEditorsTest&, ComparisonSession&)> replaceRight;
    };
    const std::vector<Case> cases = {
        {"loaded", [](ComparisonSessionEditorsTest& t,
                      ComparisonSession& s) { run(s.load(t.folder.write("other.txt", "other\n"), PaneSide::right)); }},
        {"cleared", [](ComparisonSessionEditorsTest&, ComparisonSession& s) { s.clear(PaneSide::right); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = makeSession();
        loadBoth(*session, "left\n", "right\n");
        type("x", PaneSide::left);
        c.replaceRight(*this, *session);
        ASSERT_EQ(undoStack().count(), 0) << "undo never reaches across a load";
        type("y", PaneSide::left);
        ASSERT_EQ(undoStack().count(), 1);
        undoStack().undo();
        EXPECT_EQ(text(PaneSide::left), u"left\nx");
    }
}

INSTANTIATE_TEST_SUITE_P(Editors, ComparisonSessionEditorsTest,
                         ::testing::Values(EditorKind::plain, EditorKind::widget), testing::editorKindName);

}  // namespace
}  // namespace brindleaf
