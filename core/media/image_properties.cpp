/*
 * Collects what is known about an image file into one nested dictionary, drawing on three sources
 * in turn. The decoded QImage gives the basic facts, the open file is scanned for a PNG's stored
 * resolution, and exiv2 opens the path itself to read the Exif, IPTC and XMP families. Each exiv2
 * entry is converted to a plain value and collected by group and tag before its family joins the
 * result. The exiv2 setup runs once per process and has to come before the first read, because it
 * installs the lock that concurrent readers share.
 */
#include "core/media/image_properties.h"

#include <QColorSpace>

#include <algorithm>
#include <array>
#include <mutex>

// exiv2 0.27 still hands out std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace brindleaf {

namespace {

using ImageMetadata::Dictionary;
using ImageMetadata::Value;

std::mutex& xmpMutex() {
    static std::mutex mutex;
    return mutex;
}

// The XMP toolkit is not thread-safe by itself; exiv2 calls this around every use of it.
void lockXmp(void*, bool lock) {
    if (lock) {
        // Locking and unlocking arrive as separate calls, so a scoped guard can't hold the mutex.
        // It is not recursive: a second lock from the same thread before the unlock would hang.
        xmpMutex().lock();
    } else {
        xmpMutex().unlock();
    }
}

void prepareExiv2() {
    static std::once_flag once;
    // Threads that arrive during the first call wait for it to finish, so none goes on to read
    // with the XMP toolkit half set up. Muting keeps exiv2's messages about odd metadata off the
    // error output.
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockXmp, nullptr);
    });
}

// Bits per colour component of a decoded image.
int componentDepth(const QImage& image) {
    switch (image.format()) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB: return 1;
        // The four-component formats count the unused X as a component: RGBX64 has 64 / 4 = 16
        // bits for each.
        case QImage::Format_Grayscale16:
        case QImage::Format_RGBX64:
        case QImage::Format_RGBA64:
        case QImage::Format_RGBA64_Premultiplied:
        case QImage::Format_RGBX16FPx4:
        case QImage::Format_RGBA16FPx4:
        case QImage::Format_RGBA16FPx4_Premultiplied: return 16;
        case QImage::Format_RGBX32FPx4:
        case QImage::Format_RGBA32FPx4:
        case QImage::Format_RGBA32FPx4_Premultiplied: return 32;
        default: return 8;
    }
}

bool isIntegerType(Exiv2::TypeId type) {
    switch (type) {
        case Exiv2::unsignedByte:
        case Exiv2::unsignedShort:
        case Exiv2::unsignedLong:
        case Exiv2::signedByte:
        case Exiv2::signedShort:
        case Exiv2::signedLong:
        case Exiv2::tiffIfd:
        case Exiv2::unsignedLongLong:
        case Exiv2::signedLongLong:
        case Exiv2::tiffIfd8: return true;
        default: return false;
    }
}

bool isFractionType(Exiv2::TypeId type) {
    return type == Exiv2::unsignedRational || type == Exiv2::signedRational || type == Exiv2::tiffFloat ||
           type == Exiv2::tiffDouble;
}

Value valueOf(const Exiv2::Value& value) {
    Exiv2::TypeId type = value.typeId();
    if (isIntegerType(type) || isFractionType(type)) {
        // Integers keep every digit; a float would round 32-bit values.
        auto number = [&](long i) {
            // A float has 24 significant bits, so the integer 16777217 would come back as
            // 16777216; a double holds any 32-bit integer exactly.
            return isIntegerType(type) ? static_cast<double>(value.toLong(i)) : static_cast<double>(value.toFloat(i));
        };
        long count = value.count();
        // A single element stays a plain number rather than an array of one; a count of zero falls
        // through to an empty array.
        if (count == 1) return Value::ofNumber(number(0));
        // Only the first 16 elements are ever shown; a 17th marks the cut.
        std::vector<Value> numbers;
        for (long i = 0; i < count && i < 17; ++i) numbers.push_back(Value::ofNumber(number(i)));
        return Value::ofArray(std::move(numbers));
    }
    switch (type) {
        // Only the byte count of raw data is kept, so two blobs of equal size give equal values.
        case Exiv2::undefined: return Value::ofData(static_cast<std::size_t>(value.size()));
        case Exiv2::xmpBag:
        case Exiv2::xmpSeq:
        case Exiv2::xmpAlt: {
            std::vector<Value> items;
            for (long i = 0; i < value.count(); ++i) items.push_back(Value::ofString(value.toString(i)));
            return Value::ofArray(std::move(items));
        }
        case Exiv2::langAlt: {
            const auto& alternatives = dynamic_cast<const Exiv2::LangAltValue&>(value);
            // The default language wins; without one the first entry in the map's order stands in,
            // and no entry at all gives an empty text.
            auto it = alternatives.value_.find("x-default");
            if (it != alternatives.value_.end()) return Value::ofString(it->second);
            if (!alternatives.value_.empty()) return Value::ofString(alternatives.value_.begin()->second);
            return Value::ofString("");
        }
        default: return Value::ofString(value.toString());
    }
}

