/*
 * Passes short status messages to screen readers through a label in the top-level window. The
 * label is found by object name, so one made for the first message is used again for the next.
 */
#include "app/shell/accessibility.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QApplication>
#include <QLabel>
#include <QWidget>

namespace brindleaf::Accessibility {

namespace {
std::string& last() {
    static std::string text;
    return text;
}
}  // namespace

void announce(std::string_view message, QWidget* window) {
    // A child widget will do as `window`, since its top-level window is looked up.
    QWidget* element = window ? window->window() : QApplication::activeWindow();
    if (!element) return;
    auto* status = element->findChild<QLabel*>(QLatin1String(kStatusElementName));
    if (!status) {
        // No visible status text of its own: a zero-sized one, there only for screen readers.
        status = new QLabel(element);
        status->setObjectName(QLatin1String(kStatusElementName));
        status->setFixedSize(0, 0);
        status->setTextFormat(Qt::PlainText);
        status->show();
    }
    QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    status->setText(text);
    status->setAccessibleName(text);
    QAccessibleEvent event(status, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
    // Reached only after delivery, so a dropped message leaves the earlier one in place.
    last() = std::string(message);
}

const std::string& lastAnnouncement() {
    return last();
}

}  // namespace brindleaf::Accessibility
