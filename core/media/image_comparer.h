#pragma once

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
    enum class Kind { unreadable, tooLarge };

    static ImageComparisonError unreadable(const std::string& name);
    static ImageComparisonError tooLarge(const std::string& name);

    Kind kind() const noexcept { return m_kind; }
    const std::string& name() const noexcept { return m_name; }
    bool operator==(const ImageComparisonError& other) const noexcept {
        return m_kind == other.m_kind && m_name == other.m_name;
    }

private:
    ImageComparisonError(Kind kind, std::string name, std::string description)
        : Error(std::move(description)), m_kind(kind), m_name(std::move(name)) {}
    Kind m_kind;
    std::string m_name;
};

namespace ImageComparer {

inline constexpr std::int64_t maximumPixels = 100'000'000;

// Whether the file counts as an image by its extension (the file is not opened).
bool isImage(const std::filesystem::path& path);

// Decodes the first image of the file (no other frame) and describes it; the image keeps its own
// format and colour space. Throws ImageComparisonError.
std::pair<QImage, ImageInfo> load(const std::filesystem::path& path);

// Compares two images pixel by pixel; a channel difference up to `tolerance` (clamped to 0–255)
// counts as equal. Throws ImageComparisonError (tooLarge when the canvas, the larger width by the
// larger height, exceeds maximumPixels) or CancellationError, checked once per canvas row.
ImageDifference compare(const QImage& left, const QImage& right, int tolerance);

}  // namespace ImageComparer

}  // namespace brindleaf
