/*
 * Exercises image loading and pixel comparison end to end, mostly on small images painted in
 * memory or saved to a temporary folder. Cases either hand images straight to `compare`, or go
 * through `load` first to check the facts and metadata it reports. `compareCanvases` on images
 * prepared by `canvasForm` has to agree with `compare`, and larger canvases are used to reach the
 * code that splits rows into bands. Helpers assemble PNG chunks and an Exif segment by hand where
 * a file needs content that Qt's writers would not produce. Expected counts come from arithmetic,
 * from a plain reference loop or from ImageMagick.
 */
#include "core/media/image_comparer.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <iostream>
#include <stop_token>

#include "core/base/cancellation.h"
#include "core/base/error.h"
#include "core/base/test_support.h"
#include "core/media/image_metadata.h"

namespace brindleaf {
namespace {

// PNG is lossless, so the stored values survive the round trip through `load`. A failed save is
// recorded but the path is still returned, and the caller's `load` then throws.
std::filesystem::path savePng(const testing::TemporaryFolder& folder, const std::string& name, const QImage& image) {
    std::filesystem::path path = folder / name;
    EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
    return path;
}

// The format decides what is kept of the colour: RGB32 drops the alpha and is opaque, while the
// default ARGB32 keeps it unpremultiplied.
QImage filled(int width, int height, QColor colour, QImage::Format format = QImage::Format_ARGB32) {
    QImage image(width, height, format);
    image.fill(colour);
    return image;
}

std::array<int, 4> pixelAt(const QImage& image, int x, int y) {
    // RGBA8888 fixes the byte order as red, green, blue, alpha on any machine, and undoes
    // premultiplication. The whole image is converted on each call, so this suits a few probes,
    // not a scan of a large image.
    QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const uchar* p = rgba.constScanLine(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The CRC-32 that PNG puts at the end of each chunk, computed bit by bit.
std::uint32_t pngCrc(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        // `0u - (crc & 1u)` is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string pngChunk(std::string_view type, std::string_view data) {
    auto bigEndian = [](std::uint32_t value) {
        return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    };
    std::string body = std::string(type) + std::string(data);
    // The length field counts the data alone, but the CRC covers the type as well. One byte of
    // data gives a length of 1 and a chunk of 4 + 4 + 1 + 4 = 13 bytes.
    return bigEndian(static_cast<std::uint32_t>(data.size())) + body + bigEndian(pngCrc(body));
}

// The PNG with its colour chunks replaced by one sRGB chunk, as cameras and editors write them.
std::string withOnlyAnSrgbChunk(const std::string& png) {
    // The first 8 bytes are the PNG signature, which is not a chunk and is copied as it is.
    std::string out = png.substr(0, 8);
    // 12 bytes is the size of a chunk without data (length, type, CRC), so the loop stops when
    // less than that remains.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        // Each byte goes through `unsigned char` first; where `char` is signed, a byte of 0x80 or
        // more would otherwise spread its sign over the higher bits.
        auto length = static_cast<std::size_t>(
            static_cast<unsigned char>(png[at]) << 24 | static_cast<unsigned char>(png[at + 1]) << 16 |
            static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3]));
        std::string type = png.substr(at + 4, 4);
        if (type != "iCCP" && type != "gAMA" && type != "cHRM" && type != "sRGB") out += png.substr(at, length + 12);
        // PNG wants the colour chunks ahead of the palette and the pixel data, and right after the
        // header meets that for any image. The single data byte is the rendering intent.
        if (type == "IHDR") out += pngChunk("sRGB", std::string(1, '\0'));
        at += length + 12;
    }
    return out;
}

// ImageMagick's tools, the oracle for pixel counts; empty output when they aren't installed.
std::optional<QString> runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // A program that cannot be started also makes `waitForFinished` return false. The exit code is
    // deliberately not looked at: `compare` exits with 1 when the images differ, which is a normal
    // answer here.
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit) return std::nullopt;
    // Both streams are joined because `compare` prints its metric to standard error.
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
}

// The same four bytes that `markDifferent` writes, in RGBA order; the two have to change together.
constexpr std::array<int, 4> kMagenta = {255, 0, 200, 255};

TEST(ImageComparerTest, EqualImagesGiveAGreyHighlight) {
    testing::TemporaryFolder folder;
    QImage image = filled(5, 4, QColor(200, 100, 50));
    auto [left, leftInfo] = ImageComparer::load(savePng(folder, "a.png", image));
    auto [right, rightInfo] = ImageComparer::load(savePng(folder, "b.png", image));
    ImageDifference d = ImageComparer::compare(left, right, 0, "left.png", "right.png");
    EXPECT_EQ(d.differingPixels, 0);
    EXPECT_EQ(d.comparedPixels, 20);
    EXPECT_FALSE(d.sizesDiffer);
    EXPECT_EQ(d.changedBounds, std::nullopt);
    EXPECT_TRUE(d.isIdentical());
    EXPECT_EQ(d.largestChannelDifference, 0);
    ASSERT_EQ(d.highlight.size(), QSize(5, 4));
    // 150 + (30·200 + 59·100 + 11·50) / 300 = 191
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(pixelAt(d.highlight, x, y), (std::array<int, 4>{191, 191, 191, 255}));
}

