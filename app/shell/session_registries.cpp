/*
 * Answers questions that span the open sessions: what quitting would lose or interrupt, and which
 * folder window should take a single folder. Three process-wide registries keep weak lists, and
 * each query walks the entries still alive, so a destroyed session drops out without signing off.
 * The pointers returned are not owned and are good only while their session lives.
 */
#include "app/shell/session_registries.h"

#include <algorithm>

#include <QWidget>

#include "app/shell/window_helpers.h"

namespace brindleaf {

SessionRegistry& SessionRegistry::shared() {
    // Never deleted, so code that runs late during exit still finds it. The other two registries
    // are made the same way.
    static SessionRegistry* registry = new SessionRegistry();
    return *registry;
}

std::vector<RegisteredComparisonSession*> SessionRegistry::sessionsWithUnsavedChanges() const {
    std::vector<RegisteredComparisonSession*> sessions = m_sessions.live();
    // Filters the copy that live() returned; clean sessions stay registered.
    std::erase_if(sessions, [](const RegisteredComparisonSession* session) {
        return !session->isPaneDirty(PaneSide::left) && !session->isPaneDirty(PaneSide::right);
    });
    return sessions;
}

int SessionRegistry::unsavedPaneCount() const {
    int count = 0;
    for (const RegisteredComparisonSession* session : sessionsWithUnsavedChanges()) {
        // Counts panes, not sessions: one session with both sides changed and one with a single
        // side give 3.
        for (PaneSide side : PaneSides::allCases) count += session->isPaneDirty(side) ? 1 : 0;
    }
    return count;
}

bool SessionRegistry::isSaving() const {
    const std::vector<RegisteredComparisonSession*> sessions = m_sessions.live();
    return std::ranges::any_of(sessions,
                               [](const RegisteredComparisonSession* session) { return session->isSavingAnyPane(); });
}

FolderSessionRegistry& FolderSessionRegistry::shared() {
    static FolderSessionRegistry* registry = new FolderSessionRegistry();
    return *registry;
}

// Null when no live session has the id, which includes one already destroyed.
RegisteredFolderSession* FolderSessionRegistry::session(const Uuid& id) const {
    for (RegisteredFolderSession* session : m_sessions.live()) {
        if (session->sessionId() == id) return session;
    }
    return nullptr;
}

RegisteredFolderSession* FolderSessionRegistry::sessionAwaitingFolder() const {
    std::vector<QWidget*> order = m_windowOrder ? m_windowOrder() : ActivationHistory::shared().windowsFrontToBack();
    RegisteredFolderSession* best = nullptr;
    std::size_t bestRank = 0;
    for (RegisteredFolderSession* session : m_sessions.live()) {
        QWidget* window = session->sessionWindow();
        if (!window || !window->isVisible() || window->isMinimized() || !session->isAwaitingFolder()) continue;
        auto found = std::find(order.begin(), order.end(), window);
        std::size_t rank = static_cast<std::size_t>(found - order.begin());  // order.size() when missing
        // The strict comparison keeps the earlier session on a tie, as when two windows are both
        // missing from the order. With two windows listed, the second has rank 1 and beats a
        // missing one at rank 2.
        if (!best || rank < bestRank) {
            best = session;
            bestRank = rank;
        }
    }
    return best;
}

bool FolderSessionRegistry::offer(const std::optional<std::filesystem::path>& left,
                                  const std::optional<std::filesystem::path>& right) {
    // Equal means two folders or none; past this point exactly one is set.
    if (left.has_value() == right.has_value()) return false;
    RegisteredFolderSession* session = sessionAwaitingFolder();
    if (!session) return false;
    // The side the folder came from goes along as a preference.
    session->acceptFolder(left ? *left : *right, left ? PaneSide::left : PaneSide::right);
    if (QWidget* window = session->sessionWindow()) {
        window->raise();
        window->activateWindow();
    }
    return true;
}

QuitParticipants& QuitParticipants::shared() {
    static QuitParticipants* participants = new QuitParticipants();
    return *participants;
}

int QuitParticipants::unsavedFileCount() const {
    int count = 0;
    for (const QuitParticipant* participant : m_participants.live()) count += participant->unsavedFileCount();
    return count;
}

int QuitParticipants::runningWorkCount() const {
    int count = 0;
    // Adds one for each busy participant, however much work it has running.
    for (const QuitParticipant* participant : m_participants.live()) count += participant->isRunningWork() ? 1 : 0;
    return count;
}

}  // namespace brindleaf
