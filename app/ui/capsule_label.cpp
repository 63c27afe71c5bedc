/*
 * Paints a label as a filled capsule with an optional symbol before its text, replacing QLabel's
 * own painting. The size hint and the painting use the same paddings and symbol width, so a change
 * to one must be made in the other or the text is cut off.
 */
#include "app/ui/capsule_label.h"

#include <QPainter>
#include <QPainterPath>

#include "app/shell/symbol_images.h"

namespace brindleaf {

namespace {
constexpr int kHorizontalPadding = 5;
constexpr int kVerticalPadding = 1;
}  // namespace

CapsuleLabel::CapsuleLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CapsuleLabel::setColors(QColor text, QColor fill) {
    m_text = text;
    m_fill = fill;
    update();
}

void CapsuleLabel::setSymbol(std::string_view symbol) {
    if (m_symbol == symbol) return;
    m_symbol = symbol;
    // The symbol takes part in the width, so the layout has to ask for the size hint again; a
    // repaint alone would keep the old size.
    updateGeometry();
    update();
}

QSize CapsuleLabel::sizeHint() const {
    QFontMetrics metrics(font());
    // A square as high as the font plus a gap of 3, the distance `paintEvent` moves the text.
    int iconWidth = m_symbol.empty() ? 0 : metrics.height() + 3;
    return {metrics.horizontalAdvance(text()) + iconWidth + 2 * kHorizontalPadding,
            metrics.height() + 2 * kVerticalPadding};
}

void CapsuleLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side keeps the antialiased edge within the widget.
    QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, m_fill);
    QRect content = rect().adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding, -kVerticalPadding);
    if (!m_symbol.empty()) {
        int side = QFontMetrics(font()).height();
        painter.drawPixmap(QRect(content.left(), content.top() + (content.height() - side) / 2, side, side),
                           SymbolImages::pixmap(m_symbol, side, m_text, devicePixelRatioF()));
        content.setLeft(content.left() + side + 3);
    }
    painter.setPen(m_text);
    painter.setFont(font());
    painter.drawText(content, Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace brindleaf
