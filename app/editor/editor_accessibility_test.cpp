/*
 * Queries the accessible interfaces of a live compare editor the way a screen reader would, and
 * checks what they say and do. The fixture shows a small comparison with two differences and
 * records what reaches the delegate. The tests go through the gutter's buttons, then through the
 * same buttons after an edit and after the comparison is taken away, and last through the overview
 * bar and the ruler.
 */
#include "app/editor/editor_accessibility.h"

#include <QAccessible>

#include "app/editor/diff_gutter_view.h"
#include "app/editor/diff_overview_view.h"
#include "app/editor/editor_pane.h"
#include "app/editor/editor_test_support.h"
#include "app/editor/line_number_ruler_view.h"

namespace brindleaf {
namespace {

using testing::EditorTest;
using testing::RecordingEditorDelegate;

class EditorAccessibilityTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        m_controller = std::make_unique<CompareEditorController>();
        m_controller->setDelegate(&m_delegate);
        m_controller->containerView()->resize(900, 500);
        // The window has to be shown, since a hidden gutter reports no children.
        m_controller->containerView()->show();
        // Difference 1 changes line 2; difference 2 adds right line 4.
        const std::u16string left = u"a\nb\nc\n";
        // Against the left text, "b" becomes "B" and "d" is new, which gives difference indexes 0
        // and 1.
        const std::u16string right = u"a\nB\nc\nd\n";
        m_controller->setDocument(PaneDocument::makeText(left), PaneSide::left);
        m_controller->setDocument(PaneDocument::makeText(right), PaneSide::right);
        m_controller->showComparison(testing::compareLayout(left, right), {}, {}, std::nullopt);
    }

    QAccessibleInterface* gutter() { return QAccessible::queryAccessibleInterface(m_controller->gutter()); }

    // Declared before the controller so that it is destroyed after it; the controller holds a
    // pointer to it.
    RecordingEditorDelegate m_delegate;
    std::unique_ptr<CompareEditorController> m_controller;
};

TEST_F(EditorAccessibilityTest, EachVisibleDifferenceIsAButtonThatSelectsAndCopies) {
    QAccessibleInterface* strip = gutter();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->role(), QAccessible::Grouping);
    EXPECT_EQ(strip->text(QAccessible::Name), QStringLiteral("Differences"));
    EXPECT_EQ(strip->text(QAccessible::Help),
              QStringLiteral("Each difference can be selected or copied to the other side."));
    ASSERT_EQ(strip->childCount(), 2);
    QAccessibleInterface* second = strip->child(1);
    EXPECT_EQ(second->role(), QAccessible::Button);
    EXPECT_EQ(second->text(QAccessible::Name), QStringLiteral("Difference 2: added on the right, line 4"));
    // Comparing pointers works because Qt returns the same cached interface for the same widget.
    EXPECT_EQ(second->parent(), strip);
    EXPECT_EQ(strip->indexOfChild(second), 1);
    const QRectF band = m_controller->gutter()->band(m_controller->gutter()->visibleRegions()[1]);
    // Both corners agree without clipping because this band starts inside the gutter.
    EXPECT_EQ(second->rect().topLeft(), m_controller->gutter()->mapToGlobal(band.toAlignedRect().topLeft()));

    QAccessibleActionInterface* actions = second->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(), (QStringList{"Select", "Copy to Right", "Copy to Left"}));
    actions->doAction(QStringLiteral("Select"));
    actions->doAction(QStringLiteral("Copy to Left"));
    // The recorded index is 1, counted from zero, although the button is called "Difference 2".
    // The false says that selecting from here does not ask for the difference to be revealed.
    EXPECT_EQ(m_delegate.selections, (std::vector<std::pair<std::int64_t, bool>>{{1, false}}));
    EXPECT_EQ(m_delegate.copies,
              (std::vector<std::pair<std::int64_t, TransferDirection>>{{1, TransferDirection::rightToLeft}}));

    // With the right side read-only, nothing can be copied to it.
    m_controller->setReadOnly(true, PaneSide::right);
    // This is the interface fetched before the change: it asks the controller again at each call,
    // so the shorter list shows without a new query.
    EXPECT_EQ(actions->actionNames(), (QStringList{"Select", "Copy to Left"}));
    actions->doAction(QStringLiteral("Copy to Right"));
    // The count stays at the one copy made earlier, so the action that is no longer offered was
    // ignored.
    EXPECT_EQ(m_delegate.copies.size(), 1u);
}

TEST_F(EditorAccessibilityTest, AnOutdatedOrEmptyComparisonOffersLess) {
    // After an edit nothing can be copied until the next comparison; selecting still works.
    m_controller->leftPane().paneText().replace(0, 0, u"x");
    ASSERT_EQ(gutter()->childCount(), 2);
    EXPECT_EQ(gutter()->child(0)->actionInterface()->actionNames(), QStringList{"Select"});
    // A difference that is gone is no longer valid.
    QAccessibleInterface* first = gutter()->child(0);
    m_controller->showComparison(std::nullopt, {}, {}, std::nullopt);
    EXPECT_EQ(gutter()->childCount(), 0);
    EXPECT_FALSE(first->isValid());
    EXPECT_TRUE(first->text(QAccessible::Name).isEmpty());
}

TEST_F(EditorAccessibilityTest, TheOverviewReadsItsValueAndTheRulersStayOutOfTheWay) {
    QAccessibleInterface* overview = QAccessible::queryAccessibleInterface(m_controller->overview());
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->role(), QAccessible::Grouping);
    EXPECT_EQ(overview->text(QAccessible::Name), QStringLiteral("Difference overview"));
    EXPECT_EQ(overview->text(QAccessible::Help),
              QStringLiteral("Shows where differences are in the files. Click to scroll there."));
    // The few short lines fit into the pane's height, hence the full range from 0 to 100.
    EXPECT_EQ(overview->text(QAccessible::Value),
              QStringLiteral("2 differences. Showing 0 to 100 percent of the files."));
    // With both sides empty the same interface must read a different value, so the value is
    // computed when asked and not stored.
    m_controller->setDocument(PaneDocument::makeEmpty(), PaneSide::left);
    m_controller->setDocument(PaneDocument::makeEmpty(), PaneSide::right);
    EXPECT_EQ(overview->text(QAccessible::Value), QStringLiteral("No files"));

    QAccessibleInterface* ruler = QAccessible::queryAccessibleInterface(m_controller->leftPane().ruler());
    ASSERT_NE(ruler, nullptr);
    // Invisible is the flag that makes assistive technologies pass over the ruler.
    EXPECT_TRUE(ruler->state().invisible);
}

}  // namespace
}  // namespace brindleaf
