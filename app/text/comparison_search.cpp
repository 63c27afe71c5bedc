/*
 * Finds a query in both texts of a comparison, keeps the hits as one list down the aligned rows,
 * and steps through them. scheduleSearch() copies query, options, both texts and the current hit,
 * then calls run() at once or when the delay timer fires. run() searches in the background and
 * hands the ranges back to applyResults(), which sorts them, picks the current hit again by
 * position and carries out a selection or step that was waiting. m_current is an index into
 * m_matches, so it is emptied before the list is replaced. The free functions at the top hold the
 * rules and touch no state.
 */
#include "app/text/comparison_search.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include <QPointer>

#include "app/base/assign_property.h"
#include "core/base/error.h"

namespace brindleaf {

namespace ComparisonSearchRules {

// A hit's row comes from its start alone, and is looked up once before sorting, so the comparison
// works on stored values. Left goes before right on a row because PaneSide::left compares lower.
std::vector<SearchMatch> orderedMatches(const std::vector<TextRange>& left, const std::vector<TextRange>& right,
                                        const RowOfOffset& leftRow, const RowOfOffset& rightRow) {
    std::vector<SearchMatch> matches;
    matches.reserve(left.size() + right.size());
    for (const TextRange& range : left) matches.push_back({PaneSide::left, range, leftRow(range.lower)});
    for (const TextRange& range : right) matches.push_back({PaneSide::right, range, rightRow(range.lower)});
    std::stable_sort(matches.begin(), matches.end(), [](const SearchMatch& a, const SearchMatch& b) {
        return std::tuple(a.row, a.side, a.range.lower) < std::tuple(b.row, b.side, b.range.lower);
    });
    return matches;
}

std::optional<std::size_t> currentAfter(const std::vector<SearchMatch>& matches,
                                        const std::optional<SearchMatch>& previous) {
    if (!previous || matches.empty()) return std::nullopt;
    // The list is already sorted by row and side, so the first match that passes is the nearest
    // one. With two left hits on row 3, at 4 and at 9, a previous hit at 9 leads to the one at 4.
    auto position = std::find_if(matches.begin(), matches.end(), [&](const SearchMatch& match) {
        return std::tuple(match.row, match.side) >= std::tuple(previous->row, previous->side);
    });
    if (position == matches.end()) return matches.size() - 1;
    return static_cast<std::size_t>(position - matches.begin());
}

std::string status(const std::u16string& query, std::size_t count, std::optional<std::size_t> current, bool truncated) {
    // The empty query is tested before the count, so leftover hits never show a number without a
    // query.
    if (query.empty()) return "";
    if (count == 0) return "No matches";
    std::string total = std::to_string(count) + (truncated ? "+" : "");
    if (current) return std::to_string(*current + 1) + " of " + total;
    // The singular needs an exact count: a truncated count of 1 reads "1+ matches".
    return total + (count == 1 && !truncated ? " match" : " matches");
}

// A hit starting exactly at the caret counts; one that starts before it and runs across it is
// passed over. With no hit left the search wraps to index 0.
std::optional<std::size_t> firstFrom(const std::vector<SearchMatch>& matches, PaneSide side, std::int64_t row,
                                     std::size_t offset) {
    if (matches.empty()) return std::nullopt;
    auto position = std::find_if(matches.begin(), matches.end(), [&](const SearchMatch& match) {
        return std::tuple(match.row, match.side, match.range.lower) >= std::tuple(row, side, offset);
    });
    return position == matches.end() ? 0 : static_cast<std::size_t>(position - matches.begin());
}

std::optional<std::size_t> next(std::size_t count, std::optional<std::size_t> current) {
    // This also keeps the modulo below from dividing by zero.
    if (count == 0) return std::nullopt;
    return current ? (*current + 1) % count : 0;
}

std::optional<std::size_t> previous(std::size_t count, std::optional<std::size_t> current) {
    if (count == 0) return std::nullopt;
    // The count is added before 1 is taken away, because the unsigned index 0 would wrap. With 3
    // hits, index 0 gives (0 + 3 - 1) % 3 = 2.
    return current ? (*current + count - 1) % count : count - 1;
}

namespace {

// Searches go this far before and after a place, so that a word's edge there (a character of up
// to two UTF-16 units) is judged as in the whole text.
constexpr std::size_t kContext = 2;

}  // namespace

// Searches a short slice around the range and shifts the results back. For 10 to 13 in a long text
// the slice is 8 to 15, and a hit at 2 to 5 in it is the range asked about. At most two hits can
// start in the context before the range, hence the limit of three.
bool holdsHit(std::u16string_view query, std::u16string_view text, const TextSearch::Options& options,
              TextRange range) {
    if (range.lower >= range.upper || range.upper > text.size()) return false;
    // Tested before subtracting, since a range at 0 or 1 would otherwise wrap to a huge start.
    const std::size_t start = range.lower >= kContext ? range.lower - kContext : 0;
    const std::size_t end = std::min(text.size(), range.upper + kContext);
    for (const TextRange& hit : TextSearch::ranges(query, text.substr(start, end - start), options, kContext + 1)) {
        if (hit.lower + start == range.lower && hit.upper + start == range.upper) return true;
    }
    return false;
}

// Searches the tail first and the whole text only when the tail has nothing. With `from` at 10 the
// tail begins at 8, so a hit found at 1 in it really starts at 9 and is skipped.
std::optional<TextRange> firstHitFrom(std::u16string_view query, std::u16string_view text,
                                      const TextSearch::Options& options, std::size_t from) {
    // A position past the end is cut back, because substr() throws when its start lies beyond the
    // text.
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

// Copies the stretch before each hit, then the insertion, and goes on from the hit's end. "a-b-c"
// with hits 1 to 2 and 3 to 4 and the insertion "::" gives "a::b::c". Hits out of order would make
// `hit.lower - from` wrap.
std::u16string replacingAll(std::u16string_view text, const std::vector<TextRange>& hits,
                            std::u16string_view inserted) {
    std::u16string updated;
    updated.reserve(text.size() + hits.size() * inserted.size());
    std::size_t from = 0;
    for (const TextRange& hit : hits) {
        updated.append(text.substr(from, hit.lower - from));
        updated += inserted;
        from = hit.upper;
    }
    updated.append(text.substr(from));
    return updated;
}

}  // namespace ComparisonSearchRules

ComparisonSearch::ComparisonSearch(ComparisonSearchHost host, QObject* parent)
    : QObject(parent), m_host(std::move(host)) {
    // The function connected to the timer moves its texts into run(), so it must fire once per
    // start.
    m_delay.setSingleShot(true);
}

ComparisonSearch::~ComparisonSearch() {
    m_searching.cancel();
}

void ComparisonSearch::setSearchVisible(bool visible) {
    assignProperty(this, m_visible, visible, &ComparisonSearch::searchVisibleChanged);
}

// The old hits stay until the new ones arrive, except for an empty query, which clears them at
// once.
void ComparisonSearch::setSearchQuery(std::u16string query) {
    if (!assignProperty(this, m_query, std::move(query), &ComparisonSearch::searchQueryChanged)) return;
    scheduleSearch(kQueryDelay);
}

void ComparisonSearch::setSearchOptions(TextSearch::Options options) {
    if (!assignProperty(this, m_options, options, &ComparisonSearch::searchOptionsChanged)) return;
    scheduleSearch();
}

void ComparisonSearch::setSearchFocusRequest(int request) {
    assignProperty(this, m_focusRequest, request, &ComparisonSearch::searchFocusRequestChanged);
}

std::string ComparisonSearch::searchStatus() const {
    return ComparisonSearchRules::status(m_query, m_matches.size(), m_current, m_truncated);
}

// The flag must be set first, because scheduleSearch() clears instead of searching while the bar
// is hidden. Raising the counter signals a focus request even when the bar is already open.
void ComparisonSearch::showSearch() {
    setSearchVisible(true);
    setSearchFocusRequest(m_focusRequest + 1);
    scheduleSearch();
}

void ComparisonSearch::showReplace() {
    assignProperty(this, m_replaceVisible, true, &ComparisonSearch::replaceVisibleChanged);
    showSearch();
}

void ComparisonSearch::selectMatch(PaneSide side, TextRange range) {
    if (!m_visible || m_query.empty()) return;
    // The list can be relied on only while no search is pending; otherwise its ranges may belong
    // to older texts.
    if (!isSearching()) {
        for (std::size_t index = 0; index < m_matches.size(); ++index) {
            if (m_matches[index].side == side && m_matches[index].range == range) {
                select(index);
                return;
            }
        }
    }
    // The latest wish wins, so a step still waiting is dropped.
    m_pendingStep.reset();
    m_pendingSelection.emplace(side, range);
    // An edit's search waits a moment for more typing; this one is wanted now.
    if (m_delay.isActive()) {
        // Restarting the timer keeps its connection, and with it the texts copied when the search
        // was scheduled. A search already running needs nothing here: applyResults() picks the
        // selection up.
        m_delay.start(0);
    } else if (!isSearching()) {
        scheduleSearch();
    }
}

// The query is kept, so showSearch() can repeat the search.
void ComparisonSearch::hideSearch() {
    assignProperty(this, m_replaceVisible, false, &ComparisonSearch::replaceVisibleChanged);
    setSearchVisible(false);
    m_searching.cancel();
    m_delay.stop();
    clearMatches();
}

void ComparisonSearch::search(std::u16string text) {
    if (text.empty()) {
        if (m_host.beep) m_host.beep();
        return;
    }
    // The search this call may schedule with a delay is replaced at once by the one showSearch()
    // starts.
    setSearchQuery(std::move(text));
    showSearch();
}

void ComparisonSearch::findNext() {
    step(true);
}

void ComparisonSearch::findPrevious() {
    step(false);
}

void ComparisonSearch::step(bool forward) {
    // Return right after typing: the query's hits are still to come, so the step waits for them
    // and the search starts now.
    if (m_visible && !m_query.empty() && isSearching()) {
        // Only the latest direction is kept, so several presses during the wait make one step.
        m_pendingStep = forward;
        if (m_delay.isActive()) m_delay.start(0);
        return;
    }
    std::optional<std::size_t> index;
    auto caret = !m_current && m_host.caret ? m_host.caret() : std::nullopt;
    if (caret && m_host.rowOfOffset) {
        // The first step goes to the hit after the caret, or before it going back.
        const std::int64_t row = m_host.rowOfOffset(caret->first, caret->second);
        index = ComparisonSearchRules::firstFrom(m_matches, caret->first, row, caret->second);
        // firstFrom() gives the hit at or after the caret, so the one before it is the step back.
        // With 4 hits and the caret past them all it gives 0, and going back from there gives 3,
        // the last.
        if (index && !forward) index = ComparisonSearchRules::previous(m_matches.size(), index);
    } else {
        index = forward ? ComparisonSearchRules::next(m_matches.size(), m_current)
                        : ComparisonSearchRules::previous(m_matches.size(), m_current);
    }
    if (!index) {
        if (m_host.beep) m_host.beep();
        return;
    }
    select(*index);
}

void ComparisonSearch::scheduleSearch(std::optional<std::chrono::milliseconds> delay) {
    // Taken before the early return below, so that hiding the bar or emptying the query also
    // supersedes a running search.
    const LatestRequest::Ticket ticket = m_searching.begin();
    m_delay.stop();
    // Without this an earlier function would stay connected and search its older texts as well.
    m_delay.disconnect();
    if (!m_visible || m_query.empty()) {
        clearMatches();
        setTruncated(false);
        return;
    }
    // The texts are the ones of this moment, also when the search waits first.
    auto text = [&](PaneSide side) {
        auto found = m_host.searchableText ? m_host.searchableText(side) : std::nullopt;
        return found ? std::move(*found) : std::u16string();
    };
    std::optional<SearchMatch> previous;
    // The hit itself is copied, since its index means nothing once the list is replaced.
    if (m_current) previous = m_matches[*m_current];
    auto start = [this, ticket, query = m_query, left = text(PaneSide::left), right = text(PaneSide::right),
                  options = m_options, previous]() mutable {
        run(ticket, std::move(query), std::move(left), std::move(right), options, previous);
    };
    if (delay && delay->count() > 0) {
        connect(&m_delay, &QTimer::timeout, this, std::move(start));
        m_delay.start(*delay);
    } else {
        start();
    }
}

// The texts are taken by value because the coroutine outlives its caller. The window may close
// during the wait, so no member may be touched after it until `self` has been checked.
QCoro::Task<> ComparisonSearch::run(LatestRequest::Ticket ticket, std::u16string query, std::u16string left,
                                    std::u16string right, TextSearch::Options options,
                                    std::optional<SearchMatch> previous) {
    ++m_running;
    QPointer<ComparisonSearch> self(this);
    using Ranges = std::pair<std::vector<TextRange>, std::vector<TextRange>>;
    // Named, not temporaries in the co_await expression, which GCC 12 mishandles.
    auto work = [query = std::move(query), left = std::move(left), right = std::move(right), options] {
        // The limit holds for each side on its own, so the joined list can be up to twice as long.
        auto leftRanges = TextSearch::ranges(query, left, options, TextSearch::maximumMatches);
        auto rightRanges = TextSearch::ranges(query, right, options, TextSearch::maximumMatches);
        return Ranges(std::move(leftRanges), std::move(rightRanges));
    };
    auto task = m_searching.run(ticket, TaskPriority::userInitiated, std::move(work), {});
    // A superseded search ends quietly; the latest one applies its hits.
    RequestOutcome<Ranges> found = co_await std::move(task);
    // Superseded searches count too: the search is under way until the last one ends.
    if (!self) co_return;
    // Counted down before the hits are applied, because step() puts itself off again while
    // isSearching() is true.
    --m_running;
    if (found) applyResults(found->first, found->second, previous);
}

void ComparisonSearch::applyResults(const std::vector<TextRange>& left, const std::vector<TextRange>& right,
                                    const std::optional<SearchMatch>& previous) {
    auto rowOf = [this](PaneSide side) {
        return [this, side](std::size_t offset) -> std::int64_t {
            // Without row lookup all hits share row 0, which leaves them ordered by side and then
            // start.
            return m_host.rowOfOffset ? m_host.rowOfOffset(side, offset) : 0;
        };
    };
    std::vector<SearchMatch> matches =
        ComparisonSearchRules::orderedMatches(left, right, rowOf(PaneSide::left), rowOf(PaneSide::right));
    auto current = ComparisonSearchRules::currentAfter(matches, previous);
    // The index must stay valid for the list it points into.
    if (m_current) setCurrent(std::nullopt);
    setMatches(std::move(matches));
    // A side with exactly the maximum number of hits is marked too, as its search may have stopped
    // there.
    setTruncated(left.size() >= TextSearch::maximumMatches || right.size() >= TextSearch::maximumMatches);
    setCurrent(current);
    // The selection is taken out whether or not its hit is found, so it cannot affect a later
    // search. When found it also cancels a waiting step.
    if (auto wanted = std::exchange(m_pendingSelection, std::nullopt)) {
        for (std::size_t index = 0; index < m_matches.size(); ++index) {
            if (m_matches[index].side == wanted->first && m_matches[index].range == wanted->second) {
                m_pendingStep.reset();
                select(index);
                return;
            }
        }
    }
    if (std::optional<bool> pending = std::exchange(m_pendingStep, std::nullopt)) {
        step(*pending);
        return;
    }
    updateHighlights();
}

void ComparisonSearch::clearMatches() {
    m_pendingStep.reset();
    m_pendingSelection.reset();
    // Read before the clearing below, so the host is called only when there was something to
    // remove.
    bool hadHighlights = !m_matches.empty() || m_current;
    setCurrent(std::nullopt);
    setMatches({});
    if (hadHighlights && m_host.showMatches) m_host.showMatches({}, {}, std::nullopt);
}

void ComparisonSearch::setMatches(std::vector<SearchMatch> matches) {
    assignProperty(this, m_matches, std::move(matches), &ComparisonSearch::searchMatchesChanged);
}

void ComparisonSearch::setCurrent(std::optional<std::size_t> current) {
    assignProperty(this, m_current, current, &ComparisonSearch::currentSearchIndexChanged);
}

void ComparisonSearch::setTruncated(bool truncated) {
    assignProperty(this, m_truncated, truncated, &ComparisonSearch::searchTruncatedChanged);
}

void ComparisonSearch::updateHighlights() {
    if (!m_host.showMatches) return;
    std::vector<TextRange> left;
    std::vector<TextRange> right;
    for (const SearchMatch& match : m_matches) (match.side == PaneSide::left ? left : right).push_back(match.range);
    std::optional<std::pair<PaneSide, TextRange>> current;
    if (m_current) current.emplace(m_matches[*m_current].side, m_matches[*m_current].range);
    m_host.showMatches(left, right, current);
}

// The index must lie inside m_matches. This is the only place that reveals a hit; new results that
// merely arrive go through updateHighlights() and do not scroll.
void ComparisonSearch::select(std::size_t index) {
    setCurrent(index);
    updateHighlights();
    if (m_host.reveal) m_host.reveal(m_matches[index].side, m_matches[index].range);
}

}  // namespace brindleaf