// Tags whose values are offsets inside the file (to other directories, the thumbnail, the image
// data), not facts about the image: two otherwise identical files differ in them.
bool isPointerTag(const Exiv2::Exifdatum& datum) {
    const std::string group = datum.groupName();
    // This group is settled by tag name alone and never reaches the tag numbers below.
    if (group == "MakerNote") return datum.tagName() == "Offset";
    // The tag numbers below mean these pointers only in the standard directories; maker notes
    // number their own tags.
    bool standard = group == "Photo" || group == "Thumbnail" || group == "Iop" || group == "GPSInfo" ||
                    group.starts_with("Image") || group.starts_with("SubImage");
    if (!standard) return false;
    switch (datum.tag()) {
        case 0x8769:  // ExifTag
        case 0x8825:  // GPSTag
        case 0xA005:  // InteroperabilityTag
        case 0x014A:  // SubIFDs
        case 0x0111:  // StripOffsets
        case 0x0144:  // TileOffsets
        case 0x0201:  // JPEGInterchangeFormat
            return true;
        default: return false;
    }
}

// Whether a PNG stores its physical pixel size (a pHYs chunk before the image data); without
// one the decoder reports a default resolution that the file never stated.
bool pngStoresResolution(QIODevice& file) {
    if (!file.seek(8)) return false;  // past the signature
    for (int chunks = 0; chunks < 4096; ++chunks) {
        std::array<unsigned char, 8> header{};
        if (file.read(reinterpret_cast<char*>(header.data()), 8) != 8) return false;
        // PNG stores lengths with the highest byte first: 00 00 00 0D gives 13. Widening each byte
        // before its shift keeps a high first byte from overflowing a signed int.
        std::uint32_t length = (std::uint32_t{header[0]} << 24) | (std::uint32_t{header[1]} << 16) |
                               (std::uint32_t{header[2]} << 8) | std::uint32_t{header[3]};
        std::string_view type(reinterpret_cast<const char*>(header.data()) + 4, 4);
        if (type == "pHYs") return length == 9;
        if (type == "IDAT" || type == "IEND") return false;
        // The header is already read, so the position is at the data. For a first chunk of 13
        // bytes that is 8 + 8 = 16, and the next header starts at 16 + 13 + 4 = 33. If a false
        // length leads past the end, the next read comes up short and ends the scan.
        if (!file.seek(file.pos() + static_cast<qint64>(length) + 4)) return false;  // data and CRC
    }
    return false;
}

// Text chunks that hold metadata of another family, which exiv2 reads as that family.
bool isEmbeddedFamily(const QString& key) {
    return key == QLatin1String("XML:com.adobe.xmp") || key.startsWith(QLatin1String("Raw profile type "));
}

// Gathers family › group › tag values; a repeated key (IPTC keywords) becomes an array.
struct FamilyBuilder {
    using Tags = std::vector<std::pair<std::string, std::vector<Value>>>;
    // Vectors instead of maps keep groups and tags in the order they were first met; the price is
    // a linear search for each added value.
    std::vector<std::pair<std::string, Tags>> groups;

    void add(const std::string& group, const std::string& tag, Value value) {
        auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& e) { return e.first == group; });
        if (g == groups.end()) g = groups.insert(groups.end(), {group, Tags{}});
        auto t = std::find_if(g->second.begin(), g->second.end(), [&](const auto& e) { return e.first == tag; });
        if (t == g->second.end()) t = g->second.insert(g->second.end(), {tag, std::vector<Value>{}});
        t->second.push_back(std::move(value));
    }

    // Callable only on an rvalue because it moves the collected values out, so a builder is spent
    // afterwards. No groups means no value, which keeps empty families out of the result.
    std::optional<Value> dictionary() && {
        if (groups.empty()) return std::nullopt;
        Dictionary entries;
        for (auto& [name, tags] : groups) {
            Dictionary values;
            for (auto& [tag, found] : tags) {
                // The list is never empty, since add() creates a tag and stores its first value
                // together. One value stays as it is; two keywords become an array of two.
                values.emplace_back(tag,
                                    found.size() == 1 ? std::move(found.front()) : Value::ofArray(std::move(found)));
            }
            entries.emplace_back(name, Value::ofDictionary(std::move(values)));
        }
        return Value::ofDictionary(std::move(entries));
    }
};

}  // namespace

