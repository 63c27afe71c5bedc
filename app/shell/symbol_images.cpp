#include "app/shell/symbol_images.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include <QEvent>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QLabel>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmapCache>

namespace brindleaf::SymbolImages {

namespace {

// Drawings are made on a 24 × 24 grid with the pen already set to the symbol's colour.
using Draw = void (*)(QPainter&);

void fillWithPen(QPainter& p) {
    p.setBrush(p.pen().color());
}

// Draws `shape` as a hole: what it covers becomes transparent, so badges and marks inside filled
// shapes stay readable on any background.
template <typename Shape>
void cutOut(QPainter& p, Shape shape) {
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    QPen pen = p.pen();
    pen.setColor(Qt::black);
    p.setPen(pen);
    if (p.brush().style() != Qt::NoBrush) p.setBrush(Qt::black);
    shape();
    p.restore();
}

void clearAndStroke(QPainter& p, const QRectF& rect, qreal radius) {
    cutOut(p, [&] {
        p.setBrush(Qt::black);
        p.drawRoundedRect(rect.adjusted(-1, -1, 1, 1), radius, radius);
    });
    p.drawRoundedRect(rect, radius, radius);
}

// An open arrow head at `tip`, pointing along `direction` (a unit vector).
void arrowHead(QPainter& p, QPointF tip, QPointF direction, qreal size) {
    const QPointF normal(-direction.y(), direction.x());
    p.drawPolyline(QPolygonF{tip - direction * size + normal * size, tip, tip - direction * size - normal * size});
}

void arrow(QPainter& p, QPointF from, QPointF to, qreal headSize) {
    p.drawLine(from, to);
    QPointF along = to - from;
    along /= std::hypot(along.x(), along.y());
    arrowHead(p, to, along, headSize);
}

// The point at `degrees` (counter-clockwise from three o'clock) on a circle, and the direction a
// clockwise turn moves in there.
QPointF onCircle(QPointF centre, qreal radius, qreal degrees) {
    const qreal radians = degrees * M_PI / 180;
    return centre + QPointF(std::cos(radians), -std::sin(radians)) * radius;
}
QPointF clockwiseAt(qreal degrees) {
    const qreal radians = degrees * M_PI / 180;
    return {std::sin(radians), std::cos(radians)};
}

void polyline(QPainter& p, std::initializer_list<QPointF> points) {
    p.drawPolyline(QPolygonF(QList<QPointF>(points)));
}

void folderShape(QPainter& p) {
    QPainterPath path;
    path.moveTo(3, 7);
    path.lineTo(3, 18.5);
    path.quadTo(3, 19.5, 4, 19.5);
    path.lineTo(20, 19.5);
    path.quadTo(21, 19.5, 21, 18.5);
    path.lineTo(21, 9.5);
    path.quadTo(21, 8.5, 20, 8.5);
    path.lineTo(11.5, 8.5);
    path.lineTo(9.5, 5.5);
    path.lineTo(4, 5.5);
    path.quadTo(3, 5.5, 3, 7);
    p.drawPath(path);
}

// A page with its top right corner folded over.
void pageShape(QPainter& p, const QRectF& r) {
    const qreal fold = std::min(r.width(), r.height()) * 0.34;
    QPainterPath path;
    path.moveTo(r.left() + 1.5, r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom() - 1.5);
    path.quadTo(r.right(), r.bottom(), r.right() - 1.5, r.bottom());
    path.lineTo(r.left() + 1.5, r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - 1.5);
    path.lineTo(r.left(), r.top() + 1.5);
    path.quadTo(r.left(), r.top(), r.left() + 1.5, r.top());
    path.moveTo(r.right() - fold, r.top());
    path.lineTo(r.right() - fold, r.top() + fold);
    path.lineTo(r.right(), r.top() + fold);
    p.drawPath(path);
}

// A page with room cut at its lower right for a badge centred on (17, 17).
void badgedPage(QPainter& p) {
    pageShape(p, QRectF(4, 2.5, 12.5, 18));
    cutOut(p, [&] {
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(17, 17), 5.5, 5.5);
    });
}

void lockShackle(QPainter& p, bool open) {
    QPainterPath shackle;
    if (open) {
        shackle.moveTo(8, 10.5);
        shackle.lineTo(8, 7);
        shackle.arcTo(QRectF(8, 3, 8, 8), 180, -180);
        shackle.lineTo(16, 8);
    } else {
        shackle.moveTo(8, 10.5);
        shackle.lineTo(8, 8);
        shackle.arcTo(QRectF(8, 4, 8, 8), 180, -180);
        shackle.lineTo(16, 10.5);
    }
    p.drawPath(shackle);
}

QPainterPath warningTriangle() {
    QPainterPath triangle;
    triangle.moveTo(12, 3.5);
    triangle.lineTo(21.5, 20);
    triangle.lineTo(2.5, 20);
    triangle.closeSubpath();
    return triangle;
}

void drawDocOnDoc(QPainter& p) {
    p.drawRoundedRect(QRectF(8.5, 3, 11, 14), 2, 2);
    clearAndStroke(p, QRectF(4.5, 7, 11, 14), 2);
}

void drawDocOnClipboard(QPainter& p) {
    p.drawRoundedRect(QRectF(5, 5, 14, 16), 2, 2);
    clearAndStroke(p, QRectF(9, 3, 6, 4), 1);
    p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
    p.drawLine(QPointF(8.5, 16), QPointF(13.5, 16));
}

void drawCurlyBraces(QPainter& p) {
    for (qreal side : {1.0, -1.0}) {
        // x mirrored about the centre for the closing brace.
        auto x = [side](qreal value) { return side > 0 ? value : 24 - value; };
        QPainterPath brace;
        brace.moveTo(x(9.5), 4);
        brace.quadTo(x(7), 4, x(7), 6.5);
        brace.lineTo(x(7), 9.5);
        brace.quadTo(x(7), 12, x(4.5), 12);
        brace.quadTo(x(7), 12, x(7), 14.5);
        brace.lineTo(x(7), 17.5);
        brace.quadTo(x(7), 20, x(9.5), 20);
        p.drawPath(brace);
    }
}

void drawTableCells(QPainter& p) {
    p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
    p.drawLine(QPointF(3, 9.7), QPointF(21, 9.7));
    p.drawLine(QPointF(3, 14.3), QPointF(21, 14.3));
    p.drawLine(QPointF(9, 5), QPointF(9, 19));
    p.drawLine(QPointF(15, 5), QPointF(15, 19));
}

void drawPhotoOnRectangle(QPainter& p) {
    p.drawRoundedRect(QRectF(7, 3, 14, 11), 2, 2);
    clearAndStroke(p, QRectF(3, 8, 14, 12), 2);
    QPainterPath hills;
    hills.moveTo(4, 18.5);
    hills.lineTo(8.5, 13.5);
    hills.lineTo(11.5, 16.5);
    hills.lineTo(13.5, 14.5);
    hills.lineTo(16, 17.5);
    p.drawPath(hills);
    p.drawEllipse(QPointF(13, 11.3), 1.2, 1.2);
}

void drawPhoto(QPainter& p) {
    p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
    QPainterPath hills;
    hills.moveTo(4, 17.5);
    hills.lineTo(9.5, 11.5);
    hills.lineTo(13, 15);
    hills.lineTo(15.5, 12.5);
    hills.lineTo(20, 17);
    p.drawPath(hills);
    p.drawEllipse(QPointF(15.5, 8.8), 1.3, 1.3);
}

void drawPhotoBadgePlus(QPainter& p) {
    p.drawRoundedRect(QRectF(3, 6, 14, 13), 2, 2);
    QPainterPath hills;
    hills.moveTo(4, 17.5);
    hills.lineTo(8.5, 12.5);
    hills.lineTo(11.5, 15.5);
    hills.lineTo(13.5, 13.5);
    hills.lineTo(16, 16.5);
    p.drawPath(hills);
    clearAndStroke(p, QRectF(14.5, 2.5, 8, 8), 4);
    p.drawLine(QPointF(18.5, 4.3), QPointF(18.5, 8.7));
    p.drawLine(QPointF(16.3, 6.5), QPointF(20.7, 6.5));
}

void drawInfoCircle(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
    fillWithPen(p);
    p.drawEllipse(QPointF(12, 7.8), 0.6, 0.6);
}

void drawArrowTriangleMerge(QPainter& p) {
    QPainterPath path;
    path.moveTo(6, 21);
    path.lineTo(6, 15);
    path.cubicTo(6, 11, 12, 11, 12, 8);
    path.moveTo(18, 21);
    path.lineTo(18, 15);
    path.cubicTo(18, 11, 12, 11, 12, 8);
    path.lineTo(12, 3.5);
    p.drawPath(path);
    arrowHead(p, QPointF(12, 3.5), QPointF(0, -1), 3.5);
}

void drawFolderBadgeGearshape(QPainter& p) {
    folderShape(p);
    const QPointF centre(17, 16.5);
    cutOut(p, [&] {
        p.setBrush(Qt::black);
        p.drawEllipse(centre, 5.5, 5.5);
    });
    p.drawEllipse(centre, 2.6, 2.6);
    for (int i = 0; i < 8; ++i) {
        const qreal angle = i * M_PI / 4;
        const QPointF unit(std::cos(angle), std::sin(angle));
        p.drawLine(centre + unit * 3.2, centre + unit * 4.6);
    }
}

void drawConnectedPoints(QPainter& p) {
    const QPointF a(6, 6), b(18, 8), c(10, 18.5);
    const QPen pen = p.pen();
    QPen dotted = pen;
    dotted.setStyle(Qt::DotLine);
    p.setPen(dotted);
    p.drawLine(a, b);
    p.drawLine(b, c);
    p.drawLine(c, a);
    p.setPen(pen);
    fillWithPen(p);
    for (QPointF point : {a, b, c}) p.drawEllipse(point, 2.6, 2.6);
}

void drawClockArrowCirclePath(QPainter& p) {
    const QPointF centre(12, 12);
    // Counter-clockwise, ending at the upper left and pointing into the gap.
    p.drawArc(QRectF(4, 4, 16, 16), 180 * 16, 300 * 16);
    arrowHead(p, onCircle(centre, 8, 120), -clockwiseAt(120), 3);
    polyline(p, {QPointF(12, 8), QPointF(12, 12), QPointF(15, 14)});
}

void drawBandage(QPainter& p) {
    p.translate(12, 12);
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-10, -4, 20, 8), 4, 4);
    p.drawRect(QRectF(-3.5, -4, 7, 8));
    fillWithPen(p);
    for (QPointF dot : {QPointF(-1.3, -1.3), QPointF(1.3, -1.3), QPointF(-1.3, 1.3), QPointF(1.3, 1.3)})
        p.drawEllipse(dot, 0.5, 0.5);
}

