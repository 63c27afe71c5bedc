// Edits as undo steps: the user's, the owner's named ones, and text a paste or a drop inserts.

#include "app/editor/pane_text_view.h"

#include <algorithm>

#include <QMimeData>
#include <QUndoStack>

#include "app/editor/placeholder_characters.h"

namespace brindleaf {

// MARK: - Editing

void PaneTextView::apply(PaneEditStep::Kind kind, std::vector<Edit> edits, PaneSelection after) {
    // Edits run one after another, and each position refers to the text as the edits before it
    // left it. Ranges are clamped against the current size for that reason. The caller gives the
    // final selection in terms of the finished text.
    if (!m_text) return;
    const PaneSelection before = m_selection;
    std::vector<PaneEditStep::Replacement> replacements;
    replacements.reserve(edits.size());
    m_applyingEdit = true;
    for (Edit& edit : edits) {
        const int from = std::clamp(edit.position, 0, m_text->size());
        const int removed = std::clamp(edit.removed, 0, m_text->size() - from);
        // An edit that changes nothing is dropped. If none remain, the method returns before
        // touching the selection or the stack, so there is no empty step to undo.
        if (removed == 0 && edit.inserted.empty()) continue;
        // The removed text is copied before the replacement, as it cannot be read from the text
        // afterwards and the step needs it for undo.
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
        // The step can outlive the view on the stack, so the callback holds a QPointer and does
        // nothing once the view is gone.
        auto restore = [view = QPointer<PaneTextView>(this)](PaneSelection selection) {
            if (!view) return;
            view->setSelection(selection);
            view->revealCursor();
        };
        // QUndoStack::push calls redo at once, although the text already holds the change, so the
        // step has to reckon with that first call.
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
    // Unlike in apply, positions here refer to the text before any change and should ascend; one
    // that starts inside the range before it is clamped to that range's end. For "abcdef" with "X"
    // for unit 1 and "Y" for unit 4, this builds "XcdY" to replace units 1 to 4.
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
    // Going from last to first keeps the original positions valid, since a later replacement does
    // not shift an earlier one.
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
        // Closed on both sides: the step before it can take in nothing more, and after the push
        // the second call closes the named step itself.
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
    // The index counts the steps now done, so the step last done is at index - 1. At 0 there is
    // none.
    if (!m_undoStack || m_undoStack->index() == 0) return;
    if (auto* step =
            dynamic_cast<PaneEditStep*>(const_cast<QUndoCommand*>(m_undoStack->command(m_undoStack->index() - 1))))
        step->breakCoalescing();
}

void PaneTextView::replaceSelection(std::u16string_view text, PaneEditStep::Kind kindWithoutSelection) {
    const int from = m_selection.start();
    const int removed = m_selection.end() - from;
    // Replacing a selection never counts as plain typing: "x" typed over units 0 and 1 is a step
    // of kind other, with the caret at 1.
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
    // Clamped here as well as in apply, because the caret is worked out from it: position 10 in a
    // text of three units must give a caret counted from 3.
    position = std::clamp(position, 0, m_text->size());
    apply(PaneEditStep::Kind::other, {Edit{position, removed, std::u16string(inserted)}},
          PaneSelection::caret(position + static_cast<int>(inserted.size())));
    return true;
}

void PaneTextView::insertFromMimeData(const QMimeData& data) {
    if (m_readOnly) return;
    // The caret below is counted from this converted text, not from the clipboard's. Without any
    // text to paste, the selection stays as it is.
    const std::optional<std::u16string> text = PlaceholderCharacters::pastedText(data);
    if (!text) return;
    const int from = m_selection.start();
    apply(PaneEditStep::Kind::other, {Edit{from, m_selection.end() - from, *text}},
          PaneSelection::caret(from + static_cast<int>(text->size())));
    revealCursor();
}

}  // namespace brindleaf
