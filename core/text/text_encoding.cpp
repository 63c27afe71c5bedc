/*
 * Gives each encoding its fixed facts: a label to show, a name for the converter, its mark bytes
 * and its place in the reopen menu. Labels and converter names are separate tables because their
 * spellings differ, as with "Mac Roman" and "macintosh". A TextEncoding builds on these: its flag
 * adds a suffix to the label and decides whether there are mark bytes at all.
 */
#include "core/text/text_encoding.h"

namespace brindleaf {

std::string displayName(StringEncoding encoding) {
    // There is no default label, so a compiler can warn when a new enumerator has no case.
    switch (encoding) {
        case StringEncoding::utf8: return "UTF-8";
        case StringEncoding::utf16LittleEndian: return "UTF-16 LE";
        case StringEncoding::utf16BigEndian: return "UTF-16 BE";
        case StringEncoding::utf32LittleEndian: return "UTF-32 LE";
        case StringEncoding::utf32BigEndian: return "UTF-32 BE";
        case StringEncoding::windowsCP1252: return "Windows-1252";
        case StringEncoding::isoLatin1: return "ISO Latin 1";
        case StringEncoding::macOSRoman: return "Mac Roman";
        case StringEncoding::ascii: return "ASCII";
        case StringEncoding::isoLatin2: return "ISO Latin 2";
        case StringEncoding::windowsCP1250: return "Windows-1250";
        case StringEncoding::windowsCP1251: return "Windows-1251";
        case StringEncoding::koi8R: return "KOI8-R";
        case StringEncoding::windowsCP1253: return "Windows-1253";
        case StringEncoding::windowsCP1254: return "Windows-1254";
        case StringEncoding::shiftJIS: return "Shift JIS";
        case StringEncoding::japaneseEUC: return "EUC-JP";
        case StringEncoding::iso2022JP: return "ISO-2022-JP";
        case StringEncoding::gb18030: return "GB 18030";
        case StringEncoding::big5: return "Big5";
        case StringEncoding::eucKR: return "EUC-KR";
    }
    // Reached only when the value is none of the enumerators, for instance after a cast from an
    // integer.
    return "UTF-8";
}

// The results are string literals, so the pointer stays valid and nobody has to free it.
const char* converterName(StringEncoding encoding) noexcept {
    switch (encoding) {
        case StringEncoding::utf8: return "UTF-8";
        // The LE and BE names fix the byte order. Plain "UTF-16" would let ICU look for a mark,
        // but the decoder has already removed the mark and knows the order from it.
        case StringEncoding::utf16LittleEndian: return "UTF-16LE";
        case StringEncoding::utf16BigEndian: return "UTF-16BE";
        case StringEncoding::utf32LittleEndian: return "UTF-32LE";
        case StringEncoding::utf32BigEndian: return "UTF-32BE";
        case StringEncoding::windowsCP1252: return "windows-1252";
        case StringEncoding::isoLatin1: return "ISO-8859-1";
        case StringEncoding::macOSRoman: return "macintosh";
        case StringEncoding::ascii: return "US-ASCII";
        case StringEncoding::isoLatin2: return "ISO-8859-2";
        case StringEncoding::windowsCP1250: return "windows-1250";
        case StringEncoding::windowsCP1251: return "windows-1251";
        case StringEncoding::koi8R: return "KOI8-R";
        case StringEncoding::windowsCP1253: return "windows-1253";
        case StringEncoding::windowsCP1254: return "windows-1254";
        case StringEncoding::shiftJIS: return "Shift_JIS";
        case StringEncoding::japaneseEUC: return "EUC-JP";
        case StringEncoding::iso2022JP: return "ISO-2022-JP";
        case StringEncoding::gb18030: return "GB18030";
        case StringEncoding::big5: return "Big5";
        case StringEncoding::eucKR: return "EUC-KR";
    }
    return "UTF-8";
}

std::string TextEncoding::displayName() const {
    // The qualified name is needed: inside the member, a plain displayName would find the member
    // itself, which takes no argument.
    std::string name = brindleaf::displayName(encoding);
    if (hasBOM) name += " BOM";
    return name;
}

// The view points at literals, so it outlives this object. Decoding relies on that when it asks a
// temporary with the flag set which mark an encoding has.
std::string_view TextEncoding::bomBytes() const noexcept {
    if (!hasBOM) return {};
    switch (encoding) {
        case StringEncoding::utf8: return "\xEF\xBB\xBF";
        case StringEncoding::utf16LittleEndian: return "\xFF\xFE";
        case StringEncoding::utf16BigEndian: return "\xFE\xFF";
        // The length must be given. Measured up to the first zero, this mark would shrink to FF
        // FE, the UTF-16 LE one, and the big-endian mark below would be empty.
        case StringEncoding::utf32LittleEndian: return std::string_view("\xFF\xFE\x00\x00", 4);
        case StringEncoding::utf32BigEndian: return std::string_view("\x00\x00\xFE\xFF", 4);
        default: return {};
    }
}

const std::vector<StringEncoding>& TextEncoding::reopenChoices() {
    // Built once, on the first call, so the returned reference stays valid. It lists 18 of the 21
    // encodings; both UTF-32 forms and ASCII are left out.
    static const std::vector<StringEncoding> choices = {
        StringEncoding::utf8,           StringEncoding::utf16LittleEndian,
        StringEncoding::utf16BigEndian, StringEncoding::windowsCP1252,
        StringEncoding::isoLatin1,      StringEncoding::macOSRoman,
        StringEncoding::isoLatin2,      StringEncoding::windowsCP1250,
        StringEncoding::windowsCP1251,  StringEncoding::koi8R,
        StringEncoding::windowsCP1253,  StringEncoding::windowsCP1254,
        StringEncoding::shiftJIS,       StringEncoding::japaneseEUC,
        StringEncoding::iso2022JP,      StringEncoding::gb18030,
        StringEncoding::big5,           StringEncoding::eucKR,
    };
    return choices;
}

}  // namespace brindleaf
