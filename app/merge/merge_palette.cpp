/*
 * Maps a conflict colour role and an appearance to a fixed opaque QColor, darker for the two dark
 * appearances and lighter for the rest; nothing is cached, so a call builds its colour anew.
 */
#include "app/merge/merge_palette.h"

namespace brindleaf::MergePalette {

namespace {

QColor grey(double white) {
    return QColor::fromRgbF(static_cast<float>(white), static_cast<float>(white), static_cast<float>(white));
}

QColor rgb(double red, double green, double blue) {
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue));
}

}  // namespace

QColor color(Colour colour, DiffPalette::Appearance appearance) {
    // High-contrast appearances take the same two sets.
    const bool dark =
        appearance == DiffPalette::Appearance::dark || appearance == DiffPalette::Appearance::highContrastDark;
    switch (colour) {
        case Colour::left: return dark ? rgb(0.13, 0.22, 0.38) : rgb(0.84, 0.91, 1.0);
        case Colour::right: return dark ? rgb(0.28, 0.17, 0.40) : rgb(0.93, 0.87, 1.0);
        case Colour::base: return dark ? grey(0.22) : grey(0.93);
        case Colour::marker: return dark ? grey(0.17) : grey(0.88);
    }
    // Reached only with a value outside the enumerators, since each case returns; the caller then
    // gets an invalid QColor.
    return {};
}

}  // namespace brindleaf::MergePalette
