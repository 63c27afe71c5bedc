#include "app/editor/pane_text_view.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QIcon>
#include <QInputMethod>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QUndoStack>
#include <QWheelEvent>

#include "app/editor/context_menu_undo.h"
#include "app/editor/pane_text_accessibility.h"
#include "app/editor/placeholder_characters.h"
#include "app/editor/text_boundaries.h"

namespace brindleaf {

namespace {

// How far around the caret of a long line an input method reads its text: the reach Qt gives the
// text before and after the caret by default.
constexpr int kInputMethodReach = 1'024;
// Qt's editor scrolls by this much a wheel step line and keeps this margin beside a revealed caret.
constexpr int kScrollStep = 20;
constexpr int kRevealMargin = 5;

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit < 0xDC00;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit < 0xE000;
}

QString toQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string toU16(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

}  // namespace

PaneTextView::PaneTextView(QWidget* parent) : QAbstractScrollArea(parent) {
    PaneTextAccessibility::follow(this);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setInputMethodHints(Qt::ImhMultiLine);
    setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(kScrollStep);
    verticalScrollBar()->setSingleStep(kScrollStep);
    // The application's find commands reach the focused text view that uses the find bar.
    setProperty("usesFindBar", true);
}

PaneTextView::~PaneTextView() = default;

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
        connect(m_layout, &PaneTextLayout::updateRequested, this, [this](const QRectF& rect) {
            viewport()->update(rect.translated(-QPointF(scrollOffset())).toAlignedRect());
        });
        connect(m_layout, &PaneTextLayout::documentSizeChanged, this, &PaneTextView::updateScrollBars);
    }
    m_selection = clamped(m_selection);
    m_preferredX.reset();
    updateScrollBars();
    viewport()->update();
}

QPoint PaneTextView::scrollOffset() const {
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

PaneSelection PaneTextView::clamped(PaneSelection selection) const {
    const int size = m_text ? m_text->size() : 0;
    const auto clamp = [&](int at) {
        at = std::clamp(at, 0, size);
        if (at > 0 && at < size && isLowSurrogate(m_text->at(at)) && isHighSurrogate(m_text->at(at - 1))) --at;
        return at;
    };
    return PaneSelection{clamp(selection.anchor), clamp(selection.position)};
}

void PaneTextView::setSelection(PaneSelection selection) {
    m_preferredX.reset();
    moveSelection(selection);
}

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
    if (forceSelectionSignal || had != has || (has && old != selection)) emit selectionChanged();
    if (old != selection) updateMicroFocus();
}

std::u16string PaneTextView::selectedText() const {
    if (!m_text || m_selection.isEmpty()) return {};
    return std::u16string(m_text->slice(m_selection.start(), m_selection.end()));
}

QString PaneTextView::selectedPlainText() const {
    return toQString(selectedText());
}

void PaneTextView::setReadOnly(bool readOnly) {
    if (readOnly == m_readOnly) return;
    m_readOnly = readOnly;
    // As Qt's editor: an input method only where text can be typed.
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    if (hasFocus()) restartBlink();
    updateMicroFocus();
}

bool PaneTextView::isUndoAvailable() const {
    return m_undoStack && !m_readOnly && m_undoStack->canUndo();
}
bool PaneTextView::isRedoAvailable() const {
    return m_undoStack && !m_readOnly && m_undoStack->canRedo();
}

void PaneTextView::textChanged(const PaneText::Change& change) {
    // An edit of this view places its own caret afterwards.
    if (m_applyingEdit) return;
    moveSelection(m_selection.adjusted(change));
}

void PaneTextView::textReset() {
    m_preferredX.reset();
    moveSelection(PaneSelection{});
    updateScrollBars();
    viewport()->update();
}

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

void PaneTextView::placeRuler() {
    const QRect area = contentsRect();
    const QRect strip(area.left(), area.top(), m_rulerThickness, viewport()->height());
    if (m_ruler) {
        m_ruler->setGeometry(strip);
        return;
    }
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->inherits("brindleaf::LineNumberRulerView")) child->setGeometry(strip);
}

QRect PaneTextView::cursorRect(int position) const {
    if (!m_layout) return {};
    return m_layout->cursorRect(position, 1).translated(-QPointF(scrollOffset())).toAlignedRect();
}

QRect PaneTextView::cursorRect() const {
    return cursorRect(m_selection.position);
}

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
    if (horizontal->maximum() < caret.right() || vertical->maximum() < caret.bottom()) updateScrollBars();
    const QSize shown = viewport()->size();
    if (caret.x() < horizontal->value())
        horizontal->setValue(caret.x() - caret.width());
    else if (caret.x() + caret.width() > horizontal->value() + shown.width())
        horizontal->setValue(caret.x() + caret.width() - shown.width());
    if (caret.y() < vertical->value())
        vertical->setValue(caret.y());
    else if (caret.y() + caret.height() > vertical->value() + shown.height())
        vertical->setValue(caret.y() + caret.height() - shown.height());
}

QList<QUrl> PaneTextView::droppedFileURLs(const QMimeData* data) {
    QList<QUrl> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files.append(url);
    return files;
}

