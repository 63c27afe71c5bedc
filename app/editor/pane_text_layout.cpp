// The layout's state: its style, following the text's edits, and the vertical geometry of its lines.
// Line layouts, long lines, hit testing and drawing are in the other pane_text_layout_*.cpp.

#include "app/editor/pane_text_layout.h"

#include <algorithm>
#include <cmath>

#include "app/editor/pane_text_layout_long_line.h"

namespace brindleaf {

namespace {

// Lines inserted at once whose wrapped fragments are measured right away; larger insertions are
// measured when the geometry asks.
constexpr int kMeasuredInsertion = 2'000;

}  // namespace

PaneTextLayout::PaneTextLayout(const PaneText& text, QObject* parent) : QObject(parent), m_text(&text) {
    connect(&text, &PaneText::textReset, this, &PaneTextLayout::textReset);
    connect(&text, &PaneText::changed, this, &PaneTextLayout::textChanged);
}

// Defined here, where LongLine is a complete type, because destroying the unique_ptrs in
// m_longLines needs its full definition.
PaneTextLayout::~PaneTextLayout() = default;

// A character width of zero or less is replaced by 8, so m_characterWidth stays positive. The
// fields must be set before invalidateAll(), which with wrapping on measures every line again in
// the new style.
void PaneTextLayout::setStyle(const QFont& font, double lineHeight, QSizeF insets, const QTextOption& option,
                              double characterWidth) {
    m_font = font;
    m_lineHeight = lineHeight;
    m_characterWidth = characterWidth > 0 ? characterWidth : 8;
    m_insets = insets;
    m_option = option;
    if (m_wrapWidth) m_fragmentsStale = true;
    invalidateAll();
}

// Line layouts and fragment counts don't depend on the placement, so both are kept and only the
// tops are worked out again.
void PaneTextLayout::setPlacement(PanePlacement placement) {
    if (placement == m_placement) return;
    m_placement = std::move(placement);
    rebuildTops();
    emit updateRequested(kEverything);
}

// No width means no wrapping: the fragment counts are then empty and not stale, and each line
// counts as one fragment. With a width they are marked stale, and invalidateAll() fills them
// through rebuildTops().
void PaneTextLayout::setWrapWidth(std::optional<double> width) {
    if (width == m_wrapWidth) return;
    m_wrapWidth = width;
    m_fragments.clear();
    m_fragmentsStale = width.has_value();
    invalidateAll();
}

void PaneTextLayout::setDocumentSize(QSizeF size) {
    if (size == m_documentSize) return;
    m_documentSize = size;
    // Emits documentSize() rather than the argument, since an invalid or empty size means falling
    // back to the size taken from the text.
    emit documentSizeChanged(documentSize());
}

// Only stores the spans. Neither this nor setHighlightedSpans() emits updateRequested.
void PaneTextLayout::setInkSpans(std::vector<std::pair<int, int>> spans, QColor ink) {
    m_inked = std::move(spans);
    m_ink = ink;
}

void PaneTextLayout::setHighlightedSpans(std::vector<std::pair<int, int>> spans, QColor colour) {
    m_highlighted = std::move(spans);
    m_highlight = colour;
}

void PaneTextLayout::setPreedit(std::optional<Preedit> preedit) {
    const auto lineOfPreedit = [&] { return m_preedit ? m_text->lineOf(m_preedit->position) : -1; };
    // The old line must be read before m_preedit is replaced, because both the line the
    // composition leaves and the one it enters have to be laid out and drawn again. If they are
    // the same line, handling it twice does no harm.
    const int before = lineOfPreedit();
    m_preedit = std::move(preedit);
    const int after = lineOfPreedit();
    for (const int line : {before, after}) {
        if (line < 0) continue;
        dropLayout(line);
        if (const auto found = m_longLines.find(line); found != m_longLines.end()) found->second->window.reset();
        emit updateRequested(QRectF(0, regionTop(line), 1e9, regionTop(line + 1) - regionTop(line)));
    }
}

// Drops everything laid out but keeps the long lines' summaries, losing only their windows.
// rebuildTops() comes after the clearing, since with stale fragments it lays lines out again and
// must not meet old layouts.
void PaneTextLayout::invalidateAll() {
    m_layouts.clear();
    m_uses.clear();
    for (auto& [line, data] : m_longLines) data->window.reset();
    m_windows.clear();
    rebuildTops();
    emit updateRequested(kEverything);
}

// Long-line summaries and the composition refer to the old text, so they go entirely, unlike in
// invalidateAll() alone.
void PaneTextLayout::textReset() {
    m_longLines.clear();
    m_preedit.reset();
    if (m_wrapWidth) m_fragmentsStale = true;
    invalidateAll();
    if (!m_documentSize.isValid() || m_documentSize.isEmpty()) emit documentSizeChanged(documentSize());
}

void PaneTextLayout::textChanged(const PaneText::Change& change) {
    const int first = change.firstLine;
    const int oldAffected = change.removedBreaks + 1;
    const int newAffected = change.addedBreaks + 1;
    const int delta = change.addedBreaks - change.removedBreaks;
    const int oldEnd = first + oldAffected;
    // A composition stays where the caret it stands at goes.
    if (m_preedit) m_preedit->position = PaneSelection::caret(m_preedit->position).adjusted(change).position;
    // Lines after the edit keep their layouts, moved by the change in line count; the edited ones
    // are laid out again when next used.
    const auto moved = [&](int line) { return line < first ? line : line >= oldEnd ? line + delta : -1; };
    if (delta == 0) {
        // Typing within lines: nothing moves.
        for (int line = first; line < oldEnd; ++line) dropLayout(line);
    } else {
        // The line numbers are the map's keys, so a new map is built. Walking m_uses and
        // renumbering its entries in place keeps the order of use and keeps the iterators held by
        // each Cached valid. The walk relies on each entry of m_uses having a layout in m_layouts.
        std::unordered_map<int, Cached> layouts;
        layouts.reserve(m_layouts.size());
        for (auto use = m_uses.begin(); use != m_uses.end();) {
            const int line = moved(*use);
            auto found = m_layouts.find(*use);
            if (line < 0) {
                m_layouts.erase(found);
                use = m_uses.erase(use);
                continue;
            }
            *use = line;
            layouts.emplace(line, Cached{std::move(found->second.layout), use});
            ++use;
        }
        m_layouts = std::move(layouts);
    }
    const bool inOneLine = oldAffected == 1 && newAffected == 1;
    if (inOneLine) {
        // An edit inside a line that stays long updates its summary in place.
        if (const auto found = m_longLines.find(first); found != m_longLines.end()) {
            LongLine& data = *found->second;
            // The edit's position is turned into an offset within the line. A summary that was
            // already out of date, or that can't take the edit, is left marked as not current.
            if (!data.current || !data.edit(change.position - m_text->lineStart(first), change.removed, change.added))
                data.current = false;
        }
    } else {
        // One that parts or joins lines has the lines it made measured anew.
        std::unordered_map<int, std::unique_ptr<LongLine>> longLines;
        for (auto& [line, data] : m_longLines) {
            if (const int to = moved(line); to >= 0) longLines.emplace(to, std::move(data));
        }
        m_longLines = std::move(longLines);
        std::deque<int> windows;
        for (const int line : m_windows) {
            if (const int to = moved(line); to >= 0) windows.push_back(to);
        }
        m_windows = std::move(windows);
    }
    // A changed line count moves the lines below in any case; with wrapping, a changed fragment
    // count can do so too.
    bool topsChanged = delta != 0;
    if (m_wrapWidth && !m_fragmentsStale && static_cast<std::size_t>(oldEnd) <= m_fragments.size()) {
        std::vector<std::int32_t> counts;
        if (newAffected <= kMeasuredInsertion) {
            counts.reserve(static_cast<std::size_t>(newAffected));
            for (int i = 0; i < newAffected; ++i) counts.push_back(measureFragments(first + i));
        } else {
            // One fragment per line is a placeholder that keeps the vector's length equal to the
            // line count. The stale flag makes the next ensureFragments() measure every line.
            counts.assign(static_cast<std::size_t>(newAffected), 1);
            m_fragmentsStale = true;
        }
        const auto at = m_fragments.begin() + first;
        // This form of std::equal also compares lengths. A line going from 2 fragments to 3 pushes
        // the lines below it down, while one that still wraps into 2 leaves the tops as they are.
        if (!std::equal(counts.begin(), counts.end(), at, at + oldAffected)) topsChanged = true;
        m_fragments.erase(at, at + oldAffected);
        // The position is computed afresh because the erase invalidated `at`.
        m_fragments.insert(m_fragments.begin() + first, counts.begin(), counts.end());
    } else if (m_wrapWidth) {
        m_fragmentsStale = true;
        topsChanged = true;
    }
    if (topsChanged) {
        rebuildTops();
        emit updateRequested(QRectF(0, regionTop(first), 1e9, 1e9));
    } else {
        const double top = regionTop(first);
        emit updateRequested(QRectF(0, top, 1e9, regionTop(first + newAffected) - top));
    }
    if (!m_documentSize.isValid() || m_documentSize.isEmpty()) emit documentSizeChanged(documentSize());
}

// Lines past the end of the list are visible, so an empty list means that nothing is folded.
LineVisibility PaneTextLayout::visibility(int line) const noexcept {
    const auto& list = m_placement.visibility;
    return line >= 0 && static_cast<std::size_t>(line) < list.size() ? list[line] : LineVisibility::visible;
}

double PaneTextLayout::spacing(int line) const noexcept {
    if (line < 1 || visibility(line) == LineVisibility::hidden) return 0;
    return m_placement.spacingBefore[line];
}

// A fold marker is one line tall however many fragments its text wraps into. A visible line
// wrapped into 3 fragments at a line height of 20 spans 60.
double PaneTextLayout::lineSpan(int line) const {
    switch (visibility(line)) {
        case LineVisibility::hidden: return 0;
        case LineVisibility::foldMarker: return m_lineHeight;
        case LineVisibility::visible: break;
    }
    if (m_wrapWidth && line >= 0 && static_cast<std::size_t>(line) < m_fragments.size())
        return m_fragments[line] * m_lineHeight;
    return m_lineHeight;
}

const PaneTextLayout::Run& PaneTextLayout::runOf(int line) const {
    const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), line,
                                        [](int wanted, const Run& run) { return wanted < run.line; });
    return after == m_runs.begin() ? m_runs.front() : *(after - 1);
}

