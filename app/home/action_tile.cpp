/*
 * Lays out a button from plain labels and paints the card, shadow and border behind them itself.
 * The constructor builds the labels once; after that updateSymbol redraws the symbol square and
 * changeEvent recolours the labels when the palette changes. Entering and leaving only steer
 * m_hover, whose ticks ask for a repaint, and paintEvent turns its value into shadow depth and
 * border colour. The visible card is smaller than the widget, and hitButton limits clicks to that
 * same shape.
 */
#include "app/home/action_tile.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

#include "app/home/home_session.h"
#include "app/home/home_style.h"
#include "app/home/home_widgets.h"
#include "app/shell/symbol_images.h"
#include "app/ui/view_text.h"

namespace brindleaf {

using HomeStyle::TextStyle;
using HomeWidgets::plainLabel;

ActionTile::ActionTile(HomeAction action, QWidget* parent) : QAbstractButton(parent), m_action(action) {
    setObjectName(QStringLiteral("homeTile_") + ViewText::q(action.id()));
    setAccessibleName(ViewText::q(action.title()));
    setAccessibleDescription(ViewText::q(action.detail()));
    setToolTip(QString());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    m_symbol = new QLabel;
    m_symbol->setFixedSize(34, 34);
    top->addWidget(m_symbol, 0, Qt::AlignTop);
    top->addStretch(1);
    // An action without a shortcut gets no hint label at all, so later code has to look for the
    // label by name and cope with its absence.
    if (std::string hint = HomeSession::shortcutHint(action); !hint.empty()) {
        QLabel* label = plainLabel(QString::fromStdString(hint));
        QFont mono = HomeStyle::font(font(), TextStyle::caption);
        mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                          QStringLiteral("Noto Sans Mono"), QStringLiteral("monospace")});
        mono.setStyleHint(QFont::Monospace);
        label->setFont(mono);
        label->setObjectName(QStringLiteral("shortcutHint"));
        top->addWidget(label, 0, Qt::AlignTop);
    }
    // The symbol label has no parent until here: adding the row to the tile's own layout makes the
    // tile its parent, and the findChildren calls below depend on that.
    column->addLayout(top);
    QLabel* title = plainLabel(ViewText::q(action.title()));
    title->setObjectName(QStringLiteral("tileTitle"));
    title->setFont(HomeStyle::font(font(), TextStyle::headline));
    column->addWidget(title);
    QLabel* detail = plainLabel(ViewText::q(action.detail()));
    detail->setObjectName(QStringLiteral("tileDetail"));
    detail->setFont(HomeStyle::font(font(), TextStyle::caption));
    detail->setWordWrap(true);
    detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Two lines, always: every tile is as high as the others, and a longer detail is cut.
    detail->setFixedHeight(QFontMetrics(detail->font()).lineSpacing() * 2 + 3);
    column->addWidget(detail);
    // Runs after the last label is added, so that mouse events over each of them go to the button
    // instead.
    for (QLabel* label : findChildren<QLabel*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_hover.setDuration(150);
    m_hover.setEasingCurve(QEasingCurve::OutCubic);
    m_hover.setStartValue(0.0);
    m_hover.setEndValue(1.0);
    connect(&m_hover, &QVariantAnimation::valueChanged, this, [this] { update(); });
    updateSymbol();
    // Colours the labels for the first time. The null event skips the base class and the symbol,
    // which was drawn just above.
    changeEvent(nullptr);
}

// Draws in logical units on a pixmap sized in device pixels. At a ratio of 2 the pixmap is 68 by
// 68 and the painter scales by 2, so the 34 by 34 square fills it; at 1.25 the cast cuts 42.5 to
// 42.
void ActionTile::updateSymbol() {
    const qreal ratio = devicePixelRatioF();
    QPixmap square(static_cast<int>(34 * ratio), static_cast<int>(34 * ratio));
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(ratio, ratio);
    QColor tint = m_action.tint(HomeStyle::isDark(palette()));
    QLinearGradient gradient(0, 0, 0, 34);
    gradient.setColorAt(0, tint.lighter(118));
    gradient.setColorAt(1, tint);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(0, 0, 34, 34), 9, 9);
    // 8 + 18 + 8 = 34, which centres the symbol in the square.
    painter.drawPixmap(QPointF(8, 8), SymbolImages::pixmap(m_action.symbol(), 18, Qt::white, ratio));
    painter.end();
    // Set only after painting: a painter opened on a pixmap that already has the ratio scales by
    // itself, and the scale call above would then apply twice.
    square.setDevicePixelRatio(ratio);
    m_symbol->setPixmap(square);
}

