#include "app/editor/pane_text_layout.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include "app/editor/placeholder_characters.h"
#include "app/editor/syntax_theme.h"

namespace brindleaf {

namespace {

// Text layouts kept at once; far more than a screen shows.
constexpr std::size_t kLaidOutLimit = 4096;
// Unwrapped lines are never broken; Qt's fixed-point widths top out near this.
constexpr double kUnboundedWidth = 8'000'000;
// Blocks inserted at once whose wrapped fragments are measured right away; larger insertions are
// measured when the geometry asks.
constexpr int kMeasuredInsertion = 2'000;
// Chunks a long line's window spans at most, however wide the area drawn.
constexpr int kWindowChunks = 16;
// Long lines that keep a window laid out at once.
constexpr std::size_t kLongLineWindowLimit = 64;
// How far from a long line's caret its character steps look for a place to start reading.
constexpr int kStepReach = 1'024;
// The least contrast a token colour keeps on the changed words' highlight; below it the token is
// drawn in the text colour there.
constexpr double kReadableContrast = 3.0;

// Whether a grapheme cluster boundary stands between two units whatever comes before them: both are
// printable ASCII or CJK ideographs, which no rule joins to anything.
bool partsClusters(QChar before, QChar after) {
    const auto plain = [](char16_t unit) {
        return (unit >= 0x20 && unit < 0x7F) || (unit >= 0x4E00 && unit <= 0x9FFF);
    };
    return plain(before.unicode()) && plain(after.unicode());
}

}  // namespace

// A chunk of a long line's share: units before its first tab add `before`; a tab moves to the next stop, after
// which the rest adds `after` from there (as it does from any stop).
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
struct PaneTextLayout::LongLine : QTextBlockUserData {
    using Share = LongLineShare;
    // Cleared by an edit the summary was not updated for.
    bool current = false;
    // What the summary was measured with: the tab stops, the column's advance and the font.
    std::pair<double, double> measuredWith;
    QFont measuredFont;
    // The layout generation the window was laid out in.
    int windowGeneration = -1;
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

PaneTextLayout::PaneTextLayout(QTextDocument* document) : QAbstractTextDocumentLayout(document) {
    m_blockCount = document->blockCount();
    m_characterCount = document->characterCount();
}

PaneTextLayout::~PaneTextLayout() = default;

void PaneTextLayout::setStyle(double lineHeight, QSizeF insets, const QTextOption& option, double characterWidth) {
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
    emit update();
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

void PaneTextLayout::invalidateAll() {
    ++m_generation;
    m_laidOut.clear();
    rebuildTops();
    emit update();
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
    const int clamped = std::clamp(line, 0, m_blockCount);
    const Run& run = runOf(clamped);
    return run.top + (clamped - run.line) * run.step + (line - clamped) * m_lineHeight;
}

double PaneTextLayout::lineTop(int line) const {
    return regionTop(line) + spacing(line);
}

double PaneTextLayout::naturalHeight() const {
    return regionTop(m_blockCount) + m_insets.height();
}

void PaneTextLayout::rebuildTops() {
    m_runs.clear();
    if (m_placement.spacingBefore.empty() && m_placement.visibility.empty() && !m_wrapWidth) return;
    ensureFragments();
    // How far a line's region reaches down: its spacing before and its own span.
    auto advance = [&](int line) { return line < m_blockCount ? spacing(line) + lineSpan(line) : m_lineHeight; };
    auto topOf = [&](int line) { return m_runs.back().top + (line - m_runs.back().line) * m_runs.back().step; };
    m_runs.push_back(Run{.line = 0, .top = base(), .step = advance(0)});
    if (m_placement.visibility.empty() && !m_wrapWidth) {
        // Every line is one line tall, so only the lines with space before them break the rhythm.
        for (const LineSpacing::Entry& entry : m_placement.spacingBefore.entries()) {
            if (entry.line < 1 || entry.line >= m_blockCount) continue;
            m_runs.push_back(Run{
                .line = entry.line + 1, .top = topOf(entry.line) + entry.space + m_lineHeight, .step = m_lineHeight});
        }
        return;
    }
    for (int line = 0; line < m_blockCount; ++line) {
        const double reach = advance(line);
        if (reach == m_runs.back().step) continue;
        m_runs.push_back(Run{.line = line + 1, .top = topOf(line) + reach, .step = advance(line + 1)});
    }
}

int PaneTextLayout::measureFragments(const QTextBlock& block) {
    ensureLayout(block);
    return std::max(1, block.layout()->lineCount());
}

void PaneTextLayout::ensureFragments() {
    if (!m_wrapWidth) return;
    if (!m_fragmentsStale && m_fragments.size() == static_cast<std::size_t>(m_blockCount)) return;
    m_fragments.assign(static_cast<std::size_t>(m_blockCount), 1);
    // The tops are not known while measuring; positions are set again when a block is used.
    std::vector<Run> runs;
    std::swap(runs, m_runs);
    int line = 0;
    for (QTextBlock block = document()->begin(); block.isValid() && line < m_blockCount; block = block.next(), ++line)
        m_fragments[line] = measureFragments(block);
    std::swap(runs, m_runs);
    m_fragmentsStale = false;
}

std::vector<std::int32_t> PaneTextLayout::fragmentCounts() {
    if (!m_wrapWidth) return std::vector<std::int32_t>(static_cast<std::size_t>(m_blockCount), 1);
    ensureFragments();
    return m_fragments;
}

int PaneTextLayout::lineAt(double y) const {
    const int last = m_blockCount - 1;
    if (last < 0) return 0;
    int line;
    if (isUniform()) {
        line = static_cast<int>(std::clamp(std::floor((y - base()) / m_lineHeight), 0.0, static_cast<double>(last)));
    } else {
        // The last line whose top is not below `y`: in the last run starting at or above it.
        const auto end = std::lower_bound(m_runs.begin(), m_runs.end(), m_blockCount,
                                          [](const Run& run, int wanted) { return run.line < wanted; });
        const auto after =
            std::upper_bound(m_runs.begin(), end, y, [](double wanted, const Run& run) { return wanted < run.top; });
        if (after == m_runs.begin()) {
            line = 0;
        } else {
            const Run& run = *(after - 1);
            const int runEnd = after == end ? m_blockCount : after->line;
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

bool PaneTextLayout::isLongLine(const QTextBlock& block) const {
    return !m_wrapWidth && block.length() - 1 > longLineLength;
}

QString PaneTextLayout::lineText(const QTextBlock& block, int from, int to) const {
    const std::u16string_view all = m_textSource ? m_textSource() : std::u16string_view();
    const auto start = static_cast<std::size_t>(block.position() + from);
    if (start + static_cast<std::size_t>(to - from) > all.size()) return block.text().mid(from, to - from);
    QString part(reinterpret_cast<const QChar*>(all.data() + start), to - from);
    for (QChar& unit : part)
        if (const auto standIn = PlaceholderCharacters::placeholder(unit.unicode())) unit = QChar(*standIn);
    return part;
}

// Advances by unit (negative while unknown), and of the pairs met, in one font; usable on any
// thread, as the font's engine is.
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

void PaneTextLayout::measureLongLines(const QTextDocument& document, std::u16string_view text, double tabStopDistance,
                                      double characterWidth) {
    std::unique_ptr<Advances> table;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int length = block.length() - 1;
        if (length <= longLineLength) continue;
        {
            // Qt's analysis takes a few bytes a character for a while: two documents built at once
            // take turns, rather than holding twice that at the same time.
            static std::mutex turn;
            const std::lock_guard lock(turn);
            block.layout()->lineForTextPosition(0);
        }
        if (static_cast<std::size_t>(block.position() + length) > text.size()) return;
        if (!table) table = std::make_unique<Advances>(document.defaultFont());
        auto* line = new LongLine;
        line->reset(length);
        summarize(*line, text.substr(static_cast<std::size_t>(block.position()), static_cast<std::size_t>(length)),
                  *table, tabStopDistance, characterWidth > 0 ? characterWidth : 8);
        line->current = true;
        line->measuredWith = std::pair(tabStopDistance, characterWidth > 0 ? characterWidth : 8);
        line->measuredFont = document.defaultFont();
        block.setUserData(line);
    }
}

PaneTextLayout::Advances& PaneTextLayout::advances() const {
    const QFont font = document()->defaultFont();
    if (!m_advances || m_advances->font != font) m_advances = std::make_unique<Advances>(font);
    return *m_advances;
}

PaneTextLayout::LongLine& PaneTextLayout::longLine(const QTextBlock& block) const {
    auto* line = dynamic_cast<LongLine*>(block.userData());
    if (!line) {
        line = new LongLine;
        QTextBlock(block).setUserData(line);
    }
    const int length = block.length() - 1;
    // The summary holds while the line's text, tab stops and font do (whoever measured it); a window
    // is laid out again for any new style.
    const std::pair measuring(m_option.tabStopDistance(), m_characterWidth);
    const QFont font = document()->defaultFont();
    if (!line->current || line->offsets.empty() || line->offsets.back() != length || line->measuredWith != measuring ||
        line->measuredFont != font) {
        line->reset(length);
        line->current = true;
        line->measuredWith = measuring;
        line->measuredFont = font;
    }
    if (line->windowGeneration != m_generation) {
        line->window.reset();
        line->windowGeneration = m_generation;
    }
    if (!line->sumsStale) return *line;
    QString copy;
    std::u16string_view text;
    const std::u16string_view all = m_textSource ? m_textSource() : std::u16string_view();
    if (static_cast<std::size_t>(block.position() + length) <= all.size()) {
        text = all.substr(static_cast<std::size_t>(block.position()), static_cast<std::size_t>(length));
    } else {
        copy = block.text();
        text = std::u16string_view(reinterpret_cast<const char16_t*>(copy.utf16()), static_cast<std::size_t>(length));
    }
    summarize(*line, text, advances(), m_option.tabStopDistance(), m_characterWidth);
    return *line;
}

void PaneTextLayout::summarize(LongLine& line, std::u16string_view text, Advances& advances, double stop,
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
    for (int chunk = 0; chunk < line.chunkCount(); ++chunk) {
        LongLine::Share& share = line.shares[chunk];
        if (!share.stale) continue;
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

std::unique_ptr<QTextLayout> PaneTextLayout::makeWindow(const QTextBlock& block, const LongLine& line, int first,
                                                        int end) const {
    const int from = line.offsets[static_cast<std::size_t>(first)];
    const int to = std::min(line.offsets[static_cast<std::size_t>(end)], block.length() - 1);
    QString text = lineText(block, from, to);
    // A chunk's edge may part a surrogate pair, whose glyph the window before it draws: the halves
    // become zero-width, keeping every unit's place.
    if (!text.isEmpty() && text.front().isLowSurrogate() && from > 0) text.front() = QChar(0x200B);
    if (!text.isEmpty() && text.back().isHighSurrogate() && to < block.length() - 1) text.back() = QChar(0x200B);
    auto window = std::make_unique<QTextLayout>(text, document()->defaultFont());
    window->setTextOption(m_option);
    window->setCacheEnabled(true);
    // Tab stops stay those of the whole line: the window starts at the stop before its first
    // column and its line at the rest.
    const double x = line.starts[static_cast<std::size_t>(first)];
    const double stop = m_option.tabStopDistance();
    const double origin = stop > 0 ? std::floor(x / stop) * stop : x;
    window->setPosition(QPointF(m_insets.width() + origin, lineTop(block.blockNumber())));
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

PaneTextLayout::ShownLayout PaneTextLayout::shownLayout(const QTextBlock& block, const QRectF& rect) const {
    if (!isLongLine(block)) {
        ensureLayout(block);
        return ShownLayout{block.layout(), 0};
    }
    LongLine& line = longLine(block);
    const int first = line.chunkAt(rect.left() - m_insets.width());
    const int last = line.chunkAt(rect.right() - m_insets.width());
    const int end = std::min(last + 1, first + kWindowChunks);
    if (!line.window || line.first > first || line.end < end) {
        line.window = makeWindow(block, line, first, end);
        line.first = first;
        line.end = end;
        m_longLines.push_back(block);
        while (m_longLines.size() > kLongLineWindowLimit) {
            const QTextBlock old = m_longLines.front();
            m_longLines.pop_front();
            if (!old.isValid() || old == block) continue;
            if (auto* data = dynamic_cast<LongLine*>(old.userData())) data->window.reset();
        }
    }
    line.window->setPosition(QPointF(line.window->position().x(), lineTop(block.blockNumber())));
    return ShownLayout{line.window.get(), line.offsets[static_cast<std::size_t>(line.first)]};
}

std::pair<const QTextLayout*, int> PaneTextLayout::windowAt(const QTextBlock& block, int chunk,
                                                            std::unique_ptr<QTextLayout>& made) const {
    const LongLine& line = longLine(block);
    chunk = std::clamp(chunk, 0, line.chunkCount() - 1);
    if (line.window && line.first <= chunk && chunk < line.end) {
        line.window->setPosition(QPointF(line.window->position().x(), lineTop(block.blockNumber())));
        return {line.window.get(), line.offsets[static_cast<std::size_t>(line.first)]};
    }
    made = makeWindow(block, line, chunk, chunk + 1);
    return {made.get(), line.offsets[static_cast<std::size_t>(chunk)]};
}

std::int64_t PaneTextLayout::lineColumns(const QTextBlock& block) const {
    return longLine(block).columns.back();
}

double PaneTextLayout::longLineWidth(const QTextBlock& block) const {
    const LongLine& line = longLine(block);
    return std::max(static_cast<double>(line.columns.back()) * m_characterWidth, line.starts.back());
}

std::optional<QRectF> PaneTextLayout::longLineCursorRect(int position) const {
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid() || !isLongLine(block)) return std::nullopt;
    const int inBlock = position - block.position();
    std::unique_ptr<QTextLayout> made;
    const auto [window, offset] = windowAt(block, longLine(block).chunkOf(inBlock), made);
    const QTextLine textLine = window->lineAt(0);
    const double x = window->position().x() + textLine.cursorToX(inBlock - offset);
    return QRectF(x, window->position().y(), 1, m_lineHeight);
}

std::optional<int> PaneTextLayout::longLineCharacterStep(int position, bool forward) const {
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid() || !isLongLine(block)) return std::nullopt;
    const int length = block.length() - 1;
    const int at = position - block.position();
    if (forward ? at >= length : at <= 0) return std::nullopt;
    // Boundaries are read from a place where clusters are parted whatever precedes it, as they are
    // then those of the whole line; a boundary depends only on the text up to the character after
    // it, so the stretch may end anywhere past that character.
    const int from = std::max(at - kStepReach, 0);
    const int to = std::min(forward ? at + kStepReach : at + 2, length);
    const QString text = lineText(block, from, to);
    int start = forward ? at : at - 1;
    while (start > from && !partsClusters(text[start - from - 1], text[start - from])) --start;
    if (start > 0 && (start == from || !partsClusters(text[start - from - 1], text[start - from]))) return std::nullopt;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + (start - from), to - start);
    finder.setPosition(at - start);
    const qsizetype found = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
    if (found < 0) return std::nullopt;
    const int step = start + static_cast<int>(found);
    // The stretch's own end is a boundary only where the line ends.
    if (forward && step == to && to < length) return std::nullopt;
    return block.position() + step;
}

std::optional<int> PaneTextLayout::longLineWordStep(int position, bool forward) const {
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid() || !isLongLine(block)) return std::nullopt;
    const int length = block.length() - 1;
    int at = position - block.position();
    if (forward ? at >= length : at <= 0) return std::nullopt;
    const std::u16string_view all = m_textSource ? m_textSource() : std::u16string_view();
    if (static_cast<std::size_t>(block.position() + length) > all.size()) return std::nullopt;
    const std::u16string_view text = all.substr(static_cast<std::size_t>(block.position()));
    // Units as the document holds them (stand-ins in place), classed as Qt's cursor classes them.
    const auto unit = [&](int i) {
        const char16_t original = text[static_cast<std::size_t>(i)];
        const auto standIn = PlaceholderCharacters::placeholder(original);
        return standIn ? static_cast<char16_t>(*standIn) : original;
    };
    const auto space = [&](int i) { return QChar::isSpace(static_cast<char32_t>(unit(i))); };
    const auto separator = [&](int i) {
        return std::u16string_view(u".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\").find(unit(i)) != std::u16string_view::npos;
    };
    if (forward) {
        if (separator(at)) {
            while (at < length && separator(at)) ++at;
        } else {
            while (at < length && !space(at) && !separator(at)) ++at;
        }
        while (at < length && space(at)) ++at;
    } else {
        while (at > 0 && space(at - 1)) --at;
        if (at > 0 && separator(at - 1)) {
            while (at > 0 && separator(at - 1)) --at;
        } else {
            while (at > 0 && !space(at - 1) && !separator(at - 1)) --at;
        }
    }
    return block.position() + at;
}

int PaneTextLayout::hitTestLongLine(const QTextBlock& block, const QPointF& point, Qt::HitTestAccuracy accuracy) const {
    const QPointF local = point - QPointF(m_insets.width(), lineTop(block.blockNumber()));
    if (accuracy == Qt::ExactHit && (local.y() < 0 || local.y() >= m_lineHeight || local.x() < 0)) return -1;
    const LongLine& line = longLine(block);
    if (accuracy == Qt::ExactHit && local.x() > longLineWidth(block)) return -1;
    std::unique_ptr<QTextLayout> made;
    const auto [window, offset] = windowAt(block, line.chunkAt(local.x()), made);
    const QTextLine textLine = window->lineAt(0);
    const int inWindow = textLine.xToCursor(point.x() - window->position().x(), QTextLine::CursorBetweenCharacters);
    const int position = block.position() + offset + inWindow;
    // Never between the halves of a pair parted by a window's edge.
    const QTextDocument* text = document();
    if (position > block.position() && text->characterAt(position).isLowSurrogate() &&
        text->characterAt(position - 1).isHighSurrogate())
        return position - 1;
    return position;
}

void PaneTextLayout::ensureLayout(const QTextBlock& block) const {
    QTextLayout* layout = block.layout();
    if (!layout) return;
    const int line = block.blockNumber();
    if (isLongLine(block)) {
        // Never laid out whole: its windows draw it.
        layout->setPosition(QPointF(m_insets.width(), lineTop(line)));
        return;
    }
    if (block.userState() != m_generation || layout->lineCount() == 0) {
        layout->clearLayout();
        layout->setTextOption(m_option);
        layout->setCacheEnabled(true);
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
        const_cast<QTextBlock&>(block).setUserState(m_generation);
        m_laidOut.push_back(block);
        while (m_laidOut.size() > kLaidOutLimit) {
            QTextBlock old = m_laidOut.front();
            m_laidOut.pop_front();
            if (old.isValid() && old != block && old.userState() == m_generation) {
                old.layout()->clearLayout();
                old.setUserState(-1);
            }
        }
    }
    layout->setPosition(QPointF(m_insets.width(), lineTop(line)));
}

QRectF PaneTextLayout::blockBoundingRect(const QTextBlock& block) const {
    if (!block.isValid()) return QRectF();
    ensureLayout(block);
    const QTextLayout* layout = block.layout();
    const int line = block.blockNumber();
    const double width = std::max(isLongLine(block) ? longLineWidth(block) : layout->boundingRect().width(), 1.0);
    return QRectF(layout->position(), QSizeF(width, lineSpan(line)));
}

QRectF PaneTextLayout::frameBoundingRect(QTextFrame*) const {
    return QRectF(QPointF(0, 0), documentSize());
}

QSizeF PaneTextLayout::documentSize() const {
    if (m_documentSize.isValid() && !m_documentSize.isEmpty()) return m_documentSize;
    return QSizeF(m_insets.width() * 2, naturalHeight());
}

int PaneTextLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const {
    const int line = lineAt(point.y());
    const QTextBlock block = document()->findBlockByNumber(line);
    if (!block.isValid()) return -1;
    if (isLongLine(block) && visibility(line) == LineVisibility::visible)
        return hitTestLongLine(block, point, accuracy);
    ensureLayout(block);
    const QTextLayout* layout = block.layout();
    if (layout->lineCount() == 0) return block.position();
    const QPointF local = point - layout->position();
    const double span = lineSpan(line);
    if (accuracy == Qt::ExactHit && (local.y() < 0 || local.y() >= span || local.x() < 0)) return -1;
    int index = static_cast<int>(std::floor(local.y() / m_lineHeight));
    index = std::clamp(index, 0, layout->lineCount() - 1);
    if (visibility(line) == LineVisibility::foldMarker) index = 0;
    const QTextLine textLine = layout->lineAt(index);
    if (accuracy == Qt::ExactHit && local.x() > textLine.naturalTextWidth()) return -1;
    return block.position() + textLine.xToCursor(local.x(), QTextLine::CursorBetweenCharacters);
}

void PaneTextLayout::draw(QPainter* painter, const PaintContext& context) {
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(QPointF(0, 0), documentSize());
    const int first = lineAt(clip.top());
    const int cursorWidth = property("cursorWidth").isValid() ? property("cursorWidth").toInt() : 1;
    painter->save();
    painter->setPen(context.palette.color(QPalette::Text));
    int line = first;
    for (QTextBlock block = document()->findBlockByNumber(first); block.isValid(); block = block.next(), ++line) {
        if (regionTop(line) > clip.bottom()) break;
        // A fold marker's own text is not drawn: the marker stands over it.
        if (visibility(line) != LineVisibility::visible) continue;
        const ShownLayout shown = shownLayout(block, clip);
        const int blockStart = block.position();
        const int blockLength = block.length();
        const int start = blockStart + shown.offset;
        int extent = blockLength;
        QList<QTextLayout::FormatRange> ranges;
        if (isLongLine(block)) {
            // The window holds the line's end, and its separator, only when it reaches it.
            const int length = static_cast<int>(shown.layout->text().size());
            extent = start + length == blockStart + blockLength - 1 ? length + 1 : length;
            // Token colours become the window's own formats: drawn as selections, every token would
            // draw the whole window again.
            QList<QTextLayout::FormatRange> colours;
            addTokenFormats(colours, start, length, context.palette);
            auto* window = const_cast<QTextLayout*>(shown.layout);
            if (colours != window->formats()) {
                const QTextLine textLine = window->lineAt(0);
                const double indent = textLine.isValid() ? textLine.x() : 0;
                window->setFormats(colours);
                layOutWindow(*window, indent);
            }
            ranges = formatRanges(context, block, start, extent, false);
        } else {
            ranges = formatRanges(context, block, start, extent, true);
        }
        // Qt places a selection in fixed point from where the layout stands, which overflows some
        // 16 million points along a line (its text it moves back itself): a long line's window is
        // drawn from its own origin, the painter moved there instead.
        const QPointF origin = isLongLine(block) ? QPointF(std::floor(shown.layout->position().x()), 0) : QPointF();
        painter->translate(origin);
        shown.layout->draw(painter, -origin, ranges, clip.translated(-origin));
        const int cursor = m_longLineCaret && isLongLine(block) ? *m_longLineCaret : context.cursorPosition;
        if (cursor >= start && cursor < blockStart + blockLength && cursor <= start + extent)
            shown.layout->drawCursor(painter, -origin, cursor - start, cursorWidth);
        painter->translate(-origin);
    }
    painter->restore();
    m_highlighted.clear();
}

QList<QTextLayout::FormatRange> PaneTextLayout::formatRanges(const PaintContext& context, const QTextBlock& block,
                                                             int start, int extent, bool withColours) const {
    QList<QTextLayout::FormatRange> ranges;
    // Token colours go first, so a selection drawn after them keeps its own colours.
    if (withColours) addTokenFormats(ranges, start, extent, context.palette);
    for (const auto& selection : context.selections) {
        const bool fullWidth = selection.format.boolProperty(QTextFormat::FullWidthSelection);
        if (fullWidth) {
            const int position = selection.cursor.position() - block.position();
            if (position < 0 || position >= block.length()) continue;
            ranges.append(QTextLayout::FormatRange{0, extent, selection.format});
            continue;
        }
        const int from = std::max(selection.cursor.selectionStart() - start, 0);
        const int to = std::min(selection.cursor.selectionEnd() - start, extent);
        if (to <= from) continue;
        ranges.append(QTextLayout::FormatRange{from, to - from, selection.format});
    }
    return ranges;
}

void PaneTextLayout::addTokenFormats(QList<QTextLayout::FormatRange>& ranges, int blockStart, int blockLength,
                                     const QPalette& palette) const {
    if (!m_tokens || m_tokens->isEmpty()) return;
    const SyntaxTokens& tokens = *m_tokens;
    const int blockEnd = blockStart + blockLength;
    const DiffPalette::Appearance look = DiffPalette::appearance(palette);
    for (std::size_t i = tokens.firstIndex(blockStart); i < tokens.count() && tokens.starts[i] < blockEnd; ++i) {
        const int start = std::max<int>(tokens.starts[i], blockStart);
        const int end = std::min<int>(tokens.ends[i], blockEnd);
        if (end <= start) continue;
        const QColor colour = SyntaxTheme::color(tokens.kinds[i], look);
        const auto add = [&](int from, int to, const QColor& ink) {
            QTextLayout::FormatRange range;
            range.start = from - blockStart;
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

void PaneTextLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
    QTextDocument* doc = document();
    const int characterCount = doc->characterCount();
    const int blockCount = doc->blockCount();
    // A relayout request (new page size, default font) arrives as the whole text added without
    // the character count changing.
    if (charsAdded - charsRemoved != characterCount - m_characterCount) {
        m_blockCount = blockCount;
        m_characterCount = characterCount;
        if (m_wrapWidth && m_fragments.size() != static_cast<std::size_t>(blockCount)) m_fragmentsStale = true;
        invalidateAll();
        return;
    }
    const QTextBlock firstBlock = doc->findBlock(from);
    QTextBlock lastBlock = doc->findBlock(std::min(from + charsAdded, characterCount - 1));
    if (!lastBlock.isValid()) lastBlock = doc->lastBlock();
    const int first = firstBlock.isValid() ? firstBlock.blockNumber() : 0;
    const int last = std::max(first, lastBlock.blockNumber());
    const int blockDelta = blockCount - m_blockCount;
    const int newAffected = last - first + 1;
    const int oldAffected = newAffected - blockDelta;
    for (QTextBlock block = firstBlock; block.isValid(); block = block.next()) {
        block.setUserState(-1);
        if (auto* line = dynamic_cast<LongLine*>(block.userData())) {
            // An edit inside a line that stays long updates its summary in place.
            const bool inPlace = firstBlock == lastBlock && blockCount == m_blockCount && isLongLine(block) &&
                                 line->current && line->edit(from - block.position(), charsRemoved, charsAdded);
            if (!inPlace) line->current = false;
        }
        if (block == lastBlock) break;
    }
    m_blockCount = blockCount;
    m_characterCount = characterCount;
    bool topsChanged = blockDelta != 0;
    if (m_wrapWidth && !m_fragmentsStale && oldAffected >= 0 &&
        static_cast<std::size_t>(first + oldAffected) <= m_fragments.size()) {
        std::vector<std::int32_t> counts;
        if (newAffected <= kMeasuredInsertion) {
            counts.reserve(static_cast<std::size_t>(newAffected));
            QTextBlock block = firstBlock;
            for (int i = 0; i < newAffected && block.isValid(); ++i, block = block.next())
                counts.push_back(measureFragments(block));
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
        emit update(QRectF(0, regionTop(first), 1e9, 1e9));
    } else {
        const double top = regionTop(first);
        emit update(QRectF(0, top, 1e9, regionTop(last + 1) - top));
    }
    if (!m_documentSize.isValid() || m_documentSize.isEmpty()) emit documentSizeChanged(documentSize());
}

}  // namespace brindleaf
