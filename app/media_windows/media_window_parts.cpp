/*
 * Builds, switches, scrolls and paints the pieces that the media windows have in common. The
 * functions keep no state of their own: each works on the widgets it is handed, and the builders
 * return raw pointers that Qt's parent ownership cleans up. Key handling reports whether a key was
 * used, so a caller can pass the rest on. Badge painting takes its fill from the same colour
 * function that callers can use directly.
 */
#include "app/media_windows/media_window_parts.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "app/ui/diff_palette.h"
#include "app/ui/view_text.h"

namespace brindleaf::MediaWindowParts {

// Both headers get stretch 1 and the line between them none, so spare width is split evenly
// between the sides. The row layout starts without a parent and belongs to `column` once added.
void addSideHeaders(QVBoxLayout& column, QWidget* left, QWidget* right, QWidget* content) {
    auto* headers = new QHBoxLayout;
    headers->setSpacing(0);
    headers->addWidget(left, 1);
    headers->addWidget(ViewText::verticalDivider(content));
    headers->addWidget(right, 1);
    column.addLayout(headers);
    column.addWidget(ViewText::divider(content));
}

StatusBar statusBar(const char* objectName, QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(QString::fromLatin1(objectName));
    bar->setFixedHeight(26);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);
    return {bar, row};
}

void showComparison(QStackedWidget& area, QWidget& page, QWidget& focus) {
    // A repeated call for the page already shown must not pull the focus back from wherever the
    // user has since moved it.
    if (area.currentWidget() == &page) return;
    area.setCurrentWidget(&page);
    focus.setFocus(Qt::OtherFocusReason);
}

bool scrollByKey(QAbstractScrollArea& view, const QKeyEvent& event) {
    using Action = QAbstractSlider::SliderAction;
    // Keypad keys carry this modifier, as arrow keys do on macOS; left in, it would make a plain
    // key press look modified.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    // Ctrl+Home and Ctrl+End also jump to the edges, while Ctrl+Down leaves the action unset and
    // returns false.
    const bool toEdge = plain || modifiers == Qt::ControlModifier;
    QScrollBar* bar = view.verticalScrollBar();
    Action action = QAbstractSlider::SliderNoAction;
    switch (event.key()) {
        case Qt::Key_Up: action = plain ? QAbstractSlider::SliderSingleStepSub : action; break;
        case Qt::Key_Down: action = plain ? QAbstractSlider::SliderSingleStepAdd : action; break;
        case Qt::Key_PageUp: action = plain ? QAbstractSlider::SliderPageStepSub : action; break;
        case Qt::Key_PageDown: action = plain ? QAbstractSlider::SliderPageStepAdd : action; break;
        case Qt::Key_Home: action = toEdge ? QAbstractSlider::SliderToMinimum : action; break;
        case Qt::Key_End: action = toEdge ? QAbstractSlider::SliderToMaximum : action; break;
        case Qt::Key_Left:
        case Qt::Key_Right:
            bar = view.horizontalScrollBar();
            if (plain)
                action = event.key() == Qt::Key_Left ? QAbstractSlider::SliderSingleStepSub
                                                     : QAbstractSlider::SliderSingleStepAdd;
            break;
        default: break;
    }
    if (action == QAbstractSlider::SliderNoAction) return false;
    // The slider clamps to its range, so Down at the very bottom moves nothing but still counts as
    // used.
    bar->triggerAction(action);
    return true;
}

QProgressBar* busyIndicator(QWidget* parent) {
    auto* progress = new QProgressBar(parent);
    // An empty range makes Qt show a moving busy bar instead of a percentage.
    progress->setRange(0, 0);
    progress->setFixedSize(16, 10);
    progress->setTextVisible(false);
    return progress;
}

QColor sideBadgeColor(const QWidget& widget, PaneSide side) {
    const DiffPalette::Appearance appearance = DiffPalette::appearance(widget.palette());
    const bool dark =
        appearance == DiffPalette::Appearance::dark || appearance == DiffPalette::Appearance::highContrastDark;
    if (side == PaneSide::left) return dark ? QColor(0x0A, 0x84, 0xFF) : QColor(0x00, 0x7A, 0xFF);
    return dark ? QColor(0xBF, 0x5A, 0xF2) : QColor(0xAF, 0x52, 0xDE);
}

void paintSideBadge(QPainter& painter, const QWidget& header, PaneSide side) {
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the 16-pixel badge vertically: a header 40 high puts its top at 12.
    const QRectF badge(10, (header.height() - 16) / 2.0, 16, 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(sideBadgeColor(header, side));
    painter.drawRoundedRect(badge, 4, 4);
    QFont font = header.font();
    // The painter is not restored afterwards, so a caller drawing more must set its own font, pen
    // and brush.
    font.setPointSizeF(9);
    font.setWeight(QFont::Black);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, side == PaneSide::left ? QStringLiteral("L") : QStringLiteral("R"));
}

}  // namespace brindleaf::MediaWindowParts
