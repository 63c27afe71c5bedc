#pragma once

#include <QColorSpace>
#include <QImage>
#include <QRectF>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "core/base/error.h"

namespace brindleaf {

// The facts of a loaded image.
struct ImageInfo {
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    std::string format;  // the type's description, else the extension in upper case
    std::uint64_t fileSize = 0;
    bool hasAlpha = false;
    std::optional<std::string> colorModel;
    std::int64_t frameCount = 1;
    std::map<std::string, std::string> metadata;

    bool operator==(const ImageInfo&) const = default;
};

// The result of a pixel comparison.
struct ImageDifference {
    std::int64_t differingPixels = 0;
    std::int64_t comparedPixels = 0;
    bool sizesDiffer = false;
    std::optional<QRectF> changedBounds;  // y counted from the top edge
    int largestChannelDifference = 0;
    QImage highlight;  // canvas-sized, opaque: grey where equal, magenta where different

    bool isIdentical() const noexcept { return differingPixels == 0 && !sizesDiffer; }
    double differingFraction() const noexcept {
        return comparedPixels == 0 ? 0.0 : static_cast<double>(differingPixels) / static_cast<double>(comparedPixels);
    }

    bool operator==(const ImageDifference&) const = default;
};

class ImageComparisonError : public Error {
public:
    // `tooLargeTogether`: each image is within the limit, but the canvas of both (the larger width
    // by the larger height) is not.
    enum class Kind { unreadable, tooLarge, tooLargeTogether };

    static ImageComparisonError unreadable(const std::string& name);
    static ImageComparisonError tooLarge(const std::string& name);
    static ImageComparisonError tooLargeTogether(const std::string& leftName, const std::string& rightName);

    Kind kind() const noexcept { return m_kind; }
    // The image's name; the left one's for `tooLargeTogether`.
    const std::string& name() const noexcept { return m_name; }
    // The right image's name for `tooLargeTogether`, empty otherwise.
    const std::string& otherName() const noexcept { return m_otherName; }
    bool operator==(const ImageComparisonError& other) const noexcept {
        return m_kind == other.m_kind && m_name == other.m_name && m_otherName == other.m_otherName;
    }

private:
    ImageComparisonError(Kind kind, std::string name, std::string description, std::string otherName = {})
        : Error(std::move(description)), m_kind(kind), m_name(std::move(name)), m_otherName(std::move(otherName)) {}
    Kind m_kind;
    std::string m_name;
    std::string m_otherName;
};

namespace ImageComparer {

inline constexpr std::int64_t maximumPixels = 100'000'000;

// Whether the file counts as an image by its extension: an image type that an installed reader
// decodes (the file is not opened).
bool isImage(const std::filesystem::path& path);

// Decodes the first image of the file (no other frame) and describes it; the image keeps its own
// format and colour space. Throws ImageComparisonError.
std::pair<QImage, ImageInfo> load(const std::filesystem::path& path);

// Compares two images pixel by pixel; a channel difference up to `tolerance` (clamped to 0–255)
// counts as equal. The names are the files' names for messages. Throws ImageComparisonError
// (tooLargeTogether when the canvas, the larger width by the larger height, exceeds maximumPixels)
// or CancellationError, checked once per canvas row.
ImageDifference compare(const QImage& left, const QImage& right, int tolerance, const std::string& leftName,
                        const std::string& rightName);

// Whether equal stored values in images of the two colour spaces are equal colours: the same
// space, or both sRGB-like (untagged, sRGB, or sRGB primaries with a 2.2 gamma).
bool storeTheSameColours(const QColorSpace& left, const QColorSpace& right);

// The form `compare` works on: premultiplied ARGB32, in the image's stored values when the other
// image's space stores the same colours, else in sRGB. Converting each image once lets repeated
// comparisons (a tolerance being dragged) skip the conversion. An 8-bit image handed over as the
// only reference to its pixels is converted in place, so a large image is not held twice. Throws
// CancellationError.
inline constexpr QImage::Format kCanvasFormat = QImage::Format_ARGB32_Premultiplied;
QImage canvasForm(QImage image, const QColorSpace& otherSpace);
// `compare` of two images already in `canvasForm`; the same results. A large canvas is compared in
// bands of rows on the shared pool.
ImageDifference compareCanvases(const QImage& left, const QImage& right, int tolerance, const std::string& leftName,
                                const std::string& rightName);

}  // namespace ImageComparer

}  // namespace brindleaf
