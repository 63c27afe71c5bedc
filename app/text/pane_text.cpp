/*
 * Keeps a text and the index of its line starts in step, so that line bounds come from the index
 * without a scan. A load swaps in both, while an edit is measured against the old text, made in it
 * and then carried into the index by `applyEdit`. Both paths raise the version before they emit,
 * so directly connected slots read the new one.
 */
#include "app/text/pane_text.h"

#include <algorithm>
#include <vector>

#include "app/text/line_index_edit.h"

namespace brindleaf {

PaneText::PaneText(QObject* parent) : QObject(parent) {}

void PaneText::setText(SharedText text, std::optional<LineIndex> lines) {
    m_text = std::move(text);
    // Only the length is compared, so a given index of equal length is taken as it stands.
    m_lines = lines && lines->length == m_text.size() ? std::move(*lines) : LineIndex(m_text.str());
    ++m_version;
    emit textReset();
}

char16_t PaneText::at(int position) const noexcept {
    return position >= 0 && position < size() ? m_text.str()[static_cast<std::size_t>(position)] : u'\0';
}

std::u16string_view PaneText::slice(int from, int to) const noexcept {
    from = std::clamp(from, 0, size());
    to = std::clamp(to, from, size());
    return view().substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

int PaneText::lineStart(int line) const noexcept {
    const int last = lineCount() - 1;
    return static_cast<int>(m_lines.starts[static_cast<std::size_t>(std::clamp(line, 0, last))]);
}

int PaneText::lineEnd(int line) const noexcept {
    const int next = std::clamp(line, 0, lineCount() - 1) + 1;
    if (next >= lineCount()) return size();
    return static_cast<int>(m_lines.starts[static_cast<std::size_t>(next)]) - 1;
}

int PaneText::lineOf(int position) const noexcept {
    return static_cast<int>(m_lines.line(position));
}

PaneText::Change PaneText::replace(int position, int removed, std::u16string_view inserted) {
    position = std::clamp(position, 0, size());
    removed = std::clamp(removed, 0, size() - position);
    if (removed == 0 && inserted.empty()) return Change{.position = position, .firstLine = lineOf(position)};
    Change change{.position = position,
                  .removed = removed,
                  .added = static_cast<int>(inserted.size()),
                  .firstLine = lineOf(position)};
    // This views the text as it still is, so the breaks must be counted before the replacement
    // below.
    const std::u16string_view gone = slice(position, position + removed);
    change.removedBreaks = static_cast<int>(std::count(gone.begin(), gone.end(), u'\n'));
    change.removedEndsWithBreak = !gone.empty() && gone.back() == u'\n';
    std::vector<std::size_t> insertedStarts;
    for (std::size_t at = 0; at < inserted.size(); ++at) {
        // Offsets count in the new text: "a\nb" put in at 10 starts a line at 12.
        if (inserted[at] == u'\n') insertedStarts.push_back(static_cast<std::size_t>(position) + at + 1);
    }
    change.addedBreaks = static_cast<int>(insertedStarts.size());
    m_text.replace(static_cast<std::size_t>(position), static_cast<std::size_t>(removed), inserted);
    if (!applyEdit(m_lines, static_cast<std::size_t>(position), static_cast<std::size_t>(removed), inserted.size(),
                   insertedStarts))
        m_lines = LineIndex(m_text.str());
    ++m_version;
    emit changed(change);
    return change;
}

}  // namespace brindleaf
