// The comparison editor with two 200,000-line sides: opening them (both documents set and the
// comparison's row layout applied), scrolling a page with both panes repainted, and a keystroke
// with its repaint; each plain (argument 0) and with the sides coloured as C++ (argument 1).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>

#include "app/editor/compare_editor_controller.h"
#include "app/editor/editor_pane.h"
#include "app/shell/app_defaults.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"
#include "core/diff/line_differ.h"
#include "core/text/syntax_language.h"

namespace brindleaf {
namespace {

constexpr int kLines = 200'000;

struct Fixture {
    std::u16string left;
    std::u16string right;
    DiffLayout layout;

    // Builds both sides in one pass and compares them once, so the benchmarks start from a
    // finished layout and the comparison is not part of their times.
    Fixture() {
        for (int i = 0; i < kLines; ++i) {
            std::u16string line = u"    value_" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u" = ";
            // The line number makes each left line unique, so the differ cannot pair it with a
            // different one.
            for (char c : std::to_string(i)) line.push_back(static_cast<char16_t>(c));
            line += u"; // a line of ordinary length\n";
            left += line;
            if (i % 997 < 2) continue;  // lines the right side lacks
            if (i % 701 == 0) right += u"inserted\n";
            right += i % 1301 == 5 ? u"changed\n" : line;
        }
        layout = DiffLayout(LineDiffer::diff(left, right, DiffOptions{}));
    }
};

const Fixture& fixture() {
    static const Fixture made;
    return made;
}

std::unique_ptr<CompareEditorController> openEditor(bool highlighted) {
    auto controller = std::make_unique<CompareEditorController>();
    // A fixed size keeps the painted area, and with it the repaint cost, the same from run to run.
    controller->containerView()->resize(1400, 900);
    controller->containerView()->show();
    const Fixture& f = fixture();
    controller->setDocument(PaneDocument::makeText(f.left), PaneSide::left);
    controller->setDocument(PaneDocument::makeText(f.right), PaneSide::right);
    // Comes after both documents, because the layout describes the rows of exactly these two
    // texts.
    controller->showComparison(f.layout, {}, {}, std::nullopt);
    if (highlighted)
        for (PaneSide side : PaneSides::allCases) controller->pane(side).setSyntaxLanguage(&SyntaxLanguage::cpp());
    return controller;
}

// Until both sides' tokens are in.
void waitForColours(CompareEditorController& controller) {
    // Both panes have to be finished, otherwise colouring left over from opening would run into
    // the part being timed.
    testing::processEventsUntil(
        [&] {
            return !controller.leftPane().isHighlightingPending() && !controller.rightPane().isHighlightingPending();
        },
        std::chrono::seconds(60));
}

// Paints both panes' visible text as a screen update would.
void repaint(CompareEditorController& controller) {
    for (PaneSide side : PaneSides::allCases) {
        QWidget* viewport = controller.pane(side).textView()->viewport();
        // Rendering into an image paints at once, whereas an ordinary update would wait for the
        // event loop and fall outside the measurement.
        QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
        viewport->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}

// Has to run before an editor is made: widgets need the application, and the settings go to a
// temporary file. The folder is static so that it outlives the benchmarks using that file. The
// last call builds the fixture outside the timed loops.
void setUp() {
    static testing::TemporaryFolder folder;
    testing::application();
    AppDefaults::useFileForShared(folder / "settings.json");
    fixture();
}

void BM_OpenComparison(benchmark::State& state) {
    setUp();
    for (auto _ : state) {
        auto controller = openEditor(state.range(0) != 0);
        repaint(*controller);
        // The measured time ends with the first paint. Waiting for colours, destroying the editor
        // and handling the events still queued are kept out of it, and the next iteration starts
        // with a new editor.
        state.PauseTiming();
        waitForColours(*controller);
        controller.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenComparison)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// One side's document alone, for telling the document's own cost from the editor's.
void BM_SetOneDocument(benchmark::State& state) {
    setUp();
    auto controller = std::make_unique<CompareEditorController>();
    // The same controller is reused, so from the second iteration on the call replaces an existing
    // document. Creating the document is timed as well.
    for (auto _ : state) controller->setDocument(PaneDocument::makeText(fixture().left), PaneSide::left);
}
BENCHMARK(BM_SetOneDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScrollPage(benchmark::State& state) {
    setUp();
    auto controller = openEditor(state.range(0) != 0);
    waitForColours(*controller);
    repaint(*controller);
    QScrollBar* bar = controller->rightPane().textView()->verticalScrollBar();
    const int page = static_cast<int>(controller->rightPane().visibleHeight());
    int offset = 0;
    for (auto _ : state) {
        // Wraps round instead of stopping at the end: with a page of 800 and a maximum of 2,000
        // the offsets run 800, 1,600, 400. The maximum must not be zero, so the text has to be
        // taller than the pane.
        offset = (offset + page) % bar->maximum();
        bar->setValue(offset);
        repaint(*controller);
    }
}
BENCHMARK(BM_ScrollPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Keystroke(benchmark::State& state) {
    setUp();
    auto controller = openEditor(state.range(0) != 0);
    waitForColours(*controller);
    EditorPane& pane = controller->leftPane();
    pane.textView()->verticalScrollBar()->setValue(pane.textView()->verticalScrollBar()->maximum() / 2);
    PaneTextView* view = pane.textView();
    // Puts the caret in visible text. The point is 40 across and 200 down in the viewport, and
    // adding the scroll offsets turns it into a document position, so the scrolling above has to
    // come first.
    view->setSelection(PaneSelection::caret(view->textLayout()->hitTest(
        QPointF(40 + view->horizontalScrollBar()->value(), 200 + view->verticalScrollBar()->value()))));
    // Paints once beforehand, so the first iteration does not carry the cost of showing the new
    // position.
    repaint(*controller);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        // sendEvent returns after the key has been handled, so the repaint shows its effect; it
        // does not take ownership, so the event may live on the stack.
        QApplication::sendEvent(pane.textView(), &press);
        repaint(*controller);
    }
}
BENCHMARK(BM_Keystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brindleaf