void drawSquareAndArrowDownOnSquare(QPainter& p) {
    QPainterPath tray;
    tray.moveTo(8, 9);
    tray.lineTo(5, 9);
    tray.lineTo(5, 21);
    tray.lineTo(19, 21);
    tray.lineTo(19, 9);
    tray.lineTo(16, 9);
    p.drawPath(tray);
    arrow(p, QPointF(12, 2.5), QPointF(12, 15), 3.5);
}

void drawCursorArrowClick(QPainter& p) {
    QPainterPath pointer;
    pointer.moveTo(10, 9);
    pointer.lineTo(10, 21);
    pointer.lineTo(13, 18);
    pointer.lineTo(15.5, 22);
    pointer.lineTo(17.2, 21);
    pointer.lineTo(14.8, 17);
    pointer.lineTo(19, 16.5);
    pointer.closeSubpath();
    p.drawPath(pointer);
    p.drawLine(QPointF(10, 2.5), QPointF(10, 5.5));
    p.drawLine(QPointF(4, 8.5), QPointF(7, 8.5));
    p.drawLine(QPointF(5.5, 4), QPointF(7.5, 6));
    p.drawLine(QPointF(14.5, 4), QPointF(12.5, 6));
}

void drawLockShield(QPainter& p) {
    QPainterPath shield;
    shield.moveTo(12, 2.5);
    shield.lineTo(20, 5.5);
    shield.lineTo(20, 11);
    shield.cubicTo(20, 16, 16.5, 19.5, 12, 21.5);
    shield.cubicTo(7.5, 19.5, 4, 16, 4, 11);
    shield.lineTo(4, 5.5);
    shield.closeSubpath();
    p.drawPath(shield);
    p.drawRoundedRect(QRectF(9, 11, 6, 5), 1, 1);
    p.drawArc(QRectF(10, 8, 4, 6), 0, 180 * 16);
}

void drawWifiSlash(QPainter& p) {
    const QPointF centre(12, 19);
    for (qreal radius : {4.5, 9.0, 13.5})
        p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 45 * 16, 90 * 16);
    p.save();
    fillWithPen(p);
    p.drawEllipse(centre, 1.2, 1.2);
    p.restore();
    p.drawLine(QPointF(4, 3), QPointF(20, 21));
}

