/*
 * Runs work on one history file in ticket order: enqueue hands out the next number, and a Turn
 * waits until serving reaches it, then moves serving on. A ticket that never gets a Turn holds up
 * all later ones of its file.
 */
#include "app/folder_session/sync_history_queue.h"

namespace brindleaf {

SyncHistoryQueue& SyncHistoryQueue::shared() {
    static SyncHistoryQueue* queue = new SyncHistoryQueue();
    return *queue;
}

SyncHistoryQueue::Ticket SyncHistoryQueue::enqueue(const std::filesystem::path& historyFile) {
    std::shared_ptr<Line> line;
    {
        std::lock_guard lock(m_mutex);
        std::shared_ptr<Line>& slot = m_lines[historyFile];
        if (!slot) slot = std::make_shared<Line>();
        line = slot;
    }
    std::lock_guard lock(line->mutex);
    return Ticket{line, line->next++};
}

SyncHistoryQueue::Turn::Turn(const Ticket& ticket) : m_ticket(ticket) {
    std::unique_lock lock(ticket.line->mutex);
    ticket.line->turnChanged.wait(lock, [&] { return ticket.line->serving == ticket.number; });
}

SyncHistoryQueue::Turn::~Turn() {
    std::lock_guard lock(m_ticket.line->mutex);
    // Wakes all waiters, since only the one whose number matches may go on.
    ++m_ticket.line->serving;
    m_ticket.line->turnChanged.notify_all();
}

}  // namespace brindleaf
