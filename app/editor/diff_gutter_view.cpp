/*
 * Paints the strip between the two panes and turns mouse input on it into copying a difference,
 * selecting one or moving the split. Painting and hit testing share `visibleRegions`, `band` and
 * `arrowSquare`, so a click meets what was drawn. A press records its point and the arrow under
 * it, moves may turn it into a splitter drag, and the release picks one outcome and clears that
 * state. Vertical places come from the controller's row geometry and the left pane's scroll
 * offset, so the geometry helpers need a controller.
 */
#include "app/editor/diff_gutter_view.h"

#include <algorithm>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include "app/editor/compare_container_view.h"
#include "app/editor/compare_editor_controller.h"
#include "app/editor/editor_accessibility.h"
#include "app/editor/editor_pane.h"
#include "app/shell/action_table.h"
#include "app/shell/app_defaults.h"
#include "app/ui/diff_palette.h"

namespace brindleaf {

namespace {

// The tip for the strip outside the arrows; `updateHover` puts it back when the pointer leaves
// one.
const QString kSplitterTip = QStringLiteral("Drag to resize panes \u00B7 Double-click to reset");

}  // namespace

DiffGutterView::DiffGutterView(QWidget* parent) : QWidget(parent) {
    installEditorAccessibility();
    setObjectName(QStringLiteral("differenceGutter"));
    setAccessibleName(QStringLiteral("Differences"));
    setAccessibleDescription(QStringLiteral("Each difference can be selected or copied to the other side."));
    setGeometry(0, 0, 48, 400);
    // Without tracking, Qt sends moves only while a button is held, and the arrows would never
    // show a hover.
    setMouseTracking(true);
    setCursor(Qt::SplitHCursor);
    setToolTip(kSplitterTip);
}

QString DiffGutterView::describe(const DiffLayout::Region& region) {
    return QString::fromStdString(region.description());
}

// Turns a row into a y of this widget: its document y, less the scroll offset, plus the header. A
// row at 300 with the pane scrolled by 100 lands at 300 + 46 - 100 = 246. Needs a controller.
double DiffGutterView::rowPosition(std::int64_t row) const {
    return m_controller->geometry().y(row) + kHeaderHeight - m_controller->leftPane().verticalOffset();
}

std::vector<DiffLayout::Region> DiffGutterView::visibleRegions() const {
    if (!m_controller) return {};
    const double top = m_controller->leftPane().verticalOffset();
    const RowGeometry& geometry = m_controller->geometry();
    // The geometry may answer with a row before the first, so the start is held at 0. The upper
    // bound is one past the last row, and the max below keeps the range from turning backwards.
    // The span is a full widget height although the header takes 46 pixels of it, so it reaches
    // slightly below what shows.
    const std::int64_t first = std::max<std::int64_t>(geometry.row(top), 0);
    const std::int64_t last = geometry.row(top + height());
    return m_controller->regions(IndexRange{.lowerBound = first, .upperBound = std::max(last + 1, first)});
}

// The upper row is exclusive: the band ends where the next row starts, and a region without rows
// gets no height.
QRectF DiffGutterView::band(const DiffLayout::Region& region) const {
    const double top = rowPosition(region.rows.lowerBound);
    return QRectF(0, top, width(), rowPosition(region.rows.upperBound) - top);
}

QRectF DiffGutterView::arrowSquare(const DiffLayout::Region& region, TransferDirection direction) const {
    const QRectF area = band(region);
    const double lineHeight = m_controller->metrics().lineHeight;
    // Centres the arrow on the band's first line, not on the whole band. With a line height of 20
    // and a band of 60, it starts (20 - 16) / 2 = 2 below the top. A band of only 10 gives -3, so
    // the arrow sticks out evenly above and below.
    const double top =
        area.top() + (std::min(std::max(lineHeight, double(kButtonSize)), area.height()) - kButtonSize) / 2;
    // In a strip 48 wide the two arrows start at 5 and 27, leaving 6 pixels between them.
    const double x = direction == TransferDirection::leftToRight ? 5 : width() - 5 - kButtonSize;
    return QRectF(x, top, kButtonSize, kButtonSize);
}

std::optional<DiffGutterView::ArrowButton> DiffGutterView::button(QPointF point) const {
    // Bands scrolled up pass beneath the header, so a point there must not hit their arrows.
    if (!m_controller || point.y() < kHeaderHeight || !m_controller->canTransferChanges()) return std::nullopt;
    for (const DiffLayout::Region& region : visibleRegions()) {
        for (TransferDirection direction : {TransferDirection::leftToRight, TransferDirection::rightToLeft}) {
            if (!m_controller->canTransfer(direction)) continue;
            // The target is a little larger than the arrow. At a width of 48 the two grown squares
            // meet at x 24, where left to right wins because it is tried first.
            if (arrowSquare(region, direction).adjusted(-3, -2, 3, 2).contains(point))
                return ArrowButton{.direction = direction, .differenceIndex = region.differenceIndex};
        }
    }
    return std::nullopt;
}

std::optional<DiffLayout::Region> DiffGutterView::region(QPointF point) const {
    if (!m_controller || point.y() < kHeaderHeight) return std::nullopt;
    // Edges count as inside, so a point on the line between two touching bands goes to the earlier
    // one.
    for (const DiffLayout::Region& region : visibleRegions())
        if (band(region).contains(point)) return region;
    return std::nullopt;
}

void DiffGutterView::drawArrow(QPainter& painter, const ArrowButton& button, const QRectF& square, DiffBlockKind kind) {
    using namespace DiffPalette;
    const Appearance look = appearance(palette());
    // An empty optional equals no button, so this needs no separate check for the pointer being
    // elsewhere.
    const bool hovered = m_hovered == button;
    const bool pressed = m_pressed == button;
    if (hovered || pressed) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(accentColor(kind, look), pressed ? 0.45 : 0.25));
        painter.drawRoundedRect(square.adjusted(-2, -1, 2, 1), 4, 4);
    }
    // A filled arrow shape pointing to the side the difference goes to.
    const QPointF c = square.center();
    const double s = 5;
    QPainterPath path;
    // Mirrors the shape: the tip lies at +5 from the centre for left to right and at -5 for the
    // other way.
    const double d = button.direction == TransferDirection::leftToRight ? 1 : -1;
    path.moveTo(c.x() + d * s, c.y());
    path.lineTo(c.x(), c.y() - s);
    path.lineTo(c.x(), c.y() - s / 2.5);
    path.lineTo(c.x() - d * s, c.y() - s / 2.5);
    path.lineTo(c.x() - d * s, c.y() + s / 2.5);
    path.lineTo(c.x(), c.y() + s / 2.5);
    path.lineTo(c.x(), c.y() + s);
    path.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(hovered ? palette().color(QPalette::WindowText) : accentColor(kind, look));
    painter.drawPath(path);
}

