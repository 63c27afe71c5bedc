/*
 * Turns a symbol name into a square pixmap or icon in one colour. `pixmap` looks the name up in a
 * table of icon-theme names and recolours the theme's icon if there is one; otherwise it scales a
 * painter to a 24-unit grid and lets `drawSymbol` draw the shape with strokes. `icon` bundles two
 * such pixmaps for normal and double-density screens. The application icon takes the same two
 * routes, but keeps its own colours and draws on a 64-unit grid.
 */
#include "app/home/symbol_images.h"

#include <array>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

namespace brindleaf::SymbolImages {

namespace {

struct Entry {
    std::string_view symbol;
    std::string_view themeName;
};

// Each symbol here also has a branch in `drawSymbol`, and `hasFallback` depends on that: it only
// looks in this table. A name added here alone would be reported as drawable and come out as the
// plain square.
constexpr std::array<Entry, 15> kTable = {{
    {"doc.on.doc", "edit-copy-symbolic"},
    {"doc.on.clipboard", "edit-paste-symbolic"},
    {"curlybraces", "text-x-script-symbolic"},
    {"tablecells", "x-office-spreadsheet-symbolic"},
    {"photo.on.rectangle", "image-x-generic-symbolic"},
    {"folder", "folder-symbolic"},
    {"arrow.triangle.merge", "object-merge-symbolic"},
    {"folder.badge.gearshape", "folder-templates-symbolic"},
    {"point.3.connected.trianglepath.dotted", "network-workgroup-symbolic"},
    {"clock.arrow.circlepath", "document-open-recent-symbolic"},
    {"bandage", "applications-engineering-symbolic"},
    {"square.and.arrow.down.on.square", "document-save-symbolic"},
    {"cursorarrow.click.2", "input-mouse-symbolic"},
    {"lock.shield", "security-high-symbolic"},
    {"wifi.slash", "network-wireless-offline-symbolic"},
}};

using Draw = void (*)(QPainter&);

// Outlines a folder with its tab at the top left: the top edge runs at 5.5, slopes down between x
// 9.5 and 11.5 and goes on at 8.5. Shared by the plain folder and the one with a badge.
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

// Draws a rounded rectangle in front of what is already there. Clear mode erases whatever it
// covers, so the brush matters only for filling the area, not for its colour. The erased shape is
// one unit larger on each side, which leaves a gap of that width around the new outline; without
// it the lines behind would show through.
void clearAndStroke(QPainter& p, const QRectF& rect, qreal radius) {
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setBrush(Qt::black);
    p.drawRoundedRect(rect.adjusted(-1, -1, 1, 1), radius, radius);
    p.restore();
    p.drawRoundedRect(rect, radius, radius);
}

// Expects a painter scaled to the 24-unit grid, with a round pen in the wanted colour and no
// brush. Branches that set a brush put the old state back before they end. Later shapes paint over
// earlier ones, so the order of calls within a branch matters.
void drawSymbol(std::string_view symbol, QPainter& p) {
    if (symbol == "doc.on.doc") {
        p.drawRoundedRect(QRectF(8.5, 3, 11, 14), 2, 2);
        clearAndStroke(p, QRectF(4.5, 7, 11, 14), 2);
    } else if (symbol == "doc.on.clipboard") {
        p.drawRoundedRect(QRectF(5, 5, 14, 16), 2, 2);
        clearAndStroke(p, QRectF(9, 3, 6, 4), 1);
        p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
        p.drawLine(QPointF(8.5, 16), QPointF(13.5, 16));
    } else if (symbol == "curlybraces") {
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(19);
        font.setBold(true);
        p.setFont(font);
        // The box is 23 units high, not 24, which lifts the centred text by half a unit.
        p.drawText(QRectF(0, 0, 24, 23), Qt::AlignCenter, QStringLiteral("{}"));
    } else if (symbol == "tablecells") {
        p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        p.drawLine(QPointF(3, 9.7), QPointF(21, 9.7));
        p.drawLine(QPointF(3, 14.3), QPointF(21, 14.3));
        p.drawLine(QPointF(9, 5), QPointF(9, 19));
        p.drawLine(QPointF(15, 5), QPointF(15, 19));
    } else if (symbol == "photo.on.rectangle") {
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
    } else if (symbol == "folder") {
        folderShape(p);
    } else if (symbol == "arrow.triangle.merge") {
        QPainterPath path;
        path.moveTo(6, 21);
        path.lineTo(6, 15);
        path.cubicTo(6, 11, 12, 11, 12, 8);
        path.moveTo(18, 21);
        path.lineTo(18, 15);
        path.cubicTo(18, 11, 12, 11, 12, 8);
        path.lineTo(12, 3.5);
        path.moveTo(8.5, 7);
        path.lineTo(12, 3.5);
        path.lineTo(15.5, 7);
        p.drawPath(path);
    } else if (symbol == "folder.badge.gearshape") {
        folderShape(p);
        QPointF centre(17, 16.5);
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setBrush(Qt::black);
        // Cuts a round hole in the folder for the badge; its radius of 5.5 leaves room around the
        // teeth, which end at 4.6.
        p.drawEllipse(centre, 5.5, 5.5);
        p.restore();
        p.drawEllipse(centre, 2.6, 2.6);
        for (int i = 0; i < 8; ++i) {
            // Eight teeth, 45 degrees apart. For i = 2 the angle is 90 degrees and the tooth runs
            // from (17, 19.7) to (17, 21.1), downwards because y grows towards the bottom.
            qreal angle = i * M_PI / 4;
            p.drawLine(centre + QPointF(std::cos(angle), std::sin(angle)) * 3.2,
                       centre + QPointF(std::cos(angle), std::sin(angle)) * 4.6);
        }
    } else if (symbol == "point.3.connected.trianglepath.dotted") {
        const QPointF a(6, 6), b(18, 8), c(10, 18.5);
        QPen pen = p.pen();
        QPen dotted = pen;
        dotted.setStyle(Qt::DotLine);
        p.setPen(dotted);
        p.drawLine(a, b);
        p.drawLine(b, c);
        p.drawLine(c, a);
        // The solid pen comes back before the dots, whose outlines would otherwise be dotted too.
        // They are drawn last and cover the line ends.
        p.setPen(pen);
        p.setBrush(pen.color());
        for (QPointF point : {a, b, c}) p.drawEllipse(point, 2.6, 2.6);
        p.setBrush(Qt::NoBrush);
    } else if (symbol == "clock.arrow.circlepath") {
        QRectF circle(4, 4, 16, 16);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. From
        // 120 degrees a sweep of 300 ends at 60, leaving a gap at the top.
        p.drawArc(circle, 120 * 16, 300 * 16);
        // The point where the arc starts, about (8, 5.07), where the arrowhead goes. The sine is
        // subtracted because arc angles go anticlockwise while y grows downwards.
        QPointF end(12 + 8 * std::cos(120 * M_PI / 180), 12 - 8 * std::sin(120 * M_PI / 180));
        p.drawLine(end, end + QPointF(-3.2, -0.2));
        p.drawLine(end, end + QPointF(0.4, -3.2));
        p.drawLine(QPointF(12, 8), QPointF(12, 12));
        p.drawLine(QPointF(12, 12), QPointF(15, 14));
    } else if (symbol == "bandage") {
        p.save();
        // With the origin moved to the centre, the strip can be laid out flat around (0, 0); the
        // negative angle then turns it anticlockwise, right end up.
        p.translate(12, 12);
        p.rotate(-45);
        p.drawRoundedRect(QRectF(-10, -4, 20, 8), 4, 4);
        p.drawRect(QRectF(-3.5, -4, 7, 8));
        p.setBrush(p.pen().color());
        for (QPointF dot : {QPointF(-1.3, -1.3), QPointF(1.3, -1.3), QPointF(-1.3, 1.3), QPointF(1.3, 1.3)})
            p.drawEllipse(dot, 0.5, 0.5);
        p.restore();
    } else if (symbol == "square.and.arrow.down.on.square") {
        QPainterPath tray;
        tray.moveTo(8, 9);
        tray.lineTo(5, 9);
        tray.lineTo(5, 21);
        tray.lineTo(19, 21);
        tray.lineTo(19, 9);
        tray.lineTo(16, 9);
        p.drawPath(tray);
        p.drawLine(QPointF(12, 2.5), QPointF(12, 15));
        p.drawLine(QPointF(8.5, 11.5), QPointF(12, 15));
        p.drawLine(QPointF(15.5, 11.5), QPointF(12, 15));
    } else if (symbol == "cursorarrow.click.2") {
        QPainterPath arrow;
        arrow.moveTo(10, 9);
        arrow.lineTo(10, 21);
        arrow.lineTo(13, 18);
        arrow.lineTo(15.5, 22);
        arrow.lineTo(17.2, 21);
        arrow.lineTo(14.8, 17);
        arrow.lineTo(19, 16.5);
        arrow.closeSubpath();
        p.drawPath(arrow);
        p.drawLine(QPointF(10, 2.5), QPointF(10, 5.5));
        p.drawLine(QPointF(4, 8.5), QPointF(7, 8.5));
        p.drawLine(QPointF(5.5, 4), QPointF(7.5, 6));
        p.drawLine(QPointF(14.5, 4), QPointF(12.5, 6));
    } else if (symbol == "lock.shield") {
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
        // The upper half of an ellipse centred on (12, 11), so both ends of the shackle meet the
        // top edge of the lock's body.
        p.drawArc(QRectF(10, 8, 4, 6), 0, 180 * 16);
    } else if (symbol == "wifi.slash") {
        QPointF centre(12, 19);
        for (qreal radius : {4.5, 9.0, 13.5}) {
            // Each arc spans 45 to 135 degrees, a quarter circle opening upwards from the dot.
            p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 45 * 16, 90 * 16);
        }
        p.setBrush(p.pen().color());
        p.drawEllipse(centre, 1.2, 1.2);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(4, 3), QPointF(20, 21));
    } else {
        // Unknown names: a plain rounded square, so that a row never loses its alignment.
        p.drawRoundedRect(QRectF(5, 5, 14, 14), 3, 3);
    }
}

}  // namespace

