/*
 * Draws the gutter beside a text view: line numbers, fold markers and change bars, taken from the
 * row geometry, folds and regions of the pane's controller. label answers what one row shows and
 * paintEvent draws the rows in view; both turn a row into a line through number, which expects a
 * pane to be set. Drawing follows the text view's vertical scroll value, so the numbers stay level
 * with their rows. The width comes from the line count and goes to the text view when it changes.
 */
#include "app/editor/line_number_ruler_view.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "app/editor/compare_editor_controller.h"
#include "app/editor/editor_accessibility.h"
#include "app/editor/editor_pane.h"
#include "app/editor/pane_text_view.h"
#include "app/ui/diff_palette.h"

namespace brindleaf {

namespace {

const QString kFoldGlyph = QStringLiteral("\u22EF");

}  // namespace

LineNumberRulerView::LineNumberRulerView(PaneTextView* textView) : QWidget(textView), m_textView(textView) {
    installEditorAccessibility();
    setObjectName(QStringLiteral("lineNumberRuler"));
    m_numberFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    m_numberFont.setPointSizeF(10);
    m_numberFont.setWeight(QFont::Normal);
    // The text view gets the starting width here, because updateThickness passes a width on only
    // when it differs from m_thickness.
    textView->setRulerThickness(m_thickness);
}

EditorPane* LineNumberRulerView::pane() const noexcept {
    return m_pane;
}

void LineNumberRulerView::setPane(EditorPane* pane) noexcept {
    m_pane = pane;
}

// A count below 1 is taken as 1 and at least two digits are allowed for, so the width holds steady
// up to 99 lines. With a character width of 7, 100 lines need 3 * 7 * 0.85 + 18 = 35.85, rounded
// up to 36.
int LineNumberRulerView::thickness(std::int64_t lineCount, double characterWidth) {
    std::int64_t n = std::max<std::int64_t>(lineCount, 1);
    int digits = 0;
    for (; n > 0; n /= 10) ++digits;
    return static_cast<int>(std::ceil(std::max(digits, 2) * characterWidth * 0.85 + 18));
}

bool LineNumberRulerView::updateThickness(std::int64_t lineCount, double characterWidth) {
    const int wanted = thickness(lineCount, characterWidth);
    if (wanted == m_thickness) return false;
    m_thickness = wanted;
    if (m_textView) m_textView->setRulerThickness(wanted);
    return true;
}

std::optional<QString> LineNumberRulerView::label(std::int64_t row) const {
    if (!m_pane || !m_pane->controller()) return std::nullopt;
    const CompareEditorController& controller = *m_pane->controller();
    const RowGeometry& geometry = controller.geometry();
    // A row hidden in a fold has no height, so its top equals that of the next row.
    if (!(geometry.y(row + 1) > geometry.y(row))) return std::nullopt;
    for (const Fold& fold : controller.folds(IndexRange{.lowerBound = row, .upperBound = row + 1}))
        if (fold.rows.lowerBound == row) return kFoldGlyph;
    return number(row);
}

// Dereferences m_pane unchecked, so label and paintEvent test it first. Without a side map, row
// and line index are the same.
std::optional<QString> LineNumberRulerView::number(std::int64_t row) const {
    const auto lineCount = static_cast<std::int64_t>(m_pane->lineIndex().lineCount());
    std::int64_t line = row;
    if (const auto& map = m_pane->sideMap()) {
        const auto mapped = static_cast<std::int64_t>(map->lineForRow.size());
        if (row < mapped) {
            const auto found = map->line(row);
            if (!found) return std::nullopt;  // a spacer row
            line = *found;
        } else {
            // The pane has more lines than the shown layout.
            line = map->lineCount + (row - mapped);
            // With 5 mapped rows holding 2 lines, row 6 stands for line index 2 + 1 = 3 and shows
            // "4", provided the pane has four lines.
            if (line < 0 || line >= lineCount) return std::nullopt;
        }
    } else if (line >= lineCount) {
        return std::nullopt;
    }
    return QString::number(line + 1);
}

void LineNumberRulerView::paintEvent(QPaintEvent* event) {
    using namespace DiffPalette;
    QPainter painter(this);
    const Appearance look = appearance(palette());
    const QRectF bounds = rect();
    painter.fillRect(bounds, color(Colour::gutterBackground, look));
    // Numbers of a text whose document is still being built would stand beside nothing.
    if (!m_pane || !m_pane->controller() || !m_textView || !m_pane->isDocumentReady()) return;
    const QRectF drawn = event->rect();
    const QColor separator = color(Colour::separator, look);
    const CompareEditorController& controller = *m_pane->controller();
    const RowGeometry& geometry = controller.geometry();
    const double scrolled = m_textView->verticalScrollBar()->value();
    // The text view's origin in ruler coordinates: the viewport's top, less what is scrolled away.
    const double origin = m_textView->viewport()->mapTo(m_textView, QPoint(0, 0)).y() - y() - scrolled;
    const double visibleTop = scrolled;
    const double visibleBottom = scrolled + m_textView->viewport()->height();
    const std::int64_t first = std::max<std::int64_t>(geometry.row(visibleTop), 0);
    const IndexRange rows{.lowerBound = first, .upperBound = std::max(geometry.row(visibleBottom) + 1, first)};
    const double right = bounds.width();
    const auto position = [&](std::int64_t row) { return geometry.y(row) + origin; };

    const PaneSide side = m_pane->side();
    for (const DiffLayout::Region& region : controller.regions(rows)) {
        const std::int64_t lines = region.block.lines(side).count();
        if (lines == 0) continue;
        // This side's lines fill the first rows of the region and its spacers follow, so the bar
        // ends after the last real line: one line against three gets a bar one row high.
        const std::int64_t start = region.rows.lowerBound;
        painter.fillRect(QRectF(right - 4, position(start), 3, geometry.y(start + lines) - geometry.y(start)),
                         accentColor(region.block.kind, look));
    }

    const QFontMetricsF metrics(m_numberFont);
    const double inset = (controller.metrics().lineHeight - (metrics.ascent() + metrics.descent())) / 2;
    // A fold that began above the view adds a row the loop doesn't visit; its hidden rows are
    // skipped by their height.
    std::unordered_set<std::int64_t> foldRows;
    for (const Fold& fold : controller.folds(rows)) foldRows.insert(fold.rows.lowerBound);
    painter.setFont(m_numberFont);
    painter.setPen(color(Colour::lineNumber, look));
    for (std::int64_t row = rows.lowerBound; row < rows.upperBound; ++row) {
        if (!(geometry.y(row + 1) > geometry.y(row))) continue;  // hidden in a fold
        QString text = kFoldGlyph;
        if (!foldRows.contains(row)) {
            auto found = number(row);
            if (!found) continue;
            text = std::move(*found);
        }
        const double width = metrics.horizontalAdvance(text);
        // drawText takes the baseline, hence the ascent on top of the inset that centres the
        // number in the first fragment of a wrapped row.
        painter.drawText(QPointF(right - width - 3 - 6, position(row) + inset + metrics.ascent()), text);
    }
    painter.fillRect(QRectF(right - 0.5, drawn.top(), 0.5, drawn.height()), separator);
}

void LineNumberRulerView::wheelEvent(QWheelEvent* event) {
    // The ruler doesn't scroll by itself; the viewport handles the wheel as if the pointer were
    // over the text.
    if (m_textView) QApplication::sendEvent(m_textView->viewport(), event);
}

}  // namespace brindleaf