void drawSquareAndArrowDown(QPainter& p) {
    QPainterPath tray;
    tray.moveTo(8.5, 9.5);
    tray.lineTo(5.5, 9.5);
    tray.lineTo(5.5, 20.5);
    tray.lineTo(18.5, 20.5);
    tray.lineTo(18.5, 9.5);
    tray.lineTo(15.5, 9.5);
    p.drawPath(tray);
    arrow(p, QPointF(12, 3), QPointF(12, 15), 3.5);
}

void drawLockFill(QPainter& p) {
    lockShackle(p, /*open=*/false);
    p.save();
    fillWithPen(p);
    p.drawRoundedRect(QRectF(5, 10.5, 14, 10.5), 2, 2);
    p.restore();
    cutOut(p, [&] {
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(12, 15), 1.1, 1.1);
        p.drawLine(QPointF(12, 15), QPointF(12, 17.5));
    });
}

void drawLockOpen(QPainter& p) {
    lockShackle(p, /*open=*/true);
    p.drawRoundedRect(QRectF(5, 10.5, 14, 10.5), 2, 2);
    p.drawLine(QPointF(12, 14.5), QPointF(12, 17));
}

void drawDoc(QPainter& p) {
    pageShape(p, QRectF(5.5, 2.5, 13, 19));
}

void drawDocTextMagnifyingGlass(QPainter& p) {
    pageShape(p, QRectF(4, 2.5, 13, 18));
    for (qreal y : {9.0, 12.0}) p.drawLine(QPointF(7, y), QPointF(13.5, y));
    cutOut(p, [&] {
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(16, 16), 6.3, 6.3);
    });
    p.drawEllipse(QPointF(15.5, 15.5), 3.6, 3.6);
    p.drawLine(QPointF(18.2, 18.2), QPointF(21, 21));
}

void drawDocBadgePlus(QPainter& p) {
    badgedPage(p);
    p.drawLine(QPointF(17, 13.5), QPointF(17, 20.5));
    p.drawLine(QPointF(13.5, 17), QPointF(20.5, 17));
}

void drawDocBadgeArrowUp(QPainter& p) {
    badgedPage(p);
    arrow(p, QPointF(17, 21), QPointF(17, 13), 3);
}

void drawDocBadgeArrowDown(QPainter& p) {
    badgedPage(p);
    arrow(p, QPointF(17, 13), QPointF(17, 21), 3);
}

void drawArrowClockwise(QPainter& p) {
    const QPointF centre(12, 12.5);
    const qreal radius = 7.5;
    p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 100 * 16, 300 * 16);
    arrowHead(p, onCircle(centre, radius, 100), clockwiseAt(100), 3.2);
}

void drawExclamationMarkTriangleFill(QPainter& p) {
    p.save();
    fillWithPen(p);
    p.drawPath(warningTriangle());
    p.restore();
    cutOut(p, [&] {
        p.drawLine(QPointF(12, 9.5), QPointF(12, 13.5));
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(12, 17), 0.6, 0.6);
    });
}

void drawExclamationMarkTriangle(QPainter& p) {
    p.drawPath(warningTriangle());
    p.drawLine(QPointF(12, 9.5), QPointF(12, 13.5));
    p.save();
    fillWithPen(p);
    p.drawEllipse(QPointF(12, 17), 0.5, 0.5);
    p.restore();
}

void drawCpu(QPainter& p) {
    p.drawRoundedRect(QRectF(6, 6, 12, 12), 1.5, 1.5);
    p.drawRect(QRectF(9.5, 9.5, 5, 5));
    for (qreal at : {9.0, 12.0, 15.0}) {
        p.drawLine(QPointF(at, 3), QPointF(at, 6));
        p.drawLine(QPointF(at, 18), QPointF(at, 21));
        p.drawLine(QPointF(3, at), QPointF(6, at));
        p.drawLine(QPointF(18, at), QPointF(21, at));
    }
}

void drawCheckmark(QPainter& p) {
    polyline(p, {QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19.5, 6.5)});
}

void drawCheckmarkCircle(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    polyline(p, {QPointF(7.8, 12.3), QPointF(10.8, 15.3), QPointF(16.3, 8.8)});
}

void drawDocText(QPainter& p) {
    pageShape(p, QRectF(5.5, 2.5, 13, 19));
    for (qreal y : {10.0, 13.5, 17.0}) p.drawLine(QPointF(8.5, y), QPointF(15.5, y));
}

void drawChecklist(QPainter& p) {
    for (qreal y : {6.0, 12.0, 18.0}) {
        polyline(p, {QPointF(3, y), QPointF(5, y + 2), QPointF(8.5, y - 2)});
        p.drawLine(QPointF(11.5, y), QPointF(21, y));
    }
}

void drawRectangleSplit2x1(QPainter& p) {
    p.drawRoundedRect(QRectF(2.5, 5, 19, 14), 2.5, 2.5);
    p.drawLine(QPointF(12, 5), QPointF(12, 19));
}

void drawTextWordSpacing(QPainter& p) {
    p.drawLine(QPointF(4, 5), QPointF(20, 5));
    p.drawLine(QPointF(4, 19), QPointF(20, 19));
    p.drawLine(QPointF(4, 9), QPointF(4, 15));
    p.drawLine(QPointF(20, 9), QPointF(20, 15));
    p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
    arrowHead(p, QPointF(7.5, 12), QPointF(-1, 0), 2.5);
    arrowHead(p, QPointF(16.5, 12), QPointF(1, 0), 2.5);
}

void drawMagnifyingGlass(QPainter& p) {
    p.drawEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
    p.drawLine(QPointF(15.3, 15.3), QPointF(20.5, 20.5));
}

void drawChevronUp(QPainter& p) {
    polyline(p, {QPointF(6, 15), QPointF(12, 9), QPointF(18, 15)});
}
void drawChevronDown(QPainter& p) {
    polyline(p, {QPointF(6, 9), QPointF(12, 15), QPointF(18, 9)});
}
void drawChevronRight(QPainter& p) {
    polyline(p, {QPointF(9, 6), QPointF(15, 12), QPointF(9, 18)});
}
void drawChevronUpChevronDown(QPainter& p) {
    polyline(p, {QPointF(7.5, 9.5), QPointF(12, 5), QPointF(16.5, 9.5)});
    polyline(p, {QPointF(7.5, 14.5), QPointF(12, 19), QPointF(16.5, 14.5)});
}

