#include "app/text/pane_edit_step.h"

#include <algorithm>

#include <utility>

#include <QUndoStack>

#include "core/diff/change_transfer.h"

namespace brindleaf {

namespace {

// Counts the pushes, undos and redos of every edit step, so that a step knows whether the next
// one pushed came right after it with nothing done or undone between them.
std::uint64_t g_sequence = 0;

}  // namespace

PaneEditStep::PaneEditStep(PaneText& text, Kind kind, std::vector<Replacement> replacements, PaneSelection before,
                           PaneSelection after, Restore restore, const QString& name)
    : QUndoCommand(kind == Kind::named ? name : QStringLiteral("Typing")),
      m_text(&text),
      m_kind(kind),
      m_replacements(std::move(replacements)),
      m_before(before),
      m_after(after),
      m_restore(std::move(restore)) {}

bool PaneEditStep::apply(QUndoStack& stack, PaneText& text, std::vector<Replacement> replacements,
                         const QString& name) {
    std::vector<Replacement> made;
    made.reserve(replacements.size());
    for (Replacement& replacement : replacements) {
        const int position = std::clamp(replacement.position, 0, text.size());
        const int length = std::clamp(static_cast<int>(replacement.removed.size()), 0, text.size() - position);
        std::u16string removed(text.slice(position, position + length));
        if (removed.empty() && replacement.inserted.empty()) continue;
        if (removed == replacement.inserted) continue;
        text.replace(position, length, replacement.inserted);
        made.push_back(
            {.position = position, .removed = std::move(removed), .inserted = std::move(replacement.inserted)});
    }
    if (made.empty()) return false;
    QPointer<PaneText> shown(&text);
    const PaneSelection after =
        PaneSelection::caret(made.back().position + static_cast<int>(made.back().inserted.size()));
    stack.push(new PaneEditStep(
        text, Kind::named, std::move(made), PaneSelection{}, after,
        [shown](PaneSelection selection) {
            if (shown) shown->requestSelection(selection.anchor, selection.position);
        },
        name));
    return true;
}

bool PaneEditStep::replaceAll(QUndoStack& stack, PaneText& text, std::u16string_view replacement, const QString& name) {
    const TextReplacement minimal = TextReplacement::minimal(text.view(), replacement);
    if (minimal.length == 0 && minimal.replacement.empty()) return false;
    const auto position = static_cast<int>(minimal.location);
    const auto length = static_cast<int>(minimal.length);
    return apply(stack, text,
                 {{.position = position,
                   .removed = std::u16string(text.slice(position, position + length)),
                   .inserted = minimal.replacement}},
                 name);
}

void PaneEditStep::undo() {
    m_sequence = ++g_sequence;
    if (!m_text || m_replacements.empty()) return;
    for (auto it = m_replacements.rbegin(); it != m_replacements.rend(); ++it)
        m_text->replace(it->position, static_cast<int>(it->inserted.size()), it->removed);
    // The caret goes where Qt's text edit puts it on undo: after the text put back, else where the
    // text taken out was.
    const Replacement& first = m_replacements.front();
    if (m_restore) m_restore(PaneSelection::caret(first.position + static_cast<int>(first.removed.size())));
}

void PaneEditStep::redo() {
    m_sequence = ++g_sequence;
    if (m_isFirstRedo) {
        m_isFirstRedo = false;
        return;
    }
    if (!m_text || m_replacements.empty()) return;
    for (const Replacement& replacement : m_replacements)
        m_text->replace(replacement.position, static_cast<int>(replacement.removed.size()), replacement.inserted);
    const Replacement& last = m_replacements.back();
    if (m_restore) m_restore(PaneSelection::caret(last.position + static_cast<int>(last.inserted.size())));
}

int PaneEditStep::id() const {
    // Only steps that may take a later one share an id; `mergeWith` decides the rest.
    return m_kind == Kind::named || m_closed ? -1 : kMergeId;
}

bool PaneEditStep::mergeWith(const QUndoCommand* command) {
    const auto* next = dynamic_cast<const PaneEditStep*>(command);
    if (!next || !takes(*next)) {
        // Another step stands above this one from now on.
        m_closed = true;
        return false;
    }
    const Replacement& added = next->m_replacements.front();
    Replacement& last = m_replacements.back();
    if (next->m_kind == Kind::typing) {
        last.inserted += added.inserted;
    } else if (added.position == last.position) {
        last.removed += added.removed;
    } else {
        last.position = added.position;
        last.removed.insert(0, added.removed);
    }
    m_after = next->m_after;
    m_sequence = next->m_sequence;
    return true;
}

bool PaneEditStep::takes(const PaneEditStep& next) const {
    // As a text document merges its undo levels: typing continues an insertion that ends where it
    // starts (also one that replaced a selection, but not one ending in a new line); a removal of
    // one character continues a removal of one character at the same place (Delete) or right after
    // it (Backspace), as long as no line feed is among them.
    if (m_closed || !m_text || next.m_text != m_text || next.m_sequence != m_sequence + 1) return false;
    if (m_kind == Kind::named || m_replacements.empty() || next.m_replacements.size() != 1) return false;
    const Replacement& last = m_replacements.back();
    const Replacement& added = next.m_replacements.front();
    switch (next.m_kind) {
        case Kind::typing:
            if (m_kind != Kind::typing && m_kind != Kind::other) return false;
            if (!added.removed.empty() || added.inserted.empty() || last.inserted.empty()) return false;
            if (last.inserted.back() == u'\n' || added.inserted.find(u'\n') != std::u16string::npos) return false;
            return last.position + static_cast<int>(last.inserted.size()) == added.position;
        case Kind::deleting:
        case Kind::erasing:
            if (m_kind != Kind::deleting && m_kind != Kind::erasing) return false;
            if (!added.inserted.empty() || added.removed.empty() || !last.inserted.empty()) return false;
            // A line feed taken out joins lines, which a document keeps as an undo level of its own.
            if (added.removed.find(u'\n') != std::u16string::npos || last.removed.find(u'\n') != std::u16string::npos)
                return false;
            return added.position == last.position ||
                   added.position + static_cast<int>(added.removed.size()) == last.position;
        case Kind::other:
        case Kind::named: return false;
    }
    return false;
}

}  // namespace brindleaf
