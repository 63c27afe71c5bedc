// The merge result editor over a 100,000-line merge with 1,000 conflicts: showing the merge (reading
// the three files, merging, setting the text, finding the conflicts, colouring and painting, with
// the longest time the event loop was held up), one keystroke in it (its conflicts found again
// around it and coloured, the ruler painted) and Use Left for All (every block replaced as
// one step, then painted). Peak memory is measured from outside (`/usr/bin/time -v` or heaptrack,
// with `--benchmark_filter`).
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>

#include "app/merge/merge_editor_controller.h"
#include "app/merge/merge_session.h"
#include "app/shell/app_defaults.h"
#include "app/shell/test_application.h"
#include "bench/window_bench_support.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

constexpr int kLines = 100'000;
constexpr int kConflicts = 1'000;

struct Files {
    testing::TemporaryFolder folder;
    std::filesystem::path base;
    std::filesystem::path left;
    std::filesystem::path right;

    Files() {
        testing::application();
        AppDefaults::useFileForShared(folder / "settings.json");
        std::string baseText;
        std::string leftText;
        std::string rightText;
        const int every = kLines / kConflicts;
        for (int i = 0; i < kLines; ++i) {
            const std::string line = "line " + std::to_string(i) + " of the text that both sides share\n";
            baseText += line;
            if (i % every == every / 2) {
                leftText += "left " + line;
                rightText += "right " + line;
            } else {
                leftText += line;
                rightText += line;
            }
        }
        base = folder.write("base.txt", baseText);
        left = folder.write("left.txt", leftText);
        right = folder.write("right.txt", rightText);
    }
};

Files& files() {
    static Files made;
    return made;
}

struct Shown {
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    MergeEditorController* editor = nullptr;
    std::unique_ptr<MergeSession> session;

    Shown() {
        auto made = std::make_unique<MergeEditorController>();
        editor = made.get();
        session = std::make_unique<MergeSession>(std::move(made));
        window->setCentralWidget(editor->textView());
        window->resize(1400, 900);
        window->show();
        session->attach(window.get());
    }
    ~Shown() { window->takeCentralWidget(); }

    void load() {
        QCoro::Task<> task = session->start(MergeInput::file(files().base), MergeInput::file(files().left),
                                            MergeInput::file(files().right), std::nullopt);
        testing::processEventsUntil([&] { return session->isLoaded() && !session->isLoading(); });
        paint();
    }

    // A long result stays read-only until it is measured in the background: keys and resolutions
    // before that are refused.
    void loadEditable() {
        load();
        testing::processEventsUntil([&] { return editor->isTextReady(); });
    }

    void paint() {
        QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
        window->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
};

void BM_ShowMerge(benchmark::State& state) {
    files();
    double longestStall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Shown shown;
        state.ResumeTiming();
        benchmarks::StallMonitor stalls;
        shown.load();
        longestStall = std::max(longestStall, stalls.longestMilliseconds());
        state.PauseTiming();
        if (shown.session->conflictCount() != kConflicts) state.SkipWithError("wrong conflict count");
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = longestStall;
}
BENCHMARK(BM_ShowMerge)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Keystroke(benchmark::State& state) {
    files();
    Shown shown;
    shown.loadEditable();
    // Typing inside the middle of the text, between two conflicts.
    shown.editor->textView()->setSelection(PaneSelection::caret(static_cast<int>(shown.editor->text().size() / 2)));
    shown.editor->textView()->revealCursor();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(shown.editor->textView(), &press);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        shown.paint();
    }
    if (shown.session->conflictCount() != kConflicts) state.SkipWithError("wrong conflict count");
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_UseLeftForAll(benchmark::State& state) {
    files();
    for (auto _ : state) {
        state.PauseTiming();
        auto shown = std::make_unique<Shown>();
        shown->loadEditable();
        state.ResumeTiming();
        shown->session->resolveAll(ConflictResolution::left);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        shown->paint();
        state.PauseTiming();
        if (shown->session->conflictCount() != 0) state.SkipWithError("conflicts left");
        shown.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UseLeftForAll)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace brindleaf
