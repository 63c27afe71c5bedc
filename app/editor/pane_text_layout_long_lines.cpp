// Long lines: measuring their columns and advances, and the windows of whole chunks laid out
// around what is shown.

#include "app/editor/pane_text_layout.h"

#include <algorithm>
#include <cmath>

#include "app/editor/pane_text_layout_long_line.h"

namespace brindleaf {

namespace {

// Chunks a long line's window spans at most, however wide the area drawn.
constexpr int kWindowChunks = 16;
// Long lines that keep a window laid out at once.
constexpr std::size_t kLongLineWindowLimit = 64;

}  // namespace

// Defined here, where `LongLine` is complete: moving or destroying the held pointers needs the
// whole type.
PaneTextLayout::Measures::Measures() = default;
PaneTextLayout::Measures::Measures(Measures&&) noexcept = default;
PaneTextLayout::Measures& PaneTextLayout::Measures::operator=(Measures&&) noexcept = default;
PaneTextLayout::Measures::~Measures() = default;

// Reads its arguments and its own advance table, no layout's state, so it can run on another
// thread before a layout exists; `adoptMeasures` hands the result over. Just the lines longer than
// `longLineLength` are measured.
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
        // Kept with the result so that `longLine` can tell measures of another style and make them
        // anew.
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
        // Whatever was held for the line goes, its window included. Tab stops and font are not
        // compared here: `longLine` does that when the line is first asked for.
        m_longLines[line] = std::move(measured);
    }
    emit updateRequested(kEverything);
}

PaneTextLayout::Advances& PaneTextLayout::advances() const {
    if (!m_advances || m_advances->font != m_font) m_advances = std::make_unique<Advances>(m_font);
    return *m_advances;
}

// Gives the line's summary with its sums up to date, making or mending it first. After a reset
// every share is stale and the whole line is read; after an edit `summarize` reads the stale
// shares alone. Nothing is read when the sums stand.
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

// Brings the shares and sums up to date and returns how many units it read. The order matters:
// large chunks are parted first, as parting makes new stale shares, then stale shares are
// measured, then the sums run over the chunks from the start of the line.
std::int64_t PaneTextLayout::summarize(LongLine& line, std::u16string_view text, Advances& advances, double stop,
                                       double characterWidth) {
    // Chunks an edit left far larger than the rest are parted again, so a window stays small.
    for (int chunk = 0; chunk < line.chunkCount(); ++chunk) {
        const int size = line.offsets[chunk + 1] - line.offsets[chunk];
        if (!line.shares[chunk].stale || size <= 2 * longLineChunk) continue;
        std::vector<int> parts;
        // The first part keeps the chunk's own start: a chunk of 5 * longLineChunk + 20 units gets
        // five new starts, making six chunks, the last of 20 units.
        for (int at = line.offsets[chunk] + longLineChunk; at < line.offsets[chunk + 1]; at += longLineChunk)
            parts.push_back(at);
        line.offsets.insert(line.offsets.begin() + chunk + 1, parts.begin(), parts.end());
        line.shares.insert(line.shares.begin() + chunk + 1, parts.size(), LongLine::Share{});
        // The window's `first` and `end` count chunks, and those after this one have just been
        // renumbered.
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
            // With four columns to a stop, a chunk starting at column 6 with 3 before its tab
            // reaches 9, goes on to 12 and adds its rest from there.
            column = (column / tab + 1) * tab + share.columnsAfter;
            // The small term keeps a sum that rounding left just short of a stop from counting as
            // before it: 2.9999999999 stops moves on to 4, not 3. Without stops the tab's own
            // advance is already in `widthAfter`.
            x = (stop > 0 ? (std::floor(x / stop + 1e-9) + 1) * stop : x) + share.widthAfter;
        }
    }
    line.columns.back() = column;
    line.starts.back() = x;
    line.sumsStale = false;
    return read;
}

// From its first tab on a chunk is counted from zero, since that tab lands on a stop wherever the
// chunk starts; an edit before the chunk then needs no new reading of it. With four columns to a
// stop, the units a, b, tab, c, tab, d give 2 before and 5 after.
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
            // The next unit is looked up in the whole line, past `to` if need be, so a pair parted
            // by the chunk's edge counts in full here; its low half adds nothing in the next
            // chunk.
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

// One text line takes the window's whole text, so the width must exceed what a window can hold:
// text that did not fit would not be laid out.
void PaneTextLayout::layOutWindow(QTextLayout& window, double indent) const {
    window.beginLayout();
    QTextLine textLine = window.createLine();
    if (textLine.isValid()) {
        textLine.setLineWidth(kUnboundedWidth);
        textLine.setPosition(QPointF(indent, 0));
    }
    window.endLayout();
}

// The layout drawn for an area, with the index in the line of its first unit: 0 for a short line,
// laid out whole. A long line's window is kept while it covers the chunks wanted and replaced when
// it does not, so a pointer from an earlier call may end with it.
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
            // An entry is added per window made, so a line may stand here more than once; skipping
            // its own keeps the window about to be returned.
            if (old == lineNumber) continue;
            if (const auto found = m_longLines.find(old); found != m_longLines.end()) found->second->window.reset();
        }
    }
    line.window->setPosition(QPointF(line.window->position().x(), lineTop(lineNumber)));
    return ShownLayout{line.window.get(), line.offsets[static_cast<std::size_t>(line.first)]};
}

// Uses the line's window if it holds the chunk. Otherwise a window of that chunk alone goes into
// `made`, which the caller keeps as long as the pointer, and the drawn window is left in place.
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

// The wider of two: a unit counted as two columns may have a narrower glyph, and a glyph may be
// wider than its columns.
double PaneTextLayout::longLineWidth(int lineNumber) const {
    const LongLine& line = longLine(lineNumber);
    return std::max(static_cast<double>(line.columns.back()) * m_characterWidth, line.starts.back());
}

}  // namespace brindleaf
