// Keys: moving the caret by characters, words, lines and pages, and the edits keys make.

#include "app/editor/pane_text_view.h"

#include <algorithm>
#include <cmath>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QUndoStack>

#include "app/editor/text_boundaries.h"
#include "app/editor/utf16_units.h"

namespace brindleaf {

// MARK: - Caret movement

bool PaneTextView::isRightToLeft(int line) const {
    // As a text block decides its direction: the option's, else the first strong character's. Long
    // lines are taken as left-to-right.
    const QTextLayout* layout = m_layout ? m_layout->lineLayout(line) : nullptr;
    // Without a laid-out line there is nothing to ask, so Right counts as forward there.
    if (!layout) return false;
    const Qt::LayoutDirection direction = layout->textOption().textDirection();
    // A direction set in the option settles it, whatever the characters are; the scan below is for
    // the automatic case.
    if (direction != Qt::LayoutDirectionAuto) return direction == Qt::RightToLeft;
    // The first strong character wins. Digits, spaces and punctuation fall to the default case and
    // are passed over, so "12 " followed by Hebrew letters is right-to-left although it starts
    // with digits.
    for (const char16_t unit : m_text->line(line)) {
        switch (QChar::direction(unit)) {
            case QChar::DirL: return false;
            case QChar::DirR:
            case QChar::DirAL: return true;
            default: break;
        }
    }
    // An empty line, or one of digits and signs alone, has no strong character and reads
    // left-to-right.
    return false;
}

// Gives the position one step away in the whole text, or nullopt where the text ends in that
// direction. It reads m_text and m_layout without testing them, so both must be set; keyPressEvent
// sees to that before any key gets here.
std::optional<int> PaneTextView::step(int position, Step step) const {
    const int line = m_text->lineOf(position);
    const int start = m_text->lineStart(line);
    // Line layouts and TextBoundaries both count from the line's start, so the position goes in
    // relative and the start is added back to the result.
    const int relative = position - start;
    const bool forward = step == Step::nextCharacter || step == Step::nextWord;
    // Across a line feed, one unit, as Qt's cursor goes from block to block.
    if (forward && position == m_text->lineEnd(line))
        return line + 1 < m_text->lineCount() ? std::optional<int>(position + 1) : std::nullopt;
    // The mirror of the case above: in "ab\ncd" stepping back from 3 gives 2, over the line feed,
    // and stepping back from 0 gives nullopt. Word steps cross the feed in the same way and stop
    // there, without going on into a word.
    if (!forward && relative == 0) return line > 0 ? std::optional<int>(position - 1) : std::nullopt;
    // A laid-out line is asked first, so the caret stops where Qt's own cursor would.
    if (const QTextLayout* layout = m_layout->lineLayout(line)) {
        const auto mode =
            step == Step::nextWord || step == Step::previousWord ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
        return start +
               (forward ? layout->nextCursorPosition(relative, mode) : layout->previousCursorPosition(relative, mode));
    }
    // A line that has no layout is stepped by its characters alone.
    const std::u16string_view text = m_text->line(line);
    std::optional<int> to;
    switch (step) {
        case Step::nextCharacter: to = TextBoundaries::nextCharacter(text, relative); break;
        case Step::previousCharacter: to = TextBoundaries::previousCharacter(text, relative); break;
        case Step::nextWord: to = TextBoundaries::nextWord(text, relative); break;
        case Step::previousWord: to = TextBoundaries::previousWord(text, relative); break;
    }
    // TextBoundaries may find no further stop, and that is passed on as nowhere to go instead of
    // being added to the start.
    if (!to) return std::nullopt;
    return start + *to;
}

// The line's end lies in its last fragment, so that fragment's index plus one is the count: with
// the end in fragment 2 there are 3. Without a wrap width the answer is 1 and the layout isn't
// asked.
int PaneTextView::fragmentCount(int line) const {
    if (!m_layout->wrapWidth()) return 1;
    return m_layout->fragmentOf(m_text->lineEnd(line)) + 1;
}

// This x is in the layout's coordinates, not the viewport's. Callers that compare it with the
// pointer add the horizontal scroll to the pointer's x first.
double PaneTextView::caretX(int position) const {
    return m_layout->cursorRect(position, 1).left();
}

// Goes one visual row up or down and picks the position there that lies at x. The caller passes
// the x it wants to keep, which may be farther right than the caret now is. The result is nullopt
// when no shown row is left in that direction.
std::optional<int> PaneTextView::verticalStep(int position, bool down, double x) const {
    int line = m_text->lineOf(position);
    const int fragment = m_layout->fragmentOf(position);
    // Rows inside a wrapped line come first. With 3 fragments, Down from fragment 1 goes to
    // fragment 2, and from fragment 2 the test 3 < 3 fails and the search moves on to another
    // line.
    if (down && fragment + 1 < fragmentCount(line)) return m_layout->positionAt(line, fragment + 1, x);
    if (!down && fragment > 0) return m_layout->positionAt(line, fragment - 1, x);
    // The next line shown; hidden lines are passed over as Qt's cursor passes invisible blocks.
    do {
        line += down ? 1 : -1;
    } while (line >= 0 && line < m_text->lineCount() && m_layout->lineSpan(line) <= 0);
    // Also reached when the lines left in that direction are all hidden, so the caret can't end up
    // in a folded stretch.
    if (line < 0 || line >= m_text->lineCount()) return std::nullopt;
    // A line entered from above is entered at its first fragment, one entered from below at its
    // last.
    return m_layout->positionAt(line, down ? 0 : fragmentCount(line) - 1, x);
}

// Turns the word's range within its line into positions in the whole text. The range can be empty,
// and extendByUnits tests for that.
std::pair<int, int> PaneTextView::wordAt(int position) const {
    const int line = m_text->lineOf(position);
    const int start = m_text->lineStart(line);
    const auto [from, to] = TextBoundaries::wordAt(m_text->line(line), position - start);
    return {start + from, start + to};
}

// Answers whether the key is one that moves the caret, not whether the caret moved: Left at the
// text's start still returns true. On false the event is untouched and keyPressEvent goes on to
// the edits.
bool PaneTextView::moveByKey(QKeyEvent& event) {
    const auto is = [&](QKeySequence::StandardKey key) { return event.matches(key); };
    const int position = m_selection.position;
    const int line = m_text->lineOf(position);
    const bool rtl = isRightToLeft(line);
    bool select = false;
    std::optional<int> to;
    bool vertical = false;
    // With left-to-right text Right gives true != false, a step forward; in a right-to-left line
    // it gives true != true, a step back.
    const auto character = [&](bool right) {
        // Qt's cursor moves logically; in a right-to-left line Right goes back.
        return step(position, right != rtl ? Step::nextCharacter : Step::previousCharacter);
    };
    const auto word = [&](bool right) { return step(position, right != rtl ? Step::nextWord : Step::previousWord); };
    // Home and End work on the caret's fragment, which is the entire line when nothing is wrapped.
    // For "alpha beta gamma " as the range 0 to 17, End gives 16; position 17 is already where the
    // following fragment begins, so the caret would show one row down.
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
        // A plain arrow over a selection collapses it and takes no step: with 1 to 4 selected
        // Right goes to 4 and Left to 1, wherever the caret is.
        if (!m_selection.isEmpty())
            to = (right != rtl) ? m_selection.end() : m_selection.start();
        else
            to = character(right);
    } else if (is(QKeySequence::SelectNextChar) || is(QKeySequence::SelectPreviousChar)) {
        // With Shift the step starts at the caret, so the selection can shrink to nothing and grow
        // again on the anchor's other side.
        select = true;
        to = character(is(QKeySequence::SelectNextChar));
    } else if (is(QKeySequence::MoveToNextWord) || is(QKeySequence::MoveToPreviousWord)) {
        // Unlike the plain arrows, a word move doesn't stop at the selection's edge but steps from
        // the caret: in "foo bar baz" with 0 to 5 selected it goes to 8.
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
        // The block keys go to the ends of the text's line, across all its wrapped fragments,
        // where the line keys stop at the fragment's.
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
        // The x is measured at the first vertical move and kept for those that follow. In
        // "abcdef\nab\nabcdef" Down from 5 gives 9, the end of the short line, and Down again
        // gives 15, back in the old column.
        if (!m_preferredX) m_preferredX = caretX(position);
        to = verticalStep(position, down, *m_preferredX);
        // Selecting past the first or last line goes to the text's edge, as Qt's editor does.
        if (!to && select) to = down ? m_text->size() : 0;
    } else {
        return false;
    }
    // The key is taken even when there is nowhere to go, so it isn't passed on to a parent widget.
    event.accept();
    // A sideways move sets a new column, so the next Up or Down has to measure it afresh.
    if (!vertical) m_preferredX.reset();
    // A plain move puts the anchor on the caret, a selecting one keeps it. With no target a plain
    // move leaves the selection as it stands, while a selecting key still reports a change to
    // listeners.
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
    // The walk uses a local position, so the selection changes once at the end and not at every
    // line passed.
    int position = m_selection.position;
    double lastY = m_layout->cursorRect(position, 1).top();
    double distance = 0;
    bool moved = false;
    int previous = position;
    // For a viewport of 100 and rows of 20 starting at row 0, the distance reaches 100 when y is
    // read on row 5. By then position has gone on to row 6, and previous holds row 5. Distances
    // are absolute, so paging up counts the same way.
    do {
        const double y = m_layout->cursorRect(position, 1).top();
        distance += std::abs(y - lastY);
        lastY = y;
        previous = position;
        const std::optional<int> next = verticalStep(position, down, *m_preferredX);
        moved = next.has_value();
        if (next) position = *next;
    } while (moved && distance < viewport()->height());
    // When the text ran out first, the caret stays on the last row reached and the scroll bar
    // isn't moved by a page.
    if (moved) {
        position = previous;
        verticalScrollBar()->triggerAction(down ? QAbstractSlider::SliderPageStepAdd
                                                : QAbstractSlider::SliderPageStepSub);
    }
    // The kept x isn't reset here, so repeated page keys and a following Up or Down hold the same
    // column.
    moveSelection(PaneSelection{select ? m_selection.anchor : position, position}, select);
}

