// The view itself: its text and selection, scrolling, painting, the caret's blinking and focus.
// What keys, the mouse, the clipboard and input methods do is in the other pane_text_view_*.cpp.

#include "app/editor/pane_text_view.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QUndoStack>
#include <QWheelEvent>

#include "app/editor/pane_text_accessibility.h"
#include "app/editor/utf16_units.h"

namespace brindleaf {

namespace {

// Qt's editor scrolls by this much a wheel step line and keeps this margin beside a revealed caret.
constexpr int kScrollStep = 20;
constexpr int kRevealMargin = 5;

}  // namespace

// Focus by Tab and click, the input-method attribute and drop acceptance are set here, before any
// text is attached. With no text and no layout the view is already usable: positions clamp to 0,
// the scroll ranges are empty and nothing is drawn.
PaneTextView::PaneTextView(QWidget* parent) : QAbstractScrollArea(parent) {
    PaneTextAccessibility::follow(this);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setInputMethodHints(Qt::ImhMultiLine);
    setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // Qt fills the viewport with this colour before `paintEvent` runs, so painting never clears it
    // first, and a paint that returns early leaves a plain background.
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(kScrollStep);
    verticalScrollBar()->setSingleStep(kScrollStep);
    // The application's find commands reach the focused text view that uses the find bar.
    setProperty("usesFindBar", true);
}

PaneTextView::~PaneTextView() = default;

// Either pointer may be null, and passing the same pair again doesn't connect it twice, because
// all connections to this view are dropped first.
void PaneTextView::setText(PaneText* text, PaneTextLayout* layout) {
    if (m_text) disconnect(m_text, nullptr, this, nullptr);
    if (m_layout) disconnect(m_layout, nullptr, this, nullptr);
    m_text = text;
    m_layout = layout;
    // Before the view's own: assistive technologies hear of an edit before the caret it moves.
    PaneTextAccessibility::follow(this);
    if (m_text) {
        connect(m_text, &PaneText::changed, this, &PaneTextView::textChanged);
        connect(m_text, &PaneText::textReset, this, &PaneTextView::textReset);
    }
    if (m_layout) {
        // The layout reports rectangles in content coordinates, so the scroll offset is taken off,
        // and the result is rounded outwards to repaint partly covered pixels too. With `this` as
        // the context object, the `disconnect` calls above remove this lambda as well.
        connect(m_layout, &PaneTextLayout::updateRequested, this, [this](const QRectF& rect) {
            viewport()->update(rect.translated(-QPointF(scrollOffset())).toAlignedRect());
        });
        connect(m_layout, &PaneTextLayout::documentSizeChanged, this, &PaneTextView::updateScrollBars);
    }
    // The old selection may lie beyond the end of the new text. It is cut to fit directly, without
    // `moveSelection`, so neither selection signal is emitted here.
    m_selection = clamped(m_selection);
    m_preferredX.reset();
    updateScrollBars();
    viewport()->update();
}

QPoint PaneTextView::scrollOffset() const {
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// Brings both ends into 0..size and off the middle of a surrogate pair. In a text of four units,
// `a`, high surrogate, low surrogate, `b`, position 2 becomes 1, while 1 and 3 stay. Positions 0
// and size skip the pair test, as there is no unit on one side of them to read.
PaneSelection PaneTextView::clamped(PaneSelection selection) const {
    const int size = m_text ? m_text->size() : 0;
    const auto clamp = [&](int at) {
        at = std::clamp(at, 0, size);
        if (at > 0 && at < size && Utf16Units::isLowSurrogate(m_text->at(at)) &&
            Utf16Units::isHighSurrogate(m_text->at(at - 1)))
            --at;
        return at;
    };
    return PaneSelection{clamp(selection.anchor), clamp(selection.position)};
}

// For moves that start a new column: the x kept for going up and down is forgotten.
// `moveSelection` leaves it alone, so code that must keep the column calls that instead.
void PaneTextView::setSelection(PaneSelection selection) {
    m_preferredX.reset();
    moveSelection(selection);
}

// The new selection is stored before any signal goes out, so a slot that asks for it gets the new
// one.
void PaneTextView::moveSelection(PaneSelection selection, bool forceSelectionSignal) {
    selection = clamped(selection);
    const PaneSelection old = m_selection;
    m_selection = selection;
    if (old != selection) {
        viewport()->update();
        restartBlink();
    }
    if (old.position != selection.position) emit cursorPositionChanged();
    const bool had = !old.isEmpty(), has = !selection.isEmpty();
    // A bare caret going from 3 to 5 changes no selection, so only `cursorPositionChanged` is
    // emitted. Going from {2, 5} to {2, 7} emits both, and collapsing {2, 5} to {5, 5} emits only
    // `selectionChanged`, as the caret stayed at 5.
    if (forceSelectionSignal || had != has || (has && old != selection)) emit selectionChanged();
    if (old != selection) updateMicroFocus();
}

// Takes the range by its start and end, so a selection made backwards, anchor 7 and caret 3, also
// gives units 3 up to 7.
std::u16string PaneTextView::selectedText() const {
    if (!m_text || m_selection.isEmpty()) return {};
    return std::u16string(m_text->slice(m_selection.start(), m_selection.end()));
}

QString PaneTextView::selectedPlainText() const {
    return Utf16Units::toQString(selectedText());
}

void PaneTextView::setReadOnly(bool readOnly) {
    if (readOnly == m_readOnly) return;
    m_readOnly = readOnly;
    // As Qt's editor: an input method only where text can be typed.
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    // The caret has to change between blinking and still at once, not at the next move.
    if (hasFocus()) restartBlink();
    updateMicroFocus();
}

// False as well once the stack has been destroyed, since the `QPointer` to it is then null.
bool PaneTextView::isUndoAvailable() const {
    return m_undoStack && !m_readOnly && m_undoStack->canUndo();
}
bool PaneTextView::isRedoAvailable() const {
    return m_undoStack && !m_readOnly && m_undoStack->canRedo();
}

void PaneTextView::textChanged(const PaneText::Change& change) {
    // An edit of this view places its own caret afterwards.
    if (m_applyingEdit) return;
    // The preferred x survives this, unlike in `setSelection` and `textReset`.
    moveSelection(m_selection.adjusted(change));
}

void PaneTextView::textReset() {
    m_preferredX.reset();
    moveSelection(PaneSelection{});
    updateScrollBars();
    viewport()->update();
}

// A range is what doesn't fit in the viewport. The content size is rounded up so that its last
// part of a pixel can be reached: 1000.2 high with 300 shown gives a maximum of 701. Content that
// fits, or no layout, gives 0.
void PaneTextView::updateScrollBars() {
    const QSizeF size = m_layout ? m_layout->documentSize() : QSizeF();
    const QSize shown = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(size.width())) - shown.width()));
    horizontalScrollBar()->setPageStep(shown.width());
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(size.height())) - shown.height()));
    verticalScrollBar()->setPageStep(shown.height());
}