TEST(ImageComparerTest, DifferentSizesPaintTheBandOutsideTheOverlap) {
    QImage left = filled(4, 3, Qt::red);
    QImage right = filled(6, 2, Qt::red);
    ImageDifference d = ImageComparer::compare(left, right, 0, "left.png", "right.png");
    EXPECT_FALSE(d.isIdentical());
    EXPECT_TRUE(d.sizesDiffer);
    // The overlap is min(4, 6) by min(3, 2), or 8 pixels, all equal. Pixels outside it are painted
    // but not counted, so `sizesDiffer` alone keeps the images from being identical.
    EXPECT_EQ(d.differingPixels, 0);
    EXPECT_EQ(d.comparedPixels, 8);
    EXPECT_EQ(d.changedBounds, std::nullopt);
    EXPECT_DOUBLE_EQ(d.differingFraction(), 0.0);
    ASSERT_EQ(d.highlight.size(), QSize(6, 3));
    // Pure red inside the overlap: 7650 / 300 is 25 in integer division, giving a grey of 175.
    EXPECT_EQ(pixelAt(d.highlight, 3, 1),
              (std::array<int, 4>{150 + 30 * 255 / 300, 150 + 30 * 255 / 300, 150 + 30 * 255 / 300, 255}));
    // The three probes cover the ways to be outside the overlap: in the right image alone, in the
    // left alone, and in neither, at the canvas corner.
    EXPECT_EQ(pixelAt(d.highlight, 5, 0), kMagenta);
    EXPECT_EQ(pixelAt(d.highlight, 0, 2), kMagenta);
    EXPECT_EQ(pixelAt(d.highlight, 5, 2), kMagenta);
}

TEST(ImageComparerTest, ToleranceDecidesWhetherAPixelDiffers) {
    // The pixels differ in alpha only, by 5.
    QImage left = filled(2, 1, QColor(0, 0, 0, 255));
    QImage right = left;
    right.setPixelColor(1, 0, QColor(0, 0, 0, 250));
    struct Case {
        int tolerance;
        std::int64_t differing;
    };
    // A difference equal to the tolerance counts as equal, so 4 still reports the pixel and 5 does
    // not. The values -3 and 1000 are clamped to 0 and 255.
    for (Case c : {Case{-3, 1}, {0, 1}, {4, 1}, {5, 0}, {255, 0}, {1000, 0}}) {
        ImageDifference d = ImageComparer::compare(left, right, c.tolerance, "left.png", "right.png");
        EXPECT_EQ(d.differingPixels, c.differing) << c.tolerance;
        // The largest difference is recorded before the tolerance is applied, so it stays 5 even
        // when no pixel counts as differing.
        EXPECT_EQ(d.largestChannelDifference, 5) << c.tolerance;
        EXPECT_EQ(pixelAt(d.highlight, 1, 0) == kMagenta, c.differing == 1) << c.tolerance;
    }
}

TEST(ImageComparerTest, FullyTransparentPixelsAreEqualWhateverTheirColours) {
    QImage left = filled(1, 1, QColor(255, 0, 0, 0));
    QImage right = filled(1, 1, QColor(0, 255, 0, 0));
    ImageDifference d = ImageComparer::compare(left, right, 0, "left.png", "right.png");
    // The canvas is premultiplied: with an alpha of 0 each colour channel becomes 0, which makes
    // the red and the green pixel the same value.
    EXPECT_EQ(d.differingPixels, 0);
    EXPECT_EQ(pixelAt(d.highlight, 0, 0), (std::array<int, 4>{150, 150, 150, 255}));
}

TEST(ImageComparerTest, CanvasesConvertedOnceCompareTheSame) {
    QImage left = filled(30, 20, QColor(10, 200, 30, 128));
    // RGB32 drops the alpha of 128, so opaque pixels meet half-transparent ones. Alpha alone then
    // differs by 127, and all 25 × 20 = 500 pixels of the overlap differ at tolerances 0, 5 and
    // 11, none at 255.
    QImage right = filled(25, 24, QColor(12, 190, 30, 128), QImage::Format_RGB32);
    right.setPixelColor(3, 4, QColor(0, 0, 255));
    const QImage leftCanvas = ImageComparer::canvasForm(left, right.colorSpace());
    const QImage rightCanvas = ImageComparer::canvasForm(right, left.colorSpace());
    for (int tolerance : {0, 5, 11, 255}) {
        // Equality of `ImageDifference` takes in the highlight image and the bounds, not just the
        // counts.
        EXPECT_EQ(ImageComparer::compareCanvases(leftCanvas, rightCanvas, tolerance, "l", "r"),
                  ImageComparer::compare(left, right, tolerance, "l", "r"))
            << tolerance;
    }
}

