// The whole comparison window over two 200,000-line files (about 10 MB of text a side; also
// 1,000,000 lines where an argument says so): opening it until the first comparison is shown with
// both documents built, the longest stall of the main thread meanwhile as the counter `stall_ms`
// (the process's first window is opened before, see openFirstWindow), a keystroke in the left pane
// with everything the window does at once in answer (session state, toolbar, status bar, pane
// header, repaint), and scrolling a page with both panes repainted. The re-comparison that follows
// a pause in typing is not part of the keystroke. A keystroke in a pair of JSON texts of about
// 1.5 MB a side in files not named .json shows what the toolbar's and menu's Format answers cost;
// opening a pair of 12 MB JSON texts named .json or .txt shows what finding that answer stalls.
// Peak memory is window_comparison_memory_bench's.
#include <map>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>

#include "app/comparison/comparison_session.h"
#include "app/comparison_window/comparison_window.h"
#include "app/editor/compare_editor_controller.h"
#include "app/editor/editor_pane.h"
#include "app/shell/app_defaults.h"
#include "app/shell/test_application.h"
#include "bench/window_bench_support.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

using benchmarks::repaint;

constexpr int kLines = 200'000;

struct Files {
    testing::TemporaryFolder folder;
    std::filesystem::path left;
    std::filesystem::path right;

    explicit Files(int lines) {
        testing::application();
        AppDefaults::useFileForShared(folder / "settings.json");
        std::string a;
        std::string b;
        for (int i = 0; i < lines; ++i) {
            std::string line = "    value_" + std::string(1, static_cast<char>('a' + i % 26)) + " = " +
                               std::to_string(i) + "; // a line of ordinary length\n";
            a += line;
            if (i % 997 < 2) continue;  // lines the right side lacks
            if (i % 701 == 0) b += "inserted\n";
            b += i % 1301 == 5 ? std::string("changed\n") : line;
        }
        left = folder.write("left.cpp", a);
        right = folder.write("right.cpp", b);
    }
};

const Files& files(int lines = kLines) {
    static std::map<int, std::unique_ptr<Files>> made;
    auto& entry = made[lines];
    if (!entry) entry = std::make_unique<Files>(lines);
    return *entry;
}

std::unique_ptr<ComparisonWindow> openWindow(int lines = kLines) {
    return benchmarks::openComparisonWindow(files(lines).left, files(lines).right, std::chrono::seconds(120));
}

// The first window of a process also sets up what every later window shares (fonts, the style, the
// editor's metrics) before anything is shown: a window over two tiny files is opened once first, and
// its longest stall is the counter `first_window_stall_ms`, apart from the loads of the pair.
double openFirstWindow() {
    static const double stall = [] {
        testing::TemporaryFolder folder;
        const auto left = folder.write("left.txt", "one\ntwo\n");
        const auto right = folder.write("right.txt", "one\nTWO\n");
        benchmarks::StallMonitor monitor;
        auto window = benchmarks::openComparisonWindow(left, right, std::chrono::seconds(60));
        repaint(*window);
        const double longest = monitor.longestMilliseconds();
        window.reset();
        QCoreApplication::processEvents();
        return longest;
    }();
    return stall;
}

