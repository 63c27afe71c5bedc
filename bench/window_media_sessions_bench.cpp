// The image and table sessions as their windows drive them: a tolerance dragged from 0 to 64 over
// two large images, and two large CSV tables compared by a key column.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include <QColor>
#include <QElapsedTimer>
#include <QImage>

#include "app/media_windows/image_session.h"
#include "app/media_windows/table_session.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;

QImage noisyImage(int width, int height, int shift) {
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            std::uint32_t v = static_cast<std::uint32_t>((x * 7 + y * 13 + ((x ^ y) & shift)) & 0xFF);
            line[x] = 0xFF000000u | (v << 16) | (v << 8) | v;
        }
    }
    return image;
}

// Time from the last tolerance change to its result, over two 4000 × 3000 images.
void BM_ImageToleranceDrag(benchmark::State& state) {
    testing::application();
    const QImage left = noisyImage(4000, 3000, 0);
    const QImage right = noisyImage(4000, 3000, 63);
    ImageSession session;
    session.setLoader([&](const fs::path& path) {
        QImage image = path.filename() == "left.png" ? left : right;
        ImageInfo info;
        info.pixelWidth = image.width();
        info.pixelHeight = image.height();
        return std::pair(image, info);
    });
    (void)session.open("left.png", PaneSide::left);
    (void)session.open("right.png", PaneSide::right);
    testing::processEventsUntil([&] { return session.difference().has_value(); }, std::chrono::seconds(60));
    for (auto _ : state) {
        session.setTolerance(0);
        testing::processEventsUntil([&] { return !session.isComparing(); }, std::chrono::seconds(60));
        QElapsedTimer clock;
        for (int tolerance = 1; tolerance <= 64; ++tolerance) {
            clock.restart();
            session.setTolerance(tolerance);
            // A drag delivers its values between turns of the event loop.
            QCoreApplication::processEvents();
        }
        testing::processEventsUntil([&] { return !session.isComparing(); }, std::chrono::seconds(60));
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        state.counters["differing"] =
            static_cast<double>(session.difference() ? session.difference()->differingPixels : -1);
    }
}
BENCHMARK(BM_ImageToleranceDrag)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Two 200,000-row, 20-column CSV files compared by their "id" column: open to result.
void BM_TableCompareByKey(benchmark::State& state) {
    testing::application();
    testing::TemporaryFolder folder;
    auto write = [&](const std::string& name, int changeEvery) {
        fs::path path = folder / name;
        std::ofstream out(path);
        out << "id";
        for (int c = 1; c < 20; ++c) out << ",c" << c;
        out << "\n";
        for (int r = 0; r < 200'000; ++r) {
            // The right file lists its rows in another order, so the key pairs them.
            const int id = changeEvery ? (r * 7919) % 200'000 : r;
            out << id;
            for (int c = 1; c < 20; ++c)
                out << ",v" << (id * 31 + c) % 1000 << (changeEvery && id % changeEvery == 0 && c == 5 ? "x" : "");
            out << "\n";
        }
        return path;
    };
    const fs::path left = write("left.csv", 0);
    const fs::path right = write("right.csv", 100);
    for (auto _ : state) {
        TableSession session;
        session.setKeyColumns({u"id"});
        QElapsedTimer clock;
        clock.start();
        (void)session.open(left, PaneSide::left);
        (void)session.open(right, PaneSide::right);
        testing::processEventsUntil([&] { return session.comparison().has_value() && !session.isComparing(); },
                                    std::chrono::seconds(120));
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        state.counters["changed"] =
            static_cast<double>(session.comparison()->count(TableComparer::Row::Status::changed));
    }
}
BENCHMARK(BM_TableCompareByKey)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace brindleaf
