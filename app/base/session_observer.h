#pragma once

#include <cstdint>
#include <functional>

#include <QObject>

namespace brindleaf {

// Calls `changed` after any change signal of a session (every parameterless signal it declares),
// and of the parts it is told to observe as well, so a view that shows many of their properties
// describes itself again from one place. Lives as long as `context`. Main thread.
class SessionObserver : public QObject {
    Q_OBJECT

public:
    enum class Timing {
        // After each change signal: for what a user or a caller reads right after an operation.
        immediate,
        // Once when the event loop's turn ends, however many signals came in it: one operation
        // often changes several properties, and each redraw would only repeat the last.
        endOfTurn,
    };

    SessionObserver(QObject* session, QObject* context, std::function<void()> changed,
                    Timing timing = Timing::immediate);

    // Also calls `changed` after the change signals of `part` (an object the session owns).
    void observe(QObject* part);
    Timing timing() const noexcept { return m_timing; }
    // How often `changed` was called (for tests).
    std::int64_t callCount() const noexcept { return m_callCount; }

private slots:
    void sessionChanged();

private:
    void call();

    std::function<void()> m_changed;
    Timing m_timing;
    // A call is queued for the end of this turn.
    bool m_isPending = false;
    std::int64_t m_callCount = 0;
};

}  // namespace brindleaf
