#pragma once

#include <QColor>
#include <QPalette>
#include <QRectF>

#include "core/diff/diff_block.h"

class QPainter;
class QWidget;

namespace brindleaf {

// The colours of differences, shared by every window. Each colour has a light, a dark and two
// high-contrast variants; the variant is chosen when drawing, from the palette of the widget being
// drawn, so a change of appearance needs only a redraw.
namespace DiffPalette {

enum class Appearance { light, dark, highContrastLight, highContrastDark };

enum class Colour {
    insertedFill,
    deletedFill,
    changedFill,
    movedFill,
    movedAccent,
    syncPointAccent,
    changedEmphasis,
    insertedAccent,
    deletedAccent,
    changedAccent,
    spacerFill,
    gutterBackground,
    searchMatch,
    currentSearchMatch,
    lineNumber,
    separator,
    currentOutline,
};

// Dark when the palette's base is dark; high contrast when its text stands out from the base
// almost as far as black from white.
Appearance appearance(const QPalette& palette);

QColor color(Colour colour, Appearance appearance);
QColor color(Colour colour, const QWidget& widget);
QColor withAlpha(QColor colour, double alpha);
// The contrast ratio of two opaque colours as the accessibility guidelines define it (1 to 21).
double contrast(const QColor& a, const QColor& b);

// The fill and accent of a block kind (transparent for equal).
Colour fill(DiffBlockKind kind);
Colour accent(DiffBlockKind kind);
QColor fillColor(DiffBlockKind kind, Appearance appearance);
QColor accentColor(DiffBlockKind kind, Appearance appearance);

// Spacer rows: the spacer fill with diagonal hatching on the lines x + y = 7k in the kind's
// accent, so the hatching of neighbouring rectangles joins up.
void drawSpacer(QPainter& painter, const QRectF& rect, DiffBlockKind kind, Appearance appearance);

}  // namespace DiffPalette

}  // namespace brindleaf
