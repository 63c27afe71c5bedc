#include "app/shell/app_style.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace brindleaf {

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    const bool buttonPanel = element == PE_PanelButtonCommand || element == PE_PanelButtonTool;
    if (buttonPanel && (option->state & State_On) && option->palette.color(QPalette::Button).lightness() < 128) {
        // Fusion shades a pressed-in (checked) button a little darker, which a dark button colour
        // hides: the chosen segment of a control looked like the others.
        QColor tint = option->palette.color(QPalette::Highlight);
        tint.setAlphaF(0.55);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(tint);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(1, 1, -1, -1), 2, 2);
        painter->restore();
        return;
    }
    const bool menuEdge = element == PE_PanelMenu || element == PE_FrameMenu;
    if (menuEdge && option->palette.color(QPalette::Window).lightness() < 128) {
        // Fusion outlines a menu a shade darker than the window, which vanishes over a dark window:
        // a lighter edge keeps the menu apart from what lies behind it.
        painter->save();
        painter->setPen(QPen(option->palette.color(QPalette::Light).lighter(130), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRect(option->rect).adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorItemViewItemCheck) return;
    // The placeholder grey stands out from a menu's, a list's and a window's background in both
    // looks, where Fusion's outline is a shade off the background.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    // A little darker in the light look, where a box stands on the grey window too.
    QColor edge = option->palette.color(QPalette::PlaceholderText);
    if (option->palette.color(QPalette::Window).lightness() >= 128) edge = edge.darker(115);
    painter->setPen(QPen(edge, 1));
    painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
    painter->restore();
}

}  // namespace brindleaf