TEST(ImageComparerTest, ImagesInSrgbLikeSpacesCompareByStoredValuesAsImageMagickCounts) {
    if (!QFile::exists(QStringLiteral("/usr/bin/compare"))) GTEST_SKIP() << "ImageMagick is not installed";
    testing::TemporaryFolder folder;
    QImage picture(200, 100, QImage::Format_RGB32);
    // The gradients spread many different values over the picture, so a conversion that shifts
    // some levels by one would show up in the count.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 255 / 199, y * 255 / 99, (x * y) % 256));
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    // Leaving sRGB as the sole colour chunk makes this file's tag differ in form from the re-saved
    // ones, although the stored values mean the same colours. A conversion between them would
    // invent differences.
    const std::filesystem::path original = folder.write("original.png", withOnlyAnSrgbChunk(encoded.toStdString()));
    const QString originalName = QString::fromStdString(original.string());
    const QString copyName = QString::fromStdString((folder / "copy.png").string());
    const QString boxName = QString::fromStdString((folder / "box.png").string());
    // Re-saved by ImageMagick: gAMA and cHRM chunks in place of sRGB, and an alpha channel.
    ASSERT_TRUE(runTool(QStringLiteral("convert"), {originalName, QStringLiteral("PNG32:") + copyName}));
    // Paints over part of the picture. Before that, red there reaches at most 49 · 255 / 199 = 62,
    // so no pixel is already pure red.
    ASSERT_TRUE(runTool(QStringLiteral("convert"),
                        {originalName, QStringLiteral("-fill"), QStringLiteral("red"), QStringLiteral("-draw"),
                         QStringLiteral("rectangle 10,10 49,29"), QStringLiteral("PNG32:") + boxName}));

    auto [left, leftInfo] = ImageComparer::load(original);
    for (const QString& other : {copyName, boxName}) {
        // The AE metric is the number of pixels that differ, which corresponds to
        // `differingPixels` at tolerance 0. Writing to `null:` discards the difference picture.
        std::optional<QString> oracle =
            runTool(QStringLiteral("/usr/bin/compare"),
                    {QStringLiteral("-metric"), QStringLiteral("AE"), originalName, other, QStringLiteral("null:")});
        ASSERT_TRUE(oracle);
        auto [right, rightInfo] = ImageComparer::load(other.toStdString());
        // The original has no alpha channel and this one does. Both are opaque, so alpha is 255 on
        // either side of the canvas and adds no difference.
        EXPECT_TRUE(right.hasAlphaChannel());
        ImageDifference d = ImageComparer::compare(left, right, 0, "original.png", "other.png");
        EXPECT_EQ(d.differingPixels, oracle->toLongLong()) << other.toStdString();
        EXPECT_EQ(ImageComparer::compareCanvases(ImageComparer::canvasForm(left, right.colorSpace()),
                                                 ImageComparer::canvasForm(right, left.colorSpace()), 0, "l", "r"),
                  d);
    }
}

TEST(ImageComparerTest, ImagesInDifferentColourSpacesCompareAsTheyLook) {
    QImage left = filled(4, 4, QColor(200, 40, 40), QImage::Format_RGB32);
    left.setColorSpace(QColorSpace(QColorSpace::SRgb));
    QImage right = left;
    // `setColorSpace` changes the tag and leaves the pixels alone, so both sides hold the same
    // numbers for different colours.
    right.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    EXPECT_EQ(ImageComparer::compare(left, right, 0, "l", "r").differingPixels, 16);
    // Linear sRGB has sRGB's primaries but not its curve, so it is not treated as sRGB-like and
    // gets converted. This is the case that a test of the primaries alone would miss.
    right.setColorSpace(QColorSpace(QColorSpace::SRgbLinear));
    EXPECT_EQ(ImageComparer::compare(left, right, 0, "l", "r").differingPixels, 16);
    // The same space, whatever it is, compares stored values.
    left.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    right.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    right.setPixelColor(1, 1, QColor(201, 40, 40));
    EXPECT_EQ(ImageComparer::compare(left, right, 0, "l", "r").differingPixels, 1);
}

TEST(ImageComparerTest, ChangedBoundsHoldEveryDifferingPixel) {
    QImage left = filled(10, 8, Qt::white);
    QImage right = left;
    right.setPixelColor(2, 3, Qt::black);
    // Differs from white by a single level of blue, the smallest change that tolerance 0 must
    // report.
    right.setPixelColor(6, 5, QColor(255, 255, 254));
    ImageDifference d = ImageComparer::compare(left, right, 0, "left.png", "right.png");
    EXPECT_EQ(d.differingPixels, 2);
    // The bounds include both end pixels: columns 2 to 6 are 5 wide and rows 3 to 5 are 3 high.
    EXPECT_EQ(d.changedBounds, QRectF(2, 3, 5, 3));
    EXPECT_EQ(d.largestChannelDifference, 255);
    EXPECT_DOUBLE_EQ(d.differingFraction(), 2.0 / 80.0);
    EXPECT_EQ(pixelAt(d.highlight, 2, 3), kMagenta);
    EXPECT_EQ(pixelAt(d.highlight, 6, 5), kMagenta);
    // White gives the brightest grey: 150 + 100 · 255 / 300 = 235.
    EXPECT_EQ(pixelAt(d.highlight, 0, 0), (std::array<int, 4>{235, 235, 235, 255}));
}