// MARK: - Caret movement

bool PaneTextView::isRightToLeft(int line) const {
    // As a text block decides its direction: the option's, else the first strong character's. Long
    // lines are taken as left-to-right.
    const QTextLayout* layout = m_layout ? m_layout->lineLayout(line) : nullptr;
    if (!layout) return false;
    const Qt::LayoutDirection direction = layout->textOption().textDirection();
    if (direction != Qt::LayoutDirectionAuto) return direction == Qt::RightToLeft;
    for (const char16_t unit : m_text->line(line)) {
        switch (QChar::direction(unit)) {
            case QChar::DirL: return false;
            case QChar::DirR:
            case QChar::DirAL: return true;
            default: break;
        }
    }
    return false;
}

std::optional<int> PaneTextView::step(int position, Step step) const {
    const int line = m_text->lineOf(position);
    const int start = m_text->lineStart(line);
    const int relative = position - start;
    const bool forward = step == Step::nextCharacter || step == Step::nextWord;
    // Across a line feed, one unit, as Qt's cursor goes from block to block.
    if (forward && position == m_text->lineEnd(line))
        return line + 1 < m_text->lineCount() ? std::optional<int>(position + 1) : std::nullopt;
    if (!forward && relative == 0) return line > 0 ? std::optional<int>(position - 1) : std::nullopt;
    if (const QTextLayout* layout = m_layout->lineLayout(line)) {
        const auto mode =
            step == Step::nextWord || step == Step::previousWord ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
        return start +
               (forward ? layout->nextCursorPosition(relative, mode) : layout->previousCursorPosition(relative, mode));
    }
    const std::u16string_view text = m_text->line(line);
    std::optional<int> to;
    switch (step) {
        case Step::nextCharacter: to = TextBoundaries::nextCharacter(text, relative); break;
        case Step::previousCharacter: to = TextBoundaries::previousCharacter(text, relative); break;
        case Step::nextWord: to = TextBoundaries::nextWord(text, relative); break;
        case Step::previousWord: to = TextBoundaries::previousWord(text, relative); break;
    }
    if (!to) return std::nullopt;
    return start + *to;
}

int PaneTextView::fragmentCount(int line) const {
    if (!m_layout->wrapWidth()) return 1;
    return m_layout->fragmentOf(m_text->lineEnd(line)) + 1;
}

double PaneTextView::caretX(int position) const {
    return m_layout->cursorRect(position, 1).left();
}

std::optional<int> PaneTextView::verticalStep(int position, bool down, double x) const {
    int line = m_text->lineOf(position);
    const int fragment = m_layout->fragmentOf(position);
    if (down && fragment + 1 < fragmentCount(line)) return m_layout->positionAt(line, fragment + 1, x);
    if (!down && fragment > 0) return m_layout->positionAt(line, fragment - 1, x);
    // The next line shown; hidden lines are passed over as Qt's cursor passes invisible blocks.
    do {
        line += down ? 1 : -1;
    } while (line >= 0 && line < m_text->lineCount() && m_layout->lineSpan(line) <= 0);
    if (line < 0 || line >= m_text->lineCount()) return std::nullopt;
    return m_layout->positionAt(line, down ? 0 : fragmentCount(line) - 1, x);
}

std::pair<int, int> PaneTextView::wordAt(int position) const {
    const int line = m_text->lineOf(position);
    const int start = m_text->lineStart(line);
    const auto [from, to] = TextBoundaries::wordAt(m_text->line(line), position - start);
    return {start + from, start + to};
}

