#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brindleaf {

// The character encodings text files are read and written in.
enum class StringEncoding {
    utf8,
    utf16LittleEndian,
    utf16BigEndian,
    utf32LittleEndian,
    utf32BigEndian,
    windowsCP1252,
    isoLatin1,
    macOSRoman,
    ascii,
    isoLatin2,
    windowsCP1250,
    windowsCP1251,
    koi8R,
    windowsCP1253,
    windowsCP1254,
    shiftJIS,
    japaneseEUC,
    iso2022JP,
    gb18030,
    big5,
    eucKR,
};

// An encoding and whether the file starts (or is to start) with its byte-order mark.
struct TextEncoding {
    StringEncoding encoding = StringEncoding::utf8;
    bool hasBOM = false;

    bool operator==(const TextEncoding&) const = default;

    // UTF-8 without a mark: the encoding of new and pasted text.
    static TextEncoding utf8() noexcept { return {}; }

    // "UTF-8", "UTF-16 LE BOM", "Windows-1252", "Shift JIS" …
    std::string displayName() const;

    // The mark written ahead of the text; empty without `hasBOM` and for encodings that have none.
    std::string_view bomBytes() const noexcept;

    // The encodings offered for reopening a file, in menu order.
    static const std::vector<StringEncoding>& reopenChoices();
};

// The name of an encoding without a mark suffix.
std::string displayName(StringEncoding encoding);

// The converter name of an encoding, for the conversion library.
const char* converterName(StringEncoding encoding) noexcept;

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::TextEncoding> {
    std::size_t operator()(const brindleaf::TextEncoding& value) const noexcept {
        return static_cast<std::size_t>(value.encoding) * 2 + (value.hasBOM ? 1 : 0);
    }
};
