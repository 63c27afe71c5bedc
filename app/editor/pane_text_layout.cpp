#include "app/editor/pane_text_layout.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "app/editor/placeholder_characters.h"
#include "app/editor/syntax_theme.h"

namespace brindleaf {

namespace {

// Text layouts kept at once; far more than a screen shows.
constexpr std::size_t kLaidOutLimit = 4096;
// Unwrapped lines are never broken; Qt's fixed-point widths top out near this.
constexpr double kUnboundedWidth = 8'000'000;
// Lines inserted at once whose wrapped fragments are measured right away; larger insertions are
// measured when the geometry asks.
constexpr int kMeasuredInsertion = 2'000;
// Chunks a long line's window spans at most, however wide the area drawn.
constexpr int kWindowChunks = 16;
// Long lines that keep a window laid out at once.
constexpr std::size_t kLongLineWindowLimit = 64;
// The least contrast a token colour keeps on the changed words' highlight; below it the token is
// drawn in the text colour there.
constexpr double kReadableContrast = 3.0;
// What an update of everything asks to draw again.
const QRectF kEverything(0, 0, 1e9, 1e9);

// Formats of a layout's text (positions without the preedit) moved to the layout's positions, where
// the preedit of `length` units stands at `preedit`.
void makeRoomForPreedit(QList<QTextLayout::FormatRange>& ranges, int preedit, int length) {
    if (preedit < 0) return;
    for (QTextLayout::FormatRange& range : ranges) {
        if (range.start >= preedit) {
            range.start += length;
        } else if (range.start + range.length > preedit) {
            range.length += length;
        }
    }
}

}  // namespace

// A chunk of a long line's share: units before its first tab add `before`; a tab moves to the next
// stop, after which the rest adds `after` from there (as it does from any stop).
struct PaneTextLayout::LongLineShare {
    std::int64_t columnsBefore = 0;
    std::int64_t columnsAfter = 0;
    double widthBefore = 0;
    double widthAfter = 0;
    bool tab = false;
    bool stale = true;
};

// What a long line keeps while it is current: where each chunk starts (the line's length last), what
// each chunk adds to the columns and to the drawn width, their sums before each chunk (the line's
// column count and the text's width last) and the window last drawn. An edit inside the line
// rescans only the chunks it touched and adds the sums up again, chunk by chunk. Columns count a
// unit above U+007F as two, but its glyph may be one column wide: windows are placed by the
// advances, or a line of such text would show gaps between its windows.
struct PaneTextLayout::LongLine {
    using Share = LongLineShare;
    // Cleared by an edit the summary was not updated for.
    bool current = false;
    // What the summary was measured with: the tab stops, the column's advance and the font.
    std::pair<double, double> measuredWith;
    QFont measuredFont;
    std::vector<int> offsets;
    std::vector<Share> shares;
    std::vector<std::int64_t> columns;
    std::vector<double> starts;
    bool sumsStale = true;
    int first = 0;  // the window's chunks
    int end = 0;
    std::unique_ptr<QTextLayout> window;

    int chunkCount() const noexcept { return static_cast<int>(offsets.size()) - 1; }
    // Whole chunks over a text of `length` units, none measured.
    void reset(int length) {
        offsets.clear();
        for (int at = 0; at < length; at += longLineChunk) offsets.push_back(at);
        if (offsets.empty()) offsets.push_back(0);
        offsets.push_back(length);
        shares.assign(offsets.size() - 1, Share{});
        sumsStale = true;
        window.reset();
    }
    // The chunk drawn at `x` from the line's start.
    int chunkAt(double x) const {
        const auto last = starts.begin() + chunkCount();
        const int chunk = static_cast<int>(std::upper_bound(starts.begin(), last, x) - starts.begin()) - 1;
        return std::clamp(chunk, 0, chunkCount() - 1);
    }
    // The chunk holding the unit at `position` (the last one for the line's end).
    int chunkOf(int position) const {
        const auto last = offsets.begin() + chunkCount();
        const int chunk = static_cast<int>(std::upper_bound(offsets.begin(), last, position) - offsets.begin()) - 1;
        return std::clamp(chunk, 0, chunkCount() - 1);
    }
    // Units [from, from + removed) became `added` units; false when the summary must be made anew.
    bool edit(int from, int removed, int added) {
        if (offsets.size() < 2 || from < 0 || from + removed > offsets.back()) return false;
        const int a = chunkOf(from);
        const int b = chunkOf(from + removed);
        // A pair's advance is counted where its first half is, so the chunk before may change too.
        const int firstStale = std::max(a - 1, 0);
        const int delta = added - removed;
        offsets.erase(offsets.begin() + a + 1, offsets.begin() + b + 1);
        shares.erase(shares.begin() + a + 1, shares.begin() + b + 1);
        for (auto at = offsets.begin() + a + 1; at != offsets.end(); ++at) *at += delta;
        for (int chunk = firstStale; chunk <= a; ++chunk) shares[static_cast<std::size_t>(chunk)].stale = true;
        sumsStale = true;
        if (window && firstStale < end) window.reset();
        return true;
    }
};

// Advances by unit (negative while unknown), and of the pairs met, in one font.
struct PaneTextLayout::Advances {
    QFont font;
    QFontMetricsF metrics;
    std::vector<float> units;
    std::unordered_map<char32_t, double> pairs;