void drawXmarkCircleFill(QPainter& p) {
    p.save();
    fillWithPen(p);
    p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    p.restore();
    cutOut(p, [&] {
        p.drawLine(QPointF(8.5, 8.5), QPointF(15.5, 15.5));
        p.drawLine(QPointF(15.5, 8.5), QPointF(8.5, 15.5));
    });
}

// A filled circle with a mark cut out of it.
template <typename Mark>
void filledCircleWith(QPainter& p, Mark mark) {
    p.save();
    fillWithPen(p);
    p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    p.restore();
    cutOut(p, mark);
}

void drawCheckmarkCircleFill(QPainter& p) {
    filledCircleWith(p, [&] { polyline(p, {QPointF(7.8, 12.3), QPointF(10.8, 15.3), QPointF(16.3, 8.8)}); });
}

void drawPlusCircleFill(QPainter& p) {
    filledCircleWith(p, [&] {
        p.drawLine(QPointF(12, 7.5), QPointF(12, 16.5));
        p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
    });
}

void drawTrashCircleFill(QPainter& p) {
    filledCircleWith(p, [&] {
        p.drawLine(QPointF(8, 8.5), QPointF(16, 8.5));
        p.drawLine(QPointF(10.5, 7), QPointF(13.5, 7));
        p.drawPolyline(QPolygonF{QPointF(9, 10), QPointF(9.6, 17), QPointF(14.4, 17), QPointF(15, 10)});
    });
}

void drawXmarkCircle(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(8.8, 8.8), QPointF(15.2, 15.2));
    p.drawLine(QPointF(15.2, 8.8), QPointF(8.8, 15.2));
}

// The folder merge window's result slot.
void drawFolderBadgePlus(QPainter& p) {
    folderShape(p);
    const QPointF centre(17, 16.5);
    cutOut(p, [&] {
        p.setBrush(Qt::black);
        p.drawEllipse(centre, 5.5, 5.5);
    });
    p.drawLine(centre - QPointF(0, 3.5), centre + QPointF(0, 3.5));
    p.drawLine(centre - QPointF(3.5, 0), centre + QPointF(3.5, 0));
}

void drawArrowRight(QPainter& p) {
    arrow(p, QPointF(4, 12), QPointF(20, 12), 5.5);
}
void drawArrowLeft(QPainter& p) {
    arrow(p, QPointF(20, 12), QPointF(4, 12), 5.5);
}
void drawArrowLeftArrowRight(QPainter& p) {
    arrow(p, QPointF(4, 8), QPointF(20, 8), 3.5);
    arrow(p, QPointF(20, 16), QPointF(4, 16), 3.5);
}

void drawLineThreeHorizontalDecrease(QPainter& p) {
    p.drawLine(QPointF(3, 7), QPointF(21, 7));
    p.drawLine(QPointF(6.5, 12), QPointF(17.5, 12));
    p.drawLine(QPointF(10, 17), QPointF(14, 17));
}

void drawSliderHorizontalThree(QPainter& p) {
    const std::array<QPointF, 3> knobs = {QPointF(15, 6), QPointF(8, 12), QPointF(17, 18)};
    for (QPointF knob : knobs) p.drawLine(QPointF(3, knob.y()), QPointF(21, knob.y()));
    for (QPointF knob : knobs) {
        cutOut(p, [&] {
            p.setBrush(Qt::black);
            p.drawEllipse(knob, 2.8, 2.8);
        });
        p.drawEllipse(knob, 2, 2);
    }
}

void drawMinusCircle(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
}

void drawEqual(QPainter& p) {
    p.drawLine(QPointF(5, 9), QPointF(19, 9));
    p.drawLine(QPointF(5, 15), QPointF(19, 15));
}

void drawNumber(QPainter& p) {
    // A slanted hash sign.
    p.drawLine(QPointF(10, 4), QPointF(8, 20));
    p.drawLine(QPointF(16, 4), QPointF(14, 20));
    p.drawLine(QPointF(5, 9), QPointF(19.5, 9));
    p.drawLine(QPointF(4.5, 15), QPointF(19, 15));
}

void drawPencil(QPainter& p) {
    p.translate(12, 12);
    p.rotate(135);
    QPainterPath body;
    body.moveTo(-8, -2.5);
    body.lineTo(5, -2.5);
    body.lineTo(9, 0);
    body.lineTo(5, 2.5);
    body.lineTo(-8, 2.5);
    body.closeSubpath();
    p.drawPath(body);
    p.drawLine(QPointF(-5, -2.5), QPointF(-5, 2.5));
}

// The table window's row matching: a key lying flat, its bow at the left, two teeth below.
void drawKey(QPainter& p) {
    p.drawEllipse(QPointF(7, 12), 4, 4);
    p.drawLine(QPointF(11, 12), QPointF(21, 12));
    p.drawLine(QPointF(17, 12), QPointF(17, 16));
    p.drawLine(QPointF(20.5, 12), QPointF(20.5, 15));
}

void drawPlus(QPainter& p) {
    p.drawLine(QPointF(12, 5), QPointF(12, 19));
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
}

void drawMinus(QPainter& p) {
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
}

void drawPencilCircle(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(8.5, 15.5), QPointF(14.5, 9.5));
    p.drawLine(QPointF(13, 8), QPointF(16, 11));
}

void drawPlusCircle(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(12, 7.5), QPointF(12, 16.5));
    p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
}

void drawQuestionmarkCircle(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    QPainterPath hook;
    hook.moveTo(9.3, 9.8);
    hook.cubicTo(9.3, 6.6, 14.7, 6.6, 14.7, 9.8);
    hook.cubicTo(14.7, 11.8, 12, 11.8, 12, 14);
    p.drawPath(hook);
    fillWithPen(p);
    p.drawEllipse(QPointF(12, 16.8), 0.6, 0.6);
}

void drawArrowRightCircle(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    arrow(p, QPointF(7.5, 12), QPointF(16.5, 12), 3.5);
}

void drawClock(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    polyline(p, {QPointF(12, 6.5), QPointF(12, 12), QPointF(15.5, 14)});
}

// The folder window's symbols.
void drawNotEqual(QPainter& p) {
    drawEqual(p);
    p.drawLine(QPointF(15, 4.5), QPointF(9, 19.5));
}

void drawArrowLeftToLine(QPainter& p) {
    arrow(p, QPointF(20, 12), QPointF(8, 12), 4.5);
    p.drawLine(QPointF(4, 5), QPointF(4, 19));
}

void drawArrowRightToLine(QPainter& p) {
    arrow(p, QPointF(4, 12), QPointF(16, 12), 4.5);
    p.drawLine(QPointF(20, 5), QPointF(20, 19));
}

