#pragma once

#include <QImage>

#include <filesystem>

#include "core/media/image_metadata.h"

namespace brindleaf {

// The properties of a decoded image as one nested dictionary: the image's own facts at the top,
// then one dictionary per metadata family ("Exif", "IPTC", "XMP") with one per group inside it.
// Unreadable metadata leaves its family out; nothing here throws.
ImageMetadata::Dictionary readImageProperties(const std::filesystem::path& path, const QImage& image);

// "RGB" or "Gray" for a decoded image.
std::string colorModelOf(const QImage& image);

}  // namespace brindleaf