TEST(ImageComparerTest, RefusesACanvasAboveThePixelLimit) {
    // Each image is far below the limit; only their canvas, the larger width by the larger height, passes it.
    QImage wide = filled(100000, 1, Qt::white);
    // The canvas would be 100000 × 100000, or 10 billion pixels, which does not fit in 32 bits;
    // the area is therefore computed in 64. The refusal has to come before the highlight is
    // allocated.
    QImage tall = filled(1, 100000, Qt::white);
    try {
        ImageComparer::compare(wide, tall, 0, "wide.png", "tall.png");
        FAIL() << "expected tooLargeTogether";
    } catch (const ImageComparisonError& error) {
        EXPECT_EQ(error, ImageComparisonError::tooLargeTogether("wide.png", "tall.png"));
        // Equality of errors looks at the kind and the two names, so the message needs its own
        // check.
        EXPECT_EQ(error.description(),
                  "\u201Cwide.png\u201D and \u201Ctall.png\u201D are too large to compare together "
                  "(more than 100 million pixels).");
    }
}

TEST(ImageComparerTest, CancellationStopsTheComparison) {
    QImage image = filled(4, 4, Qt::white);
    // Large enough to be compared in bands on the pool, which see the caller's token too.
    const QImage large = ImageComparer::canvasForm(filled(1200, 2000, Qt::white), QColorSpace());
    std::stop_source source;
    source.request_stop();
    // The scope has to begin after `large` is made, because `canvasForm` checks for cancellation
    // too and would throw outside the expectations.
    CancellationScope scope(source.get_token());
    // This one already throws in `canvasForm`, before a pixel is compared. The next call skips
    // that step and has to notice the request in the row loop of `compareCanvases`.
    EXPECT_THROW(ImageComparer::compare(image, image, 0, "left.png", "right.png"), CancellationError);
    EXPECT_THROW(ImageComparer::compareCanvases(large, large, 0, "left.png", "right.png"), CancellationError);
}

TEST(ImageComparerTest, CanvasFormConvertsAnImageItAloneHoldsInPlace) {
    for (QImage::Format format :
         {QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_RGBA8888, QImage::Format_ARGB32_Premultiplied}) {
        SCOPED_TRACE(format);
        QImage image = filled(64, 48, QColor(10, 200, 30, 128), format);
        // Passing a copy shares the pixels, so the conversion must detach and write elsewhere.
        // That gives the reference result for the in-place run below.
        const QImage expected = ImageComparer::canvasForm(image, QColorSpace());
        // Converting a copy leaves the image as it was.
        EXPECT_EQ(image.format(), format);
        // `constBits` is required: `bits` may detach and would then return another address.
        const uchar* pixels = image.constBits();
        // Moving leaves the parameter as the sole owner of the pixels, the condition under which
        // Qt can convert within the same buffer. An unchanged address shows that it did.
        const QImage canvas = ImageComparer::canvasForm(std::move(image), QColorSpace());
        EXPECT_EQ(canvas.constBits(), pixels);
        EXPECT_EQ(canvas.format(), ImageComparer::kCanvasFormat);
        EXPECT_EQ(canvas, expected);
    }
}

