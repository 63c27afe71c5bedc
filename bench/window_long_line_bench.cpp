// The whole comparison window over two files of one long line each (argument: megabytes a side), the
// sides differing in a few places: opening it until the comparison is shown, the first keystroke and any keystroke in
// the left pane's line, the pause after it, Home and End in turn, a click or a caret key right after an edit, an input
// method's questions about the caret after one, clicks along the line, and scrolling along it. The longest stall of the
// main thread while opening, pausing, clicking and scrolling is reported as the counter `stall_ms`; peak memory is
// measured from outside (`/usr/bin/time -v`, with `--benchmark_filter` picking one case). The merge result editor is
// measured over the same line (the right side's, merged cleanly over the left as base): a keystroke and a caret step
// after one, against the comparison pane's figures of the same run.
#include <algorithm>
#include <map>
#include <memory>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include "app/comparison/comparison_session.h"
#include "app/comparison_window/comparison_window.h"
#include "app/editor/compare_editor_controller.h"
#include "app/editor/editor_pane.h"
#include "app/editor/pane_text_layout.h"
#include "app/editor/pane_text_view.h"
#include "app/merge/merge_editor_controller.h"
#include "app/merge/merge_session.h"
#include "app/shell/app_defaults.h"
#include "app/shell/test_application.h"
#include "app/text/pane_text.h"
#include "bench/window_bench_support.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

using benchmarks::repaint;
using benchmarks::StallMonitor;

struct Files {
    testing::TemporaryFolder folder;
    std::filesystem::path left;
    std::filesystem::path right;

    explicit Files(std::size_t megabytes) {
        testing::application();
        AppDefaults::useFileForShared(folder / "settings.json");
        // Markup run together on one line, as an office document's body is.
        std::string a;
        a.reserve(megabytes << 20);
        for (int i = 0; a.size() < (megabytes << 20); ++i)
            a += "<w:r><w:t>word " + std::to_string(i) + " of the text</w:t></w:r>";
        std::string b = a;
        for (std::size_t at = b.size() / 7; at < b.size(); at += b.size() / 7) b[at] = '#';
        left = folder.write("left.xml", a);
        right = folder.write("right.xml", b);
    }
};

const Files& files(std::int64_t megabytes) {
    static std::map<std::int64_t, std::unique_ptr<Files>> made;
    auto& entry = made[megabytes];
    if (!entry) entry = std::make_unique<Files>(static_cast<std::size_t>(megabytes));
    return *entry;
}

std::unique_ptr<ComparisonWindow> openWindow(std::int64_t megabytes) {
    const Files& made = files(megabytes);
    return benchmarks::openComparisonWindow(made.left, made.right, std::chrono::seconds(600));
}

void BM_OpenLongLineWindow(benchmark::State& state) {
    files(state.range(0));
    double stall = 0;
    for (auto _ : state) {
        StallMonitor monitor;
        auto window = openWindow(state.range(0));
        repaint(*window);
        stall = std::max(stall, monitor.longestMilliseconds());
        state.PauseTiming();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = stall;
}
BENCHMARK(BM_OpenLongLineWindow)->Arg(5)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(1);

void placeCursorMidLine(EditorPane& pane) {
    pane.textView()->setFocus();
    pane.textView()->setSelection(PaneSelection::caret(pane.paneText().size() / 2));
    QCoreApplication::processEvents();
}

// A left click at `at` in the view's viewport, pressed and released.
void click(PaneTextView& view, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, view.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &press);
    QApplication::sendEvent(view.viewport(), &release);
}

void BM_KeystrokeInLongLine(benchmark::State& state) {
    auto window = openWindow(state.range(0));
    EditorPane& pane = window->editor().leftPane();
    placeCursorMidLine(pane);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(pane.textView(), &press);
        // What is posted in answer, the repaint included, but not the timers that wait for a pause.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}
BENCHMARK(BM_KeystrokeInLongLine)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

// The first keystroke after the window opened: the pane's text is still the one loaded, shared
// with the saved text, so the edit makes the pane a text of its own.
void BM_FirstKeystrokeInLongLine(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto window = openWindow(state.range(0));
        EditorPane& pane = window->editor().leftPane();
        placeCursorMidLine(pane);
        state.ResumeTiming();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(pane.textView(), &press);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        state.PauseTiming();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstKeystrokeInLongLine)->Arg(5)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_HomeEndInLongLine(benchmark::State& state) {
    auto window = openWindow(state.range(0));
    EditorPane& pane = window->editor().leftPane();
    placeCursorMidLine(pane);
    int step = 0;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, step++ % 2 == 0 ? Qt::Key_End : Qt::Key_Home, Qt::NoModifier);
        QApplication::sendEvent(pane.textView(), &press);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}
BENCHMARK(BM_HomeEndInLongLine)->Arg(5)->Unit(benchmark::kMillisecond);

