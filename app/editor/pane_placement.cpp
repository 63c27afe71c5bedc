/*
 * Keeps line spacing as a sparse list. Entries go in by increasing line, and that order lets a
 * lookup search by halves and lets the comparison with a full list walk both in step.
 */
#include "app/editor/pane_placement.h"

#include <algorithm>

namespace brindleaf {

double LineSpacing::operator[](std::int64_t line) const noexcept {
    if (line < 0 || line >= m_size) return 0;
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), line,
                                     [](const Entry& entry, std::int64_t wanted) { return entry.line < wanted; });
    return at != m_entries.end() && at->line == line ? at->space : 0;
}

void LineSpacing::append(std::int64_t line, double space) {
    if (space == 0 || line < 0 || line >= m_size) return;
    // A repeated or earlier line is dropped, so the first value stays.
    if (!m_entries.empty() && line <= m_entries.back().line) return;
    m_entries.push_back(Entry{.line = static_cast<std::int32_t>(line), .space = space});
}

bool operator==(const LineSpacing& spacing, const std::vector<double>& list) {
    if (spacing.size() != static_cast<std::int64_t>(list.size())) return false;
    std::size_t entry = 0;
    for (std::size_t line = 0; line < list.size(); ++line) {
        const auto& entries = spacing.entries();
        const bool has = entry < entries.size() && entries[entry].line == static_cast<std::int64_t>(line);
        if (list[line] != (has ? entries[entry].space : 0)) return false;
        if (has) ++entry;
    }
    return true;
}

}  // namespace brindleaf
