#pragma once

// How every window benchmark program runs (header-only). The application is made before any
// benchmark, so each benchmark also runs alone (`--benchmark_filter`). What the benchmarks share
// is kept here and destroyed once they have run, while the application and Qt's own statics still
// stand: a window in a function's static would be destroyed after `main`, once Qt's statics are
// gone, and its animations and timers would write to freed memory.

#include <memory>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QThreadPool>

#include "app/shell/test_application.h"

namespace brindleaf::benchmarks {

namespace detail {
inline std::vector<std::shared_ptr<void>>& keptObjects() {
    static std::vector<std::shared_ptr<void>> objects;
    return objects;
}
}  // namespace detail

// `object`, kept for the program's benchmarks and destroyed after the last of them.
template <typename T>
T& keepUntilEnd(std::unique_ptr<T> object) {
    T& kept = *object;
    detail::keptObjects().push_back(std::shared_ptr<T>(std::move(object)));
    return kept;
}

// The one `T` the program's benchmarks share, made on first use.
template <typename T>
T& sharedFixture() {
    static T& made = keepUntilEnd(std::make_unique<T>());
    return made;
}

// Destroys what the benchmarks kept, the newest first, then lets what that left behind end.
inline void destroyKept() {
    auto& objects = detail::keptObjects();
    while (!objects.empty()) objects.pop_back();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThreadPool::globalInstance()->waitForDone(30'000);
}

// The main of a window benchmark program.
inline int runWindowBenchmarks(int argc, char** argv) {
    testing::application();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    destroyKept();
    return 0;
}

}  // namespace brindleaf::benchmarks
