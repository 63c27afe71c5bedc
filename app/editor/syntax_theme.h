#pragma once

#include <cstdint>

#include <QColor>

#include "app/ui/diff_palette.h"
#include "core/text/syntax_tokens.h"

class QWidget;

namespace brindleaf {

// The text colour of each kind of syntax token, in a light and a dark variant chosen when drawing.
// High-contrast appearances take the variant of the plain appearance they are closest to.
namespace SyntaxTheme {

QColor color(SyntaxTokenKind kind, DiffPalette::Appearance appearance);
QColor color(SyntaxTokenKind kind, const QWidget& widget);

}  // namespace SyntaxTheme

}  // namespace brindleaf