void drawQuestionmarkFolder(QPainter& p) {
    folderShape(p);
    QPainterPath mark;
    mark.moveTo(9.8, 12);
    mark.cubicTo(9.8, 9.8, 14.2, 9.8, 14.2, 12);
    mark.cubicTo(14.2, 13.6, 12, 13.6, 12, 15.2);
    p.drawPath(mark);
    p.drawPoint(QPointF(12, 17.4));
}

void drawFolderFill(QPainter& p) {
    fillWithPen(p);
    folderShape(p);
}

void drawArrowUpRightSquare(QPainter& p) {
    p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 3.5, 3.5);
    arrow(p, QPointF(8.5, 15.5), QPointF(15.5, 8.5), 4);
}

void drawArrowTurnDownRight(QPainter& p) {
    QPainterPath bend;
    bend.moveTo(5, 4);
    bend.lineTo(5, 11);
    bend.quadTo(5, 15, 9, 15);
    bend.lineTo(19, 15);
    p.drawPath(bend);
    arrowHead(p, QPointF(19, 15), QPointF(1, 0), 4);
}

// A clipboard with an arrow leaving it towards the side a copy writes to.
void clipboardWithArrow(QPainter& p, bool towardsRight) {
    const qreal board = towardsRight ? 3 : 9;
    p.drawRoundedRect(QRectF(board, 5, 12, 16), 2, 2);
    clearAndStroke(p, QRectF(board + 3.5, 3, 5, 4), 1);
    const QPointF from(towardsRight ? 10 : 14, 15.5);
    const QPointF to(towardsRight ? 21.5 : 2.5, 15.5);
    cutOut(p, [&] {
        QPen wide = p.pen();
        wide.setWidthF(wide.widthF() + 3);
        p.setPen(wide);
        arrow(p, from, to, 4);
    });
    arrow(p, from, to, 4);
}

void drawArrowRightDocOnClipboard(QPainter& p) {
    clipboardWithArrow(p, /*towardsRight=*/true);
}

void drawArrowLeftDocOnClipboard(QPainter& p) {
    clipboardWithArrow(p, /*towardsRight=*/false);
}

void drawTrash(QPainter& p) {
    p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
    polyline(p, {QPointF(9, 6.5), QPointF(9.5, 3.5), QPointF(14.5, 3.5), QPointF(15, 6.5)});
    QPainterPath bin;
    bin.moveTo(6, 6.5);
    bin.lineTo(7.2, 19.5);
    bin.quadTo(7.4, 21, 9, 21);
    bin.lineTo(15, 21);
    bin.quadTo(16.6, 21, 16.8, 19.5);
    bin.lineTo(18, 6.5);
    p.drawPath(bin);
    p.drawLine(QPointF(10, 10), QPointF(10.3, 17.5));
    p.drawLine(QPointF(14, 10), QPointF(13.7, 17.5));
}

void drawTag(QPainter& p) {
    QPainterPath label;
    label.moveTo(3.5, 5);
    label.quadTo(3.5, 3.5, 5, 3.5);
    label.lineTo(11.5, 3.5);
    label.lineTo(20.5, 12.5);
    label.lineTo(12.5, 20.5);
    label.lineTo(3.5, 11.5);
    label.closeSubpath();
    p.drawPath(label);
    p.drawEllipse(QPointF(8, 8), 1.5, 1.5);
}

void drawDocZipper(QPainter& p) {
    pageShape(p, QRectF(5.5, 2.5, 13, 19));
    for (qreal y : {6.0, 9.0, 12.0}) {
        p.drawLine(QPointF(10, y), QPointF(12, y));
        p.drawLine(QPointF(12, y + 1.5), QPointF(14, y + 1.5));
    }
    p.drawRoundedRect(QRectF(10, 15, 4, 3.5), 1, 1);
}

// A folder with room cut at its lower right for a badge centred on (18, 17).
void badgedFolder(QPainter& p) {
    folderShape(p);
    cutOut(p, [&] {
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(18, 17), 6, 6);
    });
}

void drawFolderBadgeQuestionmark(QPainter& p) {
    badgedFolder(p);
    QPainterPath mark;
    mark.moveTo(16, 15);
    mark.cubicTo(16, 12.8, 20, 12.8, 20, 15);
    mark.cubicTo(20, 16.4, 18, 16.4, 18, 18);
    p.drawPath(mark);
    p.drawPoint(QPointF(18, 21));
}

void drawLink(QPainter& p) {
    p.translate(12, 12);
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-9.5, -3.5, 10, 7), 3.5, 3.5);
    p.drawRoundedRect(QRectF(-0.5, -3.5, 10, 7), 3.5, 3.5);
}

// The folder toolbar's symbols.
void drawListBullet(QPainter& p) {
    for (qreal y : {6.5, 12.0, 17.5}) {
        p.drawPoint(QPointF(5, y));
        p.drawLine(QPointF(9, y), QPointF(20, y));
    }
}

void filterLines(QPainter& p) {
    p.drawLine(QPointF(7.5, 9), QPointF(16.5, 9));
    p.drawLine(QPointF(9.5, 12.5), QPointF(14.5, 12.5));
    p.drawLine(QPointF(11, 16), QPointF(13, 16));
}

void drawLineThreeHorizontalDecreaseCircle(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    filterLines(p);
}

void drawLineThreeHorizontalDecreaseCircleFill(QPainter& p) {
    p.save();
    fillWithPen(p);
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.restore();
    cutOut(p, [&] { filterLines(p); });
}

void drawStopCircle(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawRect(QRectF(9, 9, 6, 6));
}

// The settings tabs and the help topics.
void drawTextFormat(QPainter& p) {
    polyline(p, {QPointF(2.5, 19), QPointF(8, 5), QPointF(13.5, 19)});
    p.drawLine(QPointF(4.6, 14.5), QPointF(11.4, 14.5));
    p.drawEllipse(QPointF(17.5, 16.3), 2.7, 2.7);
    p.drawLine(QPointF(20.2, 12.8), QPointF(20.2, 19));
}

void drawMacwindowOnRectangle(QPainter& p) {
    p.drawRoundedRect(QRectF(8, 3, 13, 11), 2, 2);
    clearAndStroke(p, QRectF(3, 8, 14, 12.5), 2);
    p.drawLine(QPointF(3, 11.5), QPointF(17, 11.5));
}

void drawStar(QPainter& p) {
    const QPointF centre(12, 12.8);
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 == 0 ? 9.5 : 4.2;
        star << onCircle(centre, radius, 90 + i * 36);
    }
    p.drawPolygon(star);
}

