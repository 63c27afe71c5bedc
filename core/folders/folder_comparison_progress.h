#pragma once

#include <atomic>

namespace brindleaf {

// The count of entries judged so far by a running comparison. Shared by the comparing tasks and
// whoever watches them; make a new one for every comparison.
class FolderComparisonProgress final {
public:
    FolderComparisonProgress() = default;
    FolderComparisonProgress(const FolderComparisonProgress&) = delete;
    FolderComparisonProgress& operator=(const FolderComparisonProgress&) = delete;

    long itemsCompared() const noexcept { return m_state.load(std::memory_order_relaxed); }
    void advance(long count = 1) noexcept { m_state.fetch_add(count, std::memory_order_relaxed); }

private:
    std::atomic<long> m_state{0};
};

}  // namespace brindleaf
