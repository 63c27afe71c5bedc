#include "app/editor/syntax_theme.h"

#include <gtest/gtest.h>

#include "app/shell/app_appearance.h"

namespace brindleaf {
namespace {

using DiffPalette::Colour;
using DiffPalette::contrast;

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