bool PaneTextView::moveByKey(QKeyEvent& event) {
    const auto is = [&](QKeySequence::StandardKey key) { return event.matches(key); };
    const int position = m_selection.position;
    const int line = m_text->lineOf(position);
    const bool rtl = isRightToLeft(line);
    bool select = false;
    std::optional<int> to;
    bool vertical = false;
    const auto character = [&](bool right) {
        // Qt's cursor moves logically; in a right-to-left line Right goes back.
        return step(position, right != rtl ? Step::nextCharacter : Step::previousCharacter);
    };
    const auto word = [&](bool right) { return step(position, right != rtl ? Step::nextWord : Step::previousWord); };
    const auto fragmentEdge = [&](bool end) {
        const auto [from, until] = m_layout->fragmentRange(line, m_layout->fragmentOf(position));
        if (!end) return from;
        // A wrapped fragment ends before the space that broke it, as Qt's cursor has it.
        if (until < m_text->lineEnd(line) && until > from &&
            QChar::isSpace(static_cast<char32_t>(m_text->at(until - 1))))
            return until - 1;
        return until;
    };
    if (is(QKeySequence::MoveToNextChar) || is(QKeySequence::MoveToPreviousChar)) {
        const bool right = is(QKeySequence::MoveToNextChar);
        if (!m_selection.isEmpty())
            to = (right != rtl) ? m_selection.end() : m_selection.start();
        else
            to = character(right);
    } else if (is(QKeySequence::SelectNextChar) || is(QKeySequence::SelectPreviousChar)) {
        select = true;
        to = character(is(QKeySequence::SelectNextChar));
    } else if (is(QKeySequence::MoveToNextWord) || is(QKeySequence::MoveToPreviousWord)) {
        to = word(is(QKeySequence::MoveToNextWord));
    } else if (is(QKeySequence::SelectNextWord) || is(QKeySequence::SelectPreviousWord)) {
        select = true;
        to = word(is(QKeySequence::SelectNextWord));
    } else if (is(QKeySequence::MoveToStartOfLine) || is(QKeySequence::SelectStartOfLine)) {
        select = is(QKeySequence::SelectStartOfLine);
        to = fragmentEdge(false);
    } else if (is(QKeySequence::MoveToEndOfLine) || is(QKeySequence::SelectEndOfLine)) {
        select = is(QKeySequence::SelectEndOfLine);
        to = fragmentEdge(true);
    } else if (is(QKeySequence::MoveToStartOfBlock) || is(QKeySequence::SelectStartOfBlock)) {
        select = is(QKeySequence::SelectStartOfBlock);
        to = m_text->lineStart(line);
    } else if (is(QKeySequence::MoveToEndOfBlock) || is(QKeySequence::SelectEndOfBlock)) {
        select = is(QKeySequence::SelectEndOfBlock);
        to = m_text->lineEnd(line);
    } else if (is(QKeySequence::MoveToStartOfDocument) || is(QKeySequence::SelectStartOfDocument)) {
        select = is(QKeySequence::SelectStartOfDocument);
        to = 0;
    } else if (is(QKeySequence::MoveToEndOfDocument) || is(QKeySequence::SelectEndOfDocument)) {
        select = is(QKeySequence::SelectEndOfDocument);
        to = m_text->size();
    } else if (is(QKeySequence::MoveToNextLine) || is(QKeySequence::MoveToPreviousLine) ||
               is(QKeySequence::SelectNextLine) || is(QKeySequence::SelectPreviousLine)) {
        const bool down = is(QKeySequence::MoveToNextLine) || is(QKeySequence::SelectNextLine);
        select = is(QKeySequence::SelectNextLine) || is(QKeySequence::SelectPreviousLine);
        vertical = true;
        if (!m_preferredX) m_preferredX = caretX(position);
        to = verticalStep(position, down, *m_preferredX);
        // Selecting past the first or last line goes to the text's edge, as Qt's editor does.
        if (!to && select) to = down ? m_text->size() : 0;
    } else {
        return false;
    }
    event.accept();
    if (!vertical) m_preferredX.reset();
    if (to)
        moveSelection(PaneSelection{select ? m_selection.anchor : *to, *to}, select);
    else if (select)
        emit selectionChanged();
    return true;
}

void PaneTextView::moveByPage(bool down, bool select) {
    // As Qt's editor: line by line, keeping the x, until a viewport's height is passed; then one
    // back, and the view scrolls by a page.
    if (!m_preferredX) m_preferredX = caretX(m_selection.position);
    int position = m_selection.position;
    double lastY = m_layout->cursorRect(position, 1).top();
    double distance = 0;
    bool moved = false;
    int previous = position;
    do {
        const double y = m_layout->cursorRect(position, 1).top();
        distance += std::abs(y - lastY);
        lastY = y;
        previous = position;
        const std::optional<int> next = verticalStep(position, down, *m_preferredX);
        moved = next.has_value();
        if (next) position = *next;
    } while (moved && distance < viewport()->height());
    if (moved) {
        position = previous;
        verticalScrollBar()->triggerAction(down ? QAbstractSlider::SliderPageStepAdd
                                                : QAbstractSlider::SliderPageStepSub);
    }
    moveSelection(PaneSelection{select ? m_selection.anchor : position, position}, select);
}

// MARK: - Keys

bool PaneTextView::isAcceptableInput(const QKeyEvent& event) {
    // As Qt's text input decides what a key types.
    const QString text = event.text();
    if (text.isEmpty()) return false;
    const QChar c = text.front();
    if (c.category() == QChar::Other_Format) return true;
    if (event.modifiers() == Qt::ControlModifier || event.modifiers() == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    if (c.isPrint() || c.category() == QChar::Other_PrivateUse) return true;
    if (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate()) return true;
    return c == u'\t';
}

bool PaneTextView::isCommonEditShortcut(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier || modifiers == Qt::KeypadModifier) {
        if (event.key() < Qt::Key_Escape) return true;
        switch (event.key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Delete:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_Backspace:
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Tab: return true;
            default: return false;
        }
    }
    for (const QKeySequence::StandardKey key :
         {QKeySequence::Copy, QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Redo, QKeySequence::Undo,
          QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord, QKeySequence::MoveToStartOfDocument,
          QKeySequence::MoveToEndOfDocument, QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord,
          QKeySequence::SelectStartOfLine, QKeySequence::SelectEndOfLine, QKeySequence::SelectStartOfBlock,
          QKeySequence::SelectEndOfBlock, QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument,
          QKeySequence::SelectAll})
        if (event.matches(key)) return true;
    return false;
}

