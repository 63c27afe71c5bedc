/*
 * Checks where announcements end up: in a label made on demand, in a window's own status label, or
 * nowhere without a window. The last message is shared by the whole process, so the tests compare
 * it with their own texts and do not expect it to start empty.
 */
#include "app/shell/accessibility.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include "app/shell/test_application.h"

namespace brindleaf {
namespace {

TEST(AccessibilityTest, AnnouncementsGoToTheWindowsStatusElement) {
    testing::application();
    QWidget window;
    auto* child = new QWidget(&window);
    window.show();
    Accessibility::announce("Aligned 3 lines", child);
    EXPECT_EQ(Accessibility::lastAnnouncement(), "Aligned 3 lines");
    auto* status = window.findChild<QLabel*>(Accessibility::kStatusElementName);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), "Aligned 3 lines");
    EXPECT_EQ(status->accessibleName(), "Aligned 3 lines");
    EXPECT_TRUE(window.accessibleDescription().isEmpty());  // not the top-level window's description

    // A window's own status text is used instead of a made one.
    QWidget other;
    auto* own = new QLabel(&other);
    own->setObjectName(Accessibility::kStatusElementName);
    other.show();
    Accessibility::announce("Difference 2 of 5", &other);
    EXPECT_EQ(own->text(), "Difference 2 of 5");
    // One label in all proves that no second status element was made.
    EXPECT_EQ(other.findChildren<QLabel*>().size(), 1);
}

TEST(AccessibilityTest, WithoutAnyWindowTheAnnouncementIsDropped) {
    testing::application();
    Accessibility::announce("first", nullptr);  // whatever is active takes it, or nothing
    // An active window would take the next message, so dropping can be checked only without one.
    if (QApplication::activeWindow()) GTEST_SKIP() << "a window is active";
    Accessibility::announce("Nobody hears this", nullptr);
    EXPECT_NE(Accessibility::lastAnnouncement(), "Nobody hears this");
}

}  // namespace
}  // namespace brindleaf
