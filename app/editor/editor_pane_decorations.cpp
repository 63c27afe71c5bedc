// What a pane draws behind and over its text: the differences' rows, folds, changed words, search
// matches and invisible characters.

#include "app/editor/editor_pane.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include "app/editor/compare_editor_controller.h"
#include "app/ui/diff_palette.h"

namespace brindleaf {

// Paints from back to front: fold markers, the fills and spacers of the regions, the changed
// words, the outline of the current difference, moved lines, sync points and last the search
// matches. A later layer covers an earlier one, so the order of the blocks decides what stays
// visible. Rows are looked up from `rect` first, and only folds, regions and lines within those
// rows are drawn.
void EditorPane::drawDecorations(QPainter& painter, const QRectF& rect) {
    // Until its document is shown, a long text has no rows to mark.
    if (!m_controller || m_isBuilding) return;
    using namespace DiffPalette;
    const CompareEditorController& controller = *m_controller;
    const Appearance look = appearance(m_textView->palette());
    const RowGeometry& geometry = controller.geometry();
    const std::int64_t first = std::max<std::int64_t>(geometry.row(rect.top()), 0);
    // The range is half open, so the row under the bottom edge needs the added 1. The outer `max`
    // keeps the range from ending before it starts.
    const std::int64_t end = std::max(geometry.row(rect.bottom()) + 1, first);
    const IndexRange rows{.lowerBound = first, .upperBound = end};
    const bool outdated = controller.isDiffOutdated();
    // Rows across the drawn rectangle, cut to it: a region may be millions of pixels tall.
    const auto band = [&](double top, double bottom) {
        // With `rect` from 100 to 200, a region from 50 to 900 becomes 100 to 200. One from 250 to
        // 300 would come out with a height of -50, which the last `max` turns into an empty
        // rectangle.
        top = std::max(top, rect.top());
        bottom = std::min(bottom, rect.bottom());
        return QRectF(rect.left(), top, rect.width(), std::max(bottom - top, 0.0));
    };
    // The changed words drawn here, for the text drawn over them next.
    std::vector<std::pair<int, int>> highlighted;

    for (const Fold& fold : controller.folds(rows)) drawFoldMarker(painter, fold, rect);

    for (const DiffLayout::Region& region : controller.regions(rows)) {
        // A region can have more rows than this side has lines. Its lines take the top rows and a
        // spacer the rest: with 3 lines in 5 rows, the fill covers rows `top` to `top + 3` and the
        // spacer the last 2.
        const std::int64_t lines = region.block.lines(m_side).count();
        const std::int64_t top = region.rows.lowerBound;
        if (lines > 0) {
            QColor fill = fillColor(region.block.kind, look);
            // Differences are drawn fainter while the comparison is outdated; equal regions keep
            // their colour.
            if (outdated && region.block.kind != DiffBlockKind::equal) fill = withAlpha(fill, 0.5);
            painter.fillRect(band(geometry.y(top), geometry.y(top + lines)), fill);
        }
        if (region.rows.count() > lines)
            drawSpacer(painter, band(geometry.y(top + lines), geometry.y(region.rows.upperBound)), region.block.kind,
                       look);
        // The word ranges are offsets into the block's text and fit only the text they were
        // computed from, so an outdated comparison shows the block's fill without them.
        if (region.block.kind == DiffBlockKind::changed && !outdated)
            drawInlineChanges(painter, region, rect, highlighted);
        // Both strips lie inside the region's rows. They are drawn even when this side has no
        // lines there, so the current difference is also marked on the side that shows only a
        // spacer.
        if (controller.currentDifference() == region.differenceIndex) {
            const QColor outline = color(Colour::currentOutline, look);
            painter.fillRect(QRectF(rect.left(), geometry.y(top), rect.width(), 1.5), outline);
            painter.fillRect(QRectF(rect.left(), geometry.y(region.rows.upperBound) - 1.5, rect.width(), 1.5), outline);
        }
    }

    if (m_sideMap && !controller.movedBlocks().empty()) {
        const QColor fill = withAlpha(color(Colour::movedFill, look), outdated ? 0.5 : 1.0);
        const QColor mark = color(Colour::movedAccent, look);
        for (const MovedBlock& moved : controller.movedBlocks()) {
            const IndexRange& lines = moved.lines(m_side);
            // Each line is mapped to its row by itself, so the rows of a block need not follow one
            // another. A line without a row, or with one outside the drawn rows, is passed over.
            for (std::int64_t line = lines.lowerBound; line < lines.upperBound; ++line) {
                const auto row = m_sideMap->row(line);
                if (!row || !rows.contains(*row)) continue;
                const QRectF area = band(geometry.y(*row), geometry.y(*row + 1));
                painter.fillRect(area, fill);
                painter.fillRect(QRectF(rect.left(), area.top(), 3, area.height()), mark);
            }
        }
    }

    if (m_sideMap && !controller.syncPoints().empty()) {
        QPen pen(color(Colour::syncPointAccent, look), 1.5);
        // Qt counts dash lengths in pen widths. Dividing by the width of 1.5 gives dashes of 5 and
        // gaps of 3 units; a change of the pen width has to be made here too.
        pen.setDashPattern({5 / 1.5, 3 / 1.5});
        painter.save();
        painter.setPen(pen);
        for (const SyncPoint& point : controller.syncPoints()) {
            const auto row = m_sideMap->row(point.line(m_side));
            if (!row || !rows.contains(*row)) continue;
            // A line is stroked around its coordinate, so half the pen width, 0.75, keeps both
            // lines inside the row.
            const double top = geometry.y(*row) + 0.75;
            const double bottom = geometry.y(*row + 1) - 0.75;
            painter.drawLine(QPointF(rect.left(), top), QPointF(rect.right(), top));
            painter.drawLine(QPointF(rect.left(), bottom), QPointF(rect.right(), bottom));
        }
        painter.restore();
    }

    // Runs in every pass that gets this far, also with an empty list. The spans are positions in
    // the whole text, collected by `drawInlineChanges` above, so this has to follow the loop over
    // the regions.
    m_layout->setHighlightedSpans(std::move(highlighted), color(Colour::changedEmphasis, look));
    drawSearchMatches(painter, rect);
}

// Needs a controller, which `drawDecorations` has checked. The marker takes the place of the
// fold's first row, at the height the geometry gives that row.
void EditorPane::drawFoldMarker(QPainter& painter, const Fold& fold, const QRectF& rect) {
    using namespace DiffPalette;
    const Appearance look = appearance(m_textView->palette());
    const RowGeometry& geometry = m_controller->geometry();
    const QRectF marker(rect.left(), geometry.y(fold.rows.lowerBound), rect.width(),
                        geometry.height(fold.rows.lowerBound));
    painter.fillRect(marker, color(Colour::spacerFill, look));
    const QColor separator = color(Colour::separator, look);
    painter.fillRect(QRectF(marker.left(), marker.top(), marker.width(), 0.5), separator);
    painter.fillRect(QRectF(marker.left(), marker.bottom() - 0.5, marker.width(), 0.5), separator);
    // The two sides are counted apart, so the label gives the number of lines folded on this side.
    const std::int64_t count = (m_side == PaneSide::left ? fold.leftLines : fold.rightLines).count();
    const QString label = QStringLiteral("\u22EF  %1 unchanged %2 \u2014 click to show")
                              .arg(count)
                              .arg(count == 1 ? QStringLiteral("line") : QStringLiteral("lines"));
    QFont font = QApplication::font();
    font.setPointSizeF(11);
    const QFontMetricsF fontMetrics(font);
    // Keeps the label in view when the pane is scrolled sideways. With an inset of 10 it stands at
    // 10 while unscrolled, and at 508 once scrolled by 500.
    const double x = std::max(m_metrics.insets.width(), horizontalOffset() + 8);
    const double y = marker.center().y() - fontMetrics.height() / 2;
    painter.save();
    painter.setFont(font);
    painter.setPen(m_textView->palette().color(QPalette::PlaceholderText));
    // Qt places text in fixed point, which overflows some 16 million points along a long line:
    // the label is drawn from near its place, the painter moved there.
    painter.translate(std::floor(x), 0);
    // The point given is the baseline, hence the added ascent. Only the fraction of `x` is left
    // here: for 508.25 the painter has moved 508 and the text starts at 0.25.
    painter.drawText(QPointF(x - std::floor(x), y + fontMetrics.ascent()), label);
    painter.restore();
}

// Works in three steps of offsets: the ranges count from the start of the block, are cut to each
// line, and are then counted from the start of the layout that shows the line. The same pieces go
// to `highlighted` as positions in the whole text. With lines starting at 100 and 110 and the next
// at 121, the range 5 to 14 gives 105 to 109 and 110 to 114; the line feed at 109 is left out.
void EditorPane::drawInlineChanges(QPainter& painter, const DiffLayout::Region& region, const QRectF& rect,
                                   std::vector<std::pair<int, int>>& highlighted) {
    if (!m_sideMap) return;
    const auto ranges = m_controller->inlineRanges(region.differenceIndex, m_side);
    if (!ranges || ranges->empty()) return;
    const IndexRange& lines = region.block.lines(m_side);
    const LineIndex& index = lineIndex();
    const auto blockStart = index.start(static_cast<std::ptrdiff_t>(lines.lowerBound));
    if (!blockStart) return;
    const RowGeometry& geometry = m_controller->geometry();
    const QColor fill = DiffPalette::color(DiffPalette::Colour::changedEmphasis, *m_textView);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    for (std::int64_t line = lines.lowerBound; line < lines.upperBound; ++line) {
        // Lines past the end of the visibility list count as visible, as in `isLineVisible`.
        if (line < static_cast<std::int64_t>(placement().visibility.size()) &&
            placement().visibility[line] != LineVisibility::visible)
            continue;
        const auto row = m_sideMap->row(line);
        const auto lineStart = index.start(static_cast<std::ptrdiff_t>(line));
        if (!row || !lineStart) continue;
        // Rows wholly above or below the rectangle are skipped before a layout is asked for, which
        // keeps a tall block cheap to draw.
        if (geometry.y(*row) + geometry.height(*row) < rect.top() || geometry.y(*row) > rect.bottom()) continue;
        const auto next = index.start(static_cast<std::ptrdiff_t>(line + 1));
        // The end lies before the line feed, one less than the start of the next line. The last
        // line has no next one and ends with the text.
        const std::int64_t lineEnd =
            next ? static_cast<std::int64_t>(*next) - 1 : static_cast<std::int64_t>(index.length);
        const std::int64_t relativeStart = static_cast<std::int64_t>(*lineStart - *blockStart);
        const std::int64_t relativeEnd = lineEnd - static_cast<std::int64_t>(*blockStart);
        if (line >= m_paneText->lineCount()) continue;
        const int linePosition = static_cast<int>(*lineStart);
        // The layout may hold only a part of a long line, and `offset` is where that part begins
        // in the line. Positions in the layout are therefore those in the line less `offset`; they
        // may turn negative and are cut again for each text line below.
        const auto [layout, offset] = m_layout->shownLayout(static_cast<int>(line), rect);
        for (const IndexRange& range : *ranges) {
            const std::int64_t from = std::max(range.lowerBound, relativeStart);
            const std::int64_t to = std::min(range.upperBound, relativeEnd);
            if (range.isEmpty() || from >= to) continue;
            const int inBlockFrom = static_cast<int>(from - relativeStart) - offset;
            const int inBlockTo = static_cast<int>(to - relativeStart) - offset;
            highlighted.emplace_back(linePosition + static_cast<int>(from - relativeStart),
                                     linePosition + static_cast<int>(to - relativeStart));
            // A wrapped line has several text lines, and a range that crosses a wrap gets a
            // rectangle on each of them.
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine textLine = layout->lineAt(i);
                const int partFrom = std::max(inBlockFrom, textLine.textStart());
                const int partTo = std::min(inBlockTo, textLine.textStart() + textLine.textLength());
                if (partFrom >= partTo) continue;
                const double left = textLine.cursorToX(partFrom);
                const double right = textLine.cursorToX(partTo);
                const QPointF origin = layout->position();
                // The width of at least 2 keeps a very narrow change visible.
                painter.drawRoundedRect(QRectF(origin.x() + left, origin.y() + textLine.y() + 1,
                                               std::max(right - left, 2.0), m_metrics.lineHeight - 2),
                                        2, 2);
            }
        }
    }
    painter.restore();
}

