/*
 * Finds the undo and redo items of a menu by object name and rewires them to a `QUndoStack`,
 * leaving the other items alone.
 */
#include "app/editor/context_menu_undo.h"

#include <QAction>
#include <QMenu>
#include <QUndoStack>

namespace brindleaf::ContextMenuUndo {

void useStack(QMenu& menu, QUndoStack& stack, bool readOnly) {
    for (QAction* action : menu.actions()) {
        if (action->objectName() == QLatin1String("edit-undo")) {
            // Drops the connections made earlier, or one click would run the old handler as well.
            action->disconnect();
            action->setEnabled(stack.canUndo() && !readOnly);
            QObject::connect(action, &QAction::triggered, &stack, &QUndoStack::undo);
        } else if (action->objectName() == QLatin1String("edit-redo")) {
            action->disconnect();
            action->setEnabled(stack.canRedo() && !readOnly);
            QObject::connect(action, &QAction::triggered, &stack, &QUndoStack::redo);
        }
    }
}

}  // namespace brindleaf::ContextMenuUndo
