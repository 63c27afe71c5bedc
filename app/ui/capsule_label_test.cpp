/*
 * Renders a badge to an image and counts pixels near the text colour, to show that symbol and text
 * are both painted, side by side, whichever was set first. Widths are checked against a plain
 * label with the same text, so no font size is written into the test.
 */
#include "app/ui/capsule_label.h"

#include <gtest/gtest.h>

#include <QImage>
#include <functional>

#include "app/shell/test_application.h"

namespace brindleaf {
namespace {

// Pixels of `image` within `rect` close to `colour`.
int pixelsNear(const QImage& image, const QRect& rect, const QColor& colour) {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The tolerance lets slightly blended edge pixels count. White stays out for orange,
            // as their blue channels are 255 apart.
            if (std::abs(pixel.red() - colour.red()) < 40 && std::abs(pixel.green() - colour.green()) < 40 &&
                std::abs(pixel.blue() - colour.blue()) < 40)
                ++count;
        }
    }
    return count;
}

TEST(CapsuleLabel, ABadgeKeepsBothItsSymbolAndItsTextInTheTextColour) {
    testing::application();
    const QColor orange(0xFF, 0x95, 0x00);
    struct Case {
        const char* name;
        std::function<void(CapsuleLabel&)> build;
    };
    const Case cases[] = {
        {"text, then symbol",
         [](CapsuleLabel& badge) {
             badge.setText("Missing on Disk");
             badge.setSymbol("exclamationmark.triangle.fill");
         }},
        {"symbol, then text",
         [](CapsuleLabel& badge) {
             badge.setSymbol("exclamationmark.triangle.fill");
             badge.setText("Missing on Disk");
         }},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        CapsuleLabel badge;
        badge.setColors(orange, QColor(255, 255, 255));
        // Needs no colours, as it is measured and not painted.
        CapsuleLabel plain;
        plain.setText("Missing on Disk");
        entry.build(badge);
        EXPECT_EQ(badge.text(), "Missing on Disk");
        EXPECT_EQ(badge.symbol(), "exclamationmark.triangle.fill");
        const int side = badge.fontMetrics().height();
        EXPECT_EQ(badge.sizeHint().width(), plain.sizeHint().width() + side + 3);

        badge.resize(badge.sizeHint());
        const QImage image = badge.grab().toImage();
        // The symbol comes first, in the text's colour, and the text follows it.
        const QRect symbolArea(5, 0, side, image.height());
        // A sixth of the square is enough, since a symbol leaves much of its square unfilled. With
        // a side of 16 that is more than 42 pixels.
        EXPECT_GT(pixelsNear(image, symbolArea, orange), side * side / 6);
        // Starts after the left padding of 5, the symbol and the gap of 3; the 13 taken from the
        // width is both paddings and that gap.
        const QRect textArea(5 + side + 3, 0, image.width() - side - 13, image.height());
        EXPECT_GT(pixelsNear(image, textArea, orange), 0);

        // An empty symbol must give back its width and the gap too.
        badge.setSymbol("");
        EXPECT_EQ(badge.sizeHint(), plain.sizeHint());
    }
}

}  // namespace
}  // namespace brindleaf
