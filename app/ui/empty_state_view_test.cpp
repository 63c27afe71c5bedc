/*
 * Checks that the button appears on demand and only once, that it sits below the description, and
 * that an empty description disappears while the title also serves as the accessible name.
 */
#include "app/ui/empty_state_view.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "app/shell/test_application.h"

namespace brindleaf {
namespace {

TEST(EmptyStateView, OffersAButtonOnlyWhenAskedAndPutsItUnderTheTexts) {
    testing::application();
    EmptyStateView plain("plainState", "clock", "No Commits");
    EXPECT_EQ(plain.findChild<QPushButton*>(), nullptr);
    EXPECT_EQ(plain.accessibleName(), "No Commits");

    EmptyStateView offering("offeringState", "bandage", "Open a Patch");
    offering.setDescription("Drop a patch here.");
    QPushButton* button = offering.button();
    // A second call must return the same button, not add another.
    EXPECT_EQ(offering.button(), button);
    EXPECT_EQ(offering.findChildren<QPushButton*>().size(), 1);
    EXPECT_EQ(button->objectName(), "offeringStateButton");
    offering.resize(400, 300);
    // Showing the view makes its layout place the children; before that their geometry would say
    // nothing about the order on screen.
    offering.show();
    auto* description = offering.findChild<QLabel*>("offeringStateDescription");
    ASSERT_NE(description, nullptr);
    EXPECT_GT(button->geometry().top(), description->geometry().bottom());
}

TEST(EmptyStateView, HidesAnEmptyDescriptionAndNamesItselfAfterItsTitle) {
    testing::application();
    EmptyStateView state("errorState", "exclamationmark.triangle");
    // A child counts as visible only while its ancestors are shown, so without this the check for
    // a visible description would fail.
    state.show();
    auto* description = state.findChild<QLabel*>("errorStateDescription");
    ASSERT_NE(description, nullptr);
    state.setDescription("git: not a repository");
    EXPECT_TRUE(description->isVisible());
    EXPECT_EQ(state.description(), "git: not a repository");
    state.setDescription({});
    EXPECT_FALSE(description->isVisible());

    state.setTitle("Can't Read the Patch");
    EXPECT_EQ(state.title(), "Can't Read the Patch");
    EXPECT_EQ(state.findChild<QLabel*>("errorStateTitle")->text(), "Can't Read the Patch");
    EXPECT_EQ(state.accessibleName(), "Can't Read the Patch");
}

}  // namespace
}  // namespace brindleaf