void PaneTextView::setRulerThickness(int thickness) {
    if (thickness == m_rulerThickness) return;
    m_rulerThickness = thickness;
    setViewportMargins(thickness, 0, 0, 0);
    placeRuler();
    // The text is narrower or wider now, as after a resize.
    emit resized();
}

void PaneTextView::setRuler(QWidget* ruler) {
    m_ruler = ruler;
    placeRuler();
}

// The strip starts inside the frame and is only as tall as the viewport, so it doesn't run down
// beside a horizontal scroll bar.
void PaneTextView::placeRuler() {
    const QRect area = contentsRect();
    const QRect strip(area.left(), area.top(), m_rulerThickness, viewport()->height());
    if (m_ruler) {
        m_ruler->setGeometry(strip);
        return;
    }
    // Without a ruler given to `setRuler`, one is found by its class name, among direct children
    // only.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->inherits("brindleaf::LineNumberRulerView")) child->setGeometry(strip);
}

// The result lies outside the viewport when the position is scrolled out of view.
QRect PaneTextView::cursorRect(int position) const {
    if (!m_layout) return {};
    return m_layout->cursorRect(position, 1).translated(-QPointF(scrollOffset())).toAlignedRect();
}

QRect PaneTextView::cursorRect() const {
    return cursorRect(m_selection.position);
}