// A line the list doesn't cover, negative numbers included, counts as visible, so an empty list
// hides nothing. The bounds are tested before the list is read.
bool EditorPane::isLineVisible(std::int64_t line) const noexcept {
    const auto& visibility = placement().visibility;
    return line < 0 || line >= static_cast<std::int64_t>(visibility.size()) ||
           visibility[static_cast<std::size_t>(line)] == LineVisibility::visible;
}

std::pair<int, int> EditorPane::linesIn(const QRectF& rect) const {
    const int first = m_layout->lineAt(rect.top());
    const int last = std::max(first, m_layout->lineAt(rect.bottom()));
    return {first, last + 1};
}

// `matches` has to be in text order, since `drawSearchMatches` searches it by halves. A repaint is
// enough after a change because the matches are only painted and don't affect the layout.
void EditorPane::setSearchMatches(std::vector<TextRange> matches, std::optional<TextRange> current) {
    if (matches == m_searchMatches && current == m_currentSearchMatch) return;
    m_searchMatches = std::move(matches);
    m_currentSearchMatch = current;
    m_textView->viewport()->update();
}

void EditorPane::drawSearchMatches(QPainter& painter, const QRectF& rect) {
    if (m_searchMatches.empty()) return;
    const auto [firstLine, endLine] = linesIn(rect);
    // The line numbers come from the layout, while the offsets below are asked of the text. If the
    // layout answers with a line the text doesn't have, nothing is drawn.
    if (endLine > m_paneText->lineCount()) return;
    const auto start = static_cast<std::size_t>(m_paneText->lineStart(firstLine));
    // The added 1 takes in a match that starts at the very end of the last line, on its line feed.
    const auto end = static_cast<std::size_t>(m_paneText->lineEnd(endLine - 1) + 1);
    const QColor match = DiffPalette::color(DiffPalette::Colour::searchMatch, *m_textView);
    const QColor current = DiffPalette::color(DiffPalette::Colour::currentSearchMatch, *m_textView);
    // Skips the matches that end at or before the first drawn character. With `start` at 100, a
    // match from 90 to 100 is skipped and one from 95 to 103 is kept, as it reaches into the drawn
    // lines.
    auto it = std::partition_point(m_searchMatches.begin(), m_searchMatches.end(),
                                   [start](const TextRange& range) { return range.upper <= start; });
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    for (; it != m_searchMatches.end() && it->lower < end; ++it)
        fill(painter, *it, m_currentSearchMatch == *it ? current : match, rect);
    painter.restore();
}

