#include "app/shell/accessibility.h"

#include <QApplication>
#include <QWidget>

namespace brindleaf::Accessibility {

void announce(std::string_view message, QWidget* window) {
    QWidget* element = window ? window : QApplication::activeWindow();
    if (!element) return;
    // Setting it posts the description-changed event that screen readers speak.
    element->setAccessibleDescription(QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
}

}  // namespace brindleaf::Accessibility