// A keystroke in the left pane's line, then a pause in typing in which the caret blinks and the
// line is highlighted again; the longest stall of the main thread in that pause is `stall_ms`.
void BM_PauseAfterTypingInLongLine(benchmark::State& state) {
    auto window = openWindow(state.range(0));
    EditorPane& pane = window->editor().leftPane();
    placeCursorMidLine(pane);
    double stall = 0;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(pane.textView(), &press);
        StallMonitor monitor;
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 1'200) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        stall = std::max(stall, monitor.longestMilliseconds());
    }
    state.counters["stall_ms"] = stall;
}
BENCHMARK(BM_PauseAfterTypingInLongLine)->Arg(5)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(3);

// A click in the left pane's line at another place each time, along a page, then a jump along the
// line: the caret moves there and both panes are repainted.
void BM_ClickAlongLongLine(benchmark::State& state) {
    auto window = openWindow(state.range(0));
    PaneTextView* view = window->editor().leftPane().textView();
    QScrollBar* bar = view->horizontalScrollBar();
    int step = 0;
    StallMonitor monitor;
    for (auto _ : state) {
        if (step % 8 == 0) bar->setValue(bar->maximum() / 13 * (step / 8 % 13));
        const QPoint at(40 + step % 8 * 90, 8);
        click(*view, at);
        ++step;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        repaint(*window);
    }
    state.counters["stall_ms"] = monitor.longestMilliseconds();
}
BENCHMARK(BM_ClickAlongLongLine)->Arg(5)->Arg(60)->Unit(benchmark::kMillisecond);

