// An empty file against a 1,000,000-line one: the empty pane is one spacer as tall as the other
// side. Repainting that pane whole (argument 0) and only a caret's few pixels, as its blinking asks
// (argument 1), beside the same repaint of a pane of two equally long sides (argument 2).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include "app/editor/compare_editor_controller.h"
#include "app/editor/editor_pane.h"
#include "app/shell/app_defaults.h"
#include "app/shell/test_application.h"
#include "app/ui/diff_palette.h"
#include "core/base/test_support.h"
#include "core/diff/line_differ.h"

namespace brindleaf {
namespace {

constexpr int kLines = 1'000'000;

const std::u16string& longText() {
    static const std::u16string text = [] {
        std::u16string made;
        for (int i = 0; i < kLines; ++i) {
            for (char c : "line " + std::to_string(i) + " of the long side\n") made.push_back(static_cast<char16_t>(c));
        }
        return made;
    }();
    return text;
}

std::unique_ptr<CompareEditorController> openEditor(const std::u16string& left, const std::u16string& right) {
    static testing::TemporaryFolder folder;
    testing::application();
    AppDefaults::useFileForShared(folder / "settings.json");
    auto controller = std::make_unique<CompareEditorController>();
    controller->containerView()->resize(1400, 900);
    controller->containerView()->show();
    controller->setDocument(PaneDocument::makeText(left), PaneSide::left);
    controller->setDocument(PaneDocument::makeText(right), PaneSide::right);
    controller->showComparison(DiffLayout(LineDiffer::diff(left, right, DiffOptions{})), {}, {}, std::nullopt);
    testing::processEventsUntil(
        [&] { return controller->isDocumentReady(PaneSide::left) && controller->isDocumentReady(PaneSide::right); },
        std::chrono::seconds(120));
    return controller;
}

void BM_RepaintLeftPane(benchmark::State& state) {
    const bool againstEmpty = state.range(0) != 2;
    auto controller = openEditor(againstEmpty ? std::u16string() : longText(), longText());
    QWidget* viewport = controller->leftPane().textView()->viewport();
    controller->leftPane().textView()->verticalScrollBar()->setValue(5'000'000);
    const QRegion exposed = state.range(0) == 1 ? QRegion(4, 10, 2, 18) : QRegion(viewport->rect());
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        viewport->render(&image, QPoint(), exposed);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_RepaintLeftPane)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The spacer alone, 16 million pixels tall, into a view of 700 by 900.
void BM_DrawTallSpacer(benchmark::State& state) {
    testing::application();
    QImage image(700, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        DiffPalette::drawSpacer(painter, QRectF(0, -8'000'000, 700, 16'000'000), DiffBlockKind::inserted,
                                DiffPalette::Appearance::light);
    }
}
BENCHMARK(BM_DrawTallSpacer)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brindleaf
