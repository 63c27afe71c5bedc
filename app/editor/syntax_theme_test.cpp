#include "app/editor/syntax_theme.h"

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

// Keywords, strings and comments in a dark pane were hard to read on the changed words' highlight:
// every token colour keeps 3:1 on the pane's base and on each tint a change paints under it.
TEST(SyntaxTheme, EveryTokenColourStaysReadableOnEveryChangeTintOfTheDarkLook) {
    const QPalette palette = AppAppearances::palette(AppAppearances::Look::dark);
    const DiffPalette::Appearance appearance = DiffPalette::appearance(palette);
    ASSERT_EQ(appearance, DiffPalette::Appearance::dark);
    const std::pair<const char*, QColor> backgrounds[] = {
        {"base", palette.color(QPalette::Base)},
        {"changed line", DiffPalette::color(Colour::changedFill, appearance)},
        {"changed words", DiffPalette::color(Colour::changedEmphasis, appearance)},
        {"inserted", DiffPalette::color(Colour::insertedFill, appearance)},
        {"deleted", DiffPalette::color(Colour::deletedFill, appearance)},
        {"moved", DiffPalette::color(Colour::movedFill, appearance)},
    };
    for (SyntaxTokenKind kind : kAllSyntaxTokenKinds) {
        const QColor ink = SyntaxTheme::color(kind, appearance);
        for (const auto& [name, background] : backgrounds) {
            ASSERT_EQ(background.alphaF(), 1.0) << name;
            EXPECT_GE(contrast(ink, background), 3.0)
                << "kind " << static_cast<int>(kind) << " " << ink.name().toStdString() << " on " << name;
        }
    }
}

}  // namespace
}  // namespace brindleaf
