#pragma once

#include <functional>

#include <QObject>

namespace brindleaf {

// Calls `changed` after any change signal of a session (every parameterless signal it declares),
// so a view that shows many of its properties describes itself again from one place. Lives as long
// as `context`. Main thread.
class SessionObserver : public QObject {
    Q_OBJECT

public:
    SessionObserver(QObject* session, QObject* context, std::function<void()> changed);

private slots:
    void sessionChanged();

private:
    std::function<void()> m_changed;
};

}  // namespace brindleaf