// A solid arrow head whose base is centred on `base`, pointing along `direction` (a unit vector).
void solidHead(QPainter& p, QPointF base, QPointF direction, qreal size) {
    const QPointF normal(-direction.y(), direction.x());
    p.save();
    fillWithPen(p);
    p.drawPolygon(QPolygonF{base + direction * size, base + normal * size * 0.85, base - normal * size * 0.85});
    p.restore();
}

void drawArrowTriangleTwoCirclePath(QPainter& p) {
    const QPointF centre(12, 12);
    const qreal radius = 7.5;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Two halves, each turning clockwise into the start of the other.
    for (qreal end : {25.0, 205.0}) {
        p.drawArc(circle, static_cast<int>(end * 16), 125 * 16);
        solidHead(p, onCircle(centre, radius, end), clockwiseAt(end), 3);
    }
}

void drawTerminal(QPainter& p) {
    p.drawRoundedRect(QRectF(3, 4, 18, 16), 2.5, 2.5);
    polyline(p, {QPointF(7, 9), QPointF(10, 12), QPointF(7, 15)});
    p.drawLine(QPointF(12, 15.5), QPointF(17, 15.5));
}

void drawSquareAndArrowUp(QPainter& p) {
    QPainterPath tray;
    tray.moveTo(8.5, 9.5);
    tray.lineTo(5.5, 9.5);
    tray.lineTo(5.5, 21);
    tray.lineTo(18.5, 21);
    tray.lineTo(18.5, 9.5);
    tray.lineTo(15.5, 9.5);
    p.drawPath(tray);
    arrow(p, QPointF(12, 15), QPointF(12, 2.5), 3.5);
}

void drawKeyboard(QPainter& p) {
    p.drawRoundedRect(QRectF(2, 5, 20, 14), 2, 2);
    // Few keys, spaced apart: at 16 pixels a full row melts into one grey bar.
    for (qreal y : {9.0, 12.5}) {
        for (qreal x : {6.5, 10.2, 13.8, 17.5}) p.drawPoint(QPointF(x, y));
    }
    p.drawLine(QPointF(8.5, 16), QPointF(15.5, 16));
}

struct Entry {
    std::string_view symbol;
    // Symbolic names where the freedesktop naming has one; empty where no theme icon means the same.
    std::string_view themeName;
    Draw draw;
};

constexpr std::array kTable = {
    // The home and welcome windows.
    Entry{"doc.on.doc", "edit-copy-symbolic", drawDocOnDoc},
    Entry{"doc.on.clipboard", "edit-paste-symbolic", drawDocOnClipboard},
    Entry{"curlybraces", "text-x-script-symbolic", drawCurlyBraces},
    Entry{"tablecells", "x-office-spreadsheet-symbolic", drawTableCells},
    Entry{"photo.on.rectangle", "image-x-generic-symbolic", drawPhotoOnRectangle},
    Entry{"photo", "", drawPhoto},
    Entry{"photo.badge.plus", "", drawPhotoBadgePlus},
    Entry{"info.circle", "", drawInfoCircle},
    Entry{"folder", "folder-symbolic", folderShape},
    Entry{"arrow.triangle.merge", "object-merge-symbolic", drawArrowTriangleMerge},
    Entry{"folder.badge.gearshape", "folder-templates-symbolic", drawFolderBadgeGearshape},
    Entry{"point.3.connected.trianglepath.dotted", "network-workgroup-symbolic", drawConnectedPoints},
    Entry{"clock.arrow.circlepath", "document-open-recent-symbolic", drawClockArrowCirclePath},
    Entry{"bandage", "applications-engineering-symbolic", drawBandage},
    Entry{"square.and.arrow.down.on.square", "document-save-symbolic", drawSquareAndArrowDownOnSquare},
    Entry{"cursorarrow.click.2", "input-mouse-symbolic", drawCursorArrowClick},
    Entry{"lock.shield", "security-high-symbolic", drawLockShield},
    Entry{"wifi.slash", "network-wireless-offline-symbolic", drawWifiSlash},
    // The comparison windows: toolbar, pane headers, status bar, find bar, placeholders, structure view.
    Entry{"square.and.arrow.down", "document-save-symbolic", drawSquareAndArrowDown},
    Entry{"lock.fill", "changes-prevent-symbolic", drawLockFill},
    Entry{"lock.open", "changes-allow-symbolic", drawLockOpen},
    Entry{"doc", "text-x-generic-symbolic", drawDoc},
    Entry{"doc.text.magnifyingglass", "", drawDocTextMagnifyingGlass},
    Entry{"doc.badge.plus", "document-new-symbolic", drawDocBadgePlus},
    Entry{"doc.badge.arrow.up", "", drawDocBadgeArrowUp},
    Entry{"doc.badge.arrow.down", "", drawDocBadgeArrowDown},
    Entry{"arrow.clockwise", "view-refresh-symbolic", drawArrowClockwise},
    Entry{"exclamationmark.triangle.fill", "dialog-warning-symbolic", drawExclamationMarkTriangleFill},
    Entry{"exclamationmark.triangle", "dialog-warning-symbolic", drawExclamationMarkTriangle},
    Entry{"cpu", "", drawCpu},
    Entry{"checkmark", "object-select-symbolic", drawCheckmark},
    Entry{"checkmark.circle", "emblem-ok-symbolic", drawCheckmarkCircle},
    Entry{"doc.text", "text-x-generic-symbolic", drawDocText},
    Entry{"checklist", "", drawChecklist},
    Entry{"rectangle.split.2x1", "", drawRectangleSplit2x1},
    Entry{"text.word.spacing", "", drawTextWordSpacing},
    Entry{"magnifyingglass", "edit-find-symbolic", drawMagnifyingGlass},
    Entry{"chevron.up", "go-up-symbolic", drawChevronUp},
    Entry{"chevron.down", "go-down-symbolic", drawChevronDown},
    Entry{"chevron.right", "go-next-symbolic", drawChevronRight},
    Entry{"chevron.up.chevron.down", "", drawChevronUpChevronDown},
    Entry{"xmark.circle.fill", "edit-clear-symbolic", drawXmarkCircleFill},
    Entry{"arrow.right", "go-next-symbolic", drawArrowRight},
    Entry{"arrow.left", "go-previous-symbolic", drawArrowLeft},
    Entry{"arrow.left.arrow.right", "", drawArrowLeftArrowRight},
    Entry{"line.3.horizontal.decrease", "view-filter-symbolic", drawLineThreeHorizontalDecrease},
    Entry{"slider.horizontal.3", "", drawSliderHorizontalThree},
    Entry{"minus.circle", "list-remove-symbolic", drawMinusCircle},
    Entry{"equal", "", drawEqual},
    Entry{"number", "", drawNumber},
    Entry{"pencil", "document-edit-symbolic", drawPencil},
    Entry{"plus", "list-add-symbolic", drawPlus},
    Entry{"minus", "list-remove-symbolic", drawMinus},
    Entry{"key", "", drawKey},
    // The Git windows' rows and empty states.
    Entry{"pencil.circle", "", drawPencilCircle},
    Entry{"plus.circle", "", drawPlusCircle},
    Entry{"questionmark.circle", "", drawQuestionmarkCircle},
    Entry{"arrow.right.circle", "", drawArrowRightCircle},
    Entry{"clock", "", drawClock},
    // The patch window's plan rows; the filled ones are ours in every theme, so that each status
    // keeps a shape of its own.
    Entry{"checkmark.circle.fill", "", drawCheckmarkCircleFill},
    Entry{"plus.circle.fill", "", drawPlusCircleFill},
    Entry{"trash.circle.fill", "", drawTrashCircleFill},
    Entry{"xmark.circle", "", drawXmarkCircle},
    // The folder window.
    Entry{"notequal", "", drawNotEqual},
    Entry{"arrow.left.to.line", "", drawArrowLeftToLine},
    Entry{"arrow.right.to.line", "", drawArrowRightToLine},
    Entry{"questionmark.folder", "", drawQuestionmarkFolder},
    Entry{"folder.fill", "", drawFolderFill},
    Entry{"arrow.up.right.square", "", drawArrowUpRightSquare},
    Entry{"arrow.turn.down.right", "", drawArrowTurnDownRight},
    Entry{"tag", "", drawTag},
    Entry{"doc.zipper", "package-x-generic-symbolic", drawDocZipper},
    Entry{"folder.badge.questionmark", "", drawFolderBadgeQuestionmark},
    Entry{"link", "insert-link-symbolic", drawLink},
    // The folder merge window's result slot.
    Entry{"folder.badge.plus", "folder-new-symbolic", drawFolderBadgePlus},
    // The folder toolbar.
    Entry{"list.bullet", "view-list-symbolic", drawListBullet},
    Entry{"line.3.horizontal.decrease.circle", "", drawLineThreeHorizontalDecreaseCircle},
    Entry{"line.3.horizontal.decrease.circle.fill", "", drawLineThreeHorizontalDecreaseCircleFill},
    Entry{"stop.circle", "process-stop-symbolic", drawStopCircle},
    // The sync sheet's steps.
    Entry{"arrow.right.doc.on.clipboard", "", drawArrowRightDocOnClipboard},
    Entry{"arrow.left.doc.on.clipboard", "", drawArrowLeftDocOnClipboard},
    Entry{"trash", "user-trash-symbolic", drawTrash},
    // The settings tabs and the help topics.
    Entry{"textformat", "preferences-desktop-font-symbolic", drawTextFormat},
    Entry{"macwindow.on.rectangle", "", drawMacwindowOnRectangle},
    Entry{"star", "", drawStar},
    Entry{"arrow.triangle.2.circlepath", "", drawArrowTriangleTwoCirclePath},
    Entry{"terminal", "utilities-terminal-symbolic", drawTerminal},
    Entry{"square.and.arrow.up", "document-send-symbolic", drawSquareAndArrowUp},
    Entry{"keyboard", "input-keyboard-symbolic", drawKeyboard},
};

