// The find bar's replace row: replacing hits of the search in the focused pane.

#include <algorithm>
#include <limits>

#include "app/comparison/comparison_session.h"
#include "core/base/unicode.h"
#include "core/text/text_search.h"

namespace brindleaf {

std::optional<std::size_t> ComparisonSession::caretOffset() const {
    const std::optional<CursorPosition>& cursor = pane(m_focusedSide).cursor;
    if (!cursor || *cursor == CursorPosition{}) return std::nullopt;
    // The 1-based line and column as an offset into the side's text.
    const std::u16string& text = m_editor->text(m_focusedSide);
    std::size_t offset = 0;
    for (std::int64_t line = 1; line < cursor->line && offset < text.size(); ++line) {
        const std::size_t end = text.find(u'\n', offset);
        if (end == std::u16string::npos) break;
        offset = end + 1;
    }
    return std::min(text.size(), offset + static_cast<std::size_t>(cursor->column - 1));
}

std::optional<PaneSide> ComparisonSession::replaceTarget() const {
    const Pane& focused = pane(m_focusedSide);
    if (!isSearchVisible() || m_search.searchQuery().empty() || focused.isLoading || focused.binaryByteCount ||
        !focused.isLoaded() || !isEditableTarget(m_focusedSide))
        return std::nullopt;
    return m_focusedSide;
}

void ComparisonSession::replaceMatch(std::string replacement) {
    const std::optional<PaneSide> side = replaceTarget();
    if (!side) return beep();
    const std::u16string& query = m_search.searchQuery();
    const TextSearch::Options& options = m_search.searchOptions();
    // The hits of this moment: the session's may still be those of the text before an edit.
    const std::u16string text = m_editor->text(*side);
    const std::vector<TextRange> hits =
        TextSearch::ranges(query, text, options, std::numeric_limits<std::size_t>::max());
    if (hits.empty()) return beep();

    std::optional<TextRange> current;
    if (std::optional<std::size_t> index = currentSearchIndex();
        index && searchMatches()[*index].side == *side &&
        std::ranges::find(hits, searchMatches()[*index].range) != hits.end())
        current = searchMatches()[*index].range;
    if (!current) {
        // Nothing of this side is current: show the hit that Replace would take.
        const std::size_t caret = caretOffset().value_or(0);
        auto first = std::ranges::find_if(hits, [caret](const TextRange& hit) { return hit.lower >= caret; });
        m_search.selectMatch(*side, first != hits.end() ? *first : hits.front());
        return;
    }

    const std::u16string inserted = unicode::toUtf16(replacement);
    std::u16string updated = text.substr(0, current->lower) + inserted + text.substr(current->upper);
    m_editor->replaceText(updated, "Replace", *side);
    // On to the next hit after the replaced text, wrapping round; none when that was the last.
    const std::vector<TextRange> after =
        TextSearch::ranges(query, updated, options, std::numeric_limits<std::size_t>::max());
    const std::size_t end = current->lower + inserted.size();
    auto next = std::ranges::find_if(after, [end](const TextRange& hit) { return hit.lower >= end; });
    if (next == after.end()) next = after.begin();
    if (next != after.end()) m_search.selectMatch(*side, *next);
}

void ComparisonSession::replaceAllMatches(std::string replacement) {
    const std::optional<PaneSide> side = replaceTarget();
    if (!side) return beep();
    const std::u16string& text = m_editor->text(*side);
    const std::vector<TextRange> hits = TextSearch::ranges(m_search.searchQuery(), text, m_search.searchOptions(),
                                                           std::numeric_limits<std::size_t>::max());
    if (hits.empty()) return beep();
    const std::u16string inserted = unicode::toUtf16(replacement);
    std::u16string updated;
    updated.reserve(text.size() + hits.size() * inserted.size());
    std::size_t from = 0;
    for (const TextRange& hit : hits) {
        updated.append(text, from, hit.lower - from);
        updated += inserted;
        from = hit.upper;
    }
    updated.append(text, from);
    m_editor->replaceText(updated, "Replace All", *side);
    // The hits that are left (a replacement may hold the query) are shown at once.
    m_search.scheduleSearch();
}

}  // namespace brindleaf
