/*
 * Builds the home view's plain labels, dividers and link-like buttons; a button's link colour
 * lives in its own style sheet.
 */
#include "app/home/home_widgets.h"

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include "app/ui/view_text.h"

namespace brindleaf::HomeWidgets {

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Set before the text, because a label's default format guesses and would render a string that
    // looks like rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QFrame* divider(QFrame::Shape shape) {
    auto* line = new QFrame;
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(1);
    line->setObjectName(QStringLiteral("homeDivider"));
    return line;
}

void setLinkColour(QPushButton* button, const QColor& colour) {
    // `name()` gives the #rrggbb form, so an alpha value in `colour` is dropped.
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }"
                                         "QPushButton:hover { text-decoration: underline; }")
                              .arg(colour.name()));
}

QPushButton* linkButton(const QString& title, const QString& objectName) {
    auto* button = new QPushButton(ViewText::actionTitle(title.toStdString()));
    button->setObjectName(objectName);
    // Assistive tools get the title as passed in, not the `actionTitle` form shown on the button.
    button->setAccessibleName(title);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("homeLink", true);
    setLinkColour(button, button->palette().color(QPalette::Link));
    return button;
}

}  // namespace brindleaf::HomeWidgets