// The region of a line begins with the space before it, so regionTop(line + 1) is its lower edge.
// Lines outside 0 to lineCount() are extrapolated at one line height each.
double PaneTextLayout::regionTop(int line) const {
    if (isUniform()) return base() + m_lineHeight * line;
    const int clamped = std::clamp(line, 0, lineCount());
    const Run& run = runOf(clamped);
    return run.top + (clamped - run.line) * run.step + (line - clamped) * m_lineHeight;
}

double PaneTextLayout::lineTop(int line) const {
    return regionTop(line) + spacing(line);
}

double PaneTextLayout::naturalHeight() const {
    return regionTop(lineCount()) + m_insets.height();
}

// A valid, non-empty size that was set wins. Otherwise the height follows the text, while the
// width counts only the insets.
QSizeF PaneTextLayout::documentSize() const {
    if (m_documentSize.isValid() && !m_documentSize.isEmpty()) return m_documentSize;
    return QSizeF(m_insets.width() * 2, naturalHeight());
}

// Compresses the tops into runs of lines with equal reach, where a line's top is run.top + (line -
// run.line) * run.step. With no placement and no wrapping there are no runs. Fragments must be
// brought up to date first, because lineSpan() reads them.
void PaneTextLayout::rebuildTops() {
    m_runs.clear();
    if (m_placement.spacingBefore.empty() && m_placement.visibility.empty() && !m_wrapWidth) return;
    ensureFragments();
    const int count = lineCount();
    // How far a line's region reaches down: its spacing before and its own span.
    auto advance = [&](int line) { return line < count ? spacing(line) + lineSpan(line) : m_lineHeight; };
    auto topOf = [&](int line) { return m_runs.back().top + (line - m_runs.back().line) * m_runs.back().step; };
    m_runs.push_back(Run{.line = 0, .top = base(), .step = advance(0)});
    if (m_placement.visibility.empty() && !m_wrapWidth) {
        // Every line is one line tall, so only the lines with space before them break the rhythm.
        for (const LineSpacing::Entry& entry : m_placement.spacingBefore.entries()) {
            if (entry.line < 1 || entry.line >= count) continue;
            m_runs.push_back(Run{
                .line = entry.line + 1, .top = topOf(entry.line) + entry.space + m_lineHeight, .step = m_lineHeight});
        }
        return;
    }
    for (int line = 0; line < count; ++line) {
        const double reach = advance(line);
        if (reach == m_runs.back().step) continue;
        m_runs.push_back(Run{.line = line + 1, .top = topOf(line) + reach, .step = advance(line + 1)});
    }
}

