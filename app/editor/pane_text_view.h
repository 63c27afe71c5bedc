#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QUrl>

#include "app/editor/pane_text_layout.h"
#include "app/editor/pane_text_view_hooks.h"
#include "app/text/pane_edit_step.h"
#include "app/text/pane_selection.h"
#include "app/text/pane_text.h"

class QMenu;
class QMimeData;
class QUndoStack;

namespace brindleaf {

// The text view of one editor pane: a plain-text editor over the pane's `PaneText`, laid out and
// drawn by its `PaneTextLayout`, that behaves as Qt's own text editor does for a user (typing,
// caret movement by characters, words, lines, pages and the whole text, with Shift selecting;
// mouse selection with double and triple clicks and drag scrolling; cut, copy and paste, the X11
// selection pasted with the middle button; dragging selected text; input methods; the standard
// context menu; a blinking caret; read-only text that stays selectable) and adds what a pane
// needs: its owner (`PaneTextViewHooks`) draws behind the text and over it, may take a click first
// (a fold marker), hears of focus, dropped files (never inserted as text) and Ctrl+wheel zoom;
// undo and redo go to the window's one undo stack, and the find commands reach it ("usesFindBar").
// It never reads or lays out a whole line: a caret, a click or an edit in a line of millions of
// characters costs what it costs in a short one.
//
// Every edit it makes goes through `PaneText::replace` and is pushed on the undo stack as a
// `PaneEditStep`; an edit made by anyone else moves its selection as `PaneSelection::adjusted` says.
//
// The shell's Edit menu and find commands read it through its properties (`readOnly`,
// `hasSelectedText`, `selectedPlainText`, `undoAvailable`, `redoAvailable`) and `revealCursor`,
// without knowing the editor.
class PaneTextView : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool hasSelectedText READ hasSelection)
    Q_PROPERTY(QString selectedPlainText READ selectedPlainText)
    Q_PROPERTY(bool undoAvailable READ isUndoAvailable)
    Q_PROPERTY(bool redoAvailable READ isRedoAvailable)

public:
    explicit PaneTextView(QWidget* parent = nullptr);
    ~PaneTextView() override;

    // What it shows and where its edits go; the view follows the text's changes and the layout's
    // update requests from here on. Neither is owned.
    void setText(PaneText* text, PaneTextLayout* layout);
    PaneText* text() const noexcept { return m_text; }
    PaneTextLayout* textLayout() const noexcept { return m_layout; }
    void setUndoStack(QUndoStack* stack) noexcept { m_undoStack = stack; }
    QUndoStack* undoStack() const noexcept { return m_undoStack; }

    // The owner's side of the view; none gives a plain editor. Not owned; the owner clears it when
    // it goes before the view.
    PaneTextViewHooks* hooks() const noexcept { return m_hooks; }
    void setHooks(PaneTextViewHooks* hooks) noexcept { m_hooks = hooks; }

    PaneSelection selection() const noexcept { return m_selection; }
    // Moves the caret and selection (clamped, never inside a pair) without scrolling; emits
    // `selectionChanged` and, where the caret moved, `cursorPositionChanged`.
    void setSelection(PaneSelection selection);
    bool hasSelection() const noexcept { return !m_selection.isEmpty(); }
    // The selected text, as copy gives it.
    std::u16string selectedText() const;
    QString selectedPlainText() const;

    // A read-only view stays selectable by mouse and keyboard and is searched, but takes no edit.
    bool isReadOnly() const noexcept { return m_readOnly; }
    void setReadOnly(bool readOnly);

    bool isUndoAvailable() const;
    bool isRedoAvailable() const;

    // Replaces units [position, position + removed) by `inserted` as an edit of the user's (one
    // undo step, the caret after what was inserted), as assistive technology edits; false when
    // read-only.
    bool replaceAsUser(int position, int removed, std::u16string_view inserted);

    // Replaces each range [position, position + removed) by its text (in text order, none
    // overlapping) as one step of kind named called `name`, that merges with no typing before or
    // after it: an operation of the owner's, such as a conflict's resolution. The text reports it as
    // one change over the stretch the ranges span; the selection moves as for anyone else's edits
    // of each range. False when read-only or when it changed nothing.
    struct Replacement {
        int position = 0;
        int removed = 0;
        std::u16string inserted;
    };
    bool replaceAsNamedStep(std::vector<Replacement> replacements, const QString& name);
    // The step on top of the undo stack takes no more typing.
    void breakUndoCoalescing();

    // Keeps a strip of this width left of the text for the line-number ruler: a child of the view
    // given here, else its line-number ruler view.
    void setRulerThickness(int thickness);
    void setRuler(QWidget* ruler);
    int rulerThickness() const noexcept { return m_rulerThickness; }

    // Scrolls the caret into view (horizontally too, also inside a long line).
    Q_INVOKABLE void revealCursor();
    // The caret's rectangle in viewport coordinates; of any text position with `position`.
    QRect cursorRect() const;
    QRect cursorRect(int position) const;
    // The text position nearest to a point of the viewport.
    int hitTest(QPoint point) const;

    // The file URLs a drop carries; empty when it carries none.
    static QList<QUrl> droppedFileURLs(const QMimeData* data);

    // The menu a right click opens: Qt's standard items for plain text, with their texts, keys and
    // enabled states, undo and redo on the undo stack. The caller owns it.
    QMenu* createStandardContextMenu();

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // A find command for this view (`TextFinder::Action`); the window acts on it.
    Q_INVOKABLE void performTextFinderAction(int action) { emit textFinderActionRequested(action); }