std::string colorModelOf(const QImage& image) {
    switch (image.format()) {
        case QImage::Format_Grayscale8:
        case QImage::Format_Grayscale16:
        case QImage::Format_Alpha8: return "Gray";
        default: return "RGB";
    }
}

ImageMetadata::Dictionary readImageProperties(const std::filesystem::path& path, QIODevice& file,
                                              const QByteArray& format, const QImage& image) {
    Dictionary top;
    top.emplace_back("PixelWidth", Value::ofNumber(image.width()));
    top.emplace_back("PixelHeight", Value::ofNumber(image.height()));
    top.emplace_back("ColorModel", Value::ofString(colorModelOf(image)));
    top.emplace_back("Depth", Value::ofNumber(componentDepth(image)));
    top.emplace_back("HasAlpha", Value::ofBoolean(image.hasAlphaChannel()));
    QColorSpace space = image.colorSpace();
    if (space.isValid() && !space.description().isEmpty()) {
        top.emplace_back("ProfileName", Value::ofString(space.description().toStdString()));
    }

    if (format == "png") {
        Dictionary png;
        const QStringList keys = image.textKeys();
        for (const QString& key : keys) {
            // These keys are skipped because their content would otherwise appear twice, once as
            // raw text here and once under its own family.
            if (!isEmbeddedFamily(key))
                png.emplace_back(key.toStdString(), Value::ofString(image.text(key).toStdString()));
        }
        if (pngStoresResolution(file)) {
            // An inch is 0.0254 metres, so 2835 pixels per metre give 2835 * 0.0254 = 72.009 DPI.
            constexpr double kMetresPerInch = 0.0254;
            top.emplace_back("DPIWidth", Value::ofNumber(image.dotsPerMeterX() * kMetresPerInch));
            top.emplace_back("DPIHeight", Value::ofNumber(image.dotsPerMeterY() * kMetresPerInch));
            png.emplace_back("XPixelsPerMeter", Value::ofNumber(image.dotsPerMeterX()));
            png.emplace_back("YPixelsPerMeter", Value::ofNumber(image.dotsPerMeterY()));
        }
        if (!png.empty()) top.emplace_back("PNG", Value::ofDictionary(std::move(png)));
    }

    prepareExiv2();
    try {
        // The false turns off exiv2's use of curl. A file it can't open or recognise makes it
        // throw, which ends in the handler below with the facts gathered so far.
        auto metadata = Exiv2::ImageFactory::open(path.string(), false);
        if (metadata.get() == nullptr) return top;
        // The three collections stay empty until this call has filled them from the file.
        metadata->readMetadata();
        FamilyBuilder exif;
        for (const auto& datum : metadata->exifData()) {
            if (!isPointerTag(datum)) exif.add(datum.groupName(), datum.tagName(), valueOf(datum.value()));
        }
        FamilyBuilder iptc;
        for (const auto& datum : metadata->iptcData())
            iptc.add(datum.groupName(), datum.tagName(), valueOf(datum.value()));
        FamilyBuilder xmp;
        for (const auto& datum : metadata->xmpData())
            xmp.add(datum.groupName(), datum.tagName(), valueOf(datum.value()));
        // Families are appended only after all three loops have finished, so an exception while
        // collecting any of them leaves out all three rather than a half-filled one.
        if (auto d = std::move(exif).dictionary()) top.emplace_back("Exif", std::move(*d));
        if (auto d = std::move(iptc).dictionary()) top.emplace_back("IPTC", std::move(*d));
        if (auto d = std::move(xmp).dictionary()) top.emplace_back("XMP", std::move(*d));
    } catch (const std::exception&) {
        // Metadata that exiv2 can't read leaves the image's own facts.
    }
    return top;
}

}  // namespace brindleaf

#pragma GCC diagnostic pop
