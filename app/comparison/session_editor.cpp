/*
 * Implements a session editor without drawing: it remembers the latest state it was told and
 * counts the calls that rebuild the view or change a language. Each side's state sits in `m_sides`
 * under index(side), with a borrowed pointer to its text that showTexts must set first; before
 * that, text reads as empty and edit does nothing. Edits go straight into the PaneText, while
 * focus and caret moves are passed to the delegate if there is one.
 */
#include "app/comparison/session_editor.h"

#include <algorithm>

#include <QString>
#include <QUndoCommand>
#include <QUndoStack>

#include "core/diff/change_transfer.h"

namespace brindleaf {

void PlainSessionEditor::showTexts(PaneText& left, PaneText& right, QUndoStack& undoStack) {
    m_sides[0].text = &left;
    m_sides[1].text = &right;
    m_undoStack = &undoStack;
}

const std::u16string& PlainSessionEditor::text(PaneSide side) const {
    // Static, because the function returns a reference that must stay valid after it returns.
    static const std::u16string empty;
    const PaneText* shown = m_sides[index(side)].text;
    return shown ? shown->str() : empty;
}

void PlainSessionEditor::showDocument(PaneDocument::Kind kind, PaneSide side) {
    m_sides[index(side)].kind = kind;
    // The layout and current difference described the previous text, so they are dropped until the
    // next showComparison.
    m_layout.reset();
    m_currentDifference.reset();
    ++m_rebuildCount;
}

void PlainSessionEditor::focus(PaneSide side) {
    m_focused = side;
    if (m_delegate) m_delegate->editorDidFocus(side);
}

void PlainSessionEditor::showComparison(std::optional<DiffLayout> layout, std::vector<std::optional<InlineChanges>>,
                                        const std::vector<MovedBlock>&, std::optional<std::int64_t> currentDifference) {
    m_layout = std::move(layout);
    m_currentDifference = currentDifference;
    ++m_showComparisonCount;
    ++m_rebuildCount;
}

std::int64_t PlainSessionEditor::rowOfOffset(std::size_t offset, PaneSide side) const {
    const std::u16string& shown = text(side);
    const std::size_t end = std::min(offset, shown.size());
    const auto line =
        static_cast<std::int64_t>(std::count(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(end), u'\n'));
    // A line the layout has no row for falls back to its own number.
    if (m_layout)
        if (auto row = m_layout->map(side).row(line)) return *row;
    return line;
}

void PlainSessionEditor::setSearchMatches(const std::vector<TextRange>& left, const std::vector<TextRange>& right,
                                          std::optional<std::pair<PaneSide, TextRange>> current) {
    m_searchMatches = {left, right};
    m_currentSearchMatch = current;
}

void PlainSessionEditor::moveCursor(std::int64_t line, std::int64_t column, PaneSide side, bool byUser) {
    if (m_delegate) m_delegate->editorDidMoveCursor(line, column, side, byUser);
}

void PlainSessionEditor::setSyntaxLanguage(const SyntaxLanguage* language, PaneSide side) {
    m_sides[index(side)].language = language;
    ++m_languageChangeCount;
}

void PlainSessionEditor::setWrapsLines(bool wraps) {
    // Setting the same value again is not counted as a rebuild.
    if (wraps == m_wrapsLines) return;
    m_wrapsLines = wraps;
    ++m_rebuildCount;
}

void PlainSessionEditor::edit(const std::u16string& text, PaneSide side) {
    PaneText* shown = m_sides[index(side)].text;
    if (!shown) return;
    // Only what changed, as typing it would.
    const TextReplacement replacement = TextReplacement::minimal(shown->view(), text);
    shown->replace(static_cast<int>(replacement.location), static_cast<int>(replacement.length),
                   replacement.replacement);
}

}  // namespace brindleaf
