/*
 * Checks assignProperty on a plain struct, which is enough because the setter needs only a slot
 * and a pointer to a member function.
 */
#include "app/base/assign_property.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace brindleaf {
namespace {

// Signals are member functions; these count their calls.
struct Counter {
    std::optional<std::string> message;
    std::vector<int> rows;
    int messages = 0;
    int rowChanges = 0;
    void messageChanged() { ++messages; }
    void rowsChanged() { ++rowChanges; }
};

TEST(AssignPropertyTest, NotifiesOnlyWhenTheValueDiffers) {
    Counter counter;

    EXPECT_TRUE(assignProperty(&counter, counter.message, std::string("Saved"), &Counter::messageChanged));
    EXPECT_FALSE(assignProperty(&counter, counter.message, std::string("Saved"), &Counter::messageChanged));
    // The value may have another type than the slot: std::nullopt is compared with the held
    // "Saved", differs, and brings messages to 2.
    EXPECT_TRUE(assignProperty(&counter, counter.message, std::nullopt, &Counter::messageChanged));
    EXPECT_EQ(counter.message, std::nullopt);
    EXPECT_EQ(counter.messages, 2);

    // The setter compares before it assigns, so a moved vector is still intact when it is checked
    // against the empty rows.
    std::vector<int> moved = {1, 2, 3};
    EXPECT_TRUE(assignProperty(&counter, counter.rows, std::move(moved), &Counter::rowsChanged));
    EXPECT_FALSE(assignProperty(&counter, counter.rows, std::vector<int>{1, 2, 3}, &Counter::rowsChanged));
    EXPECT_EQ(counter.rows, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(counter.rowChanges, 1);
}

}  // namespace
}  // namespace brindleaf
