/*
 * Each getter and update takes the one mutex for itself, so a single value is read whole, but
 * completed and bytesCopied read one after the other may straddle a finish call.
 */
#include "core/sync/sync_progress.h"

namespace brindleaf {

int SyncProgress::completed() const {
    std::lock_guard lock(m_lock);
    return m_state.completed;
}

std::uint64_t SyncProgress::bytesCopied() const {
    std::lock_guard lock(m_lock);
    return m_state.bytesCopied;
}

std::string SyncProgress::currentPath() const {
    std::lock_guard lock(m_lock);
    return m_state.currentPath;
}

void SyncProgress::begin(const std::string& path) {
    std::lock_guard lock(m_lock);
    m_state.currentPath = path;
}

void SyncProgress::finish(std::uint64_t bytes) {
    std::lock_guard lock(m_lock);
    ++m_state.completed;
    m_state.bytesCopied += bytes;
}

}  // namespace brindleaf