// Draws one match, which may run over several lines and wrapped parts. A match reaching past the
// end of the text is left out whole, and so is one that starts in a hidden line.
void EditorPane::fill(QPainter& painter, const TextRange& range, const QColor& colour, const QRectF& rect) {
    if (range.upper > lineIndex().length) return;
    const auto line = static_cast<std::int64_t>(lineIndex().line(range.lower));
    if (!isLineVisible(line)) return;  // folded or hidden
    painter.setBrush(colour);
    const int from = static_cast<int>(range.lower);
    const int to = static_cast<int>(range.upper);
    for (int number = m_paneText->lineOf(from); number < m_paneText->lineCount(); ++number) {
        const int lineStart = m_paneText->lineStart(number);
        // A line that starts exactly at `to` still enters the loop but gets an empty piece, so
        // nothing is drawn on it.
        if (lineStart > to) break;
        if (!isLineVisible(number)) continue;
        const auto [layout, offset] = m_layout->shownLayout(number, rect);
        const QPointF origin = layout->position();
        const int blockFrom = std::max(from - lineStart, 0) - offset;
        // The added 1 counts the line feed as part of the line; the cut to each fragment then
        // limits the piece to the characters laid out there.
        const int blockTo = std::min(to - lineStart, m_paneText->lineLength(number) + 1) - offset;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine fragment = layout->lineAt(i);
            const int partFrom = std::max(blockFrom, fragment.textStart());
            const int partTo = std::min(blockTo, fragment.textStart() + fragment.textLength());
            if (partFrom >= partTo || !(fragment.height() > 0)) continue;
            const double left = fragment.cursorToX(partFrom);
            const double right = fragment.cursorToX(partTo);
            painter.drawRoundedRect(QRectF(origin.x() + left - 1, origin.y() + fragment.y() + 0.5,
                                           std::max(right - left, 2.0) + 2, m_metrics.lineHeight - 1),
                                    3, 3);
        }
    }
}

