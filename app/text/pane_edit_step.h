#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>
#include <QUndoCommand>

class QUndoStack;

#include "app/text/pane_selection.h"
#include "app/text/pane_text.h"

namespace brindleaf {

// One undoable edit of a pane's text on its window's undo stack: the replacements it made, in
// order, and the selection before and after. It is pushed once the text has changed, so its first
// redo does nothing; undo applies the replacements' inverses in reverse order, redo applies them
// again, each through `PaneText::replace` (so the layout, the view and the pane hear of it as of
// any edit), and then hands `restore` the caret to show, where Qt's text edit puts it: after undo,
// after the text put back (else where the text taken out was); after redo, after the text put in.
//
// Typing merges into the step before it as a text document merges its own undo levels: a step
// takes the next one when both are of the same pane, the next is plain typing or a removal of one
// character, nothing was pushed, undone or redone between them, nothing broke the run
// (`breakCoalescing` on the step, which the pane calls for its `breakUndoCoalescing`), and the
// next continues the last: typing right after the text the last one inserted (also typing over a
// selection, but not a new line); a Delete at the same place as the last removal, or a Backspace
// right before it, while no line feed is removed. A replacement of a selection, a word removal,
// a new line, a paste, a drop, a named step (`kind` named) never merges into the step before it.
class PaneEditStep : public QUndoCommand {
public:
    struct Replacement {
        int position = 0;
        std::u16string removed;
        std::u16string inserted;
        bool operator==(const Replacement&) const = default;
    };
    enum class Kind {
        typing,    // one typed text or input method commit, without a selection
        deleting,  // Delete (forward) of one character, without a selection
        erasing,   // Backspace (backward) of one character, without a selection
        other,     // anything else the view does: typing over a selection, a word removal, a new line,
                   // paste, cut, drop, ...
        named,     // a step the text's owner makes (`apply`) under its own name
    };

    using Restore = std::function<void(PaneSelection)>;

    // Every kind but `named` is called "Typing", as Edit > Undo names it.
    PaneEditStep(PaneText& text, Kind kind, std::vector<Replacement> replacements, PaneSelection before,
                 PaneSelection after, Restore restore, const QString& name = QStringLiteral("Typing"));

    // Makes `replacements` on `text` (each takes `removed.size()` units out at `position`, in the
    // text as the replacements before it left it; what goes is read from the text) and
    // pushes them on `stack` as one step named `name`; the views showing the text place the caret
    // on undo and redo (`PaneText::requestSelection`). Answers whether anything changed; nothing
    // is pushed when nothing did.
    static bool apply(QUndoStack& stack, PaneText& text, std::vector<Replacement> replacements, const QString& name);
    // The whole text becomes `replacement`, as the smallest replacement that makes it.
    static bool replaceAll(QUndoStack& stack, PaneText& text, std::u16string_view replacement, const QString& name);

    void undo() override;
    void redo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

    Kind kind() const noexcept { return m_kind; }
    const std::vector<Replacement>& replacements() const noexcept { return m_replacements; }
    PaneSelection selectionBefore() const noexcept { return m_before; }
    PaneSelection selectionAfter() const noexcept { return m_after; }
    // No later step merges into this one.
    void breakCoalescing() noexcept { m_closed = true; }

private:
    static constexpr int kMergeId = 0x7e57;

    bool takes(const PaneEditStep& next) const;

    QPointer<PaneText> m_text;
    Kind m_kind;
    std::vector<Replacement> m_replacements;
    PaneSelection m_before;
    PaneSelection m_after;
    Restore m_restore;
    bool m_closed = false;
    bool m_isFirstRedo = true;
    // When this step was last pushed, undone or redone, among all edit steps.
    std::uint64_t m_sequence = 0;
};

}  // namespace brindleaf
