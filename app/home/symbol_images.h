#pragma once

#include <string_view>

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace brindleaf {

// Symbol images by the names the windows use ("folder", "doc.on.doc"): the icon theme's symbolic
// icon where the theme has one, else a drawing of our own; either way in one given colour.
namespace SymbolImages {

// The freedesktop icon-theme name standing for a symbol; empty when there is none.
std::string_view themeName(std::string_view symbol) noexcept;
// Whether we draw the symbol ourselves when the theme lacks it.
bool hasFallback(std::string_view symbol) noexcept;

// The symbol in `color`, `size` device-independent pixels square, for a screen of `devicePixelRatio`.
QPixmap pixmap(std::string_view symbol, int size, const QColor& color, qreal devicePixelRatio = 1.0);
QIcon icon(std::string_view symbol, const QColor& color, int size = 18);

// The application's own icon (two pages side by side), `size` pixels square.
QPixmap applicationIcon(int size, qreal devicePixelRatio = 1.0);

}  // namespace SymbolImages

}  // namespace brindleaf
