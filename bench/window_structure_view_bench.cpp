// The structure view over two documents of 20,000 top-level dictionaries of five keys, one in ten
// changed: the rows rebuilt with every branch closed (20,000 rows) and open (120,000 rows), and one
// branch opened and closed again in the middle of the open list. The cost follows the rows shown.
#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>
#include <QCoreApplication>

#include "app/comparison/comparison_session.h"
#include "app/comparison_window/structure_compare_view.h"
#include "app/shell/app_defaults.h"
#include "app/shell/test_application.h"
#include "bench/window_bench_program.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

constexpr int kKeys = 20'000;

// Both sides come from this one function, so they differ just in the value of "e" where the index
// is a multiple of ten: key10 ends in 1 on the left and 2 on the right, while key11 ends in 1 on
// both. That gives 2,000 changed dictionaries out of 20,000.
std::string document(bool changed) {
    std::string text = "{";
    for (int i = 0; i < kKeys; ++i) {
        if (i) text += ",";
        const std::string n = std::to_string(i);
        text += "\"key" + n + "\": {\"a\": " + n + ", \"b\": \"text " + n + "\", \"c\": true, \"d\": null, \"e\": ";
        text += changed && i % 10 == 0 ? "2}" : "1}";
    }
    return text + "}";
}

// The view refers to the session, so it is declared after it and destroyed before it; the folder
// with the loaded files goes last.
struct Fixture {
    testing::TemporaryFolder folder;
    std::unique_ptr<ComparisonSession> session;
    std::unique_ptr<StructureCompareView> view;

    Fixture() {
        testing::application();
        AppDefaults::useFileForShared(folder / "settings.json");
        session = std::make_unique<ComparisonSession>();
        QCoro::waitFor(session->load(folder.write("a.json", document(false)), PaneSide::left));
        QCoro::waitFor(session->load(folder.write("b.json", document(true)), PaneSide::right));
        // The mode is set before the wait, so that the wait below also covers the structure
        // comparison.
        session->structure().setViewMode(ViewMode::structure);
        // The text and the structure comparison each have their own busy state, and both must be
        // over; otherwise background work would still run during the timed loops.
        testing::processEventsUntil([&] { return !session->isComparing() && !session->structure().isComparing(); },
                                    std::chrono::seconds(60));
        view = std::make_unique<StructureCompareView>(*session);
        view->resize(1200, 800);
        view->show();
        QCoreApplication::processEvents();
    }
};

Fixture& fixture() {
    return benchmarks::sharedFixture<Fixture>();
}

// The view is shared by the benchmarks here, so the first pass starts from the rows the previous
// one left, and the later passes collapse a list that is already closed.
void BM_AllClosed(benchmark::State& state) {
    StructureCompareView& view = *fixture().view;
    for (auto _ : state) {
        view.collapseAll();
        // Using the row count keeps the compiler from dropping the read of the rows.
        benchmark::DoNotOptimize(view.rows().size());
    }
    state.counters["rows"] = static_cast<double>(view.rows().size());
}
BENCHMARK(BM_AllClosed)->Unit(benchmark::kMillisecond);

void BM_AllOpen(benchmark::State& state) {
    StructureCompareView& view = *fixture().view;
    for (auto _ : state) {
        view.expandAll();
        benchmark::DoNotOptimize(view.rows().size());
    }
    state.counters["rows"] = static_cast<double>(view.rows().size());
}
BENCHMARK(BM_AllOpen)->Unit(benchmark::kMillisecond);

void BM_ToggleOneBranch(benchmark::State& state) {
    StructureCompareView& view = *fixture().view;
    // The shared view may have been left closed, and the index below counts on every branch being
    // open.
    view.expandAll();
    // An open branch takes six rows, its own and its five keys, so a multiple of six is a
    // top-level row. With 120,000 rows the half is 60,000, which the rounding leaves as it is: the
    // row of key10000.
    const std::size_t middle = view.rows().size() / 2 / 6 * 6;  // a top-level row
    for (auto _ : state) {
        // The first call closes the branch and the second opens it again, so each pass ends as it
        // began. The row is looked up anew for the second call because the first changes the list;
        // its index holds, since the rows that go away lie below it.
        view.toggle(view.rows()[middle]);
        view.toggle(view.rows()[middle]);
    }
    state.counters["rows"] = static_cast<double>(view.rows().size());
}
BENCHMARK(BM_ToggleOneBranch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brindleaf