    explicit Advances(const QFont& font) : font(font), metrics(font), units(0x10000, -1) {}

    double of(char16_t unit) {
        float& known = units[unit];
        if (known < 0) {
            // Drawn as its stand-in, if it has one.
            const auto standIn = PlaceholderCharacters::placeholder(unit);
            known = static_cast<float>(metrics.horizontalAdvance(QChar(standIn ? *standIn : unit)));
        }
        return known;
    }
    double ofPair(char16_t high, char16_t low) {
        const char32_t codePoint = QChar::surrogateToUcs4(high, low);
        const auto known = pairs.find(codePoint);
        if (known != pairs.end()) return known->second;
        const QChar halves[] = {QChar(high), QChar(low)};
        const double width = metrics.horizontalAdvance(QString(halves, 2));
        pairs.emplace(codePoint, width);
        return width;
    }
};

PaneTextLayout::Measures::Measures() = default;
PaneTextLayout::Measures::Measures(Measures&&) noexcept = default;
PaneTextLayout::Measures& PaneTextLayout::Measures::operator=(Measures&&) noexcept = default;
PaneTextLayout::Measures::~Measures() = default;

PaneTextLayout::Measures PaneTextLayout::measureLongLines(std::u16string_view text, const LineIndex& lines,
                                                          const QFont& font, const QTextOption& option,
                                                          double characterWidth) {
    Measures measures;
    std::unique_ptr<Advances> table;
    characterWidth = characterWidth > 0 ? characterWidth : 8;
    const auto count = static_cast<int>(lines.starts.size());
    for (int line = 0; line < count; ++line) {
        const auto start = static_cast<std::size_t>(lines.starts[static_cast<std::size_t>(line)]);
        const std::size_t end = line + 1 < count
                                    ? static_cast<std::size_t>(lines.starts[static_cast<std::size_t>(line) + 1]) - 1
                                    : text.size();
        if (end > text.size() || start > end || end - start <= static_cast<std::size_t>(longLineLength)) continue;
        if (!table) table = std::make_unique<Advances>(font);
        auto measured = std::make_unique<LongLine>();
        measured->reset(static_cast<int>(end - start));
        summarize(*measured, text.substr(start, end - start), *table, option.tabStopDistance(), characterWidth);
        measured->current = true;
        measured->measuredWith = std::pair(option.tabStopDistance(), characterWidth);
        measured->measuredFont = font;
        measures.m_lines.emplace(line, std::move(measured));
    }
    return measures;
}

void PaneTextLayout::adoptMeasures(Measures measures) {
    for (auto& [line, measured] : measures.m_lines) {
        // Measures of another text, or of this one before an edit, are no use.
        if (line >= lineCount() || measured->offsets.back() != m_text->lineLength(line)) continue;
        m_longLines[line] = std::move(measured);
    }
    emit updateRequested(kEverything);
}

PaneTextLayout::PaneTextLayout(const PaneText& text, QObject* parent) : QObject(parent), m_text(&text) {
    connect(&text, &PaneText::textReset, this, &PaneTextLayout::textReset);
    connect(&text, &PaneText::changed, this, &PaneTextLayout::textChanged);
}

PaneTextLayout::~PaneTextLayout() = default;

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

void PaneTextLayout::setPlacement(PanePlacement placement) {
    if (placement == m_placement) return;
    m_placement = std::move(placement);
    rebuildTops();
    emit updateRequested(kEverything);
}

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
    emit documentSizeChanged(documentSize());
}

void PaneTextLayout::setInkSpans(std::vector<std::pair<int, int>> spans, QColor ink) {
    m_inked = std::move(spans);
    m_ink = ink;
}

