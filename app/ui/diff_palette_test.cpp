#include "app/ui/diff_palette.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/shell/app_appearance.h"

namespace brindleaf {
namespace {

using DiffPalette::Colour;

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double luminance(const QColor& colour) {
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The changed words of a changed line stand out from the line, and the pane's text stays readable on
// the line and on the words, in both looks the application paints with.
TEST(DiffPalette, ChangedWordsStandOutAndTheirTextStaysReadable) {
    for (AppAppearances::Look look : {AppAppearances::Look::light, AppAppearances::Look::dark}) {
        const QPalette palette = AppAppearances::palette(look);
        const DiffPalette::Appearance appearance = DiffPalette::appearance(palette);
        EXPECT_EQ(appearance,
                  look == AppAppearances::Look::dark ? DiffPalette::Appearance::dark : DiffPalette::Appearance::light);
        SCOPED_TRACE(look == AppAppearances::Look::dark ? "dark" : "light");
        const QColor line = DiffPalette::color(Colour::changedFill, appearance);
        const QColor words = DiffPalette::color(Colour::changedEmphasis, appearance);
        const QColor text = palette.color(QPalette::Text);
        ASSERT_EQ(line.alphaF(), 1.0);
        ASSERT_EQ(words.alphaF(), 1.0);
        EXPECT_GE(contrast(words, line), 3.0);
        EXPECT_GE(contrast(text, words), 4.5);
        EXPECT_GE(contrast(text, line), 4.5);
    }
}

}  // namespace
}  // namespace brindleaf