constexpr auto kNames = [] {
    std::array<std::string_view, kTable.size()> names{};
    for (std::size_t i = 0; i < kTable.size(); ++i) names[i] = kTable[i].symbol;
    return names;
}();

const Entry* find(std::string_view symbol) noexcept {
    auto found = std::find_if(kTable.begin(), kTable.end(), [&](const Entry& entry) { return entry.symbol == symbol; });
    return found == kTable.end() ? nullptr : &*found;
}

int devicePixels(int size, qreal devicePixelRatio) {
    return std::max(1, static_cast<int>(std::ceil(size * devicePixelRatio)));
}

QPixmap drawn(const Entry& entry, int pixels, const QColor& color) {
    const QString key = QStringLiteral("brindleaf.symbol/%1/%2/%3")
                            .arg(QLatin1String(entry.symbol.data(), entry.symbol.size()))
                            .arg(pixels)
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'));
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return cached;

    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixels / 24.0, pixels / 24.0);
    // At small sizes a thin line turns into grey smear: keep strokes at least 1.25 device pixels wide.
    const qreal width = std::max(1.7, 1.25 * 24.0 / pixels);
    // Drawn opaque, then made translucent as a whole, so that crossing strokes do not darken.
    painter.setPen(QPen(QColor(color.rgb()), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    entry.draw(painter);
    if (color.alpha() < 255) {
        painter.resetTransform();
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(image.rect(), QColor(0, 0, 0, color.alpha()));
    }
    painter.end();
    QPixmap result = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, result);
    return result;
}

// The theme's icon for the entry in `color`; null when the theme has none.
QPixmap themed(const Entry& entry, int pixels, const QColor& color) {
    if (entry.themeName.empty()) return {};
    const QIcon icon = QIcon::fromTheme(QString::fromLatin1(entry.themeName.data(), entry.themeName.size()));
    if (icon.isNull()) return {};
    const QPixmap source = icon.pixmap(QSize(pixels, pixels), 1.0);
    if (source.isNull()) return {};
    // The theme's pixmaps are cached by Qt, so their key names the recoloured result too.
    const QString key = QStringLiteral("brindleaf.themed/%1/%2/%3")
                            .arg(source.cacheKey())
                            .arg(pixels)
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'));
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return cached;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(0, 0, pixels, pixels), source);
    // Symbolic icons are one-colour shapes: keep the shape, take our colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    QPixmap result = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, result);
    return result;
}

QPixmap render(const Entry& entry, int pixels, const QColor& color) {
    QPixmap result = themed(entry, pixels, color);
    return result.isNull() ? drawn(entry, pixels, color) : result;
}

