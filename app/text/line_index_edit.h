#pragma once

#include <cstddef>
#include <vector>

#include "app/text/pane_text.h"
#include "core/diff/sync_point.h"
#include "core/text/line_index.h"

namespace brindleaf {

// Brings a line index up to date after one edit instead of rescanning the whole text: the starts
// inside the replaced range go, later ones move by the change in length, and `insertedStarts`
// (the offsets just after each line feed of the inserted text, in the new text) come in.
// Returns false, changing nothing, when the edit does not fit the index.
bool applyEdit(LineIndex& index, std::size_t location, std::size_t removedLength, std::size_t insertedLength,
               const std::vector<std::size_t>& insertedStarts);

// The edit in lines that `change` just made to `text` (read before the text changes again).
LineEdit lineEdit(const PaneText& text, const PaneText::Change& change);

}  // namespace brindleaf
