#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>

class QUndoStack;

namespace brindleaf {

// The text view of the merge result: plain, unwrapped text whose line-breaking characters show as
// stand-ins (kept through copy and paste), undo and redo on the editor's named undo stack, and the
// application's find commands ("usesFindBar"), handed to its owner.
class MergeTextView : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit MergeTextView(QWidget* parent = nullptr);

    void setUndoStack(QUndoStack* stack) { m_undoStack = stack; }
    // Keeps a strip of this width left of the text for `ruler`, which it places there.
    void setRuler(QWidget* ruler, int thickness);

    // What the ruler needs of the layout: the first block shown and a block's place in the
    // viewport.
    QTextBlock firstShownBlock() const { return firstVisibleBlock(); }
    QRectF blockRect(const QTextBlock& block) const;

    // A find command for this view (`TextFinder::Action`); its owner acts on it.
    Q_INVOKABLE void performTextFinderAction(int action) { emit textFinderActionRequested(action); }

signals:
    void textFinderActionRequested(int action);
    void resized();
    // The palette changed (a switch between light and dark): colours are picked again.
    void appearanceChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void placeRuler();

    QPointer<QUndoStack> m_undoStack;
    QPointer<QWidget> m_ruler;
    int m_rulerThickness = 0;
};

}  // namespace brindleaf
