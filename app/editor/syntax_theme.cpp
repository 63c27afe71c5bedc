#include "app/editor/syntax_theme.h"

#include <array>

#include <QWidget>

namespace brindleaf {

namespace SyntaxTheme {

namespace {

struct Variants {
    std::uint32_t light;
    std::uint32_t dark;
};

// In the order of `SyntaxTokenKind`. The dark colours are light enough to keep 3:1 on the bright
// highlight of changed words, not only on the dark base.
constexpr std::array<Variants, 8> kColours = {{
    {0x9B2393, 0xFFA8D8},  // keyword
    {0x0B4F79, 0x5DD8FF},  // type
    {0xC41A16, 0xFFB0A0},  // string
    {0x5D6C79, 0xBBC2C8},  // comment
    {0x1C00CF, 0xD2C16E},  // number
    {0x815F03, 0xFFAF75},  // attribute
    {0x326D74, 0x7FD6BE},  // property
    {0x0F68A0, 0x8CCDE6},  // tag
}};

}  // namespace

QColor color(SyntaxTokenKind kind, DiffPalette::Appearance appearance) {
    const auto index = static_cast<std::size_t>(kind);
    if (index >= kColours.size()) return QColor();
    const bool dark =
        appearance == DiffPalette::Appearance::dark || appearance == DiffPalette::Appearance::highContrastDark;
    return QColor::fromRgb(static_cast<QRgb>(dark ? kColours[index].dark : kColours[index].light));
}

QColor color(SyntaxTokenKind kind, const QWidget& widget) {
    return color(kind, DiffPalette::appearance(widget.palette()));
}

}  // namespace SyntaxTheme

}  // namespace brindleaf
