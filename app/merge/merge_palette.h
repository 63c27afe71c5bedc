#pragma once

#include <QColor>

#include "app/ui/diff_palette.h"

namespace brindleaf {

// The colours of conflict blocks, in the result editor and the conflict panel. Each is picked for
// the appearance it is drawn in, so a change of appearance needs only a redraw.
namespace MergePalette {

enum class Colour { left, right, base, marker };

QColor color(Colour colour, DiffPalette::Appearance appearance);

}  // namespace MergePalette

}  // namespace brindleaf
