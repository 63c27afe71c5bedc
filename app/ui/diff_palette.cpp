#include "app/ui/diff_palette.h"

#include <array>
#include <cmath>
#include <optional>

#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <QWidget>

namespace brindleaf {

namespace DiffPalette {

namespace {

struct Rgba {
    double r, g, b, a;
};

struct Variants {
    Rgba light;
    Rgba dark;
    std::optional<Rgba> highContrastLight;
    std::optional<Rgba> highContrastDark;
};

QColor make(const Rgba& c) {
    return QColor::fromRgbF(c.r, c.g, c.b, c.a);
}

// In the order of `Colour`; the last three follow the widget's own palette.
const std::array<Variants, 14>& table() {
    static const std::array<Variants, 14> colours = {{
        {{0.86, 0.96, 0.87, 1}, {0.12, 0.26, 0.15, 1}, Rgba{0.68, 0.90, 0.71, 1}, Rgba{0.10, 0.40, 0.18, 1}},
        {{1.0, 0.89, 0.89, 1}, {0.32, 0.13, 0.14, 1}, Rgba{1.0, 0.74, 0.74, 1}, Rgba{0.50, 0.12, 0.14, 1}},
        // Dark: as light as the base, told apart by its hue, so that the changed words on it can
        // stand out 3:1 while the text keeps 4.5:1 on both.
        {{1.0, 0.96, 0.79, 1}, {0.157, 0.106, 0.0, 1}, Rgba{1.0, 0.88, 0.52, 1}, Rgba{0.45, 0.36, 0.05, 1}},
        {{0.91, 0.88, 1.0, 1}, {0.22, 0.18, 0.36, 1}, Rgba{0.80, 0.74, 1.0, 1}, Rgba{0.30, 0.22, 0.52, 1}},
        {{0.45, 0.33, 0.85, 1}, {0.66, 0.56, 1.0, 1}, Rgba{0.32, 0.18, 0.72, 1}, Rgba{0.76, 0.68, 1.0, 1}},
        {{0.0, 0.52, 0.58, 1}, {0.30, 0.80, 0.85, 1}, Rgba{0.0, 0.38, 0.44, 1}, Rgba{0.45, 0.92, 0.96, 1}},
        // Changed words: 3:1 against the changed line's fill, the text 4.5:1 on them.
        {{0.714, 0.498, 0.02, 1}, {0.545, 0.38, 0.016, 1}, Rgba{0.95, 0.62, 0.08, 1}, Rgba{0.72, 0.53, 0.04, 1}},
        {{0.15, 0.62, 0.26, 1}, {0.32, 0.80, 0.44, 1}, Rgba{0.04, 0.42, 0.14, 1}, Rgba{0.45, 0.92, 0.56, 1}},
        {{0.84, 0.22, 0.22, 1}, {0.96, 0.43, 0.43, 1}, Rgba{0.66, 0.04, 0.04, 1}, Rgba{1.0, 0.56, 0.56, 1}},
        {{0.82, 0.58, 0.02, 1}, {0.96, 0.77, 0.26, 1}, Rgba{0.56, 0.36, 0.0, 1}, Rgba{1.0, 0.86, 0.38, 1}},
        {{0.955, 0.955, 0.96, 1}, {0.14, 0.14, 0.15, 1}, std::nullopt, std::nullopt},
        {{0.965, 0.965, 0.97, 1}, {0.13, 0.13, 0.14, 1}, std::nullopt, std::nullopt},
        {{1.0, 0.86, 0.2, 0.45}, {0.95, 0.8, 0.15, 0.35}, std::nullopt, std::nullopt},
        {{1.0, 0.62, 0.05, 0.75}, {1.0, 0.62, 0.1, 0.7}, std::nullopt, std::nullopt},
    }};
    return colours;
}

bool isDark(Appearance appearance) {
    return appearance == Appearance::dark || appearance == Appearance::highContrastDark;
}

}  // namespace

Appearance appearance(const QPalette& palette) {
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    const bool dark = base.lightnessF() < 0.5;
    const bool highContrast = std::abs(base.lightnessF() - text.lightnessF()) > 0.97;
    if (dark) return highContrast ? Appearance::highContrastDark : Appearance::dark;
    return highContrast ? Appearance::highContrastLight : Appearance::light;
}

QColor color(Colour colour, Appearance appearance) {
    switch (colour) {
        case Colour::lineNumber:
            return isDark(appearance) ? QColor::fromRgbF(1, 1, 1, 0.3) : QColor::fromRgbF(0, 0, 0, 0.3);
        case Colour::separator:
            return isDark(appearance) ? QColor::fromRgbF(1, 1, 1, 0.1) : QColor::fromRgbF(0, 0, 0, 0.1);
        case Colour::currentOutline:
            return isDark(appearance) ? QColor::fromRgbF(0.04, 0.52, 1.0) : QColor::fromRgbF(0.0, 0.48, 1.0);
        default: break;
    }
    const Variants& v = table()[static_cast<std::size_t>(colour)];
    switch (appearance) {
        case Appearance::highContrastDark: return make(v.highContrastDark.value_or(v.dark));
        case Appearance::highContrastLight: return make(v.highContrastLight.value_or(v.light));
        case Appearance::dark: return make(v.dark);
        case Appearance::light: break;
    }
    return make(v.light);
}

QColor color(Colour colour, const QWidget& widget) {
    return color(colour, appearance(widget.palette()));
}

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Colour fill(DiffBlockKind kind) {
    switch (kind) {
        case DiffBlockKind::inserted: return Colour::insertedFill;
        case DiffBlockKind::deleted: return Colour::deletedFill;
        default: return Colour::changedFill;
    }
}

Colour accent(DiffBlockKind kind) {
    switch (kind) {
        case DiffBlockKind::inserted: return Colour::insertedAccent;
        case DiffBlockKind::deleted: return Colour::deletedAccent;
        default: return Colour::changedAccent;
    }
}

QColor fillColor(DiffBlockKind kind, Appearance appearance) {
    return kind == DiffBlockKind::equal ? QColor(Qt::transparent) : color(fill(kind), appearance);
}

QColor accentColor(DiffBlockKind kind, Appearance appearance) {
    return kind == DiffBlockKind::equal ? QColor(Qt::transparent) : color(accent(kind), appearance);
}

namespace {

// The part of `rect` that can reach the device: a spacer may be millions of pixels tall while one
// repaint shows a few rows of it, and the hatching costs a stroke per 7 pixels.
QRectF exposedPart(const QPainter& painter, const QRectF& rect) {
    QRectF area = rect;
    if (painter.hasClipping()) area &= painter.clipBoundingRect();
    bool invertible = false;
    const QTransform fromDevice = painter.combinedTransform().inverted(&invertible);
    const QPaintDevice* device = painter.device();
    // A picture has no bounds of its own.
    if (invertible && device && device->devType() != QInternal::Picture && device->width() > 0 && device->height() > 0)
        area &= fromDevice.mapRect(QRectF(0, 0, device->width(), device->height()));
    return area;
}

}  // namespace

void drawSpacer(QPainter& painter, const QRectF& rect, DiffBlockKind kind, Appearance appearance) {
    if (!(rect.height() > 0) || !(rect.width() > 0)) return;
    const QRectF area = exposedPart(painter, rect);
    if (!(area.height() > 0) || !(area.width() > 0)) return;
    painter.fillRect(area, color(Colour::spacerFill, appearance));
    if (kind == DiffBlockKind::equal) return;
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The strokes lie on the lines x + y = t, t a multiple of 7 counted from the whole rectangle,
    // so the hatching is the same however much of it is drawn. Each runs a little past the exposed
    // part (the clip cuts it) and strokes just outside it are kept for their antialiased edge.
    const double margin = 2;
    const double first = std::floor((rect.left() + rect.top()) / 7) * 7;
    const double from = std::max(first, first + std::floor((area.left() + area.top() - margin - first) / 7) * 7);
    const double end = std::min(rect.right() + rect.bottom(), area.right() + area.bottom() + margin);
    QPainterPath path;
    for (double t = from; t < end; t += 7) {
        const double top = std::max(area.top(), t - area.right()) - margin;
        const double bottom = std::min(area.bottom(), t - area.left()) + margin;
        path.moveTo(t - top, top);
        path.lineTo(t - bottom, bottom);
    }
    painter.setPen(QPen(withAlpha(accentColor(kind, appearance), 0.28), 1.0));
    painter.drawPath(path);
    painter.restore();
}

}  // namespace DiffPalette

}  // namespace brindleaf
