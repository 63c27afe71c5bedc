#pragma once

// Helpers for the application's tests only (header-only, not part of the library).

#include <chrono>
#include <functional>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThreadPool>

#ifdef BRINDLEAF_TEST_PROGRAM
#include <gtest/gtest.h>
#endif

namespace brindleaf::testing {

#ifdef BRINDLEAF_TEST_PROGRAM
// Waits for background work still running when the last test has ended. The test application is
// never destroyed (which would wait for it), so without this a job could outlive the program's
// statics and read them after they were destroyed.
class BackgroundWorkWaiter : public ::testing::EmptyTestEventListener {
public:
    void OnTestProgramEnd(const ::testing::UnitTest&) override { QThreadPool::globalInstance()->waitForDone(30'000); }
};
#endif

// The one QApplication of a test executable, made on first use (offscreen, as ctest runs it).
inline QApplication& application() {
    static int argc = 1;
    static char name[] = "brindleaf-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
        auto* made = new QApplication(argc, argv);
        made->setQuitOnLastWindowClosed(false);
#ifdef BRINDLEAF_TEST_PROGRAM
        ::testing::UnitTest::GetInstance()->listeners().Append(new BackgroundWorkWaiter);
#endif
        return made;
    }();
    return *app;
}

// Runs the event loop until `done` holds or the time is up; returns `done()`.
inline bool processEventsUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    application();
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace brindleaf::testing
