// The find bar's replace row: replacing hits of the search in the focused pane.

#include <algorithm>
#include <limits>

#include "app/comparison/comparison_session.h"
#include "core/base/unicode.h"
#include "core/text/text_search.h"

namespace brindleaf {

namespace {

// Searches go this far before and after a place, so that a word's edge there (a character of up
// to two UTF-16 units) is judged as in the whole text.
constexpr std::size_t kContext = 2;

// Whether `range` is a hit of the query in `text`; looks at the range and its edges only.
bool holdsHit(std::u16string_view query, std::u16string_view text, const TextSearch::Options& options,
              TextRange range) {
    if (range.lower >= range.upper || range.upper > text.size()) return false;
    const std::size_t start = range.lower >= kContext ? range.lower - kContext : 0;
    const std::size_t end = std::min(text.size(), range.upper + kContext);
    for (const TextRange& hit : TextSearch::ranges(query, text.substr(start, end - start), options, kContext + 1)) {
        if (hit.lower + start == range.lower && hit.upper + start == range.upper) return true;
    }
    return false;
}

// The first hit at or after `from`, else the text's first; none without any. Stops at the first
// it finds, so a step through a long text does not search all of it.
std::optional<TextRange> firstHitFrom(std::u16string_view query, std::u16string_view text,
                                      const TextSearch::Options& options, std::size_t from) {
    from = std::min(from, text.size());
    const std::size_t start = from >= kContext ? from - kContext : 0;
    // Hits that start before `from` start within the context: at most kContext of them.
    for (const TextRange& hit : TextSearch::ranges(query, text.substr(start), options, kContext + 1)) {
        if (hit.lower + start >= from) return TextRange{hit.lower + start, hit.upper + start};
    }
    const std::vector<TextRange> first = TextSearch::ranges(query, text, options, 1);
    if (first.empty()) return std::nullopt;
    return first.front();
}

}  // namespace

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
    const std::u16string& text = m_editor->text(*side);

    // The session's hits may still be those of the text before an edit: its current one is
    // replaced only where the text of this moment holds it.
    std::optional<TextRange> current;
    if (std::optional<std::size_t> index = currentSearchIndex(); index && searchMatches()[*index].side == *side) {
        const TextRange& range = searchMatches()[*index].range;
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
    std::u16string updated = text.substr(0, current->lower) + inserted + text.substr(current->upper);
    m_editor->replaceText(updated, "Replace", *side);
    // On to the next hit after the replaced text, wrapping round; none when that was the last.
    if (std::optional<TextRange> next = firstHitFrom(query, updated, options, current->lower + inserted.size()))
        m_search.selectMatch(*side, *next);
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
