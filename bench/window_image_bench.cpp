// The image window over two large images.
//
// BM_SwipeDragPaint: a user drags the swipe line over two 8000 × 6000 images: the time of one paint.
// BM_OpenLargePair: the window opened on two 8000 × 6000 PNG files, as a user opens it, in a process
// of its own: the time until the comparison and every view's picture are there (`ready_ms`), the
// longest the main thread did not turn (`longest_stall_ms`) and the peak resident size (`peak_MB`).
//
// `window_image_bench --write-pair FOLDER` only writes the pair (left.png, right.png), so that other
// programs can be measured on the same files (bench/window_image_peers.sh); `--open-pair FOLDER`
// opens it and prints the three figures.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>

#include "app/base/allocator_tuning.h"
#include "app/media_windows/image_views.h"
#include "app/media_windows/image_window.h"
#include "app/shell/app_defaults.h"
#include "app/shell/test_application.h"
#include "bench/window_bench_program.h"
#include "bench/window_bench_support.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 8000;
constexpr int kHeight = 6000;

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

// A photograph-like picture: smooth shading with a little grain, opaque, so that it compresses as
// photographs and screenshots do rather than to almost nothing. The right side has a changed block
// (about 1 % of the pixels) and a translucent corner.
QImage picture(bool right) {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    std::uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = static_cast<int>(seed >> 29);
            int r = (x * 255 / kWidth + grain) & 0xFF;
            int g = (y * 255 / kHeight + grain) & 0xFF;
            int b = ((x + y) / 64 + grain) & 0xFF;
            int a = 255;
            if (right && x >= 3000 && x < 3800 && y >= 2000 && y < 2600) r = 255 - r;
            if (x < 200 && y < 200) a = 128;
            line[x] = qRgba(r, g, b, a);
        }
    }
    return image;
}

void writePair(const fs::path& folder) {
    fs::create_directories(folder);
    picture(false).save(QString::fromStdString((folder / "left.png").string()), "PNG");
    picture(true).save(QString::fromStdString((folder / "right.png").string()), "PNG");
}

long peakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Whether every view of the window holds what it draws: the comparison and a picture per image.
bool viewsReady(ImageWindow& window) {
    ImageSession& session = *window.session();
    if (!session.difference()) return false;
    for (auto* pane : window.findChildren<ImagePane*>()) {
        if (pane->heldPixels() == 0) return false;
    }
    return true;
}

// The child: opens the window over the pair in `folder`, shows the side-by-side and the difference
// modes, and prints its time to ready, its longest stall, whether it was ready and its peak.
int openPair(const fs::path& folder) {
    testing::TemporaryFolder settings;
    testing::application();
    AppDefaults::useFileForShared(settings / "settings.json");
    AllocatorTuning::returnLargeBlocksPromptly();
    QElapsedTimer clock;
    clock.start();
    ImageWindow window(ImageRequest{.left = folder / "left.png", .right = folder / "right.png"});
    window.resize(1400, 900);
    window.show();
    QCoreApplication::processEvents();
    // Building and first showing the window is no part of what the images cost.
    benchmarks::StallMonitor stalls;
    bool ready = testing::processEventsUntil([&] { return viewsReady(window); }, std::chrono::seconds(600));
    window.session()->setMode(ImageSession::Mode::difference);
    auto* difference = qobject_cast<PlacedImageView*>(window.centreContent());
    ready = ready && testing::processEventsUntil([&] { return difference && difference->heldPixels() > 0; },
                                                 std::chrono::seconds(600));
    const qint64 elapsed = clock.elapsed();
    std::printf("%lld %.0f %d %ld\n", static_cast<long long>(elapsed), stalls.longestMilliseconds(), ready ? 1 : 0,
                peakKilobytes());
    std::fflush(stdout);
    // Tearing the window down is not measured.
    std::error_code ignored;
    fs::remove_all(settings.path(), ignored);
    ::_exit(0);
}

void BM_OpenLargePair(benchmark::State& state) {
    testing::TemporaryFolder folder;
    writePair(folder.path());
    long long ready = 0;
    double stall = 0;
    int isReady = 0;
    long peak = 0;
    for (auto _ : state) {
        const std::string command =
            "'/proc/" + std::to_string(::getpid()) + "/exe' --open-pair '" + folder.path().string() + "'";
        FILE* child = ::popen(command.c_str(), "r");
        if (!child || std::fscanf(child, "%lld %lf %d %ld", &ready, &stall, &isReady, &peak) != 4) {
            if (child) ::pclose(child);
            state.SkipWithError("the child did not report");
            return;
        }
        ::pclose(child);
    }
    if (!isReady) state.SkipWithError("the window was not ready in time");
    state.counters["ready_ms"] = static_cast<double>(ready);
    state.counters["longest_stall_ms"] = stall;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_OpenLargePair)->Unit(benchmark::kMillisecond)->Iterations(1);

// Each step moves the line and repaints the swipe view of a 1920 × 1080 window at once.
void BM_SwipeDragPaint(benchmark::State& state) {
    testing::application();
    const QImage left = gradient(kWidth, kHeight, 0);
    const QImage right = gradient(kWidth, kHeight, 40);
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
    // The first paints scale the pictures once.
    testing::processEventsUntil(
        [&] {
            view->repaint();
            return view->heldPixels() > 0;
        },
        std::chrono::seconds(120));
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

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-pair") == 0) {
        brindleaf::testing::application();
        brindleaf::writePair(argv[2]);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--open-pair") == 0) return brindleaf::openPair(argv[2]);
    return brindleaf::benchmarks::runWindowBenchmarks(argc, argv);
}