// A large canvas is compared in bands of rows at once: the counts, the bounds and the largest
// difference are those of a plain pass over every pixel, with differences at the bands' edges.
TEST(ImageComparerTest, LargeCanvasesCountAsAPassOverEveryPixel) {
    // At 1200 pixels per row a band is 1048576 / 1200 = 873 rows, so the 2000 rows make three
    // bands, starting at rows 0, 873 and 1746. Changing the width or the band size moves these
    // edges and the points below must follow.
    QImage left(1200, 2000, QImage::Format_ARGB32);
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x) left.setPixel(x, y, qRgba(x % 256, y % 256, (x + y) % 256, 255));
    // Ten rows shorter than the left image, so the last band also contains rows outside the
    // overlap.
    QImage right = left.copy(0, 0, 1200, 1990);
    // Rows 0, 873 and 1746 each open a band, and 1989 is the last row of the overlap. Column 1199
    // is the last one. The second number is the change in red, chosen so that the tolerances below
    // separate them.
    const std::vector<std::pair<QPoint, int>> changes = {{{0, 0}, 1},        {{1199, 873}, 40}, {{5, 874}, 3},
                                                         {{600, 1000}, 150}, {{17, 1746}, 7},   {{3, 1989}, 90}};
    for (auto [point, by] : changes) {
        const QRgb pixel = right.pixel(point);
        // Red moves towards the middle so that the result stays in range and the difference is
        // exactly `by`. At (600, 1000) it is 600 % 256 = 88 and becomes 238.
        const int red = qRed(pixel) >= 128 ? qRed(pixel) - by : qRed(pixel) + by;
        right.setPixel(point, qRgba(red, qGreen(pixel), qBlue(pixel), 255));
    }
    const QImage a = ImageComparer::canvasForm(left, right.colorSpace());
    const QImage b = ImageComparer::canvasForm(right, left.colorSpace());
    // With changes of 1, 40, 3, 150, 7 and 90, these tolerances leave 6, 4, 1 and 0 differing
    // pixels; the last checks that the bounds are then absent.
    for (int tolerance : {0, 5, 100, 255}) {
        SCOPED_TRACE(tolerance);
        std::int64_t differing = 0;
        int largest = 0;
        QRect bounds;
        // `b` is the shorter image and equally wide, so its size is the overlap.
        for (int y = 0; y < b.height(); ++y) {
            const auto* pLine = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* qLine = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            for (int x = 0; x < b.width(); ++x) {
                const QRgb p = pLine[x], q = qLine[x];
                const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                        std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
                largest = std::max(largest, d);
                if (d > tolerance) {
                    ++differing;
                    // Uniting with a null rectangle yields the other one, so the first differing
                    // pixel needs no special case.
                    bounds |= QRect(x, y, 1, 1);
                }
            }
        }
        const ImageDifference d = ImageComparer::compareCanvases(a, b, tolerance, "l", "r");
        EXPECT_EQ(d.differingPixels, differing);
        EXPECT_EQ(d.largestChannelDifference, largest);
        EXPECT_EQ(d.changedBounds, differing ? std::optional(QRectF(bounds)) : std::nullopt);
        EXPECT_EQ(d.comparedPixels, 1200 * 1990);
        // The change at this point is 150, so it is painted as different at 0, 5 and 100 but not
        // at 255.
        EXPECT_EQ(pixelAt(d.highlight, 600, 1000) == kMagenta, tolerance < 150);
        EXPECT_EQ(pixelAt(d.highlight, 1199, 1995), kMagenta);  // below the overlap
    }
}

TEST(ImageComparerTest, RecognisesImagesByExtension) {
    struct Case {
        const char* path;
        bool image;
    };
    // None of these files exists, since the name alone decides. Upper case must match too, and a
    // name that merely starts with a dot has no extension. TIFF and WebP need Qt's additional
    // image-format plugins to be installed.
    for (Case c : {Case{"/x/photo.png", true},
                   {"/x/PHOTO.JPG", true},
                   {"scan.tiff", true},
                   {"a.webp", true},
                   {"anim.gif", true},
                   {"icon.bmp", true},
                   {"notes.txt", false},
                   {"archive.zip", false},
                   {"photo", false},
                   {"/x/.png", false},
                   {"data.csv", false}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ImageComparer::isImage(c.path), c.image);
    }
}

TEST(ImageComparerTest, ImageTypesWithoutAReaderAreNotImages) {
    // Image types by name, but no reader of Qt's own or of the image-format plugins decodes them,
    // so a pair of them compares as text or bytes instead.
    QSet<QByteArray> supported;
    for (const QByteArray& type : QImageReader::supportedMimeTypes()) supported.insert(type);
    struct Case {
        const char* path;
        const char* type;
    };
    for (Case c : {Case{"drawing.svg", "image/svg+xml"},
                   {"photo.heic", "image/heic"},
                   {"layers.psd", "image/vnd.adobe.photoshop"},
                   {"raw.cr2", "image/x-canon-cr2"},
                   {"raw.nef", "image/x-nikon-nef"}}) {
        SCOPED_TRACE(c.path);
        // Further plugins can add readers for these types, and `isImage` then rightly says true.
        // Such a row is passed over while the others are still checked.
        if (supported.contains(c.type)) {
            std::cout << "skipped " << c.path << ": a reader for " << c.type << " is installed\n";
            continue;
        }
        EXPECT_FALSE(ImageComparer::isImage(c.path));
    }
}

