// The comparison window under the mouse: the gutter's copy arrows, the splitter in the gutter and
// the overview bar, pressed and dragged as a user does, over the real session and editor.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "app/comparison/comparison_session.h"
#include "app/comparison_window/comparison_window.h"
#include "app/editor/compare_container_view.h"
#include "app/editor/compare_editor_controller.h"
#include "app/editor/diff_gutter_view.h"
#include "app/editor/diff_overview_view.h"
#include "app/editor/editor_pane.h"
#include "app/requests/comparison_request.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_test.h"

namespace brindleaf {
namespace {

// Opens a real comparison window, sends mouse events to its gutter and overview bar, and checks
// the texts, the selected difference, the split and the scroll offsets that follow. The tests open
// their windows through a helper that waits for the first diff, since arrows and marks are placed
// from the regions of its layout. Points on arrows and marks come from the widgets' own geometry.
// Text is also compared where only a selection or a move of the split is expected, to show that
// nothing was copied.
class ComparisonMouseTest : public testing::AppTest {
protected:
    // Both texts go to the same two file names at each call, so a later window in a test reads
    // files that replaced the earlier ones. The extra pass through the events handles what the
    // finished diff left pending.
    std::unique_ptr<ComparisonWindow> openCompared(const std::string& left, const std::string& right) {
        auto window = std::make_unique<ComparisonWindow>(
            ComparisonRequest{.left = folder.write("a.txt", left), .right = folder.write("b.txt", right)});
        window->resize(1100, 700);
        window->show();
        EXPECT_TRUE(testing::processEventsUntil([&] { return window->session().isDiffCurrent(); }));
        QCoreApplication::processEvents();
        return window;
    }
    // Waits for both conditions, so that neither a running comparison nor an outdated diff is
    // read. A failed ASSERT leaves only this helper, and the calling test goes on.
    static void settle(ComparisonSession& session) {
        ASSERT_TRUE(testing::processEventsUntil([&] { return !session.isComparing() && session.isDiffCurrent(); }));
    }
    static std::u16string u16(const std::string& text) { return QString::fromStdString(text).toStdU16String(); }

