#pragma once

#include <span>
#include <string_view>

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QLabel;

namespace brindleaf {

// Symbol images by the names every window uses ("folder", "doc.on.doc"): each name is an SVG drawing
// of our own in the `symbols/` folder of the window kind that shows it (shared ones in `shell/symbols/`
// and `ui/symbols/`), and may have a freedesktop icon-theme name beside it (`theme_names.txt`). The
// theme's icon is used, recoloured, where the theme has one; otherwise our drawing, which is vector and
// so sharp at any size and pixel ratio.
namespace SymbolImages {

// Every name, sorted.
std::span<const std::string_view> allSymbols() noexcept;
// Whether `symbol` is a known name; unknown names give empty images.
bool isKnown(std::string_view symbol) noexcept;
// The freedesktop icon-theme name standing for a symbol; empty when no theme names one.
std::string_view themeName(std::string_view symbol) noexcept;

// The symbol in `color`, `size` device-independent pixels square, for a screen of `devicePixelRatio`;
// a null pixmap for an unknown name.
QPixmap pixmap(std::string_view symbol, int size, const QColor& color, qreal devicePixelRatio = 1.0);
// Only our drawing, whatever the icon theme holds.
QPixmap drawnPixmap(std::string_view symbol, int size, const QColor& color, qreal devicePixelRatio = 1.0);

// How strongly a symbol stands out: the text colour, or the muted colours of secondary and tertiary texts.
enum class Tone { primary, secondary, tertiary };

// The symbol in the application palette's colour for `tone` at the time it is painted, so it follows
// the light and dark looks; dimmed when disabled, in the highlighted text colour when selected. A null
// icon for an unknown name.
QIcon icon(std::string_view symbol, Tone tone = Tone::primary);
// The symbol in one colour in every look, for badges in a colour of their own; dimmed when disabled,
// in the selection's text colour when selected.
QIcon icon(std::string_view symbol, const QColor& color);
// The colour `icon` paints a symbol in for a mode.
QColor color(QIcon::Mode mode, Tone tone = Tone::primary);

// Shows the symbol in `label`, `size` pixels square, painted again when the look, the label's enabled
// state or its screen changes (a label's pixmap is otherwise fixed when set).
void showInLabel(QLabel* label, std::string_view symbol, int size, Tone tone = Tone::primary);

// The application's own icon (two pages side by side), `size` pixels square.
QPixmap applicationIcon(int size, qreal devicePixelRatio = 1.0);

}  // namespace SymbolImages

}  // namespace brindleaf
