#pragma once

#include <string>
#include <string_view>

#include <QColor>
#include <QFrame>
#include <QString>
#include <QWidget>

#include "app/base/display_text.h"
#include "core/base/pane_side.h"

namespace brindleaf::ViewText {

inline QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A title for a menu item or button: "&" is a mnemonic marker there, so a literal one is doubled.
inline QString actionTitle(std::string_view text) {
    return q(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

inline std::string sideTitle(PaneSide side) {
    return side == PaneSide::left ? "Left" : "Right";
}
inline std::string lowerSideTitle(PaneSide side) {
    return side == PaneSide::left ? "left" : "right";
}

// A tooltip that shows file-derived text as it is: tooltips guess at rich text, so the text is
// escaped and marked as rich text explicitly; it is cut to what can be laid out in time.
inline QString plainToolTip(const QString& text) {
    if (text.isEmpty()) return text;
    return QStringLiteral("<p style='white-space:pre'>") + DisplayText::shortened(text).toHtmlEscaped() +
           QStringLiteral("</p>");
}

// The muted colour of secondary texts and icons.
inline QColor secondaryColor(const QWidget& widget) {
    return widget.palette().color(QPalette::PlaceholderText);
}

inline QColor orange() {
    return QColor(0xFF, 0x95, 0x00);
}

inline QColor green() {
    return QColor(0x34, 0xC7, 0x59);
}

// Names a control for tests and assistive technologies.
inline void name(QWidget* widget, const char* objectName, const QString& accessibleName) {
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setAccessibleName(accessibleName);
}

// A one-pixel horizontal line between parts of a window.
inline QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// A one-pixel vertical line between two sides.
inline QFrame* verticalDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedWidth(1);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

}  // namespace brindleaf::ViewText