bool PaneTextView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && !m_readOnly) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isCommonEditShortcut(*key)) {
            key->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool PaneTextView::focusNextPrevChild(bool next) {
    if (!m_readOnly) return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void PaneTextView::keyPressEvent(QKeyEvent* event) {
    if (!m_text || !m_layout) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Undo and redo go to the window's one stack, which also holds the other pane's steps.
    if (m_undoStack && event->matches(QKeySequence::Undo)) {
        m_undoStack->undo();
        event->accept();
        return;
    }
    if (m_undoStack && event->matches(QKeySequence::Redo)) {
        m_undoStack->redo();
        event->accept();
        return;
    }
    // Alt with a letter is a menu's mnemonic or nothing, never typing.
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if ((modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier) && !event->text().isEmpty()) {
        event->ignore();
        return;
    }
    if (event->matches(QKeySequence::SelectPreviousPage) || event->matches(QKeySequence::SelectNextPage)) {
        event->accept();
        moveByPage(event->matches(QKeySequence::SelectNextPage), true);
    } else if (event->matches(QKeySequence::MoveToPreviousPage) || event->matches(QKeySequence::MoveToNextPage)) {
        event->accept();
        moveByPage(event->matches(QKeySequence::MoveToNextPage), false);
    } else if (event->matches(QKeySequence::SelectAll)) {
        event->accept();
        selectAll();
        return;
    } else if (event->matches(QKeySequence::Copy)) {
        event->accept();
        copy();
        return;
    } else if (moveByKey(*event)) {
    } else if (m_readOnly) {
        // Read-only text pages with the space bar, as Qt's editor does.
        if (event->key() == Qt::Key_Space) {
            event->accept();
            verticalScrollBar()->triggerAction(modifiers & Qt::ShiftModifier ? QAbstractSlider::SliderPageStepSub
                                                                             : QAbstractSlider::SliderPageStepAdd);
        } else {
            QAbstractScrollArea::keyPressEvent(event);
        }
        return;
    } else if (!editByKey(*event)) {
        event->ignore();
        return;
    }
    copyToSelectionClipboard();
    restartBlink();
    revealCursor();
}

bool PaneTextView::editByKey(QKeyEvent& event) {
    using Kind = PaneEditStep::Kind;
    const int position = m_selection.position;
    const auto is = [&](QKeySequence::StandardKey key) { return event.matches(key); };
    const auto removeTo = [&](std::optional<int> to, Kind kind) {
        if (!to || *to == position) return;
        const int from = std::min(position, *to), until = std::max(position, *to);
        apply(kind, {Edit{from, until - from, {}}}, PaneSelection::caret(from));
    };
    if ((event.key() == Qt::Key_Backspace && !(event.modifiers() & ~Qt::ShiftModifier)) ||
        is(QKeySequence::Backspace)) {
        if (hasSelection()) {
            removeSelection();
        } else if (position > 0) {
            // One unit, or both halves of a pair, as Qt's cursor deletes backwards.
            int from = position - 1;
            if (from > 0 && isLowSurrogate(m_text->at(from)) && isHighSurrogate(m_text->at(from - 1))) --from;
            removeTo(from, Kind::erasing);
        }
    } else if (is(QKeySequence::InsertParagraphSeparator) || is(QKeySequence::InsertLineSeparator)) {
        // Both break the line: the text has only line feeds.
        replaceSelection(u"\n", Kind::typing);
    } else if (is(QKeySequence::Cut)) {
        cut();
    } else if (is(QKeySequence::Paste)) {
        const bool selectionMode = QGuiApplication::clipboard()->supportsSelection() &&
                                   event.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                                   event.key() == Qt::Key_Insert;
        if (const QMimeData* data =
                QGuiApplication::clipboard()->mimeData(selectionMode ? QClipboard::Selection : QClipboard::Clipboard))
            insertFromMimeData(*data);
    } else if (is(QKeySequence::Delete)) {
        if (hasSelection())
            removeSelection();
        else
            removeTo(step(position, Step::nextCharacter), Kind::deleting);
    } else if (is(QKeySequence::DeleteEndOfWord) || is(QKeySequence::DeleteStartOfWord)) {
        const bool forward = is(QKeySequence::DeleteEndOfWord);
        if (hasSelection())
            removeSelection();
        else
            // A word's removal is a step of its own, as in Qt's editor.
            removeTo(step(position, forward ? Step::nextWord : Step::previousWord), Kind::other);
    } else if (is(QKeySequence::DeleteEndOfLine)) {
        const int line = m_text->lineOf(position);
        if (hasSelection())
            removeSelection();
        else
            removeTo(position == m_text->lineEnd(line) ? step(position, Step::nextCharacter)
                                                       : std::optional<int>(m_text->lineEnd(line)),
                     Kind::other);
    } else if (isAcceptableInput(event)) {
        replaceSelection(toU16(event.text()), Kind::typing);
    } else {
        return false;
    }
    // A caret moving up or down from here on starts from where it now is.
    m_preferredX.reset();
    event.accept();
    return true;
}

// MARK: - Editing

void PaneTextView::apply(PaneEditStep::Kind kind, std::vector<Edit> edits, PaneSelection after) {
    if (!m_text) return;
    const PaneSelection before = m_selection;
    std::vector<PaneEditStep::Replacement> replacements;
    replacements.reserve(edits.size());
    m_applyingEdit = true;
    for (Edit& edit : edits) {
        const int from = std::clamp(edit.position, 0, m_text->size());
        const int removed = std::clamp(edit.removed, 0, m_text->size() - from);
        if (removed == 0 && edit.inserted.empty()) continue;
        PaneEditStep::Replacement replacement{from, std::u16string(m_text->slice(from, from + removed)),
                                              std::move(edit.inserted)};
        m_text->replace(from, removed, replacement.inserted);
        replacements.push_back(std::move(replacement));
    }
    m_applyingEdit = false;
    if (replacements.empty()) return;
    m_preferredX.reset();
    moveSelection(after);
    if (m_undoStack) {
        auto restore = [view = QPointer<PaneTextView>(this)](PaneSelection selection) {
            if (!view) return;
            view->setSelection(selection);
            view->revealCursor();
        };
        m_undoStack->push(new PaneEditStep(*m_text, kind, std::move(replacements), before, m_selection, restore));
    }
}

bool PaneTextView::replaceAsNamedStep(std::vector<Replacement> replacements, const QString& name) {
    if (m_readOnly || !m_text || replacements.empty()) return false;
    // One change over the stretch from the first range to the last, so that everyone (and an undo)
    // hears of the whole operation at once; the selection still moves as each replacement alone
    // would move it.
    const int size = m_text->size();
    const int from = std::clamp(replacements.front().position, 0, size);
    int at = from;
    std::u16string inserted;
    for (const Replacement& edit : replacements) {
        const int start = std::clamp(edit.position, at, size);
        const int end = std::clamp(edit.position + edit.removed, start, size);
        inserted.append(m_text->slice(at, start));
        inserted.append(edit.inserted);
        at = end;
    }
    const int to = at;
    if (m_text->slice(from, to) == inserted) return false;
    PaneSelection after = m_selection;
    for (auto edit = replacements.rbegin(); edit != replacements.rend(); ++edit) {
        PaneText::Change change;
        change.position = edit->position;
        change.removed = edit->removed;
        change.added = static_cast<int>(edit->inserted.size());
        after = after.adjusted(change);
    }
    const PaneSelection before = m_selection;
    PaneEditStep::Replacement step{from, std::u16string(m_text->slice(from, to)), std::move(inserted)};
    m_applyingEdit = true;
    m_text->replace(from, to - from, step.inserted);
    m_applyingEdit = false;
    m_preferredX.reset();
    moveSelection(after);
    if (m_undoStack) {
        breakUndoCoalescing();
        auto restore = [view = QPointer<PaneTextView>(this)](PaneSelection selection) {
            if (!view) return;
            view->setSelection(selection);
            view->revealCursor();
        };
        m_undoStack->push(new PaneEditStep(*m_text, PaneEditStep::Kind::named, {std::move(step)}, before, m_selection,
                                           restore, name));
        breakUndoCoalescing();
    }
    return true;
}

void PaneTextView::breakUndoCoalescing() {
    if (!m_undoStack || m_undoStack->index() == 0) return;
    if (auto* step =
            dynamic_cast<PaneEditStep*>(const_cast<QUndoCommand*>(m_undoStack->command(m_undoStack->index() - 1))))
        step->breakCoalescing();
}

void PaneTextView::replaceSelection(std::u16string_view text, PaneEditStep::Kind kindWithoutSelection) {
    const int from = m_selection.start();
    const int removed = m_selection.end() - from;
    const auto kind = removed > 0 ? PaneEditStep::Kind::other : kindWithoutSelection;
    apply(kind, {Edit{from, removed, std::u16string(text)}},
          PaneSelection::caret(from + static_cast<int>(text.size())));
}

void PaneTextView::removeSelection() {
    if (m_selection.isEmpty()) return;
    apply(PaneEditStep::Kind::other, {Edit{m_selection.start(), m_selection.end() - m_selection.start(), {}}},
          PaneSelection::caret(m_selection.start()));
}

bool PaneTextView::replaceAsUser(int position, int removed, std::u16string_view inserted) {
    if (m_readOnly || !m_text) return false;
    position = std::clamp(position, 0, m_text->size());
    apply(PaneEditStep::Kind::other, {Edit{position, removed, std::u16string(inserted)}},
          PaneSelection::caret(position + static_cast<int>(inserted.size())));
    return true;
}

void PaneTextView::insertFromMimeData(const QMimeData& data) {
    if (m_readOnly) return;
    const std::optional<std::u16string> text = PlaceholderCharacters::pastedText(data);
    if (!text) return;
    const int from = m_selection.start();
    apply(PaneEditStep::Kind::other, {Edit{from, m_selection.end() - from, *text}},
          PaneSelection::caret(from + static_cast<int>(text->size())));
    revealCursor();
}

void PaneTextView::undo() {
    if (m_undoStack) m_undoStack->undo();
}

void PaneTextView::redo() {
    if (m_undoStack) m_undoStack->redo();
}

void PaneTextView::copy() {
    if (m_selection.isEmpty()) return;
    auto* data = new QMimeData;
    data->setText(selectedPlainText());
    QGuiApplication::clipboard()->setMimeData(data);
}

void PaneTextView::cut() {
    if (m_readOnly || m_selection.isEmpty()) return;
    copy();
    removeSelection();
    revealCursor();
}

void PaneTextView::paste() {
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData()) insertFromMimeData(*data);
}

void PaneTextView::selectAll() {
    if (!m_text) return;
    const int length = m_selection.end() - m_selection.start();
    m_preferredX.reset();
    moveSelection(PaneSelection{0, m_text->size()}, length != m_text->size());
    copyToSelectionClipboard();
}

void PaneTextView::copyToSelectionClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection() || m_selection.isEmpty()) return;
    auto* data = new QMimeData;
    data->setText(selectedPlainText());
    clipboard->setMimeData(data, QClipboard::Selection);
}

