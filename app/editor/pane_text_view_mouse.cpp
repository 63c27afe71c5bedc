// The mouse: selecting by clicks and drags, the middle button's paste, and dragging text and
// dropping text or files.

#include "app/editor/pane_text_view.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMimeData>
#include <QScrollBar>

#include "app/editor/placeholder_characters.h"

namespace brindleaf {

// Picks the local files out of a drop, so one file and one web link give just the file. Null data
// or data without URLs gives an empty list, which the drag handlers take to mean that the drop is
// text or nothing.
QList<QUrl> PaneTextView::droppedFileURLs(const QMimeData* data) {
    QList<QUrl> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files.append(url);
    return files;
}

// MARK: - Mouse

void PaneTextView::mousePressEvent(QMouseEvent* event) {
    if (!m_text || !m_layout) return;
    // Qt delivers the second click of a double click separately, so every press is a single click.
    if (event->button() == Qt::LeftButton && m_hooks) {
        // The hooks measure in the document's height, so the scroll is added to the pointer's y. A
        // click they take leaves caret and selection alone.
        const double y = event->position().y() + verticalScrollBar()->value();
        if (m_hooks->takesClick(y)) {
            event->accept();
            return;
        }
    }
    // The middle button does its paste on release, so its press isn't needed here.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // Text still being composed is put in first. The hit test below then gives a position in the
    // text that includes it.
    if (!m_preedit.isEmpty()) QGuiApplication::inputMethod()->commit();
    const QPoint point = event->position().toPoint();
    m_mightStartDrag = false;
    m_pressPoint = point;
    m_lastMousePoint = point;
    m_mousePressed = true;
    m_preferredX.reset();
    // The timer was started by the double click. A press before it runs out and near the same
    // point counts as the third click; one farther away is an ordinary press.
    if (m_tripleClick.isActive() &&
        (point - m_tripleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        // A third click: the line with its line feed.
        m_tripleClick.stop();
        // The line is the one holding the double click's caret, so the pointer needn't be
        // hit-tested again. In "abc def\nghi\n" a third click on the first line selects 0 to 8,
        // the line feed included.
        const int line = m_text->lineOf(m_selection.position);
        const int end = line + 1 < m_text->lineCount() ? m_text->lineStart(line + 1) : m_text->size();
        m_unit = Unit::line;
        m_unitSelection = PaneSelection{m_text->lineStart(line), end};
        moveSelection(m_unitSelection);
        return;
    }
    const int position = hitTest(point);
    // Shift keeps the anchor and moves the caret. After a double or triple click it grows the
    // selection by whole words or lines instead.
    if (event->modifiers() == Qt::ShiftModifier) {
        if (m_unit != Unit::none)
            extendByUnits(position, point.x() + horizontalScrollBar()->value());
        else
            moveSelection(PaneSelection{m_selection.anchor, position});
        return;
    }
    // A plain press ends word or line selecting, which otherwise lasts beyond the release so that
    // Shift+click can use it.
    m_unit = Unit::none;
    // The exact hit test is what keeps a press in the empty space beside selected text from
    // counting as a press on it.
    if (hasSelection() && position >= m_selection.start() && position <= m_selection.end() &&
        m_layout->hitTest(QPointF(point + scrollOffset()), Qt::ExactHit) != -1) {
        // Perhaps the start of dragging the selection; a release without a drag places the caret.
        m_mightStartDrag = true;
        return;
    }
    moveSelection(PaneSelection::caret(position));
    if (!m_readOnly) revealCursor();
}

// Grows the selection from the unit first clicked, held in m_unitSelection, to the pointer. Here x
// includes the horizontal scroll, to match caretX.
void PaneTextView::extendByUnits(int position, double x) {
    // Back inside the first unit, the selection is that unit again and no less.
    if (position >= m_unitSelection.start() && position <= m_unitSelection.end()) {
        moveSelection(m_unitSelection);
        return;
    }
    if (m_unit == Unit::line) {
        const int line = m_text->lineOf(position);
        if (position < m_unitSelection.start()) {
            // Going upwards the anchor moves to the first unit's far end, so that unit stays
            // selected. In "ab\ncd\nef" with the second line as 3 to 6, dragging into the first
            // gives anchor 6 and caret 0.
            moveSelection(PaneSelection{m_unitSelection.end(), m_text->lineStart(line)});
        } else {
            const int end = line + 1 < m_text->lineCount() ? m_text->lineStart(line + 1) : m_text->size();
            moveSelection(PaneSelection{m_unitSelection.start(), end});
        }
        return;
    }
    // By words: to the nearer edge of the word under the pointer, the first word kept.
    const auto [from, to] = wordAt(position);
    // With no word under the pointer the selection waits as it is until one is reached.
    if (from == to) return;
    const double fromX = caretX(from), toX = caretX(to);
    if (x < fromX || x > toX) return;
    const int anchor = position < m_unitSelection.start() ? m_unitSelection.end() : m_unitSelection.start();
    // For a word drawn from x 40 to 80, a pointer at 50 is 10 from the left and 30 from the right,
    // so the caret goes to the word's start; at 70 it goes to its end.
    moveSelection(PaneSelection{anchor, x - fromX < toX - x ? from : to});
}

void PaneTextView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_text || !m_layout || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint point = event->position().toPoint();
    m_lastMousePoint = point;
    if (m_mightStartDrag) {
        // Small movements of the hand don't start a drag. Until the distance is passed the
        // selection stays unchanged, so the release can still count as a click.
        if ((point - m_pressPoint).manhattanLength() > QApplication::startDragDistance()) startDrag();
        return;
    }
    // A double click clears m_mousePressed but sets m_unit, so the move after it still selects, by
    // words.
    if (!m_mousePressed && m_unit == Unit::none) return;
    const int position = hitTest(point);
    if (m_unit != Unit::none)
        extendByUnits(position, point.x() + horizontalScrollBar()->value());
    else
        moveSelection(PaneSelection{m_selection.anchor, position});
    emit selectionChanged();
    // Held past the edge, the view scrolls on its own, faster the farther out.
    if (viewport()->rect().contains(point))
        m_autoScroll.stop();
    else if (!m_autoScroll.isActive())
        m_autoScroll.start(100, this);
}

void PaneTextView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_text || !m_layout) return;
    // Stopped before anything else, so no release leaves the view scrolling on its own.
    m_autoScroll.stop();
    const QPoint point = event->position().toPoint();
    if (m_mightStartDrag && (event->button() & Qt::LeftButton)) {
        m_mightStartDrag = false;
        m_mousePressed = false;
        moveSelection(PaneSelection::caret(hitTest(point)));
        return;
    }
    // The selection clipboard is filled once, at the end of the drag, and not at each move.
    if (m_mousePressed) {
        m_mousePressed = false;
        copyToSelectionClipboard();
        emit selectionChanged();
    } else if (event->button() == Qt::MiddleButton && !m_readOnly &&
               QGuiApplication::clipboard()->supportsSelection()) {
        // The caret goes to the pointer first, because the paste goes in at the caret.
        moveSelection(PaneSelection::caret(hitTest(point)));
        if (const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Selection))
            insertFromMimeData(*data);
    }
}

void PaneTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!m_text || !m_layout || event->button() != Qt::LeftButton) return;
    if (!m_preedit.isEmpty()) QGuiApplication::inputMethod()->commit();
    const QPoint point = event->position().toPoint();
    const int position = hitTest(point);
    m_mightStartDrag = false;
    m_mousePressed = false;
    m_preferredX.reset();
    const int line = m_text->lineOf(position);
    // An empty line has no word, so the double click leaves a bare caret there.
    PaneSelection selection = PaneSelection::caret(position);
    if (m_text->lineLength(line) > 0) {
        const auto [from, to] = wordAt(position);
        selection = PaneSelection{from, to};
    }
    m_unit = Unit::word;
    m_unitSelection = selection;
    m_tripleClickPoint = point;
    // Lets mousePressEvent recognise a third click, together with the point stored above.
    m_tripleClick.start(QApplication::doubleClickInterval(), this);
    moveSelection(selection);
    copyToSelectionClipboard();
}

void PaneTextView::startDrag() {
    // A release that still arrives (the drag went nowhere) places the caret, as Qt's editor does.
    m_mousePressed = false;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(selectedPlainText());
    drag->setMimeData(data);
    // Read-only text can be dragged out as a copy, but no move is offered, since that would take
    // it away here.
    const Qt::DropActions actions = m_readOnly ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction;
    const Qt::DropAction action = drag->exec(actions, Qt::MoveAction);
    // A move into another widget takes the text out of this one; a move within it did so itself.
    if (action == Qt::MoveAction && drag->target() != viewport() && drag->target() != this) removeSelection();
}