void BM_OpenWindow(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    files(lines);
    state.counters["first_window_stall_ms"] = openFirstWindow();
    double stall = 0;
    for (auto _ : state) {
        benchmarks::StallMonitor monitor;
        auto window = openWindow(lines);
        repaint(*window);
        stall = std::max(stall, monitor.longestMilliseconds());
        state.PauseTiming();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = stall;
}
BENCHMARK(BM_OpenWindow)->Arg(kLines)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Types "x" into the pane once per iteration: the keystroke and what is posted in answer to the
// edit, the repaint of what it changed included (the window is shown, so its dirty regions are
// painted into its backing store), but not the timers that wait for a pause.
void typeKeystrokes(benchmark::State& state, EditorPane& pane) {
    pane.textView()->setFocus();
    PaneTextView* view = pane.textView();
    view->setSelection(PaneSelection::caret(view->textLayout()->hitTest(
        QPointF(40 + view->horizontalScrollBar()->value(), 200 + view->verticalScrollBar()->value()))));
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(pane.textView(), &press);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void BM_KeystrokeInWindow(benchmark::State& state) {
    files();
    auto window = openWindow();
    EditorPane& pane = window->editor().leftPane();
    pane.textView()->verticalScrollBar()->setValue(pane.textView()->verticalScrollBar()->maximum() / 2);
    typeKeystrokes(state, pane);
}
BENCHMARK(BM_KeystrokeInWindow)->Unit(benchmark::kMillisecond);

struct JsonFiles {
    std::filesystem::path left;
    std::filesystem::path right;

    JsonFiles() {
        files();
        std::string a = "[\n";
        std::string b = "[\n";
        for (int i = 0; i < 30'000; ++i) {
            std::string record = "  {\"id\": " + std::to_string(i) + ", \"name\": \"item " + std::to_string(i) +
                                 "\", \"tags\": [\"a\", \"b\"]}";
            const char* end = i + 1 < 30'000 ? ",\n" : "\n";
            a += record + end;
            b += (i % 997 == 3 ? std::string("  {\"id\": 0}") : record) + end;
        }
        a += "]\n";
        b += "]\n";
        left = files().folder.write("left-data.txt", a);
        right = files().folder.write("right-data.txt", b);
    }
};

void BM_KeystrokeInJSONLikeTexts(benchmark::State& state) {
    static const JsonFiles json;
    auto window = benchmarks::openComparisonWindow(json.left, json.right, std::chrono::seconds(120));
    typeKeystrokes(state, window->editor().leftPane());
}
BENCHMARK(BM_KeystrokeInJSONLikeTexts)->Unit(benchmark::kMillisecond);

// A pair of JSON arrays of about 12 MB a side, named .json (argument 0) or .txt (argument 1): opening
// the window until its Format answer is known, with the longest stall of the main thread meanwhile
// as `stall_ms`. Only the .txt pair's answer needs the texts parsed.
struct LargeJsonFiles {
    std::filesystem::path left[2];
    std::filesystem::path right[2];

    LargeJsonFiles() {
        files();
        std::string a = "[\n";
        std::string b = "[\n";
        constexpr int kRecords = 200'000;
        for (int i = 0; i < kRecords; ++i) {
            std::string record = "  {\"id\": " + std::to_string(i) + ", \"name\": \"item " + std::to_string(i) +
                                 "\", \"tags\": [\"a\", \"b\"]}";
            const char* end = i + 1 < kRecords ? ",\n" : "\n";
            a += record + end;
            b += (i % 997 == 3 ? std::string("  {\"id\": 0}") : record) + end;
        }
        a += "]\n";
        b += "]\n";
        for (int named = 0; named < 2; ++named) {
            const std::string extension = named == 0 ? ".json" : ".txt";
            left[named] = files().folder.write("large-left" + extension, a);
            right[named] = files().folder.write("large-right" + extension, b);
        }
    }
};

void BM_OpenJSONLikeWindow(benchmark::State& state) {
    static const LargeJsonFiles json;
    const auto named = static_cast<std::size_t>(state.range(0));
    openFirstWindow();
    double stall = 0;
    for (auto _ : state) {
        benchmarks::StallMonitor monitor;
        auto window = benchmarks::openComparisonWindow(json.left[named], json.right[named], std::chrono::seconds(120));
        testing::processEventsUntil([&] { return window->session().isJSONComparison(); }, std::chrono::seconds(60));
        repaint(*window);
        stall = std::max(stall, monitor.longestMilliseconds());
        state.PauseTiming();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = stall;
}
BENCHMARK(BM_OpenJSONLikeWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScrollPageInWindow(benchmark::State& state) {
    files();
    auto window = openWindow();
    QScrollBar* bar = window->editor().rightPane().textView()->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        // Down a page and back in turn, so every step shows other rows.
        bar->setValue(bar->maximum() / 2 + (step++ % 2 == 0 ? bar->pageStep() : 0));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}
BENCHMARK(BM_ScrollPageInWindow)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brindleaf