// MARK: - Input methods

void PaneTextView::inputMethodEvent(QInputMethodEvent* event) {
    if (m_readOnly || !m_text || !m_layout) {
        event->ignore();
        return;
    }
    const bool gettingInput =
        !event->commitString().isEmpty() || event->preeditString() != m_preedit || event->replacementLength() > 0;
    if (!gettingInput && event->attributes().isEmpty()) {
        event->ignore();
        return;
    }
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        // What the input method replaces is counted from the caret, after the selection is gone.
        const int from = m_selection.start();
        const int at = std::clamp(from + event->replacementStart(), 0, m_text->size() - (m_selection.end() - from));
        std::vector<Edit> edits;
        if (!m_selection.isEmpty()) edits.push_back(Edit{from, m_selection.end() - from, {}});
        const std::u16string commit = toU16(event->commitString());
        edits.push_back(Edit{at, event->replacementLength(), commit});
        const bool plain = m_selection.isEmpty() && event->replacementLength() == 0;
        apply(plain ? PaneEditStep::Kind::typing : PaneEditStep::Kind::other, std::move(edits),
              PaneSelection::caret(at + static_cast<int>(commit.size())));
    } else if (gettingInput && !m_selection.isEmpty()) {
        removeSelection();
    }
    QList<QTextLayout::FormatRange> formats;
    int preeditCaret = static_cast<int>(event->preeditString().size());
    m_hidesCaretForPreedit = false;
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Selection) {
            const int lineStart = m_text->lineStart(m_text->lineOf(m_selection.position));
            moveSelection(PaneSelection{lineStart + attribute.start, lineStart + attribute.start + attribute.length});
        } else if (attribute.type == QInputMethodEvent::Cursor) {
            preeditCaret = attribute.start;
            m_hidesCaretForPreedit = attribute.length == 0;
        } else if (attribute.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = attribute.value.value<QTextFormat>().toCharFormat();
            if (format.isValid()) formats.append(QTextLayout::FormatRange{attribute.start, attribute.length, format});
        }
    }
    m_preedit = event->preeditString();
    if (!m_preedit.isEmpty())
        m_layout->setPreedit(PaneTextLayout::Preedit{m_selection.position, m_preedit, formats, preeditCaret});
    else
        m_layout->setPreedit(std::nullopt);
    if (m_preedit.isEmpty()) m_hidesCaretForPreedit = false;
    event->accept();
    viewport()->update();
    restartBlink();
    revealCursor();
    updateMicroFocus();
}

