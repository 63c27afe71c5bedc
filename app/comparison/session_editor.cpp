#include "app/comparison/session_editor.h"

#include <algorithm>

#include <QString>
#include <QUndoCommand>
#include <QUndoStack>

namespace brindleaf {

namespace {

// One text replacement, undone by putting the old text back.
class ReplaceCommand : public QUndoCommand {
public:
    ReplaceCommand(PlainSessionEditor& editor, PaneSide side, std::u16string before, std::u16string after,
                   const std::string& name)
        : QUndoCommand(QString::fromStdString(name)),
          m_editor(editor),
          m_side(side),
          m_before(std::move(before)),
          m_after(std::move(after)) {}
    void redo() override { m_editor.edit(m_after, m_side); }
    void undo() override { m_editor.edit(m_before, m_side); }

private:
    PlainSessionEditor& m_editor;
    PaneSide m_side;
    std::u16string m_before;
    std::u16string m_after;
};

}  // namespace

PlainSessionEditor::PlainSessionEditor() : m_undoStack(new QUndoStack()) {}

PlainSessionEditor::~PlainSessionEditor() {
    delete m_undoStack;
}

const std::u16string& PlainSessionEditor::text(PaneSide side) const {
    static const std::u16string empty;
    const Document& document = m_sides[index(side)].document;
    return document.kind == Document::Kind::text ? document.text.str() : empty;
}

SharedText PlainSessionEditor::sharedText(PaneSide side) const {
    const Document& document = m_sides[index(side)].document;
    return document.kind == Document::Kind::text ? document.text : SharedText();
}

void PlainSessionEditor::setDocument(const Document& document, PaneSide side) {
    m_sides[index(side)].document = document;
    // Its text is enough here; the line starts are for an editor that shows it.
    m_sides[index(side)].document.lines.reset();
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
    m_isOutdated = false;
    m_currentDifference = currentDifference;
    ++m_showComparisonCount;
    ++m_rebuildCount;
}

void PlainSessionEditor::replaceText(const std::u16string& text, const std::string& actionName, PaneSide side) {
    // As the widget editor: a read-only side takes no edits, programmatic ones included.
    if (m_sides[index(side)].readOnly) return;
    m_undoStack->push(new ReplaceCommand(*this, side, this->text(side), text, actionName));
}

void PlainSessionEditor::clearUndoHistory() {
    m_undoStack->clear();
}

std::optional<std::int64_t> PlainSessionEditor::differenceIndex(std::int64_t line, PaneSide side) const {
    if (!m_layout || m_isOutdated) return std::nullopt;
    for (const DiffLayout::Region& region : m_layout->regions()) {
        const IndexRange& lines = side == PaneSide::left ? region.block.left : region.block.right;
        if (lines.contains(line)) return region.differenceIndex;
    }
    return std::nullopt;
}

std::int64_t PlainSessionEditor::rowOfOffset(std::size_t offset, PaneSide side) const {
    const std::u16string& shown = text(side);
    const std::size_t end = std::min(offset, shown.size());
    const auto line =
        static_cast<std::int64_t>(std::count(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(end), u'\n'));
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
    if (wraps == m_wrapsLines) return;
    m_wrapsLines = wraps;
    ++m_rebuildCount;
}

void PlainSessionEditor::edit(const std::u16string& text, PaneSide side) {
    Document& document = m_sides[index(side)].document;
    document.kind = Document::Kind::text;
    document.text = SharedText(text);
    m_isOutdated = true;
    if (m_delegate) m_delegate->editorTextDidChange(side);
}

}  // namespace brindleaf