void DiffGutterView::paintEvent(QPaintEvent*) {
    using namespace DiffPalette;
    QPainter painter(this);
    const Appearance look = appearance(palette());
    const double w = width();
    painter.fillRect(rect(), color(Colour::gutterBackground, look));
    painter.fillRect(QRectF(0, 0, w, kHeaderHeight), palette().color(QPalette::Window));
    const QColor separator = color(Colour::separator, look);
    painter.fillRect(QRectF(0, kHeaderHeight - 1, w, 1), separator);
    painter.fillRect(QRectF(0, 0, 0.5, height()), separator);
    painter.fillRect(QRectF(w - 0.5, 0, 0.5, height()), separator);
    {
        // The header glyph: two opposed arrows.
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(color(Colour::lineNumber, look), 1.5));
        const double cx = w / 2;
        const double cy = kHeaderHeight / 2.0;
        painter.drawLine(QPointF(cx - 6, cy - 2.5), QPointF(cx + 6, cy - 2.5));
        painter.drawLine(QPointF(cx - 6, cy - 2.5), QPointF(cx - 3, cy - 5.5));
        painter.drawLine(QPointF(cx - 6, cy + 2.5), QPointF(cx + 6, cy + 2.5));
        painter.drawLine(QPointF(cx + 6, cy + 2.5), QPointF(cx + 3, cy + 5.5));
    }
    // Without a controller the strip still shows its background, header and edges.
    if (!m_controller) return;
    // A band scrolled partly out at the top would otherwise be painted over the header.
    painter.setClipRect(QRectF(0, kHeaderHeight, w, height() - kHeaderHeight));
    const double top = m_controller->leftPane().verticalOffset();
    const RowGeometry& geometry = m_controller->geometry();
    const std::int64_t first = std::max<std::int64_t>(geometry.row(top), 0);
    const IndexRange rows{.lowerBound = first, .upperBound = std::max(geometry.row(top + height()) + 1, first)};
    // Only the first row of each fold is filled, however many rows its range holds. Folds come
    // before the bands, so a band would cover them.
    for (const Fold& fold : m_controller->folds(rows)) {
        const double y = rowPosition(fold.rows.lowerBound);
        painter.fillRect(QRectF(0, y, w, rowPosition(fold.rows.lowerBound + 1) - y), color(Colour::spacerFill, look));
    }
    // While changes can't be transferred, the bands are paler and have no arrows, in step with
    // `button`, which then finds none.
    const bool editable = m_controller->canTransferChanges();
    for (const DiffLayout::Region& region : visibleRegions()) {
        const QRectF area = band(region);
        const DiffBlockKind kind = region.block.kind;
        QColor fill = fillColor(kind, look);
        if (!editable && kind != DiffBlockKind::equal) fill = withAlpha(fill, 0.5);
        painter.fillRect(area, fill);
        const QColor edge =
            kind == DiffBlockKind::equal ? QColor(Qt::transparent) : withAlpha(accentColor(kind, look), 0.55);
        painter.fillRect(QRectF(area.left(), area.top(), w, 1), edge);
        painter.fillRect(QRectF(area.left(), area.bottom() - 1, w, 1), edge);
        // Comes after the ordinary edges, which are thinner, so that the outline covers them.
        if (m_controller->currentDifference() == region.differenceIndex) {
            const QColor outline = color(Colour::currentOutline, look);
            painter.fillRect(QRectF(area.left(), area.top(), w, 1.5), outline);
            painter.fillRect(QRectF(area.left(), area.bottom() - 1.5, w, 1.5), outline);
        }
        if (!editable) continue;
        for (TransferDirection direction : {TransferDirection::leftToRight, TransferDirection::rightToLeft}) {
            if (!m_controller->canTransfer(direction)) continue;
            drawArrow(painter, ArrowButton{.direction = direction, .differenceIndex = region.differenceIndex},
                      arrowSquare(region, direction), kind);
        }
    }
}