QVariant PaneTextView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled: return isEnabled() && !m_readOnly;
        case Qt::ImReadOnly: return m_readOnly;
        case Qt::ImHints:
        case Qt::ImInputItemClipRectangle: return QWidget::inputMethodQuery(query);
        default: break;
    }
    if (!m_text || !m_layout) return QWidget::inputMethodQuery(query);
    const int position = m_selection.position;
    const int line = m_text->lineOf(position);
    const int lineStart = m_text->lineStart(line);
    // A long line gives the text around the caret, as the query allows; a short one all of it.
    const bool bounded = m_layout->isLongLine(line);
    const auto edge = [&](int at) {
        if (at > 0 && at < m_text->size() && isLowSurrogate(m_text->at(at)) && isHighSurrogate(m_text->at(at - 1)))
            return at - 1;
        return at;
    };
    const int from = bounded ? edge(std::max(position - kInputMethodReach, lineStart)) : lineStart;
    const int to =
        bounded ? edge(std::min(position + kInputMethodReach, m_text->lineEnd(line))) : m_text->lineEnd(line);
    switch (query) {
        case Qt::ImCursorRectangle: return QRectF(cursorRect(position));
        case Qt::ImAnchorRectangle: return QRectF(cursorRect(m_selection.anchor));
        case Qt::ImFont: return font();
        case Qt::ImCursorPosition: return position - from;
        case Qt::ImAnchorPosition: return std::clamp(m_selection.anchor, from, to) - from;
        case Qt::ImAbsolutePosition: return position;
        case Qt::ImSurroundingText: return toQString(m_text->slice(from, to));
        case Qt::ImCurrentSelection: return selectedPlainText();
        case Qt::ImMaximumTextLength: return QVariant();
        case Qt::ImTextBeforeCursor:
            return toQString(m_text->slice(edge(std::max(position - kInputMethodReach, 0)), position));
        case Qt::ImTextAfterCursor:
            return toQString(m_text->slice(position, edge(std::min(position + kInputMethodReach, m_text->size()))));
        default: return QWidget::inputMethodQuery(query);
    }
}

