#pragma once

// Helpers for tests that run sessions' coroutines (header-only, not part of the library).

#include <functional>

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QElapsedTimer>

namespace brindleaf::testing {

// Runs a session operation to its end, processing events meanwhile.
template <class T>
T run(QCoro::Task<T> task) {
    return QCoro::waitFor(task);
}
inline void run(QCoro::Task<> task) {
    QCoro::waitFor(task);
}

// Processes events until `done` holds; false after ten seconds without.
inline bool waitUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 10'000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace brindleaf::testing