// Types one character at the caret, outside the timed part, and lets the view settle.
void typeUntimed(benchmark::State& state, PaneTextView& view) {
    state.PauseTiming();
    QKeyEvent type(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(&view, &type);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    state.ResumeTiming();
}

// A keystroke in the left pane's line (not timed), then one caret action there: a click at another
// place along the page (0), Home (1), End (2), Left (3), Right (4), Delete (5) or Backspace (6); what
// follows an edit should cost what it costs before one.
void BM_CaretAfterEditInLongLine(benchmark::State& state) {
    auto window = openWindow(state.range(0));
    EditorPane& pane = window->editor().leftPane();
    PaneTextView* view = pane.textView();
    placeCursorMidLine(pane);
    const int action = static_cast<int>(state.range(1));
    int step = 0;
    for (auto _ : state) {
        typeUntimed(state, *view);
        if (action == 0) {
            const QPoint at(40 + step % 8 * 90, 8);
            click(*view, at);
        } else {
            static constexpr Qt::Key keys[] = {Qt::Key_Home,  Qt::Key_End,    Qt::Key_Left,
                                               Qt::Key_Right, Qt::Key_Delete, Qt::Key_Backspace};
            const Qt::Key key = keys[action - 1];
            const QString text = key == Qt::Key_Delete      ? QStringLiteral("\x7f")
                                 : key == Qt::Key_Backspace ? QStringLiteral("\b")
                                                            : QString();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QApplication::sendEvent(view, &press);
        }
        ++step;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}
BENCHMARK(BM_CaretAfterEditInLongLine)
    ->ArgsProduct({{1, 5, 60}, {0, 1, 2, 3, 4, 5, 6}})
    ->ArgNames({"mb", "action"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The merge result editor in a window of its own over the merge of the same line: the left file as base and
// left, the right one as right, so that the result is the right side's line.
struct MergeShown {
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    MergeEditorController* editor = nullptr;
    std::unique_ptr<MergeSession> session;

    explicit MergeShown(std::int64_t megabytes) {
        const Files& made = files(megabytes);
        auto controller = std::make_unique<MergeEditorController>();
        editor = controller.get();
        session = std::make_unique<MergeSession>(std::move(controller));
        window->setCentralWidget(editor->textView());
        window->resize(1400, 900);
        window->show();
        session->attach(window.get());
        QCoro::Task<> task = session->start(MergeInput::file(made.left), MergeInput::file(made.left),
                                            MergeInput::file(made.right), std::nullopt);
        testing::processEventsUntil(
            [&] { return session->isLoaded() && !session->isLoading() && !editor->textView()->isReadOnly(); },
            std::chrono::seconds(600));
        editor->textView()->setFocus();
        editor->textView()->setSelection(PaneSelection::caret(static_cast<int>(editor->text().size() / 2)));
        editor->textView()->revealCursor();
        QCoreApplication::processEvents();
    }
    ~MergeShown() { window->takeCentralWidget(); }
};

void BM_MergeKeystrokeInLongLine(benchmark::State& state) {
    MergeShown shown(state.range(0));
    PaneTextView* view = shown.editor->textView();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(view, &press);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}
BENCHMARK(BM_MergeKeystrokeInLongLine)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

// As the comparison pane's caret step after an edit: Left (3) or Right (4).
void BM_MergeCaretAfterEditInLongLine(benchmark::State& state) {
    MergeShown shown(state.range(0));
    PaneTextView* view = shown.editor->textView();
    const Qt::Key key = state.range(1) == 3 ? Qt::Key_Left : Qt::Key_Right;
    for (auto _ : state) {
        typeUntimed(state, *view);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}
BENCHMARK(BM_MergeCaretAfterEditInLongLine)
    ->ArgsProduct({{1, 5}, {3, 4}})
    ->ArgNames({"mb", "action"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A keystroke in the left pane's line (not timed), then what an input method asks of the caret there:
// its rectangle, the text around it and the caret's and anchor's places in that text.
void BM_InputMethodQueryAfterEditInLongLine(benchmark::State& state) {
    auto window = openWindow(state.range(0));
    PaneTextView* view = window->editor().leftPane().textView();
    placeCursorMidLine(window->editor().leftPane());
    for (auto _ : state) {
        typeUntimed(state, *view);
        for (const Qt::InputMethodQuery query : {Qt::ImCursorRectangle, Qt::ImSurroundingText, Qt::ImCursorPosition,
                                                 Qt::ImAnchorPosition, Qt::ImTextBeforeCursor, Qt::ImTextAfterCursor})
            benchmark::DoNotOptimize(view->inputMethodQuery(query));
    }
}
BENCHMARK(BM_InputMethodQueryAfterEditInLongLine)->Arg(5)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(3);

// A page to the right, then a jump to another part of the line, in turn, both panes repainted.
void BM_ScrollAlongLongLine(benchmark::State& state) {
    auto window = openWindow(state.range(0));
    QScrollBar* bar = window->editor().rightPane().textView()->horizontalScrollBar();
    int step = 0;
    StallMonitor monitor;
    for (auto _ : state) {
        const int jump = bar->maximum() / 13 * (step / 2 % 13);
        bar->setValue(step % 2 == 0 ? jump : jump + bar->pageStep());
        ++step;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        repaint(*window);
    }
    state.counters["stall_ms"] = monitor.longestMilliseconds();
}
BENCHMARK(BM_ScrollAlongLongLine)->Arg(5)->Arg(60)->Unit(benchmark::kMillisecond);

// The pane's text of one long line of `megabytes` Mi units, markup as above.
void fillLongLine(PaneText& pane, std::int64_t megabytes) {
    const std::size_t size = static_cast<std::size_t>(megabytes) << 20;
    std::u16string text;
    text.reserve(size + 64);
    for (int i = 0; text.size() < size; ++i)
        text += u"<w:r><w:t>word " + QString::number(i).toStdU16String() + u" of the text</w:t></w:r>";
    pane.setText(SharedText(std::move(text)));
}

void style(PaneTextLayout& layout) {
    const EditorMetrics metrics;
    layout.setStyle(metrics.font, metrics.lineHeight, metrics.insets, metrics.paragraphStyle, metrics.characterWidth);
}

// The line layout's first look at a long line: its columns and advances, chunk by chunk, which
// showing it needs.
void BM_LineLayoutMeasuresLongLine(benchmark::State& state) {
    testing::application();
    PaneText pane;
    fillLongLine(pane, state.range(0));
    for (auto _ : state) {
        PaneTextLayout layout(pane);
        style(layout);
        benchmark::DoNotOptimize(layout.lineColumns(0));
    }
}
BENCHMARK(BM_LineLayoutMeasuresLongLine)->Arg(5)->Arg(60)->Unit(benchmark::kMillisecond);

// The pane's own line layout over the same line, with no view: a keystroke in the line with its caret
// and a repaint of what is shown, Home, End, a click along the line (`action` 0 to 3).
void BM_LineLayoutInLongLine(benchmark::State& state) {
    testing::application();
    PaneText pane;
    fillLongLine(pane, state.range(0));
    PaneTextLayout layout(pane);
    style(layout);
    QImage image(900, 400, QImage::Format_ARGB32_Premultiplied);
    const auto show = [&](int position) {
        const QRectF caret = layout.cursorRect(position);
        PaneTextLayout::DrawContext context;
        context.clip = QRectF(std::max(caret.left() - 450, 0.0), 0, 900, 400);
        context.caret = position;
        QPainter painter(&image);
        painter.translate(-context.clip.topLeft());
        layout.draw(painter, context);
    };
    // Measured once, as on opening.
    layout.lineColumns(0);
    const int middle = pane.size() / 2;
    show(middle);
    int step = 0;
    for (auto _ : state) {
        switch (state.range(1)) {
            case 0:
                pane.replace(middle + step % 2, step % 2 == 0 ? 0 : 1, step % 2 == 0 ? u"x" : u"");
                show(middle + 1 - step % 2);
                break;
            case 1: show(step % 2 == 0 ? 0 : middle); break;
            case 2: show(step % 2 == 0 ? pane.size() : middle); break;
            case 3: {
                const double x = layout.cursorRect(pane.size()).left() * (step % 17) / 17;
                benchmark::DoNotOptimize(layout.hitTest(QPointF(x, layout.lineTop(0) + 4)));
                break;
            }
        }
        ++step;
    }
}
BENCHMARK(BM_LineLayoutInLongLine)
    ->ArgsProduct({{5, 60}, {0, 1, 2, 3}})
    ->ArgNames({"mb", "action"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brindleaf