// MARK: - Mouse

void PaneTextView::mousePressEvent(QMouseEvent* event) {
    if (!m_text || !m_layout) return;
    // Qt delivers the second click of a double click separately, so every press is a single click.
    if (event->button() == Qt::LeftButton && m_hooks) {
        const double y = event->position().y() + verticalScrollBar()->value();
        if (m_hooks->takesClick(y)) {
            event->accept();
            return;
        }
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    if (!m_preedit.isEmpty()) QGuiApplication::inputMethod()->commit();
    const QPoint point = event->position().toPoint();
    m_mightStartDrag = false;
    m_pressPoint = point;
    m_lastMousePoint = point;
    m_mousePressed = true;
    m_preferredX.reset();
    if (m_tripleClick.isActive() &&
        (point - m_tripleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        // A third click: the line with its line feed.
        m_tripleClick.stop();
        const int line = m_text->lineOf(m_selection.position);
        const int end = line + 1 < m_text->lineCount() ? m_text->lineStart(line + 1) : m_text->size();
        m_unit = Unit::line;
        m_unitSelection = PaneSelection{m_text->lineStart(line), end};
        moveSelection(m_unitSelection);
        return;
    }
    const int position = hitTest(point);
    if (event->modifiers() == Qt::ShiftModifier) {
        if (m_unit != Unit::none)
            extendByUnits(position, point.x() + horizontalScrollBar()->value());
        else
            moveSelection(PaneSelection{m_selection.anchor, position});
        return;
    }
    m_unit = Unit::none;
    if (hasSelection() && position >= m_selection.start() && position <= m_selection.end() &&
        m_layout->hitTest(QPointF(point + scrollOffset()), Qt::ExactHit) != -1) {
        // Perhaps the start of dragging the selection; a release without a drag places the caret.
        m_mightStartDrag = true;
        return;
    }
    moveSelection(PaneSelection::caret(position));
    if (!m_readOnly) revealCursor();
}

void PaneTextView::extendByUnits(int position, double x) {
    if (position >= m_unitSelection.start() && position <= m_unitSelection.end()) {
        moveSelection(m_unitSelection);
        return;
    }
    if (m_unit == Unit::line) {
        const int line = m_text->lineOf(position);
        if (position < m_unitSelection.start()) {
            moveSelection(PaneSelection{m_unitSelection.end(), m_text->lineStart(line)});
        } else {
            const int end = line + 1 < m_text->lineCount() ? m_text->lineStart(line + 1) : m_text->size();
            moveSelection(PaneSelection{m_unitSelection.start(), end});
        }
        return;
    }
    // By words: to the nearer edge of the word under the pointer, the first word kept.
    const auto [from, to] = wordAt(position);
    if (from == to) return;
    const double fromX = caretX(from), toX = caretX(to);
    if (x < fromX || x > toX) return;
    const int anchor = position < m_unitSelection.start() ? m_unitSelection.end() : m_unitSelection.start();
    moveSelection(PaneSelection{anchor, x - fromX < toX - x ? from : to});
}

void PaneTextView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_text || !m_layout || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint point = event->position().toPoint();
    m_lastMousePoint = point;
    if (m_mightStartDrag) {
        if ((point - m_pressPoint).manhattanLength() > QApplication::startDragDistance()) startDrag();
        return;
    }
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
    m_autoScroll.stop();
    const QPoint point = event->position().toPoint();
    if (m_mightStartDrag && (event->button() & Qt::LeftButton)) {
        m_mightStartDrag = false;
        m_mousePressed = false;
        moveSelection(PaneSelection::caret(hitTest(point)));
        return;
    }
    if (m_mousePressed) {
        m_mousePressed = false;
        copyToSelectionClipboard();
        emit selectionChanged();
    } else if (event->button() == Qt::MiddleButton && !m_readOnly &&
               QGuiApplication::clipboard()->supportsSelection()) {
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
    PaneSelection selection = PaneSelection::caret(position);
    if (m_text->lineLength(line) > 0) {
        const auto [from, to] = wordAt(position);
        selection = PaneSelection{from, to};
    }
    m_unit = Unit::word;
    m_unitSelection = selection;
    m_tripleClickPoint = point;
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
    const Qt::DropActions actions = m_readOnly ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction;
    const Qt::DropAction action = drag->exec(actions, Qt::MoveAction);
    // A move into another widget takes the text out of this one; a move within it did so itself.
    if (action == Qt::MoveAction && drag->target() != viewport() && drag->target() != this) removeSelection();
}

void PaneTextView::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedFileURLs(event->mimeData()).isEmpty()) {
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
    m_dropCaret.reset();
    viewport()->update();
    const QList<QUrl> files = droppedFileURLs(event->mimeData());
    if (!files.isEmpty()) {
        if (m_hooks) m_hooks->didReceiveDroppedFiles(files);
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    const std::optional<std::u16string> text =
        m_readOnly || !m_text ? std::nullopt : PlaceholderCharacters::pastedText(*event->mimeData());
    if (!text) {
        event->ignore();
        return;
    }
    int at = hitTest(event->position().toPoint());
    std::vector<Edit> edits;
    const bool movesOwnText = event->dropAction() == Qt::MoveAction &&
                              (event->source() == this || event->source() == viewport()) && hasSelection();
    if (movesOwnText) {
        // Out of the selection and in at the drop, as one step; a drop inside the selection lands at
        // its start.
        const int from = m_selection.start(), length = m_selection.end() - from;
        edits.push_back(Edit{from, length, {}});
        if (at > from) at = std::max(from, at - length);
    }
    edits.push_back(Edit{at, 0, *text});
    apply(PaneEditStep::Kind::other, std::move(edits), PaneSelection::caret(at + static_cast<int>(text->size())));
    event->acceptProposedAction();
    revealCursor();
}

// MARK: - Scrolling, painting, focus

void PaneTextView::wheelEvent(QWheelEvent* event) {
    // A zoom of one pane alone would put its rows out of line with the other's.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        m_zoomDelta = 0;
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    event->accept();
    if (!m_hooks) return;
    m_zoomDelta += event->angleDelta().y();
    const int steps = m_zoomDelta / QWheelEvent::DefaultDeltasPerStep;
    m_zoomDelta -= steps * QWheelEvent::DefaultDeltasPerStep;
    if (steps != 0) m_hooks->zoom(steps);
}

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
        if (m_dropCaret)
            context.caret = *m_dropCaret;
        else if (m_caretShown && hasFocus() && !m_hidesCaretForPreedit)
            context.caret = m_selection.position;
        context.caretWidth = 1;
        m_layout->draw(painter, context);
    }
    if (m_hooks) m_hooks->drawOverText(painter, area);
}