// A null event stands for the constructor's first call. Real events other than a palette change go
// to the base class and stop there.
void ActionTile::changeEvent(QEvent* event) {
    if (event) QAbstractButton::changeEvent(event);
    if (event && event->type() != QEvent::PaletteChange) return;
    // The tint depends on whether the palette is dark, so the square is redrawn along with the
    // text colours.
    if (event) updateSymbol();
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->objectName() == QLatin1String("tileDetail"))
            HomeStyle::setForeground(label, HomeStyle::secondary(palette()));
        else if (label->objectName() == QLatin1String("shortcutHint"))
            HomeStyle::setForeground(label, HomeStyle::tertiary(palette()));
    }
}

QSize ActionTile::sizeHint() const {
    return QSize(kMinimumWidth, layout()->sizeHint().height());
}

// Equal to the hint, so a layout that respects it keeps the tile at least kMinimumWidth wide.
QSize ActionTile::minimumSizeHint() const {
    return sizeHint();
}

void ActionTile::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // Starting an animation that is already running does nothing, so coming back during the
    // fade-out only turns it round at its present value, without a jump to 0.
    m_hover.setDirection(QAbstractAnimation::Forward);
    m_hover.start();
}

void ActionTile::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hover.setDirection(QAbstractAnimation::Backward);
    m_hover.start();
}

// Uses the same insets and radius as the card in paintEvent, so clicks on the shadow margin or
// outside the rounded corners do not count. Change both together.
bool ActionTile::hitButton(const QPoint& position) const {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -4), 12, 12);
    return shape.contains(position);
}

void ActionTile::paintEvent(QPaintEvent*) {
    // The animation's value counts only while it runs. At rest the pointer decides, so the tile
    // settles at exactly 0 or 1.
    const double hover =
        m_hover.state() == QAbstractAnimation::Running ? m_hover.currentValue().toDouble() : (underMouse() ? 1.0 : 0.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF tile = QRectF(rect()).adjusted(2, 1, -2, -4);
    // Shadow: a few soft layers below the tile, deeper while hovered.
    const double opacity = 0.05 + 0.09 * hover;
    const double offset = 1 + 2 * hover;
    // From 2 layers at rest through 4 at half hover to 6 at full hover.
    const int layers = 2 + static_cast<int>(4 * hover);
    for (int i = layers; i >= 1; --i) {
        // The opacity is shared among the layers: alpha is 6 at rest (12.75 / 2) and 5 at full
        // hover (35.7 / 6), so the shadow deepens by having more layers, not darker ones.
        QColor shadow(0, 0, 0, static_cast<int>(255 * opacity / layers));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(tile.translated(0, offset).adjusted(-i * 0.5, -i * 0.3, i * 0.5, i * 0.6), 12 + i,
                                12 + i);
    }
    // The pen is still Qt::NoPen from the loop, which runs at least twice, so the card is filled
    // without an outline.
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(tile, 12, 12);
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.08f);
    if (hover > 0) {
        QColor tint = m_action.tint(HomeStyle::isDark(palette()));
        // Starts from the resting border's 0.08 and reaches 0.6; half way it is 0.3 + 0.04 = 0.34.
        tint.setAlphaF(static_cast<float>(0.6 * hover + 0.08 * (1 - hover)));
        border = tint;
    }
    // Comes last so that keyboard focus wins over the hover tint.
    if (hasFocus()) border = palette().color(QPalette::Highlight);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // A pen of width 1 is centred on its path, so half a unit of inset keeps the line inside the
    // card, and the radius shrinks from 12 to 11.5 to match.
    painter.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
}

}  // namespace brindleaf
