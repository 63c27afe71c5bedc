#pragma once

#include <stop_token>

namespace brindleaf {

// The stop token of the work running on this thread (an empty token when none was installed).
std::stop_token currentStopToken() noexcept;

// True when the current work has been asked to stop.
bool isCancelled() noexcept;

// Throws `CancellationError` when the current work has been asked to stop.
void checkCancellation();

// Installs a stop token for the current thread for the scope's lifetime, restoring the previous one.
class CancellationScope {
public:
    explicit CancellationScope(std::stop_token token) noexcept;
    ~CancellationScope();
    CancellationScope(const CancellationScope&) = delete;
    CancellationScope& operator=(const CancellationScope&) = delete;

private:
    std::stop_token m_previous;
};

}  // namespace brindleaf
