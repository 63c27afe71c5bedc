// The image window as a user drags the swipe line over two large images: the time of one paint.

#include <chrono>
#include <filesystem>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>

#include "app/media_windows/image_views.h"
#include "app/media_windows/image_window.h"
#include "app/shell/test_application.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;

QImage gradient(int width, int height, int shift) {
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = static_cast<std::uint32_t>((x / 31 + y / 17 + shift) & 0xFF);
            line[x] = 0xFF000000u | (v << 16) | ((255 - v) << 8) | v;
        }
    }
    return image;
}

// Each step moves the line and repaints the swipe view of a 1920 × 1080 window at once.
void BM_SwipeDragPaint(benchmark::State& state) {
    testing::application();
    const QImage left = gradient(8000, 6000, 0);
    const QImage right = gradient(8000, 6000, 40);
    ImageWindow window(std::nullopt);
    window.session()->setLoader([&](const fs::path& path) {
        QImage image = path.filename() == "left.png" ? left : right;
        ImageInfo info;
        info.pixelWidth = image.width();
        info.pixelHeight = image.height();
        return std::pair(image, info);
    });
    window.resize(1920, 1080);
    window.show();
    (void)window.session()->open("left.png", PaneSide::left);
    (void)window.session()->open("right.png", PaneSide::right);
    testing::processEventsUntil([&] { return window.session()->difference().has_value(); }, std::chrono::seconds(120));
    window.session()->setMode(ImageSession::Mode::swipe);
    QCoreApplication::processEvents();
    auto* view = qobject_cast<PlacedImageView*>(window.centreContent());
    const QRectF box = view->placement().box;
    view->repaint();  // the first paint scales the pixmaps once
    int step = 0;
    for (auto _ : state) {
        const double x = box.left() + box.width() * ((step++ % 100) / 100.0);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, box.center().y()), view->mapToGlobal(QPointF(x, 0)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &press);
        view->repaint();
    }
    state.counters["box_width"] = box.width();
}
BENCHMARK(BM_SwipeDragPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace brindleaf