// MARK: - Keys

bool PaneTextView::isAcceptableInput(const QKeyEvent& event) {
    // As Qt's text input decides what a key types.
    const QString text = event.text();
    // Keys such as F3 or a bare Shift carry no text and type nothing.
    if (text.isEmpty()) return false;
    const QChar c = text.front();
    // Format characters, the zero-width joiner among them, are let in before the modifiers are
    // looked at, as a layout may produce them with Ctrl held.
    if (c.category() == QChar::Other_Format) return true;
    // The comparison is exact: Ctrl alone or with Shift is a shortcut, but Ctrl with Alt passes,
    // since that is how AltGr arrives on Windows.
    if (event.modifiers() == Qt::ControlModifier || event.modifiers() == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    if (c.isPrint() || c.category() == QChar::Other_PrivateUse) return true;
    // One half of a pair isn't printable by itself, so a character such as U+1F600, which comes as
    // two units, needs this test.
    if (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate()) return true;
    // Tab is a control character and fails isPrint, yet it is text here. Other control characters,
    // such as U+0001, end as false.
    return c == u'\t';
}

// Tells event() which keys the view wants for itself before the window's shortcuts get them.
bool PaneTextView::isCommonEditShortcut(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier || modifiers == Qt::KeypadModifier) {
        // Qt numbers its keys so that those with a character lie below Key_Escape. A plain letter
        // is therefore typed even when the window has a one-letter shortcut.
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
    // With Ctrl or other modifiers, just these standard keys are claimed. Ctrl+F or Ctrl+S matches
    // none of them and stays with the window.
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

// Qt asks with a ShortcutOverride before it fires a shortcut; accepting it makes the key arrive as
// an ordinary press in keyPressEvent. A read-only view doesn't claim its keys this way.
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

// QWidget tries this for Tab before it calls keyPressEvent. Returning false while editable lets
// the Tab through to be typed; a read-only view gives it to focus movement.
bool PaneTextView::focusNextPrevChild(bool next) {
    if (!m_readOnly) return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// Tries the key against groups in a fixed order: undo and redo, Alt, paging, select all and copy,
// caret movement, then edits. Moves and edits run on to the shared lines at the end, which the
// other branches leave out by returning.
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
    // Ctrl with Alt is let through because AltGr can report as that pair and does type characters.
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
        // Returning here skips the shared end, so selecting everything doesn't scroll the view to
        // the caret.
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
        // This branch ends every key that reaches it while read-only, and that keeps editByKey
        // from being called at all.
        return;
    } else if (!editByKey(*event)) {
        event->ignore();
        return;
    }
    // Reached after a move or an edit: the selection clipboard gets the new selection, the caret's
    // blink starts over and the view scrolls to show the caret.
    copyToSelectionClipboard();
    restartBlink();
    revealCursor();
}

// Does what an editing key asks and returns true, or returns false with nothing changed. The kind
// given with each edit tells the undo stack which steps belong together. It doesn't test
// m_readOnly itself; its caller does.
bool PaneTextView::editByKey(QKeyEvent& event) {
    using Kind = PaneEditStep::Kind;
    const int position = m_selection.position;
    const auto is = [&](QKeySequence::StandardKey key) { return event.matches(key); };
    // Removes between the caret and a target on either side, leaving the caret at the lower end.
    // In "foo bar baz" with the caret at 6 and the target 4, two units go and the caret is at 4.
    // Without a target, or with one at the caret, there is no edit and so no undo step.
    const auto removeTo = [&](std::optional<int> to, Kind kind) {
        if (!to || *to == position) return;
        const int from = std::min(position, *to), until = std::max(position, *to);
        apply(kind, {Edit{from, until - from, {}}}, PaneSelection::caret(from));
    };
    // Shift+Backspace erases like Backspace alone; the standard key adds the platform's own
    // bindings.
    if ((event.key() == Qt::Key_Backspace && !(event.modifiers() & ~Qt::ShiftModifier)) ||
        is(QKeySequence::Backspace)) {
        if (hasSelection()) {
            removeSelection();
        } else if (position > 0) {
            // One unit, or both halves of a pair, as Qt's cursor deletes backwards.
            int from = position - 1;
            // In "ab" followed by U+1F600, Backspace from 4 finds the low half at 3 and the high
            // half at 2 and removes both. An accent after its letter is a single unit and goes
            // alone, leaving the letter.
            if (from > 0 && Utf16Units::isLowSurrogate(m_text->at(from)) &&
                Utf16Units::isHighSurrogate(m_text->at(from - 1)))
                --from;
            removeTo(from, Kind::erasing);
        }
    } else if (is(QKeySequence::InsertParagraphSeparator) || is(QKeySequence::InsertLineSeparator)) {
        // Both break the line: the text has only line feeds.
        replaceSelection(u"\n", Kind::typing);
    } else if (is(QKeySequence::Cut)) {
        cut();
    } else if (is(QKeySequence::Paste)) {
        // Ctrl+Shift+Insert pastes what was last selected instead of what was copied, on platforms
        // that keep a selection clipboard.
        const bool selectionMode = QGuiApplication::clipboard()->supportsSelection() &&
                                   event.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                                   event.key() == Qt::Key_Insert;
        if (const QMimeData* data =
                QGuiApplication::clipboard()->mimeData(selectionMode ? QClipboard::Selection : QClipboard::Clipboard))
            insertFromMimeData(*data);
    } else if (is(QKeySequence::Delete)) {
        // Delete takes a whole cluster, since it uses the same step as the Right key, where
        // Backspace takes one unit. At a line's end the step crosses the line feed and joins the
        // lines.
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
        // Here too the line is the text's, not the wrapped fragment. In "ab\ncd" from 1 the "b"
        // goes; from 2, already at the end, the line feed goes and the lines join.
        const int line = m_text->lineOf(position);
        if (hasSelection())
            removeSelection();
        else
            removeTo(position == m_text->lineEnd(line) ? step(position, Step::nextCharacter)
                                                       : std::optional<int>(m_text->lineEnd(line)),
                     Kind::other);
    } else if (isAcceptableInput(event)) {
        // Tested last, so a key bound to an edit above does that edit even if it carries text. A
        // selection is replaced by what is typed.
        replaceSelection(Utf16Units::toU16(event.text()), Kind::typing);
    } else {
        return false;
    }
    // A caret moving up or down from here on starts from where it now is.
    m_preferredX.reset();
    event.accept();
    return true;
}

}  // namespace brindleaf
