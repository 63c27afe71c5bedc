#pragma once

#include <QPointer>
#include <QTextDocument>
#include <QUndoCommand>

namespace brindleaf {

// One text-document undo level on a window's named undo stack. The document made the change
// already when it is pushed, so the first redo does nothing.
class PaneUndoStep : public QUndoCommand {
public:
    PaneUndoStep(QTextDocument* document, const QString& name) : QUndoCommand(name), m_document(document) {}

    void undo() override {
        if (m_document) m_document->undo();
    }
    void redo() override {
        if (m_isFirstRedo) {
            m_isFirstRedo = false;
            return;
        }
        if (m_document) m_document->redo();
    }

private:
    QPointer<QTextDocument> m_document;
    bool m_isFirstRedo = true;
};

}  // namespace brindleaf