    // A press, moves and a release with the left button held in between, as a drag sends them:
    // the points are where the mouse goes on the screen, given in the widget's place at the press,
    // and each event is in the widget's place at that moment, which the drag may move.
    static void drag(QWidget* widget, QPoint from, const std::vector<QPoint>& through) {
        // Taken once, before the press: a drag of the split moves the gutter itself, so an origin
        // read later would add that movement to the points that follow.
        const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
        QTest::mousePress(widget, Qt::LeftButton, {}, from);
        QPoint last = from;
        for (QPoint point : through) {
            const QPoint global = origin + point;
            last = widget->mapFromGlobal(global);
            // The left button is given as held, not as the cause of the move. Sent directly, the
            // event is handled before the next point is mapped, so that mapping sees where this
            // move put the widget.
            QMouseEvent move(QEvent::MouseMove, last, global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(widget, &move);
        }
        QTest::mouseRelease(widget, Qt::LeftButton, {},
                            widget->mapFromGlobal(origin + (through.empty() ? from : through.back())));
    }
};

const std::string kLeft = "one\ntwo\nthree\nfour\nfive\n";
const std::string kRight = "one\nTWO\nthree\nfour\nFIVE\n";

TEST_F(ComparisonMouseTest, TheGuttersArrowsCopyTheDifferenceTheyStandBy) {
    struct Case {
        const char* name;
        TransferDirection direction;
        std::int64_t difference;
        bool releasedOnTheArrow;
        bool rightLocked;
        std::string left;
        std::string right;
        std::optional<std::int64_t> selected{};  // checked where nothing is copied
    };
    const std::vector<Case> cases = {
        {"to the right", TransferDirection::leftToRight, 0, true, false, kLeft, "one\ntwo\nthree\nfour\nFIVE\n"},
        {"to the left", TransferDirection::rightToLeft, 1, true, false, "one\ntwo\nthree\nfour\nFIVE\n", kRight},
        {"released off the arrow", TransferDirection::leftToRight, 1, false, false, kLeft, kRight, std::nullopt},
        {"into a locked side: no arrow, the click selects", TransferDirection::leftToRight, 1, true, true, kLeft,
         kRight, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = openCompared(kLeft, kRight);
        ComparisonSession& session = window->session();
        if (c.rightLocked) session.toggleLock(PaneSide::right);
        QCoreApplication::processEvents();
        DiffGutterView* gutter = window->editor().gutter();
        std::optional<DiffLayout::Region> region;
        for (const DiffLayout::Region& shown : window->editor().layout()->regions())
            if (shown.differenceIndex == c.difference) region = shown;
        ASSERT_TRUE(region.has_value());
        // The square is worked out from region and direction, so it also gives a point to click
        // where a locked side shows no arrow.
        const QPoint arrow = gutter->arrowSquare(*region, c.direction).center().toPoint();
        QTest::mousePress(gutter, Qt::LeftButton, {}, arrow);
        // A press alone must not copy: the release at height 2 keeps the column but leaves the
        // arrow, and neither the texts nor the selection may change.
        QTest::mouseRelease(gutter, Qt::LeftButton, {}, c.releasedOnTheArrow ? arrow : QPoint(arrow.x(), 2));
        settle(session);
        EXPECT_EQ(window->editor().text(PaneSide::left), u16(c.left));
        EXPECT_EQ(window->editor().text(PaneSide::right), u16(c.right));
        // Copying one of two differences leaves one, a count that only a new comparison can give.
        // Without a copy the selection tells the cases apart.
        if (c.releasedOnTheArrow && !c.rightLocked)
            EXPECT_EQ(session.diff()->differences().size(), 1u) << "compared again";
        else
            EXPECT_EQ(session.currentDifference(), c.selected);
    }
}

TEST_F(ComparisonMouseTest, DraggingTheGutterMovesTheSplitAndADoubleClickResetsIt) {
    auto window = openCompared(kLeft, kRight);
    CompareContainerView* container = window->editor().containerView();
    DiffGutterView* gutter = window->editor().gutter();
    EditorPane& left = window->editor().leftPane();
    const int width = container->width();
    ASSERT_DOUBLE_EQ(container->splitRatio(), 0.5);
    // Below the last row the gutter is the splitter alone.
    const QPoint start(gutter->width() / 2, gutter->height() - 40);
    ASSERT_FALSE(gutter->region(start));

    // One pixel first, which is too little to start a drag, then two real moves. The offsets count
    // from the press, so the split ends 150 pixels to the left, not 250.
    drag(gutter, start, {start + QPoint(1, 0), start + QPoint(-100, 0), start + QPoint(-150, 0)});
    const double ratio = container->splitRatio();
    // The ratio divides the width that is left without overview and gutter: were that 1000 pixels,
    // a drag by 150 would take 0.5 to 0.35. The tolerance allows for whole pixels.
    EXPECT_NEAR(
        ratio, 0.5 - 150.0 / (width - CompareContainerView::kOverviewWidth - CompareContainerView::kGutterWidth), 0.01);
    EXPECT_NEAR(left.container()->width(), (width - 64) * ratio, 1);
    EXPECT_EQ(gutter->x(), left.container()->width());
    // A missing default reads as 0 and fails, so this also proves that the ratio was stored.
    EXPECT_DOUBLE_EQ(AppDefaults::shared().doubleValue(CompareContainerView::kSplitRatioKey).value_or(0), ratio);
    EXPECT_EQ(window->editor().text(PaneSide::left), u16(kLeft)) << "a drag copies nothing";
    EXPECT_EQ(window->session().currentDifference(), std::nullopt) << "and selects nothing";

    // A jitter of a pixel or two is a click, not a drag.
    const QPoint below(gutter->width() / 2, gutter->height() - 40);
    drag(gutter, below, {below + QPoint(2, 0)});
    EXPECT_DOUBLE_EQ(container->splitRatio(), ratio);

    // Far past the edge the split stops at its limit.
    drag(gutter, below, {below + QPoint(5, 0), below + QPoint(-2000, 0)});
    EXPECT_DOUBLE_EQ(container->splitRatio(), CompareContainerView::kMinimumSplitRatio);

    QTest::mouseDClick(gutter, Qt::LeftButton, {}, below);
    EXPECT_DOUBLE_EQ(container->splitRatio(), 0.5);
    EXPECT_DOUBLE_EQ(AppDefaults::shared().doubleValue(CompareContainerView::kSplitRatioKey).value_or(0), 0.5);
    EXPECT_EQ(left.container()->width(), (width - 64) / 2);
}

TEST_F(ComparisonMouseTest, AClickOnTheOverviewSelectsADifferenceOrScrollsThere) {
    std::string left;
    std::string right;
    for (int line = 1; line <= 400; ++line) {
        left += "line " + std::to_string(line) + "\n";
        right += (line == 40 || line == 320 ? "changed " : "line ") + std::to_string(line) + "\n";
    }
    auto window = openCompared(left, right);
    ComparisonSession& session = window->session();
    CompareEditorController& editor = window->editor();
    DiffOverviewView* overview = editor.overview();
    EditorPane& leftPane = editor.leftPane();
    const auto& regions = editor.layout()->regions();
    // Returns a copy. An index with no region records a failure and hands back the first region,
    // so the test can run on.
    auto regionOf = [&](std::int64_t difference) {
        for (const auto& region : regions)
            if (region.differenceIndex == difference) return region;
        ADD_FAILURE() << "no difference " << difference;
        return regions.front();
    };
    ASSERT_EQ(leftPane.verticalOffset(), 0);

    // The mark of the second difference, far below the first screen.
    const DiffLayout::Region second = regionOf(1);
    QTest::mouseClick(overview, Qt::LeftButton, {}, overview->markRect(second).center().toPoint());
    EXPECT_EQ(session.currentDifference(), 1);
    EXPECT_TRUE(editor.isRowFullyVisible(second.rows.lowerBound, PaneSide::left));
    EXPECT_EQ(editor.rightPane().verticalOffset(), leftPane.verticalOffset());
    EXPECT_EQ(editor.text(PaneSide::left), u16(left)) << "a click copies nothing";

    // Between the marks the click scrolls that place of the files to the middle and selects nothing.
    const QRectF track = overview->track();
    const QPoint middle(overview->width() / 2, static_cast<int>(track.top() + 0.5 * track.height()));
    QTest::mouseClick(overview, Qt::LeftButton, {}, middle);
    EXPECT_EQ(session.currentDifference(), 1);
    // The offset plus half the visible height is the place at the middle of the pane. Half the
    // track stands for half of 400 rows, so row 200 is expected, with four rows to spare for the
    // bar's coarse scale.
    const double centre = leftPane.verticalOffset() + 0.5 * leftPane.visibleHeight();
    const std::int64_t centreRow = editor.geometry().row(centre);
    EXPECT_NEAR(static_cast<double>(centreRow), 200, 4);

    // Dragging along the bar scrolls with the mouse.
    drag(overview, middle, {middle + QPoint(0, 30), QPoint(middle.x(), static_cast<int>(track.top()) + 1)});
    // The drag ended one pixel below the top of the track, so the panes are back near the first
    // row, while the selection from the first click stays.
    EXPECT_LT(leftPane.verticalOffset(), 5 * editor.metrics().lineHeight);
    EXPECT_EQ(session.currentDifference(), 1);
}

}  // namespace
}  // namespace brindleaf
