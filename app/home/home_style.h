#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

// The type sizes and foreground levels the home window and the welcome sheet share.
namespace brindleaf::HomeStyle {

enum class TextStyle { largeTitle, title, title3, headline, subheadline, body, callout, caption };

QFont font(const QFont& base, TextStyle style, bool semibold = false);
// The text colour at the secondary and the tertiary level, over the window colour.
QColor secondary(const QPalette& palette);
QColor tertiary(const QPalette& palette);
// Whether the palette is the dark look.
bool isDark(const QPalette& palette);
// The side column's background: one step from the window colour.
QColor sidebarBackground(const QPalette& palette);
// Sets the widget's text colour.
void setForeground(QWidget* widget, const QColor& color);

}  // namespace brindleaf::HomeStyle
