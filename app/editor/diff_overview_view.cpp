/*
 * Draws the whole aligned document scaled down onto a narrow track, and turns clicks and drags
 * there into scrolling. `trackY` and `documentOffset` map opposite ways between document heights
 * and widget positions, and `markRect` serves both painting and hit testing. Heights on the track
 * count from the first row, so `geometry.top` is taken off positions on the way in and added back
 * before scrolling.
 */
#include "app/editor/diff_overview_view.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "app/editor/compare_editor_controller.h"
#include "app/editor/editor_accessibility.h"
#include "app/editor/editor_pane.h"
#include "app/ui/diff_palette.h"

namespace brindleaf {

DiffOverviewView::DiffOverviewView(QWidget* parent) : QWidget(parent) {
    installEditorAccessibility();
    setObjectName(QStringLiteral("differenceOverview"));
    setAccessibleName(QStringLiteral("Difference overview"));
    setAccessibleDescription(QStringLiteral("Shows where differences are in the files. Click to scroll there."));
    setGeometry(0, 0, 16, 400);
}

// One editable pane is enough. A true result also means the controller is set, which the paint and
// mouse handlers rely on.
bool DiffOverviewView::showsText() const {
    return m_controller &&
           (m_controller->leftPane().isEditableDocument() || m_controller->rightPane().isEditableDocument());
}

// A widget 400 high has its track from 50 to 396; one lower than 54 gets an empty track, not a
// negative height.
QRectF DiffOverviewView::track() const {
    return QRectF(3, 50, width() - 6, std::max(height() - 50.0 - 4, 0.0));
}

double DiffOverviewView::documentHeight() const {
    return m_controller ? m_controller->geometry().heightOfFirstRows(m_controller->totalRows()) : 0;
}

double DiffOverviewView::trackY(double offset) const {
    const QRectF area = track();
    // On a track of 346 for a document of 3460, offset 1730 gives 50 + 173 = 223. The max avoids
    // dividing by zero when there are no rows.
    return area.top() + area.height() * offset / std::max(1.0, documentHeight());
}

double DiffOverviewView::documentOffset(double y) const {
    const QRectF area = track();
    // An empty track has no scale to divide by. The result below isn't clamped: a point above the
    // track gives a negative offset.
    if (!(area.height() > 0)) return 0;
    return documentHeight() * ((y - area.top()) / area.height());
}

QRectF DiffOverviewView::markRect(const DiffLayout::Region& region) const {
    const RowGeometry& geometry = m_controller->geometry();
    const double t = trackY(geometry.y(region.rows.lowerBound) - geometry.top);
    const double b = trackY(geometry.y(region.rows.upperBound) - geometry.top);
    const QRectF area = track();
    // At least 2 pixels, so a small difference in a long document still shows. A mark at the very
    // end is moved up to fit: with the track ending at 396, one due at 395.5 starts at 394.
    const double h = std::max(2.0, b - t);
    return QRectF(area.left(), std::min(area.bottom() - h, t), area.width(), h);
}

QString DiffOverviewView::accessibleValue() const {
    if (!showsText()) return QStringLiteral("No files");
    const std::size_t n = m_controller->layout() ? m_controller->layout()->regions().size() : 0;
    const double height = std::max(1.0, documentHeight());
    const EditorPane& left = m_controller->leftPane();
    const double s = std::max(left.verticalOffset() - m_controller->geometry().top, 0.0);
    const double e = std::max(s + left.visibleHeight(), 0.0);
    const long long first = std::llround(s / height * 100);
    const long long last = std::llround(e / height * 100);
    const QString count = n == 1 ? QStringLiteral("1 difference") : QStringLiteral("%1 differences").arg(n);
    // A pane can be taller than the document: 600 visible of 500 would read as 120 percent, so the
    // end is capped at 100.
    return count + QStringLiteral(". Showing %1 to %2 percent of the files.").arg(first).arg(std::min(last, 100LL));
}

void DiffOverviewView::paintEvent(QPaintEvent*) {
    using namespace DiffPalette;
    QPainter painter(this);
    const Appearance look = appearance(palette());
    painter.fillRect(rect(), color(Colour::gutterBackground, look));
    painter.fillRect(QRectF(0, 0, 1, height()), color(Colour::separator, look));
    if (!showsText() || m_controller->totalRows() == 0) return;
    // Marks from an outdated diff are drawn fainter.
    const double alpha = m_controller->isDiffOutdated() ? 0.4 : 0.85;
    if (const auto& layout = m_controller->layout()) {
        for (const auto& region : layout->regions())
            painter.fillRect(markRect(region), withAlpha(accentColor(region.block.kind, look), alpha));
        const auto current = m_controller->currentDifference();
        // The vector's index operator checks nothing, so the current difference must be proved to
        // lie within this layout first.
        if (current && *current >= 0 && *current < static_cast<std::int64_t>(layout->regions().size())) {
            painter.setPen(QPen(color(Colour::currentOutline, look), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(markRect(layout->regions()[*current]).adjusted(-1.5, -1.5, 1.5, 1.5));
        }
    }
    const EditorPane& left = m_controller->leftPane();
    const double s = std::max(left.verticalOffset() - m_controller->geometry().top, 0.0);
    const double e = std::max(s + left.visibleHeight(), 0.0);
    const double top = trackY(s);
    // Stops at the track's end when the pane shows more than the document holds.
    const double bottom = std::min(trackY(e), track().bottom());
    const QColor label = palette().color(QPalette::WindowText);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(DiffPalette::withAlpha(label, 0.35), 1));
    painter.setBrush(DiffPalette::withAlpha(label, 0.08));
    // The frame for the visible part keeps a height of at least 6, or it would shrink to a line in
    // a long document.
    painter.drawRoundedRect(QRectF(1.5, top, width() - 3, std::max(6.0, bottom - top)), 3, 3);
}

void DiffOverviewView::mousePressEvent(QMouseEvent* event) {
    if (!showsText()) return;
    const QPointF point = event->position();
    if (const auto& layout = m_controller->layout()) {
        for (const auto& region : layout->regions()) {
            // Two extra pixels above and below make thin marks easier to hit; where they overlap,
            // the earlier region wins.
            if (!markRect(region).adjusted(0, -2, 0, 2).contains(point)) continue;
            if (auto* delegate = m_controller->delegate()) delegate->selectDifference(region.differenceIndex, false);
            // Called on the controller directly, so the difference is revealed even without a
            // delegate.
            m_controller->reveal(region.differenceIndex, std::nullopt);
            return;
        }
    }
    m_controller->scroll(documentOffset(point.y()) + m_controller->geometry().top);
}

void DiffOverviewView::mouseMoveEvent(QMouseEvent* event) {
    if (!showsText() || !(event->buttons() & Qt::LeftButton)) return;
    // Dragging scrolls to the pointer without looking for marks, even if the press landed on one.
    m_controller->scroll(documentOffset(event->position().y()) + m_controller->geometry().top);
}

void DiffOverviewView::wheelEvent(QWheelEvent* event) {
    // Needs only a controller, so the wheel is passed on even when `showsText` is false.
    if (!m_controller) return;
    QApplication::sendEvent(m_controller->leftPane().textView()->viewport(), event);
}

}  // namespace brindleaf