// The point may lie outside the viewport, as it does while a drag scrolls; the clamp keeps the
// answer a valid position even if the layout finds none.
int PaneTextView::hitTest(QPoint point) const {
    if (!m_layout) return 0;
    return std::clamp(m_layout->hitTest(QPointF(point + scrollOffset()), Qt::FuzzyHit), 0, m_text->size());
}

void PaneTextView::revealCursor() {
    if (!m_layout) return;
    // As Qt's editor reveals its caret: a little room beside it, scrolled only as far as needed.
    const QRect caret =
        m_layout->cursorRect(m_selection.position, 1).adjusted(-kRevealMargin, 0, kRevealMargin, 0).toRect();
    QScrollBar* horizontal = horizontalScrollBar();
    QScrollBar* vertical = verticalScrollBar();
    // `setValue` is cut to the bar's range, so a range from before the text grew would stop the
    // scroll short of the caret.
    if (horizontal->maximum() < caret.right() || vertical->maximum() < caret.bottom()) updateScrollBars();
    const QSize shown = viewport()->size();
    // For a caret 1 wide at x 100, the widened rectangle starts at 95 and is 11 wide. Hidden to
    // the left, it scrolls to 84; hidden to the right of a viewport 80 wide, to 106 - 80 = 26. A
    // negative target near the line start is cut to 0 by the bar.
    if (caret.x() < horizontal->value())
        horizontal->setValue(caret.x() - caret.width());
    else if (caret.x() + caret.width() > horizontal->value() + shown.width())
        horizontal->setValue(caret.x() + caret.width() - shown.width());
    if (caret.y() < vertical->value())
        vertical->setValue(caret.y());
    else if (caret.y() + caret.height() > vertical->value() + shown.height())
        vertical->setValue(caret.y() + caret.height() - shown.height());
}

// MARK: - Scrolling, painting, focus

void PaneTextView::wheelEvent(QWheelEvent* event) {
    // A zoom of one pane alone would put its rows out of line with the other's.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        // A part step left over from an earlier zoom must not count towards the next one.
        m_zoomDelta = 0;
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    event->accept();
    if (!m_hooks) return;
    m_zoomDelta += event->angleDelta().y();
    // A step is 120 units. Three events of 50 add up to 150, which makes one step and leaves 30.
    // The division rounds towards zero, so -150 gives -1 and leaves -30.
    const int steps = m_zoomDelta / QWheelEvent::DefaultDeltasPerStep;
    m_zoomDelta -= steps * QWheelEvent::DefaultDeltasPerStep;
    if (steps != 0) m_hooks->zoom(steps);
}

// The whole viewport is repainted, as `paintEvent` reads the new offset from the scroll bars.
void PaneTextView::scrollContentsBy(int, int) {
    viewport()->update();
}

void PaneTextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    placeRuler();
    emit resized();
}

void PaneTextView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QPoint offset = scrollOffset();
    // From here on everything is drawn in content coordinates, the owner's parts included, so the
    // clip is moved by the same offset.
    painter.translate(-offset);
    const QRectF area = QRectF(event->rect()).translated(offset);
    // A long text is shown once its lines are measured, which would take the main thread a while.
    if (m_hooks && !m_hooks->isTextReady()) return;
    if (m_hooks) m_hooks->drawBehindText(painter, area);
    if (m_layout) {
        PaneTextLayout::DrawContext context;
        context.clip = area;
        context.palette = palette();
        context.selection = m_selection;
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        context.selectionBackground = palette().color(group, QPalette::Highlight);
        context.selectionForeground = palette().color(group, QPalette::HighlightedText);
        // The drop position takes the place of the usual caret and shows without focus, since a
        // drag may come from another widget.
        if (m_dropCaret)
            context.caret = *m_dropCaret;
        else if (m_caretShown && hasFocus() && !m_hidesCaretForPreedit)
            context.caret = m_selection.position;
        context.caretWidth = 1;
        m_layout->draw(painter, context);
    }
    if (m_hooks) m_hooks->drawOverText(painter, area);
}

