#pragma once

#include <QProxyStyle>

namespace brindleaf {

// The style the application paints with: Fusion, with the check boxes of menus outlined so that an
// unchecked item shows its box in the dark look too (Fusion draws the outline a shade darker than
// the window, which a dark menu swallows), checked buttons tinted with the selection colour in the
// dark look, where Fusion's darker shade of them does not show, and menus given a lighter edge in
// the dark look, where Fusion's dark one melts into the window behind.
class AppStyle : public QProxyStyle {
    Q_OBJECT

public:
    // Over Fusion; the style is given to the application, which owns it.
    AppStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace brindleaf
