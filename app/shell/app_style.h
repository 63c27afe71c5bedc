#pragma once

#include <QProxyStyle>

namespace brindleaf {

// The style the application paints with: Fusion, with check boxes (of menus, lists and windows)
// outlined so that an unchecked one shows its box in both looks (Fusion draws the outline a shade
// off the background, which a dark menu or list swallows), checked buttons tinted with the selection colour in the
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
