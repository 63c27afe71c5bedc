#include "app/shell/launch_ticket.h"

#include <QTimer>

namespace brindleaf {

namespace {
thread_local LaunchTicket* currentTicket = nullptr;
}

LaunchTicket::LaunchTicket() = default;
LaunchTicket::~LaunchTicket() = default;

LaunchTicket* LaunchTicket::current() {
    return currentTicket;
}

LaunchTicket::Scope::Scope(LaunchTicket* ticket) : m_previous(currentTicket) {
    currentTicket = ticket;
}
LaunchTicket::Scope::~Scope() {
    currentTicket = m_previous;
}

void LaunchTicket::attach(QObject* object) {
    if (!object || m_finished) return;
    m_attached.emplace_back(object);
    // Checked after the object is fully gone, so that a window closing does not count as finished
    // while its own destruction is still running.
    connect(object, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { check(); }); });
}

void LaunchTicket::release() {
    m_released = true;
    check();
}

void LaunchTicket::check() {
    if (m_finished || !m_released) return;
    std::erase_if(m_attached, [](const QPointer<QObject>& object) { return object.isNull(); });
    if (!m_attached.empty()) return;
    m_finished = true;
    emit finished();
}

}  // namespace brindleaf
