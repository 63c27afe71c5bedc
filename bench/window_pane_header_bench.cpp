// A pane header describing itself again, as it does after every change signal of its session
// (several per keystroke): a side holding a text file, and an empty side.
#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>
#include <QCoreApplication>

#include "app/comparison/comparison_session.h"
#include "app/comparison_window/pane_header_view.h"
#include "app/shell/app_defaults.h"
#include "app/shell/test_application.h"
#include "bench/window_bench_program.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

// The views hold on to the session, and the session's file lies in the folder, so the declaration
// order matters: members are destroyed from last to first, which takes down both views, then the
// session, then the folder.
struct Fixture {
    testing::TemporaryFolder folder;
    std::unique_ptr<ComparisonSession> session;
    std::unique_ptr<PaneHeaderView> left;
    std::unique_ptr<PaneHeaderView> right;

    Fixture() {
        testing::application();
        // Redirected before the session is made, so that the session and the views start with
        // settings kept in the temporary folder.
        AppDefaults::useFileForShared(folder / "settings.json");
        session = std::make_unique<ComparisonSession>();
        // `waitFor` runs an event loop until the load has finished. Nothing is loaded on the
        // right, which leaves that side empty for the second benchmark.
        QCoro::waitFor(session->load(folder.write("main.c", "int main(void) { return 0; }\n"), PaneSide::left));
        left = std::make_unique<PaneHeaderView>(*session, PaneSide::left);
        right = std::make_unique<PaneHeaderView>(*session, PaneSide::right);
        for (PaneHeaderView* header : {left.get(), right.get()}) {
            header->resize(700, 46);
            header->show();
        }
        // Handles the events queued by showing the two headers, so they don't fall into the first
        // timed refresh.
        QCoreApplication::processEvents();
    }
};

Fixture& fixture() {
    return benchmarks::sharedFixture<Fixture>();
}

void BM_RefreshFileSide(benchmark::State& state) {
    PaneHeaderView& header = *fixture().left;
    for (auto _ : state) header.refresh();
}
BENCHMARK(BM_RefreshFileSide)->Unit(benchmark::kMicrosecond);

void BM_RefreshEmptySide(benchmark::State& state) {
    PaneHeaderView& header = *fixture().right;
    for (auto _ : state) header.refresh();
}
BENCHMARK(BM_RefreshEmptySide)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brindleaf