public slots:
    // The Edit menu's commands (the menu bar finds them by name on the focused widget).
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void selectAll();

signals:
    void resized();
    void textFinderActionRequested(int action);
    void cursorPositionChanged();
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool event(QEvent* event) override;  // ShortcutOverride for the keys it takes
    // Tab is typed while the text can be edited.
    bool focusNextPrevChild(bool next) override;

private:
    enum class Step { nextCharacter, previousCharacter, nextWord, previousWord };
    // One replacement of an edit: `removed` units at `position` (in the text as the replacements
    // before it left it) become `inserted`.
    struct Edit {
        int position = 0;
        int removed = 0;
        std::u16string inserted;
    };

    QPoint scrollOffset() const;
    PaneSelection clamped(PaneSelection selection) const;
    // Moves the selection; `forceSelectionSignal` emits `selectionChanged` even where it is the
    // same, as Qt's editor does for every selecting key and drag.
    void moveSelection(PaneSelection selection, bool forceSelectionSignal = false);
    void textChanged(const PaneText::Change& change);
    void textReset();
    void updateScrollBars();
    void placeRuler();

    // Caret movement.
    std::optional<int> step(int position, Step step) const;
    std::optional<int> verticalStep(int position, bool down, double x) const;
    int fragmentCount(int line) const;
    bool isRightToLeft(int line) const;
    double caretX(int position) const;
    bool moveByKey(QKeyEvent& event);
    void moveByPage(bool down, bool select);
    std::pair<int, int> wordAt(int position) const;

    // Editing.
    bool editByKey(QKeyEvent& event);
    void apply(PaneEditStep::Kind kind, std::vector<Edit> edits, PaneSelection after);
    void replaceSelection(std::u16string_view text, PaneEditStep::Kind kindWithoutSelection);
    void removeSelection();
    void insertFromMimeData(const QMimeData& data);
    static bool isAcceptableInput(const QKeyEvent& event);
    static bool isCommonEditShortcut(const QKeyEvent& event);
    void copyToSelectionClipboard();

    // Mouse.
    void extendByUnits(int position, double x);
    void startDrag();

    // Caret blinking.
    void restartBlink();
    void stopBlink();

    QPointer<PaneText> m_text;
    QPointer<PaneTextLayout> m_layout;
    QPointer<QUndoStack> m_undoStack;
    QPointer<QWidget> m_ruler;
    PaneTextViewHooks* m_hooks = nullptr;
    PaneSelection m_selection;
    bool m_readOnly = false;
    bool m_applyingEdit = false;
    int m_rulerThickness = 0;
    // The x a caret moving up and down keeps, in content coordinates.
    std::optional<double> m_preferredX;
    QBasicTimer m_blink;
    bool m_caretShown = false;
    // What a fine-grained wheel turned with Ctrl held, short of a whole zoom step.
    int m_zoomDelta = 0;

    // The word of a double click or the line of a triple click, which a drag then extends by whole
    // words or lines.
    enum class Unit { none, word, line };
    Unit m_unit = Unit::none;
    PaneSelection m_unitSelection;
    QBasicTimer m_tripleClick;
    QPoint m_tripleClickPoint;
    bool m_mousePressed = false;
    bool m_mightStartDrag = false;
    QPoint m_pressPoint;
    QPoint m_lastMousePoint;
    QBasicTimer m_autoScroll;
    std::optional<int> m_dropCaret;
    // The input method's composition shown at the caret.
    QString m_preedit;
    bool m_hidesCaretForPreedit = false;
};

}  // namespace brindleaf
