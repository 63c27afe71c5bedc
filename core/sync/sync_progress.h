#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace brindleaf {

// Progress of a running sync or folder merge, written by the worker and polled by the window.
// The lock is held only to copy or update the fields, never together with another lock.
class SyncProgress final {
public:
    explicit SyncProgress(int total) : m_total(total) {}
    SyncProgress(const SyncProgress&) = delete;
    SyncProgress& operator=(const SyncProgress&) = delete;

    int total() const noexcept { return m_total; }
    int completed() const;
    std::uint64_t bytesCopied() const;
    std::string currentPath() const;

    void begin(const std::string& path);
    void finish(std::uint64_t bytes);

private:
    struct State {
        int completed = 0;
        std::uint64_t bytesCopied = 0;
        std::string currentPath;
    };
    const int m_total;
    mutable std::mutex m_lock;
    State m_state;
};

}  // namespace brindleaf