void EditorPane::drawInvisibles(QPainter& painter, const QRectF& rect) {
    if (!m_showsInvisibles || !m_isEditableDocument || m_paneText->isEmpty()) return;
    const auto [firstLine, endLine] = linesIn(rect);
    const QFontMetricsF fontMetrics(m_metrics.font);
    painter.save();
    painter.setFont(m_metrics.font);
    painter.setPen(DiffPalette::color(DiffPalette::Colour::lineNumber, *m_textView));
    const int lastLine = m_paneText->lineCount() - 1;
    for (int line = firstLine; line < endLine && line <= lastLine; ++line) {
        if (!isLineVisible(line)) continue;
        // A long line carries markers in the part drawn.
        const bool isLong = m_layout->isLongLine(line);
        const PaneTextLayout::ShownLayout shown = m_layout->shownLayout(line, rect);
        const QTextLayout* layout = shown.layout;
        if (!layout || layout->lineCount() == 0) continue;
        const int offset = shown.offset;
        const QPointF origin = layout->position();
        const std::u16string_view lineUnits = m_paneText->line(line);
        // In both cases an index into `text` is a position in `layout`. For a long line that means
        // reading the layout's own text, which is only the part shown.
        const QString text = isLong ? layout->text()
                                    : QString(reinterpret_cast<const QChar*>(lineUnits.data()),
                                              static_cast<qsizetype>(lineUnits.size()));
        // Takes a position in the layout and draws nothing for units without a glyph. Spaces have
        // their glyph centred in a character's width, while tabs and line feeds have it where the
        // character starts.
        const auto marker = [&](int position, QChar unit) {
            QString glyph;
            bool centred = false;
            switch (unit.unicode()) {
                case u'\t': glyph = QStringLiteral("\u2192"); break;
                case u'\n': glyph = QStringLiteral("\u00AC"); break;
                case u' ':
                    glyph = QStringLiteral("\u00B7");
                    centred = true;
                    break;
                case 0x00A0:
                    glyph = QStringLiteral("\u00B0");
                    centred = true;
                    break;
                default: return;
            }
            const QTextLine fragment = layout->lineForTextPosition(position);
            if (!fragment.isValid() || !(fragment.height() > 0)) return;
            double x = origin.x() + fragment.cursorToX(position);
            // Leaves out markers beside the drawn rectangle; one that reaches in from the left is
            // still drawn.
            if (x > rect.right() || x + m_metrics.characterWidth < rect.left()) return;
            if (centred) x += (m_metrics.characterWidth - fontMetrics.horizontalAdvance(glyph)) / 2;
            // Qt places text in fixed point, which overflows some 16 million points along a long
            // line: the marker is drawn from near its place, the painter moved there.
            const double shift = isLong ? std::floor(x) : 0;
            painter.translate(shift, 0);
            painter.drawText(QPointF(x - shift, origin.y() + fragment.y() + fragment.ascent()), glyph);
            // Undoes the move, so that the shifts of successive markers don't add up.
            painter.translate(-shift, 0);
        };
        for (int i = 0; i < text.size(); ++i) marker(i, text[i]);
        // The line feed that ends every line but the last.
        const bool reachesEnd = offset + text.size() == m_paneText->lineLength(line);
        // If a long line has 9000 units and the part shown ends at 7000, its line feed isn't in
        // view and gets no marker.
        if (line != lastLine && reachesEnd) marker(static_cast<int>(text.size()), QChar(u'\n'));
    }
    painter.restore();
}

}  // namespace brindleaf
