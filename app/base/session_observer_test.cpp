/*
 * Checks how often an observer calls back under each timing, and that a call still queued dies
 * with the observer's context. QAction signals are emitted by hand, and processEvents() plays the
 * end of the event loop's turn.
 */
#include "app/base/session_observer.h"

#include <gtest/gtest.h>

#include <memory>

#include <QAction>
#include <QCoreApplication>

#include "app/shell/test_application.h"

namespace brindleaf {
namespace {

// An object with two parameterless signals (changed, hovered) and one with a value (toggled).
using Source = QAction;

TEST(SessionObserverTest, CallsOncePerSignalOrOncePerTurn) {
    testing::application();
    struct Case {
        SessionObserver::Timing timing;
        int callsInTheTurn;
        int callsAfterIt;
    };
    // Three parameterless signals go out, two from the session and one from the part: immediate
    // has counted 3 before events run, endOfTurn 0 and then a single merged call.
    for (const Case& c :
         {Case{SessionObserver::Timing::immediate, 3, 3}, Case{SessionObserver::Timing::endOfTurn, 0, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.timing));
        Source session, part;
        QObject view;
        auto* observer = new SessionObserver(&session, &view, {}, c.timing);
        observer->observe(&part);
        emit session.changed();
        emit part.hovered();
        emit session.hovered();
        emit session.toggled(true);  // not a change signal
        EXPECT_EQ(observer->callCount(), c.callsInTheTurn);
        QCoreApplication::processEvents();
        EXPECT_EQ(observer->callCount(), c.callsAfterIt);
        // The next turn's change is told again.
        emit part.changed();
        QCoreApplication::processEvents();
        EXPECT_EQ(observer->callCount(), c.callsAfterIt + 1);
    }
}

TEST(SessionObserverTest, AViewGoneBeforeTheTurnEndsIsNotCalled) {
    testing::application();
    Source session;
    int calls = 0;
    auto view = std::make_unique<QObject>();
    new SessionObserver(
        &session, view.get(), [&] { ++calls; }, SessionObserver::Timing::endOfTurn);
    emit session.changed();
    // The observer is a child of the view and goes with it, and Qt discards events still posted to
    // a deleted object.
    view.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace brindleaf
