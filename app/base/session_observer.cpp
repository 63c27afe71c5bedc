#include "app/base/session_observer.h"

#include <QMetaMethod>

namespace brindleaf {

SessionObserver::SessionObserver(QObject* session, QObject* context, std::function<void()> changed)
    : QObject(context), m_changed(std::move(changed)) {
    const QMetaObject* meta = session->metaObject();
    QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("sessionChanged()"));
    // Only the session's own signals: QObject's destroyed() is no change of state.
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.parameterCount() == 0)
            QObject::connect(session, method, this, slot);
    }
}

void SessionObserver::sessionChanged() {
    if (m_changed) m_changed();
}

}  // namespace brindleaf
