#include "app/base/session_observer.h"

#include <QMetaMethod>

namespace brindleaf {

SessionObserver::SessionObserver(QObject* session, QObject* context, std::function<void()> changed, Timing timing)
    : QObject(context), m_changed(std::move(changed)), m_timing(timing) {
    observe(session);
}

void SessionObserver::observe(QObject* part) {
    const QMetaObject* meta = part->metaObject();
    QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("sessionChanged()"));
    // Only the object's own signals: QObject's destroyed() is no change of state.
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.parameterCount() == 0)
            QObject::connect(part, method, this, slot);
    }
}

void SessionObserver::sessionChanged() {
    if (m_timing == Timing::immediate) return call();
    if (m_isPending) return;
    m_isPending = true;
    // Queued behind the events already posted; dropped with this object when its view goes first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_isPending = false;
            call();
        },
        Qt::QueuedConnection);
}

void SessionObserver::call() {
    ++m_callCount;
    if (m_changed) m_changed();
}

}  // namespace brindleaf