TEST(ImageComparerTest, LoadDescribesTheImage) {
    testing::TemporaryFolder folder;
    // RGB32 has no alpha, so the PNG is written without it and `hasAlpha` comes back false.
    auto opaque = savePng(folder, "opaque.png", filled(3, 2, Qt::blue, QImage::Format_RGB32));
    auto [image, info] = ImageComparer::load(opaque);
    EXPECT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(info.pixelWidth, 3);
    EXPECT_EQ(info.pixelHeight, 2);
    EXPECT_EQ(info.fileSize, std::filesystem::file_size(opaque));
    EXPECT_FALSE(info.hasAlpha);
    EXPECT_EQ(info.colorModel, "RGB");
    EXPECT_EQ(info.frameCount, 1);
    EXPECT_FALSE(info.format.empty());
    EXPECT_EQ(info.metadata.count("Image \u203A HasAlpha"), 1u);
    EXPECT_EQ(info.metadata.at("Image \u203A HasAlpha"), "No");
    // The width is already in `pixelWidth`, so it is kept out of the metadata, where it would
    // appear twice.
    EXPECT_EQ(info.metadata.count("Image \u203A PixelWidth"), 0u);

    auto [alphaImage, alphaInfo] = ImageComparer::load(savePng(folder, "alpha.png", filled(1, 1, QColor(1, 2, 3, 4))));
    EXPECT_TRUE(alphaInfo.hasAlpha);
    auto [grey, greyInfo] =
        ImageComparer::load(savePng(folder, "grey.png", filled(1, 1, Qt::gray, QImage::Format_Grayscale8)));
    EXPECT_EQ(greyInfo.colorModel, "Gray");
    EXPECT_EQ(greyInfo.metadata.at("Image \u203A Depth"), "8");
    // Sixteen bits per channel must survive loading; the loaded image keeps its own format and is
    // reduced to 8 bits in `canvasForm` alone.
    auto [deep, deepInfo] =
        ImageComparer::load(savePng(folder, "deep.png", filled(1, 1, Qt::gray, QImage::Format_Grayscale16)));
    EXPECT_EQ(deepInfo.metadata.at("Image \u203A Depth"), "16");
    EXPECT_EQ(deepInfo.colorModel, "Gray");
}

TEST(ImageComparerTest, ProfileAndXmpBecomeMetadata) {
    testing::TemporaryFolder folder;
    QImage image = filled(2, 2, Qt::green, QImage::Format_RGB32);
    image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    // XMP travels in a PNG as a text entry under this fixed keyword, so setting a text is enough
    // to embed a packet.
    image.setText(
        "XML:com.adobe.xmp",
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>"
        "<xmp:CreatorTool>Brindleaf Test</xmp:CreatorTool></rdf:Description></rdf:RDF></x:xmpmeta>"
        "<?xpacket end='w'?>");
    auto [loaded, info] = ImageComparer::load(savePng(folder, "p3.png", image));
    EXPECT_EQ(info.metadata.count("Image \u203A ProfileName"), 1u);
    EXPECT_EQ(info.metadata.count("XMP \u203A xmp \u203A CreatorTool"), 1u);
    // `at` throws for a missing key, which would end the test; the count above has already
    // recorded that failure.
    if (info.metadata.count("XMP \u203A xmp \u203A CreatorTool")) {
        EXPECT_EQ(info.metadata.at("XMP \u203A xmp \u203A CreatorTool"), "Brindleaf Test");
    }
    // Comparing converts both sides to sRGB first, so a profile alone changes no pixel count.
    ImageDifference d = ImageComparer::compare(loaded, loaded, 0, "left.png", "right.png");
    // Both sides carry the same colour space, so `storeTheSameColours` holds and their stored
    // values are compared as they are.
    EXPECT_TRUE(d.isIdentical());
}