int PaneTextLayout::measureFragments(int line) {
    return std::max(1, layoutOf(line).lineCount());
}

void PaneTextLayout::ensureFragments() {
    if (!m_wrapWidth) return;
    const int count = lineCount();
    // The size check also catches counts that no longer match the number of lines.
    if (!m_fragmentsStale && m_fragments.size() == static_cast<std::size_t>(count)) return;
    m_fragments.assign(static_cast<std::size_t>(count), 1);
    for (int line = 0; line < count; ++line) m_fragments[static_cast<std::size_t>(line)] = measureFragments(line);
    m_fragmentsStale = false;
}

std::vector<std::int32_t> PaneTextLayout::fragmentCounts() {
    if (!m_wrapWidth) return std::vector<std::int32_t>(static_cast<std::size_t>(lineCount()), 1);
    ensureFragments();
    return m_fragments;
}

// Needs at least one line. A `y` above the text gives the first line and one below it the last,
// before hidden lines are skipped.
int PaneTextLayout::lineAt(double y) const {
    const int count = lineCount();
    const int last = count - 1;
    int line;
    if (isUniform()) {
        // Clamping while still a double keeps a far-off `y` from overflowing the conversion to
        // int.
        line = static_cast<int>(std::clamp(std::floor((y - base()) / m_lineHeight), 0.0, static_cast<double>(last)));
    } else {
        // The last line whose top is not below `y`: in the last run starting at or above it.
        const auto end = std::lower_bound(m_runs.begin(), m_runs.end(), count,
                                          [](const Run& run, int wanted) { return run.line < wanted; });
        const auto after =
            std::upper_bound(m_runs.begin(), end, y, [](double wanted, const Run& run) { return wanted < run.top; });
        if (after == m_runs.begin()) {
            line = 0;
        } else {
            const Run& run = *(after - 1);
            const int runEnd = after == end ? count : after->line;
            line = runEnd - 1;
            if (run.step > 0) {
                const double steps = std::floor((y - run.top) / run.step);
                line = run.line + static_cast<int>(std::min(steps, static_cast<double>(runEnd - 1 - run.line)));
                // The division may land a line off where the top is exactly `y`.
                if (line + 1 < runEnd && run.top + (line + 1 - run.line) * run.step <= y) ++line;
                if (line > run.line && run.top + (line - run.line) * run.step > y) --line;
            }
        }
        line = std::clamp(line, 0, last);
    }
    // Below a folded tail, or above a hidden head, the nearest shown line answers.
    const int start = line;
    while (line > 0 && visibility(line) == LineVisibility::hidden) --line;
    // Nothing is shown from there up, so the search starts again downwards. If every line is
    // hidden, the last one is returned.
    if (visibility(line) == LineVisibility::hidden) {
        line = start;
        while (line < last && visibility(line) == LineVisibility::hidden) ++line;
    }
    return line;
}

// With wrapping on, no line counts as long, whatever its length.
bool PaneTextLayout::isLongLine(int line) const {
    return !m_wrapWidth && m_text->lineLength(line) > longLineLength;
}

}  // namespace brindleaf
