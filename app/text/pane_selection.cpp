/*
 * Carries the two ends of a selection through an edit independently of each other.
 */
#include "app/text/pane_selection.h"

namespace brindleaf {

namespace {

int follow(int at, const PaneText::Change& change) {
    if (at < change.position) return at;
    // With 3 units at 10 replaced by 5, positions 10 to 13 become 15.
    if (at <= change.position + change.removed) return change.position + change.added;
    return at + change.added - change.removed;
}

}  // namespace

PaneSelection PaneSelection::adjusted(const PaneText::Change& change) const noexcept {
    return PaneSelection{follow(anchor, change), follow(position, change)};
}

}  // namespace brindleaf