// Exif APP1 segment with IFD0 (Make, Orientation, a 20-value TransferFunction, the Exif pointer)
// and an Exif IFD (ExposureTime 1/2, PixelXDimension 640), little-endian.
std::string exifSegment() {
    // Offsets in this block count from its own first byte, not from the segment or the file.
    // Adding or resizing anything shifts what follows: 8 + 54 = 62, + 6 = 68, + 40 = 108, + 30 =
    // 138.
    std::string tiff;
    auto u16 = [&](std::uint16_t v) {
        tiff.push_back(static_cast<char>(v & 0xFF));
        tiff.push_back(static_cast<char>(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) tiff.push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    // An entry takes 12 bytes. A value of up to four bytes, such as Orientation, sits in the last
    // field itself; a longer one is stored elsewhere and the field holds its offset.
    auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t valueOrOffset) {
        u16(tag);
        u16(type);
        u32(count);
        u32(valueOrOffset);
    };
    tiff += "II";
    u16(42);
    u32(8);
    u16(4);                    // IFD0 at 8, 54 bytes long
    entry(0x010F, 2, 6, 62);   // Make, ASCII at 62
    entry(0x0112, 3, 1, 1);    // Orientation
    entry(0x012D, 3, 20, 68);  // TransferFunction, 20 SHORTs at 68
    entry(0x8769, 4, 1, 108);  // Exif IFD at 108
    // The offset of the next directory; zero ends the chain.
    u32(0);
    // The explicit length keeps the closing NUL, which the count of 6 in the Make entry includes.
    tiff += std::string("Canon\0", 6);
    for (std::uint16_t i = 1; i <= 20; ++i) u16(i);
    u16(2);                    // Exif IFD, 30 bytes long
    entry(0x829A, 5, 1, 138);  // ExposureTime, RATIONAL at 138
    entry(0xA002, 4, 1, 640);  // PixelXDimension
    u32(0);
    u32(1);
    u32(2);
    std::string payload = std::string("Exif\0\0", 6) + tiff;
    // The segment length includes its own two bytes but not the marker: 6 + 146 + 2 = 154. It is
    // written high byte first, as JPEG requires, although the Exif data inside is little-endian.
    std::size_t length = payload.size() + 2;
    return std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + payload;
}

TEST(ImageComparerTest, ExifBecomesGroupedMetadata) {
    testing::TemporaryFolder folder;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(filled(4, 4, Qt::red, QImage::Format_RGB32).save(&buffer, "JPEG"));
    std::string bytes(jpeg.constData(), static_cast<std::size_t>(jpeg.size()));
    bytes.insert(2, exifSegment());  // right after the start-of-image marker
    auto [image, info] = ImageComparer::load(folder.write("photo.jpg", bytes));
    const auto& m = info.metadata;
    auto value = [&](const std::string& key) { return m.count(key) ? m.at(key) : std::string("(missing)"); };
    EXPECT_EQ(value("Exif \u203A Image \u203A Make"), "Canon");
    EXPECT_EQ(value("Exif \u203A Image \u203A Orientation"), "1");
    // Long lists are cut after 16 values and closed with an ellipsis; the 20 values written are
    // there to pass that length.
    EXPECT_EQ(value("Exif \u203A Image \u203A TransferFunction"),
              "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, \u2026");
    // The rational 1/2 is shown as a decimal.
    EXPECT_EQ(value("Exif \u203A Photo \u203A ExposureTime"), "0.5");
    EXPECT_EQ(m.count("Exif \u203A Photo \u203A PixelXDimension"), 0u);
    // Where the Exif directory starts in the file is no fact about the image.
    EXPECT_EQ(m.count("Exif \u203A Image \u203A ExifTag"), 0u);
    EXPECT_EQ(value("Image \u203A ColorModel"), "RGB");
}

// The PNG file of `image` without its pHYs chunk (Qt always writes one).
std::string withoutResolution(const std::string& png) {
    std::size_t at = png.find("pHYs");
    EXPECT_NE(at, std::string::npos);
    std::string out = png;
    // `at` points to the type, so the chunk begins 4 bytes earlier at its length, and 21 bytes go.
    // A PNG has no checksum over the whole file, so removing an entire chunk leaves it valid.
    out.erase(at - 4, 4 + 4 + 9 + 4);  // length, type, data, CRC
    return out;
}

// Encodes in memory so that a caller can edit the chunks before the bytes reach a file.
std::string pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

TEST(ImageComparerTest, PngTextAndResolutionBecomeMetadata) {
    testing::TemporaryFolder folder;
    QImage image = filled(2, 2, Qt::green, QImage::Format_RGB32);
    image.setDotsPerMeterX(11811);  // 300 dpi
    image.setDotsPerMeterY(5906);
    image.setText("Author", "Ann");
    // Long texts are stored compressed, and non-Latin-1 ones as international text.
    image.setText("Description", QString(2000, QLatin1Char('d')));
    image.setText("Title", QString::fromUtf8("Caf\u00E9 \u2013 \u65E5\u672C"));
    auto [left, leftInfo] = ImageComparer::load(folder.write("left.png", pngBytes(image)));
    const auto& m = leftInfo.metadata;
    auto value = [&](const std::string& key) { return m.count(key) ? m.at(key) : std::string("(missing)"); };
    EXPECT_EQ(value("PNG \u203A Author"), "Ann");
    EXPECT_EQ(value("PNG \u203A Description"), std::string(2000, 'd'));
    EXPECT_EQ(value("PNG \u203A Title"), "Caf\u00E9 \u2013 \u65E5\u672C");
    EXPECT_EQ(value("PNG \u203A XPixelsPerMeter"), "11811");
    EXPECT_EQ(value("PNG \u203A YPixelsPerMeter"), "5906");
    // PNG stores whole pixels per metre, so 300 dpi does not come back exactly: 11811 · 0.0254 =
    // 299.9994, shown with six significant digits.
    EXPECT_EQ(value("Image \u203A DPIWidth"), "299.999");
    EXPECT_EQ(value("Image \u203A DPIHeight"), "150.012");

    // Two otherwise equal files whose authors differ show that difference.
    image.setText("Author", "Bob");
    auto [right, rightInfo] = ImageComparer::load(folder.write("right.png", pngBytes(image)));
    std::vector<std::string> differing;
    for (const ImageMetadata::Row& row : ImageMetadata::rows(leftInfo.metadata, rightInfo.metadata)) {
        if (row.differs()) differing.push_back(row.key);
    }
    // The list must hold this key and no other, so nothing specific to a file, such as its name,
    // may slip into the metadata.
    EXPECT_EQ(differing, (std::vector<std::string>{"PNG \u203A Author"}));

    // A file that states no resolution shows none, rather than the decoder's default.
    QImage plain = filled(2, 2, Qt::green, QImage::Format_RGB32);
    auto [bare, bareInfo] = ImageComparer::load(folder.write("bare.png", withoutResolution(pngBytes(plain))));
    for (const auto& [key, text] : bareInfo.metadata) {
        SCOPED_TRACE(key);
        EXPECT_EQ(key.find("PerMeter"), std::string::npos);
        EXPECT_EQ(key.find("DPI"), std::string::npos);
    }
}

TEST(ImageComparerTest, UnreadableFilesName) {
    testing::TemporaryFolder folder;
    auto fake = folder.write("fake.png", "this is not a picture");
    struct Case {
        std::filesystem::path path;
        std::string name;
    };
    // The three paths fail at different stages of `load`: the text file when it is decoded, the
    // missing one when it is opened, and the folder, which can be opened, at the check for a
    // regular file.
    for (const Case& c : {Case{fake, "fake.png"}, {folder / "missing.png", "missing.png"}, {folder.path(), ""}}) {
        SCOPED_TRACE(c.path.string());
        try {
            ImageComparer::load(c.path);
            FAIL() << c.path;
        } catch (const ImageComparisonError& error) {
            EXPECT_EQ(error.kind(), ImageComparisonError::Kind::unreadable);
        }
    }
    try {
        ImageComparer::load(fake);
    } catch (const ImageComparisonError& error) {
        EXPECT_EQ(error.description(),
                  "\u201C"
                  "fake.png\u201D isn't an image Brindleaf can read.");
        EXPECT_EQ(error, ImageComparisonError::unreadable("fake.png"));
    }
}

// A PNG with its header and an empty data chunk: the size is known, but no pixel can be decoded.
std::string headerOnlyPng(std::uint32_t width, std::uint32_t height) {
    auto be32 = [](std::string& out, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    auto chunk = [&](std::string& out, const std::string& typeAndData) {
        std::uint32_t crc = 0xFFFFFFFF;
        for (unsigned char c : typeAndData) {
            crc ^= c;
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        // The caller passes type and data as one string, which is what the CRC covers; the 4 bytes
        // of the type are taken off for the length field.
        be32(out, static_cast<std::uint32_t>(typeAndData.size() - 4));
        out += typeAndData;
        be32(out, ~crc);
    };
    std::string header = "IHDR";
    be32(header, width);
    be32(header, height);
    // The explicit length is needed because the data contains NULs, at which a plain literal would
    // end.
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, header);
    chunk(png, "IDAT");
    chunk(png, "IEND");
    return png;
}

TEST(ImageComparerTest, PixelLimitIsCheckedBeforeDecoding) {
    testing::TemporaryFolder folder;
    try {
        // 10000 × 10001 is 100,010,000 pixels, one row over the limit. As the file has no pixel
        // data, getting `tooLarge` instead of `unreadable` shows that the header's size was judged
        // first.
        ImageComparer::load(folder.write("huge.png", headerOnlyPng(10000, 10001)));
        FAIL() << "expected tooLarge";
    } catch (const ImageComparisonError& error) {
        EXPECT_EQ(error.kind(), ImageComparisonError::Kind::tooLarge);
        EXPECT_EQ(error.description(), "\u201Chuge.png\u201D is too large to compare (more than 100 million pixels).");
    }
    // Exactly the limit passes the size check; this file then fails only because it holds no pixels.
    try {
        ImageComparer::load(folder.write("limit.png", headerOnlyPng(10000, 10000)));
        FAIL() << "expected unreadable";
    } catch (const ImageComparisonError& error) {
        EXPECT_EQ(error.kind(), ImageComparisonError::Kind::unreadable);
    }
}

TEST(ImageComparerTest, AnimatedFileLoadsItsFirstFrameAndCountsFrames) {
    // A 1×1 GIF with two frames: first black, then white.
    const unsigned char header[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
    const unsigned char frameBlack[] = {0x21, 0xF9, 4, 0, 10, 0, 0, 0, 0x2C, 0,    0, 0,
                                        0,    1,    0, 1, 0,  0, 2, 2, 0x44, 0x01, 0};
    const unsigned char frameWhite[] = {0x21, 0xF9, 4, 0, 10, 0, 0, 0, 0x2C, 0,    0, 0,
                                        0,    1,    0, 1, 0,  0, 2, 2, 0x4C, 0x01, 0};
    std::string gif(reinterpret_cast<const char*>(header), sizeof header);
    gif.append(reinterpret_cast<const char*>(frameBlack), sizeof frameBlack);
    gif.append(reinterpret_cast<const char*>(frameWhite), sizeof frameWhite);
    gif.push_back(0x3B);
    testing::TemporaryFolder folder;
    auto [image, info] = ImageComparer::load(folder.write("two.gif", gif));
    EXPECT_EQ(info.frameCount, 2);
    EXPECT_EQ(image.size(), QSize(1, 1));
    // Black proves that the first frame was returned, and that counting the frames with the second
    // reader did not replace it with the white one.
    EXPECT_EQ(pixelAt(image, 0, 0), (std::array<int, 4>{0, 0, 0, 255}));
}

}  // namespace
}  // namespace brindleaf
