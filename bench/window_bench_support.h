#pragma once

// Helpers for the window benchmarks only (header-only): open a comparison window over two files
// the way a user sees it, and paint it once.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include "app/base/allocator_tuning.h"
#include "app/comparison/comparison_session.h"
#include "app/comparison_window/comparison_window.h"
#include "app/shell/test_application.h"

namespace brindleaf::benchmarks {

// Whether the window shows both sides' documents and their comparison.
inline bool isReady(ComparisonWindow& window) {
    const ComparisonSession& session = window.session();
    return session.isDiffCurrent() && !session.left().isLoading && !session.right().isLoading;
}

// A shown 1400 × 900 window whose first comparison has finished and whose documents are built (or
// the time is up).
inline std::unique_ptr<ComparisonWindow> openComparisonWindow(const std::filesystem::path& left,
                                                              const std::filesystem::path& right,
                                                              std::chrono::seconds limit) {
    // The process allocates as the application's does.
    AllocatorTuning::returnLargeBlocksPromptly();
    auto window = std::make_unique<ComparisonWindow>(ComparisonRequest{.left = left, .right = right});
    window->resize(1400, 900);
    window->show();
    testing::processEventsUntil([&] { return isReady(*window); }, limit);
    QCoreApplication::processEvents();
    return window;
}

// The longest time between two turns of the event loop while it runs: how long the window was
// frozen at worst.
class StallMonitor {
public:
    StallMonitor() {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_clock.restart()); });
        m_clock.start();
        m_timer.start();
    }
    double longestMilliseconds() {
        m_longest = std::max(m_longest, m_clock.elapsed());
        return static_cast<double>(m_longest);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

inline void repaint(ComparisonWindow& window) {
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&image);
    benchmark::DoNotOptimize(image.bits());
}

}  // namespace brindleaf::benchmarks