void PaneTextLayout::addInkFormats(QList<QTextLayout::FormatRange>& ranges, int start, int length) const {
    const int end = start + length;
    auto span = std::lower_bound(m_inked.begin(), m_inked.end(), start,
                                 [](const std::pair<int, int>& s, int position) { return s.second <= position; });
    for (; span != m_inked.end() && span->first < end; ++span) {
        const int from = std::max(span->first, start), to = std::min(span->second, end);
        if (from >= to) continue;
        QTextLayout::FormatRange range;
        range.start = from - start;
        range.length = to - from;
        range.format.setForeground(m_ink);
        ranges.append(range);
    }
}

void PaneTextLayout::setHighlightedSpans(std::vector<std::pair<int, int>> spans, QColor colour) {
    m_highlighted = std::move(spans);
    m_highlight = colour;
}

void PaneTextLayout::setPreedit(std::optional<Preedit> preedit) {
    const auto lineOfPreedit = [&] { return m_preedit ? m_text->lineOf(m_preedit->position) : -1; };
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

void PaneTextLayout::invalidateAll() {
    m_layouts.clear();
    m_uses.clear();
    for (auto& [line, data] : m_longLines) data->window.reset();
    m_windows.clear();
    rebuildTops();
    emit updateRequested(kEverything);
}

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
    bool topsChanged = delta != 0;
    if (m_wrapWidth && !m_fragmentsStale && static_cast<std::size_t>(oldEnd) <= m_fragments.size()) {
        std::vector<std::int32_t> counts;
        if (newAffected <= kMeasuredInsertion) {
            counts.reserve(static_cast<std::size_t>(newAffected));
            for (int i = 0; i < newAffected; ++i) counts.push_back(measureFragments(first + i));
        } else {
            counts.assign(static_cast<std::size_t>(newAffected), 1);
            m_fragmentsStale = true;
        }
        const auto at = m_fragments.begin() + first;
        if (!std::equal(counts.begin(), counts.end(), at, at + oldAffected)) topsChanged = true;
        m_fragments.erase(at, at + oldAffected);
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

LineVisibility PaneTextLayout::visibility(int line) const noexcept {
    const auto& list = m_placement.visibility;
    return line >= 0 && static_cast<std::size_t>(line) < list.size() ? list[line] : LineVisibility::visible;
}

double PaneTextLayout::spacing(int line) const noexcept {
    if (line < 1 || visibility(line) == LineVisibility::hidden) return 0;
    return m_placement.spacingBefore[line];
}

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

QSizeF PaneTextLayout::documentSize() const {
    if (m_documentSize.isValid() && !m_documentSize.isEmpty()) return m_documentSize;
    return QSizeF(m_insets.width() * 2, naturalHeight());
}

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

int PaneTextLayout::lineAt(double y) const {
    const int count = lineCount();
    const int last = count - 1;
    int line;
    if (isUniform()) {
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
    if (visibility(line) == LineVisibility::hidden) {
        line = start;
        while (line < last && visibility(line) == LineVisibility::hidden) ++line;
    }
    return line;
}

bool PaneTextLayout::isLongLine(int line) const {
    return !m_wrapWidth && m_text->lineLength(line) > longLineLength;
}

QString PaneTextLayout::layoutText(int from, int to) const {
    const std::u16string_view units = m_text->slice(from, to);
    QString part(reinterpret_cast<const QChar*>(units.data()), static_cast<qsizetype>(units.size()));
    for (QChar& unit : part)
        if (const auto standIn = PlaceholderCharacters::placeholder(unit.unicode())) unit = QChar(*standIn);
    return part;
}

int PaneTextLayout::preeditIn(int from, int to) const {
    if (!m_preedit || m_preedit->text.isEmpty() || m_preedit->position < from || m_preedit->position > to) return -1;
    return m_preedit->position - from;
}

int PaneTextLayout::toLayout(int position, int from, int preedit) const {
    const int index = position - from;
    return preedit >= 0 && index > preedit ? index + static_cast<int>(m_preedit->text.size()) : index;
}

int PaneTextLayout::fromLayout(int index, int from, int preedit) const {
    if (preedit >= 0 && index > preedit) index = std::max(preedit, index - static_cast<int>(m_preedit->text.size()));
    return from + index;
}

QTextLayout& PaneTextLayout::layoutOf(int line) const {
    if (const auto found = m_layouts.find(line); found != m_layouts.end()) {
        m_uses.splice(m_uses.end(), m_uses, found->second.use);
        return *found->second.layout;
    }
    const int from = m_text->lineStart(line);
    const int to = m_text->lineEnd(line);
    auto layout = std::make_unique<QTextLayout>(layoutText(from, to), m_font);
    m_laidOutLength += to - from;
    layout->setTextOption(m_option);
    layout->setCacheEnabled(true);
    if (const int preedit = preeditIn(from, to); preedit >= 0) {
        layout->setPreeditArea(preedit, m_preedit->text);
        QList<QTextLayout::FormatRange> formats = m_preedit->formats;
        for (QTextLayout::FormatRange& range : formats) range.start += preedit;
        layout->setFormats(formats);
    }
    layout->beginLayout();
    const double width = m_wrapWidth ? *m_wrapWidth : kUnboundedWidth;
    double y = 0;
    for (;;) {
        QTextLine textLine = layout->createLine();
        if (!textLine.isValid()) break;
        textLine.setLineWidth(width);
        textLine.setPosition(QPointF(0, y));
        y += m_lineHeight;
    }
    layout->endLayout();
    m_uses.push_back(line);
    QTextLayout& made = *layout;
    m_layouts.emplace(line, Cached{std::move(layout), std::prev(m_uses.end())});
    while (m_uses.size() > kLaidOutLimit) {
        m_layouts.erase(m_uses.front());
        m_uses.pop_front();
    }
    return made;
}

QTextLayout& PaneTextLayout::placedLayout(int line) const {
    QTextLayout& layout = layoutOf(line);
    layout.setPosition(QPointF(m_insets.width(), lineTop(line)));
    return layout;
}

void PaneTextLayout::dropLayout(int line) {
    const auto found = m_layouts.find(line);
    if (found == m_layouts.end()) return;
    m_uses.erase(found->second.use);
    m_layouts.erase(found);
}

const QTextLayout* PaneTextLayout::lineLayout(int line) const {
    if (line < 0 || line >= lineCount() || isLongLine(line)) return nullptr;
    return &placedLayout(line);
}

PaneTextLayout::Advances& PaneTextLayout::advances() const {
    if (!m_advances || m_advances->font != m_font) m_advances = std::make_unique<Advances>(m_font);
    return *m_advances;
}

PaneTextLayout::LongLine& PaneTextLayout::longLine(int lineNumber) const {
    std::unique_ptr<LongLine>& held = m_longLines[lineNumber];
    if (!held) held = std::make_unique<LongLine>();
    LongLine& line = *held;
    const int length = m_text->lineLength(lineNumber);
    // The summary holds while the line's text, tab stops and font do.
    const std::pair measuring(m_option.tabStopDistance(), m_characterWidth);
    if (!line.current || line.offsets.empty() || line.offsets.back() != length || line.measuredWith != measuring ||
        line.measuredFont != m_font) {
        line.reset(length);
        line.current = true;
        line.measuredWith = measuring;
        line.measuredFont = m_font;
    }
    if (!line.sumsStale) return line;
    m_measuredLength +=
        summarize(line, m_text->line(lineNumber), advances(), m_option.tabStopDistance(), m_characterWidth);
    return line;
}

std::int64_t PaneTextLayout::summarize(LongLine& line, std::u16string_view text, Advances& advances, double stop,
                                       double characterWidth) {
    // Chunks an edit left far larger than the rest are parted again, so a window stays small.
    for (int chunk = 0; chunk < line.chunkCount(); ++chunk) {
        const int size = line.offsets[chunk + 1] - line.offsets[chunk];
        if (!line.shares[chunk].stale || size <= 2 * longLineChunk) continue;
        std::vector<int> parts;
        for (int at = line.offsets[chunk] + longLineChunk; at < line.offsets[chunk + 1]; at += longLineChunk)
            parts.push_back(at);
        line.offsets.insert(line.offsets.begin() + chunk + 1, parts.begin(), parts.end());
        line.shares.insert(line.shares.begin() + chunk + 1, parts.size(), LongLine::Share{});
        line.window.reset();
    }
    std::int64_t read = 0;
    for (int chunk = 0; chunk < line.chunkCount(); ++chunk) {
        LongLine::Share& share = line.shares[chunk];
        if (!share.stale) continue;
        read += line.offsets[chunk + 1] - line.offsets[chunk];
        share = measureShare(text, line.offsets[chunk], line.offsets[chunk + 1], advances, stop, characterWidth);
    }
    // Columns as the pane measures its widest line: tabs to the next stop, units above U+007F two
    // columns, a surrogate pair one character.
    const std::int64_t tab = std::max<std::int64_t>(std::lround(stop / characterWidth), 1);
    line.columns.resize(line.offsets.size());
    line.starts.resize(line.offsets.size());
    std::int64_t column = 0;
    double x = 0;
    for (int chunk = 0; chunk < line.chunkCount(); ++chunk) {
        line.columns[chunk] = column;
        line.starts[chunk] = x;
        const LongLine::Share& share = line.shares[chunk];
        column += share.columnsBefore;
        x += share.widthBefore;
        if (share.tab) {
            column = (column / tab + 1) * tab + share.columnsAfter;
            x = (stop > 0 ? (std::floor(x / stop + 1e-9) + 1) * stop : x) + share.widthAfter;
        }
    }
    line.columns.back() = column;
    line.starts.back() = x;
    line.sumsStale = false;
    return read;
}

PaneTextLayout::LongLineShare PaneTextLayout::measureShare(std::u16string_view text, int from, int to,
                                                           Advances& advances, double stop, double characterWidth) {
    const std::int64_t tab = std::max<std::int64_t>(std::lround(stop / characterWidth), 1);
    LongLine::Share share;
    share.stale = false;
    std::int64_t column = 0;
    double x = 0;
    for (auto i = static_cast<std::size_t>(from); i < static_cast<std::size_t>(to); ++i) {
        const char16_t unit = text[i];
        if (unit == u'\t') {
            if (!share.tab) {
                share.tab = true;
                share.columnsBefore = column;
                share.widthBefore = x;
                column = 0;
                x = 0;
                if (stop <= 0) x = advances.of(unit);  // no stops: a tab is a glyph
                continue;
            }
            column = (column / tab + 1) * tab;
            x = stop > 0 ? (std::floor(x / stop + 1e-9) + 1) * stop : x + advances.of(unit);
        } else if (unit < 0xDC00 || unit > 0xDFFF) {
            column += unit > 127 ? 2 : 1;
            const bool pair = unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                              text[i + 1] <= 0xDFFF;
            x += pair ? advances.ofPair(unit, text[i + 1]) : advances.of(unit);
        }
    }
    if (share.tab) {
        share.columnsAfter = column;
        share.widthAfter = x;
    } else {
        share.columnsBefore = column;
        share.widthBefore = x;
    }
    return share;
}

std::unique_ptr<QTextLayout> PaneTextLayout::makeWindow(int line, const LongLine& data, int first, int end) const {
    const int lineStart = m_text->lineStart(line);
    const int length = m_text->lineLength(line);
    const int from = data.offsets[static_cast<std::size_t>(first)];
    const int to = std::min(data.offsets[static_cast<std::size_t>(end)], length);
    QString text = layoutText(lineStart + from, lineStart + to);
    m_laidOutLength += to - from;
    // A chunk's edge may part a surrogate pair, whose glyph the window before it draws: the halves
    // become zero-width, keeping every unit's place.
    if (!text.isEmpty() && text.front().isLowSurrogate() && from > 0) text.front() = QChar(0x200B);
    if (!text.isEmpty() && text.back().isHighSurrogate() && to < length) text.back() = QChar(0x200B);
    auto window = std::make_unique<QTextLayout>(text, m_font);
    window->setTextOption(m_option);
    window->setCacheEnabled(true);
    if (const int preedit = preeditIn(lineStart + from, lineStart + to); preedit >= 0)
        window->setPreeditArea(preedit, m_preedit->text);
    // Tab stops stay those of the whole line: the window starts at the stop before its first
    // column and its line at the rest.
    const double x = data.starts[static_cast<std::size_t>(first)];
    const double stop = m_option.tabStopDistance();
    const double origin = stop > 0 ? std::floor(x / stop) * stop : x;
    window->setPosition(QPointF(m_insets.width() + origin, lineTop(line)));
    layOutWindow(*window, x - origin);
    return window;
}

void PaneTextLayout::layOutWindow(QTextLayout& window, double indent) const {
    window.beginLayout();
    QTextLine textLine = window.createLine();
    if (textLine.isValid()) {
        textLine.setLineWidth(kUnboundedWidth);
        textLine.setPosition(QPointF(indent, 0));
    }
    window.endLayout();
}

PaneTextLayout::ShownLayout PaneTextLayout::shownLayout(int lineNumber, const QRectF& rect) const {
    lineNumber = std::clamp(lineNumber, 0, lineCount() - 1);
    if (!isLongLine(lineNumber)) return ShownLayout{&placedLayout(lineNumber), 0};
    LongLine& line = longLine(lineNumber);
    const int first = line.chunkAt(rect.left() - m_insets.width());
    const int last = line.chunkAt(rect.right() - m_insets.width());
    const int end = std::min(last + 1, first + kWindowChunks);
    if (!line.window || line.first > first || line.end < end) {
        line.window = makeWindow(lineNumber, line, first, end);
        line.first = first;
        line.end = end;
        m_windows.push_back(lineNumber);
        while (m_windows.size() > kLongLineWindowLimit) {
            const int old = m_windows.front();
            m_windows.pop_front();
            if (old == lineNumber) continue;
            if (const auto found = m_longLines.find(old); found != m_longLines.end()) found->second->window.reset();
        }
    }
    line.window->setPosition(QPointF(line.window->position().x(), lineTop(lineNumber)));
    return ShownLayout{line.window.get(), line.offsets[static_cast<std::size_t>(line.first)]};
}

std::pair<const QTextLayout*, int> PaneTextLayout::windowAt(int lineNumber, int chunk,
                                                            std::unique_ptr<QTextLayout>& made) const {
    const LongLine& line = longLine(lineNumber);
    chunk = std::clamp(chunk, 0, line.chunkCount() - 1);
    if (line.window && line.first <= chunk && chunk < line.end) {
        line.window->setPosition(QPointF(line.window->position().x(), lineTop(lineNumber)));
        return {line.window.get(), line.offsets[static_cast<std::size_t>(line.first)]};
    }
    made = makeWindow(lineNumber, line, chunk, chunk + 1);
    return {made.get(), line.offsets[static_cast<std::size_t>(chunk)]};
}

std::int64_t PaneTextLayout::lineColumns(int line) const {
    line = std::clamp(line, 0, lineCount() - 1);
    return longLine(line).columns.back();
}

double PaneTextLayout::lineWidth(int line) const {
    if (line < 0 || line >= lineCount()) return 0;
    if (isLongLine(line)) return longLineWidth(line);
    const QTextLayout* layout = lineLayout(line);
    return layout ? layout->boundingRect().width() : 0;
}

double PaneTextLayout::longLineWidth(int lineNumber) const {
    const LongLine& line = longLine(lineNumber);
    return std::max(static_cast<double>(line.columns.back()) * m_characterWidth, line.starts.back());
}

int PaneTextLayout::hitTestLongLine(int lineNumber, const QPointF& point, Qt::HitTestAccuracy accuracy) const {
    const QPointF local = point - QPointF(m_insets.width(), lineTop(lineNumber));
    if (accuracy == Qt::ExactHit && (local.y() < 0 || local.y() >= m_lineHeight || local.x() < 0)) return -1;
    const LongLine& line = longLine(lineNumber);
    if (accuracy == Qt::ExactHit && local.x() > longLineWidth(lineNumber)) return -1;
    std::unique_ptr<QTextLayout> made;
    const auto [window, offset] = windowAt(lineNumber, line.chunkAt(local.x()), made);
    const int from = m_text->lineStart(lineNumber) + offset;
    const int preedit = preeditIn(from, from + static_cast<int>(window->text().size()));
    const QTextLine textLine = window->lineAt(0);
    const int inWindow = textLine.xToCursor(point.x() - window->position().x(), QTextLine::CursorBetweenCharacters);
    const int position = fromLayout(inWindow, from, preedit);
    // Never between the halves of a pair parted by a window's edge.
    if (position > m_text->lineStart(lineNumber) && QChar::isLowSurrogate(m_text->at(position)) &&
        QChar::isHighSurrogate(m_text->at(position - 1)))
        return position - 1;
    return position;
}

int PaneTextLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const {
    const int line = lineAt(point.y());
    const bool visible = visibility(line) == LineVisibility::visible;
    if (isLongLine(line)) {
        // A folded long line is never laid out: its start stands for it.
        return visible ? hitTestLongLine(line, point, accuracy) : m_text->lineStart(line);
    }
    const QTextLayout& layout = placedLayout(line);
    const int from = m_text->lineStart(line);
    if (layout.lineCount() == 0) return from;
    const QPointF local = point - layout.position();
    if (accuracy == Qt::ExactHit && (local.y() < 0 || local.y() >= lineSpan(line) || local.x() < 0)) return -1;
    int index = static_cast<int>(std::floor(local.y() / m_lineHeight));
    index = std::clamp(index, 0, layout.lineCount() - 1);
    if (!visible) index = 0;
    const QTextLine textLine = layout.lineAt(index);
    if (accuracy == Qt::ExactHit && local.x() > textLine.naturalTextWidth()) return -1;
    const int hit = textLine.xToCursor(local.x(), QTextLine::CursorBetweenCharacters);
    return fromLayout(hit, from, preeditIn(from, m_text->lineEnd(line)));
}

QRectF PaneTextLayout::cursorRect(int position, int width) const {
    position = std::clamp(position, 0, m_text->size());
    const int line = m_text->lineOf(position);
    const int lineStart = m_text->lineStart(line);
    if (isLongLine(line)) {
        std::unique_ptr<QTextLayout> made;
        const int inLine = position - lineStart;
        const auto [window, offset] = windowAt(line, longLine(line).chunkOf(inLine), made);
        const int from = lineStart + offset;
        const int preedit = preeditIn(from, from + static_cast<int>(window->text().size()));
        int index = toLayout(position, from, preedit);
        if (preedit >= 0 && index == preedit) index += m_preedit->caret;
        const double x = window->position().x() + window->lineAt(0).cursorToX(index);
        return QRectF(x, window->position().y(), width, m_lineHeight);
    }
    // As a text edit places its caret: on the fragment holding the position, as tall as its text.
    const QTextLayout& layout = placedLayout(line);
    const int preedit = preeditIn(lineStart, m_text->lineEnd(line));
    int index = toLayout(position, lineStart, preedit);
    if (preedit >= 0 && index == preedit) index += m_preedit->caret;
    const QTextLine textLine = layout.lineForTextPosition(index);
    if (!textLine.isValid()) return QRectF(layout.position(), QSizeF(width, m_lineHeight));
    const QPointF at = layout.position();
    return QRectF(at.x() + textLine.cursorToX(index), at.y() + textLine.y(), width, textLine.height());
}

int PaneTextLayout::fragmentOf(int position) const {
    position = std::clamp(position, 0, m_text->size());
    const int line = m_text->lineOf(position);
    if (!m_wrapWidth || isLongLine(line)) return 0;
    const int lineStart = m_text->lineStart(line);
    const QTextLayout& layout = layoutOf(line);
    const QTextLine textLine =
        layout.lineForTextPosition(toLayout(position, lineStart, preeditIn(lineStart, m_text->lineEnd(line))));
    return textLine.isValid() ? textLine.lineNumber() : 0;
}

std::pair<int, int> PaneTextLayout::fragmentRange(int line, int fragment) const {
    line = std::clamp(line, 0, lineCount() - 1);
    const int lineStart = m_text->lineStart(line);
    const int lineEnd = m_text->lineEnd(line);
    if (!m_wrapWidth || isLongLine(line)) return {lineStart, lineEnd};
    const QTextLayout& layout = layoutOf(line);
    if (layout.lineCount() == 0) return {lineStart, lineEnd};
    const QTextLine textLine = layout.lineAt(std::clamp(fragment, 0, layout.lineCount() - 1));
    const int preedit = preeditIn(lineStart, lineEnd);
    return {fromLayout(textLine.textStart(), lineStart, preedit),
            fromLayout(textLine.textStart() + textLine.textLength(), lineStart, preedit)};
}

int PaneTextLayout::positionAt(int line, int fragment, double x) const {
    line = std::clamp(line, 0, lineCount() - 1);
    if (isLongLine(line)) {
        if (visibility(line) != LineVisibility::visible) return m_text->lineStart(line);
        return hitTestLongLine(line, QPointF(x, lineTop(line) + m_lineHeight / 2), Qt::FuzzyHit);
    }
    const QTextLayout& layout = placedLayout(line);
    const int lineStart = m_text->lineStart(line);
    if (layout.lineCount() == 0) return lineStart;
    const QTextLine textLine = layout.lineAt(std::clamp(fragment, 0, layout.lineCount() - 1));
    const int hit = textLine.xToCursor(x - layout.position().x(), QTextLine::CursorBetweenCharacters);
    return fromLayout(hit, lineStart, preeditIn(lineStart, m_text->lineEnd(line)));
}

void PaneTextLayout::draw(QPainter& painter, const DrawContext& context) {
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(QPointF(0, 0), documentSize());
    const int count = lineCount();
    painter.save();
    painter.setPen(context.palette.color(QPalette::Text));
    QTextCharFormat selected;
    selected.setBackground(context.selectionBackground);
    selected.setForeground(context.selectionForeground);
    for (int line = lineAt(clip.top()); line < count; ++line) {
        if (regionTop(line) > clip.bottom()) break;
        // A fold marker's own text is not drawn: the marker stands over it.
        if (visibility(line) != LineVisibility::visible) continue;
        const bool isLong = isLongLine(line);
        const ShownLayout shown = shownLayout(line, clip);
        auto* layout = const_cast<QTextLayout*>(shown.layout);
        const int lineStart = m_text->lineStart(line);
        const int lineEnd = m_text->lineEnd(line);
        const int start = lineStart + shown.offset;
        const int length = isLong ? static_cast<int>(layout->text().size()) : lineEnd - lineStart;
        // The line's end, and its line feed, belong to the layout that reaches it.
        const int extent = start + length == lineEnd ? length + 1 : length;
        const int preedit = preeditIn(start, start + length);
        const int preeditLength = preedit >= 0 ? static_cast<int>(m_preedit->text.size()) : 0;
        QList<QTextLayout::FormatRange> ranges;
        if (isLong) {
            // Token colours become the window's own formats: drawn as selections, every token would
            // draw the whole window again.
            QList<QTextLayout::FormatRange> colours;
            addTokenFormats(colours, start, length, context.palette);
            addInkFormats(colours, start, length);
            makeRoomForPreedit(colours, preedit, preeditLength);
            if (preedit >= 0) {
                for (QTextLayout::FormatRange range : m_preedit->formats) {
                    range.start += preedit;
                    colours.append(range);
                }
            }
            if (colours != layout->formats()) {
                const QTextLine textLine = layout->lineAt(0);
                const double indent = textLine.isValid() ? textLine.x() : 0;
                layout->setFormats(colours);
                layOutWindow(*layout, indent);
            }
        } else {
            // Token colours go first, so the selection drawn after them keeps its own colours.
            addTokenFormats(ranges, start, extent, context.palette);
            addInkFormats(ranges, start, extent);
        }
        const int from = std::max(context.selection.start() - start, 0);
        const int to = std::min(context.selection.end() - start, extent);
        if (to > from) ranges.append(QTextLayout::FormatRange{from, to - from, selected});
        makeRoomForPreedit(ranges, preedit, preeditLength);
        // Qt places a selection in fixed point from where the layout stands, which overflows some
        // 16 million points along a line (its text it moves back itself): a long line's window is
        // drawn from its own origin, the painter moved there instead.
        const QPointF origin = isLong ? QPointF(std::floor(layout->position().x()), 0) : QPointF();
        painter.translate(origin);
        layout->draw(&painter, -origin, ranges, clip.translated(-origin));
        if (context.caret && *context.caret >= start && *context.caret <= start + length) {
            int index = toLayout(*context.caret, start, preedit);
            if (preedit >= 0 && index == preedit) index += m_preedit->caret;
            layout->drawCursor(&painter, -origin, index, context.caretWidth);
        }
        painter.translate(-origin);
    }
    painter.restore();
    m_highlighted.clear();
    m_inked.clear();
}

void PaneTextLayout::addTokenFormats(QList<QTextLayout::FormatRange>& ranges, int lineStart, int lineLength,
                                     const QPalette& palette) const {
    if (!m_tokens || m_tokens->isEmpty()) return;
    const SyntaxTokens& tokens = *m_tokens;
    const int lineEnd = lineStart + lineLength;
    const DiffPalette::Appearance look = DiffPalette::appearance(palette);
    for (std::size_t i = tokens.firstIndex(lineStart); i < tokens.count() && tokens.starts[i] < lineEnd; ++i) {
        const int start = std::max<int>(tokens.starts[i], lineStart);
        const int end = std::min<int>(tokens.ends[i], lineEnd);
        if (end <= start) continue;
        const QColor colour = SyntaxTheme::color(tokens.kinds[i], look);
        const auto add = [&](int from, int to, const QColor& ink) {
            QTextLayout::FormatRange range;
            range.start = from - lineStart;
            range.length = to - from;
            range.format.setForeground(ink);
            ranges.append(range);
        };
        if (m_highlighted.empty() || DiffPalette::contrast(colour, m_highlight) >= kReadableContrast) {
            add(start, end, colour);
            continue;
        }
        // The token's parts on the highlight take the text colour. The parts never overlap: of two
        // overlapping colours, a layout keeps the first and a window's formats the last.
        int at = start;
        auto span = std::lower_bound(m_highlighted.begin(), m_highlighted.end(), start,
                                     [](const std::pair<int, int>& s, int position) { return s.second <= position; });
        for (; span != m_highlighted.end() && span->first < end; ++span) {
            const int from = std::max(span->first, at), to = std::min(span->second, end);
            if (from >= to) continue;
            if (at < from) add(at, from, colour);
            add(from, to, palette.color(QPalette::Text));
            at = to;
        }
        if (at < end) add(at, end, colour);
    }
}

}  // namespace brindleaf
