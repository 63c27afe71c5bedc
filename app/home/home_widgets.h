#pragma once

#include <QFrame>
#include <QString>

class QColor;
class QLabel;
class QPushButton;
class QWidget;

// Small widgets that the parts of the home view build alike.
namespace brindleaf::HomeWidgets {

// Text from files and settings: shown as written, never as markup.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr);
// A thin line between the parts of the view; `HomeView` gives every one its colour.
QFrame* divider(QFrame::Shape shape);
// A button drawn as a link.
QPushButton* linkButton(const QString& title, const QString& objectName);
// Style sheets keep the colour they were given, so a change of look sets it again.
void setLinkColour(QPushButton* button, const QColor& colour);

}  // namespace brindleaf::HomeWidgets