// Compares whole names, case included. The result points into the constant table, so it stays
// valid after `symbol` is gone.
std::string_view themeName(std::string_view symbol) noexcept {
    for (const Entry& entry : kTable) {
        if (entry.symbol == symbol) return entry.themeName;
    }
    return {};
}

bool hasFallback(std::string_view symbol) noexcept {
    return !themeName(symbol).empty();
}

QPixmap pixmap(std::string_view symbol, int size, const QColor& color, qreal devicePixelRatio) {
    // Rounded up so that a fractional scale never gives too few pixels: 18 at 1.25 is 22.5 and
    // becomes 23.
    const int pixels = static_cast<int>(std::ceil(size * devicePixelRatio));
    QPixmap result(pixels, pixels);
    result.fill(Qt::transparent);
    std::string_view name = themeName(symbol);
    QIcon themed = name.empty() ? QIcon() : QIcon::fromTheme(QString::fromLatin1(name.data(), name.size()));
    // Stays null when the name is not in the table or the theme has no such icon, and that selects
    // the drawing below.
    QPixmap themedPixmap = themed.isNull() ? QPixmap() : themed.pixmap(QSize(pixels, pixels));
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!themedPixmap.isNull()) {
        // Symbolic icons are one-colour shapes: painted, then recoloured.
        painter.drawPixmap(result.rect(), themedPixmap);
        // SourceIn keeps the alpha already painted and takes only the colour from the fill, so
        // soft edges survive. Used on an empty pixmap it would leave nothing, hence the icon
        // first.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(result.rect(), color);
    } else {
        // The pen is scaled along with the shapes: at 36 pixels the factor is 1.5 and the 1.7-unit
        // line is 2.55 pixels wide.
        painter.scale(pixels / 24.0, pixels / 24.0);
        QPen pen(color, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        drawSymbol(symbol, painter);
    }
    painter.end();
    // Set only after painting has ended: until then the pixmap has a ratio of 1, and the code
    // above can work in real pixels.
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

QIcon icon(std::string_view symbol, const QColor& color, int size) {
    QIcon result;
    // At the default size of 18 these are 18 and 36 pixels wide. The colour is baked in, so a new
    // colour needs a new icon.
    result.addPixmap(pixmap(symbol, size, color, 1.0));
    result.addPixmap(pixmap(symbol, size, color, 2.0));
    return result;
}

QPixmap applicationIcon(int size, qreal devicePixelRatio) {
    const int pixels = static_cast<int>(std::ceil(size * devicePixelRatio));
    QIcon themed = QIcon::fromTheme(QStringLiteral("brindleaf"));
    // A theme's application icon is returned in its own colours, without the recolouring that
    // symbols get.
    if (QPixmap result = themed.isNull() ? QPixmap() : themed.pixmap(QSize(pixels, pixels)); !result.isNull()) {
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
    // The pages share a line at 20, while the second sits at 28 on the left and 36 on the right,
    // so they look like differing texts.
    painter.drawLine(QLineF(10, 20, 24, 20));
    painter.drawLine(QLineF(10, 28, 24, 28));
    painter.drawLine(QLineF(40, 20, 54, 20));
    painter.drawLine(QLineF(40, 36, 54, 36));
    painter.end();
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

}  // namespace brindleaf::SymbolImages
