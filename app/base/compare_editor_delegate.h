#pragma once

#include <cstdint>
#include <optional>

#include <QList>
#include <QUrl>

#include "core/base/pane_side.h"
#include "core/diff/sync_point.h"

namespace brindleaf {

// What the comparison editor reports to its owner (edits of the texts reach their owner from the
// texts): the comparison session's one interface with the editor's views, and without widgets. The
// editor holds its delegate without owning it; the owner clears it (or outlives the editor).
class CompareEditorDelegate {
public:
    virtual ~CompareEditorDelegate() = default;

    // A side's text view took the keyboard focus.
    virtual void editorDidFocus(PaneSide side) = 0;
    // After every selection change: the caret's 0-based line and UTF-16 column.
    virtual void editorDidMoveCursor(std::int64_t line, std::int64_t column, PaneSide side, bool byUser) = 0;
    // The user picked a difference in the gutter or the overview bar.
    virtual void selectDifference(std::int64_t index, bool reveal) = 0;
    // The user asked to copy a difference across.
    virtual void copyDifference(std::int64_t index, TransferDirection direction) = 0;
    // Files were dropped on a side; answers whether the drop was taken.
    virtual bool handleDrop(const QList<QUrl>& files, PaneSide side) = 0;
    // A side's document, built in the background, is shown and takes edits.
    virtual void editorDocumentDidBecomeReady(PaneSide /*side*/) {}
};

}  // namespace brindleaf
