#include "app/shell/focused_sessions.h"

#include <QTimer>
#include <QWidget>

namespace brindleaf {

FocusedSessions& FocusedSessions::shared() {
    static FocusedSessions* sessions = new FocusedSessions();  // lives for the whole process
    return *sessions;
}

void FocusedSessions::publish(QWidget* window, QObject* object, ComparisonMenuSession* session,
                              FolderMenuSession* folderSession, MergeMenuSession* mergeSession) {
    std::erase_if(m_entries, [window](const Entry& entry) {
        return entry.window.isNull() || entry.object.isNull() || entry.window == window;
    });
    if (window && object) m_entries.push_back({window, object, session, folderSession, mergeSession});
    invalidate();
}

MenuContext FocusedSessions::context(QWidget* window) const {
    MenuContext context{.window = window};
    if (!window) return context;
    for (const Entry& entry : m_entries) {
        if (entry.window != window || entry.object.isNull()) continue;
        context.session = entry.session;
        context.folderSession = entry.folderSession;
        context.mergeSession = entry.mergeSession;
        break;
    }
    return context;
}

void FocusedSessions::invalidate() {
    if (m_scheduled) return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        emit invalidated();
    });
}

}  // namespace brindleaf
