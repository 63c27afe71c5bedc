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

#include "core/base/cancellation.h"
#include "core/base/files.h"
#include "core/base/paths.h"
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

QImage canvasForm(const QImage& source, const QColorSpace& otherSpace) {
    checkCancellation();
    if (source.isNull()) return source;
    QImage image = source.convertToFormat(source.depth() > 32 ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
    // Converting equal stored values can shift them by a level, which would count as a change.
    if (!storeTheSameColours(source.colorSpace(), otherSpace) && !isSrgbLike(image.colorSpace())) {
        image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    }
    checkCancellation();
    return image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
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

    ImageDifference result;
    std::int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = -1, maxY = -1;
    for (std::int64_t y = 0; y < height; ++y) {
        checkCancellation();
        uchar* out = highlight.scanLine(static_cast<int>(y));
        std::int64_t inside = y < overlapHeight ? overlapWidth : 0;
        if (inside > 0) {
            const uchar* p = a.constScanLine(static_cast<int>(y));
            const uchar* q = b.constScanLine(static_cast<int>(y));
            for (std::int64_t x = 0; x < inside; ++x, p += 4, q += 4, out += 4) {
                int d = std::max(std::max(std::abs(p[0] - q[0]), std::abs(p[1] - q[1])),
                                 std::max(std::abs(p[2] - q[2]), std::abs(p[3] - q[3])));
                result.largestChannelDifference = std::max(result.largestChannelDifference, d);
                if (d <= limit) {
                    auto grey = static_cast<uchar>(150 + (30 * p[0] + 59 * p[1] + 11 * p[2]) / 300);
                    out[0] = grey;
                    out[1] = grey;
                    out[2] = grey;
                    out[3] = 255;
                } else {
                    ++result.differingPixels;
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = y;
                    out[0] = 255;
                    out[1] = 0;
                    out[2] = 200;
                    out[3] = 255;
                }
            }
        }
        for (std::int64_t x = inside; x < width; ++x, out += 4) {
            out[0] = 255;
            out[1] = 0;
            out[2] = 200;
            out[3] = 255;
        }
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