// Called on each change of the selection too, so the caret is visible right after it moves.
void PaneTextView::restartBlink() {
    if (!hasFocus()) return;
    // A read-only view shows its caret, still; an editable one blinks at the platform's rate.
    m_caretShown = true;
    // The flash time covers a whole cycle: 1000 ms shows the caret for 500 and hides it for 500.
    // Below 2 the half would be 0 and the timer would fire without pause, so the caret stays on.
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (!m_readOnly && flashTime >= 2)
        m_blink.start(flashTime / 2, this);
    else
        m_blink.stop();
    viewport()->update();
}

void PaneTextView::stopBlink() {
    m_blink.stop();
    m_caretShown = false;
    viewport()->update();
}

void PaneTextView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_blink.timerId()) {
        m_caretShown = !m_caretShown;
        // As Qt's editor: no blinking over a selection where the style says so.
        if (hasSelection() && !style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, nullptr, this))
            m_caretShown = false;
        if (m_layout) {
            // Only the caret's own strip is repainted, with 2 pixels to spare on each side, not
            // the whole viewport.
            const QRect caret = cursorRect();
            viewport()->update(caret.adjusted(-2, 0, 2, 0));
        }
        return;
    }
    if (event->timerId() == m_tripleClick.timerId()) {
        // A `QBasicTimer` repeats until stopped, and this one is meant to run out once.
        m_tripleClick.stop();
        return;
    }
    if (event->timerId() == m_autoScroll.timerId()) {
        const QRect visible = viewport()->rect();
        const QPoint point = m_lastMousePoint;
        QMouseEvent move(QEvent::MouseMove, point, viewport()->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                         QGuiApplication::keyboardModifiers());
        // The mouse may be held still outside the view and send no events, so its last point is
        // played again as a move.
        mouseMoveEvent(&move);
        // Negative inside the viewport, otherwise about the distance outside it. With a height of
        // 100, y 99 gives -1, y 110 gives 10 and y -10 gives 9.
        const int deltaY = std::max(point.y() - visible.top(), visible.bottom() - point.y()) - visible.height();
        const int deltaX = std::max(point.x() - visible.left(), visible.right() - point.x()) - visible.width();
        int delta = std::max(deltaX, deltaY);
        if (delta >= 0) {
            // The further out the mouse, the faster it scrolls: up to 7 pixels wait 100 ms, 14
            // wait 25 ms and 70 wait 1 ms. The minimum of 7 also keeps the divisor from being 0.
            delta = std::max(delta, 7);
            m_autoScroll.start(4900 / (delta * delta), this);
            if (deltaY > 0)
                verticalScrollBar()->triggerAction(point.y() < visible.center().y()
                                                       ? QAbstractSlider::SliderSingleStepSub
                                                       : QAbstractSlider::SliderSingleStepAdd);
            if (deltaX > 0)
                horizontalScrollBar()->triggerAction(point.x() < visible.center().x()
                                                         ? QAbstractSlider::SliderSingleStepSub
                                                         : QAbstractSlider::SliderSingleStepAdd);
            // The caret follows what scrolled in.
            moveSelection(PaneSelection{m_selection.anchor, hitTest(point)});
        }
        return;
    }
    // The base classes may run timers of their own.
    QAbstractScrollArea::timerEvent(event);
}

void PaneTextView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    if (m_hooks) m_hooks->didGainFocus();
}

void PaneTextView::focusOutEvent(QFocusEvent* event) {
    stopBlink();
    QAbstractScrollArea::focusOutEvent(event);
}

}  // namespace brindleaf
