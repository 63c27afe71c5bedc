#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QTimer>

#include "app/base/latest_request.h"
#include "core/base/pane_side.h"
#include "core/text/text_range.h"
#include "core/text/text_search.h"

namespace brindleaf {

// One hit of the find bar in a comparison.
struct SearchMatch {
    PaneSide side = PaneSide::left;
    TextRange range;       // UTF-16 offsets in that side's text
    std::int64_t row = 0;  // the aligned row that shows the hit's line (the line when there is no layout)
    bool operator==(const SearchMatch&) const = default;
};

// The pure rules of the search, shared by the session and its tests.
namespace ComparisonSearchRules {

// The row of the line holding `offset` on one side.
using RowOfOffset = std::function<std::int64_t(std::size_t offset)>;

// Both sides' hits down the aligned rows: by row, then left before right, then by start.
std::vector<SearchMatch> orderedMatches(const std::vector<TextRange>& left, const std::vector<TextRange>& right,
                                        const RowOfOffset& leftRow, const RowOfOffset& rightRow);
// The hit that follows `previous` by position: the first at or after its row and side (the start
// is not compared), else the last; none without a previous hit or without hits.
std::optional<std::size_t> currentAfter(const std::vector<SearchMatch>& matches,
                                        const std::optional<SearchMatch>& previous);
// The find bar's status: "", "No matches", "1 match", "12 matches", "10000+ matches", "3 of 12".
std::string status(const std::u16string& query, std::size_t count, std::optional<std::size_t> current, bool truncated);
// The first hit at or after a caret by position (row, then side, then start), else the first;
// none without hits.
std::optional<std::size_t> firstFrom(const std::vector<SearchMatch>& matches, PaneSide side, std::int64_t row,
                                     std::size_t offset);
// Stepping with wrap-around; none when there are no hits.
std::optional<std::size_t> next(std::size_t count, std::optional<std::size_t> current);
std::optional<std::size_t> previous(std::size_t count, std::optional<std::size_t> current);
// Whether `range` is a hit of the query in `text`; looks at the range and its edges only.
bool holdsHit(std::u16string_view query, std::u16string_view text, const TextSearch::Options& options, TextRange range);
// The first hit at or after `from`, else the text's first; none without any. Stops at the first
// it finds, so a step through a long text does not search all of it.
std::optional<TextRange> firstHitFrom(std::u16string_view query, std::u16string_view text,
                                      const TextSearch::Options& options, std::size_t from);
// `text` with each of `hits` (in order, not overlapping) replaced by `inserted`.
std::u16string replacingAll(std::u16string_view text, const std::vector<TextRange>& hits, std::u16string_view inserted);

}  // namespace ComparisonSearchRules

// What the search needs of the comparison it searches (the session and its editor).
struct ComparisonSearchHost {
    // The side's text when it holds an editable text document, else none (searched as empty).
    std::function<std::optional<std::u16string>(PaneSide)> searchableText;
    // The aligned row of the line holding `offset` on that side (the line itself without a layout).
    std::function<std::int64_t(PaneSide, std::size_t offset)> rowOfOffset;
    // Highlights the hits of both sides and the current one.
    std::function<void(const std::vector<TextRange>& left, const std::vector<TextRange>& right,
                       std::optional<std::pair<PaneSide, TextRange>> current)>
        showMatches;
    // Unfolds, selects, scrolls to and flashes one hit.
    std::function<void(PaneSide, TextRange)> reveal;
    std::function<void()> beep;
    // The focused side and its caret's UTF-16 offset, where the first step of a search starts.
    std::function<std::optional<std::pair<PaneSide, std::size_t>>()> caret{};
};

// The find bar's state of one comparison window: both panes searched together in the background,
// restarted after query and option changes, edits and new comparison results. Main thread.
class ComparisonSearch : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kQueryDelay{120};
    static constexpr std::chrono::milliseconds kEditDelay{250};

    explicit ComparisonSearch(ComparisonSearchHost host, QObject* parent = nullptr);
    ~ComparisonSearch() override;

    bool isSearchVisible() const noexcept { return m_visible; }
    void setSearchVisible(bool visible);  // only the flag; showing goes through showSearch()
    const std::u16string& searchQuery() const noexcept { return m_query; }
    void setSearchQuery(std::u16string query);  // a new query searches after kQueryDelay
    const TextSearch::Options& searchOptions() const noexcept { return m_options; }
    void setSearchOptions(TextSearch::Options options);  // new options search at once
    const std::vector<SearchMatch>& searchMatches() const noexcept { return m_matches; }
    std::optional<std::size_t> currentSearchIndex() const noexcept { return m_current; }
    bool isSearchTruncated() const noexcept { return m_truncated; }
    int searchFocusRequest() const noexcept { return m_focusRequest; }
    void setSearchFocusRequest(int request);
    std::string searchStatus() const;

    void showSearch();
    void hideSearch();
    // The replace row of the bar: shown by showReplace(), gone when the bar hides.
    bool isReplaceVisible() const noexcept { return m_replaceVisible; }
    // "Find and Replace…": the bar as by showSearch(), with its replace row.
    void showReplace();
    // Makes the hit at `range` on `side` current and reveals it, once the hits of the texts of this
    // moment are in (at once when they are); when no such hit is found, the current one follows by
    // position as after any search.
    void selectMatch(PaneSide side, TextRange range);
    // "Use Selection for Find": beeps for an empty text.
    void search(std::u16string text);
    void findNext();
    void findPrevious();
    // (Re)starts the search, after `delay` when given; clears the hits when the bar is hidden or
    // the query empty. The comparison calls it after edits and new results.
    void scheduleSearch(std::optional<std::chrono::milliseconds> delay = std::nullopt);
    // Whether a search is scheduled or running.
    bool isSearching() const noexcept { return m_running > 0 || m_delay.isActive(); }

signals:
    void searchVisibleChanged();
    void searchQueryChanged();
    void searchOptionsChanged();
    void searchMatchesChanged();
    void currentSearchIndexChanged();
    void searchTruncatedChanged();
    void searchFocusRequestChanged();
    void replaceVisibleChanged();

private:
    void startSearch();
    QCoro::Task<> run(LatestRequest::Ticket ticket, std::u16string query, std::u16string left, std::u16string right,
                      TextSearch::Options options, std::optional<SearchMatch> previous);
    void applyResults(const std::vector<TextRange>& left, const std::vector<TextRange>& right,
                      const std::optional<SearchMatch>& previous);
    void clearMatches();
    void setMatches(std::vector<SearchMatch> matches);
    void setCurrent(std::optional<std::size_t> current);
    void setTruncated(bool truncated);
    void updateHighlights();
    void select(std::size_t index);
    void step(bool forward);

    ComparisonSearchHost m_host;
    bool m_visible = false;
    std::u16string m_query;
    TextSearch::Options m_options;
    std::vector<SearchMatch> m_matches;
    std::optional<std::size_t> m_current;
    bool m_truncated = false;
    int m_focusRequest = 0;
    // A step asked for while the query's search was still to come: taken when its hits are in.
    std::optional<bool> m_pendingStep;
    // A hit asked for while the search of the latest texts was still to come (see selectMatch).
    std::optional<std::pair<PaneSide, TextRange>> m_pendingSelection;
    bool m_replaceVisible = false;
    QTimer m_delay;
    // Every scheduling is a new request: a search that is no longer the latest is dropped.
    LatestRequest m_searching{this};
    int m_running = 0;  // searches started and not yet ended
};

}  // namespace brindleaf
