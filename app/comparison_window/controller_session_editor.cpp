/*
 * Creates the controller of the comparison editor, hands it a session's texts and comparison
 * results, and cuts off its reports before it is destroyed.
 */
#include "app/comparison_window/controller_session_editor.h"

#include "app/editor/editor_pane.h"

namespace brindleaf {

ControllerSessionEditor::ControllerSessionEditor() : m_controller(std::make_unique<CompareEditorController>()) {}

ControllerSessionEditor::~ControllerSessionEditor() {
    // Members are destroyed after this body, so the controller is still whole here, and whatever
    // it reports during its own teardown no longer reaches a session.
    m_controller->setDelegate(nullptr);
}

void ControllerSessionEditor::showTexts(PaneText& left, PaneText& right, QUndoStack& undoStack) {
    m_controller->setUndoStack(undoStack);
    m_controller->showTexts(left, right);
}

void ControllerSessionEditor::showComparison(std::optional<DiffLayout> layout,
                                             std::vector<std::optional<InlineChanges>> inlineChanges,
                                             const std::vector<MovedBlock>& movedBlocks,
                                             std::optional<std::int64_t> currentDifference) {
    m_controller->showComparison(std::move(layout), std::move(inlineChanges), movedBlocks, currentDifference);
}

}  // namespace brindleaf
