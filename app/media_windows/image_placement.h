#pragma once

#include <optional>

#include <QRectF>
#include <QSize>
#include <QSizeF>

class QPainter;
class QWidget;

namespace brindleaf {

// Where the swipe, blend and difference modes draw: the canvas scaled to fit with a margin, never
// enlarged, its box centred in the area and the images anchored at its top-left corner.
struct ImagePlacement {
    double scale = 0;
    QRectF box;  // in the area's coordinates

    // s = 0.95 × min(1, w ÷ W, h ÷ H) for a canvas of W × H pixels in an area of w × h.
    static ImagePlacement place(QSizeF area, QSize canvas);
    // An image of `pixels` drawn at the placement's scale from the box's corner.
    QRectF imageRect(QSize pixels) const;
};

namespace ImageGeometry {
// The swipe position for a pointer `x` points into a box `width` wide, clamped to 0…1; nothing
// while the box has no width.
std::optional<double> swipeFraction(double x, double width);
// The whole percent of the left image a blend shows: (1 − blend) × 100 truncated, after a
// nudge so that 0.9 gives 10 rather than 9.
int blendPercentLeft(double blend);
// The outline of the changed pixels, 3 points outside them and never under 12 × 12, in box
// coordinates.
QRectF changedOutline(const QRectF& bounds, double scale);
}  // namespace ImageGeometry

namespace Checkerboard {
// The text background with every other 10-point square tinted in the secondary colour at 8%.
void paint(QPainter& painter, const QRectF& area, const QWidget& widget);
}  // namespace Checkerboard

}  // namespace brindleaf
