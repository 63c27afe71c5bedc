#include "app/comparison_window/controller_session_editor.h"

#include "core/base/file_url.h"

#include <QString>

#include "app/editor/editor_pane.h"

namespace brindleaf {

ControllerSessionEditor::ControllerSessionEditor() : m_controller(std::make_unique<CompareEditorController>()) {
    m_controller->setDelegate(this);
}

ControllerSessionEditor::~ControllerSessionEditor() {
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

void ControllerSessionEditor::editorDocumentDidBecomeReady(CompareEditorController&, PaneSide side) {
    if (m_delegate) m_delegate->editorDocumentDidBecomeReady(side);
}

void ControllerSessionEditor::editorDidFocus(CompareEditorController&, PaneSide side) {
    if (m_delegate) m_delegate->editorDidFocus(side);
}

void ControllerSessionEditor::editorDidMoveCursor(CompareEditorController&, std::int64_t line, std::int64_t column,
                                                  PaneSide side, bool byUser) {
    if (m_delegate) m_delegate->editorDidMoveCursor(line, column, side, byUser);
}

void ControllerSessionEditor::selectDifference(std::int64_t index, bool) {
    if (m_delegate) m_delegate->editorDidSelectDifference(index);
}

void ControllerSessionEditor::copyDifference(std::int64_t index, TransferDirection direction) {
    if (m_delegate) m_delegate->editorDidRequestCopy(index, direction);
}

bool ControllerSessionEditor::handleDrop(const QList<QUrl>& files, PaneSide side) {
    if (!m_delegate) return false;
    std::vector<std::filesystem::path> paths;
    for (const QUrl& url : files) {
        // The encoded form keeps a name's bytes even where they are not UTF-8.
        if (!url.isLocalFile()) continue;
        if (std::optional<std::filesystem::path> path = FileUrl::toPath(url.toEncoded().toStdString()))
            paths.push_back(std::move(*path));
    }
    return m_delegate->editorDidReceiveDrop(paths, side);
}

}  // namespace brindleaf
