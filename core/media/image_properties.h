#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>

#include <filesystem>

#include "core/media/image_metadata.h"

namespace brindleaf {

// The properties of a decoded image as one nested dictionary: the image's own facts at the top,
// then one dictionary per metadata family ("Exif", "IPTC", "XMP", and "PNG" for a PNG file's text
// chunks and stored resolution) with one per group inside it. `file` is the opened image file and
// `format` the reader's name for its format ("png"). Unreadable metadata leaves its family out;
// nothing here throws.
ImageMetadata::Dictionary readImageProperties(const std::filesystem::path& path, QIODevice& file,
                                              const QByteArray& format, const QImage& image);

// "RGB" or "Gray" for a decoded image.
std::string colorModelOf(const QImage& image);

}  // namespace brindleaf