void PaneTextView::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedFileURLs(event->mimeData()).isEmpty()) {
        // Set to copy even if a move was offered, so the source isn't told that its files have
        // been moved away. Read-only views take files as well.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    if (m_readOnly || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void PaneTextView::dragMoveEvent(QDragMoveEvent* event) {
    if (!droppedFileURLs(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    if (m_readOnly || !event->mimeData()->hasText() || !m_text) {
        event->ignore();
        return;
    }
    // Where the text would land shows as a caret.
    m_dropCaret = hitTest(event->position().toPoint());
    viewport()->update();
    event->acceptProposedAction();
    // Held near the edge, the view scrolls as when selecting.
    const QRect inner = viewport()->rect().adjusted(20, 20, -20, -20);
    // For a viewport 300 high the inner area runs from y 20 to 279, so a pointer at 10 scrolls up
    // one step and one at 290 down. The step is repeated with each drag move that arrives there.
    const QPoint point = event->position().toPoint();
    if (!inner.contains(point)) {
        if (point.y() < inner.top()) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        if (point.y() > inner.bottom()) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    }
}

void PaneTextView::dragLeaveEvent(QDragLeaveEvent* event) {
    m_dropCaret.reset();
    viewport()->update();
    event->accept();
}

void PaneTextView::dropEvent(QDropEvent* event) {
    // The drop caret goes first, whichever way the drop then ends.
    m_dropCaret.reset();
    viewport()->update();
    const QList<QUrl> files = droppedFileURLs(event->mimeData());
    if (!files.isEmpty()) {
        if (m_hooks) m_hooks->didReceiveDroppedFiles(files);
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    // Read-only views and data without usable text both end as nullopt, and the drop is refused.
    const std::optional<std::u16string> text =
        m_readOnly || !m_text ? std::nullopt : PlaceholderCharacters::pastedText(*event->mimeData());
    if (!text) {
        event->ignore();
        return;
    }
    int at = hitTest(event->position().toPoint());
    std::vector<Edit> edits;
    // Just a move that started in this view removes the selection here. startDrag leaves such a
    // move alone, so the text isn't removed twice.
    const bool movesOwnText = event->dropAction() == Qt::MoveAction &&
                              (event->source() == this || event->source() == viewport()) && hasSelection();
    if (movesOwnText) {
        // Out of the selection and in at the drop, as one step; a drop inside the selection lands at
        // its start.
        const int from = m_selection.start(), length = m_selection.end() - from;
        edits.push_back(Edit{from, length, {}});
        // The insertion is counted in the text as it is after the removal. In "abc def" with 0 to
        // 4 dragged to 7, at becomes 3 and the result is "defabc ". A drop at 2, inside the
        // selection, gives max(0, -2), so 0.
        if (at > from) at = std::max(from, at - length);
    }
    edits.push_back(Edit{at, 0, *text});
    apply(PaneEditStep::Kind::other, std::move(edits), PaneSelection::caret(at + static_cast<int>(text->size())));
    event->acceptProposedAction();
    revealCursor();
}

}  // namespace brindleaf
