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

void ControllerSessionEditor::setDocument(const Document& document, PaneSide side) {
    switch (document.kind) {
        case Document::Kind::text:
            m_controller->setDocument(PaneDocument::makeText(document.text, document.lines), side);
            break;
        case Document::Kind::empty: m_controller->setDocument(PaneDocument::makeEmpty(), side); break;
        case Document::Kind::binary: m_controller->setDocument(PaneDocument::makeBinary(), side); break;
    }
}

void ControllerSessionEditor::showComparison(std::optional<DiffLayout> layout,
                                             std::vector<std::optional<InlineChanges>> inlineChanges,
                                             const std::vector<MovedBlock>& movedBlocks,
                                             std::optional<std::int64_t> currentDifference) {
    m_controller->showComparison(std::move(layout), std::move(inlineChanges), movedBlocks, currentDifference);
}

void ControllerSessionEditor::replaceText(const std::u16string& text, const std::string& actionName, PaneSide side) {
    // The caret moves this causes are not the user's.
    m_controller->setPerformingProgrammaticChange(true);
    m_controller->pane(side).replaceText(text, QString::fromStdString(actionName), m_controller->undoManager());
    m_controller->setPerformingProgrammaticChange(false);
}

void ControllerSessionEditor::editorTextDidChange(CompareEditorController&, PaneSide side) {
    if (m_delegate) m_delegate->editorTextDidChange(side);
}

void ControllerSessionEditor::editorDocumentDidBecomeReady(CompareEditorController&, PaneSide side) {
    if (m_delegate) m_delegate->editorDocumentDidBecomeReady(side);
}

void ControllerSessionEditor::editorDidFocus(CompareEditorController&, PaneSide side) {
    if (m_delegate) m_delegate->editorDidFocus(side);
}

void ControllerSessionEditor::editorDidEditLines(CompareEditorController&, std::optional<LineEdit> edit,
                                                 PaneSide side) {
    if (m_delegate) m_delegate->editorDidEditLines(edit, side);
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
