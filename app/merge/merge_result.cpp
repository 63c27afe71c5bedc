#include "app/merge/merge_result.h"

#include <algorithm>
#include <iterator>

namespace brindleaf {

MergeResult::MergeResult(QObject* parent) : QObject(parent) {
    // Before anyone else hears of a change, so that what they read is current.
    connect(&m_text, &PaneText::changed, this, &MergeResult::follow);
    connect(&m_text, &PaneText::textReset, this, &MergeResult::rescan);
}

void MergeResult::load(SharedText text, std::optional<LineIndex> lines) {
    m_text.setText(std::move(text), std::move(lines));
}

void MergeResult::rescan() {
    m_conflicts = ConflictMarkers::conflicts(m_text.view());
    m_markerLines = ConflictMarkers::markerLines(m_text.view());
}

void MergeResult::follow(const PaneText::Change& change) {
    if (!applyChange(static_cast<std::size_t>(change.position), static_cast<std::size_t>(change.removed),
                     static_cast<std::size_t>(change.added)))
        rescan();
}

bool MergeResult::applyChange(std::size_t position, std::size_t removed, std::size_t added) {
    const std::u16string_view text = m_text.view();
    if (position + added > text.size()) return false;
    applyMarkerChange(position, removed, added);

    // The scanner is idle after a block's closing line, so the blocks that end before the change
    // stand, and so do those after it from the first one whose end the new scan meets again.
    const auto oldEnd = static_cast<std::int64_t>(position + removed);
    const auto at = static_cast<std::int64_t>(position);
    const std::int64_t delta = static_cast<std::int64_t>(added) - static_cast<std::int64_t>(removed);
    std::size_t before = 0;  // blocks kept as they are
    while (before < m_conflicts.size() && m_conflicts[before].block.upperBound < at) ++before;
    std::size_t after = before;  // the first block kept after the change
    while (after < m_conflicts.size() && m_conflicts[after].block.lowerBound < oldEnd) ++after;
    const std::int64_t from = before == 0 ? 0 : m_conflicts[before - 1].block.upperBound;
    const bool toEnd = after == m_conflicts.size();
    const std::int64_t to =
        toEnd ? static_cast<std::int64_t>(text.size()) : m_conflicts[after].block.upperBound + delta;
    std::vector<ConflictRegion> found =
        ConflictMarkers::conflicts(text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
    std::size_t keptAfter = after + 1;
    if (toEnd) {
        keptAfter = m_conflicts.size();
    } else if (found.empty() || found.back().block.upperBound != to - from) {
        // The block after the change is no longer one: everything from the start of the window on.
        found = ConflictMarkers::conflicts(text.substr(static_cast<std::size_t>(from)));
        keptAfter = m_conflicts.size();
    }
    auto shift = [](IndexRange& range, std::int64_t by) {
        range.lowerBound += by;
        range.upperBound += by;
    };
    for (ConflictRegion& region : found) {
        shift(region.block, from);
        shift(region.left, from);
        if (region.base) shift(*region.base, from);
        shift(region.right, from);
    }
    std::vector<ConflictRegion> conflicts;
    conflicts.reserve(before + found.size() + (m_conflicts.size() - keptAfter));
    conflicts.insert(conflicts.end(), std::make_move_iterator(m_conflicts.begin()),
                     std::make_move_iterator(m_conflicts.begin() + static_cast<std::ptrdiff_t>(before)));
    conflicts.insert(conflicts.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    for (std::size_t i = keptAfter; i < m_conflicts.size(); ++i) {
        ConflictRegion region = std::move(m_conflicts[i]);
        shift(region.block, delta);
        shift(region.left, delta);
        if (region.base) shift(*region.base, delta);
        shift(region.right, delta);
        conflicts.push_back(std::move(region));
    }
    m_conflicts = std::move(conflicts);
    return true;
}

void MergeResult::applyMarkerChange(std::size_t position, std::size_t removed, std::size_t added) {
    // The lines from the one the change starts in to the one it ends in, whole; a marker line is
    // never longer than a line, and the editor's lines end only in LF.
    const std::u16string_view text = m_text.view();
    const std::size_t lineStart = position == 0 ? 0 : text.rfind(u'\n', position - 1) + 1;
    const std::size_t newEnd = position + added;
    const std::size_t lineBreak = text.find(u'\n', newEnd);
    const std::size_t lineEnd = lineBreak == std::u16string_view::npos ? text.size() : lineBreak + 1;
    const std::size_t oldLineEnd = lineEnd - added + removed;  // the same place before the change
    auto first = std::lower_bound(m_markerLines.begin(), m_markerLines.end(), lineStart);
    auto last = std::lower_bound(first, m_markerLines.end(), oldLineEnd);
    std::vector<std::size_t> found = ConflictMarkers::markerLines(text.substr(lineStart, lineEnd - lineStart));
    for (std::size_t& start : found) start += lineStart;
    for (auto it = last; it != m_markerLines.end(); ++it) *it = *it - removed + added;
    const auto at = m_markerLines.erase(first, last);
    m_markerLines.insert(at, found.begin(), found.end());
}

}  // namespace brindleaf
