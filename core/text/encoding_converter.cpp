/*
 * Turns bytes into UTF-16 and back by one of three routes: a hand-written decoder for UTF-8,
 * lookup tables for single-byte encodings, and an ICU converter for the rest. toText picks the
 * route and falls back to ICU where a table could not be built; toBytes uses ICU for everything
 * but UTF-8. The decoders fill a fixed stack buffer, append it to the result, and on bad input
 * return nullopt, dropping what was decoded so far. The tables are filled once through the same
 * strict converter and are read-only afterwards.
 */
#include "core/text/encoding_converter.h"

#include <unicode/ucnv.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/base/unicode.h"
#include "core/text/large_buffer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brindleaf::EncodingConverter {

namespace {

// Text is produced through a small buffer that stays in cache, then appended to the result once,
// so the result is written in one pass and never zero-filled first.
constexpr std::size_t kChunk = 16384;

struct ConverterCloser {
    void operator()(UConverter* converter) const noexcept { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Returns null when ICU cannot open or set up the encoding, so callers must check. Each conversion
// opens its own converter, so no decoding state leaks from one call into another.
Converter openStrict(StringEncoding encoding) {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(converterName(encoding), &status));
    if (U_FAILURE(status) || !converter) return nullptr;
    // ICU substitutes by default; stop at the first bad or unmappable character instead.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // With fallbacks on, ICU could write a character as bytes that do not read back as the same
    // character.
    ucnv_setFallback(converter.get(), false);
    // One check covers both callback calls, because ICU functions do nothing when handed a status
    // that already holds a failure.
    if (U_FAILURE(status)) return nullptr;
    return converter;
}

// --- UTF-8, by hand: the common case, and the one that must run at memory speed.

std::optional<std::u16string> utf8ToText(std::string_view bytes) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::u16string result;
    // One, two and three bytes give one unit and four bytes give two, so the text never has more
    // units than the input has bytes and the appends below never reallocate.
    result.reserve(size);
    adviseLargeBuffer(result.data(), result.capacity() * sizeof(char16_t));
    // A four-byte character starting on a chunk's last byte writes two units after up to 16383
    // others, 16385 in all, so the buffer must be larger than kChunk.
    std::array<char16_t, kChunk + 4> buffer;
    std::size_t i = 0;
    while (i < size) {
        // This limits only where a character may start. Its later bytes may lie beyond chunkEnd,
        // up to size, and the next chunk begins wherever i stopped.
        const std::size_t chunkEnd = std::min(size, i + kChunk);
        char16_t* out = buffer.data();
        while (i < chunkEnd) {
#if defined(__SSE2__)
            // Sixteen ASCII bytes at a time.
            while (i + 16 <= chunkEnd) {
                __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
                // The mask holds the top bit of each byte, so a nonzero value means some byte is
                // not ASCII. The code below then decodes one character and the blocks are tried
                // again from there.
                if (_mm_movemask_epi8(block) != 0) break;
                __m128i zero = _mm_setzero_si128();
                // Interleaving with zero bytes widens each byte to a little-endian unit: 0x41
                // becomes 0x0041.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(block, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(block, zero));
                out += 16;
                i += 16;
            }
            // The blocks may have used up the chunk exactly; without this, in[i] could be read
            // past the end of the input.
            if (i >= chunkEnd) break;
#endif
            const unsigned char b0 = in[i];
            if (b0 < 0x80) {
                *out++ = b0;
                ++i;
                continue;
            }
            // The bound is tested before the byte is read, so a sequence cut off by the end of the
            // input is refused. The range is passed in because the lead byte can narrow what the
            // second byte may be.
            auto continuation = [&](std::size_t at, unsigned char low, unsigned char high) {
                return at < size && in[at] >= low && in[at] <= high;
            };
            // C0 and C1 are left out since they could only begin overlong forms of ASCII. C3 A9
            // gives (3 << 6) | 0x29 = 0xE9.
            if (b0 >= 0xC2 && b0 <= 0xDF) {
                if (!continuation(i + 1, 0x80, 0xBF)) return std::nullopt;
                *out++ = static_cast<char16_t>(((b0 & 0x1F) << 6) | (in[i + 1] & 0x3F));
                i += 2;
            } else if (b0 >= 0xE0 && b0 <= 0xEF) {
                // E0 followed by a byte below A0 would be overlong: E0 9F BF would give 0x7FF,
                // which fits in two bytes.
                const unsigned char low = b0 == 0xE0 ? 0xA0 : 0x80;
                const unsigned char high = b0 == 0xED ? 0x9F : 0xBF;  // no surrogates
                if (!continuation(i + 1, low, high) || !continuation(i + 2, 0x80, 0xBF)) return std::nullopt;
                *out++ = static_cast<char16_t>(((b0 & 0x0F) << 12) | ((in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F));
                i += 3;
            } else if (b0 >= 0xF0 && b0 <= 0xF4) {
                // F0 followed by a byte below 90 would be overlong: F0 8F BF BF would give only
                // 0xFFFF.
                const unsigned char low = b0 == 0xF0 ? 0x90 : 0x80;
                const unsigned char high = b0 == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
                if (!continuation(i + 1, low, high) || !continuation(i + 2, 0x80, 0xBF) ||
                    !continuation(i + 3, 0x80, 0xBF))
                    return std::nullopt;
                // The surrogates come straight from c, as 0xD7C0 is 0xD800 less 0x10000 >> 10. F0
                // 9F 98 80 gives c = 0x1F600, then 0xD7C0 + 0x7D = 0xD83D and 0xDC00 | 0x200 =
                // 0xDE00.
                const char32_t c = ((b0 & 0x07u) << 18) | ((in[i + 1] & 0x3Fu) << 12) | ((in[i + 2] & 0x3Fu) << 6) |
                                   (in[i + 3] & 0x3Fu);
                *out++ = static_cast<char16_t>(0xD7C0 + (c >> 10));
                *out++ = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
                i += 4;
            } else {
                return std::nullopt;
            }
        }
        result.append(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
    }
    return result;
}

// --- Single-byte encodings: a table per encoding, filled from the converter once.

struct ByteTable {
    // A unit of 0 does not mean unassigned, since a byte may map to U+0000; only the assigned flag
    // tells.
    std::array<char16_t, 256> units{};
    std::array<bool, 256> assigned{};
    bool usable = false;
};

bool isSingleByte(StringEncoding encoding) {
    switch (encoding) {
        case StringEncoding::windowsCP1252:
        case StringEncoding::isoLatin1:
        case StringEncoding::macOSRoman:
        case StringEncoding::ascii:
        case StringEncoding::isoLatin2:
        case StringEncoding::windowsCP1250:
        case StringEncoding::windowsCP1251:
        case StringEncoding::koi8R:
        case StringEncoding::windowsCP1253:
        case StringEncoding::windowsCP1254: return true;
        default: return false;
    }
}

// Decodes each of the 256 byte values on its own. A byte that fails or yields nothing stays
// unassigned without spoiling the table.
ByteTable makeTable(StringEncoding encoding) {
    ByteTable table;
    Converter converter = openStrict(encoding);
    if (!converter) return table;
    for (int byte = 0; byte < 256; ++byte) {
        // Clears whatever the previous byte, perhaps a failed one, left in the converter.
        ucnv_reset(converter.get());
        const char in = static_cast<char>(byte);
        const char* source = &in;
        std::array<UChar, 4> out;
        UChar* target = out.data();
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(converter.get(), &target, out.data() + out.size(), &source, &in + 1, nullptr, true, &status);
        if (U_SUCCESS(status) && target == out.data() + 1) {
            table.units[static_cast<std::size_t>(byte)] = out[0];
            table.assigned[static_cast<std::size_t>(byte)] = true;
        } else if (U_SUCCESS(status) && target != out.data()) {
            return table;  // a byte that maps to more than one unit: use the converter itself
        }
    }
    table.usable = true;
    return table;
}

// The first call builds the tables for all single-byte encodings; the language makes this static's
// initialisation thread-safe. The enum value is the index, so an encoding passed here must not be
// numbered above eucKR.
const ByteTable& tableFor(StringEncoding encoding) {
    static const std::array<ByteTable, static_cast<std::size_t>(StringEncoding::eucKR) + 1> tables = [] {
        std::array<ByteTable, static_cast<std::size_t>(StringEncoding::eucKR) + 1> made;
        for (std::size_t i = 0; i < made.size(); ++i) {
            if (isSingleByte(static_cast<StringEncoding>(i))) made[i] = makeTable(static_cast<StringEncoding>(i));
        }
        return made;
    }();
    return tables[static_cast<std::size_t>(encoding)];
}

std::optional<std::u16string> tableToText(std::string_view bytes, const ByteTable& table) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::u16string result;
    result.reserve(bytes.size());
    adviseLargeBuffer(result.data(), result.capacity() * sizeof(char16_t));
    std::array<char16_t, kChunk> buffer;
    for (std::size_t start = 0; start < bytes.size(); start += kChunk) {
        const std::size_t count = std::min(kChunk, bytes.size() - start);
        bool allAssigned = true;
        for (std::size_t k = 0; k < count; ++k) {
            const unsigned char byte = in[start + k];
            buffer[k] = table.units[byte];
            // Flags are gathered without a branch per byte and tested once per chunk, before the
            // chunk is appended.
            allAssigned &= table.assigned[byte];
        }
        if (!allAssigned) return std::nullopt;
        result.append(buffer.data(), count);
    }
    return result;
}

// --- Everything else through the converter.

std::optional<std::u16string> converterToText(std::string_view bytes, StringEncoding encoding) {
    Converter converter = openStrict(encoding);
    if (!converter) return std::nullopt;
    std::u16string result;
    result.reserve(bytes.size());
    std::array<UChar, kChunk> buffer;
    const char* source = bytes.data();
    const char* sourceEnd = bytes.data() + bytes.size();
    // Each pass fills the buffer once. ICU advances source and keeps pending output in the
    // converter, so after an overflow the next pass carries on where this one stopped. The status
    // must start fresh each time, or ICU would refuse to run.
    for (;;) {
        UChar* target = buffer.data();
        UErrorCode status = U_ZERO_ERROR;
        // Flushing at the end reports a character cut short by the end of the data.
        ucnv_toUnicode(converter.get(), &target, buffer.data() + buffer.size(), &source, sourceEnd, nullptr, true,
                       &status);
        result.append(reinterpret_cast<const char16_t*>(buffer.data()),
                      static_cast<std::size_t>(target - buffer.data()));
        if (status == U_BUFFER_OVERFLOW_ERROR) continue;
        if (U_FAILURE(status)) return std::nullopt;
        return result;
    }
}

std::optional<std::string> converterToBytes(std::u16string_view text, StringEncoding encoding) {
    Converter converter = openStrict(encoding);
    if (!converter) return std::nullopt;
    std::string result;
    // Only a lower estimate; the string grows if characters need more bytes.
    result.reserve(text.size() * static_cast<std::size_t>(ucnv_getMinCharSize(converter.get())));
    std::array<char, kChunk> buffer;
    const UChar* source = reinterpret_cast<const UChar*>(text.data());
    const UChar* sourceEnd = source + text.size();
    for (;;) {
        char* target = buffer.data();
        UErrorCode status = U_ZERO_ERROR;
        // Flushing reports a lone high surrogate at the end of the text and lets a stateful
        // encoding write its closing sequence.
        ucnv_fromUnicode(converter.get(), &target, buffer.data() + buffer.size(), &source, sourceEnd, nullptr, true,
                         &status);
        result.append(buffer.data(), static_cast<std::size_t>(target - buffer.data()));
        if (status == U_BUFFER_OVERFLOW_ERROR) continue;
        if (U_FAILURE(status)) return std::nullopt;
        return result;
    }
}

}  // namespace

std::optional<std::u16string> toText(std::string_view bytes, StringEncoding encoding) {
    if (encoding == StringEncoding::utf8) return utf8ToText(bytes);
    if (isSingleByte(encoding)) {
        const ByteTable& table = tableFor(encoding);
        if (table.usable) return tableToText(bytes, table);
    }
    return converterToText(bytes, encoding);
}

std::optional<std::string> toBytes(std::u16string_view text, StringEncoding encoding) {
    if (encoding == StringEncoding::utf8) return unicode::toUtf8Strict(text);
    return converterToBytes(text, encoding);
}

}  // namespace brindleaf::EncodingConverter
