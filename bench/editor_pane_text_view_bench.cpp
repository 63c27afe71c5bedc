// Keys and clicks in the middle of one line of 5 million (argument 5) or 60 million (argument 60)
// units in the pane's own text view, each followed by a paint of its viewport: a typed character
// and its Backspace, Home and End, Right, a click. The view lays out only the text around what is
// shown, so each should cost what it costs in a short line.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUndoStack>

#include "app/editor/pane_text_layout.h"
#include "app/editor/pane_text_view.h"
#include "app/text/pane_text.h"
#include "app/ui/editor_metrics.h"
#include "bench/window_bench_program.h"

namespace brindleaf {
namespace {

// Measures key presses and clicks, each with the paint that follows, in one very long line. A
// Fixture joins text, layout, undo stack and view, and is built once per line length before any
// timed loop starts, then shared by the benchmarks of that length. They therefore inherit the
// caret and text left by the one before, and either place the caret at the middle themselves or
// rely on it being there. The view holds pointers to the other members, so it is declared last and
// destroyed first.
struct Fixture {
    PaneText text;
    std::unique_ptr<PaneTextLayout> layout;
    QUndoStack stack;
    PaneTextView view;
    int middle = 0;

    explicit Fixture(int length) {
        const EditorMetrics metrics(QFont(QStringLiteral("DejaVu Sans Mono"), 11), 4);
        layout = std::make_unique<PaneTextLayout>(text);
        layout->setStyle(metrics.font, metrics.lineHeight, metrics.insets, metrics.paragraphStyle,
                         metrics.characterWidth);
        std::u16string line;
        // The phrase is 26 units long and the loop stops at the first size not below length, so it
        // overshoots by at most 25: 5,000,000 becomes 5,000,008. The spare 32 units avoid a
        // reallocation of the whole line.
        line.reserve(static_cast<std::size_t>(length) + 32);
        while (static_cast<int>(line.size()) < length) line += u"alpha, beta; gamma(delta) ";
        text.setText(SharedText(std::move(line)));
        layout->setDocumentSize(QSizeF((text.size() + 1) * metrics.characterWidth, layout->naturalHeight()));
        view.setText(&text, layout.get());
        view.setUndoStack(&stack);
        view.resize(1200, 800);
        view.show();
        middle = text.size() / 2;
        view.setSelection(PaneSelection::caret(middle));
        view.revealCursor();
        // Painting here keeps the first layout and paint out of the timed loops.
        view.viewport()->repaint();
    }
};

Fixture& fixture(int millions) {
    static std::map<int, Fixture*> made;
    Fixture*& slot = made[millions];
    // A new key starts as a null pointer, and slot refers to the map's own entry, so this
    // assignment is what later calls find. Argument 5 gives 5,000,000 units.
    if (!slot) slot = &benchmarks::keepUntilEnd(std::make_unique<Fixture>(millions * 1'000'000));
    return *slot;
}

void press(PaneTextView& view, int key, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&view, &down);
    // repaint() paints before it returns, whereas update() would only queue a paint that the timed
    // loop never reaches.
    view.viewport()->repaint();
}

void typeAndErase(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        press(f.view, Qt::Key_X, QStringLiteral("x"));
        press(f.view, Qt::Key_Backspace);
    }
    // Drops the undo steps gathered by the run, so they don't pile up in the shared fixture.
    f.stack.clear();
}

void homeAndEnd(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        press(f.view, Qt::Key_Home);
        press(f.view, Qt::Key_End);
    }
    // The loop ends with the caret at the line's end, while typeAndErase expects it in the middle.
    f.view.setSelection(PaneSelection::caret(f.middle));
    f.view.revealCursor();
}

void homeAndEndAfterAnEdit(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        f.view.setSelection(PaneSelection::caret(f.middle));
        // The edit and its paint fall in the pause, so only Home and End are timed. The x is not
        // erased: the line grows by one unit per iteration.
        press(f.view, Qt::Key_X, QStringLiteral("x"));
        state.ResumeTiming();
        press(f.view, Qt::Key_Home);
        press(f.view, Qt::Key_End);
    }
    f.stack.clear();
}

void right(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    f.view.setSelection(PaneSelection::caret(f.middle));
    for (auto _ : state) press(f.view, Qt::Key_Right);
}

void click(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    f.view.setSelection(PaneSelection::caret(f.middle));
    f.view.revealCursor();
    // Taken after revealCursor(), since scrolling moves the caret's place in the viewport.
    const QPointF at = QPointF(f.view.cursorRect().center()) + QPointF(30, 0);
    for (auto _ : state) {
        QMouseEvent down(QEvent::MouseButtonPress, at, f.view.viewport()->mapToGlobal(at), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.view.viewport(), &down);
        // The buttons argument is the state after the event, hence NoButton on release.
        QMouseEvent up(QEvent::MouseButtonRelease, at, f.view.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(f.view.viewport(), &up);
        f.view.viewport()->repaint();
    }
}

BENCHMARK(typeAndErase)->Arg(5)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK(homeAndEnd)->Arg(5)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK(homeAndEndAfterAnEdit)->Arg(5)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK(right)->Arg(5)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK(click)->Arg(5)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brindleaf
