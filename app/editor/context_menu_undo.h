#pragma once

class QMenu;
class QUndoStack;

namespace brindleaf::ContextMenuUndo {

// Points the Undo and Redo items of a text view's standard context menu at `stack`: the document's
// own undo would skip the steps the window's stack keeps (the other pane's, the named ones).
void useStack(QMenu& menu, QUndoStack& stack, bool readOnly);

}  // namespace brindleaf::ContextMenuUndo
