/*
 * Works out where image pixels land in a view and how pointer, blend and change-bounds values map
 * onto that box. The placement is computed first, since its scale and corner feed the image and
 * outline rectangles.
 */
#include "app/media_windows/image_placement.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QWidget>

#include "app/ui/view_text.h"

namespace brindleaf {

// Canvas 400 × 100 in an area of 200 × 100: fit is 0.5, scale 0.475, and the 190 × 47.5 box starts
// at (5, 26.25). An empty canvas returns scale 0 before the division.
ImagePlacement ImagePlacement::place(QSizeF area, QSize canvas) {
    ImagePlacement placement;
    if (canvas.width() <= 0 || canvas.height() <= 0) return placement;
    const double fit = std::min({1.0, area.width() / canvas.width(), area.height() / canvas.height()});
    placement.scale = 0.95 * std::max(0.0, fit);
    const QSizeF box(canvas.width() * placement.scale, canvas.height() * placement.scale);
    placement.box = QRectF(QPointF((area.width() - box.width()) / 2, (area.height() - box.height()) / 2), box);
    return placement;
}

QRectF ImagePlacement::imageRect(QSize pixels) const {
    return QRectF(box.topLeft(), QSizeF(pixels.width() * scale, pixels.height() * scale));
}

std::optional<double> ImageGeometry::swipeFraction(double x, double width) {
    if (!(width > 0)) return std::nullopt;
    return std::clamp(x / width, 0.0, 1.0);
}

int ImageGeometry::blendPercentLeft(double blend) {
    return static_cast<int>(std::trunc((1.0 - blend) * 100.0 + 1e-9));
}

QRectF ImageGeometry::changedOutline(const QRectF& bounds, double scale) {
    return QRectF(bounds.x() * scale - 3, bounds.y() * scale - 3, std::max(bounds.width() * scale, 6.0) + 6,
                  std::max(bounds.height() * scale, 6.0) + 6);
}

void Checkerboard::paint(QPainter& painter, const QRectF& area, const QWidget& widget) {
    painter.fillRect(area, widget.palette().color(QPalette::Base));
    QColor tint = ViewText::secondaryColor(widget);
    tint.setAlphaF(0.08f);
    const int rows = static_cast<int>(area.height() / 10);
    const int columns = static_cast<int>(area.width() / 10);
    painter.save();
    painter.setClipRect(area);
    // The inclusive bounds cover a partial last square: 25 points wide gives columns 0 to 2, and
    // the clip cuts the third at 25.
    for (int r = 0; r <= rows; ++r) {
        for (int c = (r % 2); c <= columns; c += 2) {
            painter.fillRect(QRectF(area.x() + 10 * c, area.y() + 10 * r, 10, 10), tint);
        }
    }
    painter.restore();
}

}  // namespace brindleaf
