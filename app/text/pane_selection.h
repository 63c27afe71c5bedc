#pragma once

#include <algorithm>

#include "app/text/pane_text.h"

namespace brindleaf {

// The caret and selection of a pane's text view, as positions into its `PaneText`: `anchor` is
// where the selection started and stays, `position` where the caret is (they are equal when
// nothing is selected). Never between the halves of a surrogate pair.
struct PaneSelection {
    int anchor = 0;
    int position = 0;

    static PaneSelection caret(int at) noexcept { return PaneSelection{at, at}; }
    int start() const noexcept { return std::min(anchor, position); }
    int end() const noexcept { return std::max(anchor, position); }
    bool isEmpty() const noexcept { return anchor == position; }
    bool operator==(const PaneSelection&) const = default;

    // Where a selection stands after `change`, as a text cursor follows an edit it did not make: a
    // position before the replaced units stays; one at their start or inside them goes to the end of
    // what was inserted (an insertion at a cursor's place pushes it along); one after them moves by
    // the change in length.
    PaneSelection adjusted(const PaneText::Change& change) const noexcept;
};

}  // namespace brindleaf