// Paints a table entry in the palette's colour for the mode at whatever size and pixel ratio it is asked for.
class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(const Entry& entry, Tone tone, std::optional<QColor> fixed = std::nullopt)
        : m_entry(entry), m_tone(tone), m_fixed(fixed) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State /*state*/) override {
        const int side = std::min(rect.width(), rect.height());
        if (side <= 0) return;
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap image = render(m_entry, devicePixels(side, ratio), colorFor(mode));
        image.setDevicePixelRatio(ratio);
        QRect target(0, 0, side, side);
        target.moveCenter(rect.center());
        painter->drawPixmap(target, image);
    }

    // `size` is in device pixels here; QIcon sets the pixel ratio on what it returns.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State /*state*/) override {
        const int side = std::min(size.width(), size.height());
        if (side <= 0) return {};
        return render(m_entry, side, colorFor(mode));
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap result = pixmap(size, mode, state);
        result.setDevicePixelRatio(scale);
        return result;
    }

    QSize actualSize(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QString key() const override { return QStringLiteral("brindleaf.symbol"); }
    QIconEngine* clone() const override { return new SymbolIconEngine(m_entry, m_tone, m_fixed); }
    QString iconName() override { return QString::fromLatin1(m_entry.symbol.data(), m_entry.symbol.size()); }
    bool isNull() override { return false; }

private:
    QColor colorFor(QIcon::Mode mode) const {
        // On a selected row a symbol of its own colour could vanish into the selection (a blue
        // folder on the blue highlight): it takes the selection's text colour there, as text does.
        if (!m_fixed || mode == QIcon::Selected) return color(mode, m_tone);
        QColor result = *m_fixed;
        if (mode == QIcon::Disabled) result.setAlphaF(result.alphaF() * 0.45f);
        return result;
    }

    const Entry& m_entry;
    Tone m_tone;
    std::optional<QColor> m_fixed;
};

// Keeps a label's symbol pixmap in step with the look; a child of the label.
class LabelSymbol final : public QObject {
public:
    static constexpr QLatin1StringView kObjectName{"brindleafLabelSymbol"};

    LabelSymbol(QLabel* label, const Entry& entry, int size, Tone tone)
        : QObject(label), m_label(label), m_icon(new SymbolIconEngine(entry, tone)), m_size(size) {
        setObjectName(kObjectName);
        label->installEventFilter(this);
        update();
    }

    void update() {
        m_label->setPixmap(m_icon.pixmap(QSize(m_size, m_size), m_label->devicePixelRatioF(),
                                         m_label->isEnabled() ? QIcon::Normal : QIcon::Disabled));
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_label) {
            switch (event->type()) {
                case QEvent::ApplicationPaletteChange:
                case QEvent::PaletteChange:
                case QEvent::EnabledChange:
                case QEvent::ScreenChangeInternal: update(); break;
                default: break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLabel* m_label;
    QIcon m_icon;
    int m_size;
};

}  // namespace

std::span<const std::string_view> allSymbols() noexcept {
    return kNames;
}

bool isKnown(std::string_view symbol) noexcept {
    return find(symbol) != nullptr;
}

std::string_view themeName(std::string_view symbol) noexcept {
    const Entry* entry = find(symbol);
    return entry ? entry->themeName : std::string_view();
}

QPixmap pixmap(std::string_view symbol, int size, const QColor& color, qreal devicePixelRatio) {
    const Entry* entry = find(symbol);
    if (!entry || size <= 0) return {};
    QPixmap result = render(*entry, devicePixels(size, devicePixelRatio), color);
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

QPixmap drawnPixmap(std::string_view symbol, int size, const QColor& color, qreal devicePixelRatio) {
    const Entry* entry = find(symbol);
    if (!entry || size <= 0) return {};
    QPixmap result = drawn(*entry, devicePixels(size, devicePixelRatio), color);
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

QIcon icon(std::string_view symbol, Tone tone) {
    const Entry* entry = find(symbol);
    return entry ? QIcon(new SymbolIconEngine(*entry, tone)) : QIcon();
}

QIcon icon(std::string_view symbol, const QColor& color) {
    const Entry* entry = find(symbol);
    return entry ? QIcon(new SymbolIconEngine(*entry, Tone::primary, color)) : QIcon();
}

QColor color(QIcon::Mode mode, Tone tone) {
    const QPalette palette = QGuiApplication::palette();
    switch (mode) {
        case QIcon::Disabled: {
            QColor dimmed = palette.color(QPalette::Disabled, QPalette::WindowText);
            if (dimmed == palette.color(QPalette::Active, QPalette::WindowText)) dimmed.setAlphaF(0.45f);
            return dimmed;
        }
        case QIcon::Selected: return palette.color(QPalette::Active, QPalette::HighlightedText);
        case QIcon::Normal:
        case QIcon::Active: break;
    }
    switch (tone) {
        case Tone::primary: break;
        case Tone::secondary: return palette.color(QPalette::Active, QPalette::PlaceholderText);
        case Tone::tertiary: {
            QColor faint = palette.color(QPalette::Active, QPalette::PlaceholderText);
            faint.setAlphaF(faint.alphaF() * 0.6f);
            return faint;
        }
    }
    return palette.color(QPalette::Active, QPalette::WindowText);
}

void showInLabel(QLabel* label, std::string_view symbol, int size, Tone tone) {
    const Entry* entry = find(symbol);
    if (!label) return;
    // A label shows one symbol: the one it showed before stops following the look.
    delete label->findChild<QObject*>(LabelSymbol::kObjectName, Qt::FindDirectChildrenOnly);
    if (!entry || size <= 0) {
        label->setPixmap(QPixmap());
        return;
    }
    new LabelSymbol(label, *entry, size, tone);
}

QPixmap applicationIcon(int size, qreal devicePixelRatio) {
    const int pixels = devicePixels(size, devicePixelRatio);
    QIcon themedIcon = QIcon::fromTheme(QStringLiteral("brindleaf"));
    if (QPixmap result = themedIcon.isNull() ? QPixmap() : themedIcon.pixmap(QSize(pixels, pixels), 1.0);
        !result.isNull()) {
        result.setDevicePixelRatio(devicePixelRatio);
        return result;
    }
    QPixmap result(pixels, pixels);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixels / 64.0, pixels / 64.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x4a, 0x8f, 0x5c));
    painter.drawRoundedRect(QRectF(4, 8, 26, 48), 3, 3);
    painter.setBrush(QColor(0xc9, 0x85, 0x3a));
    painter.drawRoundedRect(QRectF(34, 8, 26, 48), 3, 3);
    painter.setPen(QPen(Qt::white, 3));
    painter.drawLine(QLineF(10, 20, 24, 20));
    painter.drawLine(QLineF(10, 28, 24, 28));
    painter.drawLine(QLineF(40, 20, 54, 20));
    painter.drawLine(QLineF(40, 36, 54, 36));
    painter.end();
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

}  // namespace brindleaf::SymbolImages
