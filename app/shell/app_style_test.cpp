#include "app/shell/app_style.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QImage>
#include <QMenu>
#include <QStyleFactory>

#include "app/shell/app_appearance.h"
#include "app/shell/test_application.h"

namespace brindleaf {
namespace {

double luminance(const QColor& colour) {
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast against the item's background within the box area left of its title.
double boxContrast(QStyle& style, AppAppearances::Look look) {
    QMenu menu;
    menu.setStyle(&style);
    menu.setPalette(AppAppearances::palette(look));
    QAction* item = menu.addAction(QStringLiteral("Show Whitespace"));
    item->setCheckable(true);
    item->setChecked(false);
    menu.adjustSize();
    const QImage image = menu.grab().toImage();
    const QRect row = menu.actionGeometry(item);
    const QColor background = image.pixelColor(row.right() - 4, row.center().y());
    double best = 1;
    for (int y = row.top(); y <= row.bottom(); ++y) {
        for (int x = row.left(); x < row.left() + 26; ++x)
            best = std::max(best, contrast(image.pixelColor(x, y), background));
    }
    return best;
}

TEST(AppStyle, AnUncheckedMenuItemShowsItsBoxInBothLooks) {
    testing::application();
    AppStyle style;
    for (AppAppearances::Look look : {AppAppearances::Look::light, AppAppearances::Look::dark}) {
        SCOPED_TRACE(look == AppAppearances::Look::dark ? "dark" : "light");
        EXPECT_GE(boxContrast(style, look), 3.0);
    }
}

}  // namespace
}  // namespace brindleaf
