/*
 * Keeps a weak window-to-session entry for each published window, and signals listeners, once per
 * burst of changes, to ask for a context again.
 */
#include "app/shell/focused_sessions.h"

#include <QTimer>
#include <QWidget>

namespace brindleaf {

FocusedSessions& FocusedSessions::shared() {
    static FocusedSessions* sessions = new FocusedSessions();  // lives for the whole process
    return *sessions;
}

void FocusedSessions::publish(QWidget* window, QObject* session) {
    // Entries whose window or session has died go too, so the list does not grow as windows close.
    std::erase_if(m_entries, [window](const Entry& entry) {
        return entry.window.isNull() || entry.session.isNull() || entry.window == window;
    });
    if (window && session) m_entries.push_back({window, session});
    invalidate();
}

MenuContext FocusedSessions::context(QWidget* window) const {
    MenuContext context{.window = window};
    if (!window) return context;
    for (const Entry& entry : m_entries) {
        if (entry.window != window || entry.session.isNull()) continue;
        context.sessionObject = entry.session.data();
        break;
    }
    return context;
}

void FocusedSessions::invalidate() {
    // Further calls before the timer fires are absorbed; the flag drops before the signal, so a
    // listener may call this again.
    if (m_scheduled) return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        emit invalidated();
    });
}

}  // namespace brindleaf
