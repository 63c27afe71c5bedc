#pragma once

#include <optional>

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTextEdit>
#include <QUrl>

namespace brindleaf {

class EditorPane;

// The text view of one editor pane: a QTextEdit over the pane's own document layout that lets its
// pane draw decorations behind the text and markers over it, expands a fold on a single click on
// its marker, reports focus, hands dropped files to its pane instead of inserting them, keeps the
// stand-ins of line-breaking characters through copy and paste, sends undo and redo to the
// window's one undo stack, and takes part in the find commands ("usesFindBar"), handing their
// actions to its window.
class DiffTextView : public QTextEdit {
    Q_OBJECT

public:
    explicit DiffTextView(QWidget* parent = nullptr);

    EditorPane* pane() const noexcept { return m_pane; }
    void setPane(EditorPane* pane) noexcept { m_pane = pane; }

    // Keeps a strip of this width left of the text for the line-number ruler.
    void setRulerThickness(int thickness);
    int rulerThickness() const noexcept { return m_rulerThickness; }

    // Scrolls the caret into view, as `ensureCursorVisible` does, also inside a long line.
    void revealCursor();

    // The file URLs a drop carries; empty when it carries none.
    static QList<QUrl> droppedFileURLs(const QMimeData* data);

    // What an input method reads of the caret's line: in a long line, the text around the caret and
    // the caret's place as its windows draw it.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // A find command for this view (`TextFinder::Action`); the window acts on it.
    Q_INVOKABLE void performTextFinderAction(int action) { emit textFinderActionRequested(action); }

signals:
    void resized();
    void textFinderActionRequested(int action);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void placeRuler();
    // QTextEdit puts the caret of a line it did not lay out at the line's start and scrolls there;
    // inside a long line the pane's layout knows the caret's place. `offset`: the horizontal
    // scroll offset before QTextEdit scrolled.
    void keepLongLineCursorInView(int offset);
    // Inserts the text a key types when the caret is in a long line; false when the key is not
    // plain typing there.
    bool typeIntoLongLine(QKeyEvent& event);
    // Moves the caret one character along a long line, or deletes one character there, for the
    // keys that do so; false when the key is not one of those or the line's text leaves it to Qt.
    bool moveInLongLine(QKeyEvent& event);
    bool deleteInLongLine(QKeyEvent& event);
    // The caret's answer to an input method inside a long line; nothing elsewhere.
    std::optional<QVariant> longLineInputMethodQuery(Qt::InputMethodQuery query) const;
    // Keeps the caret of a long line inside the view vertically, as QTextEdit would.
    void revealLongLineCaretRow();
    // Qt's text control measures the caret through the line's own layout at every blink, which in a
    // long line just edited means analysing all of its text again: there the control's blink is
    // taken over and the caret drawn by the line's windows.
    bool isCaretBlink() const;
    void blinkLongLineCaret(bool shown);
    void stopLongLineBlink();
    void followLongLineCaret();

    EditorPane* m_pane = nullptr;  // cleared by the pane when it goes
    int m_rulerThickness = 0;
    // What a fine-grained wheel turned with Ctrl held, short of a whole zoom step.
    int m_zoomDelta = 0;
    QObject* m_control = nullptr;  // Qt's text control inside this view
    bool m_blinksLongLine = false;
    bool m_longLineCaretShown = false;
    QElapsedTimer m_doubleClick;
};

}  // namespace brindleaf
