#include "core/media/image_comparer.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>

#include <QSet>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "core/base/cancellation.h"
#include "core/base/files.h"
#include "core/base/paths.h"
#include "core/base/task_group.h"
#include "core/base/unicode.h"
#include "core/media/image_properties.h"

namespace brindleaf {

ImageComparisonError ImageComparisonError::unreadable(const std::string& name) {
    return ImageComparisonError(Kind::unreadable, name, "\u201C" + name + "\u201D isn't an image Brindleaf can read.");
}

ImageComparisonError ImageComparisonError::tooLarge(const std::string& name) {
    return ImageComparisonError(Kind::tooLarge, name,
                                "\u201C" + name + "\u201D is too large to compare (more than 100 million pixels).");
}

ImageComparisonError ImageComparisonError::tooLargeTogether(const std::string& leftName, const std::string& rightName) {
    return ImageComparisonError(Kind::tooLargeTogether, leftName,
                                "\u201C" + leftName + "\u201D and \u201C" + rightName +
                                    "\u201D are too large to compare together (more than 100 million pixels).",
                                rightName);
}

namespace ImageComparer {

namespace {

bool isImageType(const QMimeType& type) {
    if (!type.isValid() || type.isDefault()) return false;
    if (type.name().startsWith(QLatin1String("image/"))) return true;
    const QStringList ancestors = type.allAncestors();
    return std::any_of(ancestors.begin(), ancestors.end(),
                       [](const QString& name) { return name.startsWith(QLatin1String("image/")); });
}

// The types an installed image reader decodes; plugins are looked up once.
const QSet<QString>& readableTypes() {
    static const QSet<QString> types = [] {
        QSet<QString> names;
        const QList<QByteArray> supported = QImageReader::supportedMimeTypes();
        for (const QByteArray& name : supported) names.insert(QString::fromLatin1(name));
        return names;
    }();
    return types;
}

// A type counts only when a reader decodes it: SVG is text to us without a reader for it, and
// camera formats that merely inherit from TIFF are not decoded by the TIFF reader.
bool hasReader(const QMimeType& type) {
    if (readableTypes().contains(type.name())) return true;
    const QStringList aliases = type.aliases();
    return std::any_of(aliases.begin(), aliases.end(),
                       [](const QString& name) { return readableTypes().contains(name); });
}

std::string formatDescription(QIODevice& device, const std::filesystem::path& path) {
    QMimeDatabase database;
    device.seek(0);
    QMimeType type = database.mimeTypeForData(&device);
    device.seek(0);
    if (type.isValid() && !type.isDefault() && !type.comment().isEmpty()) return type.comment().toStdString();
    return unicode::toUtf8(unicode::uppercased(unicode::toUtf16(paths::pathExtension(path))));
}

// Qt's default allocation limit (256 MB) is below what an image at the pixel limit needs in a
// 16-bit format; the pixel limit is what bounds decoding here.
constexpr int kAllocationLimitMegabytes = 1024;

std::int64_t area(std::int64_t width, std::int64_t height) {
    return width * height;
}

}  // namespace

bool isImage(const std::filesystem::path& path) {
    std::string extension = paths::pathExtension(path);
    if (extension.empty()) return false;
    QMimeDatabase database;
    QMimeType type = database.mimeTypeForFile(QStringLiteral("x.") + QString::fromStdString(extension),
                                              QMimeDatabase::MatchExtension);
    return isImageType(type) && hasReader(type);
}

namespace {

// Primaries given by value (a PNG's cHRM chunk) rather than by name count as sRGB's when they
// map the linear primaries and white onto sRGB's within a fraction of a per cent.
bool hasSrgbPrimaries(const QColorSpace& space) {
    if (space.primaries() == QColorSpace::Primaries::SRgb) return true;
    if (space.primaries() != QColorSpace::Primaries::Custom) return false;
    const QColorTransform toSrgb = space.withTransferFunction(QColorSpace::TransferFunction::Linear)
                                       .transformationToColorSpace(QColorSpace(QColorSpace::SRgbLinear));
    constexpr int kSlack = 65535 / 200;
    for (QRgba64 colour : {QRgba64::fromRgba64(65535, 0, 0, 65535), QRgba64::fromRgba64(0, 65535, 0, 65535),
                           QRgba64::fromRgba64(0, 0, 65535, 65535), QRgba64::fromRgba64(65535, 65535, 65535, 65535),
                           QRgba64::fromRgba64(13107, 32768, 52428, 65535)}) {
        const QRgba64 mapped = toSrgb.map(colour);
        if (std::abs(int(mapped.red()) - int(colour.red())) > kSlack ||
            std::abs(int(mapped.green()) - int(colour.green())) > kSlack ||
            std::abs(int(mapped.blue()) - int(colour.blue())) > kSlack)
            return false;
    }
    return true;
}

// Untagged images are taken as sRGB, as viewers show them; a tag of sRGB primaries with the
// sRGB curve or a plain 2.2 gamma (what PNG writers put in gAMA and cHRM chunks) is sRGB too.
bool isSrgbLike(const QColorSpace& space) {
    if (!space.isValid()) return true;
    if (!hasSrgbPrimaries(space)) return false;
    switch (space.transferFunction()) {
        case QColorSpace::TransferFunction::SRgb: return true;
        case QColorSpace::TransferFunction::Gamma: return std::abs(space.gamma() - 2.2f) < 0.05f;
        default: return false;
    }
}

}  // namespace

bool storeTheSameColours(const QColorSpace& left, const QColorSpace& right) {
    if (left.isValid() && right.isValid() && left == right) return true;
    return isSrgbLike(left) && isSrgbLike(right);
}

namespace {

// Formats whose in-place conversions give the values a converted copy has; Qt's in-place paths
// for the others (10-bit, half floats) round differently.
bool convertsInPlaceAlike(QImage::Format format) {
    switch (format) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_RGBX8888:
        case QImage::Format_RGBA8888:
        case QImage::Format_RGBA8888_Premultiplied: return true;
        default: return false;
    }
}

// Converts without a second buffer where the image is ours alone and the values come out the same.
void convert(QImage& image, QImage::Format format) {
    if (image.format() == format) return;
    if (convertsInPlaceAlike(image.format())) {
        image.convertTo(format);
    } else {
        image = image.convertToFormat(format);
    }
}

}  // namespace

QImage canvasForm(QImage image, const QColorSpace& otherSpace) {
    checkCancellation();
    if (image.isNull()) return image;
    convert(image, image.depth() > 32 ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
    // Converting equal stored values can shift them by a level, which would count as a change.
    if (!storeTheSameColours(image.colorSpace(), otherSpace) && !isSrgbLike(image.colorSpace())) {
        image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    }
    checkCancellation();
    convert(image, kCanvasFormat);
    return image;
}

std::pair<QImage, ImageInfo> load(const std::filesystem::path& path) {
    const std::string name = paths::lastPathComponent(path);

    // Opened by its bytes, so names that aren't valid UTF-8 still work.
    files::OpenedFile opened;
    try {
        opened = files::openForReading(path);
    } catch (const files::SystemError&) {
        throw ImageComparisonError::unreadable(name);
    }
    if (!S_ISREG(opened.status.st_mode)) throw ImageComparisonError::unreadable(name);
    QFile file;
    // The descriptor stays ours and closes when `opened` goes.
    if (!file.open(opened.fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        throw ImageComparisonError::unreadable(name);
    }

    QImageReader reader(&file);
    reader.setAllocationLimit(kAllocationLimitMegabytes);
    // The header tells the size before anything is decoded.
    QSize declared = reader.size();
    if (declared.isValid() && area(declared.width(), declared.height()) > maximumPixels) {
        throw ImageComparisonError::tooLarge(name);
    }
    const QByteArray format = reader.format();  // asked before reading, while the reader knows it
    QImage image = reader.read();
    if (image.isNull()) throw ImageComparisonError::unreadable(name);
    if (area(image.width(), image.height()) > maximumPixels) throw ImageComparisonError::tooLarge(name);

    ImageInfo result;
    result.pixelWidth = image.width();
    result.pixelHeight = image.height();
    result.fileSize = opened.status.st_size > 0 ? static_cast<std::uint64_t>(opened.status.st_size) : 0;
    result.hasAlpha = image.hasAlphaChannel();
    result.colorModel = colorModelOf(image);

    // A second reader counts the frames, so the first frame's decoding isn't disturbed.
    file.seek(0);
    QImageReader counter(&file);
    result.frameCount = std::max(1, counter.imageCount());
    result.format = formatDescription(file, path);
    result.metadata = ImageMetadata::flatten(readImageProperties(path, file, format, image));
    return {std::move(image), std::move(result)};
}

ImageDifference compare(const QImage& left, const QImage& right, int tolerance, const std::string& leftName,
                        const std::string& rightName) {
    const std::int64_t leftWidth = left.isNull() ? 0 : left.width();
    const std::int64_t leftHeight = left.isNull() ? 0 : left.height();
    const std::int64_t rightWidth = right.isNull() ? 0 : right.width();
    const std::int64_t rightHeight = right.isNull() ? 0 : right.height();
    const std::int64_t width = std::max(leftWidth, rightWidth);
    const std::int64_t height = std::max(leftHeight, rightHeight);
    // One wide and one tall image make a canvas far larger than either.
    if (area(width, height) > maximumPixels) throw ImageComparisonError::tooLargeTogether(leftName, rightName);

    const QImage a = canvasForm(left, right.colorSpace());
    const QImage b = canvasForm(right, left.colorSpace());
    if ((!left.isNull() && a.isNull()) || (!right.isNull() && b.isNull()))
        throw ImageComparisonError::unreadable("image");
    return compareCanvases(a, b, tolerance, leftName, rightName);
}

namespace {

// What one band of canvas rows found.
struct BandResult {
    std::int64_t differing = 0;
    int largest = 0;
    std::int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = -1, maxY = -1;
};

void markDifferent(uchar* out) {
    out[0] = 255;
    out[1] = 0;
    out[2] = 200;
    out[3] = 255;
}

// The highlight's rows are written through its base address: `scanLine` would detach the image
// from every band's thread at once.
struct HighlightRows {
    uchar* bits;
    qsizetype bytesPerLine;
    std::int64_t width;
};

BandResult compareRows(const QImage& a, const QImage& b, const HighlightRows& highlight, std::int64_t firstRow,
                       std::int64_t endRow, std::int64_t overlapWidth, std::int64_t overlapHeight, int limit) {
    BandResult band;
    const std::int64_t width = highlight.width;
    for (std::int64_t y = firstRow; y < endRow; ++y) {
        checkCancellation();
        uchar* out = highlight.bits + y * highlight.bytesPerLine;
        const std::int64_t inside = y < overlapHeight ? overlapWidth : 0;
        if (inside > 0) {
            const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(static_cast<int>(y)));
            const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(static_cast<int>(y)));
            for (std::int64_t x = 0; x < inside; ++x, out += 4) {
                const QRgb left = p[x];
                const QRgb right = q[x];
                int d = 0;
                if (left != right) {
                    d = std::max(
                        std::max(std::abs(qRed(left) - qRed(right)), std::abs(qGreen(left) - qGreen(right))),
                        std::max(std::abs(qBlue(left) - qBlue(right)), std::abs(qAlpha(left) - qAlpha(right))));
                    band.largest = std::max(band.largest, d);
                }
                if (d <= limit) {
                    auto grey =
                        static_cast<uchar>(150 + (30 * qRed(left) + 59 * qGreen(left) + 11 * qBlue(left)) / 300);
                    out[0] = grey;
                    out[1] = grey;
                    out[2] = grey;
                    out[3] = 255;
                } else {
                    ++band.differing;
                    band.minX = std::min(band.minX, x);
                    band.maxX = std::max(band.maxX, x);
                    band.minY = std::min(band.minY, y);
                    band.maxY = y;
                    markDifferent(out);
                }
            }
        }
        for (std::int64_t x = inside; x < width; ++x, out += 4) markDifferent(out);
    }
    return band;
}

// Rows per band: enough work per task that a large canvas spreads over the pool and a small one
// stays on the calling thread.
constexpr std::int64_t kBandPixels = 1 << 20;

}  // namespace

ImageDifference compareCanvases(const QImage& a, const QImage& b, int tolerance, const std::string& leftName,
                                const std::string& rightName) {
    const std::int64_t leftWidth = a.isNull() ? 0 : a.width();
    const std::int64_t leftHeight = a.isNull() ? 0 : a.height();
    const std::int64_t rightWidth = b.isNull() ? 0 : b.width();
    const std::int64_t rightHeight = b.isNull() ? 0 : b.height();
    const std::int64_t width = std::max(leftWidth, rightWidth);
    const std::int64_t height = std::max(leftHeight, rightHeight);
    if (area(width, height) > maximumPixels) throw ImageComparisonError::tooLargeTogether(leftName, rightName);

    QImage highlight(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGBA8888);
    if (highlight.isNull()) throw ImageComparisonError::unreadable("difference");
    highlight.setColorSpace(QColorSpace(QColorSpace::SRgb));

    const std::int64_t overlapWidth = std::min(leftWidth, rightWidth);
    const std::int64_t overlapHeight = std::min(leftHeight, rightHeight);
    const int limit = std::clamp(tolerance, 0, 255);

    const std::int64_t bandRows = std::max<std::int64_t>(1, kBandPixels / std::max<std::int64_t>(1, width));
    const std::int64_t bandCount = (height + bandRows - 1) / bandRows;
    std::vector<BandResult> bands(static_cast<std::size_t>(bandCount));
    const HighlightRows rows{highlight.bits(), highlight.bytesPerLine(), width};
    auto runBand = [&](std::int64_t i) {
        const std::int64_t first = i * bandRows;
        bands[static_cast<std::size_t>(i)] =
            compareRows(a, b, rows, first, std::min(height, first + bandRows), overlapWidth, overlapHeight, limit);
    };
    if (bandCount <= 1) {
        for (std::int64_t i = 0; i < bandCount; ++i) runBand(i);
    } else {
        TaskGroup group;
        for (std::int64_t i = 0; i < bandCount; ++i) group.run([&runBand, i] { runBand(i); });
        group.wait();
    }

    ImageDifference result;
    std::int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = -1, maxY = -1;
    for (const BandResult& band : bands) {
        result.differingPixels += band.differing;
        result.largestChannelDifference = std::max(result.largestChannelDifference, band.largest);
        minX = std::min(minX, band.minX);
        maxX = std::max(maxX, band.maxX);
        minY = std::min(minY, band.minY);
        maxY = std::max(maxY, band.maxY);
    }
    result.comparedPixels = overlapWidth * overlapHeight;
    result.sizesDiffer = leftWidth != rightWidth || leftHeight != rightHeight;
    if (result.differingPixels > 0) {
        result.changedBounds = QRectF(static_cast<double>(minX), static_cast<double>(minY),
                                      static_cast<double>(maxX - minX + 1), static_cast<double>(maxY - minY + 1));
    }
    result.highlight = std::move(highlight);
    return result;
}

}  // namespace ImageComparer

}  // namespace brindleaf
