// The find bar's replace row: replacing hits of the search in the focused pane.

#include <algorithm>
#include <limits>

#include "app/comparison/comparison_session.h"
#include "core/base/unicode.h"
#include "core/text/text_search.h"

namespace brindleaf {

using ComparisonSearchRules::firstHitFrom;
using ComparisonSearchRules::holdsHit;

std::optional<std::size_t> ComparisonSession::caretOffset() const {
    const std::optional<CursorPosition>& cursor = pane(m_focusedSide).cursor;
    if (!cursor || *cursor == CursorPosition{}) return std::nullopt;
    // The 1-based line and column as an offset into the side's text.
    const std::u16string& text = this->text(m_focusedSide).str();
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
    if (!m_search.isSearchVisible() || m_search.searchQuery().empty() || focused.isLoading || focused.binaryByteCount ||
        !focused.isLoaded() || !isEditableTarget(m_focusedSide))
        return std::nullopt;
    return m_focusedSide;
}

void ComparisonSession::replaceMatch(std::string replacement) {
    const std::optional<PaneSide> side = replaceTarget();
    if (!side) return beep();
    const std::u16string& query = m_search.searchQuery();
    const TextSearch::Options& options = m_search.searchOptions();
    const std::u16string& text = this->text(*side).str();

    // The session's hits may still be those of the text before an edit: its current one is
    // replaced only where the text of this moment holds it.
    std::optional<TextRange> current;
    if (std::optional<std::size_t> index = m_search.currentSearchIndex();
        index && m_search.searchMatches()[*index].side == *side) {
        const TextRange& range = m_search.searchMatches()[*index].range;
        if (holdsHit(query, text, options, range)) current = range;
    }
    if (!current) {
        // Nothing of this side is current: show the hit that Replace would take.
        std::optional<TextRange> first = firstHitFrom(query, text, options, caretOffset().value_or(0));
        if (!first) return beep();
        m_search.selectMatch(*side, *first);
        return;
    }

    const std::u16string inserted = unicode::toUtf16(replacement);
    replaceText(*side,
                {{.position = static_cast<int>(current->lower),
                  .removed = text.substr(current->lower, current->upper - current->lower),
                  .inserted = inserted}},
                "Replace");
    // On to the next hit after the replaced text, wrapping round; none when that was the last.
    // The text as it is now (the reference above may not hold across the edit).
    const std::u16string& updated = this->text(*side).str();
    if (std::optional<TextRange> next = firstHitFrom(query, updated, options, current->lower + inserted.size()))
        m_search.selectMatch(*side, *next);
}

void ComparisonSession::replaceAllMatches(std::string replacement) {
    const std::optional<PaneSide> side = replaceTarget();
    if (!side) return beep();
    const std::u16string& text = this->text(*side).str();
    const std::vector<TextRange> hits = TextSearch::ranges(m_search.searchQuery(), text, m_search.searchOptions(),
                                                           std::numeric_limits<std::size_t>::max());
    if (hits.empty()) return beep();
    const std::u16string updated = ComparisonSearchRules::replacingAll(text, hits, unicode::toUtf16(replacement));
    replaceText(*side, updated, "Replace All");
    // The hits that are left (a replacement may hold the query) are shown at once.
    m_search.scheduleSearch();
}

}  // namespace brindleaf
