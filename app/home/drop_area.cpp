/*
 * Shows a dashed frame with a symbol and a text, and hands drags over to the session. The drop
 * target reports a drag to the session, the session's change signal asks for a repaint, and
 * paintEvent reads the state back, so no copy of the highlight is kept here. The session is held
 * as a plain pointer and read at each paint, so it must outlive the area.
 */
#include "app/home/drop_area.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/home/home_session.h"
#include "app/home/home_style.h"
#include "app/home/home_widgets.h"
#include "app/shell/symbol_images.h"
#include "app/ui/file_drop_target.h"

namespace brindleaf {

using HomeWidgets::plainLabel;

DropArea::DropArea(HomeSession* session, QWidget* parent) : QWidget(parent), m_session(session) {
    setObjectName(QStringLiteral("homeDropArea"));
    setAccessibleName(QStringLiteral("Drop area for two files, two folders, or a patch"));
    // The highlight is the session's: the area paints it from there.
    auto* drop = new FileDropTarget(this, [session](const FileDrag& drag) { return session->drop(drag.urls); });
    drop->setOnTargetedChanged([session](bool targeted) { session->setTargeted(targeted); });
    setMinimumHeight(110);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(6);
    column->addStretch(1);
    m_symbol = new QLabel;
    m_symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(m_symbol, 0, Qt::AlignHCenter);
    QLabel* text =
        plainLabel(QStringLiteral("Drop two files or two folders here to compare them, or a patch to apply it"));
    text->setObjectName(QStringLiteral("dropText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(1);
    connect(session, &HomeSession::isTargetedChanged, this, [this] { update(); });
    // Comes after the text is in the layout, because updateSymbol finds that label among the
    // children by its name.
    updateSymbol();
}

void DropArea::updateSymbol() {
    QColor secondary = HomeStyle::secondary(palette());
    m_symbol->setPixmap(SymbolImages::pixmap("square.and.arrow.down.on.square", 30, secondary, devicePixelRatioF()));
    if (auto* text = findChild<QLabel*>(QStringLiteral("dropText"))) HomeStyle::setForeground(text, secondary);
}

void DropArea::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) updateSymbol();
}

void DropArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool targeted = m_session->isTargeted();
    QColor colour = targeted ? palette().color(QPalette::Highlight) : HomeStyle::secondary(palette());
    // 0.35 * 1.6 gives an alpha of 0.56 for the resting frame; the highlight keeps its full
    // colour.
    if (!targeted) colour.setAlphaF(0.35f * 1.6f);
    const qreal width = targeted ? 2 : 1;
    QPen pen(colour, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Dash lengths count in pen widths. Dividing by the width keeps 6 units drawn and 4 left out
    // in both states: at width 2 the pattern is {3, 2}.
    pen.setDashPattern({6 / width, 4 / width});
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen straddles its path, so half its width of inset keeps the frame from being cut off at
    // the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 12, 12);
}

}  // namespace brindleaf
