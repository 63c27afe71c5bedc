/*
 * Derives the fonts and colours of the home screens from the base font and palette handed in. Text
 * levels mix the window text colour into the window colour, and the side background shifts the
 * window colour by how dark it is. Nothing is kept between calls, so a caller asks again after its
 * palette changes.
 */
#include "app/home/home_style.h"

#include <QWidget>

namespace brindleaf::HomeStyle {

namespace {

// Mixes each channel on its own; amount is the share of over, from 0 to 1. White over black at
// 0.62 gives 0.62 in every channel. Alpha is not carried over.
QColor blend(const QColor& over, const QColor& under, double amount) {
    return QColor::fromRgbF(static_cast<float>(over.redF() * amount + under.redF() * (1 - amount)),
                            static_cast<float>(over.greenF() * amount + under.greenF() * (1 - amount)),
                            static_cast<float>(over.blueF() * amount + under.blueF() * (1 - amount)));
}

}  // namespace

QFont font(const QFont& base, TextStyle style, bool semibold) {
    QFont result = base;
    // A font sized in pixels reports -1 points, so 10 stands in and a title comes out at 16.
    qreal size = base.pointSizeF() > 0 ? base.pointSizeF() : 10;
    switch (style) {
        case TextStyle::largeTitle: size *= 2.2; break;
        case TextStyle::title: size *= 1.6; break;
        case TextStyle::title3: size *= 1.3; break;
        case TextStyle::headline:
            size *= 1.05;
            semibold = true;
            break;
        case TextStyle::subheadline: size *= 0.92; break;
        case TextStyle::body: break;
        case TextStyle::callout: size *= 0.96; break;
        case TextStyle::caption: size *= 0.85; break;
    }
    result.setPointSizeF(size);
    if (semibold) result.setWeight(QFont::DemiBold);
    return result;
}

QColor secondary(const QPalette& palette) {
    return blend(palette.color(QPalette::WindowText), palette.color(QPalette::Window), 0.62);
}

QColor tertiary(const QPalette& palette) {
    return blend(palette.color(QPalette::WindowText), palette.color(QPalette::Window), 0.42);
}

bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor sidebarBackground(const QPalette& palette) {
    QColor window = palette.color(QPalette::Window);
    return isDark(palette) ? window.lighter(118) : window.darker(104);
}

void setForeground(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

}  // namespace brindleaf::HomeStyle
