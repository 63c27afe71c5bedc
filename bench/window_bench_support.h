#pragma once

// Helpers for the window benchmarks only (header-only): open a comparison window over two files
// the way a user sees it, and paint it once.

#include <chrono>
#include <filesystem>
#include <memory>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>

#include "app/comparison/comparison_session.h"
#include "app/comparison_window/comparison_window.h"
#include "app/shell/test_application.h"

namespace brindleaf::benchmarks {

// A shown 1400 × 900 window whose first comparison has finished (or the time is up).
inline std::unique_ptr<ComparisonWindow> openComparisonWindow(const std::filesystem::path& left,
                                                              const std::filesystem::path& right,
                                                              std::chrono::seconds limit) {
    auto window = std::make_unique<ComparisonWindow>(ComparisonRequest{.left = left, .right = right});
    window->resize(1400, 900);
    window->show();
    testing::processEventsUntil([&] { return window->session().isDiffCurrent(); }, limit);
    QCoreApplication::processEvents();
    return window;
}

inline void repaint(ComparisonWindow& window) {
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&image);
    benchmark::DoNotOptimize(image.bits());
}

}  // namespace brindleaf::benchmarks
