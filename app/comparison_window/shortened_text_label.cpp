/*
 * Draws a one-line label cut with an ellipsis to the width it has, while text() keeps the full
 * string.
 */
#include "app/comparison_window/shortened_text_label.h"

#include <QPainter>

namespace brindleaf {

ShortenedTextLabel::ShortenedTextLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), m_mode(mode) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ShortenedTextLabel::minimumSizeHint() const {
    // Three ellipses wide, so a layout may squeeze the label below its text's width.
    return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("…")) * 3, QLabel::minimumSizeHint().height()};
}

void ShortenedTextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    // Shortened anew at each paint, following resizes.
    QString shown = fontMetrics().elidedText(text(), m_mode, contentsRect().width());
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shown);
}

}  // namespace brindleaf
