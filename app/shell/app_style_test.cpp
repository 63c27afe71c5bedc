/*
 * Checks the style by what it paints: each test gives a widget the style and a palette, grabs it
 * into an image and measures pixels. Boxes and menu edges are judged by contrast ratio against
 * their background, checked buttons by their colour distance from unchecked ones. Every test runs
 * in the light and the dark look, because the style takes different branches depending on how
 * light the palette's colours are.
 */
#include "app/shell/app_style.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyleFactory>
#include <QToolButton>

#include "app/shell/app_appearance.h"
#include "app/shell/test_application.h"

namespace brindleaf {
namespace {

// Relative luminance as WCAG defines it: each channel is made linear first, then weighted by how
// bright the eye sees it. Black gives 0 and white gives 1.
double luminance(const QColor& colour) {
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// The WCAG contrast ratio, the same in either argument order. Equal colours give 1; black on white
// gives (1 + 0.05) / (0 + 0.05) = 21.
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
    // Without this the item has no check indicator, and there would be no box to measure.
    item->setCheckable(true);
    item->setChecked(false);
    menu.adjustSize();
    const QImage image = menu.grab().toImage();
    const QRect row = menu.actionGeometry(item);
    // Taken near the right end of the row, clear of the box and the title, so it shows the
    // background as painted.
    const QColor background = image.pixelColor(row.right() - 4, row.center().y());
    // 1 is the lowest possible ratio, so any pixel that differs in luminance raises it.
    double best = 1;
    for (int y = row.top(); y <= row.bottom(); ++y) {
        for (int x = row.left(); x < row.left() + 26; ++x)
            best = std::max(best, contrast(image.pixelColor(x, y), background));
    }
    return best;
}

TEST(AppStyle, AnUncheckedMenuItemShowsItsBoxInBothLooks) {
    testing::application();
    // Widgets do not take ownership of a style set on them, so it is declared first and outlives
    // them.
    AppStyle style;
    for (AppAppearances::Look look : {AppAppearances::Look::light, AppAppearances::Look::dark}) {
        SCOPED_TRACE(look == AppAppearances::Look::dark ? "dark" : "light");
        // On a white background, with luminance 1, a ratio of 3 needs a box pixel of luminance
        // 0.30 or less: 1.05 / 3 - 0.05.
        EXPECT_GE(boxContrast(style, look), 3.0);
    }
}

// Unchecked boxes outside menus show their box too: a list's checkable rows (the sync sheet's steps)
// and a plain check box.
TEST(AppStyle, UncheckedBoxesInListsAndCheckBoxesShowTheirBoxInBothLooks) {
    testing::application();
    AppStyle style;
    for (AppAppearances::Look look : {AppAppearances::Look::light, AppAppearances::Look::dark}) {
        SCOPED_TRACE(look == AppAppearances::Look::dark ? "dark" : "light");
        const QPalette palette = AppAppearances::palette(look);
        // The strongest contrast against the background in the 24 points left of the title.
        auto strongest = [](const QImage& image, const QRect& area, const QColor& background) {
            double best = 1;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                // The width check matters for the lone check box, whose image can be narrower than
                // 24 pixels; reading outside an image gives an invalid colour.
                for (int x = area.left(); x < area.left() + 24 && x < image.width(); ++x)
                    best = std::max(best, contrast(image.pixelColor(x, y), background));
            }
            return best;
        };
        {
            QListWidget list;
            list.setStyle(&style);
            list.setPalette(palette);
            auto* item = new QListWidgetItem(QString(), &list);  // the box alone, as in a column of its own
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            list.resize(200, 60);
            list.show();
            // Lets the list handle its show and layout events before its row is measured.
            QCoreApplication::processEvents();
            // The viewport is grabbed, not the list, because visualItemRect gives viewport
            // coordinates; the list's frame would shift them.
            const QImage image = list.viewport()->grab().toImage();
            const QRect row = list.visualItemRect(item);
            EXPECT_GE(strongest(image, row, image.pixelColor(row.right() - 4, row.center().y())), 3.0) << "list row";
        }
        {
            QCheckBox box;  // the box alone
            box.setStyle(&style);
            box.setPalette(palette);
            box.adjustSize();
            const QImage image = box.grab().toImage();
            const QRect all = image.rect();
            // The box may fill the whole image, leaving no sure background pixel to sample, so the
            // palette's window colour serves as the reference.
            EXPECT_GE(strongest(image, all, palette.color(QPalette::Window)), 3.0) << "check box";
        }
    }
}

// The chosen segment of a two-button control stands out from the other in both looks.
TEST(AppStyle, ACheckedButtonStandsOutFromAnUncheckedOne) {
    testing::application();
    AppStyle style;
    for (AppAppearances::Look look : {AppAppearances::Look::light, AppAppearances::Look::dark}) {
        SCOPED_TRACE(look == AppAppearances::Look::dark ? "dark" : "light");
        for (bool tool : {false, true}) {
            SCOPED_TRACE(tool ? "tool button" : "push button");
            // Builds a new button for each state, alike in all but the check, so that the same
            // pixel can be compared in both images.
            auto grabbed = [&](bool checked) {
                std::unique_ptr<QAbstractButton> button;
                if (tool)
                    button = std::make_unique<QToolButton>();
                else
                    button = std::make_unique<QPushButton>();
                button->setStyle(&style);
                button->setPalette(AppAppearances::palette(look));
                button->setCheckable(true);
                button->setChecked(checked);
                button->resize(80, 26);
                return button->grab().toImage();
            };
            const QImage on = grabbed(true), off = grabbed(false);
            // Row 13 is the middle of the 26 pixel height, and column 8 lies inside the left
            // border. The buttons have no text, so both samples show the panel's fill.
            const QColor a = on.pixelColor(8, 13), b = off.pixelColor(8, 13);
            // The sum of the three channel differences, from 0 to 765. A shift of 20 in every
            // channel just reaches the 60 asked for below.
            const int distance =
                std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
            // The style adds its tint only when the button colour's lightness is under 128; for a
            // lighter one, Fusion's own shading has to make the difference.
            EXPECT_GE(distance, 60) << a.name().toStdString() << " " << b.name().toStdString();
        }
    }
}

// A menu over a window of its own colour keeps a visible edge, in the dark look as in the light one.
TEST(AppStyle, AMenuShowsItsEdgeAgainstTheWindowBehindIt) {
    testing::application();
    AppStyle style;
    for (AppAppearances::Look look : {AppAppearances::Look::light, AppAppearances::Look::dark}) {
        SCOPED_TRACE(look == AppAppearances::Look::dark ? "dark" : "light");
        const QPalette palette = AppAppearances::palette(look);
        QMenu menu;
        menu.setStyle(&style);
        menu.setPalette(palette);
        menu.addAction(QStringLiteral("Show Whitespace"));
        menu.addAction(QStringLiteral("Wrap Lines"));
        menu.adjustSize();
        const QImage image = menu.grab().toImage();
        const QColor window = palette.color(QPalette::Window);
        // The middle of each side is sampled, which keeps the corners out of the measurement.
        const int midX = image.width() / 2, midY = image.height() / 2;
        for (QPoint edge :
             {QPoint(0, midY), QPoint(image.width() - 1, midY), QPoint(midX, 0), QPoint(midX, image.height() - 1)}) {
            SCOPED_TRACE(QStringLiteral("%1,%2").arg(edge.x()).arg(edge.y()).toStdString());
            // Each side must pass by itself, so an edge missing on one side fails. Over a window
            // of luminance 0.02, a ratio of 1.8 needs an edge of at least 0.076: 1.8 * 0.07 -
            // 0.05.
            EXPECT_GE(contrast(image.pixelColor(edge), window), 1.8) << image.pixelColor(edge).name().toStdString();
        }
    }
}

}  // namespace
}  // namespace brindleaf
