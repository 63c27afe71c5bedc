/*
 * Tracks the objects opened for one launch and emits finished once, after release has been called
 * and the attached objects are gone. Each destruction queues a check, and release runs one
 * directly. While objects live, an event filter copies their failure property into the ticket's
 * own list, and Scope marks which ticket is current on the thread.
 */
#include "app/shell/launch_ticket.h"

#include <algorithm>

#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QTimer>
#include <QVariant>

namespace brindleaf {

namespace {
thread_local LaunchTicket* currentTicket = nullptr;
}

LaunchTicket::LaunchTicket() = default;
LaunchTicket::~LaunchTicket() = default;

LaunchTicket* LaunchTicket::current() {
    return currentTicket;
}

// Remembering the previous ticket lets scopes nest, provided they end in reverse order.
LaunchTicket::Scope::Scope(LaunchTicket* ticket) : m_previous(currentTicket) {
    currentTicket = ticket;
}
LaunchTicket::Scope::~Scope() {
    currentTicket = m_previous;
}

void LaunchTicket::attach(QObject* object) {
    if (!object || m_finished) return;
    m_attached.push_back({.object = object, .failed = object->property(kFailedProperty).toBool()});
    object->installEventFilter(this);
    // Checked after the object is fully gone, so that a window closing does not count as finished
    // while its own destruction is still running.
    connect(object, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { check(); }); });
}

bool LaunchTicket::hasFailed() const {
    return m_failed ||
           std::any_of(m_attached.begin(), m_attached.end(), [](const Attached& attached) { return attached.failed; });
}

bool LaunchTicket::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == kFailedProperty) {
        for (Attached& attached : m_attached) {
            // Copied now because the property cannot be read once the object is destroyed.
            if (attached.object == watched) attached.failed = watched->property(kFailedProperty).toBool();
        }
    }
    return QObject::eventFilter(watched, event);
}

void LaunchTicket::release() {
    m_released = true;
    check();
}

void LaunchTicket::check() {
    if (m_finished || !m_released) return;
    std::erase_if(m_attached, [this](const Attached& attached) {
        // Kept in m_failed because the entry is about to be erased, and hasFailed must still
        // report it.
        if (attached.object.isNull() && attached.failed) m_failed = true;
        return attached.object.isNull();
    });
    if (!m_attached.empty()) return;
    m_finished = true;
    emit finished();
}

}  // namespace brindleaf