void DiffGutterView::updateHover(std::optional<QPointF> point) {
    const std::optional<ArrowButton> found = point ? button(*point) : std::nullopt;
    // Moves within the same arrow, or outside all of them, end here, so the tip, cursor and
    // repaint change only when the hovered arrow does.
    if (found == m_hovered) return;
    m_hovered = found;
    if (!found) {
        setToolTip(kSplitterTip);
        setCursor(Qt::SplitHCursor);
    } else {
        const bool toLeft = found->direction == TransferDirection::rightToLeft;
        const QKeySequence keys = ActionTable::shortcut(toLeft ? "copyDifferenceToLeft" : "copyDifferenceToRight");
        QString tip = toLeft ? QStringLiteral("Copy this difference to the left")
                             : QStringLiteral("Copy this difference to the right");
        if (!keys.isEmpty()) tip += " (" + keys.toString(QKeySequence::NativeText) + ")";
        setToolTip(tip);
        setCursor(Qt::PointingHandCursor);
    }
    update();
}

void DiffGutterView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    // The hover changes only while the left button is up; with it down, the move may be a splitter
    // drag.
    if (!(event->buttons() & Qt::LeftButton)) {
        updateHover(point);
        return;
    }
    auto* container = qobject_cast<CompareContainerView*>(parentWidget());
    // A press that began on an arrow never becomes a drag, even when the pointer leaves the arrow.
    if (m_pressed || !m_mouseDownPoint || !container) return;
    // Less than 3 pixels sideways still counts as a click. Once a drag has begun, coming back to
    // the start doesn't undo it.
    if (!m_isDraggingSplitter && std::abs(point.x() - m_mouseDownPoint->x()) < 3) return;
    m_isDraggingSplitter = true;
    // Measured in the container, because the strip itself moves as the split changes.
    const double x = mapTo(container, point.toPoint()).x();
    // 24 is half of the strip's 48, so the strip's middle follows the pointer. In a container 1064
    // wide, x 524 gives 500 / 1000 = 0.5. The max avoids dividing by zero or less in a very narrow
    // container.
    const double ratio = (x - 24) / std::max(container->width() - 16 - 48, 1);
    container->setSplitRatio(
        std::clamp(ratio, CompareContainerView::kMinimumSplitRatio, CompareContainerView::kMaximumSplitRatio));
}

void DiffGutterView::leaveEvent(QEvent*) {
    updateHover(std::nullopt);
}

void DiffGutterView::mousePressEvent(QMouseEvent* event) {
    m_mouseDownPoint = event->position();
    m_isDraggingSplitter = false;
    // Stays empty off the arrows, which leaves the press free to become a drag or a selection.
    m_pressed = button(event->position());
    update();
}

void DiffGutterView::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    CompareEditorDelegate* delegate = m_controller ? m_controller->delegate() : nullptr;
    if (m_pressed) {
        // The copy happens only if the button comes up over the arrow it went down on; moving off
        // before release cancels it.
        if (button(point) == m_pressed && delegate)
            delegate->copyDifference(m_pressed->differenceIndex, m_pressed->direction);
    } else if (m_isDraggingSplitter) {
        // The ratio is stored once, at the end of the drag, rather than on every move.
        if (auto* container = qobject_cast<CompareContainerView*>(parentWidget()))
            AppDefaults::shared().setDouble(CompareContainerView::kSplitRatioKey, container->splitRatio());
    } else if (auto found = region(point)) {
        if (delegate) delegate->selectDifference(found->differenceIndex, /*reveal=*/false);
    }
    // Cleared whatever the outcome, so no later move can carry on this press.
    m_pressed.reset();
    m_mouseDownPoint.reset();
    m_isDraggingSplitter = false;
    update();
}

void DiffGutterView::mouseDoubleClickEvent(QMouseEvent* event) {
    auto* container = qobject_cast<CompareContainerView*>(parentWidget());
    // Qt sends a double click in place of the second press. Over an arrow or band it is handled as
    // that press, so quick clicks on arrows each count.
    if (!container || button(event->position()) || region(event->position())) {
        mousePressEvent(event);
        return;
    }
    container->setSplitRatio(0.5);
    AppDefaults::shared().setDouble(CompareContainerView::kSplitRatioKey, 0.5);
}

void DiffGutterView::wheelEvent(QWheelEvent* event) {
    if (!m_controller) return;
    // Scrolling over the strip goes to the left pane, as if the wheel had turned there.
    QApplication::sendEvent(m_controller->leftPane().textView()->viewport(), event);
}

}  // namespace brindleaf
