#include "app/ui/diff_palette.h"

#include <gtest/gtest.h>

#include "app/shell/app_appearance.h"

namespace brindleaf {
namespace {

using DiffPalette::Colour;
using DiffPalette::contrast;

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