void PaneTextView::restartBlink() {
    if (!hasFocus()) return;
    // A read-only view shows its caret, still; an editable one blinks at the platform's rate.
    m_caretShown = true;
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
            const QRect caret = cursorRect();
            viewport()->update(caret.adjusted(-2, 0, 2, 0));
        }
        return;
    }
    if (event->timerId() == m_tripleClick.timerId()) {
        m_tripleClick.stop();
        return;
    }
    if (event->timerId() == m_autoScroll.timerId()) {
        const QRect visible = viewport()->rect();
        const QPoint point = m_lastMousePoint;
        QMouseEvent move(QEvent::MouseMove, point, viewport()->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                         QGuiApplication::keyboardModifiers());
        mouseMoveEvent(&move);
        const int deltaY = std::max(point.y() - visible.top(), visible.bottom() - point.y()) - visible.height();
        const int deltaX = std::max(point.x() - visible.left(), visible.right() - point.x()) - visible.width();
        int delta = std::max(deltaX, deltaY);
        if (delta >= 0) {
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

// MARK: - Context menu

QMenu* PaneTextView::createStandardContextMenu() {
    // Qt's own items for plain text, with its texts (and their translations) and keys.
    const auto text = [](const char* source) { return QCoreApplication::translate("QWidgetTextControl", source); };
    const auto withKey = [](QString title, QKeySequence::StandardKey key) {
        if (QGuiApplication::styleHints()->showShortcutsInContextMenus())
            title += u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
        return title;
    };
    auto* menu = new QMenu(this);
    const auto add = [&](const QString& title, const char* name, bool enabled, auto slot) {
        QAction* action = menu->addAction(title, this, slot);
        action->setEnabled(enabled);
        action->setObjectName(QString::fromLatin1(name));
        if (QIcon::hasThemeIcon(QString::fromLatin1(name)))
            action->setIcon(QIcon::fromTheme(QString::fromLatin1(name)));
        return action;
    };
    const bool editable = !m_readOnly;
    if (editable) {
        add(withKey(text("&Undo"), QKeySequence::Undo), "edit-undo", isUndoAvailable(), [this] { undo(); });
        add(withKey(text("&Redo"), QKeySequence::Redo), "edit-redo", isRedoAvailable(), [this] { redo(); });
        menu->addSeparator();
        add(withKey(text("Cu&t"), QKeySequence::Cut), "edit-cut", hasSelection(), [this] { cut(); });
    }
    add(withKey(text("&Copy"), QKeySequence::Copy), "edit-copy", hasSelection(), [this] { copy(); });
    if (editable) {
        const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
        add(withKey(text("&Paste"), QKeySequence::Paste), "edit-paste", clipboard && clipboard->hasText(),
            [this] { paste(); });
        add(text("Delete"), "edit-delete", hasSelection(), [this] { removeSelection(); });
    }
    menu->addSeparator();
    add(withKey(text("Select All"), QKeySequence::SelectAll), "select-all", m_text && !m_text->isEmpty(),
        [this] { selectAll(); });
    return menu;
}

void PaneTextView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    if (m_undoStack) ContextMenuUndo::useStack(*menu, *m_undoStack, m_readOnly);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

}  // namespace brindleaf
